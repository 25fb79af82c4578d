// Names drawn at run time: a page laying out 100 characters its font lacks (kanji, then hangul),
// each a new glyph drawn from the installed faces; a page of 100 names shaped as the friends
// page lays them out (each with a new kanji or hangul, and names in ten scripts); and one new
// character alone. The glyphs go onto CPU pages (no texture upload), so the figures are the
// shaping, the drawing and the outline; the allocator is set as the game sets it. A page is
// timed in processor time (all the process's threads), which a loaded machine does not stretch.
#include "BenchGoal.h"
#include "Platform/Text/GlyphRasterizer.h"
#include "TextTestSupport.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Graphics/Text/ShapedLine.h"
#include "Tessam/Platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every page's processor time: kanji, hangul, kanji names, hangul names, names in ten scripts.
std::vector<double> gPageMs[5];

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr u32 kNames = 100;
constexpr i32 kEm = 38, kOutline = 3;  // the names' font in the game

// Fresh glyphs every round: each round's characters are new to the fallback, and the faces are
// opened anew for the page (the last batch of the previous round closed them).
void PageOfNewCharacters(benchmark::State& state, u32 first, std::vector<double>* pages) {
    for (auto _ : state) {
        state.PauseTiming();
        auto glyphs = std::make_unique<FallbackGlyphs>(kEm, kOutline);
        state.ResumeTiming();
        const double start = CpuMs();
        {
            FallbackGlyphs::Batch page;
            for (u32 c = first; c < first + kNames; ++c)
                benchmark::DoNotOptimize(glyphs->Get(c));
        }
        const double end = CpuMs();
        state.PauseTiming();
        pages->push_back(end - start);
        if (glyphs->GetGlyphCount() != static_cast<i32>(kNames))
            state.SkipWithError("a character was not drawn from a face");
        glyphs.reset();
        state.ResumeTiming();
    }
    state.counters["per_glyph"] =
        benchmark::Counter(static_cast<double>(kNames),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PageOf100NewKanji(benchmark::State& state) {
    PageOfNewCharacters(state, 0x4E00, &gPageMs[0]);
}
void BM_PageOf100NewHangul(benchmark::State& state) {
    PageOfNewCharacters(state, 0xAC00, &gPageMs[1]);
}

// A page of 100 names laid out as the friends page lays them out: bidirectional order and
// shaping over the installed faces, each glyph new to the fallback.
void PageOfNames(benchmark::State& state, const std::vector<std::u32string>& names,
                 std::vector<double>* pages) {
    FakeTexture texture{"t", 256, 256};
    for (auto _ : state) {
        state.PauseTiming();
        auto font = MakeTestFont(&texture, U"AB");
        font->EnableFallback(kEm, kOutline);
        state.ResumeTiming();
        const double start = CpuMs();
        {
            FallbackGlyphs::Batch page;
            ShapedLayout layout;
            for (const std::u32string& name : names) {
                ShapeLine(font.get(), 0.0f, reinterpret_cast<const wchar_t*>(name.data()),
                          static_cast<i32>(name.size()), &layout);
                benchmark::DoNotOptimize(layout.width);
            }
        }
        const double end = CpuMs();
        state.PauseTiming();
        pages->push_back(end - start);
        font.reset();
        state.ResumeTiming();
    }
}

// 100 names of a family name and a given name, each with a character no name before it had.
std::vector<std::u32string> NewNames(const std::u32string& family, char32_t first) {
    std::vector<std::u32string> names;
    for (u32 i = 0; i < kNames; ++i)
        names.push_back(family + U" " + static_cast<char32_t>(first + i) + family.substr(0, 1));
    return names;
}

// Ten names in each of ten scripts.
std::vector<std::u32string> TenScripts() {
    const std::u32string scripts[] = {
        U"Åsa Öberg-Núñez", U"Νίκος Παπαδάκης", U"Иван Петров", U"山田 花子", U"김 민준",
        U"דוד לוי",         U"محمد علي",        U"क्षितिज शर्मा", U"สมศักดิ์ ใจดี", U"やまか\u3099た はなこ",
    };
    std::vector<std::u32string> names;
    for (int copy = 0; copy < 10; ++copy)
        for (const std::u32string& name : scripts)
            names.push_back(name);
    return names;
}

void BM_PageOf100NewKanjiNames(benchmark::State& state) {
    PageOfNames(state, NewNames(U"山田", 0x4E00), &gPageMs[2]);
}
void BM_PageOf100NewHangulNames(benchmark::State& state) {
    PageOfNames(state, NewNames(U"김민", 0xAC00), &gPageMs[3]);
}
void BM_PageOf100NamesInTenScripts(benchmark::State& state) {
    PageOfNames(state, TenScripts(), &gPageMs[4]);
}

// One new character outside a page's batch: the faces are opened for it and closed after.
void BM_OneNewCharacterAlone(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto glyphs = std::make_unique<FallbackGlyphs>(kEm, kOutline);
        state.ResumeTiming();
        benchmark::DoNotOptimize(glyphs->Get(0x82B1));
        state.PauseTiming();
        glyphs.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_PageOf100NewKanji)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOf100NewHangul)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneNewCharacterAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOf100NewKanjiNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOf100NewHangulNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOf100NamesInTenScripts)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    Memory_SetGamePolicy();
    // Fontconfig answers on a thread of its own, as at the game's launch: the pages start after.
    while (!plat::GlyphRasterizer_Ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* const pages[] = {"a page of 100 new kanji", "a page of 100 new hangul",
                                 "a page of 100 names with new kanji", "a page of 100 names with new hangul",
                                 "a page of 100 names in ten scripts"};
    for (int i = 0; i < 5; ++i)
        if (!gPageMs[i].empty())
            BenchGoal(std::string(pages[i]) + " (median, processor time)", Median(gPageMs[i]), 60, " ms");
    return 0;
}
