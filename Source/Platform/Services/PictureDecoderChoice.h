// Which picture decoder the game starts for a friend's picture, and how long it waits for it: the
// game's own, beside its executable, for kPictureTimeLimitSeconds. In a file of its own
// (PictureDecoderChoice.cpp): a test program links its own definitions instead, to start the
// build's decoder or a stand-in, or to wait less.
#pragma once

#include <string>

namespace plat::picture_decoder_choice {

// The decoder's path; empty: the game's own (Child_ProgramPath).
std::string Program();
int TimeLimitSeconds();

}  // namespace plat::picture_decoder_choice
