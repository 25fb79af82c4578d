// Line breaking: wrapping, forced breaks, the Japanese and CJK rules, alignment flags.
#include "TextTestSupport.h"

#include "Tessam/Graphics/Text/TextFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the text of each laid-out line as a substring, so a case compares whole lines at once.
// Along the way it checks that line indices run 0, 1, 2, … and that every line's start and length
// stay inside the text.
std::vector<std::wstring> Lines(const TextFormat& f) {
    std::vector<std::wstring> out;
    std::wstring text(f.GetText().c_str());
    for (i32 i = 0; i < f.GetLineCount(); ++i) {
        const TextLine& line = f.GetLine(i);
        EXPECT_EQ(line.index, i);
        EXPECT_GE(line.start, 0);
        EXPECT_LE(line.start + line.length, static_cast<i32>(text.size()));
        out.push_back(text.substr(static_cast<size_t>(line.start), static_cast<size_t>(line.length)));
    }
    return out;
}

// Each test gets a fresh fake texture and the test font built over it from DefaultTestCharacters.
// The texture is declared before the font, so the font is destroyed first while the texture it was
// given still exists.
class TextFormatTest : public ::testing::Test {
protected:
    void SetUp() override { font = MakeTestFont(&texture, DefaultTestCharacters()); }

    FakeTexture texture{"t", 256, 256};
    std::unique_ptr<BitMapFont> font;
};

}  // namespace

// The test font advances 10 pixels a character, so a width of 80 holds eight characters. "hello
// world" has eleven, so it wraps into "hello" and "world". A width of 30 holds three ideographs,
// which gives 日本語 / のテキ / スト. In the comma case 、 may not start a line, so 語 moves down with it:
// 日本 / 語、で / す.
TEST_F(TextFormatTest, LayoutCases) {
    const u32 W = TEXTALIGN_WORDWRAP;
    struct Case {
        const char* what;
        const wchar_t* text;
        i32 width;
        u32 flags;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"two words wrap", L"hello world", 80, W, {L"hello", L"world"}},
        {"no wrap flag: one overflowing line", L"hello world", 80, 0, {L"hello world"}},
        {"a word wider than the box stays whole", L"abcdefghij", 30, W, {L"abcdefghij"}},
        {"line feed", L"a\nb", 100, W, {L"a", L"b"}},
        {"two line feeds give an empty line", L"a\n\nb", 100, W, {L"a", L"", L"b"}},
        {"line separator", L"a\u2028b", 100, W, {L"a", L"b"}},
        {"paragraph separator adds an empty line", L"a\u2029b", 100, W, {L"a", L"", L"b"}},
        {"line feed without the wrap flag is a character", L"a\nb", 100, 0, {L"a\nb"}},
        {"leading spaces stay on the first line only", L"  ab cd", 40, W, {L"  ab", L"cd"}},
        {"spaces between wrapped lines are dropped", L"ab    cd", 40, W, {L"ab", L"cd"}},
        {"ideographs break anywhere", L"日本語のテキスト", 30, W, {L"日本語", L"のテキ", L"スト"}},
        {"ideographic comma never starts a line", L"日本語、です", 30, W, {L"日本", L"語、で", L"す"}},
        {"small kana never starts a line", L"テキスッ", 30, W, {L"テキ", L"スッ"}},
        {"prolonged sound mark never starts a line", L"日本テー", 30, W, {L"日本", L"テー"}},
        {"brackets stay with their contents", L"日本「語」です", 30, W, {L"日本", L"「語」", L"です"}},
        {"opening bracket never ends a line", L"ab（日本）", 30, W, {L"ab", L"（日", L"本）"}},
        {"korean breaks at spaces", L"한국어 입니다", 40, W, {L"한국어", L"입니다"}},
        {"korean without spaces does not break", L"한국어입니다", 30, W, {L"한국어입니다"}},
        {"after a hyphen", L"well-known", 60, W, {L"well-", L"known"}},
        {"latin next to an ideograph", L"ab日本", 30, W, {L"ab日", L"本"}},
        {"closing latin punctuation stays", L"abc def!", 60, W, {L"abc", L"def!"}},
        {"ideographic space breaks", L"日本\u3000語です", 30, W, {L"日本", L"語です"}},
        {"glyphless character at a line start is dropped", L"\u00e9ab", 100, W, {L"ab"}},
        {"glyphless character inside a line takes no room", L"a\u00e9b", 20, W, {L"a\u00e9b"}},
        {"a zero-width space is a place to break", L"abc\u200Bdef", 40, W, {L"abc\u200B", L"def"}},
        {"halfwidth hangul stays whole", L"a \uFFBE\uFFA1\uFFA4", 30, W, {L"a", L"\uFFBE\uFFA1\uFFA4"}},
    };
    // A new TextFormat for each case means no layout state carries over between cases. The case's
    // description is printed when its lines differ.
    for (const Case& c : cases) {
        TextFormat f;
        f.SetFont(font.get());
        f.SetBounds(0, 0, c.width, 100);
        f.SetAlignment(c.flags);
        f.SetText(c.text);
        EXPECT_EQ(Lines(f), c.lines) << c.what;
    }
}

