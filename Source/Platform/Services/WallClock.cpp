// The wall clock of the service layer (implementation).
#include "Platform/Services/WallClock.h"

#include <atomic>
#include <ctime>

namespace plat {

namespace {
// Holds the installed source as an atomic function pointer, so any thread may swap it while others
// read the time; null selects the system real-time clock below.
std::atomic<uint64_t (*)()> gSource{nullptr};
}  // namespace

void WallClock_SetSource(uint64_t (*source)()) {
    gSource.store(source, std::memory_order_relaxed);
}

uint64_t WallClock_Microseconds() {
    if (uint64_t(*source)() = gSource.load(std::memory_order_relaxed))
        return source();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Whole seconds are scaled to microseconds and the nanoseconds are truncated: 2 s and
    // 1,500,999 ns give 2,001,500.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

int64_t WallClock_Seconds() {
    return static_cast<int64_t>(WallClock_Microseconds() / 1000000u);
}

}  // namespace plat
