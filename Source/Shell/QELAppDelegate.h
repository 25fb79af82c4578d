// QELAppDelegate: the application delegate. It makes the game-loop controller and
// its view, starts the advertisement bridge, reports the launch, and forwards
// every life-cycle event of the application to the controller. Main thread only.
#pragma once

#include "Tessam/Types.h"

class GameProcessiOS;

class QELAppDelegate {
public:
    QELAppDelegate() = default;
    ~QELAppDelegate();

    // The bundle (folder holding media/) and the drawable size of the window.
    void SetLaunchInfo(const char* bundlePath, i32 width, i32 height);

    // Makes the controller and its view, then launches the game. Engine
    // failures (a damaged pack, no GL) pass through to the caller.
    bool DidFinishLaunching();
    void WillResignActive();
    void DidBecomeActive();
    void WillTerminate();
    void DidReceiveMemoryWarning();

    bool IsActive() const { return m_bActive; }
    GameProcessiOS* GetController() const { return controller; }

private:
    GameProcessiOS* MakeController();

    GameProcessiOS* controller = nullptr;
    const char* m_bundlePath = nullptr;
    i32 m_width = 0;
    i32 m_height = 0;
    bool m_bActive = false;
};
