// Tests of the engine strings: conversions, formatting, bounded copies.
#include "Tessam/CString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length comes from GetLength rather than from the terminator.
std::wstring W(const CString<wchar_t>& s) {
    return std::wstring(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

// An empty string still has capacity 1 for its terminator. Construction from a null pointer gives
// an empty string. A moved-from string stays usable and terminated.
TEST(CString, EmptyStringsOwnATerminatedBuffer) {
    CString<char> a;
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_EQ(a.GetCapacity(), 1);
    EXPECT_STREQ(a.GetBuffer(), "");
    CString<char> fromNull(static_cast<const char*>(nullptr));
    EXPECT_STREQ(fromNull.GetBuffer(), "");
    CString<wchar_t> moved(L"x");
    CString<wchar_t> taker(std::move(moved));
    EXPECT_EQ(moved.GetLength(), 0);  // a moved-from string is still a live, empty string
    EXPECT_EQ(moved.GetBuffer()[0], 0);
}

// Capacity includes the terminator and doubles when full. The first character needs 2. Three
// characters need 4. The eighth character needs 9 slots, which doubles 8 to 16.
TEST(CString, AppendCharDoublesTheBuffer) {
    CString<wchar_t> s;
    const i32 expected[] = {2, 4, 4, 8, 8, 8, 8, 16};
    for (i32 i = 0; i < 8; ++i) {
        s.AppendChar(static_cast<wchar_t>(L'a' + i));
        EXPECT_EQ(s.GetCapacity(), expected[i]) << i;
    }
    EXPECT_EQ(W(s), L"abcdefgh");
}

// Assign with a count of 0 leaves the text unchanged rather than emptying it. A count of 2 takes
// the prefix "he".
TEST(CString, AssignAppendAndSelfReference) {
    CString<char> s("abc");
    s.Assign("zz", 0);
    EXPECT_STREQ(s.GetBuffer(), "abc");
    s.Assign("hello", 2);
    EXPECT_STREQ(s.GetBuffer(), "he");
    s.Append(static_cast<const char*>(nullptr));
    s.Append(CString<char>());
    EXPECT_STREQ(s.GetBuffer(), "he");
    // The source points into the string's own buffer, so the text must survive the buffer being
    // reallocated.
    s.Append(s.GetBuffer());  // its own text, through a reallocation
    EXPECT_STREQ(s.GetBuffer(), "hehe");
    s = s.GetBuffer() + 1;
    EXPECT_STREQ(s.GetBuffer(), "ehe");
    CString<char>& same = s;
    s = same;
    EXPECT_STREQ(s.GetBuffer(), "ehe");
}

// Insert clamps its position, so 99 means the end and -5 means the start. A null text is ignored.
TEST(CString, InsertFindExtract) {
    CString<wchar_t> s(L"ab");
    s.Insert(99, L"xy");
    EXPECT_EQ(W(s), L"abxy");
    s.Insert(-5, L"<");
    s.Insert(1, nullptr);
    EXPECT_EQ(W(s), L"<abxy");

    struct FindCase {
        const wchar_t* text;
        i32 start;
        const wchar_t* needle;
        i32 expected;
    };
    // Find is case-sensitive. It returns -1 for an empty or null needle, for a start at or past
    // the end, and for a needle longer than the text. In "abab", starting at 1 finds index 2.
    const FindCase cases[] = {
        {L"abcde", 0, L"de", 3},    {L"abcde", 3, L"c", -1}, {L"abcde", 0, L"", -1},
        {L"abcde", 0, nullptr, -1}, {L"", 0, L"a", -1},      {L"abcde", 5, L"e", -1},
        {L"ab", 0, L"abc", -1},     {L"abab", 1, L"ab", 2},  {L"aBc", 0, L"bc", -1},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(CString<wchar_t>(c.text).Find(c.start, c.needle), c.expected) << c.text;

    // Extract clamps the count of 10 to the 4 remaining characters. It moves them into a string of
    // capacity 5 and cuts the source back to "ab".
    CString<wchar_t> source(L"abcdef");
    CString<wchar_t> cut = CString<wchar_t>::Extract(source, 2, 10);
    EXPECT_EQ(W(cut), L"cdef");
    EXPECT_EQ(cut.GetCapacity(), 5);
    EXPECT_EQ(W(source), L"ab");
}

// The ideographic space U+3000 is trimmed along with tab, CR, LF and space. A string of only these
// becomes empty.
TEST(CString, TrimsKnowTheIdeographicSpace) {
    CString<wchar_t> s(L"\u3000 x ");
    s.TrimLeft();
    EXPECT_EQ(W(s), L"x ");
    s.TrimRight();
    EXPECT_EQ(W(s), L"x");
    CString<wchar_t> blank(L"\t\r\n \u3000");
    blank.TrimRight();
    EXPECT_EQ(blank.GetLength(), 0);
}

// Only ASCII A to Z are lowered. The byte 0xC9 and É stay as they are.
TEST(CString, ToLowerLeavesHighBytes) {
    CString<char> s("ABC\xC9z");
    s.ToLower();
    EXPECT_STREQ(s.GetBuffer(), "abc\xC9z");
    CString<wchar_t> w(L"SKIN\u00C9");
    w.ToLower();
    EXPECT_EQ(W(w), L"skin\u00C9");
}

// Formatting an empty pattern replaces the old text with nothing. For a long result, the buffer is
// retried once at exactly the size vsnprintf reported plus 1.
TEST(CStringFormat, NarrowRetriesWithTheReportedSize) {
    CString<char> empty("old");
    empty.Format("");
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_STREQ(empty.GetBuffer(), "");

    std::string big(5000, 'q');
    CString<char> s;
    s.Format("%s", big.c_str());
    EXPECT_EQ(s.GetLength(), 5000);
    EXPECT_EQ(s.GetCapacity(), 5001);  // 5 first, then exactly what vsnprintf asked for
    EXPECT_EQ(std::string(s.GetBuffer()), big);

    CString<char> small;
    small.Format("%s-%d", "skin", 12);
    EXPECT_STREQ(small.GetBuffer(), "skin-12");
    EXPECT_EQ(small.GetCapacity(), 11);
}

// The wide buffer doubles from 7 until the text fits: 7 times 2^10 is 7168, which holds 7000
// characters and the terminator. Doubling stops at 7168, so 7500 characters fail and leave an
// empty, terminated string.
TEST(CStringFormat, WideDoublesUpToTheBound) {
    std::wstring fits(7000, L'w');
    CString<wchar_t> s;
    s.Format(L"%ls", fits.c_str());
    EXPECT_EQ(s.GetLength(), 7000);
    EXPECT_EQ(s.GetCapacity(), 7168);  // 7, 14, ..., 3584, 7168
    EXPECT_EQ(W(s), fits);

    std::wstring tooBig(7500, L'w');
    CString<wchar_t> t;
    t.Format(L"%ls", tooBig.c_str());
    EXPECT_EQ(t.GetLength(), 0);
    EXPECT_EQ(t.GetBuffer()[0], 0);
    EXPECT_EQ(t.GetCapacity(), 7168);

    CString<wchar_t> n;
    n.Format(L"%d %ls", -5, L"coins");
    EXPECT_EQ(W(n), L"-5 coins");
}

// Leading delimiters and runs of delimiters are skipped, and Next stays false after the last
// token. An empty delimiter set returns the whole text, spaces included, as one token. A default
// tokenizer, or one over only delimiters, yields nothing.
TEST(Tokenizer, SkipsRunsOfDelimiters) {
    Tokenizer<char> t("  a,,b ", " ,");
    ASSERT_TRUE(t.Next());
    EXPECT_STREQ(t.GetToken().GetBuffer(), "a");
    ASSERT_TRUE(t.Next());
    EXPECT_STREQ(t.GetToken().GetBuffer(), "b");
    EXPECT_FALSE(t.Next());
    EXPECT_FALSE(t.Next());

    Tokenizer<wchar_t> whole(L" rest of it", L"");
    ASSERT_TRUE(whole.Next());
    EXPECT_EQ(W(whole.GetToken()), L" rest of it");
    EXPECT_FALSE(whole.Next());

    Tokenizer<wchar_t> none;
    EXPECT_FALSE(none.Next());
    Tokenizer<char> onlyDelimiters(",,,", ",");
    EXPECT_FALSE(onlyDelimiters.Next());
}

// The output length equals the input length. Each character with no narrow form becomes one '?',
// and any earlier longer text is fully replaced.
TEST(ToNarrowString, KeepsTheLengthTerminatesAndMarksUnconvertible) {
    CString<char> out;
    ToNarrowString(CString<wchar_t>(L"abc"), out);
    EXPECT_STREQ(out.GetBuffer(), "abc");
    EXPECT_EQ(out.GetLength(), 3);

    out = "previous longer text";
    ToNarrowString(CString<wchar_t>(L"a\u00E9\u4E2Dz"), out);
    EXPECT_EQ(out.GetLength(), 4);
    EXPECT_STREQ(out.GetBuffer(), "a??z");

    ToNarrowString(CString<wchar_t>(), out);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_STREQ(out.GetBuffer(), "");
}

// At most size - 1 characters are written, followed by a terminator. A 4-byte buffer gets "abc"
// and a count of 3.
TEST(WideToMultiByte, StaysInsideTheBufferAndTerminates) {
    char buffer[4];
    std::memset(buffer, 'X', sizeof(buffer));
    i32 count = -1;
    WideToMultiByte(&count, buffer, sizeof(buffer), L"abcdef");
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(buffer, "abc");
    WideToMultiByte(&count, buffer, sizeof(buffer), L"\u4E2D");
    EXPECT_STREQ(buffer, "?");
}

// The copy returns false when it truncates, but it still copies n - 1 characters and terminates. A
// null source gives an empty string and true.
TEST(CopyStringBounded, AlwaysTerminates) {
    char buffer[8];
    std::memset(buffer, 'X', sizeof(buffer));
    EXPECT_FALSE(CopyStringBounded(buffer, sizeof(buffer), "media/sound/"));
    EXPECT_STREQ(buffer, "media/s");

    EXPECT_TRUE(CopyStringBounded(buffer, sizeof(buffer), "1234567"));  // exactly n - 1 fits
    EXPECT_STREQ(buffer, "1234567");

    EXPECT_TRUE(CopyStringBounded(buffer, sizeof(buffer), nullptr));
    EXPECT_STREQ(buffer, "");

    // With size 0, nothing is written and the call returns false.
    buffer[0] = 'X';
    EXPECT_FALSE(CopyStringBounded(buffer, 0, "abc"));
    EXPECT_EQ(buffer[0], 'X');
}

// The capacity is exactly 2 + 3 + 1 = 6.
TEST(Concat, BuildsExactCapacity) {
    CString<wchar_t> w = BuildConcatString(L"ab", 2, L"cde", 3);
    EXPECT_EQ(W(w), L"abcde");
    EXPECT_EQ(w.GetCapacity(), 6);

    CString<char> path;
    ConcatStrings(path, "media/", 6, "ui.png", 6);
    EXPECT_STREQ(path.GetBuffer(), "media/ui.png");
    // The result is built from path's text as it was before the call, even though path is both
    // target and source.
    ConcatStrings(path, CString<char>("a"), path);  // target as a source
    EXPECT_STREQ(path.GetBuffer(), "amedia/ui.png");
}

// WideToInt reads the leading number and ignores trailing text, and an empty string gives 0.
// CompareNoCase is negative when the first string sorts first ignoring case, so "a" comes before
// "B".
TEST(Parsers, WrapTheCLibrary) {
    EXPECT_EQ(WideToInt(L"250 cash"), 250);
    EXPECT_EQ(WideToInt(L""), 0);
    EXPECT_DOUBLE_EQ(WideToDouble(L"0.0125"), 0.0125);
    EXPECT_EQ(CompareNoCase("Media", "mEDIA"), 0);
    EXPECT_EQ(CompareNoCaseWide(L"Skin", L"SKIN"), 0);
    EXPECT_LT(CompareNoCase("a", "B"), 0);
}

}  // namespace
