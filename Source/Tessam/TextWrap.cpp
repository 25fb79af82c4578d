// Wrapping UTF-8 text into lines of a given number of columns (implementation).
#include "Tessam/TextWrap.h"

#include "Tessam/LineBreak.h"

#include <vector>

namespace {

constexpr u32 kNotACharacter = 0xFFFFFFFFu;

// One character of the text, or one byte (or cut sequence) that is not well-formed UTF-8.
struct Unit {
    i32 begin = 0;
    i32 end = 0;
    i32 width = 1;
    bool space = false;        // a place to break, dropped at the break
    bool breakBefore = false;  // the text's rules let a line break before it
    bool slash = false;        // a long word may break after it
};

// The length of the unit that starts at s[0] (n bytes left, n > 0), its code point in *c, or
// kNotACharacter for a byte that starts no well-formed sequence (then the unit is the lead byte
// and the continuation bytes that fitted it: a cut sequence stays in one piece).
i32 NextUnit(const u8* s, i32 n, u32* c) {
    const u8 b = s[0];
    *c = kNotACharacter;
    if (b < 0x80) {
        *c = b;
        return 1;
    }
    i32 follow = 0;
    u32 value = 0;
    u8 low = 0x80, high = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        follow = 1;
        value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        follow = 2;
        value = b & 0x0F;
        low = b == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = b == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        follow = 3;
        value = b & 0x07;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    } else {
        return 1;  // a stray continuation byte, or a byte UTF-8 never holds
    }
    i32 k = 1;
    for (; k <= follow && k < n; ++k) {
        const u8 next = s[k];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            break;
        value = (value << 6) | (next & 0x3F);
    }
    if (k == follow + 1)
        *c = value;
    return k;
}

// The units of text [begin, end), with where the engine's rules let a line break. A path (from
// a '/' to the next space) is one word, whatever its folders are written in: a line breaks
// inside it only where it must, after a '/' (LastSlashWithin), never after a hyphen or between
// two Japanese characters.
std::vector<Unit> Units(const char* text, i32 begin, i32 end) {
    std::vector<Unit> units;
    const u8* bytes = reinterpret_cast<const u8*>(text);
    u32 previous = 0;
    bool path = false;
    for (i32 at = begin; at < end;) {
        u32 c;
        Unit unit;
        unit.begin = at;
        at += NextUnit(bytes + at, end - at, &c);
        unit.end = at;
        unit.space = c == ' ' || c == '\t';
        unit.slash = c == '/';
        if (c == kNotACharacter) {
            c = 0xFFFD;  // a bad byte is shown as the replacement character: one column
            unit.width = 1;
        } else {
            unit.width = unit.space ? 1 : CharColumns(c);
        }
        unit.breakBefore = !units.empty() && !units.back().space && !path && IsLineBreakAllowed(previous, c);
        path = !unit.space && (path || unit.slash);
        previous = c;
        units.push_back(unit);
    }
    return units;
}

// Wraps one line of the text (no line break in it) onto out.
class LineWrapper {
public:
    LineWrapper(const char* text, i32 columns, CString<char>* out)
        : m_text(text), m_columns(columns), m_out(out) {}

    void Wrap(const std::vector<Unit>& units) {
        const i32 count = static_cast<i32>(units.size());
        for (i32 i = 0; i < count;) {
            if (units[i].space) {
                if (m_pendingWidth == 0)
                    m_pendingBegin = units[i].begin;
                m_pendingEnd = units[i].end;
                m_pendingWidth += units[i].width;
                i++;
                continue;
            }
            // A word: the characters up to a space or the next place the rules let a line break.
            i32 end = i + 1;
            i32 width = units[i].width;
            for (; end < count && !units[end].space && !units[end].breakBefore; ++end)
                width += units[end].width;
            const i32 room = m_columns - m_width - m_pendingWidth;
            if (width <= room) {
                Put(units, i, end);
                i = end;
                continue;
            }
            if (width <= m_columns || m_width > 0 || m_pendingWidth > 0) {
                // On the next line it fits, or it is broken there: after a '/' that fits on this
                // line first (a long path goes on where it started).
                const i32 slash = width > m_columns ? LastSlashWithin(units, i, end, room) : -1;
                if (slash >= 0) {
                    Put(units, i, slash + 1);
                    i = slash + 1;
                }
                NewLine();
                continue;
            }
            // Longer than a line, on a line of its own: after its last '/' that fits, or at the
            // width (one character at the least).
            i32 cut = LastSlashWithin(units, i, end, m_columns) + 1;
            if (cut <= 0) {
                cut = i + 1;
                for (i32 fill = units[i].width; cut < end && fill + units[cut].width <= m_columns; ++cut)
                    fill += units[cut].width;
            }
            Put(units, i, cut);
            // A character wider than a line fills it: what follows starts the next one.
            if (cut < end)
                NewLine();
            i = cut;
        }
        // Spaces at the end of the line stay when they fit.
        if (m_pendingWidth > 0 && m_width + m_pendingWidth <= m_columns)
            m_out->AppendN(m_text + m_pendingBegin, m_pendingEnd - m_pendingBegin);
    }

private:
    // The last '/' of units [begin, end) that is not the word's first or last unit and that ends
    // within room columns; -1 when there is none.
    static i32 LastSlashWithin(const std::vector<Unit>& units, i32 begin, i32 end, i32 room) {
        i32 found = -1;
        i32 width = 0;
        for (i32 k = begin; k < end - 1; ++k) {
            width += units[k].width;
            if (width > room)
                break;
            if (units[k].slash && k > begin)
                found = k;
        }
        return found;
    }

    // Units [begin, end) onto the line, after the spaces before them.
    void Put(const std::vector<Unit>& units, i32 begin, i32 end) {
        if (m_pendingWidth > 0)
            m_out->AppendN(m_text + m_pendingBegin, m_pendingEnd - m_pendingBegin);
        m_width += m_pendingWidth;
        m_pendingWidth = 0;
        m_out->AppendN(m_text + units[begin].begin, units[end - 1].end - units[begin].begin);
        for (i32 k = begin; k < end; ++k)
            m_width += units[k].width;
        m_hasContent = true;
    }

    // The spaces waiting are where the line breaks: they go.
    void NewLine() {
        if (m_hasContent)
            m_out->AppendChar('\n');
        m_hasContent = false;
        m_width = 0;
        m_pendingWidth = 0;
    }

    const char* m_text;
    i32 m_columns;
    CString<char>* m_out;
    i32 m_width = 0;  // columns on the line so far
    bool m_hasContent = false;
    i32 m_pendingBegin = 0, m_pendingEnd = 0, m_pendingWidth = 0;  // spaces not yet put
};

}  // namespace

CString<char> WrapText(const char* text, i32 columns) {
    CString<char> out;
    if (text == nullptr)
        return out;
    if (columns < 1)
        columns = 1;
    const i32 length = CharTraits<char>::Length(text);
    for (i32 begin = 0; begin <= length;) {
        i32 end = begin;
        while (end < length && text[end] != '\n')
            ++end;
        LineWrapper(text, columns, &out).Wrap(Units(text, begin, end));
        if (end < length)
            out.AppendChar('\n');
        begin = end + 1;
    }
    return out;
}
