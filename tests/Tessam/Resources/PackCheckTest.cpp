// The proof of the game's own pack: every entry read, a damaged one found wherever it lies,
// and a report from any reader turned into the broken installation's failure.
#include "ResourceTestSupport.h"

#include "../../Support/PackDamage.h"

#include "PackWriter.h"
#include "Tessam/Exception.h"
#include "Tessam/FilePack.h"
#include "Tessam/PackKey.h"
#include "Tessam/Resources/PackCheck.h"

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

namespace {

constexpr const char* kInstallMessage =
    "There appears to be a problem with your installation. Please try reinstalling the game.";

class PackCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        PackCheck::ResetForTests();
        dir = MakeTempDir("tessam-packcheck");
        path = dir + "/media_ios.pack";
        keyLength = PackKey::BuildDefault(key, sizeof(key));
        ASSERT_GT(keyLength, 0);
        std::vector<PackWriter::Source> sources;
        for (const char* name : {"media\\first.bin", "media\\middle.bin", "media\\last.bin"}) {
            std::vector<u8> bytes(20000);
            for (size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<u8>((k * 2654435761u) >> (k % 13));
            sources.push_back({name, bytes});
        }
        std::string error;
        ASSERT_TRUE(PackWriter::Build(sources, key, keyLength, good, error)) << error;
        Write(good);
    }
    void TearDown() override {
        PackCheck::ResetForTests();
        RemoveTree(dir);
    }

    void Write(const std::vector<u8>& bytes) {
        std::string error;
        ASSERT_TRUE(PackWriter::WriteFileAtomically(path, bytes, error)) << error;
    }
    // The pack with 8 bytes overwritten in the middle of the entry named name.
    std::vector<u8> DamagedIn(const char* name) {
        std::vector<u8> bytes = PackDamagedIn(path, good, key, keyLength, name);
        EXPECT_FALSE(bytes == good) << name;
        return bytes;
    }

    std::string dir, path;
    u8 key[PackKey::kMaxKeyLength];
    i32 keyLength = 0;
    std::vector<u8> good;
};

}  // namespace

// The proof passes a whole pack and fails one damaged anywhere, naming the entry; a pack that
// is missing or read with another key fails too.
TEST_F(PackCheckTest, ProofFindsTheDamageWhereverItLies) {
    CString<char> problem;
    EXPECT_TRUE(PackCheck::Prove(path.c_str(), key, keyLength, &problem)) << problem.c_str();

    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* named;
    };
    std::vector<u8> directory = good;
    directory[PackWriter::kHeaderSize + 2] ^= 0x10;
    const Case cases[] = {
        {"first entry", DamagedIn("media\\first.bin"), "media\\first.bin"},
        {"middle entry", DamagedIn("media\\middle.bin"), "media\\middle.bin"},
        {"last entry", DamagedIn("media\\last.bin"), "media\\last.bin"},
        {"directory", directory, "digest"},
        {"cut short", std::vector<u8>(good.begin(), good.end() - 100), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        problem.Clear();
        EXPECT_FALSE(PackCheck::Prove(path.c_str(), key, keyLength, &problem));
        EXPECT_NE(std::string(problem.c_str()).find(c.named), std::string::npos) << problem.c_str();
        EXPECT_FALSE(problem.IsEmpty());
    }
    std::remove(path.c_str());
    EXPECT_FALSE(PackCheck::Prove(path.c_str(), key, keyLength, &problem));
    Write(good);
    u8 other[4] = {1, 2, 3, 4};
    EXPECT_FALSE(PackCheck::Prove(path.c_str(), other, 4, &problem));
}

// The launch's check on its own thread: a damaged pack becomes the installation failure on
// the thread that asks; a whole one, or a check stopped early, reports nothing.
TEST_F(PackCheckTest, TheLaunchCheckTurnsADamagedPackIntoTheInstallationFailure) {
    PackCheck::Start(path.c_str(), key, keyLength);
    PackCheck::Wait();
    EXPECT_TRUE(PackCheck::IsDone());
    EXPECT_FALSE(PackCheck::IsBroken());
    EXPECT_NO_THROW(PackCheck::ThrowIfBroken());

    PackCheck::Start(path.c_str(), key, keyLength);
    PackCheck::Stop();
    EXPECT_TRUE(PackCheck::IsDone());
    EXPECT_FALSE(PackCheck::IsBroken());

    Write(DamagedIn("media\\last.bin"));
    PackCheck::Start(path.c_str(), key, keyLength);
    PackCheck::Wait();
    EXPECT_TRUE(PackCheck::IsBroken());
    try {
        PackCheck::ThrowIfBroken();
        ADD_FAILURE() << "no failure thrown";
    } catch (const Failure& e) {
        // The entry and what is wrong with it follow the installation message.
        const std::string message = e.GetMessage();
        const std::string entry = std::string(kInstallMessage) + " What is wrong: media\\last.bin: ";
        EXPECT_EQ(message.rfind(entry, 0), 0u) << message;
        EXPECT_NE(message.find("data does not inflate to its size", entry.size()), std::string::npos)
            << message;
    }
}

