// GameProcessiOS: the game-loop controller, the driver of the whole game. It owns
// what lives as long as the application (the input devices, the two timers,
// the graphics device, the resource makers, the game layer and the view),
// starts the engine and the game, draws one frame per turn of the shell's loop,
// and turns the application's life-cycle events into calls on the game layer.
// Main thread only.
#pragma once

#include "Shell/AvatarTextureMaker.h"
#include "Tessam/Clock.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/Models/ModelMaker.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"
#include "Tessam/Graphics/Sprites/AnimationMaker.h"
#include "Tessam/Graphics/Sprites/Mask.h"
#include "Tessam/Graphics/Text/FontMaker.h"
#include "Tessam/Graphics/Text/TextBoxMaker.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Shell/KeyboardDevice.h"
#include "Tessam/Shell/MouseDevice.h"
#include "Tessam/Shell/TouchDevice.h"
#include "Tessam/Shell/TypingDevice.h"
#include "Tessam/Vector.h"

class GameLayer;
class ResourceLoader;
class WindowIOS;
struct DISPLAYMODE;

class GameProcessiOS {
public:
    // Before the first present of a frame (the frame buffer holds the frame).
    typedef void (*FrameFn)(void* context);

    // Builds the devices (mouse, keyboard, typing, touch), the timers, the
    // graphics device and the makers.
    GameProcessiOS();
    ~GameProcessiOS();

    void Init();
    // Makes the view over a drawable of the given size and takes the window's
    // context. False when there is no OpenGL ES 1 context.
    bool LoadView(i32 width, i32 height);
    WindowIOS* GetView() const { return windowIOS; }

    // Once, after the window is shown: paths, services, then Start.
    void AppDidLaunch();
    // Engine and game start-up. An engine Failure from the game's start-up
    // passes through to the caller.
    void Start();
    // The resource loader as Start sets it up: the pack at `packPath` read with the key, the
    // makers, the media folder, and the player's locale folder (GetLocale) looked in before
    // the shared files. Needs Init.
    void PrepareResources(const char* packPath, const u8* key, i32 keyLength);
    // One frame: nothing while paused.
    void GameFrame();
    // The game's picture drawn again at the window's current size with nothing moved on (no
    // time passes for the game): for a window that changed while the game waits on a message
    // box. Nothing before the game has started.
    void Redraw();
    void AppPaused();
    void AppResume();
    void AppWillTerminate();
    void AppMemoryWarning();

    // Whether a resume at wall-clock second `now` after a pause at `pauseTime`
    // begins a new session: no pause yet, a clock set back before the pause, or
    // an absence of 900001 seconds or more.
    static bool ResumeBeginsNewSession(u32 pauseTime, u32 now);
    // "locale/<language>" from the player's first preferred language.
    static CString<char> GetLocale();
    // The locale folder for one language code ("ja" -> "locale/japanese").
    static CString<char> LocaleForLanguage(const char* code);

    void EnableAccelerometer(bool on);
    void UpdateAccelerometerData(f32 dt);
    // The answer of a question alert: to the game layer when one is pending.
    void AlertViewClicked(i32 button);

    bool IsPaused() const { return bPaused; }
    GameLayer* GetGameLayer() const { return pGame; }
    void SetBeforePresent(FrameFn fn, void* context);
    void SetPresenter(FrameFn fn, void* context);
    // The bundle: the folder that holds media/ (the executable's folder).
    void SetBundlePath(const char* path) { m_bundlePath = path; }
    const CString<char>& GetPackPath() const { return m_packPath; }

private:
    static void OnViewInput(void* context);
    static void OnAlertAnswer(void* context, i32 alertId, i32 button);
    static void OnAccelerometer(void* context, bool on);
    void ApplyDisplayMode();
    // The scene made ready at the window's current size and cleared; then, once drawn, shown.
    void BeginScene();
    void ShowScene();
    // The bundle version to the user defaults, once (after the first frame or at the end).
    void WriteVersion();

    ResourceLoader* pResources = nullptr;
    MouseDevice gMouseDevice;
    KeyboardDevice gKeyboardDevice;
    TypingDevice gTypingDevice;
    TouchDevice gTouchDevice;
    CTimer<CLK_MACH> gTimer;
    CTimer<CLK_MACH> gFrameTimer;
    GraphicsGL gGraphics;
    SurfaceMakerGL gSurfaceMaker;
    TextureMakerGL gTextureMaker;
    MaskMakerGL gMaskMaker;
    FontMaker gFontMaker;
    RawResourceMaker rawMaker;
    TextBoxMaker textBoxMaker;
    AnimationMaker animMaker;
    ModelMaker gModelMaker;
    AvatarTextureMaker m_avatarMaker;
    GameLayer* pGame = nullptr;
    WindowIOS* windowIOS = nullptr;
    Vector<float, 3> accelAcc;
    f32 deviceScale = 1.0f;
    bool bPaused = false;
    DISPLAYMODE* dm = nullptr;

    CString<char> m_bundlePath;
    CString<char> m_packPath;
    FrameFn m_beforePresent = nullptr;
    void* m_beforePresentContext = nullptr;
    FrameFn m_present = nullptr;
    void* m_presentContext = nullptr;
    bool m_versionPending = false;
};

extern GameProcessiOS* gGameController;
// Wall-clock second of the last pause; 0 until the first.
extern u32 gPauseTime;
// The eased tilt angle (radians); the game does not read it.
extern f32 gDeviceSpin;
