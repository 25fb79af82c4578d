// The save file on disk: written whole through a temporary file, read back, and every kind of
// damaged file kept aside with defaults written in its place and the game working on.
#include "Game/State/Globals.h"
#include "StateTestSupport.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

class SaveFileTest : public DataFolderTest {};

TEST_F(SaveFileTest, SaveGameWritesTheWholeFileAndLoadGameReadsItBack) {
    SaveState* s = SaveState::Instance();
    UserData user = SampleUser(11);
    StatData stats = SampleStat(11);
    s->SetUserData(user);
    s->SetStatData(stats);
    ASSERT_TRUE(SaveGame());
    Bytes file = ReadFileBytes(SavePath());
    EXPECT_EQ(file, SaveToBytes());
    EXPECT_TRUE(FilesStartingWith("skarvo.save.").empty()) << "no temporary file is left behind";
    struct stat st;
    ASSERT_EQ(stat(SavePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    s->Reset();
    EXPECT_TRUE(LoadGame());
    EXPECT_EQ(RawBytes(*s->GetUserData()), RawBytes(user));
    EXPECT_EQ(RawBytes(*s->GetStatData()), RawBytes(stats));
}

TEST_F(SaveFileTest, AMissingFileLeavesTheDefaultsAndWritesNothing) {
    SaveState::Instance()->SetUserData(SampleUser(12));
    EXPECT_TRUE(LoadGame());
    EXPECT_EQ(RawBytes(*SaveState::Instance()->GetUserData()), RawBytes(UserData::Defaults()));
    EXPECT_FALSE(FileExists(SavePath()));
}

TEST_F(SaveFileTest, AFailedSaveLeavesTheOldFileAsItWas) {
    SaveState::Instance()->SetUserData(SampleUser(13));
    ASSERT_TRUE(SaveGame());
    Bytes before = ReadFileBytes(SavePath());
    // The temporary file's name is taken by a folder: the write cannot start.
    ASSERT_EQ(mkdir((SavePath() + ".tmp").c_str(), 0700), 0);
    SaveState::Instance()->SetUserData(SampleUser(14));
    EXPECT_FALSE(SaveGame());
    EXPECT_EQ(ReadFileBytes(SavePath()), before);
}

struct DamageCase {
    const char* name;
    Bytes (*make)(const Bytes& good);
};

Bytes Cut(const Bytes& good, size_t n) {
    return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
}
Bytes Flip(const Bytes& good, size_t offset, u8 mask) {
    Bytes b = good;
    b[offset] ^= mask;
    return b;
}

const DamageCase kDamage[] = {
    {"empty file", [](const Bytes&) { return Bytes(); }},
    {"cut after the version header", [](const Bytes& g) { return Cut(g, 32); }},
    {"cut after the version record", [](const Bytes& g) { return Cut(g, 48); }},
    {"cut after the user header", [](const Bytes& g) { return Cut(g, 80); }},
    {"cut inside the user record", [](const Bytes& g) { return Cut(g, 150); }},
    {"cut after the user record", [](const Bytes& g) { return Cut(g, 228); }},
    {"cut after the stat header", [](const Bytes& g) { return Cut(g, 260); }},
    {"cut inside the stat record", [](const Bytes& g) { return Cut(g, 351); }},
    {"cut inside a header", [](const Bytes& g) { return Cut(g, 20); }},
    {"version 3", [](const Bytes& g) { return Flip(g, 32, 0x01); }},
    {"unknown record type", [](const Bytes& g) { return Flip(g, 48, 0x40); }},
    {"flipped cipher byte in the user tail", [](const Bytes& g) { return Flip(g, 80 + 120, 0x10); }},
    {"flipped cipher byte in a sound option", [](const Bytes& g) { return Flip(g, 80 + 100, 0x02); }},
    {"flipped cipher byte in the stat tail", [](const Bytes& g) { return Flip(g, 260 + 70, 0x80); }},
    {"a record twice",
     [](const Bytes& g) {
         Bytes b = g;
         b.insert(b.end(), g.begin() + 48, g.begin() + 228);
         return b;
     }},
    {"foreign file",
     [](const Bytes&) {
         const char text[] = "<?xml version=\"1.0\"?><Settings><Skins/></Settings>\n";
         return Bytes(text, text + sizeof(text) - 1);
     }},
    {"foreign binary file",
     [](const Bytes&) {
         Bytes b(352);
         for (size_t k = 0; k < b.size(); ++k)
             b[k] = static_cast<u8>(k * 37 + 11);
         return b;
     }},
};

// Each damaged file: LoadGame reports it, keeps its bytes aside under a suffixed name, starts from
// the defaults, and a clean file with the defaults is on disk; the game then saves and loads on.
TEST_F(SaveFileTest, DamagedFilesAreKeptAsideAndTheGameGoesOnFromDefaults) {
    SaveState* s = SaveState::Instance();
    s->SetUserData(SampleUser(15));
    s->SetStatData(SampleStat(15));
    Bytes good = SaveToBytes();
    s->Reset();
    Bytes defaults = SaveToBytes();

    for (const DamageCase& c : kDamage) {
        SCOPED_TRACE(c.name);
        for (const std::string& old : FilesStartingWith("skarvo.save"))
            std::remove((Dir() + "/" + old).c_str());
        Bytes damaged = c.make(good);
        WriteFileBytes(SavePath(), damaged);

        EXPECT_FALSE(LoadGame());
        EXPECT_EQ(RawBytes(*s->GetUserData()), RawBytes(UserData::Defaults()));
        EXPECT_EQ(RawBytes(*s->GetStatData()), RawBytes(StatData::Defaults()));
        std::vector<std::string> aside = FilesStartingWith("skarvo.save.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFileBytes(Dir() + "/" + aside[0]), damaged);
        EXPECT_EQ(ReadFileBytes(SavePath()), defaults);

        UserData next = SampleUser(16);
        s->SetUserData(next);
        ASSERT_TRUE(SaveGame());
        s->Reset();
        EXPECT_TRUE(LoadGame());
        EXPECT_EQ(s->GetUserData()->cash, next.cash);
        s->Reset();
    }
}

TEST_F(SaveFileTest, ASecondDamagedFileInTheSameSecondDoesNotReplaceTheFirst) {
    const Bytes junk = {1, 2, 3};
    WriteFileBytes(SavePath(), junk);
    EXPECT_FALSE(LoadGame());
    WriteFileBytes(SavePath(), Bytes{4, 5});
    EXPECT_FALSE(LoadGame());
    std::vector<std::string> aside = FilesStartingWith("skarvo.save.damaged-");
    ASSERT_GE(aside.size(), 2u);
    std::vector<Bytes> contents;
    for (const std::string& name : aside)
        contents.push_back(ReadFileBytes(Dir() + "/" + name));
    EXPECT_NE(std::find(contents.begin(), contents.end(), junk), contents.end());
    EXPECT_NE(std::find(contents.begin(), contents.end(), Bytes({4, 5})), contents.end());
}

}  // namespace
