// A data folder of the fuzz run's own (made once, under the system's temporary folder), and a
// whole-file writer for the inputs.
#pragma once

#include "Platform/Services/DataFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& FuzzDataFolder() {
    static const std::string folder = []() {
        char pattern[] = "/tmp/skarvo-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path = made ? made : "/tmp";
        plat::DataFolder_SetOverride(path);
        return path;
    }();
    return folder;
}

inline void FuzzWriteFile(const std::string& path, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}