TEST_F(TextFormatTest, WrappedLineStartsAndLengths) {
    TextFormat f;
    f.SetFont(font.get());
    f.SetAlignment(TEXTALIGN_WORDWRAP);
    f.SetBounds(0, 0, 80, 20);
    f.SetText(L"hello world");
    ASSERT_EQ(f.GetLineCount(), 2);
    EXPECT_EQ(f.GetLine(0).start, 0);
    EXPECT_EQ(f.GetLine(0).length, 5);
    EXPECT_EQ(f.GetLine(1).start, 6);
    EXPECT_EQ(f.GetLine(1).length, 5);
    // The box's x moves the limit with the pen.
    f.SetBounds(500, 0, 80, 20);
    // The wrap limit follows the box's x, so moving the box to x = 500 still gives two lines
    // rather than one.
    EXPECT_EQ(f.GetLineCount(), 2);
}

// Every setter lays the text out again at once; GetLineCount reflects each change without any
// separate layout call.
TEST_F(TextFormatTest, SettersLayOutAgain) {
    TextFormat f;
    f.SetText(L"hello world");
    // Without a font nothing can be measured, so the text has no lines yet.
    EXPECT_EQ(f.GetLineCount(), 0) << "no font, no lines";
    f.SetFont(font.get());
    EXPECT_EQ(f.GetLineCount(), 1);
    f.SetAlignment(TEXTALIGN_WORDWRAP);
    f.SetBounds(0, 0, 80, 20);
    EXPECT_EQ(f.GetLineCount(), 2);
    // A width of 200 holds twenty 10-pixel characters, so all eleven fit on one line.
    f.SetBounds(0, 0, 200, 20);
    EXPECT_EQ(f.GetLineCount(), 1);
    f.SetCharSpacing(10);  // each character now takes 20 but the last
    // With spacing 10, ten characters take 20 each and the last takes 10, giving 210 pixels. That
    // is more than 200, so the text wraps again.
    EXPECT_EQ(f.GetLineCount(), 2);
    EXPECT_FLOAT_EQ(f.GetCharSpacing(), 10);
    f.SetText(L"");
    EXPECT_EQ(f.GetLineCount(), 0);
    // A null text lays out like the empty one, with no lines.
    f.SetText(nullptr);
    EXPECT_EQ(f.GetLineCount(), 0);
}

// Alignment is kept as the plain bitwise OR of the flags and read back unchanged.
TEST_F(TextFormatTest, AlignmentFlags) {
    TextFormat f;
    EXPECT_EQ(f.GetAlignment(), 9u);
    f.SetAlignment(TEXTALIGN_JUSTIFY | TEXTALIGN_CENTER);
    EXPECT_EQ(f.GetAlignment(), 65u);
    f.SetAlignment(TEXTALIGN_JUSTIFY | TEXTALIGN_RIGHT | TEXTALIGN_WORDWRAP | TEXTALIGN_BOTTOM);
    EXPECT_EQ(f.GetAlignment(), 64u | 128u | 16u | 1u);
    // A raw value that no named combination produced is stored as given.
    f.SetAlignment(36);
    EXPECT_EQ(f.GetAlignment(), 36u);
}

