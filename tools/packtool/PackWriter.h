// Writes packed resource files: a 76-byte header, the enciphered directory proved by
// the SHA-1 digest of its plain bytes, then every entry compressed and enciphered on
// its own. Deterministic: entries sorted by name, no time stamps, zlib level fixed.
#pragma once

#include "Tessam/Types.h"

#include <string>
#include <vector>

namespace PackWriter {
constexpr u32 kHeaderSize = 76;
constexpr u32 kEntryFixedSize = 16;

struct Source {
    std::string name;      // as stored: '\' separators, no terminator
    std::vector<u8> data;  // plain bytes
};

// The stored name of a file at a '/'-separated path relative to the packed folder:
// separators become '\', and every component below a leading "media" is lower-cased.
std::string StoredName(const std::string& relative);

// Every regular file under folder, stored names as above, sorted, the file at
// exclude (the pack being written) left out. False with a message on failure,
// including two files that map to one stored name.
bool CollectFolder(const std::string& folder, const std::string& exclude, std::vector<Source>& out,
                   std::string& error);

// Enciphers bytes in place as a pack entry of that stored size is enciphered.
void EncipherEntry(std::vector<u8>& stored, const u8* key, i32 keyLength);

// Lays out a pack from a plain directory and the entry data area that follows it
// (offsets in the directory are the caller's). Used by Build and by tests that need
// packs the writer would never make.
std::vector<u8> Assemble(const std::vector<u8>& plainDirectory, u32 entryCount,
                         const std::vector<u8>& dataArea, const u8* key, i32 keyLength, u32 level);

// The whole pack for the sources (sorted by name here). False with a message when a
// name is empty, repeated or holds a NUL, or an entry does not compress.
bool Build(std::vector<Source> sources, const u8* key, i32 keyLength, std::vector<u8>& out,
           std::string& error, int level = 9);

bool WriteFileAtomically(const std::string& path, const std::vector<u8>& bytes, std::string& error);
}  // namespace PackWriter
