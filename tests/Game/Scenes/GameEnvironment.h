// The engine set up the way the platform shell sets it up, headless: the OpenGL ES contexts with
// an offscreen framebuffer, the graphics device with its screen size, the eight resource makers,
// the loader on the built pack (<build>/media/media_ios.pack) with the English locale, and the
// sound manager on the same pack. Shared by the scene tests and the loading benchmark.
#pragma once

#include "Tessam/Graphics/Models/ModelMaker.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"
#include "Tessam/Graphics/Sprites/AnimationMaker.h"
#include "Tessam/Graphics/Sprites/Mask.h"
#include "Tessam/Graphics/Text/FontMaker.h"
#include "Tessam/Graphics/Text/TextBoxMaker.h"
#include "Tessam/Resources/RawResource.h"

#include <memory>
#include <string>

class GameEnvironment {
public:
    GameEnvironment();
    ~GameEnvironment();

    // False with the reason when the contexts, the pack or the key are not there.
    bool Open(i32 width, i32 height, const std::string& packPath, std::string* why);
    // Unloads every resource, stops sound and releases the contexts.
    void Close();

    static std::string BuiltPackPath(const char* binaryDir);

private:
    bool m_open;
    std::unique_ptr<GraphicsGL> m_graphics;
    RawResourceMaker m_raw;
    TextureMakerGL m_texture;
    SurfaceMakerGL m_image;
    AnimationMaker m_animation;
    MaskMakerGL m_mask;
    FontMaker m_font;
    TextBoxMaker m_textBox;
    ModelMaker m_model;
};
