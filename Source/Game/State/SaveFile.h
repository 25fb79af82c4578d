// Whole-file writes that never leave a half-written file behind, and setting a damaged file
// aside. POSIX file calls; used for the save file.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/Types.h"

namespace SaveFile {
// Writes the bytes to "<path>.tmp" (mode 0600), checks that every byte was written, flushes it to
// disk, renames it over path and flushes the folder. On any failure the temporary file is removed,
// the old file stays, and false is returned with the system's reason in *reason (when given).
bool WriteReplacing(const char* path, const u8* data, u32 size, CString<char>* reason = nullptr);

// Renames path to "<path>.damaged-<seconds>" (with "-1", "-2", ... when that name is taken) and
// returns the new name in *aside. False when the file could not be renamed.
bool SetAside(const char* path, u32 seconds, CString<char>* aside);
}  // namespace SaveFile
