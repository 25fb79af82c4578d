// The line-breaking rules of the engine's text and the columns a character takes, shared by
// the text boxes (which measure with the font) and the wrapping of plain text into columns.
// Japanese rules: no line starts with closing punctuation or small kana, none ends with an
// opening bracket; CJK text breaks between any two characters, Korean and Latin text at
// whitespace (Latin also after a hyphen); nothing breaks before a combining mark. A zero-width
// space is a place to break that takes no room.
// Depends on: nothing.
#pragma once

#include "Tessam/Types.h"

constexpr u32 kZeroWidthSpace = 0x200B;

// 9 to 13, 32 and U+3000.
bool IsTextWhitespace(u32 c);
// May a line break between b and the following c?
bool IsLineBreakAllowed(u32 b, u32 c);
bool IsNoStartChar(u32 c);
bool IsNoEndChar(u32 c);
// East Asian wide or fullwidth (kana, kanji, hangul, fullwidth forms, emoji).
bool IsWideChar(u32 c);
// A mark drawn on the character before it (accents, voicing marks, variation selectors, the
// joiners, the conjoining vowels and finals of hangul): it takes no room of its own.
bool IsCombiningChar(u32 c);
// The columns the character takes in a fixed-width text: 2 for wide, 0 for a combining mark or
// a control character or the zero-width space, 1 for the rest.
i32 CharColumns(u32 c);
