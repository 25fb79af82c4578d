// Engine clock and frame timers (implementation).
#include "Tessam/Clock.h"

#include <atomic>
#include <time.h>

namespace {

// Numerator and denominator are packed into one word so that a reader never sees half of a new
// timebase paired with half of the old one. The starting value is 1/1.
std::atomic<u64> gTimebase{(1ull << 32) | 1ull};  // numer << 32 | denom
// While this is null, Clock_GetNanoseconds reads CLOCK_MONOTONIC.
std::atomic<u64 (*)()> gSource{nullptr};

u64 MonotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000000000ull + static_cast<u64>(ts.tv_nsec);
}

}  // namespace

void Clock_SetTimebase(u32 numer, u32 denom) {
    if (numer == 0 || denom == 0)
        numer = denom = 1;
    gTimebase.store((static_cast<u64>(numer) << 32) | denom, std::memory_order_relaxed);
}

MachTimebase Clock_GetTimebase() {
    u64 v = gTimebase.load(std::memory_order_relaxed);
    return MachTimebase{static_cast<u32>(v >> 32), static_cast<u32>(v & 0xFFFFFFFFu)};
}

void Clock_SetNanosecondSource(u64 (*source)()) {
    gSource.store(source, std::memory_order_relaxed);
}

u64 Clock_GetNanoseconds() {
    u64 (*source)() = gSource.load(std::memory_order_relaxed);
    return source ? source() : MonotonicNanoseconds();
}

// The global timebase is read once, here. A later Clock_SetTimebase does not change clocks that
// already exist.
CLK_MACH::CLK_MACH() : CLK_MACH(Clock_GetTimebase()) {}

CLK_MACH::CLK_MACH(MachTimebase timebase) : m_timebase(timebase) {
    if (m_timebase.numer == 0 || m_timebase.denom == 0)
        m_timebase = MachTimebase{1, 1};
    // Ticks per second: 1/1 gives 1e9, and numer 125 with denom 3 gives 3e9 / 125 = 24,000,000.
    m_frequency =
        static_cast<i64>(static_cast<f64>(m_timebase.denom) * 1e9 / static_cast<f64>(m_timebase.numer));
}

// ticks = nanoseconds * denom / numer, in 128 bits so long uptimes do not overflow.
u64 CLK_MACH::GetTicks(u64* out) {
    unsigned __int128 ns = Clock_GetNanoseconds();
    // With numer 125 and denom 3, 1000 ns gives 3000 / 125 = 24 ticks. The multiply comes before
    // the divide so that precision is kept.
    u64 ticks = static_cast<u64>(ns * m_timebase.denom / m_timebase.numer);
    if (out)
        *out = ticks;
    return ticks;
}
