// UIElement: a node of the widget tree that every screen is built from, and UIInputEvent, the
// input events the root builds from the input devices. The menu scene drives the root with four
// recursions: a fixed-step tick, a once-a-frame update, input routing (topmost child first) and
// drawing. A root's modal element receives the tree's input instead of the root.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Types.h"

class IInputDevice;

enum UIInputType {
    kInputMoved = 1,
    kInputPressed = 2,
    kInputReleased = 3,
    // The platform took the touch away (a call, a system gesture): like a release, never a click.
    kInputCancelled = 4,
    kInputKeyDown = 5,
    kInputKeyUp = 6,
    kInputTyped = 7,
};

struct UIInputEvent {
    i32 type;  // UIInputType
    i32 key;   // key code for key down/up, the character when typed, 0 for touches
    i32 x;     // the first touch's position in screen pixels
    i32 y;
};

// Element and entry flags.
enum UIFlags {
    kUITick = 1,
    kUIUpdate = 2,
    kUIInput = 4,
    kUIDraw = 8,
    kUIAll = 15,
};

// The first touch as the touch device holds it: position and motion (4 began, 3 moved, 1 delayed
// tap, 0 ended or unused). cancelled marks an end that the platform cancelled.
struct UITouchSample {
    i32 x;
    i32 y;
    u8 motion;
    bool cancelled;
};

// A screen point (pixels) mapped into the world at the screen plane through the current view.
Vector3 ScreenToWorld(i32 x, i32 y);

class UIElement : public Renderable {
public:
    UIElement();
    ~UIElement() override;
    UIElement(const UIElement&) = delete;
    UIElement& operator=(const UIElement&) = delete;

    void Draw(Renderer* /*renderer*/) override {}
    virtual void Open(UIElement* /*parent*/) {}
    virtual bool OnInput(const UIInputEvent* /*event*/) { return false; }
    virtual void Tick(f32 /*step*/) {}
    virtual void Update() {}

    // Sets the child's parent; a child already listed only takes the new entry flags.
    void AddChild(UIElement* child, u32 flags);
    void RemoveChild(UIElement* child);
    void ClearChildren();
    void SetFlags(u32 flags) { m_flags = flags; }
    u32 GetFlags() const { return m_flags; }
    void AddAfter(Renderable* r);
    void AddBefore(Renderable* r);
    void RemoveRenderable(Renderable* r);
    void ClearRenderables();
    UIElement* GetParent() const { return m_parent; }
    UIElement* GetRoot();
    // True for the element itself and any descendant.
    bool Contains(const UIElement* element) const;
    // Makes m the tree's modal element (null when m is the root itself).
    void SetModal(UIElement* m);
    // The root's modal element (null: the root takes the input itself).
    UIElement* GetModal();

    i32 GetChildCount() const { return m_children.GetCount(); }
    UIElement* GetChild(i32 i) const { return m_children[i].element; }
    u32 GetChildFlags(i32 i) const { return m_children[i].flags; }
    i32 FindChild(const UIElement* child) const;

    void TickTree(f32 step);
    void UpdateTree();
    bool RouteInput(const UIInputEvent* event);
    void DrawTree(Renderer* renderer);

    // On a root only: builds the touch, key and typing events from the input devices and routes
    // them to the modal element (or the root).
    void DispatchInput();
    // The touch step of DispatchInput, from the first touch now and at the start of the step.
    void DispatchTouch(const UITouchSample& now, const UITouchSample& prev);
    // The key step: key states now and before, count keys each; (x, y) the first touch.
    void DispatchKeys(const u8* now, const u8* prev, i32 count, i32 x, i32 y);
    // The typing step: a character of 0 or more is routed as a typed event.
    void DispatchTyped(i32 character, i32 x, i32 y);

private:
    struct Entry {
        UIElement* element;
        u32 flags;
    };

    UIElement* InputTarget();
    bool RouteToTarget(const UIInputEvent& event);

    IInputDevice* m_touch;
    IInputDevice* m_keyboard;
    IInputDevice* m_typing;
    Array<Entry> m_children;
    Array<Renderable*> m_after;
    Array<Renderable*> m_before;
    UIElement* m_parent;
    UIElement* m_modal;
    u32 m_flags;
};
