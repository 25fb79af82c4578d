// The harness every "ours against a peer" bench uses, so the two sides are measured alike:
//   - both sides run in one process on the same input, and each run returns what it made
//     (counts such as elements and attributes, faces and vertices, bytes and a checksum);
//   - the two results must agree, round after round, or the bench stops with an error;
//   - rounds are interleaved (ours then the peer's, then the other way round), after one
//     warm-up round each that is not timed;
//   - the best and the median of each side are printed with the ratio ours / peer (below 1:
//     ours is faster), and a "TABLE|" line that bench/update-readme.sh copies into README.md;
//   - the median ratio is held against the bench's goal ("<= 0.6"; without one, "<= 1": no
//     slower than the peer) and "met" or "missed" printed.
#pragma once

#include "BenchGoal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Times one side's run; the side may pause it around work that only checks its result
// (hashing the output), so the check does not count as the work.
class FairStopwatch {
public:
    using Clock = std::chrono::steady_clock;
    FairStopwatch() : m_start(Clock::now()) {}
    void Pause() {
        m_seconds += std::chrono::duration<double>(Clock::now() - m_start).count();
        m_running = false;
    }
    void Resume() {
        m_start = Clock::now();
        m_running = true;
    }
    double Seconds() const {
        return m_seconds + (m_running ? std::chrono::duration<double>(Clock::now() - m_start).count() : 0.0);
    }

private:
    Clock::time_point m_start;
    double m_seconds = 0;
    bool m_running = true;
};

// What one run produced: up to four numbers, named by the caller ("elements", "attributes").
struct FairOutcome {
    std::array<uint64_t, 4> values{};
    bool operator==(const FairOutcome& o) const { return values == o.values; }
};

struct FairTimes {
    double best = 0;
    double median = 0;
};

struct FairResult {
    FairTimes ours, peer;
    double BestRatio() const { return ours.best / peer.best; }
    double MedianRatio() const { return ours.median / peer.median; }
};

class FairBench {
public:
    // names: what the outcome's numbers are, for the printout (unused ones empty).
    FairBench(std::string label, std::array<const char*, 4> names, const char* goal = nullptr)
        : m_label(std::move(label)), m_names(names), m_goal(goal ? goal : "<= 1") {}

    FairResult Run(int rounds, const std::function<FairOutcome(FairStopwatch&)>& ours,
                   const std::function<FairOutcome(FairStopwatch&)>& peer) {
        FairStopwatch unused;
        const FairOutcome expected = ours(unused);
        Check("peer (warm-up)", expected, peer(unused));
        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r) {
            // The order swaps every round, so neither side always runs on a warmer cache.
            if (r % 2 == 0) {
                a.push_back(Time(ours, expected, "ours"));
                b.push_back(Time(peer, expected, "peer"));
            } else {
                b.push_back(Time(peer, expected, "peer"));
                a.push_back(Time(ours, expected, "ours"));
            }
        }
        FairResult result{Summarise(a), Summarise(b)};
        Print(result, expected, rounds);
        return result;
    }

private:
    static FairTimes Summarise(std::vector<double> t) {
        std::sort(t.begin(), t.end());
        const size_t n = t.size();
        return {t.front(), n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2};
    }

    double Time(const std::function<FairOutcome(FairStopwatch&)>& run, const FairOutcome& expected,
                const char* side) {
        FairStopwatch watch;
        const FairOutcome got = run(watch);
        const double seconds = watch.Seconds();
        Check(side, expected, got);
        return seconds;
    }

    void Check(const char* side, const FairOutcome& expected, const FairOutcome& got) const {
        if (got == expected)
            return;
        std::fprintf(stderr, "%s: the two sides disagree (%s):\n", m_label.c_str(), side);
        for (size_t k = 0; k < m_names.size(); ++k)
            if (m_names[k] && *m_names[k])
                std::fprintf(stderr, "  %-12s expected %llu, got %llu\n", m_names[k],
                             static_cast<unsigned long long>(expected.values[k]),
                             static_cast<unsigned long long>(got.values[k]));
        std::exit(1);
    }

    void Print(const FairResult& r, const FairOutcome& outcome, int rounds) const {
        std::string same;
        for (size_t k = 0; k < m_names.size(); ++k)
            if (m_names[k] && *m_names[k])
                same += std::string(same.empty() ? "" : ", ") + m_names[k] + " " +
                        std::to_string(static_cast<unsigned long long>(outcome.values[k]));
        std::printf(
            "%s\n  ours  best %9.3f ms  median %9.3f ms\n  peer  best %9.3f ms  median %9.3f ms\n"
            "  ratio ours/peer: best %.2f  median %.2f  (%d interleaved rounds; both gave %s)\n",
            m_label.c_str(), r.ours.best * 1e3, r.ours.median * 1e3, r.peer.best * 1e3, r.peer.median * 1e3,
            r.BestRatio(), r.MedianRatio(), rounds, same.c_str());
        const double limit = std::atof(m_goal.c_str() + m_goal.find_first_of("0123456789"));
        const bool met = r.MedianRatio() <= limit;
        std::printf("  goal: median ratio %.2f %s: %s\n", r.MedianRatio(), m_goal.c_str(),
                    met ? "met" : "missed");
        std::printf("TABLE| %s | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f | %s | %s |\n", m_label.c_str(),
                    r.ours.best * 1e3, r.ours.median * 1e3, r.peer.best * 1e3, r.peer.median * 1e3,
                    r.BestRatio(), r.MedianRatio(), m_goal.c_str(), met ? "met" : "missed");
        std::fflush(stdout);
    }

    std::string m_label;
    std::array<const char*, 4> m_names;
    std::string m_goal;
};
