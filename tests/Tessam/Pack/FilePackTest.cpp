// Tests of the packed resource file: round trips, locale-first look-up, two readers.
#include "PackFixture.h"

#include "Tessam/PackKey.h"

#include <atomic>
#include <thread>

using PackWriter::Source;

// The fixture adds nothing of its own; every test here uses PackFixture's scratch folder and the
// key built in its SetUp.
class FilePackTest : public PackFixture {};

TEST_F(FilePackTest, EntriesReadBackWithForwardSlashPaths) {
    std::vector<Source> sources = {
        {"images\\a.png", Text("png bytes")},
        {"media\\sound\\1355168291.bnk", Pattern(70000, 1)},
        {"media\\empty.txt", {}},
    };
    // MakePack passes no level to the writer, and the header read back afterwards reports 9.
    std::string path = MakePack("p.pack", sources);
    FilePackStream pack;
    // When Open fails, the reader's own error text is streamed into the failure message.
    ASSERT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size())) << pack.GetLastError();
    EXPECT_EQ(pack.GetEntryCount(), 3);
    EXPECT_EQ(pack.GetCompressionLevel(), 9u);

    // The entry was stored as "images\\a.png", yet this forward-slash path finds it.
    IIOStream* s = pack.CreateStream(FilePath("images/a.png"), StreamModeRead);
    ASSERT_NE(s, nullptr) << pack.GetLastError();
    // GetPath gives back the path as it was asked for, and the extension without its dot.
    EXPECT_STREQ(s->GetPath().path.c_str(), "images/a.png");
    EXPECT_STREQ(s->GetPath().extension.c_str(), "png");
    EXPECT_EQ(ReadAll(s), Text("png bytes"));
    EXPECT_TRUE(s->IsEOF());
    EXPECT_TRUE(s->CanRead());
    EXPECT_FALSE(s->CanWrite());
    // Writing to a read stream is not an error; it reports 0 bytes written.
    EXPECT_EQ(s->Write("x", 1), 0u);
    EXPECT_TRUE(pack.CloseStream(s));

    // Backslashes work too; lookups are case-sensitive.
    IIOStream* bank = pack.CreateStream(FilePath("media\\sound\\1355168291.bnk"), StreamModeRead);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(ReadAll(bank), sources[1].data);
    pack.CloseStream(bank);
    // "Images" differs only in case from the stored "images", so the lookup fails and sets a
    // non-empty error text.
    EXPECT_EQ(pack.CreateStream(FilePath("Images/a.png"), StreamModeRead), nullptr);
    EXPECT_STRNE(pack.GetLastError(), "");

    IIOStream* empty = pack.CreateStream(FilePath("media/empty.txt"), StreamModeRead);
    ASSERT_NE(empty, nullptr) << pack.GetLastError();
    // A zero-length entry still opens, and it is at its end from the first byte.
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_TRUE(empty->IsEOF());
    pack.CloseStream(empty);

    EXPECT_TRUE(pack.Exists(FilePath("media/sound/1355168291.bnk")));
    // "media/sound" is only a folder part of an entry's name; Exists matches whole entry names and
    // nothing shorter.
    EXPECT_FALSE(pack.Exists(FilePath("media/sound")));
    // The pack is read-only, so opening for writing, deleting and renaming are all refused.
    EXPECT_EQ(pack.OpenReadWrite(FilePath("images/a.png")), nullptr);
    EXPECT_FALSE(pack.Delete(FilePath("images/a.png")));
    EXPECT_FALSE(pack.Rename(FilePath("images/a.png"), FilePath("b")));
    pack.Close();
}

TEST_F(FilePackTest, StreamsShareAnEntryUntilTheLastCloses) {
    std::string path = MakePack("p.pack", {{"a.bin", Pattern(5000, 2)}, {"b.bin", Pattern(10, 3)}});
    FilePackStream pack;
    ASSERT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size()));
    IIOStream* first = pack.CreateStream(FilePath("a.bin"), StreamModeRead);
    IIOStream* second = pack.CreateStream(FilePath("a.bin"), StreamModeRead);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // Through ReadPackStream the stream exposes the directory entry it reads from; refCount counts
    // the open streams on that entry.
    const PackEntry& entry = static_cast<ReadPackStream*>(first)->GetEntry()[0];
    EXPECT_EQ(entry.refCount, 2);
    // After first moves to 100, second stays at 0.
    first->Seek(100, StreamOriginStart);  // positions are per stream
    EXPECT_EQ(second->Tell(), 0);
    // Both hand out the one inflated copy of the entry, whole whatever their position.
    ASSERT_EQ(first->GetMemory(), entry.data.GetData());
    EXPECT_EQ(second->GetMemory(), entry.data.GetData());
    EXPECT_EQ(std::vector<u8>(first->GetMemory(), first->GetMemory() + 5000), Pattern(5000, 2));

    EXPECT_TRUE(pack.CloseStream(first));
    // Closing one of two streams only drops the count; the inflated bytes stay for the other
    // stream.
    EXPECT_EQ(entry.refCount, 1);
    EXPECT_EQ(ReadAll(second), Pattern(5000, 2));
    EXPECT_TRUE(pack.CloseStream(second));
    EXPECT_EQ(entry.refCount, 0);
    // The last close frees the inflated copy, so its count falls to 0.
    EXPECT_EQ(entry.data.GetCount(), 0);
    EXPECT_FALSE(pack.CloseStream(second));  // already closed

    // The entry was freed, so opening it again inflates it afresh from the file.
    IIOStream* third = pack.CreateStream(FilePath("a.bin"), StreamModeRead);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(ReadAll(third), Pattern(5000, 2));
    pack.CloseStream(third);
    EXPECT_EQ(pack.GetOpenStreamCount(), 0);
}

