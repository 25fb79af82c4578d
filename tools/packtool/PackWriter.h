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

// Why the engine's reader could not take an entry of that stored name and plain size,
// or null when it can: the reader's name rule, '/' (stored names use '\'), and the
// largest entry it reads.
const char* EntryProblem(const std::string& storedName, u64 size);

// Every regular file under folder, stored names as above, sorted, the file at
// exclude (the pack being written) left out. False with a message naming the file
// on failure: a name holding '\' (the pack's separator), a name or size the reader
// would refuse, more files than a pack holds, or two files that map to one stored name.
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
// name is repeated, holds a NUL or breaks EntryProblem, there are more entries than a
// pack holds, an entry does not compress, or the pack would be larger than the reader opens.
bool Build(std::vector<Source> sources, const u8* key, i32 keyLength, std::vector<u8>& out,
           std::string& error, int level = 9);

bool WriteFileAtomically(const std::string& path, const std::vector<u8>& bytes, std::string& error);
}  // namespace PackWriter
