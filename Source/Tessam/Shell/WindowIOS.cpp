// WindowIOS: contexts, frame buffer and display mode, and the touch handlers.
#include "Tessam/Shell/WindowIOS.h"

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/InputDevicePool.h"
#include "Tessam/Platform.h"
#include "Tessam/Shell/KeyboardDevice.h"
#include "Tessam/Shell/MouseDevice.h"
#include "Tessam/Shell/TouchDevice.h"
#include "Tessam/Shell/TypingDevice.h"

// Set to 1 by InitEAGL. Only the value 2 changes anything here: PrepareScene then divides the
// display mode by the content scale, and GetTouchPos stops scaling positions.
i32 gDisplayClass = 0;

namespace {
// A single tap is reported this long after its touch ended.
constexpr f64 kSingleTapDelaySeconds = 0.1;
}  // namespace

// Every slot starts free; a slot's id is only read while the slot is marked used.
WindowIOS::WindowIOS() {
    for (Slot& s : currentTouches)
        s = Slot{false, 0};
}

WindowIOS::~WindowIOS() = default;

bool WindowIOS::InitEAGL(i32 width, i32 height) {
    // Forces the next PrepareScene to size the frame buffer and set the display mode.
    m_bFramebuffer = false;
    // One drawable pixel is one screen pixel: the desktop's screen is a
    // high-resolution phone's, without a point scale.
    gDisplayClass = 1;
    m_contentScale = 1.0f;
    m_drawableWidth = width;
    m_drawableHeight = height;
    if (!GLContext_IsReady() && !GLContext_AdoptCurrent(width, height))
        return false;  // no main context: the view stays unprepared
    m_bReady = true;
    // The GL state calls in PrepareGL go to whichever context is current, so the main one is made
    // current first.
    GLContext_MakeMainCurrent();
    PrepareGL();
    for (Slot& s : currentTouches)
        s = Slot{false, 0};
    m_bTappingEnabled = true;
    return true;
}

void WindowIOS::PrepareGL() {
    gGL.ShadeModel(GL_SMOOTH);
    gGL.Disable(GL_DEPTH_TEST);
    gGL.Disable(GL_STENCIL_TEST);
    gGL.Disable(GL_ALPHA_TEST);
    gGL.Disable(GL_DITHER);
    gGL.Disable(GL_FOG);
    gGL.Enable(GL_BLEND);
    gGL.Enable(GL_TEXTURE_2D);
    gGL.ClearColor(0, 0, 0, 1);
    gGL.Clear(GL_COLOR_BUFFER_BIT);
}

void WindowIOS::LayoutSubviews(i32 width, i32 height) {
    if (width < 1 || height < 1)
        return;  // a minimised window keeps its last size
    m_drawableWidth = width;
    m_drawableHeight = height;
    m_bFramebuffer = false;
}

// Once the frame buffer is built, this only makes the main context current and binds its frame
// buffer. A failed resize is logged but still counts as built, so nothing is rebuilt until
// m_bFramebuffer is cleared again.
void WindowIOS::PrepareScene() {
    if (!m_bReady)
        return;
    GLContext_MakeMainCurrent();
    if (m_bFramebuffer) {
        GLContext_BindDefaultFramebuffer();
        return;
    }
    if (!GLContext_Resize(m_drawableWidth, m_drawableHeight))
        DebugPrint("\nFailed to make complete framebuffer object %x", 0u);
    GLContext_BindDefaultFramebuffer();
    m_bFramebuffer = true;
    dm.Width = static_cast<u32>(m_drawableWidth);
    dm.Height = static_cast<u32>(m_drawableHeight);
    gGL.Viewport(0, 0, m_drawableWidth, m_drawableHeight);
    // With display class 2 the mode is in points: a 2048 x 1536 drawable at scale 2 gives 1024 x
    // 768. Under InitEAGL's class 1 it equals the drawable.
    if (gDisplayClass == 2) {
        dm.Width = static_cast<u32>(static_cast<f32>(dm.Width) / m_contentScale);
        dm.Height = static_cast<u32>(static_cast<f32>(dm.Height) / m_contentScale);
    }
    m_bModeChanged = true;
    ClearScene();
}

