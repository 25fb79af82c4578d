// The bridge tests' own share steps (see ShareStepsSeam.h): linked in place of the game's, whose
// file then stays out of this program.
#include "ShareStepsSeam.h"

#include "Platform/Services/ShareSteps.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace share_seam {

namespace {
std::mutex gMutex;
int gFailures[5] = {};
int gStopBefore = -1;
std::vector<Step> gCalls;

// Counts the call; ends the process where a test stops it; false with errno set where it fails.
bool Made(Step step) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gStopBefore == int(gCalls.size()))
        _exit(kStoppedExit);
    gCalls.push_back(step);
    if (const int error = gFailures[int(step)]) {
        errno = error;
        return false;
    }
    return true;
}
}  // namespace

void Fail(Step step, int error) {
    std::lock_guard<std::mutex> lock(gMutex);
    gFailures[int(step)] = error;
}

void StopBefore(int n) {
    std::lock_guard<std::mutex> lock(gMutex);
    gStopBefore = n < 0 ? -1 : int(gCalls.size()) + n;
}

std::vector<Step> Calls() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gCalls;
}

void Reset() {
    std::lock_guard<std::mutex> lock(gMutex);
    for (int& error : gFailures)
        error = 0;
    gStopBefore = -1;
    gCalls.clear();
}

}  // namespace share_seam

namespace plat::share_steps {

using share_seam::Step;

int RenameNoReplace(const char* from, const char* to) {
    return share_seam::Made(Step::RenameNoReplace) ? renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE)
                                                   : -1;
}

int Link(const char* from, const char* to) {
    return share_seam::Made(Step::Link) ? link(from, to) : -1;
}

int Rename(const char* from, const char* to) {
    return share_seam::Made(Step::Rename) ? rename(from, to) : -1;
}

int Unlink(const char* path) {
    return share_seam::Made(Step::Unlink) ? unlink(path) : -1;
}

int FlushFolder(int fd) {
    return share_seam::Made(Step::FlushFolder) ? fsync(fd) : -1;
}

}  // namespace plat::share_steps
