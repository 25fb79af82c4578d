// WindowIOS: the game's one view. It takes the window's OpenGL ES 1.1 context as
// the main context (with a loader context in its share group for loading
// threads), keeps the screen's frame buffer and display mode, and turns the
// platform's touches into the state of the "touch" and "mouse" devices before it
// tells the game layer that input arrived.
//
// Touches arrive as plain records (ViewTouch) from the shell's event loop or its
// touch script. Each handler takes the touches of one event and the number of
// touches that event holds for the view (every finger down on it, the changed
// ones included). Positions are drawable pixels; on the desktop one drawable
// pixel is one screen pixel (display class 1, scale 1).
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Graphics/Canvas.h"
#include "Tessam/Types.h"

class MouseDevice;
class KeyboardDevice;
class TypingDevice;
class TouchDevice;

struct ViewTouch {
    i64 id = 0;         // the platform's touch identity, stable from down to up
    f32 x = 0, y = 0;   // drawable pixels
    f64 timeStamp = 0;  // seconds
    i32 tapCount = 0;   // 0 for a press that was not a tap
};

// 0 a normal phone screen, 1 a high-resolution one, 2 a tablet.
extern i32 gDisplayClass;

class WindowIOS {
public:
    typedef void (*InputFn)(void* context);

    WindowIOS();
    ~WindowIOS();

    // Takes the context current on this thread (or the one the GL layer already
    // holds) as the main context, with a drawable of the given size. False when
    // there is no context: the view then stays unprepared.
    bool InitEAGL(i32 width, i32 height);
    bool IsReady() const { return m_bReady; }
    void PrepareGL();

    // The window's drawable changed size: the frame buffer is rebuilt at the new
    // size by the next PrepareScene.
    void LayoutSubviews(i32 width, i32 height);
    void PrepareScene();
    void ClearScene();
    void DestroyFramebuffer();
    // True once after PrepareScene rebuilt the frame buffer (the display mode
    // may have changed).
    bool TakeDisplayModeChanged();

    i32 GetWidth() const { return m_drawableWidth; }
    i32 GetHeight() const { return m_drawableHeight; }
    DISPLAYMODE* GetDisplayMode() { return &dm; }
    f32 GetContentScale() const { return m_contentScale; }

    // Who hears about input (the game layer); not owned.
    void SetGameLayer(InputFn onInput, void* context);
    void EnableTapping(bool on) { m_bTappingEnabled = on; }
    bool IsTappingEnabled() const { return m_bTappingEnabled; }
    // Finds the four devices by name in the input-device registry.
    void InitDevices();

    void TouchesBegan(const ViewTouch* touches, i32 count, i32 eventTouchCount);
    void TouchesMoved(const ViewTouch* touches, i32 count, i32 eventTouchCount);
    void TouchesEnded(const ViewTouch* touches, i32 count, i32 eventTouchCount);
    void TouchesCancelled(const ViewTouch* touches, i32 count, i32 eventTouchCount);
    // The delayed single tap of a touch that still holds its slot.
    void HandleSingleTap(i64 touchId, f64 timeStamp);
    // Delivers the delayed taps due at `now` (same time base as the touches).
    void RunDueTaps(f64 now);
    i32 GetPendingTapCount() const { return m_pendingTaps.GetCount(); }

    // Slot (0-4) holding the touch, or -1. FindFreeSlot: the first free slot or -1.
    i32 FindTouch(i64 touchId) const;
    i32 FindFreeSlot() const;

private:
    struct Slot {
        bool used;
        i64 id;
    };
    struct PendingTap {
        i64 id;
        f64 due;
    };
    enum class Phase { Ended, Cancelled };

    void BeginStep();
    void EndStep();
    void GetTouchPos(const ViewTouch& touch, i32* x, i32* y) const;
    void WriteSlot(i32 slot, const ViewTouch& touch, u8 motion);
    void ReleaseTouch(i32 slot, const ViewTouch& touch);
    void FinishTouches(const ViewTouch* touches, i32 count, i32 eventTouchCount, Phase phase);
    void CancelPendingTaps(i64 touchId);

    MouseDevice* m_pMouse = nullptr;
    KeyboardDevice* m_pKeyboard = nullptr;
    TypingDevice* m_pTyping = nullptr;
    TouchDevice* m_pTouch = nullptr;
    InputFn m_onInput = nullptr;
    void* m_inputContext = nullptr;
    DISPLAYMODE dm;
    Slot currentTouches[5];
    bool m_bTappingEnabled = false;
    bool m_bReady = false;
    bool m_bFramebuffer = false;
    bool m_bModeChanged = false;
    f32 m_contentScale = 1.0f;
    i32 m_drawableWidth = 0;
    i32 m_drawableHeight = 0;
    Array<PendingTap> m_pendingTaps;
};

// The loader context on the calling thread, and back to none (glFlush first).
bool BeginLoaderContext();
void EndLoaderContext();
