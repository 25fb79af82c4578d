// A yardstick for the benchmarks (implementation).
#include "Platform/GLPeer/SDLRendererPeer.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <cstdlib>

// Owns the hidden window, the renderer on it and the atlas texture, plus the glFinish entry point
// fetched through SDL; the renderer's name is kept as a copy, so the pointer SDLRendererPeer_Name
// hands out stays valid until the peer is destroyed.
struct SDLRendererPeer {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* atlas = nullptr;
    void (*finish)(void) = nullptr;
    std::string name;
};

SDLRendererPeer* SDLRendererPeer_Create(int width, int height, const unsigned char* atlasRGBA, int atlasSize,
                                        std::string* error) {
    // A driver the caller already chose is left alone, and the zero overwrite flag keeps any
    // existing value as well.
    if (!getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The hints only affect renderers created after they are set; with batching on, draws are
    // queued until a flush, which is why every frame ends in SDL_RenderFlush.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    // From here on every failure goes through SDLRendererPeer_Destroy, which copes with null
    // members and quits the video subsystem this call started.
    SDLRendererPeer* p = new SDLRendererPeer();
    p->window = SDL_CreateWindow("peer", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (p->window)
        p->renderer = SDL_CreateRenderer(p->window, -1, SDL_RENDERER_ACCELERATED);
    if (p->renderer) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(p->renderer, &info) == 0)
            p->name = info.name;
        // Square atlas, atlasSize pixels on each side, filled once below, so static access
        // suffices.
        p->atlas = SDL_CreateTexture(p->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                     atlasSize, atlasSize);
    }
    p->finish = reinterpret_cast<void (*)(void)>(SDL_GL_GetProcAddress("glFinish"));
    // A missing window or renderer leaves the atlas null, so this one check covers every creation
    // step.
    if (!p->atlas || !p->finish) {
        if (error)
            *error = SDL_GetError();
        SDLRendererPeer_Destroy(p);
        return nullptr;
    }
    // Rows are tightly packed at four bytes a pixel: a 1024-pixel atlas has a pitch of 4096 bytes.
    SDL_UpdateTexture(p->atlas, nullptr, atlasRGBA, atlasSize * 4);
    SDL_SetTextureBlendMode(p->atlas, SDL_BLENDMODE_BLEND);
    return p;
}

const char* SDLRendererPeer_Name(const SDLRendererPeer* p) {
    return p ? p->name.c_str() : "";
}

double SDLRendererPeer_Round(SDLRendererPeer* p, const PeerQuad* quads, int count, int frames) {
    // frames under 1 returns 0 before the division at the end can see a zero.
    if (!p || frames < 1)
        return 0;
    // Someone else's context may be current: make SDL forget its own, so the
    // renderer makes it current again before drawing.
    SDL_GL_MakeCurrent(p->window, nullptr);
    // One frame: clear to opaque black, copy each quad's atlas rectangle, flush the batch, then
    // glFinish so the time includes the GPU's work, not just queueing it.
    auto draw = [&]() {
        SDL_SetRenderDrawColor(p->renderer, 0, 0, 0, 255);
        SDL_RenderClear(p->renderer);
        for (int i = 0; i < count; ++i) {
            const PeerQuad& q = quads[i];
            SDL_Rect src = {q.srcX, q.srcY, q.srcW, q.srcH};
            SDL_FRect dst = {q.x, q.y, q.w, q.h};
            SDL_RenderCopyF(p->renderer, p->atlas, &src, &dst);
        }
        SDL_RenderFlush(p->renderer);
        p->finish();
    };
    draw();  // warm-up, and the context switch
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        draw();
    // Average seconds a frame; for example 100 frames in 0.5 s give 0.005.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

void SDLRendererPeer_Destroy(SDLRendererPeer* p) {
    if (!p)
        return;
    // Texture, then renderer, then window: each depends on the next one.
    if (p->atlas)
        SDL_DestroyTexture(p->atlas);
    if (p->renderer)
        SDL_DestroyRenderer(p->renderer);
    if (p->window)
        SDL_DestroyWindow(p->window);
    delete p;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
