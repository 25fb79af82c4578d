// The save file on disk: written whole through a temporary file, read back, and every kind of
// damaged file kept aside with defaults written in its place and the game working on.
#include "Game/State/Globals.h"
#include "Game/State/SaveKey.h"
#include "Platform/Services/AlertService.h"
#include "Platform/Services/ServiceLog.h"
#include "StateTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// With the service log captured: what the game said about its save file.
class SaveFileTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        plat::SysLog_SetCapture([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        plat::SysLog_SetCapture(nullptr);
        DataFolderTest::TearDown();
    }
    // The log lines that start with prefix, taken out of the capture.
    std::vector<std::string> TakeLines(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : m_log)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        m_log.clear();
        return found;
    }

private:
    std::vector<std::string> m_log;
};

// SKARVO_SAVE_KEY set to the value (unset for null) while it lives, the save read afresh under it.
class KeyVariable {
public:
    explicit KeyVariable(const char* value) { Set(value); }
    ~KeyVariable() { Set(nullptr); }
    KeyVariable(const KeyVariable&) = delete;
    KeyVariable& operator=(const KeyVariable&) = delete;

private:
    static void Set(const char* value) {
        if (value)
            setenv(SaveKey::kEnvironmentName, value, 1);
        else
            unsetenv(SaveKey::kEnvironmentName);
        ResetSaveStageForTests();
    }
};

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

