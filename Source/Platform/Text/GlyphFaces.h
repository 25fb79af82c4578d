// What the glyph rasterizer knows of the installed faces (what fontconfig listed, the faces it
// opened, its shaping buffer) is one object, made on first use and never destroyed: a listing
// thread may still be working in it when the game ends. Which object the look-ups use is decided
// in a file of its own (GlyphFaces.cpp), which a test program replaces with its own definition
// to list the faces again under another fontconfig configuration.
#pragma once

namespace plat::glyph_faces {

struct Faces;

// A new object: nothing listed, nothing open (GlyphRasterizer.cpp).
Faces* New();
// The object every look-up uses (GlyphFaces.cpp: the game's one).
Faces& Current();

}  // namespace plat::glyph_faces
