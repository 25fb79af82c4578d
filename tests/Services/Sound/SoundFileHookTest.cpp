// The file hook: path building with the kit's limits and language folder, opening from the pack
// or plain files, positioned reads, closing, and use from several kit threads at once.
#include "Services/SoundFileHook.h"

#include "SoundTestSupport.h"
#include "Tessam/Resources/PackCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

using namespace SoundTest;

namespace {
// The language folder lives in the kit's stream manager.
class SoundFileHookTest : public ::testing::Test {
protected:
    // Makes the kit's memory with four pools and then a stream manager; a failed assertion here
    // keeps the test body from running.
    void SetUp() override {
        AK::MemSettings memory;
        memory.numPools = 4;
        ASSERT_EQ(SoundKitInitMemory(memory), AK::Success);
        AK::StreamMgrSettings streams;
        ASSERT_NE(SoundKitCreateStreamManager(streams), nullptr);
    }

    // Undoes SetUp in reverse order: the stream manager, if one was made, is destroyed before the
    // memory it lives in is released.
    void TearDown() override {
        if (AK::IStreamMgr* streams = SoundKitGetStreamManager())
            streams->Destroy();
        SoundKitTermMemory();
    }

    // With language true, a read may get the language folder added to its path.
    static AK::FileSystemFlags BankFlags(bool language = false) {
        AK::FileSystemFlags flags;
        flags.codecId = AK::CodecBank;
        flags.languageSpecific = language;
        return flags;
    }

    // Media use the PCM codec, and by id they get a .wem name instead of .bnk.
    static AK::FileSystemFlags MediaFlags(bool language = false) {
        AK::FileSystemFlags flags;
        flags.codecId = AK::CodecPcm;
        flags.languageSpecific = language;
        return flags;
    }

    // Opens by id synchronously; returns the result.
    static AK::Result OpenId(CAkDefaultIOHookBlocking& hook, u32 id, AK::FileSystemFlags flags,
                             AK::FileDesc& desc, u32 mode = AK::OpenRead) {
        // The hook may change sync. Passing true asks for the open to happen now, and every caller
        // of this helper expects that.
        bool sync = true;
        return hook.OpenById(id, mode, &flags, sync, desc);
    }

    // Reads the whole file in one transfer whose buffer is exactly its size, so a short or failed
    // read shows up both as an EXPECT failure and as a mismatch in the returned bytes.
    static std::vector<u8> ReadAll(CAkDefaultIOHookBlocking& hook, AK::FileDesc& desc) {
        std::vector<u8> bytes(size_t(desc.size));
        AK::Transfer transfer;
        transfer.bufferSize = u32(bytes.size());
        transfer.requestedSize = u32(bytes.size());
        EXPECT_EQ(hook.Read(desc, AK::IoHeuristics(), bytes.data(), transfer), AK::Success);
        return bytes;
    }
};
}  // namespace

TEST_F(SoundFileHookTest, PathsByNameRespectTheKitLimit) {
    CAkDefaultIOHookBlocking hook;
    char out[kSoundPathLimit];
    AK::FileSystemFlags bank = BankFlags();
    // With no base path, 259 characters is the longest name accepted; 260 is refused as an invalid
    // parameter, and so is a null name.
    EXPECT_EQ(hook.BuildPath(std::string(259, 'a').c_str(), &bank, AK::OpenRead, out), AK::Success);
    EXPECT_EQ(std::strlen(out), 259u);
    EXPECT_EQ(hook.BuildPath(std::string(260, 'a').c_str(), &bank, AK::OpenRead, out), AK::InvalidParameter);
    EXPECT_EQ(hook.BuildPath(nullptr, &bank, AK::OpenRead, out), AK::InvalidParameter);

    ASSERT_EQ(hook.SetBasePath("media/sound/"), AK::Success);
    EXPECT_EQ(hook.BuildPath("init.bnk", &bank, AK::OpenRead, out), AK::Success);
    EXPECT_STREQ(out, "media/sound/init.bnk");
    // With the 12-character base "media/sound/", 12 + 247 = 259 fits and 12 + 248 = 260 does not.
    // The joined path that is too long gives Fail, not InvalidParameter. Null flags are accepted
    // by name.
    EXPECT_EQ(hook.BuildPath(std::string(259 - 12, 'b').c_str(), nullptr, AK::OpenRead, out), AK::Success);
    EXPECT_EQ(hook.BuildPath(std::string(260 - 12, 'b').c_str(), nullptr, AK::OpenRead, out), AK::Fail);
}

