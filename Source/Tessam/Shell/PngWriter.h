// Writes a frame read back from GL as an 8-bit RGB PNG (alpha dropped: the
// game clears to transparent black). Uses zlib only.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/Types.h"

// rgba: width * height * 4 bytes, rows bottom-up when bottomUp (as glReadPixels
// gives them). False with a reason when the file cannot be written whole.
bool PngWriter_WriteRGB(const char* path, const u8* rgba, i32 width, i32 height, bool bottomUp,
                        CString<char>* error);
