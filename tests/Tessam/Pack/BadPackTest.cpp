// Damaged packed files: every one is refused at open or at read, never read as data.
#include "PackFixture.h"

#include <functional>
#include <unistd.h>

// Each call to Good builds a fresh crafted pack, so cases can damage their own copy.
class BadPackTest : public PackFixture {
protected:
    // A good pack of two entries, laid out by hand.
    CraftedPack Good() const {
        CraftedPack pack;
        pack.AddFile("a.bin", Pattern(4000, 7), key);
        pack.AddFile("b.bin", Text("second entry"), key);
        return pack;
    }
};

// The hand-made layout must be one FilePackStream accepts and reads back exactly, since every
// damage case starts from it.
TEST_F(BadPackTest, CraftedGoodPackOpens) {
    std::string path = At("good.pack");
    WriteBytes(path, Good().Finish(key));
    FilePackStream pack;
    ASSERT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size())) << pack.GetLastError();
    IIOStream* s = pack.CreateStream(FilePath("a.bin"), StreamModeRead);
    ASSERT_NE(s, nullptr) << pack.GetLastError();
    EXPECT_EQ(ReadAll(s), Pattern(4000, 7));
    pack.CloseStream(s);
}

// Each damage is refused when the pack opens: no entries, a message, the file closed.
TEST_F(BadPackTest, DamagedPacksDoNotOpen) {
    struct Case {
        const char* what;
        std::function<std::vector<u8>()> make;
    };
    // The cuts below assume a 76-byte header: 75 bytes is one short of it, and the directory case
    // keeps the header plus half the directory.
    const std::vector<u8> good = Good().Finish(key);
    const u32 directoryLength = (u32)Good().Directory().size();
    const Case cases[] = {
        {"empty file", [&] { return std::vector<u8>(); }},
        {"shorter than the header", [&] { return std::vector<u8>(good.begin(), good.begin() + 75); }},
        {"directory cut short",
         [&] { return std::vector<u8>(good.begin(), good.begin() + 76 + directoryLength / 2); }},
        {"directory length past the end",
         [&] {
             std::vector<u8> b = good;
             b[23] = 0x7F;
             return b;
         }},
        {"wrong digest",
         [&] {
             std::vector<u8> b = good;
             b[50] ^= 1;
             return b;
         }},
        {"damaged directory byte",
         [&] {
             std::vector<u8> b = good;
             // Byte 80 lies past the 76-byte header, inside the directory.
             b[80] ^= 0x40;
             return b;
         }},
        {"name without its NUL",
         [&] {
             CraftedPack p = Good();
             // Good names are stored with their NUL in the stated length; here the five bytes end
             // without one.
             p.entries[1].nameBytes = "b.bin";
             p.entries[1].nameLength = 5;
             return p.Finish(key);
         }},
        {"NUL inside the name",
         [&] {
             CraftedPack p = Good();
             // A NUL before the end is rejected even though the name also ends in one.
             p.entries[1].nameBytes = std::string("b\0in", 4) + std::string(1, '\0');
             return p.Finish(key);
         }},
        {"name length past the directory",
         [&] {
             CraftedPack p = Good();
             // The stated length runs past the directory's bytes.
             p.entries[1].nameLength = 1000;
             return p.Finish(key);
         }},
        {"zero name length",
         [&] {
             CraftedPack p = Good();
             p.entries[0].nameLength = 0;
             return p.Finish(key);
         }},
        {"offset past the end",
         [&] {
             CraftedPack p = Good();
             p.entries[1].offset = 0x10000000;
             p.entries[1].absolute = true;
             return p.Finish(key);
         }},
        {"stored size past the end",
         [&] {
             CraftedPack p = Good();
             // b.bin's data is last in the file, so one more stored byte reaches past the end.
             p.entries[1].storedSize += 1;
             return p.Finish(key);
         }},
        {"offset plus size wraps 32 bits",
         [&] {
             // 0xFFFFFFF0 + 0x20 is 0x100000010, which wraps to 0x10 in 32 bits and would look in
             // range if added there.
             CraftedPack p = Good();
             p.entries[1].offset = 0xFFFFFFF0u;
             p.entries[1].absolute = true;
             p.entries[1].storedSize = 0x20;
             return p.Finish(key);
         }},
        {"size no zlib stream can reach",
         [&] {
             CraftedPack p = Good();
             // A stored size of a few bytes cannot inflate to nearly 2 GiB, and Open rejects the
             // claim before any read.
             p.entries[1].size = 0x7FFFFFF0;
             return p.Finish(key);
         }},
        {"more entries than the directory holds",
         [&] {
             CraftedPack p = Good();
             // The header claims three entries; the directory holds two.
             p.countOverride = 3;
             return p.Finish(key);
         }},
        {"huge entry count",
         [&] {
             CraftedPack p = Good();
             p.countOverride = 0xFFFFFFFFll;
             return p.Finish(key);
         }},
        {"data area cut off", [&] { return std::vector<u8>(good.begin(), good.end() - 3); }},
        {"bytes past the last entry",
         [&] {
             // The pack must end exactly where the last entry's data ends.
             std::vector<u8> b = good, tail = Pattern(4096, 11);
             b.insert(b.end(), tail.begin(), tail.end());
             return b;
         }},
        {"offset in the directory",
         [&] {
             CraftedPack p = Good();
             // Entry data must lie after the header and directory.
             p.entries[1].offset = FilePackStream::HeaderSize + 4;
             p.entries[1].absolute = true;
             return p.Finish(key);
         }},
        {"offset in the header",
         [&] {
             CraftedPack p = Good();
             p.entries[0].offset = 0;
             p.entries[0].absolute = true;
             return p.Finish(key);
         }},
    };
    // Every case must leave the pack closed, with no entries, a message and no streams.
    for (const Case& c : cases) {
        std::string path = At("bad.pack");
        WriteBytes(path, c.make());
        FilePackStream pack;
        EXPECT_FALSE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size())) << c.what;
        EXPECT_STRNE(pack.GetLastError(), "") << c.what;
        EXPECT_FALSE(pack.IsOpen()) << c.what;
        EXPECT_EQ(pack.GetEntryCount(), 0) << c.what;
        EXPECT_EQ(pack.CreateStream(FilePath("a.bin"), StreamModeRead), nullptr) << c.what;
    }

    // The wrong key is a wrong digest.
    std::string path = At("good.pack");
    WriteBytes(path, good);
    FilePackStream pack;
    std::vector<u8> wrong = key;
    wrong[0] ^= 1;
    EXPECT_FALSE(pack.Open(FilePath(path.c_str()), wrong.data(), (i32)wrong.size()));
    // A failed Open leaves the object ready to open again.
    EXPECT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size())) << pack.GetLastError();
}

