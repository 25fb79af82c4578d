// Shared helpers of the saved-state tests (implementation).
#include "StateTestSupport.h"

#include "Tessam/MemoryStream.h"
#include "Tessam/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <sys/stat.h>

// Builds the folder name under TMPDIR, or under /tmp when TMPDIR is unset or empty. The SaveState
// singleton is reset only after the documents path points at the new folder.
void DataFolderTest::SetUp() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/skarvo-state-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place and needs a writable, NUL-terminated buffer,
    // so the name is copied into a vector. m_dir is then read back from that buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // A failed ASSERT returns from SetUp with m_dir still empty, so TearDown skips the removal.
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    m_dir = buf.data();
    ASSERT_TRUE(SetDocumentsPath(m_dir.c_str()));
    SaveState::Instance()->Reset();
}

// Clears the documents path before deleting the folder.
void DataFolderTest::TearDown() {
    SetDocumentsPath("");
    // FTW_DEPTH visits a directory's contents before the directory itself, so remove finds every
    // directory already emptied. FTW_PHYS keeps symbolic links from being followed. 16 is the most
    // descriptors nftw may hold open.
    if (!m_dir.empty())
        nftw(
            m_dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
}

// rfind(prefix, 0) matches only at position 0, so this is a prefix test. readdir also yields "."
// and "..", and the order is whatever readdir returns. An unopenable folder gives an empty list.
std::vector<std::string> DataFolderTest::FilesStartingWith(const std::string& prefix) const {
    std::vector<std::string> names;
    if (DIR* d = opendir(m_dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses keep the declaration from parsing as a function. A missing file leaves
    // the stream failed, and the range is then empty.
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    // trunc keeps a shorter write from leaving the old file's tail behind. A failure to open is
    // not reported.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// True for any path stat accepts, directories included.
bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

Bytes SaveToBytes() {
    MemoryStream stream(FilePath("mem"), 512, 0, StreamModeReadWrite);
    u32 n = SaveState::Instance()->Save(&stream);
    // The count Save returns must match what actually landed in the stream. The bytes are copied
    // out before the stream goes out of scope.
    EXPECT_EQ(n, static_cast<u32>(stream.GetSize()));
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

SaveLoadReport LoadFromBytes(const Bytes& bytes) {
    MemoryStream stream(FilePath("mem"), 512, 0, StreamModeReadWrite);
    // An empty input skips the write, so Load sees an empty stream.
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    // Rewinds after writing so that Load reads from the first byte.
    stream.SetPosition(0);
    SaveLoadReport report;
    SaveState::Instance()->Load(&stream, &report);
    return report;
}

// Writes eight u32 values in host byte order: type, 0x100, headerSize, 1, then four zeros, 32
// bytes in all. The payload follows, and size is not checked against headerSize. The version
// record here appends 32 + 16 = 48 bytes.
void AppendRecord(Bytes& out, u32 type, const void* payload, u32 size, u32 headerSize) {
    u32 header[8] = {type, 0x100, headerSize, 1, 0, 0, 0, 0};
    const u8* h = reinterpret_cast<const u8*>(header);
    out.insert(out.end(), h, h + sizeof(header));
    const u8* p = static_cast<const u8*>(payload);
    out.insert(out.end(), p, p + size);
}

Bytes SaveUnderKey(const char* key, i32 seed) {
    const i32 length = static_cast<i32>(strlen(key));
    // Both records are keyed by the key's strlen bytes. GetStored supplies the stored form that
    // goes into the file.
    CipherData<UserData> user(reinterpret_cast<const u8*>(key), length);
    CipherData<StatData> stat(reinterpret_cast<const u8*>(key), length);
    user.Set(SampleUser(seed));
    stat.Set(SampleStat(seed));
    Bytes file;
    // Only the first byte is 2; the other fifteen are zero.
    u8 version[16] = {2};
    AppendRecord(file, 0, version, 16, 16);
    AppendRecord(file, 1, &user.GetStored(), sizeof(UserData), sizeof(UserData));
    AppendRecord(file, 2, &stat.GetStored(), sizeof(StatData), sizeof(StatData));
    return file;
}

// The seeded fields differ between seeds, and the rest are fixed. Seed 1 gives cash 12346 and
// roundCount 100.
UserData SampleUser(i32 seed) {
    UserData u = UserData::Defaults();
    u.installTime = 1700000000u + static_cast<u32>(seed);
    u.activeSince = 1700000100u + static_cast<u32>(seed);
    u.runTime = 3600u + static_cast<u32>(seed);
    u.sessionCount = 7 + seed;
    u.sessionRounds = 3 + seed;
    u.cash = 12345 + seed;
    u.roundCash = 10000 + seed;
    u.videoCash = 2345;
    u.skin = 2;
    u.skinSeen = 3;
    u.introState = 5;
    u.shareCount = 4;
    u.socialLoginSeen = 1;
    u.nextRatingSession = 27;
    u.roundCount = 99 + seed;
    u.menuShown = 1;
    u.soundOnA = 0;
    u.soundOnB = 1;
    return u;
}

StatData SampleStat(i32 seed) {
    StatData s = StatData::Defaults();
    i32 words[15];
    // Seed 0 gives 100, 200, ..., 1500. The memcpy overwrites the first 15 i32 of StatData, and
    // later fields keep their defaults.
    for (i32 k = 0; k < 15; ++k)
        words[k] = 100 * (k + 1) + seed;
    std::memcpy(&s, words, sizeof(words));  // lastScore .. bestQuick
    return s;
}