TEST_F(FilePackTest, CloseStreamOfAnotherReaderIsRefused) {
    std::string path = MakePack("p.pack", {{"a.bin", Pattern(100, 2)}});
    // Two readers on the same file, each with its own set of streams.
    FilePackStream one, two;
    ASSERT_TRUE(one.Open(FilePath(path.c_str()), key.data(), (i32)key.size()));
    ASSERT_TRUE(two.Open(FilePath(path.c_str()), key.data(), (i32)key.size()));
    IIOStream* s = one.CreateStream(FilePath("a.bin"), StreamModeRead);
    ASSERT_NE(s, nullptr);
    // A reader accepts only streams it created itself, and it refuses null.
    EXPECT_FALSE(two.CloseStream(s));
    EXPECT_FALSE(two.CloseStream(nullptr));
    EXPECT_TRUE(one.CloseStream(s));
}

TEST_F(FilePackTest, SeekClampsToTheEntry) {
    std::string path = MakePack("p.pack", {{"a.bin", Pattern(100, 2)}});
    FilePackStream pack;
    ASSERT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size()));
    IIOStream* s = pack.CreateStream(FilePath("a.bin"), StreamModeRead);
    ASSERT_NE(s, nullptr);
    // Seek returns the new position, clamped to [0, size]: 96 + 10 = 106 becomes 100.
    EXPECT_EQ(s->Seek(96, StreamOriginStart), 96);
    EXPECT_EQ(s->Seek(10, StreamOriginCurrent), 100);
    EXPECT_TRUE(s->IsEOF());
    u8 byte;
    EXPECT_EQ(s->Read(&byte, 1), 0u);
    // 100 - 1000 falls below the start, so the position clamps to 0.
    EXPECT_EQ(s->Seek(-1000, StreamOriginCurrent), 0);
    EXPECT_EQ(s->Seek(500, StreamOriginStart), 100);
    // Counted from the end: 100 - 10 = 90.
    EXPECT_EQ(s->Seek(-10, StreamOriginEnd), 90);
    // An unknown origin (9) leaves the position at 90, as the read that follows confirms.
    EXPECT_EQ(s->Seek(5, 9), 90);
    EXPECT_EQ(s->Read(&byte, 1), 1u);
    EXPECT_EQ(byte, Pattern(100, 2)[90]);
    pack.CloseStream(s);
}

TEST_F(FilePackTest, EmptyDirectoryOpensAndFindsNothing) {
    // A pack with no entries at all still opens.
    std::string path = MakePack("empty.pack", {});
    FilePackStream pack;
    ASSERT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size())) << pack.GetLastError();
    EXPECT_EQ(pack.GetEntryCount(), 0);
    EXPECT_FALSE(pack.Exists(FilePath("a")));
    EXPECT_EQ(pack.CreateStream(FilePath("a"), StreamModeRead), nullptr);
}

TEST_F(FilePackTest, ReopenReplacesTheDirectoryButNotUnderOpenStreams) {
    std::string first = MakePack("1.pack", {{"a.bin", Text("first")}});
    std::string second = MakePack("2.pack", {{"b.bin", Text("second")}});
    FilePackStream pack;
    ASSERT_TRUE(pack.Open(FilePath(first.c_str()), key.data(), (i32)key.size()));
    IIOStream* s = pack.CreateStream(FilePath("a.bin"), StreamModeRead);
    ASSERT_NE(s, nullptr);
    // The open stream points into the entries a reopening would free.
    EXPECT_FALSE(pack.Open(FilePath(second.c_str()), key.data(), (i32)key.size()));
    EXPECT_EQ(ReadAll(s), Text("first"));
    pack.CloseStream(s);

    // Once nothing is open, Open replaces the whole directory, so a.bin is no longer there.
    ASSERT_TRUE(pack.Open(FilePath(second.c_str()), key.data(), (i32)key.size()));
    EXPECT_FALSE(pack.Exists(FilePath("a.bin")));
    IIOStream* t = pack.CreateStream(FilePath("b.bin"), StreamModeRead);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ReadAll(t), Text("second"));
    pack.CloseStream(t);

    // A failed opening leaves nothing behind.
    EXPECT_FALSE(pack.Open(FilePath(At("missing.pack").c_str()), key.data(), (i32)key.size()));
    EXPECT_FALSE(pack.IsOpen());
    EXPECT_FALSE(pack.Exists(FilePath("b.bin")));
    EXPECT_EQ(pack.CreateStream(FilePath("b.bin"), StreamModeRead), nullptr);
}

