// Shared by the pack tests: a scratch folder, a key, and packs built in memory,
// including damaged ones the writer would never make.
#pragma once

#include "PackWriter.h"
#include "Tessam/FilePack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class PackFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string At(const std::string& name) const { return dir + "/" + name; }
    void WriteBytes(const std::string& path, const std::vector<u8>& bytes) const;
    std::vector<u8> ReadBytes(const std::string& path) const;
    // A pack of the given entries, written to name; returns its path.
    std::string MakePack(const std::string& name, const std::vector<PackWriter::Source>& sources) const;
    static std::vector<u8> Text(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }
    static std::vector<u8> Pattern(size_t n, u32 seed);
    // Reads a whole stream.
    static std::vector<u8> ReadAll(IIOStream* stream);

    std::string dir;
    std::vector<u8> key;
};

// A directory written field by field, so that tests can lie in any field.
struct CraftedPack {
    struct Entry {
        std::string nameBytes;  // written as they are: add the NUL yourself
        u32 nameLength;
        u32 offset;  // from the start of the data area unless absolute
        u32 size;
        u32 storedSize;
        bool absolute;
    };
    std::vector<Entry> entries;
    std::vector<u8> data;  // the area after the directory
    i64 countOverride = -1;

    // Compressed and enciphered bytes of plain, placed in the data area; the entry is added.
    void AddFile(const std::string& name, const std::vector<u8>& plain, const std::vector<u8>& key);
    // Bytes enciphered as they are (not compressed); returns the offset in the data area.
    u32 AddRawData(const std::vector<u8>& stored, const std::vector<u8>& key);
    std::vector<u8> Directory() const;
    std::vector<u8> Finish(const std::vector<u8>& key) const;
};
