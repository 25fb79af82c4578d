// A yardstick for the benchmarks: the same textured quads drawn with SDL2's
// own "opengles2" renderer on an offscreen window. Not used by the game.
// Rounds can alternate with other GL work on the same thread: each round
// makes SDL's context current again; the caller makes its own current after.
#pragma once

#include <string>

struct PeerQuad {
    float x, y, w, h;            // destination, pixels, y down
    int srcX, srcY, srcW, srcH;  // atlas rectangle
};

struct SDLRendererPeer;

// An offscreen width x height window, its renderer and the RGBA atlas
// (size x size, alpha blended). Null with *error on failure.
SDLRendererPeer* SDLRendererPeer_Create(int width, int height, const unsigned char* atlasRGBA, int atlasSize,
                                        std::string* error);
// The renderer SDL picked ("opengles2").
const char* SDLRendererPeer_Name(const SDLRendererPeer* peer);
// Draws `frames` frames of the quads (SDL_RenderCopyF each, glFinish at the end
// of every frame); seconds per frame.
double SDLRendererPeer_Round(SDLRendererPeer* peer, const PeerQuad* quads, int count, int frames);
void SDLRendererPeer_Destroy(SDLRendererPeer* peer);
