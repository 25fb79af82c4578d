// The headless device with the game's real pack loaded, shared by the drawing tests of the
// widgets and the backdrop: a 360 x 640 portrait screen (576 x 1024 world units), fonts, atlases
// and settings as the loading screen loads them, the scene's camera and view, fresh player
// records for every test, and pixel read-back by world point.
#pragma once

#include "Tessam/Geometry.h"
#include "Tessam/Types.h"

#include <gtest/gtest.h>

#include <vector>

class Renderer;
class Renderable;
class VertexBuffer;

namespace packworld {

constexpr int kWidth = 360;
constexpr int kHeight = 640;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

VertexBuffer* Buffer();
Renderer* SharedRenderer();

// Clears to black, draws the renderables through the shared renderer with the scene's view and
// projection, and finishes. Returns the number of draw batches the frame took.
int DrawFrame(std::initializer_list<Renderable*> drawables);
Rgb PixelAt(const Vector3& world);
// Every pixel of the world rectangle (a top left, b bottom right).
std::vector<Rgb> PixelsIn(const Vector3& a, const Vector3& b);
// Selects a skin in the player's record (not saved).
void SelectSkin(i32 index);
i32 SkinCount();

// The headless screen at another window size while it lives: its framebuffer, the game's screen
// size, the scene's camera, view and projection, and the frames DrawFrame draws. The shared
// 360 x 640 screen again after.
class ScreenSize {
public:
    ScreenSize(int width, int height);
    ~ScreenSize();
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;
};
// The whole screen as drawn last, rows from the top.
std::vector<Rgb> ReadScreen();

}  // namespace packworld

// Every drawing test starts from fresh records with the first skin's textures loaded.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override;
};