// Every failed save is logged; the player is told once per run of the game, with the reason and the folder.
TEST_F(SaveFileTest, AFailedSaveIsToldToThePlayerOnce) {
    plat::ScriptedAlertResponder responder;
    plat::AlertService_Clear();
    plat::AlertService_ForgetShownKinds();
    plat::AlertService_SetResponder(&responder);
    ASSERT_EQ(mkdir((SavePath() + ".tmp").c_str(), 0700), 0);
    EXPECT_FALSE(SaveGame());
    EXPECT_FALSE(SaveGame());
    plat::AlertService_Pump();
    std::vector<plat::AlertRequest> shown = responder.Shown();
    plat::AlertService_SetResponder(nullptr);
    plat::AlertService_Clear();
    EXPECT_EQ(TakeLines("SAVE: cannot create " + SavePath() + ".tmp (Is a directory)").size(), 2u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Progress not saved");
    EXPECT_NE(shown[0].message.find("could not be saved in " + Dir() + ": Is a directory"), std::string::npos)
        << shown[0].message;
    EXPECT_EQ(shown[0].buttons.size(), 1u);
}

// A file enciphered under another save key is not called damaged: the log and its new name say the
// key does not open it, and it is kept aside whole.
TEST_F(SaveFileTest, ASaveUnderAnotherKeyIsSaidToBeSoAndKeptAside) {
    const char other[] = "a key the game does not hold";
    const Bytes file = SaveUnderKey(other, 21);
    WriteFileBytes(SavePath(), file);

    EXPECT_FALSE(LoadGame());
    EXPECT_TRUE(FilesStartingWith("skarvo.save.damaged-").empty());
    std::vector<std::string> aside = FilesStartingWith("skarvo.save.other-key-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFileBytes(Dir() + "/" + aside[0]), file);
    std::vector<std::string> said = TakeLines("SAVE: the save file ");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "SAVE: the save file does not open with this save key; kept as " + Dir() + "/" +
                           aside[0] + ", starting from the defaults");
}

// A save that does not open is not a silent first launch: the player is told why, and the name
// the old file was kept under. The key's variable is named only to a player who set it.
TEST_F(SaveFileTest, ASaveThatDoesNotOpenIsToldWithTheNameItWasKeptUnder) {
    struct Case {
        const char* name;
        bool otherKey;
        const char* keyVariable;  // SKARVO_SAVE_KEY for the game; null: not set
        const char* says;
        const char* keptAs;
    };
    const Case cases[] = {
        {"another key, the variable set", true, "the player's own key",
         "The save file does not open with the save key in use (SKARVO_SAVE_KEY).", "skarvo.save.other-key-"},
        {"another key, the variable not set", true, nullptr,
         "The save file does not open with the save key in use. It was", "skarvo.save.other-key-"},
        {"another key, the variable refused", true, "tab\there",
         "The save file does not open with the save key in use. It was", "skarvo.save.other-key-"},
        {"damaged", false, nullptr, "The save file was damaged and cannot be read.", "skarvo.save.damaged-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyVariable key(c.keyVariable);
        plat::ScriptedAlertResponder responder;
        plat::AlertService_Clear();
        plat::AlertService_SetResponder(&responder);
        Bytes file = SaveUnderKey("a key the game does not hold", 22);
        if (!c.otherKey) {
            SaveState::Instance()->SetUserData(SampleUser(22));
            file = SaveToBytes();
            file.resize(file.size() / 2);
        }
        WriteFileBytes(SavePath(), file);
        EXPECT_FALSE(LoadGame());
        plat::AlertService_Pump();
        std::vector<plat::AlertRequest> shown = responder.Shown();
        plat::AlertService_SetResponder(nullptr);
        plat::AlertService_Clear();
        std::vector<std::string> aside = FilesStartingWith(c.keptAs);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(FilesStartingWith("skarvo.save.").size(), 1u);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Saved progress not opened");
        const std::string& text = shown[0].message;
        EXPECT_EQ(text.rfind(c.says, 0), 0u) << text;
        EXPECT_NE(text.find("It was kept as " + Dir() + "/" + aside[0] +
                            ", and the game starts as on a first launch."),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("rename it back to skarvo.save") != std::string::npos, c.otherKey) << text;
        EXPECT_EQ(text.find("saved earlier"), std::string::npos) << text;  // there is none
        EXPECT_EQ(text.find("SKARVO_SAVE_KEY") != std::string::npos, c.keyVariable == cases[0].keyVariable)
            << text;
        EXPECT_EQ(shown[0].buttons.size(), 1u);
        remove((Dir() + "/" + aside[0]).c_str());
    }
}

// A save that does not open with the key in use, where a file set aside before does (a game started
// once with another key set aside the player's progress and began a save of its own): the alert
// and the log say where that earlier progress is, the newest when several open, and every file is
// kept as it was. Files set aside by earlier versions of the game are all named "damaged".
TEST_F(SaveFileTest, ProgressSetAsideEarlierThatOpensWithThisKeyIsNamed) {
    SaveState* s = SaveState::Instance();
    s->SetUserData(SampleUser(31));
    s->SetStatData(SampleStat(31));
    const Bytes older = SaveToBytes();
    s->SetUserData(SampleUser(32));
    const Bytes newer = SaveToBytes();
    s->Reset();
    const Bytes junk = {1, 2, 3};
    const Bytes otherKey = SaveUnderKey("a key the game does not hold", 33);
    struct File {
        const char* name;
        const Bytes* bytes;
    };
    struct Case {
        const char* what;
        std::vector<File> before;  // set aside before, the oldest first
        const char* named;         // the one said to hold the earlier progress
    };
    const Case cases[] = {
        {"named for another key", {{"skarvo.save.other-key-100", &older}}, "skarvo.save.other-key-100"},
        {"named damaged by an earlier version",
         {{"skarvo.save.damaged-100", &older}},
         "skarvo.save.damaged-100"},
        {"the newest of two, passing over files that do not open",
         {{"skarvo.save.other-key-300", &older},
          {"skarvo.save.other-key-200", &newer},
          {"skarvo.save.damaged-400", &junk},
          {"skarvo.save.other-key-500", &otherKey}},
         "skarvo.save.other-key-200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& old : FilesStartingWith("skarvo.save"))
            std::remove((Dir() + "/" + old).c_str());
        // Written a second apart: the time of change, not the name, tells which is newest.
        timespec when = {1700000000, 0};
        for (const File& f : c.before) {
            const std::string path = Dir() + "/" + f.name;
            WriteFileBytes(path, *f.bytes);
            const timespec times[2] = {when, when};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            when.tv_sec++;
        }
        WriteFileBytes(SavePath(), otherKey);
        plat::ScriptedAlertResponder responder;
        plat::AlertService_Clear();
        plat::AlertService_SetResponder(&responder);
        EXPECT_FALSE(LoadGame());
        plat::AlertService_Pump();
        std::vector<plat::AlertRequest> shown = responder.Shown();
        plat::AlertService_SetResponder(nullptr);
        plat::AlertService_Clear();

        const std::string earlier = Dir() + "/" + c.named;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].message.find(" Progress saved earlier with this key is in " + earlier +
                                        ": to play on with it, quit and rename it to skarvo.save."),
                  std::string::npos)
            << shown[0].message;
        std::vector<std::string> said = TakeLines("SAVE: progress saved earlier");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], "SAVE: progress saved earlier with this save key is in " + earlier);
        // The game starts from the defaults, and nothing is lost.
        EXPECT_EQ(RawBytes(*s->GetUserData()), RawBytes(UserData::Defaults()));
        EXPECT_EQ(RawBytes(*s->GetStatData()), RawBytes(StatData::Defaults()));
        for (const File& f : c.before)
            EXPECT_EQ(ReadFileBytes(Dir() + "/" + f.name), *f.bytes) << f.name;
        EXPECT_EQ(FilesStartingWith("skarvo.save.").size(), c.before.size() + 1);
        s->Reset();
    }
}

