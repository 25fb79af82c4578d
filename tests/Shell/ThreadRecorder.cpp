// Preloaded into a game by a test: what the game actually lets through to the C library is
// appended, before it is done, to a file named by the environment, one line a call:
// - every CPU set a thread is moved to (AFFINITY_RECORDER_LOG): its CPU numbers;
// - every priority set (PRIORITY_RECORDER_LOG): "nice <value>".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void Record(const char* variable, const std::string& line) {
    const char* path = getenv(variable);
    if (!path)
        return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (write(fd, line.data(), line.size()) < 0)
        perror("thread recorder");
    close(fd);
}

}  // namespace

extern "C" int pthread_setaffinity_np(pthread_t thread, size_t size, const cpu_set_t* cpus) {
    using SetAffinity = int (*)(pthread_t, size_t, const cpu_set_t*);
    static const SetAffinity next = reinterpret_cast<SetAffinity>(dlsym(RTLD_NEXT, "pthread_setaffinity_np"));
    std::string line;
    for (size_t cpu = 0; cpu < size * 8; cpu++)
        if (CPU_ISSET_S(cpu, size, cpus))
            line += (line.empty() ? "" : " ") + std::to_string(cpu);
    Record("AFFINITY_RECORDER_LOG", line + "\n");
    return next ? next(thread, size, cpus) : ENOSYS;
}

extern "C" int setpriority(__priority_which_t which, id_t who, int prio) {
    using SetPriority = int (*)(__priority_which_t, id_t, int);
    static const SetPriority next = reinterpret_cast<SetPriority>(dlsym(RTLD_NEXT, "setpriority"));
    Record("PRIORITY_RECORDER_LOG", "nice " + std::to_string(prio) + "\n");
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(which, who, prio);
}
