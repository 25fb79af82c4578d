// The engine's HashMap against std::unordered_map at the sizes the game's maps really hold,
// each map with its own bucket count and key type (the engine's maps have a fixed bucket table
// and never rehash; the std map is given the same bucket count up front, so neither rehashes).
// Two measures a map: building it (insert every entry, free the map), and finding every entry
// and as many absent keys in a built map; each is repeated to take about a millisecond. Both
// sides return their entry count, or the sum of the values found and the absent count, which
// must agree.
// Run through the fair harness (bench/fair): interleaved, best and median, ratio engine / std.
// Run: build-*/bench/core/bench_core_hashmap [rounds]   (not run by ctest)
#include "FairBench.h"
#include "Tessam/CString.h"
#include "Tessam/HashMap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The entries a map holds in play, with its bucket count.
struct MapSize {
    const char* map;
    i32 buckets;
    i32 entries;
};

std::vector<std::string> Names(const char* prefix, i32 n, u32 salt) {
    std::vector<std::string> out;
    for (i32 i = 0; i < n; ++i)
        out.push_back(std::string(prefix) + std::to_string(i * 7919 + salt) + ".png");
    return out;
}

std::vector<u32> Ids(i32 n, u32 salt) {
    std::vector<u32> out;
    u32 x = 2463534242u ^ salt;
    for (i32 i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out.push_back(x);
    }
    return out;
}

std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Repeats of one round that make a timed run of about a millisecond.
int Repeats(i32 entries) {
    return std::max(1, 200000 / std::max(1, entries * 4));
}

template <typename EngineKey, typename StdKey, typename MakeEngine, typename MakeStd>
void Compare(const MapSize& size, int rounds, i32 count, MakeEngine engineKey, MakeStd stdKey) {
    const int repeats = Repeats(size.entries);
    char label[160];
    // Building (insert every entry, then free the map): what a map costs once.
    std::snprintf(label, sizeof label, "HashMap %-22s %4d in %4d buckets, build+free x%d: engine / std",
                  size.map, size.entries, size.buckets, repeats);
    FairBench(label, {"entries", "", "", ""})
        .Run(
            rounds,
            [&](FairStopwatch&) {
                FairOutcome out;
                for (int r = 0; r < repeats; ++r) {
                    HashMap<EngineKey, i32> map(size.buckets);
                    for (i32 i = 0; i < size.entries; ++i)
                        map.Insert(engineKey(i), i);
                    out.values[0] += static_cast<u64>(map.GetCount());
                }
                return out;
            },
            [&](FairStopwatch&) {
                FairOutcome out;
                for (int r = 0; r < repeats; ++r) {
                    std::unordered_map<StdKey, i32> map(static_cast<size_t>(size.buckets));
                    for (i32 i = 0; i < size.entries; ++i)
                        map.emplace(stdKey(i), i);
                    out.values[0] += map.size();
                }
                return out;
            });

    // Finding (every entry, and as many absent keys) in a built map: what play costs.
    HashMap<EngineKey, i32> engine(size.buckets);
    std::unordered_map<StdKey, i32> standard(static_cast<size_t>(size.buckets));
    for (i32 i = 0; i < size.entries; ++i) {
        engine.Insert(engineKey(i), i);
        standard.emplace(stdKey(i), i);
    }
    std::snprintf(label, sizeof label, "HashMap %-22s %4d in %4d buckets, find x%d: engine / std", size.map,
                  size.entries, size.buckets, repeats * 4);
    FairBench(label, {"found sum", "absent", "", ""})
        .Run(
            rounds,
            [&](FairStopwatch&) {
                FairOutcome out;
                for (int r = 0; r < repeats * 4; ++r)
                    for (i32 i = 0; i < count; ++i) {
                        const i32 h = engine.Find(engineKey(i));
                        if (h == -1)
                            out.values[1] += 1;
                        else
                            out.values[0] += static_cast<u64>(engine.Get(h));
                    }
                return out;
            },
            [&](FairStopwatch&) {
                FairOutcome out;
                for (int r = 0; r < repeats * 4; ++r)
                    for (i32 i = 0; i < count; ++i) {
                        auto it = standard.find(stdKey(i));
                        if (it == standard.end())
                            out.values[1] += 1;
                        else
                            out.values[0] += static_cast<u64>(it->second);
                    }
                return out;
            });
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    std::printf(
        "Engine HashMap against std::unordered_map at the game's own map sizes; each round builds the\n"
        "map, finds every key and as many absent ones, and frees it\n\n");

    // Text keys looked up by pointer (the resource loader's and the pack directory's maps).
    for (const MapSize& size :
         {MapSize{"loaded resources", 1024, 600}, MapSize{"pack directory", 4096, 1500}}) {
        const std::vector<std::string> names = Names("media\\ui\\sprite_", size.entries * 2, 0);
        Compare<const char*, std::string_view>(
            size, rounds, size.entries * 2, [&](i32 i) { return names[static_cast<size_t>(i)].c_str(); },
            [&](i32 i) { return std::string_view(names[static_cast<size_t>(i)]); });
    }
    // Owned narrow text keys (resource makers by type name).
    {
        const MapSize size{"resource makers", 16, 10};
        const std::vector<std::string> names = Names("type", size.entries * 2, 3);
        std::vector<CString<char>> keys;
        for (const std::string& n : names)
            keys.emplace_back(n.c_str());
        Compare<CString<char>, std::string>(
            size, rounds, size.entries * 2,
            [&](i32 i) -> const CString<char>& { return keys[static_cast<size_t>(i)]; },
            [&](i32 i) -> const std::string& { return names[static_cast<size_t>(i)]; });
    }
    // Owned wide text keys (the text table, the cloud record index and class map).
    for (const MapSize& size : {MapSize{"text table", 1024, 400}, MapSize{"cloud record index", 64, 40},
                                MapSize{"cloud classes", 64, 12}}) {
        const std::vector<std::string> names = Names("Text_", size.entries * 2, 11);
        std::vector<std::wstring> wide;
        std::vector<CString<wchar_t>> keys;
        for (const std::string& n : names) {
            wide.push_back(Wide(n));
            keys.emplace_back(wide.back().c_str());
        }
        Compare<CString<wchar_t>, std::wstring>(
            size, rounds, size.entries * 2,
            [&](i32 i) -> const CString<wchar_t>& { return keys[static_cast<size_t>(i)]; },
            [&](i32 i) -> const std::wstring& { return wide[static_cast<size_t>(i)]; });
    }
    // Integer keys (thread registry, friends by user id, leaderboard categories).
    for (const MapSize& size : {MapSize{"thread registry", 256, 8}, MapSize{"friends by user id", 256, 200},
                                MapSize{"leaderboard callbacks", 4, 4}}) {
        const std::vector<u32> ids = Ids(size.entries * 2, 5);
        Compare<u32, u32>(
            size, rounds, size.entries * 2, [&](i32 i) { return ids[static_cast<size_t>(i)]; },
            [&](i32 i) { return ids[static_cast<size_t>(i)]; });
    }
    return 0;
}
