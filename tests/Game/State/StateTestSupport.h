// Shared helpers of the saved-state tests: a fresh data folder per test, whole files as bytes,
// and save files built record by record.
#pragma once

#include "Game/State/SaveState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<u8>;

// A fresh temporary folder as the documents folder; removed afterwards.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Dir() const { return m_dir; }
    std::string SavePath() const { return m_dir + "/skarvo.save"; }
    // Files of the folder whose names start with prefix.
    std::vector<std::string> FilesStartingWith(const std::string& prefix) const;

private:
    std::string m_dir;
};

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
bool FileExists(const std::string& path);

// The records as SaveState::Save writes them now.
Bytes SaveToBytes();
// Loads the bytes into the SaveState; returns the report.
SaveLoadReport LoadFromBytes(const Bytes& bytes);

// A 32-byte record header followed by the payload.
void AppendRecord(Bytes& out, u32 type, const void* payload, u32 size, u32 headerSize);
template <typename T>
Bytes RawBytes(const T& value) {
    const u8* p = reinterpret_cast<const u8*>(&value);
    return Bytes(p, p + sizeof(T));
}

// A user record whose every field differs from the defaults (reserved fields keep theirs).
UserData SampleUser(i32 seed);
StatData SampleStat(i32 seed);

// A whole save file (version, user and statistics records) enciphered under another key.
Bytes SaveUnderKey(const char* key, i32 seed);
