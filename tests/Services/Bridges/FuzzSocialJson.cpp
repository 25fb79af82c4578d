// Fuzzes the reader of social.json, a file the player (or anyone with the data folder) edits.
#include "Platform/Services/MiniJson.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::JsonValue v;
    std::string error;
    if (plat::JsonParse(std::string(reinterpret_cast<const char*>(data), size), &v, &error))
        (void)v.Str("id");
    return 0;
}
