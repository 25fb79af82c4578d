// TextFormat: a text, its font, a box and alignment flags, broken into lines that fit the
// box, where the engine's line-breaking rules (LineBreak.h) allow it. Every setter that
// changes what the layout depends on lays out again, so the lines are always current.
// Depends on: Font, CString, ArrayFixed, LineBreak.
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/Text/Font.h"
#include "Tessam/LineBreak.h"

// Alignment flags, combined by OR.
enum TextAlignment : u32 {
    TEXTALIGN_LEFT = 1,
    TEXTALIGN_RIGHT = 2,
    TEXTALIGN_CENTER = 4,
    TEXTALIGN_TOP = 8,
    TEXTALIGN_BOTTOM = 16,
    TEXTALIGN_MIDDLE = 32,
    TEXTALIGN_JUSTIFY = 64,    // replaces the horizontal bits by left
    TEXTALIGN_WORDWRAP = 128,  // break at the box width; line ends start new lines
};

struct TextLine {
    i32 start;   // index of the line's first character in the text
    i32 length;  // characters
    u16 index;   // the line's position in the list
    u16 unused;
};

class TextFormat {
public:
    TextFormat();
    TextFormat(const TextFormat& other);
    TextFormat& operator=(const TextFormat& other);
    virtual ~TextFormat();

    virtual void SetFont(Font* font);
    virtual void SetText(const wchar_t* text);

    Font* GetFont() const { return m_font; }
    const CString<wchar_t>& GetText() const { return m_text; }

    void SetBounds(i32 x, i32 y, i32 width, i32 height);
    i32 GetX() const { return m_x; }
    i32 GetY() const { return m_y; }
    i32 GetWidth() const { return m_width; }
    i32 GetHeight() const { return m_height; }

    void SetAlignment(u32 flags);
    u32 GetAlignment() const { return m_alignment; }

    void SetCharSpacing(f32 extra);
    f32 GetCharSpacing() const;
    f32 GetLineSpacing() const;

    // Settings the game leaves at their defaults; each lays out again.
    void SetExtraLineSpacing(f32 extra);
    void SetMaskChar(i32 character);
    void SetFilter(const wchar_t* characters, bool keepOnly);
    void SetSpaceWidth(f32 width);
    void SetAngle(f32 radians);

    i32 GetLineCount() const { return m_lines.GetCount(); }
    const TextLine& GetLine(i32 i) const { return m_lines[i]; }

    const Glyph* GetGlyph(u32 character) const;
    f32 GetAdvanceX(const Glyph* glyph) const;
    f32 GetAdvanceY(const Glyph* glyph) const;

    static CString<wchar_t> FilterText(const CString<wchar_t>& text, const CString<wchar_t>& filter,
                                       bool keepOnly);

    void Layout();

protected:
    Font* m_font;
    i32 m_x, m_y, m_width, m_height;
    CString<wchar_t> m_text;
    CString<wchar_t> m_filter;
    i32 m_maskChar;
    bool m_keepOnlyFilterChars;
    u32 m_alignment;
    f32 m_extraCharSpacing;
    f32 m_extraLineSpacing;
    f32 m_spaceWidth;
    f32 m_angle;
    ArrayFixed<TextLine> m_lines;
};
