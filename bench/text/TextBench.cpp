// Text layout and glyph quads for a 1,000-character paragraph, Latin and Japanese, with a font
// the size of the game's (about 330 glyphs and 700 kerning pairs). Quads go into a vertex
// buffer in main memory, so the figures are the CPU side only.
#include "FontFile.h"
#include "TextTestSupport.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Graphics/Text/BitMapFont.h"
#include "Tessam/Graphics/Text/TextBox.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The ASCII source ends in a space, so repeated copies stay separate words for the word-wrap
// layout.
const wchar_t kLatinWords[] =
    L"The skater rides the ramp before a roaring crowd, flips twice and lands perfectly. ";
// Setup also gives every character of this sentence its own glyph, so the Japanese benchmarks lay
// out real glyphs.
const wchar_t kJapanese[] = L"スケーターはランプを滑り、観客の前で「完璧な着地」を決めた。歓声が上がる！";

// Repeats the source until it reaches at least 1000 characters, then cuts it to exactly 1000.
// Every benchmark then handles the same count, and per_char figures compare directly. The cut may
// fall inside a word or a sentence.
std::wstring Paragraph(const wchar_t* source) {
    std::wstring s;
    while (s.size() < 1000)
        s += source;
    s.resize(1000);
    return s;
}

// Builds the font as a file image in memory and loads it through LoadFromMemory, so the font the
// benchmarks lay out has passed through the same loader as a font file.
struct Setup {
    Setup() {
        fontfile::Font f;
        f.sizeA = f.sizeB = 38;
        f.ascent = 42;
        f.descent = -15;
        f.lineAdvance = 44;
        std::u32string chars;
        // Printable ASCII, codes 32 to 126: 95 characters.
        for (char32_t c = 32; c < 127; ++c)
            chars += c;
        for (const wchar_t* p = kJapanese; *p; ++p)
            chars += static_cast<char32_t>(*p);
        // Pads the set with consecutive codes from 0x4E00 until it holds 330 characters.
        for (char32_t c = 0x4E00; chars.size() < 330; ++c)
            chars += c;
        for (char32_t c : chars) {
            fontfile::Glyph g;
            g.code = static_cast<uint16_t>(c);
            g.uv[2] = g.uv[3] = 0.03f;
            g.box[0] = g.box[1] = 30;
            g.box[3] = -33;
            // Codes below 0x3000 (the ASCII part) get 20 in metrics[2]; the Japanese and padding
            // glyphs get 38, the font's size.
            g.metrics[2] = c < 0x3000 ? 20 : 38;
            f.glyphs.push_back(g);
        }
        // Pairs an upper-case first letter with a lower-case second. The key holds the first code
        // in the high 16 bits, so 'A','v' packs to 0x00410076. 26 × 26 gives 676 pairs, fewer than
        // 700, so the size check never stops the loop.
        for (char32_t a = 'A'; a <= 'Z'; ++a)
            for (char32_t b = 'a'; b <= 'z'; ++b)
                if (f.kerning.size() < 700)
                    f.kerning.push_back({static_cast<uint32_t>((a << 16) | b), -1.0f});
        std::vector<uint8_t> file = fontfile::Write(f);
        font = new BitMapFont("bench", &texture);
        font->LoadFromMemory(file.data(), static_cast<i32>(file.size()));
    }
    // Members are initialised before the constructor body runs, so &texture is already valid when
    // the body passes it to BitMapFont.
    FakeTexture texture{"bench", 1024, 1024};
    BitMapFont* font;
};

// A function-local static, built on its first call. Layout and LayoutAndQuads call it before their
// timed loops, so building the font is never timed.
Setup& Shared() {
    static Setup setup;
    return setup;
}

// Items processed are iterations times characters. The invariant-rate counter, inverted, reports
// time per character instead of characters per second.
void Count(benchmark::State& state, size_t chars) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * chars));
    state.counters["per_char"] =
        benchmark::Counter(static_cast<double>(chars),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Layout only: SetText on a TextFormat lays out the text again on every iteration, and nothing is
// drawn.
void Layout(benchmark::State& state, const wchar_t* source) {
    std::wstring text = Paragraph(source);
    TextFormat format;
    format.SetFont(Shared().font);
    format.SetBounds(0, 0, 600, 2000);
    format.SetAlignment(TEXTALIGN_WORDWRAP | TEXTALIGN_TOP | TEXTALIGN_LEFT);
    for (auto _ : state) {
        format.SetText(text.c_str());
        benchmark::DoNotOptimize(format.GetLineCount());
    }
    Count(state, text.size());
}

// Same text as Layout, but through a TextBox whose Draw also writes glyph quads into a main-memory
// vertex buffer, so the difference from Layout is the cost of the quads.
void LayoutAndQuads(benchmark::State& state, const wchar_t* source) {
    std::wstring text = Paragraph(source);
    MemoryVertexBuffer vb(8192);
    TextBox box;
    box.SetVertexBuffer(&vb);
    box.SetFont(Shared().font);
    box.SetBounds(0, 0, 600, 2000);
    box.SetAlignment(TEXTALIGN_WORDWRAP | TEXTALIGN_CENTER | TEXTALIGN_MIDDLE);
    for (auto _ : state) {
        box.SetText(text.c_str());
        box.Draw(nullptr);
        benchmark::DoNotOptimize(box.GetGlyphQuadCount());
    }
    Count(state, text.size());
}

void BM_LayoutLatin(benchmark::State& state) {
    Layout(state, kLatinWords);
}
void BM_LayoutJapanese(benchmark::State& state) {
    Layout(state, kJapanese);
}
void BM_LayoutAndQuadsLatin(benchmark::State& state) {
    LayoutAndQuads(state, kLatinWords);
}
void BM_LayoutAndQuadsJapanese(benchmark::State& state) {
    LayoutAndQuads(state, kJapanese);
}

}  // namespace

BENCHMARK(BM_LayoutLatin);
BENCHMARK(BM_LayoutJapanese);
BENCHMARK(BM_LayoutAndQuadsLatin);
BENCHMARK(BM_LayoutAndQuadsJapanese);
BENCHMARK_MAIN();
