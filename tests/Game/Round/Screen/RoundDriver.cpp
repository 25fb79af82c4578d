// The headless round: loading the real pack inline, the camera and the ramp, and the frame loop
// of a GameUI root with scripted touches and the autoplayer.
#include "RoundDriver.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/Sim/Ramp.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Services/Sound.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/Sprites/AnimationMaker.h"
#include "Tessam/Graphics/Text/FontMaker.h"
#include "Tessam/PackKey.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceScript.h"

namespace {

// World owns the graphics device, the five makers, the shared vertex buffer and the renderer. The
// makers live inside it, so the pointers that LoadGameResources registers with the loader stay
// valid from Create until Destroy.
struct World {
    GraphicsGL* graphics = nullptr;
    RawResourceMaker raw;
    TextureMakerGL texture;
    SurfaceMakerGL image;
    AnimationMaker animation;
    FontMaker font;
    VertexBuffer* vb = nullptr;
    Renderer* renderer = nullptr;
};
// This is null before Create and after Destroy, and GetVertexBuffer and GetRenderer return null at
// those times. It is set before the resource load, so when a load fails Destroy still releases
// what was already made.
World* gWorld = nullptr;

// The game's two sound banks.
constexpr u32 kBankMain = 0x50c63a23;
constexpr u32 kBankSecond = 0xf1cc1687;

// Collects what the inline loads could not make.
class LoadReport : public ILoadCallback {
public:
    std::string errors;
    void Progress(i32, const char*) override {}
    void Error(const char* text) override {
        errors += std::string("load error: ") + (text ? text : "") + "\n";
    }
    void Failed(const char* name) override {
        errors += std::string("not made: ") + (name ? name : "") + "\n";
    }
};

// Looks up the named resource and parses it as XML into document while holding the loader's lock.
void ReadAtlas(const char* name, XmlDocument& document) {
    ResourceLoader* loader = ResourceLoader::Instance();
    ScopedLock lock(loader->GetLock());
    LoadRawXml(loader->FindResource(name), &document);
}

// The pack key and pack path are set first, and the makers are registered before any load. Sound
// opens the same pack with the same key. GameData reloads after the Startup and LoadXML pass, and
// if that reload fails the second pass never runs. The second pass gathers the font and atlas
// scripts plus the UI, Menu and Game groups into one script.
bool LoadGameResources(std::string* error) {
    ResourceLoader* loader = ResourceLoader::Instance();
    u8 key[PackKey::kMaxKeyLength];
    i32 keyLength = PackKey::Build(key, PackKey::kMaxKeyLength);
    loader->SetPackKey(key, keyLength);
    std::string packPath = std::string(TESSAM_BINARY_DIR) + "/media/media_ios.pack";
    loader->SetPackPath(packPath.c_str());
    loader->SetMediaFolder("media");
    loader->SetBasePath("locale/english");
    loader->RegisterMaker("raw", &gWorld->raw);
    loader->RegisterMaker("texture", &gWorld->texture);
    loader->RegisterMaker("image", &gWorld->image);
    loader->RegisterMaker("animation", &gWorld->animation);
    loader->RegisterMaker("font", &gWorld->font);

    Sound::Init("media/sound/", packPath.c_str(), key, keyLength);
    Sound::LoadBank(kBankMain);
    Sound::LoadBank(kBankSecond);

    LoadReport report;
    XmlDocument* resources = LoadXmlResources();
    // Returning here leaves the sound banks loaded but loads no resources.
    if (!resources->GetRoot()) {
        *error = "no resource description in the pack";
        return false;
    }
    ResourceScript startup;
    startup.Parse(resources->FindNode(L"Resources/Startup"));
    startup.Parse(resources->FindNode(L"Resources/LoadXML"));
    loader->LoadResources(startup, LOAD_INLINE, &report);
    if (!GameData::Instance()->Reload()) {
        *error = GameData::Instance()->GetError().GetBuffer();
        return false;
    }
    ResourceScript game;
    {
        XmlDocument fonts;
        ReadAtlas("xml_fontpack", fonts);
        BuildFontScript(&fonts, &game);
    }
    // Each atlas appends its entries to the same game script, so all of them load in the single
    // inline call below.
    for (const char* name : {"xml_uipack", "xml_skinpack", "xml_stadiumpack"}) {
        XmlDocument atlas;
        ReadAtlas(name, atlas);
        BuildAtlasScript(&atlas, &game);
    }
    for (const wchar_t* group : {L"Resources/UI", L"Resources/Menu", L"Resources/Game"})
        game.Parse(resources->FindNode(group));
    loader->LoadResources(game, LOAD_INLINE, &report);
    *error = report.errors;
    return report.errors.empty();
}

// The scene director's camera, with the view scaled to 1024 units of screen height.
void SetUpCamera(i32 width, i32 height) {
    gCamera.transform = Transform::Identity();
    gCamera.transform.e43 = -kCameraDepth;
    gCamera.depth = kCameraDepth;
    gCamera.screenWidth = static_cast<f32>(width);
    gCamera.screenHeight = static_cast<f32>(height);
    gViewTransform = gCamera.transform;
    Transform::InvertOrthogonal(gViewTransform);
    f32 s = GameAreaPixelsPerUnit(static_cast<f32>(width), static_cast<f32>(height));
    // Only the upper-left 2x3 block is scaled, so x and y map to pixels while the third row and
    // the translation keep their inverted values.
    for (i32 row = 0; row < 2; ++row)
        for (i32 col = 0; col < 3; ++col)
            gViewTransform.At(row, col) *= s;
    BuildPerspective(kCameraDepth, kNearDivisor, kFarDistance, gProjection);
}

}  // namespace