TEST_F(SoundFileHookTest, LanguageFolderOnlyForLanguageSpecificReads) {
    CAkDefaultIOHookBlocking hook;
    ASSERT_EQ(hook.SetBasePath("media/sound/"), AK::Success);
    ASSERT_EQ(SoundKitSetCurrentLanguage("french"), AK::Success);
    char out[kSoundPathLimit];
    struct Case {
        AK::FileSystemFlags flags;
        u32 mode;
        const char* expected;
    };
    // The folder is added only when the flags are language-specific and the mode is a read, for
    // banks and media alike.
    const Case byName[] = {
        {BankFlags(true), AK::OpenRead, "media/sound/french/a.bnk"},
        {BankFlags(false), AK::OpenRead, "media/sound/a.bnk"},
        {BankFlags(true), AK::OpenWrite, "media/sound/a.bnk"},
        {MediaFlags(true), AK::OpenRead, "media/sound/french/a.bnk"},
    };
    for (const Case& c : byName) {
        ASSERT_EQ(hook.BuildPath("a.bnk", &c.flags, c.mode, out), AK::Success);
        EXPECT_STREQ(out, c.expected);
    }
    AK::FileSystemFlags flags = MediaFlags(true);
    ASSERT_EQ(hook.BuildPathForId(5678, &flags, AK::OpenRead, out), AK::Success);
    EXPECT_STREQ(out, "media/sound/french/5678.wem");
    // An empty language drops the folder even for language-specific flags.
    ASSERT_EQ(SoundKitSetCurrentLanguage(""), AK::Success);
    ASSERT_EQ(hook.BuildPathForId(5678, &flags, AK::OpenRead, out), AK::Success);
    EXPECT_STREQ(out, "media/sound/5678.wem");
}

TEST_F(SoundFileHookTest, PathsByIdNameBanksAndMedia) {
    CAkDefaultIOHookBlocking hook;
    ASSERT_EQ(hook.SetBasePath("media/sound/"), AK::Success);
    char out[kSoundPathLimit];
    AK::FileSystemFlags bank = BankFlags();
    // Ids are written in decimal; the largest 32-bit id takes ten digits.
    ASSERT_EQ(hook.BuildPathForId(1234, &bank, AK::OpenRead, out), AK::Success);
    EXPECT_STREQ(out, "media/sound/1234.bnk");
    ASSERT_EQ(hook.BuildPathForId(4294967295u, &bank, AK::OpenRead, out), AK::Success);
    EXPECT_STREQ(out, "media/sound/4294967295.bnk");
    AK::FileSystemFlags media = MediaFlags();
    media.companyId = 1;
    ASSERT_EQ(hook.BuildPathForId(5678, &media, AK::OpenRead, out), AK::Success);
    EXPECT_STREQ(out, "media/sound/5678.wem");

    bank.companyId = 2;
    // A bank with companyId 2 fails where media with companyId 1 passed, and so does a call with
    // no flags.
    EXPECT_EQ(hook.BuildPathForId(1234, &bank, AK::OpenRead, out), AK::Fail);
    EXPECT_EQ(hook.BuildPathForId(1234, nullptr, AK::OpenRead, out), AK::Fail);

    // The id's file name must fit beside the base path: 245 + 15 = 260 fits, 246 does not.
    bank.companyId = 0;
    ASSERT_EQ(hook.SetBasePath(std::string(245, 'p').c_str()), AK::Success);
    EXPECT_EQ(hook.BuildPathForId(4294967295u, &bank, AK::OpenRead, out), AK::Success);
    ASSERT_EQ(hook.SetBasePath(std::string(246, 'p').c_str()), AK::Success);
    // 246 + 5 for "1.bnk" would fit, so the check keeps room for the longest id name whatever the
    // actual id.
    EXPECT_EQ(hook.BuildPathForId(1, &bank, AK::OpenRead, out), AK::Fail);
}