// IsLineBreakAllowed(before, after) says whether a line may end between two characters. A
// zero-width space allows a break after it, unless the next character may not start a line, as
// with '!'. A combining mark or joiner never lets a break split it from its neighbour.
TEST_F(TextFormatTest, BreakRules) {
    struct Case {
        u32 before, after;
        bool allowed;
    } cases[] = {
        {'a', ' ', true},         {'a', 'b', false},        {'-', 'b', true},        {'a', 0x65E5, true},
        {0x65E5, 'a', true},      {0x65E5, 0x3001, false},  {0x300C, 0x65E5, false}, {'"', 0x65E5, false},
        {0x65E5, '"', false},     {0xD55C, 0xAD6D, false},  {0xD55C, ' ', true},     {'a', 0x3000, true},
        {0x65E5, 0x30FC, false},  {'(', ' ', false},        {0x304B, 0x3099, false}, {'e', 0x0301, false},
        {0x200D, 0x1F600, false}, {0x1F600, 0x1F600, true}, {0xFF76, 0xFF76, true},  {0x200B, 'a', true},
        {'a', 0x200B, false},     {0x200B, 0x65E5, true},   {0xFFBE, 0xFFA1, false}, {0xFFA1, 0xFFDC, false},
        {0xA960, 0xA97C, false},  {0xAC00, 0xA960, false},  {0x200B, 0x3001, false}, {0x200B, 0x30C3, false},
        {0x200B, 0x0301, false},  {0x200B, 0x3099, false},  {0x200B, '!', false},
    };
    // On failure the pair is printed in hex.
    for (const Case& c : cases)
        EXPECT_EQ(IsLineBreakAllowed(c.before, c.after), c.allowed) << std::hex << c.before << " " << c.after;
    // Every member of the two sets is found (the look-up relies on their order).
    for (u32 c : {0x21u, 0xB7u, 0x2033u, 0x3041u, 0x30FCu, 0xFE30u, 0xFF9Fu, 0xFFE0u})
        EXPECT_TRUE(IsNoStartChar(c)) << std::hex << c;
    // Both ends of each range are listed, so an off-by-one at either edge of the ordered look-up
    // fails.
    for (u32 c : {0x22u, 0x5Cu, 0x2035u, 0x301Du, 0xFE5Du, 0xFFE6u})
        EXPECT_TRUE(IsNoEndChar(c)) << std::hex << c;
    EXPECT_FALSE(IsNoStartChar('a'));
    // 0x10022 has the same low 16 bits as 0x22, which is a no-end character, so this checks that
    // the look-up compares the full code point.
    EXPECT_FALSE(IsNoEndChar(0x10022));
    // Columns in a fixed-width text.
    const struct {
        u32 c;
        i32 columns;
    } widths[] = {
        {'a', 1},    {0xE9, 1},   {0x3B1, 1},  {0x416, 1},  {0xFF76, 1},  {0x65E5, 2},
        {0x3042, 2}, {0xD55C, 2}, {0x1100, 2}, {0xFF21, 2}, {0x1F600, 2}, {0x20B9F, 2},
        {0x0301, 0}, {0x3099, 0}, {0x1160, 0}, {0xFE0F, 0}, {0x200D, 0},  {'\n', 0},
        {0x7F, 0},   {0x200B, 0}, {0xFFA1, 1}, {0xA960, 2},
    };
    for (const auto& w : widths)
        EXPECT_EQ(CharColumns(w.c), w.columns) << std::hex << w.c;
}

