// Fuzzes the user-defaults file: loaded at first use, then written back whole.
#include "FuzzFolder.h"
#include "Platform/Services/UserDefaults.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = FuzzDataFolder();
    FuzzWriteFile(folder + "/userdefaults.txt", data, size);
    plat::UserDefaults_Reset();
    std::string version = plat::UserDefaults_Get("version");
    plat::UserDefaults_Set("version", version + "1");
    plat::UserDefaults_Synchronize();
    return 0;
}
