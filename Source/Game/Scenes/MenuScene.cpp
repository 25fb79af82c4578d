// The menu scene: fixed ticks, the switch between loading screen, main menu and round, input to
// the current screen and drawing through the batching renderer.
#include "Game/Scenes/MenuScene.h"

#include "Game/State/Globals.h"
#include "Services/QelGameCenter.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/VertexBuffer.h"
#include "Tessam/InputDevicePool.h"
#include "Tessam/Resources/ResourceLoader.h"

namespace {
constexpr i32 kViewTransform = TRANSFORM_VIEW;
constexpr i32 kProjectionTransform = TRANSFORM_PROJECTION;
}  // namespace

MenuScene::MenuScene()
    : m_menuVertices(kVertexCount, USAGE_STREAM),
      m_roundVertices(kVertexCount, USAGE_STREAM),
      m_frameVertices(MenuBackground::Frame::kVertexCount, USAGE_STREAM),
      m_touch(nullptr),
      m_mouse(nullptr),
      m_keyboard(nullptr),
      m_renderer(kRendererIndices),
      m_root(nullptr),
      m_state(kStateLoading),
      m_frameTime(0.0f),
      m_accumulator(0.0f),
      m_tickCount(0) {
    InputDevicePool* devices = InputDevicePool::Instance();
    m_touch = devices->Find("touch");
    m_mouse = devices->Find("mouse");
    m_keyboard = devices->Find("keyboard");
}

MenuScene::~MenuScene() {}

void MenuScene::Start() {
    m_script.Clear();
    m_loadScreen.Init(m_script);
    m_root = &m_loadScreen;
    m_state = kStateLoading;
    m_frameTime = 0.0f;
    m_accumulator = 0.0f;
    m_tickCount = 0;
    FollowWindow(m_windowMin, m_windowMax);
    SetGamePaused(false);
}

void MenuScene::Terminate() {
    SetGamePaused(false);
    ResourceLoader::Instance()->UnloadResources(m_script);
}

void MenuScene::OnInput() {
    if (GetSceneRequest() != 0 || m_root == nullptr)
        return;
    m_root->DispatchInput();
}

i32 MenuScene::RunTicks(f32 dt) {
    m_accumulator += dt;
    i32 ticks = 0;
    while (m_accumulator >= kTickSeconds && ticks < kMaxTicksPerFrame) {
        m_accumulator -= kTickSeconds;
        SetTickMultiplier(1.0f);
        if (m_root)
            m_root->TickTree(kTickSeconds * GetTickMultiplier());
        ApplyTickMultiplier();
        ++ticks;
    }
    m_tickCount += ticks;
    return ticks;
}

void MenuScene::Update(const CTimer<CLK_MACH>& timer) {
    // The screens write their vertices for the frame in its update, and the drawing hands them
    // back. An update that was not drawn (the one that shows the screens the pause at once) left
    // its vertices in the streams: they go, or this update's would be written after them and the
    // drawing would show neither (the paused window drawn again without its logo and buttons).
    if (!m_drawn)
        ResetStreams();
    m_drawn = false;
    f32 dt = static_cast<f32>(timer.GetSeconds());
    m_frameTime += dt;
    // The screens follow a resized window in their tick. A frame without one (a step of no time:
    // the window drawn again under a message box or while the game is paused) that comes after a
    // resize runs a tick of no length, which lays them out without moving anything.
    const bool resized = FollowWindow(m_windowMin, m_windowMax);
    if (RunTicks(dt) == 0 && resized && m_root)
        m_root->TickTree(0.0f);
    SwitchScreens();
    if (m_root)
        m_root->UpdateTree();
}

// Each test once a frame, in order; the game network's login view may only appear over the menu.
void MenuScene::SwitchScreens() {
    if (m_state == kStateLoading && m_loadScreen.IsDone()) {
        QelGameCenter::Instance()->EnableLogin(true);
        m_state = kStateMenu;
        m_root = &m_mainMenu;
        m_mainMenu.Init(m_menuVertices.Get());
    }
    if (m_state == kStateMenu && m_mainMenu.IsDone()) {
        QelGameCenter::Instance()->EnableLogin(false);
        m_state = kStateRound;
        m_root = &m_gameUI;
        m_gameUI.Init(m_roundVertices.Get());
    }
    if (m_state == kStateRound && m_gameUI.IsDone()) {
        // The loading screen stays done: the next frame enters the main menu again.
        m_state = kStateLoading;
        m_root = &m_loadScreen;
    }
}

void MenuScene::Render() {
    m_renderer.SetTransform(kViewTransform, gViewTransform);
    m_renderer.SetTransform(kProjectionTransform, gProjection);
    m_renderer.SetDepthTest(0);
    if (m_root) {
        // Each screen draws the frame where it belongs in its own order.
        MenuBackground::FrameOnShow frame(m_frame, m_frameVertices.Get());
        m_root->DrawTree(&m_renderer);
    }
    m_renderer.Flush();
    ResetStreams();
    m_drawn = true;
}

void MenuScene::ResetStreams() {
    for (VertexBuffer* vb : {m_menuVertices.Get(), m_roundVertices.Get(), m_frameVertices.Get()})
        if (vb)
            vb->ResetStream();
}
