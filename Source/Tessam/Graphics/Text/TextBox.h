// TextBox: draws a laid-out TextFormat as glyph quads in a shared vertex buffer. Lines are
// placed in the box by the alignment flags; a transform, a scale about the alignment anchor,
// an alpha and a text colour apply to the whole text. It can also cut a line that does not
// fit with "...", stretch lines to the box width (justify), underline a range of characters,
// and draw a selection and a blinking caret. A line with characters the font draws from the
// installed faces is laid out in reading order and shaped (ShapedLine), its cut end "…". A line cut with
// "..." is first cut to what its room can show (so a text of any length costs what a full line costs),
// and a character keeps only a handful of the marks stacked on it. Glyph quads can be clipped to a
// rectangle. Quads are rebuilt on every draw, and a draw takes from the vertex buffer only the vertices of
// the quads it writes; the vertex regions grow only when the text outgrows them. Depends on: TextFormat,
// BitMapFont, Renderer, VertexBuffer, Clock.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Clock.h"
#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/Text/ShapedLine.h"
#include "Tessam/Graphics/Text/TextFormat.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <vector>

class ITexture;

class TextBox : public TextFormat, public Renderable {
public:
    TextBox();
    TextBox(const TextBox& other);
    TextBox& operator=(const TextBox& other);
    ~TextBox() override;

    void SetFont(Font* font) override;
    void SetText(const wchar_t* text) override;
    void Draw(Renderer* renderer) override;

    void SetVertexBuffer(VertexBuffer* vb);
    VertexBuffer* GetVertexBuffer() const { return m_vb; }
    void SetShader(i32 preset) { m_shader = preset; }
    i32 GetShader() const { return m_shader; }
    void SetTextColor(u32 argb) { m_textColor = argb; }
    u32 GetTextColor() const { return m_textColor; }
    void SetAlpha(f32 alpha) { m_alpha = alpha; }
    f32 GetAlpha() const { return m_alpha; }
    void SetScale(f32 scale) { m_scale = scale; }
    f32 GetScale() const { return m_scale; }
    void SetPixelSnap(bool snap) { m_pixelSnap = snap; }
    void SetTransform(const Transform& transform) { m_transform = transform; }
    const Transform& GetTransform() const { return m_transform; }
    void SetPosition(const Vector<float, 3>& position);
    void GetPosition(Vector<float, 3>& out) const;

    // Features the game leaves off.
    void SetEllipsis(bool on) { m_ellipsis = on; }
    // first -1: from the text's start; count -1: to its end.
    void SetUnderline(bool on, i32 first = -1, i32 count = -1);
    void SetUnderlineColor(u32 argb) { m_underlineColor = argb; }
    void SetVisibleRange(bool on, i32 first = 0, i32 last = 0);
    void SetSelection(i32 a, i32 b);
    void SetCaret(bool on) { m_caretOn = on; }
    void SetCaretTimes(f32 onSeconds, f32 offSeconds);
    void SetSelectionColors(u32 background, u32 text);
    void SetGlyphScale(f32 scale) { m_glyphScale = scale; }
    // Nothing is drawn outside the rectangle: glyph quads are cut to it (their texture coordinates
    // with them) and those wholly outside are left out. The rectangle is in the box's own
    // coordinates (those of SetBounds, before the transform), the scale drawing into it.
    void SetClipRect(bool on, i32 x, i32 y, i32 width, i32 height);
    // Marks kept on one character in a line cut with "..."; the rest are dropped before shaping.
    static constexpr i32 kMaxMarksPerCharacter = 3;

    // Width in pixels of the string set in this box's font and spacing (0 without a font).
    i32 MeasureText(const wchar_t* text) const;
    i32 GetTextWidth() const;
    i32 GetTextHeight() const;
    // One entry per character of the text: the top-left of its glyph quad after the transform
    // (without the scale); characters that got no place come last as (0, 0, 0).
    void GetCharacterPositions(Array<Vector<float, 3>>& out) const;

    // The box after the transform, and the extent of the glyph quads the last draw wrote (false
    // when it wrote none): what layout checks compare.
    void GetBoxExtent(Vector<float, 3>& min, Vector<float, 3>& max) const;
    bool GetDrawnExtent(Vector<float, 3>& min, Vector<float, 3>& max) const;
    // Layout checks: called at the end of every text box's draw (main thread; null: none).
    typedef void (*DrawObserver)(const TextBox& box, const Renderer* renderer, void* context);
    static void SetDrawObserver(DrawObserver observer, void* context);
    bool GetEllipsis() const { return m_ellipsis; }

    // What the last draw wrote.
    i32 GetGlyphQuadCount() const { return m_quadTextures.GetCount(); }
    i32 GetGlyphQuadShader(i32 k) const { return m_quadShaders[k]; }
    ITexture* GetGlyphQuadTexture(i32 k) const { return m_quadTextures[k]; }
    i32 GetSelectionQuadCount() const { return m_selectionQuads; }
    i32 GetUnderlineQuadCount() const { return m_underlineQuads; }
    bool IsCaretShown() const { return m_caretShown; }
    const VertexBufferMap& GetGlyphMap() const { return m_glyphMap; }
    const VertexBufferMap& GetSelectionMap() const { return m_selectionMap; }
    const VertexBufferMap& GetUnderlineMap() const { return m_underlineMap; }

private:
    struct Placement {
        f32 pivotX, pivotY;
        f32 x0;
        f32 firstBaseline;
        f32 lineStep;
    };

