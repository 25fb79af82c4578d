// The first screen of the menu scene. On the game's first start, once the loading picture has been
// drawn (nothing it waits for is loaded before its first frame), it builds the script of
// everything the menus and rounds need (fonts, image atlases, the UI, Menu and Game groups), hands
// it to the resource loader's thread, shows the loading picture over the whole window while the
// thread works, does the one-time set-up that needs the loaded resources (silent social login,
// skin textures, the ramp), then fades out and reports done. Later entries are done at once.
//
// The loader's thread writes the target progress, the screen state (0 -> 1) and the global load
// state (1 -> 2); the main thread reads them in Tick and Draw. All of them are atomics and only
// move forward, so a late read only delays a step by a frame.
#pragma once

#include "Game/Scenes/OwnedVertexBuffer.h"
#include "Game/UI/MenuBackground.h"
#include "Game/UI/UIElement.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/Resource.h"
#include "Tessam/Resources/ResourceScript.h"

#include <atomic>

class LoadScreen : public UIElement, public ILoadCallback {
public:
    enum State { kStateLoading = 0, kStateLoaded = 1, kStateFading = 2, kStateDone = 3 };
    // The process-wide load state; it never goes back.
    enum LoadState { kNothingLoaded = 0, kLoadingStarted = 1, kEverythingLoaded = 2, kSetupDone = 3 };
    static constexpr i32 kVertexCount = 1024;
    // The loading picture stays at least this long from the start of the loading, then fades.
    static constexpr f32 kMinShowSeconds = 2.0f;
    static constexpr f32 kFadeSeconds = 0.6f;
    static constexpr f32 kShownToLeave = 0.95f;
    static constexpr u32 kEventLoaded = 0x4047554f;

    LoadScreen();
    ~LoadScreen() override;
    LoadScreen(const LoadScreen&) = delete;
    LoadScreen& operator=(const LoadScreen&) = delete;

    // Prepares the screen. On the first entry of the process the threaded load of a working copy
    // of the script with the game's resources added starts with the first Update after a Draw;
    // on later entries the script's load starts at once (the given script is unchanged).
    void Init(const ResourceScript& script);
    // True from Init on the first entry until the load has started.
    bool IsStartPending() const { return m_startPending; }
    bool IsDone() const { return m_state.load(std::memory_order_acquire) == kStateDone; }

    void Draw(Renderer* renderer) override;
    bool OnInput(const UIInputEvent* /*event*/) override { return false; }
    void Tick(f32 step) override;
    void Update() override;

    // On the loader's thread.
    void Progress(i32 percent, const char* text) override;
    void Error(const char* text) override;
    void Failed(const char* name) override;

    i32 GetState() const { return m_state.load(std::memory_order_acquire); }
    f32 GetTargetProgress() const { return m_target.load(std::memory_order_acquire); }
    f32 GetShownProgress() const { return m_shown; }
    f32 GetTimer() const { return m_timer; }
    bool IsLoadedHere() const { return m_loadedHere; }
    f32 GetPictureAlpha() const { return m_picture.GetAlpha(); }
    // Errors and failed entries the loader reported for this screen's task.
    i32 GetErrorCount() const { return m_errorCount.load(std::memory_order_acquire); }
    i32 GetFailedCount() const { return m_failedCount.load(std::memory_order_acquire); }
    // Progress reports strictly between 0 and 100 this screen's task made.
    i32 GetReportsBetween() const { return m_reportsBetween.load(std::memory_order_acquire); }
    // What went wrong: the last error reported, else the first entry nothing was made of.
    CString<char> GetLastError();

    static i32 GetLoadState();
    // Back to nothing loaded: a fresh process as far as this screen is concerned (tests only).
    static void ResetLoadStateForTests();
    // Tests only: called on the loader's thread with each progress report once the screen has
    // taken it in (null, the default: none). It may block to hold the loader at a point a test
    // needs the frames to see.
    using ProgressHook = void (*)(i32 percent);
    static void SetProgressHookForTests(ProgressHook hook);

private:
    void AddGameResources(ResourceScript& work);
    void StartLoad();
    void ReleasePicture();
    void RunOneTimeSetup();
    void FitPicture();
    bool PictureCoversView() const;
    // Logs how many entries nothing was made of, once per count (on the game's thread).
    void TellFailures();

    OwnedVertexBuffer m_vertices;  // the loading picture's; outlives it
    MenuBackground::Back m_background;
    Sprite m_picture;
    std::atomic<f32> m_target;
    f32 m_shown;
    std::atomic<i32> m_state;
    f32 m_timer;
    bool m_loadedHere;
    bool m_startPending;
    bool m_drawn;
    ResourceScript m_work;
    std::atomic<i32> m_errorCount;
    std::atomic<i32> m_failedCount;
    i32 m_failedTold;
    std::atomic<i32> m_reportsBetween;
    CriticalSection m_errorLock;
    CString<char> m_lastError;
};
