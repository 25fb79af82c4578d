// Shared by the fuzz targets: a check that stops the run (the fuzzer keeps the input), and
// scratch files for readers that take a file name: one path a process, in memory where the
// system has a memory folder (on a disk, a file made and removed for every input leaves the
// fuzzer waiting on the disk), and a whole-file writer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// What a reader promises and did not keep.
inline void FuzzCheck(bool ok) {
    if (!ok)
        abort();
}

inline std::string FuzzScratchPath(const char* name) {
    struct stat st;
    const char* folder = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/skarvo-fuzz-" + std::to_string(getpid()) + "-" + name;
}

inline bool FuzzWriteFile(const std::string& path, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
