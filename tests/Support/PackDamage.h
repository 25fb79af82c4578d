// Damaged copies of a pack for tests: 8 bytes overwritten in the middle of one entry's data,
// found where the pack's own directory puts it.
#pragma once

#include "Tessam/FilePack.h"

#include <algorithm>
#include <string>
#include <vector>

// The bytes of the pack at path with the entry named name (its stored name, '\' separators)
// damaged; the same bytes when the pack does not open or lacks the entry.
inline std::vector<u8> PackDamagedIn(const std::string& path, const std::vector<u8>& bytes, const u8* key,
                                     i32 keyLength, const std::string& name) {
    std::vector<u8> damaged = bytes;
    FilePackStream pack;
    if (!pack.Open(FilePath(path.c_str()), key, keyLength))
        return damaged;
    for (i32 n = pack.FirstEntry(); n != -1; n = pack.NextEntry(n)) {
        const PackEntry& e = pack.GetEntry(n);
        if (name == e.name && e.storedSize >= 8 && size_t(e.offset) + e.storedSize <= damaged.size())
            std::fill_n(damaged.begin() + e.offset + e.storedSize / 2 - 4, 8, u8{0x5A});
    }
    pack.Close();
    return damaged;
}
