// The touch script: what a valid file gives, frame by frame, and the line and
// reason of every kind of mistake.
#include "Tessam/Shell/TapScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Tests for TapScript, which turns touch-script text into frame-stamped TapEvents through Parse,
// or through Load for a file, and then hands them out a frame at a time with TakeFrame until
// IsDone. The checks cover every event a valid script yields, which frames TakeFrame returns and
// which it drops, the "name:line: reason" error for each kind of mistake, how long wrong tokens
// are shortened in that error, and files that cannot be read or are not text.
TEST(TapScript, EventsComeOutInFrameOrderWithTapsSplit) {
    const char* text =
        "# a round\n"
        "\n"
        "10\ttap 1 0\n"
        "30 down 0.5 0.25 finger 2   # press\n"
        "30 move 0.75 0.5 finger 2\r\n"
        "40 up 0.75 0.5 finger 2\n"
        "40 pause\n"
        "41 resume\n"
        "90 quit";
    TapScript script;
    CString<char> error;
    ASSERT_TRUE(script.Parse(text, "round.taps", &error)) << error.GetBuffer();
    struct Want {
        u32 frame;
        TapAction action;
        f32 x, y;
        i32 finger, line;
    };
    const Want want[] = {
        {10, TapAction::Down, 1, 0, 0, 3},        {11, TapAction::Up, 1, 0, 0, 3},
        {30, TapAction::Down, 0.5f, 0.25f, 2, 4}, {30, TapAction::Move, 0.75f, 0.5f, 2, 5},
        {40, TapAction::Up, 0.75f, 0.5f, 2, 6},   {40, TapAction::Pause, 0, 0, 0, 7},
        {41, TapAction::Resume, 0, 0, 0, 8},      {90, TapAction::Quit, 0, 0, 0, 9},
    };
    const Array<TapEvent>& events = script.GetEvents();
    // The counts must match before the loop indexes want by i.
    ASSERT_EQ(events.GetCount(), static_cast<i32>(sizeof want / sizeof want[0]));
    for (i32 i = 0; i < events.GetCount(); i++) {
        // SCOPED_TRACE(i) tags each failing expectation with the index of the event being
        // compared.
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].frame, want[i].frame);
        EXPECT_EQ(events[i].action, want[i].action);
        EXPECT_FLOAT_EQ(events[i].x, want[i].x);
        EXPECT_FLOAT_EQ(events[i].y, want[i].y);
        EXPECT_EQ(events[i].finger, want[i].finger);
        EXPECT_EQ(events[i].line, want[i].line);
    }

    Array<TapEvent> frame;
    // Nothing is scripted at frame 0, so no event is returned.
    EXPECT_EQ(script.TakeFrame(0, frame), 0);
    EXPECT_EQ(script.TakeFrame(10, frame), 1);
    EXPECT_EQ(script.TakeFrame(30, frame), 2);  // frame 11 was never asked: skipped
    // The count of 2 at frame 30 is the Down and then the Move, so the Move comes second, as in
    // the file.
    EXPECT_EQ(frame[1].action, TapAction::Move);
    // The quit at frame 90 is still waiting to be taken.
    EXPECT_FALSE(script.IsDone());
    EXPECT_EQ(script.TakeFrame(40, frame), 2);
    EXPECT_EQ(frame[0].action, TapAction::Up);  // same frame: the file's order
    EXPECT_EQ(script.TakeFrame(41, frame), 1);
    EXPECT_EQ(script.TakeFrame(90, frame), 1);
    // IsDone turns true only once the last event, the quit, has been taken.
    EXPECT_TRUE(script.IsDone());
}

TEST(TapScript, EmptyAndCommentOnlyScriptsHaveNoEvents) {
    TapScript script;
    CString<char> error;
    EXPECT_TRUE(script.Parse("", "a", &error));
    // The second Parse reads only blanks and comments, and the count below shows it leaves no
    // events.
    EXPECT_TRUE(script.Parse("# nothing\n   \n\t# more\n", "a", &error));
    EXPECT_EQ(script.GetEvents().GetCount(), 0);
    EXPECT_TRUE(script.IsDone());
}

