// The installed faces as a test program links them (GlyphFacesSeam.cpp, in place of the game's
// Platform/Text/GlyphFaces.cpp): the game lists them once; a test lists them again, after it
// changed the fontconfig configuration, or to lay out text while a listing is under way.
#pragma once

namespace glyph_seam {

// The faces open now are closed, and the look-ups from now on go to faces that are not listed:
// the next one starts the listing, on its thread, as the game's first does. A listing still
// under way for the faces before is left to end unused.
void ListFacesAgain();

}  // namespace glyph_seam
