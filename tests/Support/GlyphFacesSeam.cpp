// The installed faces as a test program links them (see GlyphFacesSeam.h).
#include "GlyphFacesSeam.h"

#include "Platform/Text/GlyphFaces.h"
#include "Platform/Text/GlyphRasterizer.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::mutex gMutex;
std::atomic<plat::glyph_faces::Faces*> gCurrent{nullptr};
// Every object ever made, kept to the end: a listing thread may still be working in one, and a
// look-up that began before ListFacesAgain may still hold it.
std::vector<plat::glyph_faces::Faces*>* const gMade = new std::vector<plat::glyph_faces::Faces*>;

}  // namespace

namespace plat::glyph_faces {

Faces& Current() {
    if (Faces* faces = gCurrent.load())
        return *faces;
    std::lock_guard<std::mutex> guard(gMutex);
    if (!gCurrent.load()) {
        gMade->push_back(New());
        gCurrent.store(gMade->back());
    }
    return *gCurrent.load();
}

}  // namespace plat::glyph_faces

namespace glyph_seam {

void ListFacesAgain() {
    plat::GlyphRasterizer_CloseFaces();
    std::lock_guard<std::mutex> guard(gMutex);
    gMade->push_back(plat::glyph_faces::New());
    gCurrent.store(gMade->back());
}

}  // namespace glyph_seam
