// Preloaded into a game by a test: every CPU set a thread of the game is actually moved to
// (whatever the game let through) is appended to the file AFFINITY_RECORDER_LOG names, one
// line of CPU numbers a move, before the move is made.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <unistd.h>

extern "C" int pthread_setaffinity_np(pthread_t thread, size_t size, const cpu_set_t* cpus) {
    using SetAffinity = int (*)(pthread_t, size_t, const cpu_set_t*);
    static const SetAffinity next = reinterpret_cast<SetAffinity>(dlsym(RTLD_NEXT, "pthread_setaffinity_np"));
    if (const char* path = getenv("AFFINITY_RECORDER_LOG")) {
        std::string line;
        for (size_t cpu = 0; cpu < size * 8; cpu++)
            if (CPU_ISSET_S(cpu, size, cpus))
                line += (line.empty() ? "" : " ") + std::to_string(cpu);
        line += "\n";
        const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (write(fd, line.data(), line.size()) < 0)
                perror("affinity recorder");
            close(fd);
        }
    }
    return next ? next(thread, size, cpus) : ENOSYS;
}
