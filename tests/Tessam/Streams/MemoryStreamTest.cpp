// Tests of memory streams: growth, far seeks, reads past the end.
#include "Tessam/MemoryStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Byte k is k*13+1 kept to its low 8 bits, so neighbouring bytes differ and a shifted or truncated
// copy shows up; e.g. k=0 gives 1, k=1 gives 14, k=20 gives 261-256=5.
std::vector<u8> Pattern(size_t n) {
    std::vector<u8> out(n);
    for (size_t k = 0; k < n; ++k)
        out[k] = (u8)(k * 13 + 1);
    return out;
}
}  // namespace

TEST(MemoryStream, WriteThenReadBack) {
    MemoryStream s(FilePath("a/b.png"), 16384, 0, StreamModeReadWrite);
    EXPECT_STREQ(s.GetPath().extension.c_str(), "png");
    std::vector<u8> data = Pattern(100);
    EXPECT_EQ(s.Write(data.data(), 100), 100u);
    EXPECT_EQ(s.GetSize(), 100);
    // Writing leaves the position at the end of what was written, so after 100 bytes the position
    // equals the size.
    EXPECT_TRUE(s.IsEOF());
    EXPECT_EQ(s.Seek(0, StreamOriginStart), 0);
    std::vector<u8> back(150, 0);
    // Asks for 150 bytes where only 100 exist: the read is cut to what lies past the position, and
    // back's last 50 bytes keep their 0.
    EXPECT_EQ(s.Read(back.data(), 150), 100u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    // The position is now at the end, so a second read gets nothing.
    EXPECT_EQ(s.Read(back.data(), 150), 0u);

    // Overwrite in the middle keeps the size.
    s.Seek(10, StreamOriginStart);
    u8 x[5] = {9, 9, 9, 9, 9};
    s.Write(x, 5);
    EXPECT_EQ(s.GetSize(), 100);
    // The write started at 10 and wrote 5 bytes, so the position is 10+5=15.
    EXPECT_EQ(s.Tell(), 15);
    // Index 12 lies inside the overwritten range 10..14.
    EXPECT_EQ(s.GetData()[12], 9);
}

TEST(MemoryStream, GrowsGeometricallyNotByEachWrite) {
    MemoryStream s(FilePath("x"), 0, 0, StreamModeWrite);
    u8 byte = 7;
    i32 reallocations = 0;
    i32 capacity = s.GetCapacity();
    // One-byte writes make every possible growth visible; growth by doubling from 1 needs about 17
    // steps for 100000 bytes (2^17 = 131072), while growth by each write would need 100000.
    for (int n = 0; n < 100000; ++n) {
        s.Write(&byte, 1);
        if (s.GetCapacity() != capacity) {
            ++reallocations;
            capacity = s.GetCapacity();
        }
    }
    EXPECT_EQ(s.GetSize(), 100000);
    EXPECT_LE(reallocations, 20);
    // Capacity may overshoot the size by at most a factor of two.
    EXPECT_LE(capacity, 2 * 100000);
}

TEST(MemoryStream, SeekRules) {
    MemoryStream s(FilePath("x"), 0, 0, StreamModeReadWrite);
    std::vector<u8> data = Pattern(10);
    s.Write(data.data(), 10);
    s.Seek(3, StreamOriginStart);
    // From 3, moving -5 would give -2, which is clamped to 0.
    EXPECT_EQ(s.Seek(-5, StreamOriginCurrent), 0);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.Seek(4, StreamOriginCurrent), 4);
    // From the end of a 10-byte stream, -2 lands on 8.
    EXPECT_EQ(s.Seek(-2, StreamOriginEnd), 8);
    // Origin 7 is none of the named origins, so the position stays at 8 and is returned as it is.
    EXPECT_EQ(s.Seek(99, 7), 8);  // unknown origin: no move
    EXPECT_EQ(s.Seek(-100, StreamOriginStart), 0);
}

TEST(MemoryStream, FarSeekReadsNothingAndWriteZeroFillsTheGap) {
    MemoryStream s(FilePath("x"), 4, 0, StreamModeReadWrite);
    std::vector<u8> data = Pattern(8);
    s.Write(data.data(), 8);
    // A seek past the end is not clamped and does not grow the size, as the later size of 22
    // shows.
    EXPECT_EQ(s.Seek(1000000, StreamOriginStart), 1000000);
    u8 out[16];
    EXPECT_EQ(s.Read(out, 16), 0u);
    EXPECT_TRUE(s.IsEOF());

    s.Seek(20, StreamOriginStart);
    u8 tail[2] = {0xAA, 0xBB};
    // Writing at 20 into an 8-byte stream fills bytes 8..19 with zeros and makes the size 20+2=22.
    EXPECT_EQ(s.Write(tail, 2), 2u);
    EXPECT_EQ(s.GetSize(), 22);
    s.Seek(0, StreamOriginStart);
    std::vector<u8> all(22);
    ASSERT_EQ(s.Read(all.data(), 22), 22u);
    for (int k = 8; k < 20; ++k)
        EXPECT_EQ(all[k], 0) << k;
    EXPECT_EQ(all[21], 0xBB);
}

TEST(MemoryStream, SetSizeAndModes) {
    MemoryStream s(FilePath("x"), 16, 0, StreamModeWrite);
    EXPECT_FALSE(s.CanRead());
    EXPECT_TRUE(s.CanWrite());
    EXPECT_TRUE(s.IsOpen());
    std::vector<u8> data = Pattern(10);
    s.Write(data.data(), 10);
    // Shrinking to 0 pulls the position back to 0 as well.
    s.SetSize(0);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.GetSize(), 0);
    s.SetSize(6);
    s.SetPosition(6);
    s.SetSize(4);
    // The position 6 lay past the new size of 4; the test expects 3, the last byte of the shorter
    // stream.
    EXPECT_EQ(s.Tell(), 3);
    // The mode can be changed after construction, and CanRead and CanWrite follow it.
    s.SetMode(StreamModeRead);
    EXPECT_TRUE(s.CanRead());
    EXPECT_FALSE(s.CanWrite());
}
