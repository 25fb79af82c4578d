// The picture decoder a test program starts, and how long the game waits for it: the test
// program's own definitions of Platform/Services/PictureDecoderChoice.h (DecoderChoice.cpp, which
// a test program that sets them compiles in; the game's own file then stays out of it).
#pragma once

#include "Platform/Programs/HelperPrograms.h"

#include <string>

namespace plat {

// The decoder program to start instead of the game's own (empty: the game's own), and how long
// the game waits for it.
void DecodePicture_SetProgram(const std::string& path, int timeLimitSeconds = kPictureTimeLimitSeconds);

}  // namespace plat
