// Text layout: filtering, advances and the line breaker.
#include "Tessam/Graphics/Text/TextFormat.h"

#include <cmath>

namespace {

// Angles strictly within this distance of zero count as no rotation: GetAdvanceX then skips the
// cosine and GetAdvanceY returns 0.
const f32 kAngleEpsilon = 1.1920929e-7f;

// Characters that end a line under word wrap; the paragraph separator 0x2029 is tested apart from
// these because it also emits an extra empty line.
bool IsLineEnd(u32 c) {
    return c == 10 || c == 0x2028;
}

}  // namespace

// With no font, Layout produces no lines. A negative space width means the font's own space
// advance is used, and a mask character of 0 means no masking.
TextFormat::TextFormat()
    : m_font(nullptr),
      m_x(0),
      m_y(0),
      m_width(1),
      m_height(1),
      m_maskChar(0),
      m_keepOnlyFilterChars(false),
      m_alignment(TEXTALIGN_LEFT | TEXTALIGN_TOP),
      m_extraCharSpacing(0),
      m_extraLineSpacing(0),
      m_spaceWidth(-1),
      m_angle(0) {}

// Delegates to the default constructor and then copies through operator=, so both copy paths set
// the same fields, the laid-out lines included.
TextFormat::TextFormat(const TextFormat& other) : TextFormat() {
    *this = other;
}

// The lines are copied as they are rather than laid out again, so a copy reports the same lines as
// its source without running Layout.
TextFormat& TextFormat::operator=(const TextFormat& other) {
    if (this == &other)
        return *this;
    m_font = other.m_font;
    m_x = other.m_x;
    m_y = other.m_y;
    m_width = other.m_width;
    m_height = other.m_height;
    m_text = other.m_text;
    m_filter = other.m_filter;
    m_maskChar = other.m_maskChar;
    m_keepOnlyFilterChars = other.m_keepOnlyFilterChars;
    m_alignment = other.m_alignment;
    m_extraCharSpacing = other.m_extraCharSpacing;
    m_extraLineSpacing = other.m_extraLineSpacing;
    m_spaceWidth = other.m_spaceWidth;
    m_angle = other.m_angle;
    m_lines = other.m_lines;
    return *this;
}

TextFormat::~TextFormat() {}

void TextFormat::SetFont(Font* font) {
    if (font == m_font)
        return;
    m_font = font;
    Layout();
}

void TextFormat::SetText(const wchar_t* text) {
    m_text = text ? text : L"";
    Layout();
}

void TextFormat::SetBounds(i32 x, i32 y, i32 width, i32 height) {
    if (x == m_x && y == m_y && width == m_width && height == m_height)
        return;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    Layout();
}

void TextFormat::SetAlignment(u32 flags) {
    // Justify clears the other horizontal bits and forces left before the comparison:
    // RIGHT|JUSTIFY is stored as LEFT|JUSTIFY, and setting it twice skips the second relayout.
    if (flags & TEXTALIGN_JUSTIFY)
        flags = (flags & ~u32(TEXTALIGN_LEFT | TEXTALIGN_RIGHT | TEXTALIGN_CENTER)) | TEXTALIGN_LEFT;
    if (flags == m_alignment)
        return;
    m_alignment = flags;
    Layout();
}

void TextFormat::SetCharSpacing(f32 extra) {
    m_extraCharSpacing = extra;
    Layout();
}

f32 TextFormat::GetCharSpacing() const {
    // The font's own spacing plus the extra set here; with no font only the extra counts.
    // GetLineSpacing below combines its values the same way.
    return (m_font ? m_font->GetMetrics()->charSpacing : 0.0f) + m_extraCharSpacing;
}

f32 TextFormat::GetLineSpacing() const {
    return (m_font ? m_font->GetMetrics()->lineSpacing : 0.0f) + m_extraLineSpacing;
}

void TextFormat::SetExtraLineSpacing(f32 extra) {
    m_extraLineSpacing = extra;
    Layout();
}

// A value of 1 or more makes GetGlyph look up this character in place of every character of the
// text; 0 or below turns masking off.
void TextFormat::SetMaskChar(i32 character) {
    m_maskChar = character;
    Layout();
}

void TextFormat::SetFilter(const wchar_t* characters, bool keepOnly) {
    m_filter = characters ? characters : L"";
    m_keepOnlyFilterChars = keepOnly;
    Layout();
}

void TextFormat::SetSpaceWidth(f32 width) {
    m_spaceWidth = width;
    Layout();
}

void TextFormat::SetAngle(f32 radians) {
    m_angle = radians;
    Layout();
}

const Glyph* TextFormat::GetGlyph(u32 character) const {
    if (!m_font)
        return nullptr;
    return m_font->GetGlyph(m_maskChar >= 1 ? static_cast<u32>(m_maskChar) : character);
}

// A space (code 32) uses m_spaceWidth when that is positive. Under rotation the horizontal step is
// scaled by cos(angle), and GetAdvanceY gives -advance*sin(angle): at an angle of pi/2 with an
// advance of 10, x moves by about 0 and y by -10.
f32 TextFormat::GetAdvanceX(const Glyph* glyph) const {
    if (!glyph)
        return 0.0f;
    f32 advance = (m_spaceWidth > 0.0f && glyph->code == 32) ? m_spaceWidth : glyph->GetAdvance();
    if (m_angle > -kAngleEpsilon && m_angle < kAngleEpsilon)
        return advance;
    return advance * std::cos(m_angle);
}

f32 TextFormat::GetAdvanceY(const Glyph* glyph) const {
    if (!glyph || (m_angle > -kAngleEpsilon && m_angle < kAngleEpsilon))
        return 0.0f;
    f32 advance = (m_spaceWidth > 0.0f && glyph->code == 32) ? m_spaceWidth : glyph->GetAdvance();
    return -advance * std::sin(m_angle);
}

