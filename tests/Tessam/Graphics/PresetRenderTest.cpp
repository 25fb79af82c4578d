// Every kind of preset drawn for real: a texture of one colour, a vertex colour
// and a known frame-buffer colour, compared with the blend and texture
// combine the preset stands for.
#include "GraphicsFixture.h"

namespace {

struct PresetCase {
    int preset;
    Rgb want;
};

// Texture (200, 100, 40, a 128), vertex colour (20, 60, 100, a 255),
// frame buffer (100, 100, 100). Texture alpha 128/255 = 0.502.
const PresetCase kCases[] = {
    {1, {150, 100, 70}},                          // texture colour, texture alpha x vertex alpha, alpha blend
    {25, {150, 100, 70}},  {2, {200, 150, 120}},  // additive: fb + texture x alpha
    {3, {200, 100, 40}},                          // opaque texture
    {4, {150, 100, 70}},                          // clamped
    {5, {150, 100, 70}},                          // nearest, clamped
    {7, {200, 100, 40}},   {8, {60, 80, 100}},    // vertex colour through the texture's alpha
    {9, {110, 130, 150}},                         // the same, additive
    {10, {20, 60, 100}},                          // flat vertex colour and alpha (255)
    {11, {120, 160, 200}},                        // flat vertex colour, additive
    {12, {20, 60, 100}},                          // vertex colour, opaque
    {15, {160, 130, 120}},                        // texture + vertex colour, alpha blend
    {16, {220, 160, 140}},                        // texture + vertex colour, opaque
    {19, {58, 62, 58}},                           // texture x vertex colour, alpha blend
    {22, {108, 112, 108}},                        // texture x vertex colour, additive
    {23, {8, 24, 39}},                            // vertex colour x frame buffer
    {24, {108, 124, 139}},                        // vertex colour x frame buffer + frame buffer
    {26, {78, 39, 16}},                           // texture x frame buffer
    {27, {8, 24, 39}},                            // primary colour x frame buffer
};

}  // namespace

class PresetRenderTest : public GraphicsTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetRenderTest, BlendsAndCombinesAsThePresetSays) {
    const PresetCase& c = GetParam();
    TextureGL* tex = SolidTexture(200, 100, 40, 128);
    ClearScreen(100, 100, 100);
    DrawQuad(c.preset, tex, 8, 8, 56, 56, Rgba(20, 60, 100, 255));
    ExpectNear(Pixel(32, 32), c.want, 4);
    ExpectNear(Pixel(2, 2), {100, 100, 100}, 1);  // outside the quad
}

INSTANTIATE_TEST_SUITE_P(AllKinds, PresetRenderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PresetCase>& info) {
                             return "Preset" + std::to_string(info.param.preset);
                         });

// A coverage texture (one byte a pixel) through presets 30 and 31 draws as a texture whose every
// channel holds that coverage does through 19 and 22: the vertex colour times the coverage,
// blended by the coverage times the vertex alpha. Coverage 128, vertex colour (20, 60, 100, a 200),
// frame buffer (100, 100, 100).
TEST_F(GraphicsTest, CoveragePresetsDrawTheVertexColourOverTheCoverage) {
    auto* coverage = new TextureGL("coverage");
    textures.push_back(coverage);
    ASSERT_TRUE(coverage->CreateCoverage(2, 2));
    EXPECT_TRUE(coverage->IsCoverage());
    const u8 half[4] = {128, 128, 128, 128};
    ASSERT_TRUE(coverage->UpdatePixels(0, 0, 2, 2, half));
    TextureGL* grey = SolidTexture(128, 128, 128, 128);
    const struct {
        i32 coveragePreset, colourPreset;
        Rgb want;
    } cases[] = {
        {30, 19, {64, 72, 80}},     // 100 (1 - 0.502 x 0.784) + 0.502 x (20, 60, 100) x 0.502 x 0.784
        {31, 22, {104, 112, 120}},  // added: 100 + the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coveragePreset);
        ClearScreen(100, 100, 100);
        DrawQuad(c.coveragePreset, coverage, 0, 0, 32, 64, Rgba(20, 60, 100, 200));
        DrawQuad(c.colourPreset, grey, 32, 0, 64, 64, Rgba(20, 60, 100, 200));
        ExpectNear(Pixel(16, 32), c.want, 4);
        ExpectNear(Pixel(16, 32), Pixel(48, 32), 2);
    }
}
