// A display's rate measured precisely over a long run, for --stats and the period the frame pacing
// counts frames late in: the line through the early returns of a swap that waits for it, each counted at
// its vblank.
#pragma once

#include "Tessam/Types.h"

#include <array>
#include <cstddef>

class DisplayClock {
public:
    // A swap's return, on a display whose period is about `period` (from the last frames' beat).
    void Add(f64 returned, f64 period);
    void Clear() { m_count = 0, m_period = 0, m_moved = 0; }
    // The display's period, where it is known closely (within 0.05 %); 0 until then.
    f64 Period() const;

private:
    // A return: when, and how many vblanks after the first of the run.
    struct Mark {
        f64 at = 0;
        u64 tick = 0;
    };
    static constexpr size_t kMarks = 256;
    static constexpr size_t kMarksABlock = 16;

    Mark& At(size_t i) { return m_marks[(m_next + kMarks - m_count + i) % kMarks]; }
    void Fit();

    std::array<Mark, kMarks> m_marks{};
    size_t m_count = 0, m_next = 0;
    f64 m_unit = 0;      // the period the marks' vblanks are counted in
    size_t m_moved = 0;  // returns in a row whose beat was far from m_unit
    // The slope of the line through the marks: a return on the beat comes `m_period` after the
    // one a vblank before; known within `m_within`.
    f64 m_period = 0, m_within = 0;
};
