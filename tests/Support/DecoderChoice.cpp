// The picture decoder as a test program chooses it (see DecoderChoice.h).
#include "DecoderChoice.h"

#include "Platform/Services/PictureDecoderChoice.h"

#include <mutex>

namespace {
std::mutex gMutex;
std::string gProgram;  // empty: the game's own
int gTimeLimitSeconds = plat::kPictureTimeLimitSeconds;
}  // namespace

namespace plat {

void DecodePicture_SetProgram(const std::string& path, int timeLimitSeconds) {
    std::lock_guard<std::mutex> lock(gMutex);
    gProgram = path;
    gTimeLimitSeconds = timeLimitSeconds;
}

namespace picture_decoder_choice {

std::string Program() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gProgram;
}

int TimeLimitSeconds() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gTimeLimitSeconds;
}

}  // namespace picture_decoder_choice

}  // namespace plat
