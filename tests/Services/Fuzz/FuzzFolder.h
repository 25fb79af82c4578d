// A data folder of the fuzz run's own (made once, in memory where the system has a memory
// folder: the databases sync every write, which on a disk leaves a few runs a second).
#pragma once

#include "../../FuzzSupport.h"
#include "Platform/Services/DataFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& FuzzDataFolder() {
    static const std::string folder = []() {
        char inMemory[] = "/dev/shm/skarvo-fuzz-XXXXXX";
        char pattern[] = "/tmp/skarvo-fuzz-XXXXXX";
        const char* made = mkdtemp(inMemory);
        if (!made)
            made = mkdtemp(pattern);
        std::string path = made ? made : "/tmp";
        plat::DataFolder_SetOverride(path);
        return path;
    }();
    return folder;
}