    Placement Place(i32 lineCount) const;
    i32 MeasureRange(const wchar_t* chars, i32 count) const;
    // Natural width of count characters (advances, spacing and kerning between them) and the
    // number of stretchable spaces among all but the last.
    f32 LineWidth(const wchar_t* chars, i32 count, i32* spaces) const;
    // Horizontal start and the extra advance of each space for a line of the given width.
    void LineStart(f32 lineWidth, i32 spaces, f32 x0, f32* startX, f32* extra) const;
    // Glyph and advance of character j of a line (into the per-line caches); 1 for a space
    // that justify stretches.
    i32 MeasureChar(const Font* font, const wchar_t* chars, i32 j, i32 count, f32 spacing, f32* width);
    void BuildLine(const wchar_t* chars, i32 first, i32 count, f32 x0, f32 baseline, const Placement& at);
    // A line with characters the font lacks: shaped, its outlines drawn before its glyphs.
    void BuildShapedLine(BitMapFont* font, const wchar_t* chars, i32 count, f32 x0, f32 baseline,
                         const Placement& at);
    // The shaped line, kept while the text, the room and the font stay (laid out again while the
    // installed faces are not listed yet).
    const ShapedLayout& ShapedFor(BitMapFont* font, const wchar_t* chars, i32 count);
    // A line cut with "..." cut first to what its room can show: at most one character or mark a
    // narrowest glyph's width of the room, plus "..." where characters were left out, and no more
    // than kMaxMarksPerCharacter marks on a character. chars then points at the kept copy.
    i32 BoundToRoom(const wchar_t*& chars, i32 count);
    // The corners cut to the clip rectangle with their texture coordinates (uv may be null);
    // false when nothing of the quad is left.
    bool ClipQuad(f32& x0, f32& y0, f32& x1, f32& y1, f32* uv) const;
    // Scale about the anchor.
    f32 ScaledX(f32 x, const Placement& at) const { return at.pivotX + m_scale * (x - at.pivotX); }
    f32 ScaledY(f32 y, const Placement& at) const { return at.pivotY + m_scale * (y - at.pivotY); }
    // The glyph quads of the text, gathered before their vertices are taken from the buffer.
    struct PendingQuad {
        f32 x0, y0, x1, y1;  // after the scale and the clip
        f32 uv[4];
        u32 rgb, alpha;
        ITexture* texture;
        i32 shader;
    };
    // Takes the vertices of the gathered quads from the buffer (what fits) and writes them.
    void WritePending();
    // A line of a cut text that the clip rectangle leaves nothing of: not laid out at all.
    bool LineClippedAway(f32 baseline, const Placement& at) const;
    // One glyph quad, its top-left at the pen plus the glyph's offset.
    void WriteGlyph(const Glyph* g, f32 penX, f32 penY, u32 rgb, i32 shader, u32 alpha, const Placement& at);
    // Corners (x0, y0) - (x1, y1) before the scale, in the order top-left, top-right,
    // bottom-left, bottom-right.
    void WriteQuad(VertexBufferMap& map, i32 quad, f32 x0, f32 y0, f32 x1, f32 y1, const f32* uv, u32 rgb,
                   u32 alpha, const Placement& at);
    // The same with corners already scaled.
    void WriteScaledQuad(VertexBufferMap& map, i32 quad, f32 x0, f32 y0, f32 x1, f32 y1, const f32* uv,
                         u32 rgb, u32 alpha);
    void Snap(f32& value) const;
    bool EnsureMap(VertexBufferMap& map, i32& allocated, i32 need);
    void ReleaseMaps();

    VertexBuffer* m_vb;
    VertexBufferMap m_underlineMap;
    VertexBufferMap m_selectionMap;
    VertexBufferMap m_glyphMap;
    Transform m_transform;
    bool m_pixelSnap;
    bool m_ellipsis;
    bool m_underlineOn;
    i32 m_underlineFirst, m_underlineCount;
    i32 m_underlineQuads;
    u32 m_underlineColor;
    bool m_visibleRangeOn;
    i32 m_visibleFirst, m_visibleLast;
    i32 m_selectionA;
    bool m_caretOn;
    bool m_caretShown;
    i32 m_selectionB;
    f32 m_caretOnTime, m_caretOffTime, m_caretBlink;
    f32 m_scrollX;
    f32 m_alpha;
    f32 m_scale;
    f32 m_glyphScale;
    i32 m_underlineAllocated, m_selectionAllocated, m_glyphAllocated;
    bool m_fitReported;  // the "does not fit" line is printed once a box
    i32 m_shader;
    i32 m_selectionQuads;
    Array<i32> m_quadShaders;
    Array<ITexture*> m_quadTextures;
    u32 m_textColor;
    u32 m_selectionColor;
    u32 m_selectedTextColor;
    i32 m_clip[4];
    bool m_clipOn;
    CTimer<CLK_MACH> m_timer;
    // The caret quad waits until every selection quad is written.
    bool m_caretPending;
    f32 m_caretRect[4];
    CString<wchar_t> m_scratch;
    ShapedLayout m_shaped;
    std::vector<wchar_t> m_shapedText;
    const Font* m_shapedFont = nullptr;
    f32 m_shapedRoom = -1.0f;  // the width it was cut to; negative: not cut
    f32 m_shapedSpacing = 0.0f;
    std::vector<PendingQuad> m_pending;
    std::vector<wchar_t> m_bounded;
    Array<const Glyph*> m_lineGlyphs;
    Array<f32> m_lineWidths;
};
