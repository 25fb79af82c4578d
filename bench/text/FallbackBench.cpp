// Names drawn at run time: a page laying out 100 characters its font lacks (kanji, then hangul),
// each a new glyph drawn from the installed faces, as the friends page does on the thread that
// lays it out; and one new character alone. The glyphs go onto CPU pages (no texture upload),
// so the figures are the look-up, the drawing and the outline; the allocator is set as the
// game sets it.
#include "BenchGoal.h"
#include "Tessam/Graphics/Text/FallbackGlyphs.h"
#include "Tessam/Platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Every page's wall time, kanji and hangul, for the goals printed after the runs.
std::vector<double> gPageMs[2];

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
        const auto start = std::chrono::steady_clock::now();
        {
            FallbackGlyphs::Batch page;
            for (u32 c = first; c < first + kNames; ++c)
                benchmark::DoNotOptimize(glyphs->Get(c));
        }
        const auto end = std::chrono::steady_clock::now();
        state.PauseTiming();
        pages->push_back(std::chrono::duration<double, std::milli>(end - start).count());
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

int main(int argc, char** argv) {
    Memory_SetGamePolicy();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gPageMs[0].empty())
        BenchGoal("a page of 100 new kanji (median)", Median(gPageMs[0]), 60, " ms");
    if (!gPageMs[1].empty())
        BenchGoal("a page of 100 new hangul (median)", Median(gPageMs[1]), 60, " ms");
    return 0;
}