// A save that does not open and cannot be set aside (here every name it could be kept under is
// taken) stays as it is: nothing of this run is saved over it, and the player is told why.
TEST_F(SaveFileTest, AnUnreadableSaveThatCannotBeSetAsideIsNeverSavedOver) {
    Time_SetWallClockSource([]() -> u64 { return 1767225600ull * 1000000u; });
    const std::string aside = SavePath() + ".other-key-1767225600";
    for (int n = 0; n < 1000; n++)
        WriteFileBytes(n == 0 ? aside : aside + "-" + std::to_string(n), Bytes{1});
    const Bytes file = SaveUnderKey("a key the game does not hold", 22);
    WriteFileBytes(SavePath(), file);
    plat::ScriptedAlertResponder responder;
    plat::AlertService_Clear();
    plat::AlertService_ForgetShownKinds();
    plat::AlertService_SetResponder(&responder);
    EXPECT_FALSE(LoadGame());
    SaveState::Instance()->SetUserData(SampleUser(5));
    EXPECT_FALSE(SaveGame());
    plat::AlertService_Pump();
    std::vector<plat::AlertRequest> shown = responder.Shown();
    plat::AlertService_SetResponder(nullptr);
    plat::AlertService_Clear();
    Time_SetWallClockSource(nullptr);
    EXPECT_TRUE(ReadFileBytes(SavePath()) == file) << "the file is left as it was";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Progress not saved");
    EXPECT_NE(shown[0].message.find("could not be kept aside, so it is left as it is"), std::string::npos)
        << shown[0].message;
}

// A refused override is said once, with the reason; the built-in key is used.
TEST_F(SaveFileTest, ARefusedKeyOverrideIsSaidWithItsReason) {
    struct Case {
        std::string value;
        const char* reason;
    };
    const Case cases[] = {
        {"tab\there", "it holds a control character such as a tab or a line break"},
        {"\xc3\xa9t\xc3\xa9", "it holds a character outside printable ASCII"},
        {std::string(257, 'k'), "it is longer than 256 characters"},
        {"", "it is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        setenv(SaveKey::kEnvironmentName, c.value.c_str(), 1);
        ResetSaveStageForTests();
        EXPECT_TRUE(LoadGame());
        EXPECT_TRUE(LoadGame());  // the scene director reads it again at its start: said once
        std::vector<std::string> said = TakeLines("SAVE: SKARVO_SAVE_KEY");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], std::string("SAVE: SKARVO_SAVE_KEY was refused (") + c.reason +
                               "); the built-in save key is used");
    }
    unsetenv(SaveKey::kEnvironmentName);
    ResetSaveStageForTests();
    EXPECT_TRUE(LoadGame());
    EXPECT_TRUE(TakeLines("SAVE: SKARVO_SAVE_KEY").empty());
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
        std::vector<std::string> said = TakeLines("SAVE: the save file ");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].rfind("SAVE: the save file was damaged; kept as ", 0), 0u) << said[0];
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
