// Engine containers against the standard library's: Array and ArrayFixed pushes against
// std::vector. Prints Google Benchmark's table, then engine/std time ratios (below 1: ours is
// faster). The HashMap is measured at the game's own map sizes by bench_core_hashmap.
// Run: build-*/bench/core/bench_core_containers [--benchmark_repetitions=5]
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Vertex {
    f32 x, y, z, u, v;
    u32 colour;
};

// Each iteration builds a fresh array from empty, so the timing covers every growth step and the
// release at the end of the scope; passing the data pointer to DoNotOptimize keeps the pushes from
// being optimized away.
void EngineArrayPush(benchmark::State& state) {
    for (auto _ : state) {
        Array<Vertex> a;
        for (i64 i = 0; i < state.range(0); ++i)
            a.Add(Vertex{f32(i), 0, 0, 0, 0, u32(i)});
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The std counterpart of EngineArrayPush, with the same element values and the same count, so the
// two times compare like for like.
void StdArrayPush(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Vertex> a;
        for (i64 i = 0; i < state.range(0); ++i)
            a.push_back(Vertex{f32(i), 0, 0, 0, 0, u32(i)});
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void EngineArrayFixedPush(benchmark::State& state) {
    for (auto _ : state) {
        ArrayFixed<Vertex> a;
        for (i64 i = 0; i < state.range(0); ++i)
            a.Add(Vertex{f32(i), 0, 0, 0, 0, u32(i)});
        benchmark::DoNotOptimize(&a[0]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Same test as above, one std figure per engine figure keeps the ratio table simple.
void StdArrayFixedPush(benchmark::State& state) {
    StdArrayPush(state);
}

// Records a time per run name while the usual console table is printed, then pairs each engine
// case with its std case.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the case; otherwise the single run.
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            // Once a median has been recorded for a name, a later single run of that name cannot
            // overwrite it.
            if (r.run_type == Run::RT_Iteration && !medians.count(r.run_name.str()))
                times[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times[r.run_name.str()] = r.GetAdjustedRealTime();
                medians.insert(r.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        std::printf("\n%-36s %12s %12s %8s\n", "case", "engine ns", "std ns", "ratio");
        for (const auto& [name, engine] : times) {
            size_t at = name.find("/engine/");
            if (at == std::string::npos)
                continue;
            // Skipping the 8 characters of "/engine/" turns "ArrayPush/engine/64" into
            // "ArrayPush/std/64"; an engine case without a std partner is left out.
            std::string other = name.substr(0, at) + "/std/" + name.substr(at + 8);
            auto it = times.find(other);
            if (it == times.end())
                continue;
            std::printf("%-36s %12.0f %12.0f %8.2f\n",
                        (name.substr(0, at) + "/" + name.substr(at + 8)).c_str(), engine, it->second,
                        engine / it->second);
        }
    }

private:
    // Adjusted real time per run name, in the run's own time unit; the map keeps the names sorted,
    // so the table is printed in name order.
    std::map<std::string, double> times;
    // Names whose median is already in times.
    std::set<std::string> medians;
};

// Registers an engine and a std case for each size, with names that differ only in "/engine" and
// "/std", which PrintRatios relies on to pair them.
void Register(const char* name, void (*engine)(benchmark::State&), void (*std)(benchmark::State&),
              std::initializer_list<i64> sizes) {
    for (i64 n : sizes) {
        benchmark::RegisterBenchmark((std::string(name) + "/engine").c_str(), engine)->Arg(n);
        benchmark::RegisterBenchmark((std::string(name) + "/std").c_str(), std)->Arg(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register("ArrayPush", EngineArrayPush, StdArrayPush, {64, 4096, 65536});
    Register("ArrayFixedPush", EngineArrayFixedPush, StdArrayFixedPush, {64, 4096, 65536});

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed only after every benchmark has run, because a ratio needs both sides of a pair.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