// The directory is sound but one entry's data is not: that entry gives a null stream
// and a message, every time, and fails its proof; the other entries still read and prove.
// Every byte of the header is checked: the signature, the counts, the reserved zeros, the digest and
// the level. Each byte of it changed in a few ways is refused with a message naming the pack, among
// them entry counts above and below the directory's (the fixture's count, 2, goes to 0, 130, 253).
TEST_F(BadPackTest, EveryHeaderByteChangedIsRefused) {
    const std::vector<u8> good = Good().Finish(key);
    ASSERT_GT(good.size(), size_t(FilePackStream::HeaderSize));
    const std::string path = At("header.pack");
    // Each header byte is changed three ways.
    const u8 flips[] = {0x02, 0x80, 0xFF};
    int refused = 0;
    for (u32 at = 0; at < FilePackStream::HeaderSize; ++at) {
        for (u8 flip : flips) {
            std::vector<u8> bytes = good;
            bytes[at] ^= flip;
            WriteBytes(path, bytes);
            FilePackStream pack;
            const bool opened = pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size());
            EXPECT_FALSE(opened) << "byte " << at << " ^ " << int(flip);
            // rfind with position 0 only matches at the start, so the message must begin with the
            // pack's path and ": ".
            EXPECT_EQ(std::string(pack.GetLastError()).rfind(path + ": ", 0), 0u)
                << "byte " << at << " ^ " << int(flip) << ": " << pack.GetLastError();
            EXPECT_EQ(pack.GetEntryCount(), 0) << "byte " << at;
            refused += !opened;
        }
    }
    // sizeof flips is 3, one per change, so every variant of every header byte is refused.
    EXPECT_EQ(refused, int(FilePackStream::HeaderSize * sizeof flips));
    // What each kind of damage is told as.
    struct Case {
        u32 at;
        const char* says;
    };
    const Case cases[] = {
        {FilePackStream::HeaderSignature, "the header's signature is not a pack's (damaged pack)"},
        {FilePackStream::HeaderReserved + 19, "the header's reserved bytes are not zero (damaged pack)"},
        {FilePackStream::HeaderReservedWord, "the header's reserved words are not zero (damaged pack)"},
        {FilePackStream::HeaderLastWord + 3, "the header's reserved words are not zero (damaged pack)"},
        {FilePackStream::HeaderLevel, "the header's compression level is past 9 (damaged pack)"},
        {FilePackStream::HeaderDigest, "directory digest differs (wrong key or damaged pack)"},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        bytes[c.at] ^= 0x80;
        WriteBytes(path, bytes);
        FilePackStream pack;
        EXPECT_FALSE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size()));
        EXPECT_EQ(std::string(pack.GetLastError()), path + ": " + c.says) << c.at;
    }
    // A count below the directory's leaves entries over.
    std::vector<u8> fewer = good;
    // With a count of 1, the second entry's whole record, 22 bytes, is left unread, and Open
    // reports it rather than ignoring it.
    fewer[FilePackStream::HeaderEntryCount] = 1;
    WriteBytes(path, fewer);
    FilePackStream pack;
    EXPECT_FALSE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size()));
    EXPECT_EQ(std::string(pack.GetLastError()),
              path + ": directory holds " + std::to_string(16 + 6) + " bytes past its 1 entry");
    // The good header still opens, at every level the pack tool writes.
    for (u8 level = 0; level <= FilePackStream::MaxLevel; ++level) {
        std::vector<u8> bytes = good;
        bytes[FilePackStream::HeaderLevel] = level;
        WriteBytes(path, bytes);
        EXPECT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size())) << pack.GetLastError();
        EXPECT_EQ(pack.GetCompressionLevel(), level);
        EXPECT_EQ(pack.GetEntryCount(), 2);
    }
}

