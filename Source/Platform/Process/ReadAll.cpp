/*
 * Reads a descriptor to its end in 64 KiB chunks, retrying reads that a signal interrupts.
 */
#include "Platform/Process/ReadAll.h"

#include <cerrno>
#include <unistd.h>

namespace plat {

ReadAllResult ReadAll(int fd, size_t limit, std::string* into) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ReadAllResult::Failed;
        if (got == 0)
            return ReadAllResult::Read;
        // A chunk that would pass the limit is dropped whole: with limit 10, 8 held and 5 read, 8
        // stay.
        if (limit && into->size() + size_t(got) > limit)
            return ReadAllResult::TooLong;
        into->append(buffer, size_t(got));
    }
}

}  // namespace plat
