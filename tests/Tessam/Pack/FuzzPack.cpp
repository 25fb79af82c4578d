// Feeds arbitrary directories and entry data to the pack reader. The input is a plain
// directory and a data area; the harness enciphers the directory and writes the right
// digest, so the fuzzer gets past the digest and into the directory walk and entries.
#include "FuzzPackRead.h"
#include "PackWriter.h"
#include "Tessam/PackKey.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size < 8)
        return 0;
    u32 count, directoryLength;
    memcpy(&count, data, 4);
    memcpy(&directoryLength, data + 4, 4);
    data += 8;
    size -= 8;
    if (directoryLength > size)
        directoryLength = (u32)size;
    std::vector<u8> directory(data, data + directoryLength);
    std::vector<u8> area(data + directoryLength, data + size);

    u8 key[PackKey::kMaxKeyLength];
    i32 keyLength = PackKey::BuildDefault(key, sizeof(key));
    std::vector<u8> pack = PackWriter::Assemble(directory, count % 64, area, key, keyLength, 9);

    FuzzReadPack("pack.pack", pack, key, keyLength);
    return 0;
}
