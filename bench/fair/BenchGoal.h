// Every bench states its goals and whether it met them, in one form:
//   "  goal: <figure> <value> <= <limit>: met"  (or "missed"),
// and a "GOAL|" line that bench/update-readme.sh copies into the goals table of README.md.
#pragma once

#include <cstdio>
#include <string>

// value against an upper limit (atMost) or a lower one; the unit follows both numbers.
inline bool BenchGoal(const std::string& figure, double value, double limit, const char* unit = "",
                      bool atMost = true) {
    const bool met = atMost ? value <= limit : value >= limit;
    const char* relation = atMost ? "<=" : ">=";
    std::printf("  goal: %s %.3f%s %s %.3g%s: %s\n", figure.c_str(), value, unit, relation, limit, unit,
                met ? "met" : "missed");
    std::printf("GOAL| %s | %.3f%s | %s %.3g%s | %s |\n", figure.c_str(), value, unit, relation, limit, unit,
                met ? "met" : "missed");
    std::fflush(stdout);
    return met;
}