namespace RoundWorld {

// The order matters: the headless context comes before GraphicsGL is initialized, and the screen
// size comes before the load. The camera, skin textures and ramp follow the resources they use.
bool Create(std::string* error) {
    if (!GLContext_CreateHeadless(kScreenWidth, kScreenHeight)) {
        *error = GLContext_LastError();
        return false;
    }
    gWorld = new World;
    gWorld->graphics = new GraphicsGL;
    gWorld->graphics->Initialize();
    Graphics::SetScreenSize(kScreenWidth, kScreenHeight);
    if (!LoadGameResources(error))
        return false;
    SetUpCamera(kScreenWidth, kScreenHeight);
    LoadSkinTextures();
    BuildRamp();
    VertexFormat format;
    // The buffer is a streaming buffer of 8192 vertices in the default format. Every frame shares
    // it, and RoundDriver::Frame resets it.
    gWorld->vb = gWorld->graphics->CreateVertexBuffer(8192, &format, USAGE_STREAM, 0);
    gWorld->renderer = new Renderer(0x20000);
    return true;
}

// Parts are released in reverse order of creation: the buffer goes before the device that made it,
// resources and sound go before the device, and the context goes last. A call without a world
// returns at once.
void Destroy() {
    if (!gWorld)
        return;
    delete gWorld->renderer;
    if (gWorld->vb)
        gWorld->graphics->DestroyVertexBuffer(gWorld->vb);
    ResourceLoader::Instance()->UnloadAll();
    Sound::Term();
    delete gWorld->graphics;
    delete gWorld;
    gWorld = nullptr;
    GLContext_Destroy();
}

VertexBuffer* GetVertexBuffer() {
    return gWorld ? gWorld->vb : nullptr;
}

Renderer* GetRenderer() {
    return gWorld ? gWorld->renderer : nullptr;
}

void SetScreenSize(i32 width, i32 height) {
    // The screen's framebuffer follows, so that what is drawn at the new size can be read back.
    GLContext_Resize(width, height);
    // The camera is rebuilt so that gViewTransform's scale and WorldToScreen agree with the new
    // size.
    Graphics::SetScreenSize(width, height);
    SetUpCamera(width, height);
}

// The world origin sits at the screen centre and pixels truncate toward zero. For example, at
// 640x960 the point (0,0) lands on (320,480). Both z and the view's translation are ignored.
void WorldToScreen(const Vector3& p, i32& x, i32& y) {
    const f32 w = static_cast<f32>(Graphics::GetScreenWidth()),
              h = static_cast<f32>(Graphics::GetScreenHeight());
    f32 s = GameAreaPixelsPerUnit(w, h);
    x = static_cast<i32>(p.x * s + w / 2.0f);
    y = static_cast<i32>(p.y * s + h / 2.0f);
}

}  // namespace RoundWorld

