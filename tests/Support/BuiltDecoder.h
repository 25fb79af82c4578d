// The game's picture decoder as this build made it, for the tests whose friends' pictures go
// through it. A test program is not beside the game's programs and finds them only through
// SKARVO_PROGRAM_DIR, which ctest sets but a test program run by hand need not have: without it
// every picture fails, and a test that waits for one waits for ever. A program that uses this
// compiles in DecoderChoice.cpp.
#pragma once

#include "DecoderChoice.h"

#include "Platform/Programs/HelperPrograms.h"

#include <string>

// Pictures are decoded by the build's decoder while this lives; the game's own choice after.
class BuiltDecoder {
public:
    BuiltDecoder() {
        plat::DecodePicture_SetProgram(std::string(TESSAM_BINARY_DIR) + "/" + plat::kPictureDecoderProgram);
    }
    ~BuiltDecoder() { plat::DecodePicture_SetProgram(""); }
    BuiltDecoder(const BuiltDecoder&) = delete;
    BuiltDecoder& operator=(const BuiltDecoder&) = delete;
};
