// A touch script: input for scripted, headless and repeatable runs. A small text
// file, one event a line:
//
//     # comment (also after an event)
//     <frame> <action> [<x> <y>] [finger <n>]
//
//   frame   the turn of the main loop (0 is the first frame) the event happens at
//   action  down, move, up, cancel: one finger's touch
//           tap: down at <frame>, up at <frame> + 1
//           pause, resume: the window loses / regains focus
//           quit: the window is closed
//   x y     for the touch actions: the position as fractions of the screen, from
//           0 0 (top left) to 1 1 (bottom right)
//   finger  0 to 9, 0 when not given
//
// Lines come in frame order (a line's frame is never before the one above it);
// events of one frame run in the order of the file. A finger goes down before it
// moves or lifts, and is not put down twice.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/CString.h"
#include "Tessam/Types.h"

// Digits only (no sign, no blanks), at most max. Shared by the script and the
// command line.
bool ParseDecimal(const char* text, u64 max, u64* out);

enum class TapAction : u8 { Down, Move, Up, Cancel, Pause, Resume, Quit };

struct TapEvent {
    u32 frame;
    TapAction action;
    f32 x, y;  // fractions of the screen
    i32 finger;
    i32 line;  // 1-based line of the file
};

class TapScript {
public:
    static constexpr i32 kMaxFingers = 10;
    static constexpr u32 kMaxFrame = 100000000;

    // Replaces the events with the text's. False with "<name>:<line>: <why>".
    bool Parse(const char* text, const char* name, CString<char>* error);
    bool Load(const char* path, CString<char>* error);

    const Array<TapEvent>& GetEvents() const { return m_events; }
    // The events of one frame, from the cursor on (frames must be asked in
    // increasing order). Returns how many were copied to out.
    i32 TakeFrame(u32 frame, Array<TapEvent>& out);
    bool IsDone() const { return m_next >= m_events.GetCount(); }

private:
    Array<TapEvent> m_events;
    i32 m_next = 0;
};
