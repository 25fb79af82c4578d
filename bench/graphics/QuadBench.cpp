// Headless frame of 2,000 alpha-blended textured quads (32 to 64 px, one
// 256 x 256 atlas) at 640 x 1136, drawn three ways in one process:
//   ours  - sprites through the Renderer and GraphicsGL (stream vertex buffer,
//           batching, preset 1), as the game draws;
//   bare  - a bare OpenGL ES 1.1 loop: one buffer upload, one glDrawArrays;
//   sdl   - SDL2's own "opengles2" renderer (SDL_RenderCopyF per quad).
// Every frame ends with glFinish. The three alternate in rounds and each one's
// best round counts, so a busy machine skews them alike. Prints frames per
// second, batches and GL calls per frame, and the frame-time ratios (goal:
// ours within 1.1x of bare).
// Run: SDL_VIDEODRIVER=offscreen ./bench_graphics_quads [rounds] [frames per round]
#include "BenchGoal.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLRecorder.h"
#include "Platform/GL/GLTable.h"
#include "Platform/GLPeer/SDLRendererPeer.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kWidth = 640, kHeight = 1136, kQuads = 2000, kAtlas = 256, kCell = 64;

// OursFrame writes these values straight into the locked stream buffer, and BareFrame points GL at
// offsets 0, 12 and 16 of them, so this layout and both buffers' strides must agree.
struct Vertex {
    float x, y, z;
    unsigned color;
    float u, v;
};

// The weights keep every channel in byte range: cell 15 gives red 240, green 100, blue 240.
std::vector<unsigned char> MakeAtlas() {
    // 16 cells of 64 x 64, each its own colour, a soft round alpha.
    std::vector<unsigned char> px(kAtlas * kAtlas * 4);
    for (int y = 0; y < kAtlas; ++y)
        for (int x = 0; x < kAtlas; ++x) {
            // Row times four plus column picks one of 16 cells; pixel (130, 70) is row 1, column
            // 2, so cell 6.
            int cell = (y / kCell) * 4 + x / kCell;
            float dx = (x % kCell) - 31.5f, dy = (y % kCell) - 31.5f;
            // d is the distance from the cell's centre over 32, so alpha falls from 255 at the
            // centre to 0 at the inscribed circle: d = 0.5 gives 255 * 0.75 = 191, and the cell's
            // corners are fully transparent.
            float d = std::sqrt(dx * dx + dy * dy) / 32.0f;
            unsigned char* p = &px[(y * kAtlas + x) * 4];
            p[0] = (unsigned char)(60 + cell * 12);
            p[1] = (unsigned char)(250 - cell * 10);
            p[2] = (unsigned char)(cell * 16);
            p[3] = (unsigned char)(d >= 1.0f ? 0 : 255 * (1.0f - d * d));
        }
    return px;
}

std::vector<PeerQuad> MakeQuads() {
    std::vector<PeerQuad> quads(kQuads);
    unsigned seed = 12345;
    // A fixed seed means every run, and all three renderers, draw the same quads; the shift drops
    // the low bits, which repeat with short periods in this power-of-two-modulus generator.
    auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (PeerQuad& q : quads) {
        // Sizes run from 32 to 64 inclusive, and taking x and y modulo the screen size less the
        // quad's size keeps the unshifted quad on screen.
        int size = 32 + int(next() % 33);
        q.w = q.h = float(size);
        q.x = float(next() % (kWidth - size));
        q.y = float(next() % (kHeight - size));
        int cell = int(next() % 16);
        q.srcX = (cell % 4) * kCell;
        q.srcY = (cell / 4) * kCell;
        q.srcW = q.srcH = kCell;
    }
    return quads;
}

// Maps pixels to clip space with y flipped: x = 0 goes to -1 and x = 640 to +1, while y = 0 goes
// to +1 and y = 1136 to -1.
Transform Projection() {
    Transform t = Transform::Identity();
    t.e11 = 2.0f / kWidth;
    t.e22 = -2.0f / kHeight;
    t.e41 = -1.0f;
    t.e42 = 1.0f;
    return t;
}