// glClear writes depth only where the depth write mask allows, so the mask is forced on for the
// clear and then put back as it was.
void WindowIOS::ClearScene() {
    if (!m_bReady)
        return;
    GLboolean mask = GL_TRUE;
    gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    gGL.DepthMask(GL_TRUE);
    gGL.ClearDepthf(1.0f);
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gGL.DepthMask(mask);
}

// Clearing m_bReady makes PrepareScene and ClearScene do nothing until InitEAGL succeeds again.
void WindowIOS::DestroyFramebuffer() {
    m_bFramebuffer = false;
    if (!m_bReady)
        return;
    m_bReady = false;
    GLContext_Destroy();
}

bool WindowIOS::TakeDisplayModeChanged() {
    bool changed = m_bModeChanged;
    m_bModeChanged = false;
    return changed;
}

void WindowIOS::SetGameLayer(InputFn onInput, void* context) {
    m_onInput = onInput;
    m_inputContext = context;
}

// Must run before touches arrive: each touch handler returns at once while the touch device is
// unset, and the mouse may be absent.
void WindowIOS::InitDevices() {
    InputDevicePool* pool = InputDevicePool::Instance();
    m_pMouse = static_cast<MouseDevice*>(pool->Find("mouse"));
    m_pKeyboard = static_cast<KeyboardDevice*>(pool->Find("keyboard"));
    m_pTyping = static_cast<TypingDevice*>(pool->Find("typing"));
    m_pTouch = static_cast<TouchDevice*>(pool->Find("touch"));
}

// Only used slots are compared, so a freed slot's old id never matches.
i32 WindowIOS::FindTouch(i64 touchId) const {
    for (i32 i = 0; i < kTouchSlots; i++)
        if (currentTouches[i].used && currentTouches[i].id == touchId)
            return i;
    return -1;
}

i32 WindowIOS::FindFreeSlot() const {
    for (i32 i = 0; i < kTouchSlots; i++)
        if (!currentTouches[i].used)
            return i;
    return -1;
}

// Each handler calls this before writing device state, and EndStep calls it again after the
// callback, so an event's state is seen only during that callback.
void WindowIOS::BeginStep() {
    m_pTouch->Update();
    if (m_pMouse)
        m_pMouse->Update();
}

// The scene reads the devices while they hold this event; then a new step starts.
void WindowIOS::EndStep() {
    if (m_onInput)
        m_onInput(m_inputContext);
    BeginStep();
}

void WindowIOS::GetTouchPos(const ViewTouch& touch, i32* x, i32* y) const {
    // Positions are truncated: at scale 1, (10.7, 3.2) becomes (10, 3).
    f32 scale = gDisplayClass == 2 ? 1.0f : m_contentScale;
    *x = static_cast<i32>(touch.x * scale);
    *y = static_cast<i32>(touch.y * scale);
}

void WindowIOS::WriteSlot(i32 slot, const ViewTouch& touch, u8 motion) {
    i32 x = 0, y = 0;
    GetTouchPos(touch, &x, &y);
    TouchState& t = m_pTouch->m_state;
    t.axis[slot][0] = t.rawaxis[slot][0] = x;
    t.axis[slot][1] = t.rawaxis[slot][1] = y;
    t.motion[slot] = motion;
    // The mouse mirrors the touch written last, so with several fingers in one event it follows
    // the last of them.
    if (m_pMouse) {
        m_pMouse->m_state.axis[0] = x;
        m_pMouse->m_state.axis[1] = y;
        m_pMouse->m_state.timeStamp = touch.timeStamp;
    }
}

void WindowIOS::TouchesBegan(const ViewTouch* touches, i32 count, i32) {
    if (!m_pTouch)
        return;
    BeginStep();
    for (i32 i = 0; i < count; i++) {
        i32 slot = FindFreeSlot();
        if (slot < 0)
            continue;  // a sixth finger: no slot, no state
        currentTouches[slot] = Slot{true, touches[i].id};
        m_pTouch->m_cancelled[slot] = false;
        WriteSlot(slot, touches[i], TOUCH_BEGAN);
        if (m_pMouse)
            m_pMouse->m_state.button[0] = 1;
    }
    EndStep();
}