TEST(TapScript, MistakesNameTheLineAndTheReason) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"x down 0 0", "t.taps:1: expected a frame number (0 to 100000000), found 'x'"},
        {"-3 down 0 0", "t.taps:1: expected a frame number (0 to 100000000), found '-3'"},
        {"100000001 quit", "t.taps:1: expected a frame number (0 to 100000000), found '100000001'"},
        {"\n\n5", "t.taps:3: expected an action after the frame"},
        {"5 jump 0 0",
         "t.taps:1: expected an action (down, move, up, cancel, tap, pause, resume, quit), found 'jump'"},
        {"5 down 0.5", "t.taps:1: expected x and y after the action"},
        {"5 down 1.5 0", "t.taps:1: expected x as a fraction from 0 to 1, found '1.5'"},
        {"5 down 0 nan", "t.taps:1: expected y as a fraction from 0 to 1, found 'nan'"},
        {"5 down 0 0.5x", "t.taps:1: expected y as a fraction from 0 to 1, found '0.5x'"},
        {"5 down 0 0 finger 12", "t.taps:1: expected a finger number from 0 to 9, found '12'"},
        {"5 down 0 0 finger", "t.taps:1: expected a finger number from 0 to 9, found ''"},
        {"5 pause now", "t.taps:1: unexpected text after the event, found 'now'"},
        {"5 down 0 0 thumb", "t.taps:1: unexpected text after the event, found 'thumb'"},
        {"1 down 0 0\n2 down 0 0", "t.taps:2: this finger is already down"},
        {"# c\n7 move 0 0", "t.taps:2: this finger is not down"},
        {"3 down 0 0\n1 up 0 0",
         "t.taps:2: the frames go backwards (a later line needs the same or a later frame), found '1'"},
        {"20 tap 0.5 0.5\n\n# later\n10 tap 0.5 0.5",
         "t.taps:4: the frames go backwards (a later line needs the same or a later frame), found '10'"},
        {"5 down 0 0\n5 up 0 0\n4 quit",
         "t.taps:3: the frames go backwards (a later line needs the same or a later frame), found '4'"},
        {"1 tap 0 0\n2 up 0 0", "t.taps:2: this finger is not down"},
        {"100000000 tap 0 0", "t.taps:1: a tap needs a frame after it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a fresh script, so no events carry over from an earlier case.
        TapScript script;
        CString<char> error;
        EXPECT_FALSE(script.Parse(c.text, "t.taps", &error));
        EXPECT_STREQ(error.GetBuffer(), c.message);
        // A failed parse leaves no events at all, even when earlier lines were valid.
        EXPECT_EQ(script.GetEvents().GetCount(), 0);
    }
}

// A wrong token is quoted in the error; a whole line of a megabyte used to be echoed in full.
// Past 32 bytes the quote is cut (never inside a UTF-8 character) and ends in an ellipsis.
TEST(TapScript, LongWrongTokensAreQuotedShort) {
    const std::string x32(32, 'x');
    struct Case {
        std::string token;
        std::string quoted;
    };
    // The last two cases trace the cut at byte 32. With 31 'a' bytes, the two-byte character would
    // end at byte 33, so it is dropped whole. With 30 'a' bytes, it ends exactly at byte 32 and is
    // kept, and only the 'b' is cut.
    const Case cases[] = {
        {x32, x32},
        {x32 + "y", x32 + "..."},
        {std::string(1 << 20, 'z'), std::string(32, 'z') + "..."},
        // A two-byte character across the cut is left out whole.
        {std::string(31, 'a') + "\xC3\xA9" + "b", std::string(31, 'a') + "..."},
        {std::string(30, 'a') + "\xC3\xA9" + "b", std::string(30, 'a') + "\xC3\xA9..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token.size());
        TapScript script;
        CString<char> error;
        // The token takes the action's place, so the action error quotes it.
        EXPECT_FALSE(script.Parse(("5 " + c.token + " 0 0").c_str(), "t.taps", &error));
        EXPECT_EQ(std::string(error.GetBuffer()),
                  "t.taps:1: expected an action (down, move, up, cancel, tap, pause, resume, quit), found '" +
                      c.quoted + "'");
    }
}

TEST(TapScript, FilesThatCannotBeReadAreRefused) {
    TapScript script;
    CString<char> error;
    EXPECT_FALSE(script.Load("/nonexistent/x.taps", &error));
    // The error starts with the file's path followed by ": ".
    EXPECT_NE(std::string(error.GetBuffer()).find("/nonexistent/x.taps: "), std::string::npos);

    char path[] = "/tmp/tapscript-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The NUL byte makes the file count as not text, even though "1 quit" is a valid line.
    const char binary[] = {'1', ' ', 'q', 'u', 'i', 't', 0, '\n'};
    ASSERT_EQ(write(fd, binary, sizeof binary), static_cast<ssize_t>(sizeof binary));
    close(fd);
    EXPECT_FALSE(script.Load(path, &error));
    EXPECT_NE(std::string(error.GetBuffer()).find("is not a text file"), std::string::npos);

    // Opening with "w" empties the same temporary file before the valid script is written.
    FILE* f = fopen(path, "w");
    ASSERT_NE(f, nullptr);
    fputs("4 tap 0.5 0.5\n", f);
    fclose(f);
    EXPECT_TRUE(script.Load(path, &error)) << error.GetBuffer();
    // The single tap line gives two events, a Down and an Up.
    EXPECT_EQ(script.GetEvents().GetCount(), 2);
    unlink(path);
}

}  // namespace
