// Text boxes: line placement, glyph, selection, underline and caret quads, measuring.
#include "Tessam/Graphics/Text/TextBox.h"

#include "Tessam/Graphics/Text/BitMapFont.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Graphics/VertexData.h"
#include "Tessam/LineBreak.h"
#include "Tessam/Platform.h"

#include <algorithm>
#include <cmath>

namespace {

// The preset for the untextured quads: underline, selection and caret are all drawn with it and a
// null texture.
const i32 kFlatPreset = 10;
// One observer for every text box, not one per box; Draw calls it after the quads are built and
// before the renderer check, so it runs even when Draw gets no renderer.
TextBox::DrawObserver gDrawObserver = nullptr;
void* gDrawObserverContext = nullptr;
// A selected character of an unshaped line is drawn with this preset and m_selectedTextColor in
// place of the box's own; its outline keeps the box's preset.
const i32 kSelectedTextPreset = 8;

// Tab, space and the ideographic space: the characters that are counted as stretchable and take
// the extra width of a justified line (not when they end the line).
bool IsSpaceForJustify(u32 c) {
    return c == 9 || c == 32 || c == 12288;
}

i32 Abs(i32 v) {
    return v < 0 ? -v : v;
}

// The presets that draw a coverage texture: alpha blended and added.
const i32 kCoveragePreset = 30;
const i32 kAddedCoveragePreset = 31;

// Two colours 0xRRGGBB multiplied channel by channel.
u32 MultiplyRgb(u32 a, u32 b) {
    // Alpha is dropped: the loop stops below bit 24. Example: 0x1B1530 times 0x808080 gives per
    // channel 0x1B*0x80/255 = 13 = 0x0D, 0x15*0x80/255 = 10 = 0x0A, 0x30*0x80/255 = 24 = 0x18, so
    // 0x0D0A18.
    u32 out = 0;
    for (u32 shift = 0; shift < 24; shift += 8)
        out |= (((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) / 255) << shift;
    return out;
}

// A glyph drawn from the installed faces is coverage on its page: a preset that takes the
// texture's colour draws it through a coverage preset, the glyph's own colour (white for a fill,
// the outline colour for an outline) in the vertex colour, times the text colour where the
// preset multiplies by it. A preset that takes the colour from the vertices alone draws
// coverage as it draws colour, and keeps the text colour.
void CoverageLook(const Glyph* g, i32* shader, u32* rgb) {
    const u32 own = FallbackGlyphs::IsOutline(g) ? FallbackGlyphs::kOutlineColor : 0xFFFFFFu;
    // Presets 1, 4, 5, 25 and 29 take the glyph's own colour outright; 19, 20 and 22 multiply it
    // by the text colour, so white text leaves it unchanged; any other preset keeps shader and
    // colour as given. Example: an outline under preset 22 with text 0xFFFFFF becomes the added
    // coverage preset in 0x1B1530.
    switch (*shader) {
        case 1:
        case 4:
        case 5:
        case 25:
        case 29:
            *shader = kCoveragePreset;
            *rgb = own;
            break;
        case 2:
        case 6:
            *shader = kAddedCoveragePreset;
            *rgb = own;
            break;
        case 19:
        case 20:
            *shader = kCoveragePreset;
            *rgb = MultiplyRgb(own, *rgb);
            break;
        case 22:
            *shader = kAddedCoveragePreset;
            *rgb = MultiplyRgb(own, *rgb);
            break;
        default:
            break;
    }
}

}  // namespace

// m_caretBlink starts at the on-time, so a new caret begins in its shown phase; the default shader
// is preset 25 and the text is centred both ways.
TextBox::TextBox()
    : m_vb(nullptr),
      m_transform(Transform::Identity()),
      m_pixelSnap(true),
      m_ellipsis(false),
      m_underlineOn(false),
      m_underlineFirst(-1),
      m_underlineCount(-1),
      m_underlineQuads(0),
      m_underlineColor(0xFF0000FF),
      m_visibleRangeOn(false),
      m_visibleFirst(0),
      m_visibleLast(0),
      m_selectionA(0),
      m_caretOn(false),
      m_caretShown(false),
      m_selectionB(0),
      m_caretOnTime(0.3f),
      m_caretOffTime(0.2f),
      m_caretBlink(0.3f),
      m_scrollX(0),
      m_alpha(1),
      m_scale(1),
      m_glyphScale(1),
      m_underlineAllocated(0),
      m_selectionAllocated(0),
      m_glyphAllocated(0),
      m_fitReported(false),
      m_shader(25),
      m_selectionQuads(0),
      m_textColor(0xFFFFFFFF),
      m_selectionColor(0xBB4444AA),
      m_selectedTextColor(0xFFFFFFFF),
      m_clipOn(false),
      m_caretPending(false) {
    m_clip[0] = m_clip[1] = m_clip[2] = m_clip[3] = 0;
    m_caretRect[0] = m_caretRect[1] = m_caretRect[2] = m_caretRect[3] = 0;
    m_alignment = TEXTALIGN_CENTER | TEXTALIGN_MIDDLE;
    m_font = nullptr;
}

// Delegates to the default constructor first so the vertex regions are empty before the assignment
// releases them.
TextBox::TextBox(const TextBox& other) : TextBox() {
    *this = other;
}

// The vertex regions are released and not taken over: the copy allocates its own from the shared
// buffer on its next Draw. The timer is reset so the copy's caret blinks from its own start.
TextBox& TextBox::operator=(const TextBox& other) {
    if (this == &other)
        return *this;
    TextFormat::operator=(other);
    ReleaseMaps();
    m_vb = other.m_vb;
    m_transform = other.m_transform;
    m_pixelSnap = other.m_pixelSnap;
    m_ellipsis = other.m_ellipsis;
    m_underlineOn = other.m_underlineOn;
    m_underlineFirst = other.m_underlineFirst;
    m_underlineCount = other.m_underlineCount;
    m_underlineColor = other.m_underlineColor;
    m_visibleRangeOn = other.m_visibleRangeOn;
    m_visibleFirst = other.m_visibleFirst;
    m_visibleLast = other.m_visibleLast;
    m_selectionA = other.m_selectionA;
    m_caretOn = other.m_caretOn;
    m_selectionB = other.m_selectionB;
    m_caretOnTime = other.m_caretOnTime;
    m_caretOffTime = other.m_caretOffTime;
    m_caretBlink = other.m_caretBlink;
    m_scrollX = other.m_scrollX;
    m_alpha = other.m_alpha;
    m_scale = other.m_scale;
    m_glyphScale = other.m_glyphScale;
    m_shader = other.m_shader;
    m_textColor = other.m_textColor;
    m_selectionColor = other.m_selectionColor;
    m_selectedTextColor = other.m_selectedTextColor;
    for (i32 i = 0; i < 4; ++i)
        m_clip[i] = other.m_clip[i];
    m_clipOn = other.m_clipOn;
    m_timer.Reset();
    return *this;
}

TextBox::~TextBox() {
    ReleaseMaps();
}

// The allocated counts go to zero with the regions, so the next EnsureMap allocates again.
void TextBox::ReleaseMaps() {
    m_underlineMap.Release();
    m_selectionMap.Release();
    m_glyphMap.Release();
    m_underlineAllocated = m_selectionAllocated = m_glyphAllocated = 0;
}

void TextBox::SetFont(Font* font) {
    TextFormat::SetFont(font);
}

void TextBox::SetText(const wchar_t* text) {
    TextFormat::SetText(text);
}

// The regions belong to the old buffer, so they are dropped before the box switches buffers.
void TextBox::SetVertexBuffer(VertexBuffer* vb) {
    ReleaseMaps();
    m_vb = vb;
}

// Only the translation row of the transform is written; rotation and scale already in it are kept.
void TextBox::SetPosition(const Vector<float, 3>& position) {
    m_transform.e41 = position.x;
    m_transform.e42 = position.y;
    m_transform.e43 = position.z;
}

void TextBox::GetPosition(Vector<float, 3>& out) const {
    out = Vector<float, 3>(m_transform.e41, m_transform.e42, m_transform.e43);
}

void TextBox::SetUnderline(bool on, i32 first, i32 count) {
    m_underlineOn = on;
    m_underlineFirst = first;
    m_underlineCount = count;
}

void TextBox::SetVisibleRange(bool on, i32 first, i32 last) {
    m_visibleRangeOn = on;
    m_visibleFirst = first;
    m_visibleLast = last;
}

void TextBox::SetSelection(i32 a, i32 b) {
    m_selectionA = a;
    m_selectionB = b;
}

void TextBox::SetCaretTimes(f32 onSeconds, f32 offSeconds) {
    m_caretOnTime = onSeconds;
    m_caretOffTime = offSeconds;
}

void TextBox::SetSelectionColors(u32 background, u32 text) {
    m_selectionColor = background;
    m_selectedTextColor = text;
}

void TextBox::SetClipRect(bool on, i32 x, i32 y, i32 width, i32 height) {
    m_clipOn = on;
    m_clip[0] = x;
    m_clip[1] = y;
    m_clip[2] = width;
    m_clip[3] = height;
}

void TextBox::Snap(f32& value) const {
    if (m_pixelSnap)
        value = std::round(value);
}

// A line that needs shaping is measured by ShapeLine and reports no stretchable spaces, so
// justification adds nothing to it. Otherwise the width is the advances plus spacing and kerning
// between neighbours, none after the last. Example: advances 5, 3, 5 with spacing 1 and no kerning
// give 5+1+3+1+5 = 15 and one space.
f32 TextBox::LineWidth(const wchar_t* chars, i32 count, i32* spaces) const {
    const f32 spacing = GetCharSpacing();
    auto* bitmap = dynamic_cast<BitMapFont*>(m_font);
    if (LineNeedsShaping(bitmap, chars, count)) {
        if (spaces)
            *spaces = 0;
        ShapedLayout shaped;
        ShapeLine(bitmap, spacing, chars, count, &shaped);
        return shaped.width;
    }
    f32 sum = 0.0f;
    i32 stretchable = 0;
    for (i32 j = 0; j < count; ++j) {
        u32 c = static_cast<u32>(chars[j]);
        sum += GetAdvanceX(GetGlyph(c));
        if (j + 1 < count) {
            sum += spacing + m_font->GetKerning(c, static_cast<u32>(chars[j + 1]));
            if (IsSpaceForJustify(c))
                ++stretchable;
        }
    }
    if (spaces)
        *spaces = stretchable;
    return sum;
}

// Half is added before converting to an integer, so a width of 14.5 is passed on as 15.0.
i32 TextBox::MeasureRange(const wchar_t* chars, i32 count) const {
    if (!m_font || !chars || count < 1)
        return 0;
    return TruncToInt(LineWidth(chars, count, nullptr) + 0.5f);
}

i32 TextBox::MeasureText(const wchar_t* text) const {
    if (!text)
        return 0;
    i32 n = 0;
    while (text[n])
        ++n;
    return MeasureRange(text, n);
}

// Lines that start past the text's end are skipped, and a line's length is clamped to the
// characters that remain.
i32 TextBox::GetTextWidth() const {
    i32 widest = 0;
    const i32 n = m_text.GetLength();
    for (i32 i = 0; i < m_lines.GetCount(); ++i) {
        const TextLine& line = m_lines[i];
        if (line.start >= n)
            continue;
        i32 count = line.length < n - line.start ? line.length : n - line.start;
        i32 w = MeasureRange(m_text.GetBuffer() + line.start, count);
        if (w > widest)
            widest = w;
    }
    return widest;
}

// One line takes ascent minus descent; each further line adds the line advance and the line
// spacing. Example: ascent 20, descent -6, advance 28, spacing 2, three lines: 26 + 56 + 4 = 86.
i32 TextBox::GetTextHeight() const {
    const i32 n = m_lines.GetCount();
    if (!m_font || n == 0)
        return 0;
    const FontMetrics* m = m_font->GetMetrics();
    f32 h =
        (m->ascent - m->descent) + (n - 1) * m->lineAdvance + (n >= 2 ? (n - 1) * GetLineSpacing() : 0.0f);
    return TruncToInt(h);
}

// Replaces the observer for every text box at once.
void TextBox::SetDrawObserver(DrawObserver observer, void* context) {
    gDrawObserver = observer;
    gDrawObserverContext = context;
}

// The four corners come from bit 0 (x) and bit 1 (y) of i; each is taken through the transform
// before the per-axis min and max are kept.
void TextBox::GetBoxExtent(Vector<float, 3>& min, Vector<float, 3>& max) const {
    // The box is the room the layout gives; the scale only draws the text smaller or larger in it.
    const f32 xs[2] = {static_cast<f32>(m_x), static_cast<f32>(m_x + m_width)};
    const f32 ys[2] = {static_cast<f32>(m_y), static_cast<f32>(m_y + m_height)};
    for (i32 i = 0; i < 4; ++i) {
        Vector<float, 3> p(xs[i & 1], ys[i >> 1], 0.0f);
        Transform::TransformCoord(m_transform, p);
        if (i == 0)
            min = max = p;
        min = Vector<float, 3>(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Vector<float, 3>(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
}

// Reads back the glyph vertices already written: the first twelve bytes of each vertex are taken
// as its position. False when no glyph quad has been written into a valid region.
bool TextBox::GetDrawnExtent(Vector<float, 3>& min, Vector<float, 3>& max) const {
    const i32 quads = GetGlyphQuadCount();
    if (!m_vb || quads == 0 || !m_glyphMap.IsValid() || m_glyphMap.IsEmpty())
        return false;
    const u8* data = m_vb->GetData();
    const i32 stride = m_vb->GetStride();
    for (i32 v = 0; v < 4 * quads; ++v) {
        f32 xyz[3];
        std::memcpy(xyz, data + static_cast<size_t>(m_glyphMap.start + v) * static_cast<size_t>(stride),
                    sizeof xyz);
        Vector<float, 3> p(xyz[0], xyz[1], xyz[2]);
        if (v == 0)
            min = max = p;
        min = Vector<float, 3>(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Vector<float, 3>(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
    return true;
}

// The text block's height is the first line's ascent plus one line step per further line; the top
// is truncated for bottom and middle alignment. Example: box y 0, height 100, ascent 20, step 30,
// two lines: block 50, middle top trunc(25) = 25, first baseline originY + 20 + 25.
TextBox::Placement TextBox::Place(i32 lineCount) const {
    const FontMetrics* m = m_font->GetMetrics();
    Placement at;
    at.lineStep = m->lineAdvance + GetLineSpacing();
    f32 blockHeight = lineCount > 0 ? m->ascent + (lineCount - 1) * at.lineStep : m->ascent;
    f32 top = static_cast<f32>(m_y);
    if (m_alignment & TEXTALIGN_BOTTOM)
        top = std::trunc(m_y + m_height - blockHeight);
    else if (m_alignment & TEXTALIGN_MIDDLE)
        top = std::trunc(m_y + (m_height - blockHeight) * 0.5f);
    at.firstBaseline = m->originY + std::trunc(m->ascent) + top;
    at.x0 = m->originX + static_cast<f32>(m_x);
    // The pivot is the alignment's anchor point: pixel snapping rounds a pen's distance from it,
    // not the pen itself, and ScaledX and ScaledY take it with the placement.
    at.pivotX = static_cast<f32>(m_x) + m->originX;
    if (m_alignment & TEXTALIGN_CENTER)
        at.pivotX += m_width * 0.5f;
    else if (m_alignment & TEXTALIGN_RIGHT)
        at.pivotX += static_cast<f32>(m_width);
    at.pivotY = static_cast<f32>(m_y) + m->originY;
    if (m_alignment & TEXTALIGN_MIDDLE)
        at.pivotY += m_height * 0.5f;
    else if (m_alignment & TEXTALIGN_BOTTOM)
        at.pivotY += static_cast<f32>(m_height);
    return at;
}

void TextBox::LineStart(f32 lineWidth, i32 spaces, f32 x0, f32* startX, f32* extra) const {
    const f32 W = static_cast<f32>(m_width);
    *extra = 0.0f;
    if ((m_alignment & TEXTALIGN_JUSTIFY) && lineWidth < W &&
        lineWidth >= W * m_font->GetMetrics()->justifyThreshold) {
        *startX = x0;
        if (spaces >= 1)
            *extra = std::trunc((W - lineWidth) / spaces);
        return;
    }
    if (m_alignment & TEXTALIGN_CENTER)
        *startX = x0 + (W - lineWidth) * 0.5f;
    else if (m_alignment & TEXTALIGN_RIGHT)
        *startX = x0 + W - lineWidth;
    else
        *startX = x0;
}

// The old region is released before a larger one is asked for; allocated stays 0 when the buffer
// gives an empty region, so the next call tries again. The return says whether the map can be
// used.
bool TextBox::EnsureMap(VertexBufferMap& map, i32& allocated, i32 need) {
    if (map.IsEmpty() || !map.IsValid() || allocated < need) {
        map.Release();
        allocated = 0;
        map = m_vb->Allocate(need);
        if (!map.IsEmpty())
            allocated = need;
    }
    return map.IsValid();
}

void TextBox::WriteQuad(VertexBufferMap& map, i32 quad, f32 x0, f32 y0, f32 x1, f32 y1, const f32* uv,
                        u32 rgb, u32 alpha, const Placement& at) {
    WriteScaledQuad(map, quad, ScaledX(x0, at), ScaledY(y0, at), ScaledX(x1, at), ScaledY(y1, at), uv, rgb,
                    alpha);
}

// A lock of fewer than four vertices writes nothing. The corners go out as (x0,y0), (x1,y0),
// (x0,y1), (x1,y1), the order the two-triangle strips in Draw expect; with no uv the texture
// coordinates are zero.
void TextBox::WriteScaledQuad(VertexBufferMap& map, i32 quad, f32 x0, f32 y0, f32 x1, f32 y1, const f32* uv,
                              u32 rgb, u32 alpha) {
    VertexLock lock = map.Lock(quad * 4, 4);
    if (!lock.data || lock.count < 4)
        return;
    f32 cut[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (uv)
        std::copy(uv, uv + 4, cut);
    // A quad clipped away keeps its slot, since quad indices are fixed; it is collapsed to a point
    // at the clip's corner so it draws nothing.
    if (!ClipQuad(x0, y0, x1, y1, uv ? cut : nullptr)) {
        // Its place in the region stays taken: drawn as nothing.
        x1 = x0 = static_cast<f32>(m_clip[0]);
        y1 = y0 = static_cast<f32>(m_clip[1]);
    }
    for (i32 i = 0; i < 4; ++i) {
        i32 a = i & 1, b = i >> 1;
        Vector<float, 3> p(a ? x1 : x0, b ? y1 : y0, 0.0f);
        Transform::TransformCoord(m_transform, p);
        PutVertex(lock.data + i * lock.stride, p, rgb, alpha, uv ? cut[a ? 2 : 0] : 0.0f,
                  uv ? cut[b ? 3 : 1] : 0.0f);
    }
}

// With no clip every quad passes unchanged. The texture coordinates move in proportion to the cut.
// Example: x 0..10 with u 0..1 and a clip from 5 to 100 leaves x 5..10 and u 0.5..1.
bool TextBox::ClipQuad(f32& x0, f32& y0, f32& x1, f32& y1, f32* uv) const {
    if (!m_clipOn)
        return true;
    // One axis: the span a0..a1 cut to lo..hi, its texture coordinates t0..t1 moved along.
    auto cut = [](f32& a0, f32& a1, f32 lo, f32 hi, f32* t0, f32* t1) {
        const f32 b0 = std::max(a0, lo), b1 = std::min(a1, hi);
        if (!(b0 <= b1))
            return false;  // nothing left (or a corner that is not a number)
        const f32 span = a1 - a0;
        if (t0 && span > 0.0f) {
            const f32 dt = *t1 - *t0, s0 = *t0;
            *t0 = s0 + dt * ((b0 - a0) / span);
            *t1 = s0 + dt * ((b1 - a0) / span);
        }
        a0 = b0;
        a1 = b1;
        return true;
    };
    const f32 left = static_cast<f32>(m_clip[0]), top = static_cast<f32>(m_clip[1]);
    const f32 right = left + static_cast<f32>(m_clip[2]), bottom = top + static_cast<f32>(m_clip[3]);
    return cut(x0, x1, left, right, uv ? &uv[0] : nullptr, uv ? &uv[2] : nullptr) &&
           cut(y0, y1, top, bottom, uv ? &uv[1] : nullptr, uv ? &uv[3] : nullptr);
}

// Only the room decides how much is kept. Example: ascent 20, descent -4, width 120: narrowest 6,
// most 20 + 2 = 22 kept characters, at most 88 looked at. Marks past kMaxMarksPerCharacter after
// one base character are dropped; marks kept count towards most. With nothing dropped or cut,
// chars and count stay as given; otherwise chars points at m_bounded, which must outlive its use
// in BuildLine.
i32 TextBox::BoundToRoom(const wchar_t*& chars, i32 count) {
    // No glyph a line shows is narrower than a quarter of the line's height: a room W wide shows
    // fewer than W / that characters, and its marks are counted with them (each a glyph to
    // draw), whatever the text. Where the guess is short the line still keeps its start and
    // ends in "...".
    const FontMetrics* m = m_font->GetMetrics();
    const f32 narrowest = std::max(1.0f, (m->ascent - m->descent) / 4.0f);
    const f32 room = std::clamp(static_cast<f32>(m_width), 0.0f, 1.0e6f);
    const i32 most = static_cast<i32>(room / narrowest) + 2;
    i32 kept = 0, marks = 0, j = 0;
    bool copying = false, cut = false;
    // Marks dropped are looked at too, a few times what is kept at most: the line is cut there.
    const i32 looked = 4 * most;
    for (; j < count; ++j) {
        const u32 c = static_cast<u32>(chars[j]);
        const bool mark = IsCombiningChar(c);
        const bool keep = !mark || ++marks <= kMaxMarksPerCharacter;
        // The cut falls at the character that would be kept beyond most, or at the one that
        // reaches the look limit, kept or not.
        if ((keep && kept == most) || j == looked) {
            cut = true;
            break;
        } else if (keep) {
            ++kept;
            if (!mark)
                marks = 0;
        }
        // The first dropped mark starts the copy: everything before it goes to m_bounded, and from
        // then on only kept characters are appended.
        if (!keep && !copying) {
            m_bounded.assign(chars, chars + j);
            copying = true;
        } else if (keep && copying) {
            m_bounded.push_back(chars[j]);
        }
    }
    if (!cut && !copying)
        return count;
    // A cut with no dropped mark copies the characters looked at before the cut.
    if (!copying)
        m_bounded.assign(chars, chars + j);
    if (cut) {
        // The characters kept, then the dots: the line is drawn cut.
        const wchar_t* dots = L"...";
        m_bounded.insert(m_bounded.end(), dots, dots + 3);
    }
    chars = m_bounded.data();
    return static_cast<i32>(m_bounded.size());
}

// The first call of a line resizes the per-line arrays, so a line must be measured from index 0 in
// order. The width includes spacing and kerning to the next character except for the last; the
// return is 1 for a stretchable space that is not last.
i32 TextBox::MeasureChar(const Font* font, const wchar_t* chars, i32 j, i32 count, f32 spacing, f32* width) {
    // Kept for the drawing pass: each character's glyph and advance are looked up once.
    if (j == 0) {
        m_lineGlyphs.SetCount(count);
        m_lineWidths.SetCount(count);
    }
    u32 c = static_cast<u32>(chars[j]);
    const Glyph* g = GetGlyph(c);
    f32 w = GetAdvanceX(g);
    i32 space = 0;
    if (j + 1 < count) {
        w += spacing + font->GetKerning(c, static_cast<u32>(chars[j + 1]));
        space = IsSpaceForJustify(c) ? 1 : 0;
    }
    m_lineGlyphs[j] = g;
    m_lineWidths[j] = w;
    *width = w;
    return space;
}

void TextBox::BuildLine(const wchar_t* chars, i32 first, i32 count, f32 x0, f32 baseline,
                        const Placement& at) {
    BitMapFont* font = dynamic_cast<BitMapFont*>(m_font);
    // Only a bitmap font with its texture is drawn; any other font leaves the line empty.
    if (!font || !font->GetTexture())
        return;
    if (m_ellipsis)
        count = BoundToRoom(chars, count);
    if (LineNeedsShaping(font, chars, count)) {
        BuildShapedLine(font, chars, count, x0, baseline, at);
        return;
    }
    const FontMetrics* m = font->GetMetrics();
    const f32 spacing = GetCharSpacing();
    const f32 W = static_cast<f32>(m_width);

    f32 lineWidth = 0.0f;
    i32 spaces = 0;
    i32 cut = -1;
    // cut is the first character at which the running width plus the dots no longer fits. Example:
    // width 50, dots 9, steps of 10: after four characters 40 + 9 = 49 fits, the fifth gives 59,
    // so cut is 4 and the line becomes four characters and "...".
    const i32 dots = m_ellipsis ? MeasureText(L"...") : 0;
    for (i32 j = 0; j < count; ++j) {
        f32 w = 0.0f;
        spaces += MeasureChar(font, chars, j, count, spacing, &w);
        lineWidth += w;
        if (m_ellipsis && cut < 0 && dots + lineWidth > W)
            cut = j;
    }
    // A line that fits keeps its end even where it and "..." would not fit together.
    if (m_ellipsis && cut >= 0 && lineWidth > W) {
        // The cut line is measured again so the cached glyphs and widths match the characters now
        // drawn; with cut 0 nothing of the text fits and only the dots remain.
        m_scratch.Assign(chars, cut);
        if (cut == 0)
            m_scratch.Clear();
        m_scratch.Append(L"...");
        chars = m_scratch.GetBuffer();
        count = m_scratch.GetLength();
        lineWidth = 0.0f;
        spaces = 0;
        for (i32 j = 0; j < count; ++j) {
            f32 w = 0.0f;
            spaces += MeasureChar(font, chars, j, count, spacing, &w);
            lineWidth += w;
        }
        lineWidth = std::trunc(lineWidth + 0.5f);
    }

    f32 startX, extra;
    LineStart(lineWidth, spaces, x0, &startX, &extra);
    f32 penX = startX, penY = baseline;
    if (m_pixelSnap) {
        penX = at.pivotX + std::round(penX - at.pivotX);
        penY = at.pivotY + std::round(penY - at.pivotY);
    }

    // The selection runs between the two ends in either order; a negative underline start means
    // the text's start and a negative count means its end.
    const i32 selFirst = m_selectionA < m_selectionB ? m_selectionA : m_selectionB;
    const i32 selEnd = m_selectionA < m_selectionB ? m_selectionB : m_selectionA;
    const i32 textLength = m_text.GetLength();
    const i32 ulFirst = m_underlineFirst < 0 ? 0 : m_underlineFirst;
    const i32 ulEnd = m_underlineCount < 0 ? textLength : ulFirst + m_underlineCount;
    const u32 alpha = AlphaByte(m_alpha);
    bool underlineStarted = false;
    f32 ulStartX = 0.0f, ulEndX = 0.0f;
    f32 caretX = penX;
    // The first line that holds the caret position takes it (a position between two lines
    // belongs to the first of them).
    bool caretHere = m_caretOn && m_caretBlink > 0.0f && !m_caretPending && m_selectionB >= first &&
                     m_selectionB <= first + count;

    for (i32 j = 0; j < count; ++j) {
        const u32 c = static_cast<u32>(chars[j]);
        const i32 index = first + j;
        const Glyph* g = m_lineGlyphs[j];
        f32 step = m_lineWidths[j];
        if (j + 1 < count && IsSpaceForJustify(c))
            step += extra;
        if (caretHere && index == m_selectionB)
            caretX = penX;
        // The visible range includes both its ends.
        const bool visible = !m_visibleRangeOn || (index >= m_visibleFirst && index <= m_visibleLast);
        const bool selected = index >= selFirst && index < selEnd;
        // The last quad of the selection region is kept for the caret. Example: a three-character
        // selection allocates 3*4 + 12 = 24 vertices, six quads; the test allows quads 0 to 4,
        // leaving quad 5 for the caret.
        if (visible && selected && !m_selectionMap.IsEmpty() &&
            (m_selectionQuads + 1) * 4 <= m_selectionAllocated - 4) {
            // The selection spans the line box from ascent to descent; its width is the
            // character's step, justification extra included.
            f32 top = baseline - m->ascent, bottom = baseline - m->descent + 0.5f;
            if (m_pixelSnap) {
                top = std::trunc(top);
                bottom = std::trunc(bottom);
            }
            // trunc(alpha x the colour's own alpha), not a product of two truncated bytes.
            f32 scaled = m_alpha * static_cast<f32>(m_selectionColor >> 24);
            u32 selAlpha = !(scaled > 0.0f) ? 0 : (scaled >= 255.0f ? 255 : static_cast<u32>(scaled));
            WriteQuad(m_selectionMap, m_selectionQuads++, penX, top, penX + step, bottom, nullptr,
                      m_selectionColor, selAlpha, at);
        }
        // Whitespace and glyphs without texture draw nothing but still advance the pen below.
        if (visible && g && g->texture && !IsTextWhitespace(c)) {
            // A glyph drawn from the installed faces alone: its outline, then its fill.
            if (const Glyph* outline = FallbackGlyphs::OutlineOf(g))
                WriteGlyph(outline, penX, penY, m_textColor, m_shader, alpha, at);
            WriteGlyph(g, penX, penY, selected ? m_selectedTextColor : m_textColor,
                       selected ? kSelectedTextPreset : m_shader, alpha, at);
        }
        if (m_underlineOn && index >= ulFirst && index < ulEnd) {
            if (!underlineStarted)
                ulStartX = penX;
            underlineStarted = true;
            // The underline runs to the end of the last underlined character's step, spacing
            // included.
            ulEndX = penX + step;
        }
        penX += step;
        penY += GetAdvanceY(g);
    }
    if (caretHere && m_selectionB == first + count)
        caretX = penX;

    // One underline quad per line fits the region Draw allocates; thickness follows the scale, is
    // rounded and is at least one pixel, centred underlineOffset above the baseline.
    if (underlineStarted && !m_underlineMap.IsEmpty() && (m_underlineQuads + 1) * 4 <= m_underlineAllocated) {
        f32 thickness = std::trunc(m->underlineThickness * m_scale + 0.5f);
        if (thickness < 1.0f)
            thickness = 1.0f;
        f32 centre = baseline - m->underlineOffset;
        WriteQuad(m_underlineMap, m_underlineQuads++, ulStartX, centre - thickness * 0.5f, ulEndX,
                  centre + thickness * 0.5f, nullptr, m_underlineColor, alpha, at);
    }
    // The caret rectangle is kept in box coordinates and written by Draw after every line, into
    // the reserved selection slot; its width is an eighth of sizeB, at least 1.
    if (caretHere) {
        i32 width = m->sizeB / 8;
        m_caretRect[0] = caretX;
        m_caretRect[1] = baseline - m->ascent;
        m_caretRect[2] = static_cast<f32>(width < 1 ? 1 : width);
        m_caretRect[3] = std::trunc(m->ascent - m->descent + 0.5f);
        m_caretPending = true;
    }
}

// Glyphs are queued, not written: WritePending writes them after all lines so one region fits
// their total count. Only the offset is snapped, so the glyph keeps its exact size; the glyph
// scale grows or shrinks it about its own centre. A glyph clipped away is dropped, not kept as an
// empty quad.
void TextBox::WriteGlyph(const Glyph* g, f32 penX, f32 penY, u32 rgb, i32 shader, u32 alpha,
                         const Placement& at) {
    if (!g || !g->texture)
        return;
    if (FallbackGlyphs::IsCoverage(g))
        CoverageLook(g, &shader, &rgb);
    f32 left = penX + g->box[2], top = penY + g->box[3];
    Snap(left);
    Snap(top);
    f32 right = left + g->box[0], bottom = top + g->box[1];
    if (m_glyphScale != 1.0f) {
        f32 cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
        left = cx + (left - cx) * m_glyphScale;
        right = cx + (right - cx) * m_glyphScale;
        top = cy + (top - cy) * m_glyphScale;
        bottom = cy + (bottom - cy) * m_glyphScale;
    }
    PendingQuad q = {ScaledX(left, at),
                     ScaledY(top, at),
                     ScaledX(right, at),
                     ScaledY(bottom, at),
                     {},
                     rgb,
                     alpha,
                     g->texture,
                     shader};
    std::copy(g->uv, g->uv + 4, q.uv);
    if (ClipQuad(q.x0, q.y0, q.x1, q.y1, q.uv))
        m_pending.push_back(q);
}

// Only clipped text with an ellipsis is skipped here: BoundToRoom limits a cut line's marks, so
// its glyphs stay within the reach computed below.
bool TextBox::LineClippedAway(f32 baseline, const Placement& at) const {
    if (!m_clipOn || !m_ellipsis)
        return false;
    // The glyphs of a cut line, with the few marks each character keeps, stay within this
    // reach of its baseline.
    const FontMetrics* m = m_font->GetMetrics();
    const f32 reach = (kMaxMarksPerCharacter + 2) * std::max(1.0f, m->ascent - m->descent);
    const f32 top = ScaledY(baseline - reach, at), bottom = ScaledY(baseline + reach, at);
    return bottom < static_cast<f32>(m_clip[1]) || top > static_cast<f32>(m_clip[1] + m_clip[3]);
}

// When the whole count does not fit, the vertex count is halved to whole quads until a region is
// given. Example: 40 vertices (ten quads) tries 20, then 8, then 4. The shortage is reported once
// per box.
void TextBox::WritePending() {
    const i32 need = 4 * static_cast<i32>(m_pending.size());
    if (need == 0)
        return;
    if (!EnsureMap(m_glyphMap, m_glyphAllocated, need)) {
        // The buffer has no room for the whole text: draw what fits rather than nothing.
        for (i32 n = (need / 8) * 4; n >= 4 && !m_glyphMap.IsValid(); n = (n / 8) * 4)
            EnsureMap(m_glyphMap, m_glyphAllocated, n);
        if (!m_glyphMap.IsValid())
            return;
        if (!m_fitReported) {
            DebugPrint("TEXT: a text needs %d vertices and only %d fit; drawing what fits\n", need,
                       m_glyphAllocated);
            m_fitReported = true;
        }
    }
    // m_quadTextures and m_quadShaders grow with each quad written, so Draw can bind each quad's
    // texture and preset by its index.
    const i32 quads = std::min(static_cast<i32>(m_pending.size()), m_glyphAllocated / 4);
    for (i32 k = 0; k < quads; ++k) {
        const PendingQuad& q = m_pending[static_cast<size_t>(k)];
        WriteScaledQuad(m_glyphMap, k, q.x0, q.y0, q.x1, q.y1, q.uv, q.rgb, q.alpha);
        m_quadTextures.Add(q.texture);
        m_quadShaders.Add(q.shader);
    }
}

// One shaped line is kept per box: it is reused while font, room, spacing and text are unchanged;
// a different line replaces it. A pending result is never reused, so each Draw shapes it again
// until the faces are listed. A room of -1 stands for no ellipsis.
const ShapedLayout& TextBox::ShapedFor(BitMapFont* font, const wchar_t* chars, i32 count) {
    const f32 room = m_ellipsis ? static_cast<f32>(m_width) : -1.0f;
    const f32 spacing = GetCharSpacing();
    if (!m_shaped.pending && m_shapedFont == font && m_shapedRoom == room && m_shapedSpacing == spacing &&
        m_shapedText.size() == static_cast<size_t>(count) &&
        std::equal(chars, chars + count, m_shapedText.begin()))
        return m_shaped;
    m_shapedFont = font;
    m_shapedRoom = room;
    m_shapedSpacing = spacing;
    m_shapedText.assign(chars, chars + count);
    if (room >= 0.0f)
        ShapeLineToFit(font, spacing, chars, count, room, &m_shaped);
    else
        ShapeLine(font, spacing, chars, count, &m_shaped);
    return m_shaped;
}

void TextBox::BuildShapedLine(BitMapFont* font, const wchar_t* chars, i32 count, f32 x0, f32 baseline,
                              const Placement& at) {
    const ShapedLayout& line = ShapedFor(font, chars, count);
    f32 startX, extra;
    // No stretchable spaces are passed, so a justified shaped line starts at the left with no
    // extra.
    LineStart(line.width, 0, x0, &startX, &extra);
    f32 penX = startX, penY = baseline;
    if (m_pixelSnap) {
        penX = at.pivotX + std::round(penX - at.pivotX);
        penY = at.pivotY + std::round(penY - at.pivotY);
    }
    const u32 alpha = AlphaByte(m_alpha);
    // Every outline first: joined letters and marks are not cut by their neighbours' outlines.
    for (const PlacedGlyph& p : line.glyphs)
        WriteGlyph(p.outline, penX + p.x, penY + p.y, m_textColor, m_shader, alpha, at);
    // The fills follow in the same order, each over every outline.
    for (const PlacedGlyph& p : line.glyphs)
        WriteGlyph(p.glyph, penX + p.x, penY + p.y, m_textColor, m_shader, alpha, at);
}

void TextBox::Draw(Renderer* renderer) {
    if (!m_vb || !m_font)
        return;
    m_underlineQuads = 0;
    m_selectionQuads = 0;
    m_quadTextures.RemoveAll();
    m_quadShaders.RemoveAll();
    m_caretShown = false;
    m_caretPending = false;

    const i32 textLength = m_text.GetLength();
    // Justified text never shows a caret: the flag is cleared for good, not only for this Draw.
    if (m_alignment & TEXTALIGN_JUSTIFY)
        m_caretOn = false;
    // Both selection ends are clamped to the text, since every range test below compares them with
    // character indices.
    if (m_selectionA < 0)
        m_selectionA = 0;
    if (m_selectionA > textLength)
        m_selectionA = textLength;
    if (m_selectionB < 0)
        m_selectionB = 0;
    if (m_selectionB > textLength)
        m_selectionB = textLength;

    const i32 lineCount = m_lines.GetCount();
    // One quad per selected character plus three spare, the last of which the caret takes.
    if (m_caretOn || m_selectionA != m_selectionB)
        EnsureMap(m_selectionMap, m_selectionAllocated, Abs(m_selectionB - m_selectionA) * 4 + 12);
    else {
        m_selectionMap.Release();
        m_selectionAllocated = 0;
    }
    if (m_underlineOn)
        EnsureMap(m_underlineMap, m_underlineAllocated, 4 * (lineCount > 0 ? lineCount : 1));
    else {
        m_underlineMap.Release();
        m_underlineAllocated = 0;
    }
    // A positive m_caretBlink is the shown time left, a negative one the hidden time left.
    // Example: on 0.3 and off 0.2: when 0.31 seconds have passed it flips to -0.2, then climbs
    // back and resets to 0.3 at zero.
    if (m_caretOn) {
        m_timer.Sample();
        f32 dt = static_cast<f32>(m_timer.GetSeconds());
        if (m_caretBlink > 0.0f) {
            m_caretBlink -= dt;
            if (m_caretBlink <= 0.0f)
                m_caretBlink = -m_caretOffTime;
        } else {
            m_caretBlink += dt;
            if (m_caretBlink >= 0.0f)
                m_caretBlink = m_caretOnTime;
        }
    }

    Placement at = Place(lineCount);
    m_pending.clear();
    for (i32 i = 0; i < lineCount; ++i) {
        const TextLine& line = m_lines[i];
        if (line.start > textLength)
            continue;
        const f32 baseline = at.firstBaseline + i * at.lineStep;
        // A line is still counted for its baseline even when it is skipped.
        if (LineClippedAway(baseline, at))
            continue;
        i32 count = line.length < textLength - line.start ? line.length : textLength - line.start;
        BuildLine(m_text.GetBuffer() + line.start, line.start, count, at.x0, baseline, at);
    }
    // Empty text with a caret builds one empty line so the caret is still placed at the first
    // baseline.
    if (lineCount == 0 && m_caretOn)
        BuildLine(L"", m_selectionB, 0, at.x0, at.firstBaseline, at);
    WritePending();

    // The caret takes the slot after the last selection quad, grey at three quarters of the box's
    // alpha.
    if (m_caretPending && !m_selectionMap.IsEmpty() && (m_selectionQuads + 1) * 4 <= m_selectionAllocated) {
        const f32* r = m_caretRect;
        WriteQuad(m_selectionMap, m_selectionQuads, r[0], r[1], r[0] + r[2], r[1] + r[3], nullptr, 0xAAAAAA,
                  AlphaByte(m_alpha * 0.75f), at);
        m_caretShown = true;
    }

    if (gDrawObserver)
        gDrawObserver(*this, renderer, gDrawObserverContext);
    if (!renderer)
        return;
    // Underline, then selection, then glyphs, then caret, so the caret lies over the text. Each
    // glyph quad is drawn alone with its own texture and preset.
    if (m_underlineOn && m_underlineQuads > 0) {
        renderer->SetVertexBuffer(m_vb);
        renderer->SetTexture(0, nullptr);
        renderer->SetShader(kFlatPreset);
        for (i32 k = 0; k < m_underlineQuads; ++k)
            renderer->DrawStrip(m_underlineMap.start + 4 * k, 2);
    }
    if (m_selectionQuads > 0) {
        renderer->SetVertexBuffer(m_vb);
        renderer->SetTexture(0, nullptr);
        renderer->SetShader(kFlatPreset);
        for (i32 k = 0; k < m_selectionQuads; ++k)
            renderer->DrawStrip(m_selectionMap.start + 4 * k, 2);
    }
    if (GetGlyphQuadCount() > 0) {
        renderer->SetVertexBuffer(m_vb);
        for (i32 k = 0; k < GetGlyphQuadCount(); ++k) {
            renderer->SetTexture(0, m_quadTextures[k]);
            renderer->SetShader(m_quadShaders[k]);
            renderer->DrawStrip(m_glyphMap.start + 4 * k, 2);
        }
    }
    if (m_caretShown) {
        renderer->SetVertexBuffer(m_vb);
        renderer->SetTexture(0, nullptr);
        renderer->SetShader(kFlatPreset);
        renderer->DrawStrip(m_selectionMap.start + 4 * m_selectionQuads, 2);
    }
}

// Characters are placed as in an unshaped line, with justification extra and spacing and kerning
// between neighbours. A character with a missing glyph adds no position, and the list is capped
// at, then padded with zero vectors to, one entry per character of the text.
void TextBox::GetCharacterPositions(Array<Vector<float, 3>>& out) const {
    out.RemoveAll();
    if (!m_font)
        return;
    const i32 textLength = m_text.GetLength();
    const i32 lineCount = m_lines.GetCount();
    const f32 spacing = GetCharSpacing();
    Placement at = Place(lineCount);
    for (i32 i = 0; i < lineCount; ++i) {
        const TextLine& line = m_lines[i];
        if (line.start > textLength)
            continue;
        const wchar_t* chars = m_text.GetBuffer() + line.start;
        i32 count = line.length < textLength - line.start ? line.length : textLength - line.start;
        i32 spaces = 0;
        f32 lineWidth = LineWidth(chars, count, &spaces);
        f32 startX, extra;
        LineStart(lineWidth, spaces, at.x0, &startX, &extra);
        f32 penX = startX, penY = at.firstBaseline + i * at.lineStep;
        if (m_pixelSnap) {
            penX = at.pivotX + std::round(penX - at.pivotX);
            penY = at.pivotY + std::round(penY - at.pivotY);
        }
        for (i32 j = 0; j < count && out.GetCount() < textLength; ++j) {
            u32 c = static_cast<u32>(chars[j]);
            const Glyph* g = GetGlyph(c);
            if (!IsMissingGlyph(g)) {
                Vector<float, 3> p(penX + g->box[2], penY + g->box[3], 0.0f);
                Snap(p.x);
                Snap(p.y);
                Transform::TransformCoord(m_transform, p);
                out.Add(p);
            }
            f32 step = GetAdvanceX(g);
            if (j + 1 < count) {
                if (IsSpaceForJustify(c))
                    step += extra;
                step += spacing + m_font->GetKerning(c, static_cast<u32>(chars[j + 1]));
            }
            penX += step;
            penY += GetAdvanceY(g);
        }
    }
    while (out.GetCount() < textLength)
        out.Add(Vector<float, 3>(0.0f, 0.0f, 0.0f));
}
