// Wrapping UTF-8 text into lines of a given number of columns, for text shown in a box that
// draws each line as it comes (the system's message box). A character is one column, an East
// Asian wide one (kana, kanji, hangul, fullwidth forms) two.
// Depends on: CString.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/Types.h"

// The text with its lines wrapped to at most columns columns. Lines break at spaces (the run of
// spaces at a break becomes the line break); next to a wide character a line may break without
// a space. A word longer than a line is broken where it must, after its last '/' that fits
// when it has one (a path), else at the width. Line breaks already in the text are kept, and a
// line that fits comes back as it was. A UTF-8 sequence is never split; a byte that is not
// well-formed UTF-8 is passed on as it is, one column wide. A character wider than columns
// still takes a line of its own.
CString<char> WrapText(const char* text, i32 columns);
