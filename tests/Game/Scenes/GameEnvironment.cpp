// The engine set up as the shell does, headless (implementation).
#include "GameEnvironment.h"

#include "Platform/GL/GLContext.h"
#include "Services/Sound.h"
#include "Tessam/Graphics/OpenGL/CanvasGL.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/PackKey.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <cstring>
#include <sys/stat.h>

// m_open starts false so that Close, which the destructor also runs, returns at once for an
// environment that was never opened or whose Open failed before the headless context existed.
GameEnvironment::GameEnvironment() : m_open(false) {}

// Closing here releases whatever an open environment still holds when a test ends; after an
// explicit Close this second call is a no-op because m_open is already false.
GameEnvironment::~GameEnvironment() {
    Close();
}

std::string GameEnvironment::BuiltPackPath(const char* binaryDir) {
    return std::string(binaryDir) + "/media/media_ios.pack";
}

bool GameEnvironment::Open(i32 width, i32 height, const std::string& packPath, std::string* why) {
    // The pack is checked before anything is created, so a missing pack fails with nothing to
    // undo.
    struct stat st;
    if (stat(packPath.c_str(), &st) != 0) {
        *why = "no pack at " + packPath + " (build the target assets)";
        return false;
    }
    if (!GLContext_CreateHeadless(width, height)) {
        *why = std::string("no headless OpenGL ES 1.1: ") + GLContext_LastError();
        return false;
    }
    // From here on Close has something to release, so a later failure such as a malformed key
    // still leaves the context and graphics device to be torn down by Close.
    m_open = true;
    CanvasGL::Instance();  // the loader's thread takes its context through the canvas
    m_graphics = std::make_unique<GraphicsGL>();
    m_graphics->Initialize();
    Graphics::SetScreenSize(width, height);

    u8 key[PackKey::kMaxKeyLength];
    i32 keyLength = PackKey::Build(key, PackKey::kMaxKeyLength);
    if (keyLength <= 0) {
        *why = "the pack key setting is malformed";
        return false;
    }
    ResourceLoader* loader = ResourceLoader::Instance();
    loader->SetPackKey(key, keyLength);
    // The makers are members of this object, which is why Close registers nullptr for each of the
    // same eight type names before they are destroyed.
    loader->RegisterMaker("image", &m_image);
    loader->RegisterMaker("texture", &m_texture);
    loader->RegisterMaker("mask", &m_mask);
    loader->RegisterMaker("font", &m_font);
    loader->RegisterMaker("raw", &m_raw);
    loader->RegisterMaker("textbox", &m_textBox);
    loader->RegisterMaker("animation", &m_animation);
    loader->RegisterMaker("model", &m_model);
    loader->SetPackPath(packPath.c_str());
    loader->SetMediaFolder("media");
    loader->SetBasePath("locale/english");
    Sound::Init("media/sound/", packPath.c_str(), key, keyLength);
    // The key buffer is zeroed after its last use here, once the loader and the sound manager have
    // been handed it.
    std::memset(key, 0, sizeof(key));
    return true;
}

void GameEnvironment::Close() {
    if (!m_open)
        return;
    m_open = false;
    ResourceLoader* loader = ResourceLoader::Instance();
    // Teardown runs roughly in reverse of Open: resources and makers go first, then sound and the
    // graphics device, and the context that was created first is destroyed last.
    loader->FinalizeLoading();
    loader->UnloadAll();
    for (const char* type : {"image", "texture", "mask", "font", "raw", "textbox", "animation", "model"})
        loader->RegisterMaker(type, nullptr);
    Sound::Term();
    m_graphics.reset();
    GLContext_Destroy();
}
