// A data folder of the fuzz run's own (made once, in memory where the system has a memory
// folder: the databases sync every write, which on a disk leaves a few runs a second), removed
// with what is left in it when the run ends.
#pragma once

#include "../../FuzzSupport.h"
#include "Platform/Services/DataFolder.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

inline void FuzzRemoveFolder(const std::string& folder) {
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(folder.c_str());
}

inline const std::string& FuzzDataFolder() {
    static const std::string folder = []() {
        char inMemory[] = "/dev/shm/skarvo-fuzz-XXXXXX";
        char pattern[] = "/tmp/skarvo-fuzz-XXXXXX";
        const char* made = mkdtemp(inMemory);
        if (!made)
            made = mkdtemp(pattern);
        std::string path = made ? made : "/tmp";
        plat::DataFolder_SetOverride(path);
        if (made) {
            static const std::string* const atExit = new std::string(path);  // outlives the statics
            atexit([]() { FuzzRemoveFolder(*atExit); });
        }
        return path;
    }();
    return folder;
}
