// The game's one object of installed faces (see GlyphFaces.h).
#include "GlyphFaces.h"

namespace plat::glyph_faces {

Faces& Current() {
    static Faces* const faces = New();
    return *faces;
}

}  // namespace plat::glyph_faces
