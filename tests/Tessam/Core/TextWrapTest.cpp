// Tests of wrapping UTF-8 text into lines of a number of columns: English at spaces, Japanese
// between characters but not against its rules, Korean at spaces, columns of wide, combining and
// emoji characters, paths after a '/' whatever their folders are written in, the zero-width space,
// line breaks kept, bytes that are not UTF-8.
#include "Tessam/TextWrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// WrapText gets the text's C string, and the result is copied by its length rather than read up to
// a NUL. The cases therefore compare exactly the bytes returned, stray non-UTF-8 bytes included.
std::string Wrap(const std::string& text, i32 columns) {
    CString<char> wrapped = WrapText(text.c_str(), columns);
    return std::string(wrapped.GetBuffer(), static_cast<size_t>(wrapped.GetLength()));
}

// One row of the table: name labels a failure, columns is the width asked for, and wrapped is the
// exact expected output with '\n' between lines.
struct Case {
    const char* name;
    i32 columns;
    std::string text;
    std::string wrapped;
};

TEST(TextWrap, LinesBreakWhereTheyShould) {
    // Worked example: 30 a's, a space and 29 b's make 60 columns and stay on one line; one more b
    // makes 61, so the space becomes the break and is dropped. In the Japanese case each character
    // counts two, so the 30 characters before の fill 60 columns. The cut-sequence text is split
    // into two literals because a hex escape takes every hex digit after it, and "\x81cd" would be
    // one escape. With width 3 that case gives "ab" plus the one-column cut sequence, then "cd".
    const Case cases[] = {
        {"empty text", 60, "", ""},
        {"a line that fits", 60, "Progress not saved", "Progress not saved"},
        {"exactly 60 columns", 60, std::string(30, 'a') + " " + std::string(29, 'b'),
         std::string(30, 'a') + " " + std::string(29, 'b')},
        {"61 columns", 60, std::string(30, 'a') + " " + std::string(30, 'b'),
         std::string(30, 'a') + "\n" + std::string(30, 'b')},
        {"English", 60,
         "Your progress could not be saved in /home/ana/.local/share/skarvo: Read-only file system. The game "
         "goes on, but what you do now will be lost when it ends.",
         "Your progress could not be saved in\n"
         "/home/ana/.local/share/skarvo: Read-only file system. The\n"
         "game goes on, but what you do now will be lost when it ends."},
        {"a long path goes on where it starts, broken after a '/'", 60,
         "It was kept as /home/someone/.local/share/skarvo/skarvo.save.other-key-1767225600, and the game "
         "starts as on a first launch.",
         "It was kept as /home/someone/.local/share/skarvo/\n"
         "skarvo.save.other-key-1767225600, and the game starts as on\n"
         "a first launch."},
        {"a path of Japanese folders goes on the next line whole", 60,
         "Your progress could not be saved in /home/yamada/データ/スカーボ/保存: Permission denied. The game "
         "goes on, but what you do now will be lost when it ends.",
         "Your progress could not be saved in\n"
         "/home/yamada/データ/スカーボ/保存: Permission denied. The\n"
         "game goes on, but what you do now will be lost when it ends."},
        {"a path of Chinese folders with a hyphen stays whole", 60,
         "The replay could not be written: cannot create /home/山田花子/ゲーム-データ/shared: No space left "
         "on "
         "device.",
         "The replay could not be written: cannot create\n"
         "/home/山田花子/ゲーム-データ/shared: No space left on\n"
         "device."},
        {"a long path of Japanese folders breaks after a '/' only", 20,
         "保存先 /home/山田花子/ゲームのデータ/スカーボ/保存",
         "保存先 /home/\n山田花子/\nゲームのデータ/\nスカーボ/保存"},
        {"a path of short folders on lines of its own", 10, "a/b/c/d/e/f/g/h/i/j/k/l",
         "a/b/c/d/e/\nf/g/h/i/j/\nk/l"},
        {"a word with no '/' is broken at the width", 10, "abcdefghijklmnopqrstuvwxyz",
         "abcdefghij\nklmnopqrst\nuvwxyz"},
        {"the spaces at a break go", 10, "aaaaa     bbbbbbbbb", "aaaaa\nbbbbbbbbb"},
        {"spaces inside a line and at its end stay", 10, "x    y  ", "x    y  "},
        {"indentation stays", 10, "  indented words here", "  indented\nwords here"},
        {"line breaks of the text are kept", 10, "one\n\ntwo three four\n", "one\n\ntwo three\nfour\n"},
        {"accented letters are one column each", 5, "ééééé ééééé", "ééééé\nééééé"},
        {"Japanese, two columns a character", 60,
         "セーブファイルはこのセーブキーでは開けません。ゲームは初めての起動と同じように始まります。",
         "セーブファイルはこのセーブキーでは開けません。ゲームは初めて\nの起動と同じように始まります。"},
        {"Japanese beside a word, which stays whole", 12, "ファイルsave.datは開けません",
         "ファイル\nsave.datは開\nけません"},
        {"fullwidth and hangul are wide too, a Korean word stays whole", 4, "ＡＢＣ한국", "ＡＢ\nＣ\n한국"},
        {"Korean breaks at spaces only", 10, "한국어 텍스트는 단어로", "한국어\n텍스트는\n단어로"},
        {"no line starts with 。", 10, "あいうえお。かき", "あいうえ\nお。かき"},
        {"no line starts with a small kana", 10, "アイウエカット", "アイウエ\nカット"},
        {"no line ends with 「", 10, "あいうえ「お」", "あいうえ\n「お」"},
        {"a combining accent takes no column and stays with its letter", 5,
         "e\u0301e\u0301e\u0301e\u0301e\u0301 e\u0301", "e\u0301e\u0301e\u0301e\u0301e\u0301\ne\u0301"},
        {"a voicing mark takes no column", 4, "かか\u3099", "かか\u3099"},
        {"a voicing mark is not cut from its kana", 3, "かか\u3099", "か\nか\u3099"},
        {"an emoji is two columns", 5, "abc 😀😀😀", "abc\n😀😀\n😀"},
        {"a hyphen outside a path is a place to break", 10, "a well-known one", "a well-\nknown one"},
        {"a zero-width space is a place to break that takes no column", 6, "abcd\u200Befgh",
         "abcd\u200B\nefgh"},
        {"no line starts with 、 after a zero-width space", 5, "ab cd\u200B、ef", "ab\ncd\u200B、\nef"},
        {"no line starts with a small kana after a zero-width space", 5, "ab cd\u200Bッef",
         "ab\ncd\u200Bッ\nef"},
        {"halfwidth hangul and Jamo Extended-A keep a word whole", 4, "ab ﾾﾡﾤ a ꥠꥡ", "ab\nﾾﾡﾤ\na\nꥠꥡ"},
        {"a wide character wider than the line takes one of its own", 1, "日本", "日\n本"},
        {"a cut sequence stays in one piece, one column wide", 3,
         "ab\xE3\x81"
         "cd",
         "ab\xE3\x81\ncd"},
        {"bytes that are never UTF-8 are one column each", 2, "\xFF\xFE\x80xy", "\xFF\xFE\n\x80x\ny"},
        {"a surrogate written as UTF-8 is three stray bytes of a column each", 2, "a\xED\xA0\x80zz",
         "a\xED\n\xA0\x80\nzz"},
    };
    for (const Case& c : cases) {
        // Every case runs inside one test, so the trace puts the failing case's name on the
        // message of the check below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Wrap(c.text, c.columns), c.wrapped);
    }
    // EXPECT_STREQ fails when one side is a null pointer, so a null text must give a real buffer
    // holding an empty string.
    EXPECT_STREQ(WrapText(nullptr, 60).GetBuffer(), "");
}

