// Whole-file writes that never leave a half-written file behind, and setting a file that does not
// open aside. POSIX file calls; used for the save file.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/Types.h"

#include <string>
#include <vector>

namespace SaveFile {
// Why a file is set aside, which its new name says: "damaged" or "other-key" (written under
// another save key).
enum class AsideKind { Damaged, OtherKey };

// Writes the bytes to "<path>.tmp" (mode 0600), checks that every byte was written, flushes it to
// disk, renames it over path and flushes the folder. On any failure the temporary file is removed,
// the old file stays, and false is returned with the system's reason in *reason (when given).
bool WriteReplacing(const char* path, const u8* data, u32 size, CString<char>* reason = nullptr);

// Renames path to "<path>.damaged-<seconds>" or "<path>.other-key-<seconds>" (with "-1", "-2", ...
// when that name is taken) and returns the new name in *aside. False when the file could not be
// renamed.
bool SetAside(const char* path, u32 seconds, AsideKind kind, CString<char>* aside);

// The files set aside from path, of either kind, most recently written first (by their time of
// change, then by name).
std::vector<std::string> SetAsideFiles(const char* path);
}  // namespace SaveFile