TEST_F(SoundFileHookTest, BasePathLeavesRoomForTheLanguageFolder) {
    CAkDefaultIOHookBlocking hook;
    std::string p258(258, 'x');
    std::string p259(259, 'x');
    EXPECT_EQ(hook.SetBasePath(p258.c_str()), AK::Success);
    EXPECT_EQ(hook.SetBasePath(p259.c_str()), AK::InvalidParameter);
    // The refused 259-character path left the earlier 258-character one in place.
    EXPECT_EQ(std::strlen(hook.GetBasePath()), 258u);
    ASSERT_EQ(SoundKitSetCurrentLanguage("de"), AK::Success);
    // Once a language is set, the same 258 characters are refused, as room must be kept for the
    // language folder.
    EXPECT_EQ(hook.SetBasePath(p258.c_str()), AK::InvalidParameter);
    EXPECT_EQ(hook.SetBasePath(p259.c_str()), AK::InvalidParameter);
    EXPECT_EQ(hook.SetBasePath(nullptr), AK::InvalidParameter);
}

TEST_F(SoundFileHookTest, BanksAndMediaResolveToTheirPackEntries) {
    // The pack holds the fixture files, a French copy of the tone media and a 10-byte bank 1234,
    // and it is opened with the fixture's key.
    TempDir dir;
    std::map<std::string, std::vector<u8>> files = FixturePackFiles();
    files["media/sound/french/" + std::to_string(kToneMedia) + ".wem"] = {'F', 'R'};
    files["media/sound/1234.bnk"] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    WritePack(dir.File("media.pack"), files);

    CAkDefaultIOHookBlocking hook;
    hook.OpenPack(dir.File("media.pack").c_str(), PackKey(), PackKeyLength());
    ASSERT_TRUE(hook.IsPackOpen());
    ASSERT_EQ(hook.SetBasePath("media/sound/"), AK::Success);

    AK::FileDesc desc;
    ASSERT_EQ(OpenId(hook, 1234, BankFlags(), desc), AK::Success);
    EXPECT_EQ(desc.size, 10);
    EXPECT_NE(desc.handle, nullptr);
    EXPECT_EQ(ReadAll(hook, desc), files["media/sound/1234.bnk"]);
    EXPECT_EQ(hook.Close(desc), AK::Success);

    // Without language flags, the plain copy of the tone media is found, not the French one.
    ASSERT_EQ(OpenId(hook, kToneMedia, MediaFlags(), desc), AK::Success);
    EXPECT_EQ(ReadAll(hook, desc), files["media/sound/" + std::to_string(kToneMedia) + ".wem"]);
    EXPECT_EQ(hook.Close(desc), AK::Success);

    ASSERT_EQ(SoundKitSetCurrentLanguage("french"), AK::Success);
    // With "french" set and language-specific flags, the French entry 'F','R' is read instead.
    ASSERT_EQ(OpenId(hook, kToneMedia, MediaFlags(true), desc), AK::Success);
    EXPECT_EQ(ReadAll(hook, desc), (std::vector<u8>{'F', 'R'}));
    EXPECT_EQ(hook.Close(desc), AK::Success);

    // Absent entries and writes fail; the pack is never left with a stream open.
    EXPECT_EQ(OpenId(hook, 999, BankFlags(), desc), AK::Fail);
    // Pack entries are read-only: a write mode fails by id, and overwriting by name fails too.
    EXPECT_EQ(OpenId(hook, 1234, BankFlags(), desc, AK::OpenWrite), AK::Fail);
    bool sync = true;
    AK::FileSystemFlags flags = BankFlags();
    EXPECT_EQ(hook.Open("1234.bnk", AK::OpenWriteOverwrite, &flags, sync, desc), AK::Fail);
    // None of the failed opens left a stream counted.
    EXPECT_EQ(hook.GetOpenStreamCount(), 0);
}