// The columns of valid UTF-8 as a reader of this test counts them: a character from U+1100 on
// (the test's texts hold no other) is two, any other one.
i32 Columns(const std::string& line) {
    i32 columns = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const u8 b = static_cast<u8>(line[i]);
        // A byte of the form 10xxxxxx continues a sequence, so each character is counted once, at
        // its lead byte. 'é' (C3 A9) counts 1, while '日' (E6 97 A5) and an emoji (F0 …) count 2.
        if ((b & 0xC0) == 0x80)
            continue;
        columns += b >= 0xE1 ? 2 : 1;
    }
    return columns;
}

bool IsUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const u8 b = static_cast<u8>(s[i]);
        // Length from the lead byte: 1 below 0x80, 4 from 0xF0, 3 from 0xE0, 2 from 0xC2. A stray
        // continuation byte and the leads 0xC0 and 0xC1 give 0 and fail.
        const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        // A sequence running past the end fails, so a line that ends halfway through a character,
        // such as "\xE3\x81", is caught.
        if (length == 0 || i + length > s.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<u8>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Drops every space and line break, kept or not. Comparing both sides this way checks that
// wrapping only removed spaces and added breaks, with no other byte lost, added or moved.
std::string WithoutBreaks(const std::string& s) {
    std::string kept;
    for (char ch : s)
        if (ch != ' ' && ch != '\n')
            kept += ch;
    return kept;
}

// A long text of every kind: no line is wider than asked, every line is whole UTF-8, nothing but
// the spaces at the breaks is lost, and wrapping it again changes nothing.
TEST(TextWrap, AWrappedTextFitsKeepsEverythingAndStaysAsItIs) {
    // Mixes English, a long path, Japanese with a path inside it, a blank line, a name with no
    // place to break, and accented words. Every rule of the wrapper is crossed at each width.
    const std::string text =
        "The save file does not open with the save key in use (SKARVO_SAVE_KEY). It was kept as "
        "/home/someone/.local/share/skarvo/skarvo.save.other-key-1767225600, and the game starts as on a "
        "first launch.\nセーブファイルは/home/someone/.local/share/skarvo/skarvo.save.other-key-1767225600に"
        "保存されています。続けるにはゲームを終了して名前を戻してください。\n\n"
        "A_very_long_name_without_any_place_to_break_it_that_runs_on_and_on_past_two_lines_of_sixty_columns "
        "ünd ëxtra wörds.";
    // 41 and 17 are odd, so a line can end with one column left that a wide character cannot fill.
    // At 2, a wide character only just fits on a line of its own.
    for (i32 columns : {60, 41, 17, 2}) {
        SCOPED_TRACE(columns);
        const std::string wrapped = Wrap(text, columns);
        size_t begin = 0;
        for (;;) {
            // On the last line find gives npos, and substr clamps npos - begin to the rest. The
            // last line, empty after a trailing break, is checked too.
            const size_t end = wrapped.find('\n', begin);
            const std::string line = wrapped.substr(begin, end - begin);
            EXPECT_LE(Columns(line), columns) << line;
            EXPECT_TRUE(IsUtf8(line)) << line;
            if (end == std::string::npos)
                break;
            begin = end + 1;
        }
        EXPECT_EQ(WithoutBreaks(wrapped), WithoutBreaks(text));
        // Each line already fits and its breaks are kept as the text's own, so a second pass must
        // find nothing to change.
        EXPECT_EQ(Wrap(wrapped, columns), wrapped);
    }
}

}  // namespace
