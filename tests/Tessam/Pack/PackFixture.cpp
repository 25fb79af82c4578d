// Shared by the pack tests (implementation).
#include "PackFixture.h"

#include "Tessam/PackKey.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

// Each test gets a fresh folder from mkdtemp, and the environment setting is cleared so the key
// built next does not come from it.
void PackFixture::SetUp() {
    char pattern[] = "/tmp/tessam-pack-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    unsetenv(PackKey::kEnvironmentName);
    key.resize(PackKey::kMaxKeyLength);
    // Build fills at most kMaxKeyLength bytes and returns the length it used; the vector is cut to
    // that length, and an empty key fails the setup.
    key.resize((size_t)PackKey::Build(key.data(), (i32)key.size()));
    ASSERT_FALSE(key.empty());
}

void PackFixture::TearDown() {
    std::error_code ec;
    // This overload of remove_all reports failure through ec and does not throw from TearDown.
    std::filesystem::remove_all(dir, ec);
}

void PackFixture::WriteBytes(const std::string& path, const std::vector<u8>& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    // ASSERT inside a helper returns only from the helper; the test goes on unless the caller
    // checks for the failure.
    ASSERT_TRUE(out.good()) << path;
}

std::vector<u8> PackFixture::ReadBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, this gives an empty vector.
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string PackFixture::MakePack(const std::string& name,
                                  const std::vector<PackWriter::Source>& sources) const {
    std::vector<u8> bytes;
    std::string error;
    // EXPECT rather than ASSERT: after a failed build, whatever bytes Build left are still
    // written, and the test then fails on Open.
    EXPECT_TRUE(PackWriter::Build(sources, key.data(), (i32)key.size(), bytes, error)) << error;
    std::string path = At(name);
    WriteBytes(path, bytes);
    return path;
}

std::vector<u8> PackFixture::Pattern(size_t n, u32 seed) {
    std::vector<u8> out(n);
    // The seed is spread by a multiply and offset by 1, so seed 0 does not start the generator at
    // zero.
    u32 x = seed * 2654435761u + 1;
    for (size_t k = 0; k < n; ++k) {
        x = x * 1103515245u + 12345u;
        // Half compressible, half noise.
        out[k] = (k / 512) % 2 ? (u8)(x >> 24) : (u8)(k % 7);
    }
    return out;
}

std::vector<u8> PackFixture::ReadAll(IIOStream* stream) {
    // The buffer is sized from GetSize and filled by one Read that must return all of it; empty
    // streams skip Read.
    std::vector<u8> out((size_t)stream->GetSize());
    if (!out.empty()) {
        EXPECT_EQ(stream->Read(out.data(), (u32)out.size()), (u32)out.size());
    }
    return out;
}

// Appends v least significant byte first, as the directory fields are read.
static void PutU32(std::vector<u8>& out, u32 v) {
    for (int k = 0; k < 4; ++k)
        out.push_back((u8)(v >> (8 * k)));
}

// A copy is enciphered, and the offset it returns counts from the start of the data area, not from
// the start of the file.
u32 CraftedPack::AddRawData(const std::vector<u8>& stored, const std::vector<u8>& key) {
    std::vector<u8> bytes = stored;
    PackWriter::EncipherEntry(bytes, key.data(), (i32)key.size());
    u32 offset = (u32)data.size();
    data.insert(data.end(), bytes.begin(), bytes.end());
    return offset;
}

void CraftedPack::AddFile(const std::string& name, const std::vector<u8>& plain, const std::vector<u8>& key) {
    // The buffer starts at compressBound's worst case and is cut to the length compress2 reports;
    // the name gets its NUL, and nameLength counts it.
    uLongf length = compressBound((uLong)plain.size());
    std::vector<u8> stored(length);
    compress2(stored.data(), &length, plain.data(), (uLong)plain.size(), 9);
    stored.resize(length);
    u32 offset = AddRawData(stored, key);
    entries.push_back(
        {name + std::string(1, '\0'), (u32)name.size() + 1, offset, (u32)plain.size(), (u32)length, false});
}

// The first pass sums the entry sizes so the data area's start (header plus directory) is known
// before relative offsets are written; one entry named "a\0" gives kHeaderSize + kEntryFixedSize +
// 2.
std::vector<u8> CraftedPack::Directory() const {
    size_t length = 0;
    for (const Entry& e : entries)
        length += PackWriter::kEntryFixedSize + e.nameBytes.size();
    u32 dataStart = PackWriter::kHeaderSize + (u32)length;
    std::vector<u8> directory;
    for (const Entry& e : entries) {
        PutU32(directory, e.nameLength);
        directory.insert(directory.end(), e.nameBytes.begin(), e.nameBytes.end());
        // Absolute entries keep their offset as given, so a test can point an entry anywhere in
        // the file.
        PutU32(directory, e.absolute ? e.offset : dataStart + e.offset);
        PutU32(directory, e.size);
        PutU32(directory, e.storedSize);
    }
    return directory;
}

std::vector<u8> CraftedPack::Finish(const std::vector<u8>& key) const {
    // A non-negative countOverride lets the header's entry count disagree with the entries
    // actually written.
    u32 count = countOverride >= 0 ? (u32)countOverride : (u32)entries.size();
    return PackWriter::Assemble(Directory(), count, data, key.data(), (i32)key.size(), 9);
}
