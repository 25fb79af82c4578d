// Tests of the Unicode decoders: byte-order marks, split sequences, surrogates.
#include "Tessam/Unicode.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decodes the whole byte string through a TrickleStream that hands out step bytes per read, with
// chunk passed to Open. It reads up to 1 << 20 characters. If Open fails, the result is empty. The
// detected encoding is reported through encoding when that pointer is given.
std::wstring DecodeAll(const std::string& bytes, u32 step = 1u << 20, i32 chunk = 0x100000,
                       i32* encoding = nullptr) {
    TrickleStream stream(bytes, step);
    UnicodeEncoder decoder;
    CString<wchar_t> out;
    if (decoder.Open(&stream, chunk))
        decoder.Read(out, 1 << 20);
    if (encoding)
        *encoding = decoder.GetEncoding();
    // The text is built from the buffer and its length, so embedded zero characters are kept.
    return std::wstring(out.GetBuffer(), static_cast<size_t>(out.GetLength()));
}

struct MarkCase {
    const char* what;
    std::string bytes;
    std::wstring text;
    i32 encoding;
};

// The encoding comes from a byte-order mark or, without one, from where the zero bytes fall. The
// UTF-32 LE mark FF FE 00 00 begins like the UTF-16 LE mark, and the expected result is UTF-32. A
// mark with no text after it still sets the encoding.
TEST(UnicodeEncoder, ChoosesTheDecoderFromTheStart) {
    const MarkCase cases[] = {
        {"UTF-8 mark", Bytes({0xEF, 0xBB, 0xBF, 'A', 'B'}), L"AB", UnicodeEncoder::ENCODING_UTF8},
        {"UTF-16 LE mark", Bytes({0xFF, 0xFE, 0x41, 0x00}), L"A", UnicodeEncoder::ENCODING_UTF16},
        {"UTF-16 BE mark", Bytes({0xFE, 0xFF, 0x00, 0x41, 0x30, 0x42}), L"A\u3042",
         UnicodeEncoder::ENCODING_UTF16},
        {"UTF-32 LE mark", Bytes({0xFF, 0xFE, 0x00, 0x00, 0x41, 0, 0, 0}), L"A",
         UnicodeEncoder::ENCODING_UTF32},
        {"UTF-32 BE mark", Bytes({0x00, 0x00, 0xFE, 0xFF, 0, 0, 0, 0x41}), L"A",
         UnicodeEncoder::ENCODING_UTF32},
        {"UTF-8 without mark", Bytes({'<', 0xC3, 0xA9, '>'}), L"<\u00e9>", UnicodeEncoder::ENCODING_UTF8},
        {"UTF-16 LE without mark", Bytes({'<', 0, 'a', 0, '>', 0}), L"<a>", UnicodeEncoder::ENCODING_UTF16},
        {"UTF-16 BE without mark", Bytes({0, '<', 0, 'a', 0, '>'}), L"<a>", UnicodeEncoder::ENCODING_UTF16},
        {"UTF-32 LE without mark", Bytes({'<', 0, 0, 0, 'a', 0, 0, 0}), L"<a",
         UnicodeEncoder::ENCODING_UTF32},
        {"one byte only", Bytes({'A'}), L"A", UnicodeEncoder::ENCODING_UTF8},
        {"a lone UTF-16 mark", Bytes({0xFF, 0xFE}), L"", UnicodeEncoder::ENCODING_UTF16},
        {"two bytes of UTF-8 mark", Bytes({0xEF, 0xBB}), L"", UnicodeEncoder::ENCODING_UTF8},
    };
    for (const MarkCase& c : cases) {
        // Steps of 1 and 3 show detection still works when the first bytes arrive a few at a time.
        for (u32 step : {1u, 3u, 1000u}) {
            i32 encoding = -1;
            EXPECT_EQ(DecodeAll(c.bytes, step, 0x100000, &encoding), c.text) << c.what << ", step " << step;
            EXPECT_EQ(encoding, c.encoding) << c.what;
        }
    }
}

// A failed Open, on an empty stream or a null one, leaves Read returning 0.
TEST(UnicodeEncoder, EmptyStreamGivesNothing) {
    TrickleStream stream("", 4);
    UnicodeEncoder decoder;
    EXPECT_FALSE(decoder.Open(&stream, 64));
    CString<wchar_t> out;
    EXPECT_EQ(decoder.Read(out, 10), 0);
    EXPECT_FALSE(decoder.Open(nullptr, 64));
    EXPECT_EQ(decoder.Read(out, 10), 0);
}

// The output room and produced are counted in bytes, 4 per character, which is why the text is
// produced / 4 characters long.
TEST(UnicodeDecoders, Utf8SequencesAndOddBytes) {
    struct Case {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"abc", L"abc"},
        {Bytes({0xC3, 0xA9}), L"\u00e9"},
        {Bytes({0xE3, 0x81, 0x82}), L"\u3042"},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), L"\U0001F600"},
        // A continuation byte where a lead belongs is the character 0.
        {Bytes({'a', 0x80, 'b'}), std::wstring(L"a") + L'\0' + L"b"},
        // A sequence cut short by an ordinary byte: the bits gathered, then that byte.
        {Bytes({0xE2, 'A'}), std::wstring(1, static_cast<wchar_t>(0x2)) + L"A"},
        {Bytes({0xE3, 0x81, 'A'}), std::wstring(1, static_cast<wchar_t>((0x3 << 6) | 0x01)) + L"A"},
    };
    for (const Case& c : cases) {
        wchar_t out[16];
        i32 consumed = 0, produced = 0;
        DecodeUtf8(reinterpret_cast<const u8*>(c.bytes.data()), static_cast<i32>(c.bytes.size()), out,
                   sizeof(out), &consumed, &produced);
        EXPECT_EQ(consumed, static_cast<i32>(c.bytes.size()));
        EXPECT_EQ(std::wstring(out, static_cast<size_t>(produced / 4)), c.text);
    }
}