// The loader looks a path up under the locale folder first, then without it.
TEST_F(FilePackTest, LocaleFirstLookup) {
    // The look-ups below use lower-case paths, and lookups are case-sensitive, so they find these
    // entries only because StoredName produces that form.
    std::vector<Source> sources = {
        {PackWriter::StoredName("media/Locale/French/Fonts/Big.PNG"), Text("french")},
        {PackWriter::StoredName("media/Fonts/Big.PNG"), Text("plain")},
        {PackWriter::StoredName("media/Fonts/Small.png"), Text("small")},
    };
    std::string path = MakePack("p.pack", sources);
    FilePackStream pack;
    ASSERT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size()));
    // The lambda tries the locale path first, then the plain one; it returns "none" when neither
    // exists and "error" when Exists passes but the stream does not open.
    auto lookup = [&](const char* locale, const char* file) -> std::string {
        for (std::string candidate :
             {std::string("media/") + locale + "/" + file, std::string("media/") + file}) {
            FilePath p(candidate.c_str());
            if (!pack.Exists(p))
                continue;
            IIOStream* s = pack.CreateStream(p, StreamModeRead);
            if (s == nullptr)
                return "error";
            std::vector<u8> bytes = ReadAll(s);
            pack.CloseStream(s);
            return std::string(bytes.begin(), bytes.end());
        }
        return "none";
    };
    EXPECT_EQ(lookup("locale/french", "fonts/big.png"), "french");
    // There is no German font, so the look-up falls back to the plain one.
    EXPECT_EQ(lookup("locale/german", "fonts/big.png"), "plain");
    EXPECT_EQ(lookup("locale/french", "fonts/small.png"), "small");
    EXPECT_EQ(lookup("locale/french", "fonts/none.png"), "none");
}

TEST_F(FilePackTest, TwoReadersOnTwoThreadsStayIndependent) {
    std::vector<Source> sources;
    for (int n = 0; n < 24; ++n)
        sources.push_back({"media\\f" + std::to_string(n) + ".bin", Pattern(3000 + 977 * n, (u32)n)});
    std::string path = MakePack("p.pack", sources);

    // The counter is atomic because both threads increment it.
    std::atomic<int> mismatches{0};
    auto reader = [&](int start) {
        // Each thread opens its own reader, so the two threads share only the file.
        FilePackStream pack;
        if (!pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size())) {
            // A failed Open counts as a mismatch, so it fails the test.
            ++mismatches;
            return;
        }
        for (int round = 0; round < 20; ++round) {
            for (int k = 0; k < 24; ++k) {
                // Since 5 and 24 share no factor, k covers all 24 entries in every round, in a
                // different order per start and round; for example start 11, round 0, k 1 gives
                // 16.
                int n = (start + k * 5 + round) % 24;
                IIOStream* s = pack.CreateStream(FilePath(sources[n].name.c_str()), StreamModeRead);
                if (s == nullptr || ReadAll(s) != sources[n].data)
                    ++mismatches;
                if (s)
                    pack.CloseStream(s);
            }
        }
        pack.Close();
    };
    std::thread a(reader, 0), b(reader, 11);
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(FilePackTest, KeyIsNeededAndCopied) {
    std::string path = MakePack("p.pack", {{"a.bin", Text("abc")}});
    FilePackStream pack;
    // A null key or a zero length is refused.
    EXPECT_FALSE(pack.Open(FilePath(path.c_str()), nullptr, 0));
    EXPECT_FALSE(pack.Open(FilePath(path.c_str()), key.data(), 0));
    std::vector<u8> copy = key;
    ASSERT_TRUE(pack.Open(FilePath(path.c_str()), copy.data(), (i32)copy.size()));
    // The caller's buffer is zeroed after Open, yet reading still works, which shows Open kept its
    // own copy of the key.
    std::fill(copy.begin(), copy.end(), 0);  // entries are keyed from the reader's own copy
    IIOStream* s = pack.CreateStream(FilePath("a.bin"), StreamModeRead);
    ASSERT_NE(s, nullptr) << pack.GetLastError();
    EXPECT_EQ(ReadAll(s), Text("abc"));
    pack.CloseStream(s);
}