// Bytes after the last entry's data are counted in the message, the noun agreeing with the count.
TEST_F(BadPackTest, BytesPastTheLastEntryAreCountedInTheMessage) {
    // One extra byte gives the singular noun; two or more give the plural.
    const std::vector<u8> good = Good().Finish(key);
    const std::string path = At("tail.pack");
    struct Case {
        size_t extra;
        const char* says;
    };
    const Case cases[] = {
        {1, "1 byte past the last entry's data (damaged pack)"},
        {2, "2 bytes past the last entry's data (damaged pack)"},
        {4096, "4096 bytes past the last entry's data (damaged pack)"},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = good, tail = Pattern(c.extra, 5);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        WriteBytes(path, bytes);
        FilePackStream pack;
        EXPECT_FALSE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size())) << c.extra;
        EXPECT_EQ(std::string(pack.GetLastError()), path + ": " + c.says);
    }
}

// Damage inside an entry's data passes Open, which only reads the header and directory; the
// failure shows when that entry is read or proved.
TEST_F(BadPackTest, BadEntriesGiveNullStreams) {
    struct Case {
        const char* what;
        std::function<void(CraftedPack&)> damage;
    };
    const Case cases[] = {
        {"not zlib at all",
         [&](CraftedPack& p) {
             // The bytes are stored raw, not compressed; the record claims 300 bytes inflated from
             // 300 stored.
             u32 at = p.AddRawData(Pattern(300, 9), key);
             p.entries[1] = {"b.bin" + std::string(1, '\0'), 6, at, 300, 300, false};
         }},
        {"enciphered with another key",
         [&](CraftedPack& p) {
             std::vector<u8> other = key;
             other[3] ^= 0x80;
             CraftedPack q;
             q.AddFile("x", Text("second entry"), other);
             // Adds nothing; used only for the offset where q's bytes are then appended.
             u32 at = p.AddRawData({}, key);
             p.data.insert(p.data.end(), q.data.begin(), q.data.end());
             p.entries[1] = {"b.bin" + std::string(1, '\0'), 6,    at, q.entries[0].size,
                             q.entries[0].storedSize,        false};
         }},
        {"size larger than the data inflates to", [&](CraftedPack& p) { p.entries[1].size += 5; }},
        {"size smaller than the data inflates to", [&](CraftedPack& p) { p.entries[1].size -= 5; }},
        {"a long entry one byte short of what it inflates to",
         [&](CraftedPack& p) {
             // A 300000-byte entry whose size claims one byte less than it inflates to.
             CraftedPack q;
             q.AddFile("b.bin", Pattern(300000, 5), key);
             p.entries[1] = q.entries[0];
             p.entries[1].offset = p.AddRawData({}, key);
             p.data.insert(p.data.end(), q.data.begin(), q.data.end());
             p.entries[1].size -= 1;
         }},
        {"damaged in the middle",
         [&](CraftedPack& p) {
             // Four bytes in the middle of b.bin's stored data are flipped.
             const CraftedPack::Entry& e = p.entries[1];
             for (u32 k = 0; k < 4; ++k)
                 p.data[e.offset + e.storedSize / 2 + k] ^= 0x5A;
         }},
        {"stream cut short",
         [&](CraftedPack& p) {
             // Same bytes, fewer of them (the last entry, so the pack ends with it): deciphered
             // with the other drop count they are noise.
             p.entries[1].storedSize -= 4;
             // The data shrinks with storedSize, so the pack still ends where the entry ends and
             // Open passes.
             p.data.resize(p.data.size() - 4);
         }},
    };
    for (const Case& c : cases) {
        CraftedPack crafted = Good();
        c.damage(crafted);
        std::string path = At("bad-entry.pack");
        WriteBytes(path, crafted.Finish(key));
        FilePackStream pack;
        ASSERT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size()))
            << c.what << ": " << pack.GetLastError();
        // A failed entry fails again on a second attempt.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(pack.CreateStream(FilePath("b.bin"), StreamModeRead), nullptr) << c.what;
            EXPECT_STRNE(pack.GetLastError(), "") << c.what;
        }
        // a.bin comes first and proves; b.bin's failed proof names it in the message.
        const i32 first = pack.FirstEntry();
        EXPECT_TRUE(pack.VerifyEntry(first)) << c.what << ": " << pack.GetLastError();
        EXPECT_FALSE(pack.VerifyEntry(pack.NextEntry(first))) << c.what;
        EXPECT_NE(std::string(pack.GetLastError()).find("b.bin"), std::string::npos) << pack.GetLastError();
        IIOStream* s = pack.CreateStream(FilePath("a.bin"), StreamModeRead);
        ASSERT_NE(s, nullptr) << c.what << ": " << pack.GetLastError();
        // A successful stream clears the earlier message.
        EXPECT_STREQ(pack.GetLastError(), "");
        EXPECT_EQ(ReadAll(s), Pattern(4000, 7)) << c.what;
        pack.CloseStream(s);
        // Closing the one stream leaves none counted open.
        EXPECT_EQ(pack.GetOpenStreamCount(), 0);
    }
}