// A sound the pack lacks is a failed open; one it holds damaged is a broken installation,
// reported for the game to stop on.
TEST_F(SoundFileHookTest, ADamagedEntryIsReportedAsABrokenPackAnAbsentOneIsNot) {
    // PackCheck is reached only through static calls, so its broken state outlives a test;
    // clearing it here and at the end keeps this test independent of the others.
    PackCheck::ResetForTests();
    TempDir dir;
    std::vector<u8> bank(5000);
    // The bank's bytes vary from one to the next, so damage inside the entry changes its contents.
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i] = u8((i * 2654435761u) >> 9);
    WritePack(dir.File("p.pack"), {{"snd/1234.bnk", bank}});
    std::vector<u8> bytes;
    {
        FILE* f = fopen(dir.File("p.pack").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // 1 << 16 bytes is room for the whole pack, and the vector is cut to what fread returned.
        bytes.resize(1 << 16);
        bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
        fclose(f);
    }
    // The entry's data is the end of the file.
    std::fill_n(bytes.end() - 1000, 8, u8{0x5A});
    {
        // The pack is written back with eight bytes, 1000 from its end and inside the entry, set
        // to 0x5A.
        FILE* f = fopen(dir.File("p.pack").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    }
    CAkDefaultIOHookBlocking hook;
    hook.OpenPack(dir.File("p.pack").c_str(), PackKey(), PackKeyLength());
    ASSERT_TRUE(hook.IsPackOpen());
    ASSERT_EQ(hook.SetBasePath("snd/"), AK::Success);
    AK::FileDesc desc;
    // An absent id fails without marking the pack broken.
    EXPECT_EQ(OpenId(hook, 999, BankFlags(), desc), AK::Fail);
    EXPECT_FALSE(PackCheck::IsBroken());
    // The damaged entry also fails to open, but it marks the pack broken, and neither open left a
    // stream behind.
    EXPECT_EQ(OpenId(hook, 1234, BankFlags(), desc), AK::Fail);
    EXPECT_TRUE(PackCheck::IsBroken());
    EXPECT_EQ(hook.GetOpenStreamCount(), 0);
    PackCheck::ResetForTests();
}

TEST_F(SoundFileHookTest, ReadsAtAnyPositionAndReportsShortReads) {
    TempDir dir;
    // The same 300 bytes, i * 7, go into a pack and into a plain file, so the loop checks both
    // ways of reading.
    std::vector<u8> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = u8(i * 7);
    WritePack(dir.File("p.pack"), {{"snd/42.bnk", bytes}});
    WriteFiles(dir.Path(), {{"snd/42.bnk", bytes}});

    for (bool fromPack : {true, false}) {
        SCOPED_TRACE(fromPack ? "pack" : "plain file");
        CAkDefaultIOHookBlocking hook;
        if (fromPack) {
            hook.OpenPack(dir.File("p.pack").c_str(), PackKey(), PackKeyLength());
            ASSERT_EQ(hook.SetBasePath("snd/"), AK::Success);
        } else
            ASSERT_EQ(hook.SetBasePath((dir.Path() + "/snd/").c_str()), AK::Success);
        AK::FileDesc desc;
        ASSERT_EQ(OpenId(hook, 42, BankFlags(), desc), AK::Success);
        ASSERT_EQ(desc.size, 300);
        u8 buffer[64];
        AK::Transfer transfer;
        transfer.bufferSize = sizeof(buffer);
        // 236 + 64 = 300 reaches exactly the end and still succeeds.
        for (u64 position : {200u, 0u, 16u, 32u, 236u}) {
            transfer.position = position;
            transfer.requestedSize = 64;
            ASSERT_EQ(hook.Read(desc, AK::IoHeuristics(), buffer, transfer), AK::Success) << position;
            EXPECT_EQ(std::memcmp(buffer, bytes.data() + position, 64), 0) << position;
        }
        transfer.position = 250;  // 50 bytes left of 64 asked
        // A read that cannot fill the whole request fails instead of returning part of it.
        EXPECT_EQ(hook.Read(desc, AK::IoHeuristics(), buffer, transfer), AK::Fail);
        transfer.position = 400;  // past the end
        EXPECT_EQ(hook.Read(desc, AK::IoHeuristics(), buffer, transfer), AK::Fail);
        transfer.position = 1ull << 32;  // streams address 31 bits: never wrapped to 0
        EXPECT_EQ(hook.Read(desc, AK::IoHeuristics(), buffer, transfer), AK::Fail);
        transfer.position = 0;
        transfer.requestedSize = 65;  // more than the kit's buffer holds
        EXPECT_EQ(hook.Read(desc, AK::IoHeuristics(), buffer, transfer), AK::Fail);
        EXPECT_EQ(hook.Close(desc), AK::Success);
        // The handle is gone: reading through it again is refused, not a use after free.
        transfer.requestedSize = 1;
        EXPECT_EQ(hook.Read(desc, AK::IoHeuristics(), buffer, transfer), AK::Fail);
    }
}

TEST_F(SoundFileHookTest, CloseOfAForeignHandleChangesNothing) {
    TempDir dir;
    WritePack(dir.File("p.pack"), FixturePackFiles());
    CAkDefaultIOHookBlocking hook;
    hook.OpenPack(dir.File("p.pack").c_str(), PackKey(), PackKeyLength());
    ASSERT_EQ(hook.SetBasePath("media/sound/"), AK::Success);
    AK::FileDesc desc;
    ASSERT_EQ(OpenId(hook, kBankId, BankFlags(), desc), AK::Success);
    ASSERT_EQ(hook.GetOpenStreamCount(), 1);

    // A handle pointing at an int the hook never made is refused, as is a null one, and neither
    // changes the count of open streams.
    int notAStream = 0;
    AK::FileDesc foreign;
    foreign.handle = &notAStream;
    EXPECT_EQ(hook.Close(foreign), AK::Fail);
    foreign.handle = nullptr;
    EXPECT_EQ(hook.Close(foreign), AK::Fail);
    EXPECT_EQ(hook.GetOpenStreamCount(), 1);
    EXPECT_EQ(hook.Close(desc), AK::Success);
    // Closing the same descriptor a second time fails.
    EXPECT_EQ(hook.Close(desc), AK::Fail);
    EXPECT_EQ(hook.GetOpenStreamCount(), 0);
}

TEST_F(SoundFileHookTest, PlainFilesOpenInEveryMode) {
    TempDir dir;
    WriteFiles(dir.Path(), {{"sound/7.wem", {9, 8, 7}}});
    CAkDefaultIOHookBlocking hook;
    ASSERT_EQ(hook.SetBasePath((dir.Path() + "/sound/").c_str()), AK::Success);
    AK::FileSystemFlags flags = MediaFlags();
    bool sync = true;
    AK::FileDesc desc;

    ASSERT_EQ(hook.Open("7.wem", AK::OpenRead, &flags, sync, desc), AK::Success);
    EXPECT_EQ(ReadAll(hook, desc), (std::vector<u8>{9, 8, 7}));
    EXPECT_EQ(hook.Close(desc), AK::Success);

    // OpenWriteOverwrite creates new.dat, and the four bytes written come back on a later read.
    ASSERT_EQ(hook.Open("new.dat", AK::OpenWriteOverwrite, &flags, sync, desc), AK::Success);
    u8 data[4] = {1, 2, 3, 4};
    AK::Transfer transfer;
    transfer.bufferSize = 4;
    transfer.requestedSize = 4;
    EXPECT_EQ(hook.Write(desc, AK::IoHeuristics(), data, transfer), AK::Success);
    EXPECT_EQ(hook.Close(desc), AK::Success);
    ASSERT_EQ(hook.Open("new.dat", AK::OpenRead, &flags, sync, desc), AK::Success);
    EXPECT_EQ(ReadAll(hook, desc), (std::vector<u8>{1, 2, 3, 4}));
    EXPECT_EQ(hook.Close(desc), AK::Success);

    // Write and read-write open an existing file in place; neither creates one.
    ASSERT_EQ(hook.Open("7.wem", AK::OpenWrite, &flags, sync, desc), AK::Success);
    u8 patch = 5;
    // Writing one byte at position 1 changes only that byte: the file reads 9, 5, 7 afterwards and
    // keeps its length.
    transfer.position = 1;
    transfer.bufferSize = 1;
    transfer.requestedSize = 1;
    EXPECT_EQ(hook.Write(desc, AK::IoHeuristics(), &patch, transfer), AK::Success);
    EXPECT_EQ(hook.Close(desc), AK::Success);
    ASSERT_EQ(hook.Open("7.wem", AK::OpenReadWrite, &flags, sync, desc), AK::Success);
    EXPECT_EQ(ReadAll(hook, desc), (std::vector<u8>{9, 5, 7}));
    EXPECT_EQ(hook.Close(desc), AK::Success);

    // A missing file fails in every mode that does not overwrite.
    for (u32 mode : {AK::OpenRead, AK::OpenWrite, AK::OpenReadWrite})
        EXPECT_EQ(hook.Open("missing.wem", mode, &flags, sync, desc), AK::Fail) << mode;
    EXPECT_EQ(hook.GetOpenStreamCount(), 0);
}

TEST_F(SoundFileHookTest, DeferredOpenWhenAsynchronousAndDeviceLifecycle) {
    CAkDefaultIOHookBlocking hook;
    AK::DeviceSettings settings;
    settings.schedulerType = 2;
    // Scheduler type 2 is refused and the blocking type accepted; Init registers the hook as the
    // kit's file location resolver, and Term at the end removes it.
    EXPECT_EQ(hook.Init(settings, true), AK::Fail);
    settings.schedulerType = AK::SchedulerBlocking;
    ASSERT_EQ(hook.Init(settings, true), AK::Success);
    EXPECT_EQ(SoundKitGetFileLocationResolver(), &hook);
    EXPECT_EQ(hook.GetDeviceData(), 1u);

    AK::FileSystemFlags flags = BankFlags();
    bool sync = false;
    AK::FileDesc desc;
    desc.size = 77;
    // Asked asynchronously, the open succeeds without opening anything: sync stays false, the size
    // 77 is reset to 0, no handle is set and the descriptor takes this hook's device id.
    EXPECT_EQ(hook.OpenById(1, AK::OpenRead, &flags, sync, desc), AK::Success);
    EXPECT_FALSE(sync);
    EXPECT_EQ(desc.size, 0);
    EXPECT_EQ(desc.handle, nullptr);
    EXPECT_EQ(desc.deviceId, hook.GetDeviceId());
    desc.size = 77;
    EXPECT_EQ(hook.Open("1.bnk", AK::OpenRead, &flags, sync, desc), AK::Success);
    EXPECT_FALSE(sync);
    EXPECT_EQ(desc.size, 0);
    // Neither deferred open counted a stream.
    EXPECT_EQ(hook.GetOpenStreamCount(), 0);
    // Asked synchronously, the same hook really opens (and the file is not there).
    sync = true;
    EXPECT_EQ(hook.Open("1.bnk", AK::OpenRead, &flags, sync, desc), AK::Fail);
    EXPECT_TRUE(sync);

    hook.Term();
    EXPECT_EQ(SoundKitGetFileLocationResolver(), nullptr);
}

TEST_F(SoundFileHookTest, KitThreadsShareThePackSafely) {
    TempDir dir;
    std::vector<u8> bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = u8(i % 251);
    WritePack(dir.File("p.pack"), {{"s/1.bnk", bytes}, {"s/2.bnk", bytes}});
    CAkDefaultIOHookBlocking hook;
    hook.OpenPack(dir.File("p.pack").c_str(), PackKey(), PackKeyLength());
    ASSERT_EQ(hook.SetBasePath("s/"), AK::Success);

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads run 100 rounds each. Every fault is tallied in the atomic failures counter and
    // checked once, after the join.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 100; ++round) {
                AK::FileSystemFlags flags = BankFlags();
                bool sync = true;
                AK::FileDesc desc;
                // At round 0, threads 0 and 2 open 1.bnk and threads 1 and 3 open 2.bnk; the pairs
                // swap each round, so both entries are always read at once.
                if (hook.OpenById(u32(1 + (t + round) % 2), AK::OpenRead, &flags, sync, desc) !=
                    AK::Success) {
                    ++failures;
                    continue;
                }
                std::vector<u8> got(bytes.size());
                AK::Transfer transfer;
                transfer.bufferSize = 5000;
                // 20000 / 5000 gives four reads, at 0, 5000, 10000 and 15000.
                for (u32 at = 0; at < got.size(); at += 5000) {
                    transfer.position = at;
                    transfer.requestedSize = 5000;
                    if (hook.Read(desc, AK::IoHeuristics(), got.data() + at, transfer) != AK::Success)
                        ++failures;
                }
                if (got != bytes)
                    ++failures;
                if (hook.Close(desc) != AK::Success)
                    ++failures;
            }
        });
    // Meanwhile the main thread opens the pack again and again: refused while streams are open,
    // never torn under a reader.
    for (int i = 0; i < 20; ++i)
        hook.OpenPack(dir.File("p.pack").c_str(), PackKey(), PackKeyLength());
    for (std::thread& thread : threads)
        thread.join();
    // None of the 400 opens, reads or closes failed, and every stream was closed.
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(hook.GetOpenStreamCount(), 0);
}
