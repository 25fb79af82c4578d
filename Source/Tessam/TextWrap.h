// Wrapping UTF-8 text into lines of a given number of columns, for text shown in a box that
// draws each line as it comes (the system's message box). A character takes the columns the
// engine gives it (CharColumns: East Asian wide and emoji two, a combining mark none), and
// lines break where the engine's text rules allow (IsLineBreakAllowed).
// Depends on: CString, LineBreak.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/Types.h"

// The text with its lines wrapped to at most columns columns. Lines break at spaces (the run of
// spaces at a break becomes the line break) and wherever else the engine's rules allow: between
// Japanese or Chinese characters, after a zero-width space and after a hyphen (not in a path:
// from a '/' to the next space, whatever script its folders are in), but never to start a line
// with "。" or small kana, to end one with "「", inside a Korean word or before a combining
// mark. A word longer than a line is broken where it must, after its last '/' that fits when it
// has one (a path), else at the width. Line breaks already in the text are kept, and a
// line that fits comes back as it was. A UTF-8 sequence is never split; a byte that is not
// well-formed UTF-8 is passed on as it is, one column wide. A character wider than columns
// still takes a line of its own.
CString<char> WrapText(const char* text, i32 columns);