// A run that must stop at the same frame proves the rest itself: the check's thread, held
// before an entry here as a busy machine may hold it, is not waited for.
TEST_F(PackCheckTest, AWaitProvesOnTheCallersThreadWhatTheCheckHasNot) {
    struct Case {
        const char* what;
        i32 heldAt;  // entries the thread has proved when it is held
        const char* damaged;
    } cases[] = {
        {"held before the first entry, whole", 0, nullptr},
        {"held before the last entry, whole", 2, nullptr},
        {"held before the first entry, the last damaged", 0, "media\\last.bin"},
        {"held before the second entry, the second damaged", 1, "media\\middle.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackCheck::ResetForTests();
        Write(c.damaged ? DamagedIn(c.damaged) : good);
        std::promise<void> held;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        PackCheck::SetEntryHookForTests([&, heldAt = c.heldAt](i32 proved) {
            if (proved == heldAt) {
                held.set_value();
                released.wait();
            }
        });
        PackCheck::Start(path.c_str(), key, keyLength);
        held.get_future().wait();
        PackCheck::Wait();
        EXPECT_TRUE(PackCheck::IsDone());
        EXPECT_EQ(PackCheck::IsBroken(), c.damaged != nullptr);
        EXPECT_GT(PackCheck::GetSeconds(), 0.0);
        release.set_value();
        PackCheck::SetEntryHookForTests(nullptr);
    }
}

// A prepared check starts no thread until it is begun: a Wait before that proves the whole pack
// on the caller's thread, and a Begin after the Wait (or after a Stop) starts nothing.
TEST_F(PackCheckTest, APreparedCheckRunsOnItsThreadOnlyOnceBegun) {
    struct Case {
        const char* what;
        bool begin;  // Begin between Prepare and Wait
        const char* damaged;
        bool threadProves;  // the check's thread looks at an entry
    } cases[] = {
        {"begun, whole", true, nullptr, true},
        {"begun, the last damaged", true, "media\\last.bin", true},
        {"never begun, whole", false, nullptr, false},
        {"never begun, the first damaged", false, "media\\first.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackCheck::ResetForTests();
        Write(c.damaged ? DamagedIn(c.damaged) : good);
        std::atomic<i32> looked{0};
        PackCheck::SetEntryHookForTests([&looked](i32) { looked.fetch_add(1); });
        PackCheck::Prepare(path.c_str(), key, keyLength);
        EXPECT_FALSE(PackCheck::IsDone());
        if (c.begin)
            PackCheck::Begin();
        PackCheck::Wait();
        EXPECT_TRUE(PackCheck::IsDone());
        EXPECT_EQ(PackCheck::IsBroken(), c.damaged != nullptr);
        // A Begin once the check is over starts no thread; Stop joins any thread there is.
        PackCheck::Begin();
        PackCheck::Stop();
        EXPECT_EQ(looked.load() > 0, c.threadProves);
        PackCheck::SetEntryHookForTests(nullptr);
    }
    // Stopped before it was begun: nothing is proved, and Begin starts nothing.
    PackCheck::ResetForTests();
    Write(DamagedIn("media\\first.bin"));
    std::atomic<i32> looked{0};
    PackCheck::SetEntryHookForTests([&looked](i32) { looked.fetch_add(1); });
    PackCheck::Prepare(path.c_str(), key, keyLength);
    PackCheck::Stop();
    PackCheck::Begin();
    PackCheck::Wait();
    PackCheck::Stop();
    EXPECT_TRUE(PackCheck::IsDone());
    EXPECT_FALSE(PackCheck::IsBroken());
    EXPECT_EQ(looked.load(), 0);
    PackCheck::SetEntryHookForTests(nullptr);
}

// Any reader may report, from any thread; the report stays until the process ends.
TEST_F(PackCheckTest, AReportFromAnotherThreadIsTheInstallationFailure) {
    std::thread reader(
        [] { PackCheck::ReportBroken("media\\sound\\1.wem: data does not inflate to its size"); });
    reader.join();
    EXPECT_TRUE(PackCheck::IsBroken());
    EXPECT_THROW(PackCheck::ThrowIfBroken(), Failure);
    PackCheck::ReportBroken("a second report");
    EXPECT_THROW(PackCheck::ThrowIfBroken(), Failure);
}