// The mask character stands in for every character that has no glyph. Here that is é, which
// DefaultTestCharacters leaves out.
TEST_F(TextFormatTest, MaskFilterSpaceWidthAndAngle) {
    TextFormat f;
    f.SetFont(font.get());
    f.SetBounds(0, 0, 30, 20);
    f.SetAlignment(TEXTALIGN_WORDWRAP);
    f.SetMaskChar('*');
    f.SetText(L"a\u00e9b");  // the glyphless character is measured as '*'
    EXPECT_EQ(f.GetGlyph(0x00e9)->code, '*');
    // With é measured as '*', the three characters take 30 pixels and just fit the 30-pixel box on
    // one line.
    EXPECT_EQ(Lines(f), std::vector<std::wstring>({L"a\u00e9b"}));
    f.SetMaskChar(0);

    // With false the filter removes the listed characters. With true, as below, it keeps only
    // them.
    f.SetFilter(L"b", false);
    f.SetText(L"abcb");
    EXPECT_STREQ(f.GetText().c_str(), L"ac");
    f.SetFilter(L"0123456789", true);
    f.SetText(L"a1b2");
    EXPECT_STREQ(f.GetText().c_str(), L"12");
    // An empty keep-only filter keeps nothing, while an empty remove filter leaves the text
    // unchanged.
    EXPECT_STREQ(TextFormat::FilterText(L"abc", L"", true).c_str(), L"");
    EXPECT_STREQ(TextFormat::FilterText(L"abc", L"", false).c_str(), L"abc");
    f.SetFilter(L"", false);

    const Glyph* space = f.GetGlyph(' ');
    EXPECT_EQ(f.GetAdvanceX(space), 10);
    // SetSpaceWidth changes only the space's advance; 'a' keeps its 10.
    f.SetSpaceWidth(4);
    EXPECT_EQ(f.GetAdvanceX(space), 4);
    EXPECT_EQ(f.GetAdvanceX(f.GetGlyph('a')), 10);
    // A quarter-turn rotates the 10-pixel advance from x onto y, giving x ≈ 0 and y ≈ -10.
    f.SetAngle(3.14159265f / 2);
    EXPECT_NEAR(f.GetAdvanceX(f.GetGlyph('a')), 0, 1e-4);
    EXPECT_NEAR(f.GetAdvanceY(f.GetGlyph('a')), -10, 1e-4);
    // A null glyph advances nothing.
    EXPECT_EQ(f.GetAdvanceX(nullptr), 0);
}

TEST(TextFormatFailedFont, FontWithoutGlyphsGivesNoLinesAndNoCrash) {
    FakeTexture texture("t", 64, 64);
    BitMapFont empty("refused", &texture);  // never loaded: every look-up is null
    TextFormat f;
    f.SetFont(&empty);
    f.SetAlignment(TEXTALIGN_WORDWRAP);
    // No character has a glyph, so no line is laid out.
    f.SetText(L"nothing日本");
    EXPECT_EQ(f.GetLineCount(), 0);
    // Whitespace is laid out even without glyphs; it takes no room.
    f.SetText(L"a b");
    ASSERT_EQ(f.GetLineCount(), 1);
    // The glyphless 'a' at the line start is dropped, as in the layout cases, so the line begins
    // at the space.
    EXPECT_EQ(f.GetLine(0).start, 1);
    // Character spacing stays at its default of 0.
    EXPECT_FLOAT_EQ(f.GetCharSpacing(), 0);
}

// The copy keeps its own text, its own lines and its alignment. It also points at the same font,
// and later changes to the original do not reach it.
TEST_F(TextFormatTest, CopiesKeepTextSettingsAndLines) {
    TextFormat f;
    f.SetFont(font.get());
    f.SetAlignment(TEXTALIGN_WORDWRAP);
    f.SetBounds(0, 0, 80, 20);
    f.SetText(L"hello world");
    TextFormat copy(f);
    EXPECT_EQ(Lines(copy), std::vector<std::wstring>({L"hello", L"world"}));
    f.SetText(L"changed");
    EXPECT_STREQ(copy.GetText().c_str(), L"hello world");
    EXPECT_EQ(copy.GetFont(), font.get());
    EXPECT_EQ(copy.GetAlignment(), u32(TEXTALIGN_WORDWRAP));
}