void RoundDriver::Draw(bool children) {
    gGL.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gGL.ClearDepthf(1.0f);
    // Clears to opaque black with depth 1. With depth testing off, drawing order alone decides
    // what covers what.
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Renderer* r = RoundWorld::GetRenderer();
    r->SetTransform(TRANSFORM_VIEW, gViewTransform);
    r->SetTransform(TRANSFORM_PROJECTION, gProjection);
    r->SetDepthTest(DEPTH_OFF);
    if (children)
        m_ui.DrawTree(r);
    else
        m_ui.Draw(r);
    // Sends the batched drawing to GL.
    r->Flush();
}

// ticks of 0 gives only the update. The vertex buffer is reset whether or not anything was drawn,
// so the next frame starts with all 8192 vertices free.
void RoundDriver::Frame(i32 ticks, bool draw) {
    for (i32 i = 0; i < ticks; ++i)
        m_ui.TickTree(RoundWorld::kStep);
    m_ui.UpdateTree();
    if (draw)
        Draw();
    RoundWorld::GetVertexBuffer()->ResetStream();
}

void RoundDriver::Touch(i32 x, i32 y, bool down) {
    // The first touch slot as the touch device holds it: 4 began, 0 ended.
    UITouchSample prev{m_touchX, m_touchY, static_cast<u8>(down ? 0 : 4), false};
    UITouchSample now{x, y, static_cast<u8>(down ? 4 : 0), false};
    m_ui.DispatchTouch(now, prev);
    m_touchX = x;
    m_touchY = y;
}

void RoundDriver::Tap(i32 x, i32 y) {
    Touch(x, y, true);
    // One frame runs between press and release, so the UI ticks once with the touch held down.
    Frame();
    Touch(x, y, false);
}

bool RoundDriver::TapButton(Button& button) {
    i32 x, y;
    RoundWorld::WorldToScreen(button.GetPosition(), x, y);
    // When the button's centre pixel misses its own hit test, no touch is sent.
    if (!button.HitTest(x, y))
        return false;
    Tap(x, y);
    return true;
}

void RoundDriver::AutoTap() {
    Skater3& skater = m_ui.GetSkater();
    // Any state other than airborne clears the flag, which limits the driver to at most one tap
    // per jump.
    if (skater.state != kStateAirborne) {
        m_tappedThisJump = false;
        return;
    }
    if (m_tappedThisJump)
        return;
    SpinFrame q = skater.GetSpinFrame();
    bool held = skater.tutorial && skater.tapAllowed && skater.ramps == 0;
    // A tap needs quarter 0, at least one full turn, and less than 0.3 left of the quarter. At
    // fraction 0.75, 0.25 remains, so it taps; at 0.6, 0.4 remains, so it does not. A held
    // tutorial jump taps at any fraction.
    if (q.quarter == 0 && q.turns >= 1 && (1.0f - q.fraction < 0.3f || held)) {
        m_tappedThisJump = true;
        Tap(Graphics::GetScreenWidth() / 2, Graphics::GetScreenHeight() / 2);
    }
}

bool RoundDriver::PlayUntilSummary(i32 landings, i32 drawEvery, i32 frameLimit) {
    for (i32 frame = 0; frame < frameLimit; ++frame) {
        // The state is checked before each frame, so a summary that is already open returns true
        // without running a frame.
        if (m_ui.GetState() == GameUI::kStateSummary && m_ui.GetSummary().IsOpen())
            return true;
        // Once ramps reaches landings, taps stop and the skater falls.
        if (m_ui.GetState() == GameUI::kStatePlaying && m_ui.GetSkater().ramps < landings)
            AutoTap();
        // Draws on frames 0, drawEvery, 2*drawEvery and so on. When drawEvery is 0 the check
        // short-circuits before the modulo, so nothing is drawn.
        Frame(1, drawEvery > 0 && frame % drawEvery == 0);
    }
    return false;
}

bool RoundDriver::RunUntilState(i32 state, i32 frameLimit) {
    // If the state already matches, no frame runs.
    for (i32 frame = 0; frame < frameLimit && m_ui.GetState() != state; ++frame)
        Frame();
    return m_ui.GetState() == state;
}
