// Tests of the codec pool: registration by type and extension, look-ups.
#include "Tessam/CodecGIF.h"
#include "Tessam/CodecPool.h"
#include "Tessam/CodecTGA.h"

#include "CodecTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Type and extension both match case-insensitively, and each must fit: the Image codecs have no
// png, but Raw does. An empty extension or one with a leading dot finds nothing.
TEST(CodecPool, FindsByTypeAndExtensionIgnoringCase) {
    CodecPool* pool = CodecPool::Instance();
    struct Case {
        const char* type;
        const char* extension;
        const char* foundType;  // null: nothing
    } cases[] = {
        {"image", "GIF", "Image"}, {"Image", "tga", "Image"},  {"Image", "png", nullptr},
        {"Raw", "png", "Raw"},     {"raw", "MASK", "Raw"},     {"Mask", "mask", "Mask"},
        {"Sound", "WAV", "Sound"}, {"Sound", "flac", nullptr}, {"Raw", "", nullptr},
        {"Raw", ".xml", nullptr},  {"Video", "gif", nullptr},
    };
    for (const Case& c : cases) {
        // Both the type and the extension must match. Video/gif finds nothing even though a GIF
        // codec is registered.
        ICodec* codec = pool->Find(c.type, c.extension);
        if (!c.foundType) {
            EXPECT_EQ(codec, nullptr) << c.type << " " << c.extension;
        } else {
            ASSERT_NE(codec, nullptr) << c.type << " " << c.extension;
            EXPECT_STREQ(codec->GetType(), c.foundType);
        }
    }
    // The casts check which concrete codec sits behind each look-up, beyond the type string it
    // reports.
    EXPECT_NE(dynamic_cast<GifCodec*>(pool->Find("Image", "gif")), nullptr);
    EXPECT_NE(dynamic_cast<TgaCodec*>(pool->Find("Image", "tga")), nullptr);
    EXPECT_NE(dynamic_cast<MaskCodec*>(pool->Find("Mask", "mask")), nullptr);
    // A null type or a null extension gives null rather than matching any codec.
    EXPECT_EQ(pool->Find(nullptr, "gif"), nullptr);
    EXPECT_EQ(pool->Find("Image", nullptr), nullptr);
    EXPECT_EQ(pool->Find("Raw", "gif")->GetExtensionCount(), 15);
}

class TestCodec : public ICodec {
public:
    // Constructing a codec registers it with the pool. The count check in the next test shows two
    // constructions adding two entries.
    explicit TestCodec(const char* type) : ICodec(type) { SetExtensions(s_extensions, 1); }
    static const char* s_extensions[];
};
const char* TestCodec::s_extensions[] = {"tst"};

TEST(CodecPool, CodecsRegisterForTheirLifetimeFirstOneWins) {
    CodecPool* pool = CodecPool::Instance();
    const i32 before = pool->GetCount();
    EXPECT_EQ(pool->Find("Test", "tst"), nullptr);
    {
        TestCodec first("Test");
        TestCodec second("test");
        EXPECT_EQ(pool->GetCount(), before + 2);
        // Both codecs match "TEST"/"TST" whatever the case, and the one registered first is
        // returned.
        EXPECT_EQ(pool->Find("TEST", "TST"), &first);
        pool->Register(&first);  // already there: no second entry
        EXPECT_EQ(pool->GetCount(), before + 2);
        pool->Unregister(&first);
        // Once first is gone, second, registered under "test", answers the same look-up.
        EXPECT_EQ(pool->Find("Test", "tst"), &second);
        pool->Unregister(&first);  // not registered: ignored
        EXPECT_EQ(pool->GetCount(), before + 1);
        EXPECT_FALSE(first.Decode(nullptr, nullptr));  // the base codec decodes nothing
    }
    // Leaving the scope destroys second, which removes it from the pool, so the count returns to
    // where it started.
    EXPECT_EQ(pool->GetCount(), before);
    EXPECT_EQ(pool->Find("Test", "tst"), nullptr);
}

// Records every read and write, and can claim a larger size than it holds.
class CountingStream : public MemoryStream {
public:
    CountingStream() : MemoryStream(FilePath("count.bin"), 16, 0, 3) {}
    u32 Read(void* buffer, u32 count) override {
        reads.push_back(count);
        return MemoryStream::Read(buffer, count);
    }
    u32 Write(const void* buffer, u32 count) override {
        writes.push_back(count);
        return MemoryStream::Write(buffer, count);
    }
    // A nonzero claimExtra makes a codec that trusts GetSize ask for bytes the stream does not
    // hold.
    i32 GetSize() override { return MemoryStream::GetSize() + claimExtra; }
    std::vector<u32> reads, writes;
    i32 claimExtra = 0;
};

// The raw codec copies in blocks of at most 32867 bytes. For example, 65735 = 2 × 32867 + 1 gives
// reads and writes of 32867, 32867 and 1. An empty input reads and writes nothing.
TEST(CopyCodecs, CopyInBlocksAndHonourWhatWasRead) {
    ICodec* raw = CodecPool::Instance()->Find("Raw", "bin");
    ASSERT_NE(raw, nullptr);
    struct Case {
        u32 size;
        std::vector<u32> blocks;
    } cases[] = {
        {0, {}}, {1, {1}}, {32867, {32867}}, {65734, {32867, 32867}}, {65735, {32867, 32867, 1}},
    };
    for (const Case& c : cases) {
        std::vector<u8> data(c.size);
        for (u32 i = 0; i < c.size; ++i)
            data[i] = static_cast<u8>(i * 31 + 7);
        CountingStream in;
        if (c.size)
            in.Write(data.data(), c.size);
        // Forget the writes that filled the input, so only the codec's own calls are recorded.
        in.writes.clear();
        CountingStream out;
        out.Write("stale", 5);  // decoding starts at the output's start
        out.writes.clear();
        EXPECT_TRUE(raw->Decode(&in, &out)) << c.size;
        EXPECT_EQ(in.reads, c.blocks) << c.size;
        EXPECT_EQ(out.writes, c.blocks) << c.size;
        // This checks the stored size directly, bypassing the override. With size 0 or 1, the five
        // stale bytes leave the output longer than the data.
        ASSERT_GE(static_cast<u32>(out.MemoryStream::GetSize()), c.size);
        if (c.size) {
            EXPECT_EQ(0, std::memcmp(out.GetData(), data.data(), c.size));
        }
    }

    // A stream that says it holds more than it gives: only the real bytes are written.
    CountingStream liar;
    liar.Write("abcdefghij", 10);
    liar.claimExtra = 40000;
    CountingStream out;
    // The liar claims 40010 bytes but holds 10. Decode reports failure, yet it writes exactly the
    // 10 bytes it read, in one write.
    EXPECT_FALSE(raw->Decode(&liar, &out));
    ASSERT_EQ(out.writes, std::vector<u32>{10});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()), 10), "abcdefghij");
}

}  // namespace
