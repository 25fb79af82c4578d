// The scene interfaces the platform shell drives: IScene (start, terminate,
// input, update, render) and GameLayer (a scene that also takes the
// application services, pause, resume, new sessions and alert answers).
#pragma once

#include "Tessam/Clock.h"
#include "Tessam/Types.h"

class AppLayer;

class IScene {
public:
    virtual ~IScene() {}
    virtual void Start() = 0;
    virtual void Terminate() = 0;
    // Input has arrived on the input devices; the scene reads the devices itself.
    virtual void OnInput() = 0;
    // Once a frame; the timer's duration is the time since the previous frame.
    virtual void Update(const CTimer<CLK_MACH>& timer) = 0;
    virtual void Render() = 0;
};

class GameLayer : public IScene {
public:
    virtual void SetAppLayer(AppLayer* appLayer) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void NewSession() = 0;
    virtual void AlertButton(i32 alertId, i32 button) = 0;
};

// The shell's entry points into the game: CreateGameLayer builds the scene
// director and hands it the application services; DestroyGameLayer deletes it.
GameLayer* CreateGameLayer(AppLayer* appLayer);
void DestroyGameLayer(GameLayer* layer);

// The application services given to CreateGameLayer (not owned), or null.
AppLayer* GetAppLayer();