// The quad's four corners in strip order, shifted by the frame so every frame
// uploads new vertices.
void Corners(const PeerQuad& q, int frame, Vertex out[4]) {
    float shift = float(frame % 8);
    for (int i = 0; i < 4; ++i) {
        // For i = 0..3 this yields (0,0), (1,0), (0,1), (1,1), the zigzag order a two-triangle
        // strip needs.
        int a = i & 1, b = i >> 1;
        out[i].x = q.x + shift + a * q.w;
        out[i].y = q.y + b * q.h;
        out[i].z = 0;
        out[i].color = 0xFFFFFFFFu;
        out[i].u = float(q.srcX + a * q.srcW) / kAtlas;
        out[i].v = float(q.srcY + b * q.srcH) / kAtlas;
    }
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// lastBatches holds the renderer's batch count as read just before the frame's Flush.
struct OursState {
    GraphicsGL* graphics;
    VertexBuffer* stream;
    Renderer* renderer;
    TextureGL* atlas;
    int lastBatches;
};

void OursFrame(OursState& s, const std::vector<PeerQuad>& quads, int frame) {
    // Resetting the stream first lets each frame's 2,000 allocations of four vertices start again
    // at the front of a buffer sized for one frame.
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.stream->ResetStream();
    Renderer& r = *s.renderer;
    r.SetVertexBuffer(s.stream);
    r.SetTexture(0, s.atlas);
    r.SetShader(1);
    r.SetDepthTest(DEPTH_OFF);
    for (const PeerQuad& q : quads) {
        // Each quad gets its own four vertices and a two-triangle strip draw; a quad whose lock
        // yields no memory is skipped rather than written.
        VertexBufferMap map = s.stream->Allocate(4);
        VertexLock lock = map.Lock(0);
        if (!lock.data)
            continue;
        Corners(q, frame, reinterpret_cast<Vertex*>(lock.data));
        r.DrawStrip(map.start, 2);
    }
    s.lastBatches = r.GetBatchCount();
    r.Flush();
    gGL.Finish();
}

void BareFrame(GLuint vbo, std::vector<Vertex>& verts, const std::vector<PeerQuad>& quads, int frame) {
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Vertex c[4];
    size_t n = 0;
    for (const PeerQuad& q : quads) {
        Corners(q, frame, c);
        // Six vertices per quad, as two triangles (0,1,2) and (3,2,1), fill verts, which was sized
        // kQuads * 6, exactly.
        verts[n++] = c[0], verts[n++] = c[1], verts[n++] = c[2];
        verts[n++] = c[3], verts[n++] = c[2], verts[n++] = c[1];
    }
    gGL.BindBuffer(GL_ARRAY_BUFFER, vbo);
    // The whole frame goes up in one BufferData and draws with one DrawArrays, the least work this
    // path can do.
    gGL.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Vertex)), verts.data(), GL_DYNAMIC_DRAW);
    gGL.VertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(0));
    gGL.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(12));
    gGL.TexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(16));
    gGL.DrawArrays(GL_TRIANGLES, 0, GLsizei(n));
    gGL.Finish();
}