// With an empty filter, keep-only mode returns an empty text and remove mode returns the text
// unchanged. Otherwise a character is kept when its presence in the filter equals keepOnly: with
// filter L"ab", L"abc" gives L"ab" when keeping and L"c" when removing.
CString<wchar_t> TextFormat::FilterText(const CString<wchar_t>& text, const CString<wchar_t>& filter,
                                        bool keepOnly) {
    if (filter.IsEmpty())
        return keepOnly ? CString<wchar_t>() : text;
    CString<wchar_t> out;
    out.Reserve(text.GetLength() + 1);
    for (i32 i = 0; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        bool listed = false;
        for (i32 k = 0; k < filter.GetLength() && !listed; ++k)
            listed = filter[k] == c;
        if (listed == keepOnly)
            out.AppendChar(c);
    }
    return out;
}

void TextFormat::Layout() {
    // The old lines are dropped first, so with no font or an empty text the format reports zero
    // lines.
    m_lines.RemoveAll();
    if (!m_font)
        return;
    // The filter rewrites m_text itself, so GetText returns the filtered text afterwards; a later
    // Layout with the same settings filters it again to the same result.
    if (!m_filter.IsEmpty() || m_keepOnlyFilterChars)
        m_text = FilterText(m_text, m_filter, m_keepOnlyFilterChars);
    const i32 n = m_text.GetLength();
    if (n == 0)
        return;
    const wchar_t* text = m_text.GetBuffer();
    const bool wrap = (m_alignment & TEXTALIGN_WORDWRAP) != 0;
    // The right edge of the box, in the same coordinates as pen, which starts each line at m_x.
    const f32 limit = static_cast<f32>(m_x) + static_cast<f32>(m_width);
    const f32 spacing = GetCharSpacing();
    f32 pen = static_cast<f32>(m_x);
    // s is where the current line starts, len is its length so far, lastBreak is the latest index
    // a line may start at, and p is the previous character examined.
    i32 s = 0, len = 0, lastBreak = 0, p = 0;
    i32 lineIndex = 0;

    auto emit = [&](i32 start, i32 length) {
        TextLine line;
        line.start = start;
        line.length = length;
        line.index = static_cast<u16>(lineIndex++);
        line.unused = 0;
        m_lines.Add(line);
    };

    // i does not only move forward: after a wrap it returns to lastBreak, so the characters after
    // the break are measured again on the new line.
    for (i32 i = 0; i < n;) {
        const u32 c = static_cast<u32>(text[i]);
        const Glyph* g = GetGlyph(c);
        // Fonts have no glyph for the separators: with the wrap flag they still end the line.
        // A character without a glyph (the zero-width space among them) takes no room, but a line
        // may still break after it.
        if (IsMissingGlyph(g) && !IsTextWhitespace(c) && !(wrap && (c == 0x2028 || c == 0x2029))) {
            // A glyph-less character at the start of the line moves the start past it. Anywhere
            // else it adds to the line's length and becomes the previous character for the break
            // test.
            if (i == s) {
                s = i + 1;
                len = 0;
            } else {
                ++len;
                p = i;
            }
            ++i;
            continue;
        }
        // A paragraph or line separator that began this line goes with the whitespace: it is not
        // whitespace itself, and would otherwise stay as the line's only content.
        if (m_lines.GetCount() >= 1)
            while (s < n && (IsTextWhitespace(static_cast<u32>(text[s])) ||
                             (wrap && (text[s] == 0x2028 || text[s] == 0x2029)))) {
                ++s;
                len = 0;
            }
        // A break before c is recorded only when the previous character is not whitespace and the
        // rules allow it: after '-' and before 'a' the test passes, so lastBreak becomes the index
        // of 'a'.
        if (i > s && !IsTextWhitespace(static_cast<u32>(text[p])) &&
            IsLineBreakAllowed(static_cast<u32>(text[p]), c))
            lastBreak = i;
        if (wrap && (IsLineEnd(c) || c == 0x2029)) {
            // The characters before the line end form one line, which may be empty; a paragraph
            // separator adds a second, empty line. The separator becomes the next start and is
            // skipped as leading content on the next pass.
            emit(s, i - s > 0 ? i - s : 0);
            if (c == 0x2029)
                emit(i, 0);
            s = i;
            len = 0;
            lastBreak = i;
            pen = static_cast<f32>(m_x);
            p = i;
            ++i;
            continue;
        }
        // Characters already passed over by the leading-whitespace loop are stepped past without
        // being measured.
        if (i < s) {
            p = i;
            ++i;
            continue;
        }
        // The last character adds no spacing and no kerning, because no character follows it.
        const bool last = i == n - 1;
        pen += GetAdvanceX(g) + (last ? 0.0f : spacing) +
               (last ? 0.0f : m_font->GetKerning(c, static_cast<u32>(text[i + 1])));
        // The pen is rounded to the nearest pixel before the test: with m_x 0 and width 100, a pen
        // of 100.4 still fits and 100.5 overflows. Whitespace never forces a break.
        if (std::trunc(pen + 0.5f) > limit && !IsTextWhitespace(c)) {
            // A line is cut only under wrap and only when a break point lies after its start;
            // otherwise the character is kept and the line runs past the box.
            if (i > s && lastBreak > s && wrap) {
                emit(s, lastBreak - s);
                s = lastBreak;
                len = 0;
                pen = static_cast<f32>(m_x);
                p = i;
                i = lastBreak;
                continue;
            }
        }
        ++len;
        p = i;
        ++i;
    }
    // The unfinished last line is emitted only when it holds at least one character, so text
    // ending in a line end adds no trailing empty line here.
    if (len >= 1)
        emit(s, len);
}