// A proof reads every entry as a stream would, long ones through its small buffer, and keeps
// nothing: a stream open over the entry still reads its bytes.
TEST_F(BadPackTest, ProofsOfGoodEntriesPassAndLeaveOpenStreamsAlone) {
    CraftedPack crafted = Good();
    // A 1 MiB entry, longer than the proof's buffer, and an empty one.
    crafted.AddFile("long.bin", Pattern(1 << 20, 3), key);
    crafted.AddFile("empty.bin", {}, key);
    std::string path = At("proved.pack");
    WriteBytes(path, crafted.Finish(key));
    FilePackStream pack;
    ASSERT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size())) << pack.GetLastError();
    // Opened before the proofs, so proving long.bin must not disturb this stream.
    IIOStream* open = pack.CreateStream(FilePath("long.bin"), StreamModeRead);
    ASSERT_NE(open, nullptr);
    i32 proved = 0;
    // NextEntry returns -1 after the last entry, ending the loop after all four.
    for (i32 n = pack.FirstEntry(); n != -1; n = pack.NextEntry(n), ++proved)
        EXPECT_TRUE(pack.VerifyEntry(n)) << pack.GetEntry(n).name << ": " << pack.GetLastError();
    EXPECT_EQ(proved, 4);
    EXPECT_EQ(ReadAll(open), Pattern(1 << 20, 3));
    pack.CloseStream(open);
    pack.Close();
    // After Close, proofs fail because there is no file to read.
    EXPECT_FALSE(pack.VerifyEntry(pack.FirstEntry()));  // the file is closed
}

// The file shrinks after the directory was read: the short read is an error.
TEST_F(BadPackTest, FileTruncatedAfterOpening) {
    std::string path = At("shrinks.pack");
    CraftedPack crafted = Good();
    std::vector<u8> noise(200000);
    for (size_t k = 0; k < noise.size(); ++k)
        noise[k] = (u8)((k * 2654435761u) >> 13);
    // c.bin is added last, so its data lies at the file's end.
    crafted.AddFile("c.bin", noise, key);
    std::vector<u8> bytes = crafted.Finish(key);
    WriteBytes(path, bytes);
    FilePackStream pack;
    ASSERT_TRUE(pack.Open(FilePath(path.c_str()), key.data(), (i32)key.size()));
    // Cutting 1000 bytes after Open removes the tail of c.bin's data, which Open had already
    // accepted.
    ASSERT_EQ(truncate(path.c_str(), (off_t)bytes.size() - 1000), 0);
    // The read comes up short, and CreateStream returns null with a message instead of a stream.
    EXPECT_EQ(pack.CreateStream(FilePath("c.bin"), StreamModeRead), nullptr);
    EXPECT_STRNE(pack.GetLastError(), "");
}
