// The process-wide pthread_setaffinity_np and setpriority that keep every thread on the CPUs,
// and at no lower priority than, the game was started with (why: AffinityAndPriorityOverrides.h).
#include "Platform/GL/AffinityAndPriorityOverrides.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

size_t AffinityOverride_Narrow(const u8* wanted, size_t size, const u8* allowed, size_t allowedSize,
                               u8* out) {
    size_t left = 0;
    for (size_t i = 0; i < size; i++) {
        out[i] = static_cast<u8>(wanted[i] & (i < allowedSize ? allowed[i] : 0));
        left += static_cast<size_t>(std::popcount(static_cast<unsigned>(out[i])));
    }
    return left;
}

namespace {

// The CPUs and the nice value the process was started with, read before main (before any
// thread could change them).
struct AtLaunch {
    cpu_set_t set;
    bool known;
    int nice;
    AtLaunch() {
        CPU_ZERO(&set);
        known = sched_getaffinity(0, sizeof set, &set) == 0;
        errno = 0;
        nice = getpriority(PRIO_PROCESS, 0);
        if (errno != 0)
            nice = 0;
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
    if (AffinityOverride_Narrow(reinterpret_cast<const u8*>(cpus), size,
                                reinterpret_cast<const u8*>(&g_launch.set), sizeof g_launch.set,
                                reinterpret_cast<u8*>(&narrowed)) == 0)
        return EINVAL;
    return next(thread, size, &narrowed);
}

extern "C" int setpriority(__priority_which_t which, id_t who, int prio) {
    using SetPriority = int (*)(__priority_which_t, id_t, int);
    static const SetPriority next = reinterpret_cast<SetPriority>(dlsym(RTLD_NEXT, "setpriority"));
    if (prio > g_launch.nice) {
        errno = EPERM;
        return -1;
    }
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(which, who, prio);
}
