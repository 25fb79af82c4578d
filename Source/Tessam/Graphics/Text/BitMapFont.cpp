// Bitmap fonts: the .psg reader, glyph look-up and kerning.
#include "Tessam/Graphics/Text/BitMapFont.h"

#include "Tessam/ByteOrder.h"
#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// What is left of the stream, in a malloc'd buffer (free it); null when fewer than
// `least` bytes are left or memory runs out.
u8* ReadRest(IIOStream* stream, i32 least, i32* got) {
    *got = 0;
    i32 size = stream->GetSize() - stream->Tell();
    if (size < least || size < 1)
        return nullptr;
    u8* data = static_cast<u8*>(std::malloc(static_cast<size_t>(size)));
    if (data)
        *got = static_cast<i32>(stream->Read(data, static_cast<u32>(size)));
    return data;
}

void ZeroGlyph(Glyph& g) {
    std::memset(&g, 0, sizeof(g));
    g.texture = nullptr;
    g.flag = 1;
    g.extra = -1;
}

}  // namespace

i32 NextPowerOfTwo(i32 v) {
    i32 p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

BitMapFont::BitMapFont(const char* name, ITexture* texture) : Font(name), m_texture(texture) {
    std::memset(&m_metrics, 0, sizeof(m_metrics));
    m_metrics.reserved = -1;
    m_metrics.justifyThreshold = 0.75f;
}

BitMapFont::~BitMapFont() {
    FreeGlyphs();
}

void BitMapFont::FreeGlyphs() {
    for (i32 i = 0; i < m_glyphs.GetCount(); ++i)
        delete m_glyphs[i];
    m_glyphs.Clear();
}

bool BitMapFont::Load(IIOStream* stream) {
    if (!stream)
        return false;
    i32 got = 0;
    u8* data = ReadRest(stream, 1, &got);
    if (!data)
        return false;
    bool ok = LoadFromMemory(data, got);
    std::free(data);
    return ok;
}

bool BitMapFont::LoadFromMemory(const u8* data, i32 size) {
    if (!data || size < PSG_HEADER_SIZE || !m_texture)
        return false;
    i32 sizeA = static_cast<i32>(ReadLE32(data + 4));
    i32 sizeB = static_cast<i32>(ReadLE32(data + 8));
    i32 count = static_cast<i32>(ReadLE32(data + 12));
    if (sizeA < 1 || sizeB < 1)
        return false;
    // A count the data cannot hold is a damaged file: keep the font empty rather than half-read.
    if (count < 0 || static_cast<i64>(count) * PSG_GLYPH_SIZE > static_cast<i64>(size - PSG_HEADER_SIZE))
        return false;

    FreeGlyphs();
    m_metrics.sizeA = sizeA;
    m_metrics.sizeB = sizeB;
    f32* fields = &m_metrics.ascent;
    for (i32 i = 0; i < 10; ++i)
        fields[i] = ReadLEF32(data + 20 + 4 * i);

    // The glyphs sorted by code, one per code, looked up by halving: a font's codes are spread
    // over the whole plane (a Japanese one's up to U+FFxx), so a table indexed by code would be
    // mostly empty slots, half a megabyte of them for each such font.
    std::vector<Glyph*> glyphs;
    glyphs.reserve(static_cast<size_t>(count));
    const u8* record = data + PSG_HEADER_SIZE;
    for (i32 n = 0; n < count; ++n, record += PSG_GLYPH_SIZE) {
        Glyph* g = new Glyph;
        g->texture = m_texture;
        g->code = static_cast<i32>(ReadLE16(record));
        g->flag = 1;
        g->extra = static_cast<i32>(ReadLE32(record + 4));
        for (i32 i = 0; i < 4; ++i) {
            g->uv[i] = ReadLEF32(record + 8 + 4 * i);
            g->box[i] = ReadLEF32(record + 24 + 4 * i);
            g->metrics[i] = ReadLEF32(record + 40 + 4 * i);
        }
        glyphs.push_back(g);
    }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph* a, const Glyph* b) { return a->code < b->code; });
    // Character 0 and every character without a glyph of its own draw and advance nothing: the
    // empty glyph goes first, in place of any record of code 0.
    Glyph* empty = new Glyph;
    ZeroGlyph(*empty);
    std::vector<Glyph*> kept = {empty};
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const bool later = i + 1 < glyphs.size() && glyphs[i + 1]->code == glyphs[i]->code;
        if (later || glyphs[i]->code == 0)
            delete glyphs[i];  // a later record of the same code wins
        else
            kept.push_back(glyphs[i]);
    }
    m_glyphs.SetCount(static_cast<i32>(kept.size()));
    for (i32 i = 0; i < m_glyphs.GetCount(); ++i)
        m_glyphs[i] = kept[static_cast<size_t>(i)];

    i32 at = PSG_HEADER_SIZE + count * PSG_GLYPH_SIZE;
    if (!ReadKerning(data + at, size - at)) {
        // A kerning count the data cannot hold is a damaged file like any other: refused whole.
        FreeGlyphs();
        return false;
    }

    return true;
}

bool BitMapFont::LoadKerning(IIOStream* stream) {
    m_kerning.RemoveAll();
    m_kerningIndex.RemoveAll();
    if (!stream)
        return false;
    if (stream->GetSize() - stream->Tell() < 4)
        return true;  // no table at all: no pairs
    i32 got = 0;
    u8* data = ReadRest(stream, 4, &got);
    if (!data)
        return false;
    bool ok = ReadKerning(data, got);
    std::free(data);
    return ok;
}

