// BitMapFont: glyph images in one texture plus the font data file (".psg") that places them.
//
// The data file, little-endian: a 60-byte header (sizeA, sizeB, glyph count at 4, 8, 12; the
// ten float metrics from 20), glyph records of 56 bytes (u16 code, u16 unused, i32 extra,
// uv[4], box[4], metrics[4]), then the kerning table (u32 count, count x {u32 key, f32}).
// Every count is checked against the data: a file whose glyph count or kerning count lies is
// damaged and refused whole (the font stays empty and the font maker makes nothing). A file
// that ends right after its glyphs has no kerning table, which is not an error.
// Depends on: Font, streams, ArrayFixed.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Graphics/Text/Font.h"

#include <memory>

class IIOStream;

enum {
    PSG_HEADER_SIZE = 60,
    PSG_GLYPH_SIZE = 56,
};

class BitMapFont : public Font {
public:
    BitMapFont(const char* name, ITexture* texture);
    ~BitMapFont() override;

    // Reads the whole stream as a font data file. False when it was refused or cut short.
    bool Load(IIOStream* stream);
    bool LoadFromMemory(const u8* data, i32 size);
    // Reads the kerning table at the stream's position.
    bool LoadKerning(IIOStream* stream);

    void SetSpacing(f32 charSpacing, f32 lineSpacing) override;
    void SetCharSpacing(f32 spacing) override;
    void SetLineSpacing(f32 spacing) override;
    const FontMetrics* GetMetrics() const override { return &m_metrics; }
    f32 GetKerning(u32 first, u32 second) const override;
    // A character without a glyph of its own gets the empty glyph, or with the fallback on, one
    // drawn from the installed faces (FallbackGlyphs; whitespace and controls stay empty).
    const Glyph* GetGlyph(u32 character) const override;
    // The font's own glyph of the character; null where the file has none.
    const Glyph* GetOwnGlyph(u32 character) const;
    // Characters the font does not hold are drawn at run time, pixelHeight to the em, outlined.
    void EnableFallback(i32 pixelHeight, i32 outline);
    // Null while the fallback is off.
    const FallbackGlyphs* GetFallback() const { return m_fallback.get(); }
    FallbackGlyphs* GetFallback() { return m_fallback.get(); }

    // Places the font's image at (x, y) of a larger texture: glyph uvs are rescaled from the
    // font's own width x height to the texture's size and shifted.
    void SetTextureRegion(i32 x, i32 y, i32 width, i32 height);

    ITexture* GetTexture() const { return m_texture; }
    const ArrayFixed<KerningPair>& GetKerningPairs() const { return m_kerning; }

private:
    BitMapFont(const BitMapFont&) = delete;
    BitMapFont& operator=(const BitMapFont&) = delete;

    void FreeGlyphs();
    bool ReadKerning(const u8* data, i32 size);
    void IndexKerning();
    f32 KerningFor(u32 key) const;

    FontMetrics m_metrics;
    Array<Glyph*> m_glyphs;  // the empty glyph (code 0), then one per code, sorted by code
    ITexture* m_texture;
    ArrayFixed<KerningPair> m_kerning;  // file order
    Array<KerningPair> m_kerningIndex;  // one entry per key, amounts summed, sorted by key
    Array<u32> m_kerningFirst;          // bit per code: some key has it as its high half
    Array<u32> m_kerningSecond;         // bit per code: a key of the "anything then this" form
    std::unique_ptr<FallbackGlyphs> m_fallback;
};

// The smallest power of two not below v (1 for v below 2).
i32 NextPowerOfTwo(i32 v);