void WindowIOS::TouchesMoved(const ViewTouch* touches, i32 count, i32) {
    if (!m_pTouch)
        return;
    BeginStep();
    for (i32 i = 0; i < count; i++) {
        // A touch without a slot, such as one that began with every slot taken, is ignored.
        i32 slot = FindTouch(touches[i].id);
        if (slot >= 0)
            WriteSlot(slot, touches[i], TOUCH_MOVED);
    }
    EndStep();
}

void WindowIOS::ReleaseTouch(i32 slot, const ViewTouch& touch) {
    m_pTouch->m_state.motion[slot] = TOUCH_NONE;
    if (m_pMouse) {
        m_pMouse->m_state.button[0] = 0;
        m_pMouse->m_state.timeStamp = touch.timeStamp;
    }
    currentTouches[slot].used = false;
}

void WindowIOS::FinishTouches(const ViewTouch* touches, i32 count, i32 eventTouchCount, Phase phase) {
    if (!m_pTouch)
        return;
    BeginStep();
    for (i32 i = 0; i < count; i++) {
        const ViewTouch& touch = touches[i];
        i32 slot = FindTouch(touch.id);
        if (slot < 0)
            continue;
        // Only an ended touch can be a tap. A single tap ended at 5.00 s is due at 5.10 s:
        // RunDueTaps(5.05) keeps it, and RunDueTaps(5.10) delivers it.
        bool tapping = m_bTappingEnabled && phase == Phase::Ended;
        if (tapping && touch.tapCount == 1) {
            // The slot stays taken until the delayed tap is delivered.
            m_pendingTaps.Add(PendingTap{touch.id, touch.timeStamp + kSingleTapDelaySeconds});
            continue;
        }
        // A second tap drops the single tap still waiting for the same touch id, then releases the
        // touch at once.
        if (tapping && touch.tapCount >= 2)
            CancelPendingTaps(touch.id);
        m_pTouch->m_cancelled[slot] = phase == Phase::Cancelled;
        ReleaseTouch(slot, touch);
    }
    EndStep();
    // The last fingers of the view have lifted: every slot is free again.
    if (eventTouchCount == count)
        for (Slot& s : currentTouches)
            s.used = false;
}

void WindowIOS::TouchesEnded(const ViewTouch* touches, i32 count, i32 eventTouchCount) {
    FinishTouches(touches, count, eventTouchCount, Phase::Ended);
}

void WindowIOS::TouchesCancelled(const ViewTouch* touches, i32 count, i32 eventTouchCount) {
    FinishTouches(touches, count, eventTouchCount, Phase::Cancelled);
}

// The slot is freed only after EndStep, so the callback still finds the tap in it, with the mouse
// button pressed at the tap's time.
void WindowIOS::HandleSingleTap(i64 touchId, f64 timeStamp) {
    if (!m_pTouch)
        return;
    i32 slot = FindTouch(touchId);
    if (slot < 0)
        return;
    BeginStep();
    m_pTouch->m_state.motion[slot] = TOUCH_TAP;
    if (m_pMouse) {
        m_pMouse->m_state.button[0] = 1;
        m_pMouse->m_state.timeStamp = timeStamp;
    }
    EndStep();
    currentTouches[slot].used = false;
}

void WindowIOS::CancelPendingTaps(i64 touchId) {
    for (i32 i = m_pendingTaps.GetCount() - 1; i >= 0; i--)
        if (m_pendingTaps[i].id == touchId)
            m_pendingTaps.RemoveAt(i);
}

void WindowIOS::RunDueTaps(f64 now) {
    for (i32 i = 0; i < m_pendingTaps.GetCount();) {
        if (m_pendingTaps[i].due > now) {
            i++;
            continue;
        }
        PendingTap tap = m_pendingTaps[i];
        // After a removal i stays put, since the next entry has moved into it. A tap due exactly
        // at now is delivered, with its due time as timestamp.
        m_pendingTaps.RemoveAt(i);
        HandleSingleTap(tap.id, tap.due);
    }
}

bool BeginLoaderContext() {
    return GLContext_BeginLoader();
}

void EndLoaderContext() {
    // glFlush submits the loader's queued commands before the context is released; it is skipped
    // when no context is current.
    if (GLContext_HasCurrent())
        gGL.Flush();
    GLContext_EndLoader();
}