// Fixed-function state set once: modulate multiplies texels by the all-white vertex colour, so the
// atlas shows unchanged, and the blend matches straight alpha.
void BareSetup(GLuint texture) {
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.EnableClientState(GL_VERTEX_ARRAY);
    gGL.EnableClientState(GL_COLOR_ARRAY);
    gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gGL.DisableClientState(GL_NORMAL_ARRAY);
    gGL.Enable(GL_TEXTURE_2D);
    gGL.BindTexture(GL_TEXTURE_2D, texture);
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gGL.Enable(GL_BLEND);
    gGL.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gGL.Disable(GL_CULL_FACE);
    gGL.MatrixMode(GL_PROJECTION);
    Transform proj = Projection();
    gGL.LoadMatrixf(proj.Data());
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadIdentity();
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults are 8 rounds of 25 frames, and a count below 1 is raised to 1.
    int rounds = argc > 1 ? atoi(argv[1]) : 8;
    int frames = argc > 2 ? atoi(argv[2]) : 25;
    if (rounds < 1)
        rounds = 1;
    if (frames < 1)
        frames = 1;
    std::vector<unsigned char> atlasPixels = MakeAtlas();
    std::vector<PeerQuad> quads = MakeQuads();

    std::string sdlError;
    // The SDL renderer is created before the main context and may come back null, with the reason
    // in sdlError; its figures are then reported as unavailable.
    SDLRendererPeer* sdl = SDLRendererPeer_Create(kWidth, kHeight, atlasPixels.data(), kAtlas, &sdlError);

    if (!GLContext_CreateHeadless(kWidth, kHeight)) {
        fprintf(stderr, "no headless GL context: %s\n", GLContext_LastError());
        return 1;
    }
    printf("GL: %s, %s\n", gGL.GetString(GL_RENDERER), gGL.GetString(GL_VERSION));
    printf("frame: %d quads of 32-64 px, %dx%d atlas, alpha blended, %dx%d; best of %d rounds of %d frames\n",
           kQuads, kAtlas, kAtlas, kWidth, kHeight, rounds, frames);

    OursState ours;
    ours.graphics = new GraphicsGL();
    ours.graphics->Initialize();
    VertexFormat format;
    // Four vertices per quad plus four spare hold one frame of OursFrame's allocations.
    ours.stream = ours.graphics->CreateVertexBuffer(kQuads * 4 + 4, &format, USAGE_STREAM, 0);
    ours.renderer = new Renderer(131072);
    ours.atlas = new TextureGL("atlas");
    ours.atlas->CreateFromTexture(atlasPixels.data(), kAtlas, kAtlas, 4);
    Transform identity = Transform::Identity();
    ours.renderer->SetTransform(TRANSFORM_WORLD, identity);
    ours.renderer->SetTransform(TRANSFORM_VIEW, identity);
    ours.renderer->SetTransform(TRANSFORM_PROJECTION, Projection());
    gGL.ClearColor(0, 0, 0, 1);
    GLuint vbo = 0;
    gGL.GenBuffers(1, &vbo);
    std::vector<Vertex> verts(size_t(kQuads) * 6);

    int glCalls = 0, bareCalls = 0, batches = 0;
    double oursBest = 0, bareBest = 0, sdlBest = 0;
    for (int r = 0; r < rounds; ++r) {
        if (sdl) {
            double t = SDLRendererPeer_Round(sdl, quads.data(), kQuads, frames);
            // Each figure keeps the smallest time per frame, with the first round seeding it.
            sdlBest = (r == 0 || t < sdlBest) ? t : sdlBest;
            // The SDL round leaves its own context current, so the main one is restored before
            // drawing.
            GLContext_MakeMainCurrent();
        }

        // Ours: the device sets every state afresh after a reset, as after a load.
        ours.graphics->OnDeviceReset();
        // One untimed frame after the reset, so the timed frames do not carry the first state
        // setup.
        OursFrame(ours, quads, 0);
        if (r == 0) {
            // The recorder counts the GL calls of one whole frame in the first round only, with
            // the batch count taken from that same frame.
            GLRecorder rec;
            OursFrame(ours, quads, 1);
            glCalls = int(rec.Calls().size());
            batches = ours.lastBatches;
        }
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f)
            OursFrame(ours, quads, f);
        double t = Seconds(start) / frames;
        oursBest = (r == 0 || t < oursBest) ? t : oursBest;

        // Bare: its state once per round, like one preset.
        ours.graphics->OnDeviceReset();
        // BareSetup runs after the reset, so the renderer's cached state does not leak into or
        // clash with the bare loop's.
        BareSetup(ours.atlas->GetGLName());
        BareFrame(vbo, verts, quads, 0);
        if (r == 0) {
            GLRecorder rec;
            BareFrame(vbo, verts, quads, 1);
            bareCalls = int(rec.Calls().size());
        }
        start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f)
            BareFrame(vbo, verts, quads, f);
        t = Seconds(start) / frames;
        bareBest = (r == 0 || t < bareBest) ? t : bareBest;
    }
    gGL.DeleteBuffers(1, &vbo);

    // Times per frame in ms; frames per second follow as 1000 divided by them, so 2 ms is 500 fps.
    double oursMs = 1000.0 * oursBest, bareMs = 1000.0 * bareBest;
    printf("ours: %8.1f fps  %7.3f ms/frame  %d batch(es)/frame  %d GL calls/frame\n", 1000.0 / oursMs,
           oursMs, batches, glCalls);
    printf("bare: %8.1f fps  %7.3f ms/frame  1 draw/frame        %d GL calls/frame\n", 1000.0 / bareMs,
           bareMs, bareCalls);
    printf("ratio ours/bare frame time: %.3f\n", oursMs / bareMs);
    // Passes when ours takes at most 1.10 times the bare loop's frame time.
    BenchGoal("quad frame ours / bare GL", oursMs / bareMs, 1.10);
    if (sdl) {
        double sdlMs = 1000.0 * sdlBest;
        printf("sdl (%s): %8.1f fps  %7.3f ms/frame\n", SDLRendererPeer_Name(sdl), 1000.0 / sdlMs, sdlMs);
        printf("ratio ours/sdl frame time: %.3f\n", oursMs / sdlMs);
    } else {
        printf("sdl: unavailable (%s)\n", sdlError.c_str());
    }

    delete ours.atlas;
    delete ours.renderer;
    delete ours.graphics;
    GLContext_Destroy();
    SDLRendererPeer_Destroy(sdl);
    return 0;
}
