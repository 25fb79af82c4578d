// The wall clock of the service layer: every date the stand-ins write (file names, timestamps,
// database rows) is read here, so that a run on a fixed clock repeats exactly. By default the
// system's real-time clock; the shell installs its fixed-step clock with WallClock_SetSource.
#pragma once

#include <cstdint>

namespace plat {

// Microseconds since 1970-01-01 00:00:00 UTC. Null restores the system clock.
void WallClock_SetSource(uint64_t (*source)());

uint64_t WallClock_Microseconds();
int64_t WallClock_Seconds();

}  // namespace plat
