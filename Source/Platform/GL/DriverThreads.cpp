// The process-wide pthread_setaffinity_np that keeps every thread on the CPUs the game was
// started on, and the driver's shader cache switched off (why: DriverThreads.h).
#include "Platform/GL/DriverThreads.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

size_t ThreadAffinity_Narrow(const u8* wanted, size_t size, const u8* allowed, size_t allowedSize, u8* out) {
    size_t left = 0;
    for (size_t i = 0; i < size; i++) {
        out[i] = static_cast<u8>(wanted[i] & (i < allowedSize ? allowed[i] : 0));
        left += static_cast<size_t>(std::popcount(static_cast<unsigned>(out[i])));
    }
    return left;
}

namespace {

// The CPUs the process was started on, read before main (before any thread could move); the
// shader cache switched off before any library could load the driver.
struct AtLaunch {
    cpu_set_t set;
    bool known;
    AtLaunch() {
        CPU_ZERO(&set);
        known = sched_getaffinity(0, sizeof set, &set) == 0;
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    }
};
const AtLaunch g_launch;

}  // namespace

extern "C" int pthread_setaffinity_np(pthread_t thread, size_t size, const cpu_set_t* cpus) {
    using SetAffinity = int (*)(pthread_t, size_t, const cpu_set_t*);
    static const SetAffinity next = reinterpret_cast<SetAffinity>(dlsym(RTLD_NEXT, "pthread_setaffinity_np"));
    if (!next)
        return ENOSYS;
    // Unknown launch CPUs (more CPUs than a cpu_set_t holds) or a larger mask: leave it as asked.
    if (!g_launch.known || size > sizeof(cpu_set_t))
        return next(thread, size, cpus);
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    if (ThreadAffinity_Narrow(reinterpret_cast<const u8*>(cpus), size,
                              reinterpret_cast<const u8*>(&g_launch.set), sizeof g_launch.set,
                              reinterpret_cast<u8*>(&narrowed)) == 0)
        return EINVAL;
    return next(thread, size, &narrowed);
}