bool BitMapFont::ReadKerning(const u8* data, i32 size) {
    m_kerning.RemoveAll();
    m_kerningIndex.RemoveAll();
    if (size < 4)
        return true;  // no table at all: no pairs
    u32 count = ReadLE32(data);
    if (static_cast<u64>(count) * 8 > static_cast<u64>(size - 4))
        return false;
    for (u32 i = 0; i < count; ++i) {
        KerningPair pair;
        pair.key = ReadLE32(data + 4 + 8 * i);
        pair.amount = ReadLEF32(data + 8 + 8 * i);
        m_kerning.Add(pair);
    }
    IndexKerning();
    return true;
}

void BitMapFont::IndexKerning() {
    // Insertion into a sorted array: fonts have at most a few thousand pairs, loaded once.
    m_kerningIndex.RemoveAll();
    m_kerningIndex.Reserve(m_kerning.GetCount());
    m_kerningFirst.RemoveAll();
    m_kerningSecond.RemoveAll();
    if (m_kerning.GetCount() > 0) {
        m_kerningFirst.SetCount(65536 / 32);
        m_kerningSecond.SetCount(65536 / 32);
    }
    for (i32 i = 0; i < m_kerning.GetCount(); ++i) {
        const KerningPair& pair = m_kerning[i];
        u32 high = pair.key >> 16;
        m_kerningFirst[static_cast<i32>(high / 32)] |= 1u << (high % 32);
        if (high == 0)
            m_kerningSecond[static_cast<i32>(pair.key / 32)] |= 1u << (pair.key % 32);
        i32 lo = 0, hi = m_kerningIndex.GetCount();
        while (lo < hi) {
            i32 mid = (lo + hi) / 2;
            if (m_kerningIndex[mid].key < pair.key)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < m_kerningIndex.GetCount() && m_kerningIndex[lo].key == pair.key)
            m_kerningIndex[lo].amount += pair.amount;
        else
            m_kerningIndex.InsertAt(lo, pair);
    }
}

f32 BitMapFont::KerningFor(u32 key) const {
    i32 lo = 0, hi = m_kerningIndex.GetCount() - 1;
    while (lo <= hi) {
        i32 mid = (lo + hi) / 2;
        u32 k = m_kerningIndex[mid].key;
        if (k == key)
            return m_kerningIndex[mid].amount;
        if (k < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0.0f;
}

f32 BitMapFont::GetKerning(u32 first, u32 second) const {
    if (m_kerningIndex.IsEmpty() || first > 0xFFFF || second > 0xFFFF)
        return 0.0f;
    // Every pair whose key is one of the three forms counts once, also when forms coincide.
    u32 k1 = first << 16, k2 = (first << 16) | second, k3 = second;
    // Most characters start no pair and end no "anything then this" pair: two bit tests.
    f32 sum = 0.0f;
    if (m_kerningFirst[static_cast<i32>(first / 32)] & (1u << (first % 32))) {
        sum += KerningFor(k1);
        if (k2 != k1)
            sum += KerningFor(k2);
    }
    if ((k3 != k1 && k3 != k2) && (m_kerningSecond[static_cast<i32>(second / 32)] & (1u << (second % 32))))
        sum += KerningFor(k3);
    return sum;
}

const Glyph* BitMapFont::GetGlyph(u32 character) const {
    if (m_glyphs.IsEmpty())
        return nullptr;
    if (const Glyph* own = GetOwnGlyph(character))
        return own;
    if (m_fallback) {
        const Glyph* g = m_fallback->Get(character);
        if (g)
            return g;
    }
    return m_glyphs[0];
}

const Glyph* BitMapFont::GetOwnGlyph(u32 character) const {
    // Codes are 16-bit: a character outside the plane has no glyph of the file's own.
    if (character >= 1 && character <= 0xFFFF) {
        i32 lo = 1, hi = m_glyphs.GetCount();
        while (lo < hi) {
            const i32 mid = lo + (hi - lo) / 2;
            if (static_cast<u32>(m_glyphs[mid]->code) < character)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < m_glyphs.GetCount() && static_cast<u32>(m_glyphs[lo]->code) == character)
            return m_glyphs[lo];
    }
    return nullptr;
}

void BitMapFont::EnableFallback(i32 pixelHeight, i32 outline) {
    m_fallback = std::make_unique<FallbackGlyphs>(pixelHeight, outline);
}

void BitMapFont::SetSpacing(f32 charSpacing, f32 lineSpacing) {
    m_metrics.charSpacing = charSpacing;
    m_metrics.lineSpacing = lineSpacing;
}

void BitMapFont::SetCharSpacing(f32 spacing) {
    m_metrics.charSpacing = spacing;
}

void BitMapFont::SetLineSpacing(f32 spacing) {
    m_metrics.lineSpacing = spacing;
}

void BitMapFont::SetTextureRegion(i32 x, i32 y, i32 width, i32 height) {
    if (!m_texture)
        return;
    f32 tw = static_cast<f32>(m_texture->GetWidth());
    f32 th = static_cast<f32>(m_texture->GetHeight());
    if (tw <= 0.0f || th <= 0.0f)
        return;
    for (i32 i = 0; i < m_glyphs.GetCount(); ++i) {
        Glyph* g = m_glyphs[i];
        if (!g || !g->texture)
            continue;
        for (i32 k = 0; k < 4; k += 2) {
            g->uv[k] = static_cast<f32>(x) / tw + g->uv[k] * static_cast<f32>(width) / tw;
            g->uv[k + 1] = static_cast<f32>(y) / th + g->uv[k + 1] * static_cast<f32>(height) / th;
        }
    }
}