// DecodeUtf8 stops at a sequence cut by the end of the input, at a zero byte, and when the output
// is full. It reports only the bytes it finished.
TEST(UnicodeDecoders, StopAtTheEndOfRoomInputAndZero) {
    const std::string text = Bytes({'a', 0xE3, 0x81});  // cut inside a sequence
    wchar_t out[8];
    i32 consumed = 0, produced = 0;
    DecodeUtf8(reinterpret_cast<const u8*>(text.data()), 3, out, sizeof(out), &consumed, &produced);
    EXPECT_EQ(consumed, 1);  // the lead byte stays for the next chunk
    EXPECT_EQ(produced, 4);

    const std::string zero = Bytes({'a', 0, 'b'});
    DecodeUtf8(reinterpret_cast<const u8*>(zero.data()), 3, out, sizeof(out), &consumed, &produced);
    // The zero byte stops decoding: only 'a' is consumed, and neither the zero nor 'b' is taken.
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(produced, 4);

    DecodeUtf8(reinterpret_cast<const u8*>("abcdef"), 6, out, 8, &consumed, &produced);  // room for two
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(produced, 8);

    const std::string utf16 = Bytes({'a', 0, 'b'});  // half a pair at the end
    DecodeUtf16LE(reinterpret_cast<const u8*>(utf16.data()), 3, out, sizeof(out), &consumed, &produced);
    // Only the full unit 'a' is consumed; the odd byte waits for more input.
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(produced, 4);

    const std::string pair = Bytes({0x3D, 0xD8, 0x00, 0xDE, 0x3D, 0xD8});  // a pair, then a lone high half
    DecodeUtf16LE(reinterpret_cast<const u8*>(pair.data()), 6, out, sizeof(out), &consumed, &produced);
    // The pair's four bytes become one character, 0x1F600. The lone high half at the end is left
    // unconsumed.
    EXPECT_EQ(consumed, 4);
    ASSERT_EQ(produced, 4);
    EXPECT_EQ(out[0], static_cast<wchar_t>(0x1F600));
}

TEST(UnicodeEncoder, SequencesSplitAcrossChunksAndReads) {
    // Many multi-byte characters, so chunk and read boundaries fall inside sequences.
    std::wstring expected;
    std::string bytes = Bytes({0xEF, 0xBB, 0xBF});
    // Each repetition is 10 bytes (1 + 2 + 3 + 4). Chunks of 16 and 17 and steps of 5 and 7
    // therefore cut sequences at varying points.
    for (int i = 0; i < 300; ++i) {
        expected += L"x\u00e9\u3042\U0001F600";
        bytes += "x" + Bytes({0xC3, 0xA9, 0xE3, 0x81, 0x82, 0xF0, 0x9F, 0x98, 0x80});
    }
    for (i32 chunk : {16, 17, 64, 4096})
        for (u32 step : {1u, 5u, 7u, 100000u})
            EXPECT_EQ(DecodeAll(bytes, step, chunk), expected) << "chunk " << chunk << " step " << step;

    std::string utf16 = Bytes({0xFF, 0xFE});
    std::wstring expected16;
    for (int i = 0; i < 200; ++i) {
        // Each repetition is 8 bytes. A chunk of 18 leaves a 2-byte remainder, which can split a
        // surrogate pair.
        utf16 += Bytes({'x', 0, 0x42, 0x30, 0x3D, 0xD8, 0x00, 0xDE});
        expected16 += L"x\u3042\U0001F600";
    }
    for (i32 chunk : {16, 18, 4096})
        for (u32 step : {1u, 3u, 100000u})
            EXPECT_EQ(DecodeAll(utf16, step, chunk), expected16);
}

TEST(UnicodeEncoder, TruncatedInputDropsOnlyTheUnfinishedCharacter) {
    EXPECT_EQ(DecodeAll(Bytes({'a', 'b', 0xE3, 0x81})), L"ab");
    EXPECT_EQ(DecodeAll(Bytes({'a', 0xF0})), L"a");
    // After the UTF-16 mark, 'a' decodes and the lone trailing byte is dropped.
    EXPECT_EQ(DecodeAll(Bytes({0xFF, 0xFE, 'a', 0, 'b'})), L"a");
    // FF FE 00 00 selects UTF-32. The three bytes that follow never make a full character, so
    // nothing is produced.
    EXPECT_EQ(DecodeAll(Bytes({0xFF, 0xFE, 0, 0, 'a', 0, 0})), L"");
    EXPECT_EQ(DecodeAll(Bytes({'a', 'b', 0, 'c'})), L"ab");  // a zero byte ends UTF-8 text
}

// Read appends at most maxChars characters to out and continues from there on later calls. After
// the end, and whenever maxChars is 0, it returns 0.
TEST(UnicodeEncoder, ReadStopsAtMaxCharsAndGoesOnLater) {
    TrickleStream stream("abcdefgh", 3);
    UnicodeEncoder decoder;
    ASSERT_TRUE(decoder.Open(&stream, 16));
    CString<wchar_t> out;
    EXPECT_EQ(decoder.Read(out, 3), 3);
    EXPECT_EQ(std::wstring(out.GetBuffer()), L"abc");
    EXPECT_EQ(decoder.Read(out, 100), 5);
    EXPECT_EQ(std::wstring(out.GetBuffer()), L"abcdefgh");
    EXPECT_EQ(decoder.Read(out, 100), 0);
    EXPECT_EQ(decoder.Read(out, 0), 0);
}

}  // namespace
