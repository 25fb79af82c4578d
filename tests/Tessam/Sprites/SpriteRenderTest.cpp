// Headless drawing: a sprite goes through the renderer and the real GL device, and the
// frame is read back.
#include "GraphicsFixture.h"

#include "Tessam/Graphics/Sprites/Sprite.h"

namespace {

class SpriteRenderTest : public GraphicsTest {};

const Rgb kBlack = {0, 0, 0};

}  // namespace

TEST_F(SpriteRenderTest, QuadWithAlpha) {
    TextureGL* red = SolidTexture(255, 0, 0, 255);
    Sprite sprite;
    sprite.SetVertexBuffer(vb);
    sprite.SetAnimation(SpriteAnimation(red));
    sprite.SetSize(20, 20);
    sprite.SetPosition(Vector<float, 3>(10, 10, 0));
    sprite.SetColor(0x00FFFFFF);
    sprite.SetShader(1);
    ClearScreen(0, 0, 0);
    sprite.Draw(renderer);
    renderer->Flush();
    ExpectNear(Pixel(20, 20), {255, 0, 0});
    ExpectNear(Pixel(11, 28), {255, 0, 0});
    ExpectNear(Pixel(5, 5), kBlack);
    ExpectNear(Pixel(35, 20), kBlack);

    sprite.SetAlpha(0.5f);
    sprite.SetPosition(Vector<float, 3>(40, 40, 0));
    ClearScreen(0, 0, 0);
    sprite.Draw(renderer);
    renderer->Flush();
    ExpectNear(Pixel(50, 50), {127, 0, 0}, 4);
    ExpectNear(Pixel(20, 20), kBlack);

    // Preset 0: nothing is drawn.
    sprite.SetShader(0);
    ClearScreen(0, 0, 0);
    sprite.Draw(renderer);
    renderer->Flush();
    ExpectNear(Pixel(50, 50), kBlack);
}
