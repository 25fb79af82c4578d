// The game's only scene: it owns the loading screen, the main menu and the in-round screen and
// runs whichever is current as the root of the widget tree. Game logic runs on a fixed tick of
// 0.0125 s (80 a second) whatever the display's rate; drawing and the per-frame update happen once
// a frame. States: 0 loading -> 1 main menu -> 2 round -> 0 (done at once) -> 1 ...
#pragma once

#include "Game/Menus/MainMenu.h"
#include "Game/Round/GameUI.h"
#include "Game/Scenes/LoadScreen.h"
#include "Game/Scenes/OwnedVertexBuffer.h"
#include "Game/State/GameLayer.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Resources/ResourceScript.h"

class IInputDevice;

class MenuScene : public IScene {
public:
    enum State { kStateLoading = 0, kStateMenu = 1, kStateRound = 2 };
    static constexpr f32 kTickSeconds = 0.0125f;
    static constexpr i32 kMaxTicksPerFrame = 20;
    static constexpr i32 kVertexCount = 8192;
    static constexpr i32 kRendererIndices = 0x20000;

    MenuScene();
    ~MenuScene() override;
    MenuScene(const MenuScene&) = delete;
    MenuScene& operator=(const MenuScene&) = delete;

    void Start() override;
    void Terminate() override;
    void OnInput() override;
    void Update(const CTimer<CLK_MACH>& timer) override;
    void Render() override;

    i32 GetState() const { return m_state; }
    f32 GetAccumulator() const { return m_accumulator; }
    // Fixed ticks run since the scene started (for tests and the headless runs).
    i32 GetTickCount() const { return m_tickCount; }
    UIElement* GetRoot() const { return m_root; }
    LoadScreen& GetLoadScreen() { return m_loadScreen; }
    MainMenu& GetMainMenu() { return m_mainMenu; }
    GameUI& GetGameUI() { return m_gameUI; }
    const MenuBackground::Frame& GetFrame() const { return m_frame; }
    Renderer& GetRenderer() { return m_renderer; }

    // The fixed ticks of one frame of dt seconds; returns how many ran.
    i32 RunTicks(f32 dt);

private:
    void SwitchScreens();
    void ResetStreams();

    // First, so that they outlive the screens drawing from them: the main menu's, the round's.
    OwnedVertexBuffer m_menuVertices;
    OwnedVertexBuffer m_roundVertices;
    OwnedVertexBuffer m_frameVertices;
    IInputDevice* m_touch;
    IInputDevice* m_mouse;
    IInputDevice* m_keyboard;
    ResourceScript m_script;
    Renderer m_renderer;
    UIElement* m_root;
    LoadScreen m_loadScreen;
    MainMenu m_mainMenu;
    GameUI m_gameUI;
    MenuBackground::Frame m_frame;
    i32 m_state;
    f32 m_frameTime;
    f32 m_accumulator;
    i32 m_tickCount;
    bool m_drawn = true;  // the last update was drawn: its vertices are handed back
    Vector3 m_windowMin{0, 0, 0}, m_windowMax{0, 0, 0};  // the window in the camera's view, as last laid out
};
