// The order a line of text is read in on screen: the Unicode bidirectional algorithm (FriBidi)
// over one line, the paragraph's direction taken from its first strong character. Hebrew and
// Arabic run right to left, Latin and digits inside them keep their own direction.
// FriBidi stays behind this interface.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

// count characters from start, all of one direction.
struct BidiRun {
    int start = 0;
    int count = 0;
    bool rightToLeft = false;
};

// The line's runs in the order they are drawn, left to right (the characters of a
// right-to-left run are drawn from its end), two neighbours of one direction that follow each
// other in the text being one run. Returns whether the paragraph is right to left.
bool Bidi_VisualRuns(const uint32_t* text, int count, std::vector<BidiRun>* runs);
// The character drawn for c in a right-to-left run: its mirror image where it has one
// (brackets), c otherwise.
uint32_t Bidi_Mirror(uint32_t c);

}  // namespace plat
