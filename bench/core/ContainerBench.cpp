// Engine containers against the standard library's: HashMap against std::unordered_map
// (inserts and lookups, integer and string keys), Array and ArrayFixed pushes against
// std::vector. Prints Google Benchmark's table, then engine/std time ratios (below 1: ours is
// faster).
// Run: build-*/bench/core/bench_core_containers [--benchmark_repetitions=5]
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/HashMap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::vector<u32> IntKeys(size_t n) {
    std::vector<u32> keys(n);
    u32 x = 2463534242u;
    for (auto& k : keys) {  // xorshift: spread keys, no clustering help for either side
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        k = x;
    }
    return keys;
}

std::vector<std::string> TextKeys(size_t n) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < n; ++i)
        keys.push_back("media\\ui\\sprite_" + std::to_string(i * 7919) + ".png");
    return keys;
}

// Both maps get the bucket count the engine's resource table uses, for n of about that size.
constexpr i32 kBuckets = 1024;

void EngineInsertU32(benchmark::State& state) {
    auto keys = IntKeys(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        HashMap<u32, u32> map(kBuckets);
        for (u32 k : keys)
            map.Insert(k, k);
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdInsertU32(benchmark::State& state) {
    auto keys = IntKeys(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<u32, u32> map(kBuckets);
        for (u32 k : keys)
            map[k] = k;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void EngineFindU32(benchmark::State& state) {
    auto keys = IntKeys(static_cast<size_t>(state.range(0)));
    HashMap<u32, u32> map(kBuckets);
    for (u32 k : keys)
        map.Insert(k, k);
    for (auto _ : state) {
        u32 sum = 0;
        for (u32 k : keys)
            sum += map.Get(map.Find(k));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdFindU32(benchmark::State& state) {
    auto keys = IntKeys(static_cast<size_t>(state.range(0)));
    std::unordered_map<u32, u32> map(kBuckets);
    for (u32 k : keys)
        map[k] = k;
    for (auto _ : state) {
        u32 sum = 0;
        for (u32 k : keys)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void EngineInsertText(benchmark::State& state) {
    auto keys = TextKeys(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        HashMap<CString<char>, i32> map(kBuckets);
        for (size_t i = 0; i < keys.size(); ++i)
            map.Insert(CString<char>(keys[i].c_str()), static_cast<i32>(i));
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdInsertText(benchmark::State& state) {
    auto keys = TextKeys(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::string, i32> map(kBuckets);
        for (size_t i = 0; i < keys.size(); ++i)
            map[std::string(keys[i].c_str())] = static_cast<i32>(i);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The resource loader's case: const char* keys looked up by text.
void EngineFindText(benchmark::State& state) {
    auto keys = TextKeys(static_cast<size_t>(state.range(0)));
    HashMap<const char*, i32> map(kBuckets);
    for (size_t i = 0; i < keys.size(); ++i)
        map.Insert(keys[i].c_str(), static_cast<i32>(i));
    for (auto _ : state) {
        i32 sum = 0;
        for (auto& k : keys)
            sum += map.Get(map.Find(k.c_str()));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdFindText(benchmark::State& state) {
    auto keys = TextKeys(static_cast<size_t>(state.range(0)));
    std::unordered_map<std::string_view, i32> map(kBuckets);
    for (size_t i = 0; i < keys.size(); ++i)
        map[keys[i]] = static_cast<i32>(i);
    for (auto _ : state) {
        i32 sum = 0;
        for (auto& k : keys)
            sum += map.find(std::string_view(k.c_str()))->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct Vertex {
    f32 x, y, z, u, v;
    u32 colour;
};

void EngineArrayPush(benchmark::State& state) {
    for (auto _ : state) {
        Array<Vertex> a;
        for (i64 i = 0; i < state.range(0); ++i)
            a.Add(Vertex{f32(i), 0, 0, 0, 0, u32(i)});
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the case; otherwise the single run.
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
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
    std::map<std::string, double> times;
    std::set<std::string> medians;
};

void Register(const char* name, void (*engine)(benchmark::State&), void (*std)(benchmark::State&),
              std::initializer_list<i64> sizes) {
    for (i64 n : sizes) {
        benchmark::RegisterBenchmark((std::string(name) + "/engine").c_str(), engine)->Arg(n);
        benchmark::RegisterBenchmark((std::string(name) + "/std").c_str(), std)->Arg(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register("HashMapInsertU32", EngineInsertU32, StdInsertU32, {256, 1000, 8000});
    Register("HashMapFindU32", EngineFindU32, StdFindU32, {256, 1000, 8000});
    Register("HashMapInsertText", EngineInsertText, StdInsertText, {1000});
    Register("HashMapFindText", EngineFindText, StdFindText, {1000});
    Register("ArrayPush", EngineArrayPush, StdArrayPush, {64, 4096, 65536});
    Register("ArrayFixedPush", EngineArrayFixedPush, StdArrayFixedPush, {64, 4096, 65536});

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
