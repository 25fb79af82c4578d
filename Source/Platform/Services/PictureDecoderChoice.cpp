// The game's own picture decoder, waited for as long as it may run (see PictureDecoderChoice.h).
#include "Platform/Services/PictureDecoderChoice.h"

#include "Platform/Programs/HelperPrograms.h"

namespace plat::picture_decoder_choice {

std::string Program() {
    return std::string();
}

int TimeLimitSeconds() {
    return kPictureTimeLimitSeconds;
}

}  // namespace plat::picture_decoder_choice
