// Process-wide overrides of pthread_setaffinity_np and setpriority: this file redefines both C
// library calls for every thread and every library of a program that links platform_gl, so
// that the software GL driver's threads stay on the CPUs, and at no lower priority than, the
// program was started with.
//
// CPUs. The driver reads the machine's cache layout when its first screen is made by moving the
// calling thread onto every CPU in turn, and starts some worker threads on all CPUs. A game
// started on a few CPUs (taskset, a CI runner held to two cores) then waits for a turn on every
// other CPU of the machine, however busy they are, before its first frame. This file defines
// pthread_setaffinity_np for the whole process (the executable's definition comes before the C
// library's for every library, the driver included): a request is narrowed to the CPUs the
// process was started on; one that keeps none of them fails with EINVAL, as a request for CPUs
// that are offline does, and the driver then passes over those CPUs. A game started on every
// CPU sees no difference.
//
// Priority. The driver writes compiled shaders to its cache on disk from a thread it puts at
// the lowest priority (nice 19), and joins that thread when the process exits: with every CPU
// busy such a thread waits minutes for a turn, and the game (or a test) with it. This file also
// defines setpriority for the whole process: a request to lower a priority below the one the
// process was started at fails with EPERM (the driver goes on at normal priority).
//
// Both are set up before main in every executable linking platform_gl (see CMakeLists.txt).
//
// Why not a setting of the driver: the Mesa 22.3 driver of this platform reads no environment
// variable for either. LP_NUM_THREADS sets how many rasterizer threads it starts, not where they
// run, and the cache-layout probe has no switch; the shader cache's only settings move it
// (MESA_SHADER_CACHE_DIR) or switch it off (MESA_SHADER_CACHE_DISABLE, which made the first frame
// 2.0x the bare context's instead of 1.5x).
#pragma once

#include "Tessam/Types.h"

#include <cstddef>

// Writes wanted AND allowed into out (each `size` bytes of CPU bits; allowed has allowedSize
// bytes, CPUs past it are not allowed) and returns how many CPUs are left in out.
size_t AffinityOverride_Narrow(const u8* wanted, size_t size, const u8* allowed, size_t allowedSize, u8* out);
