// The widget tree: the four recursions and their flags, input routing topmost first, modality,
// and the touch, key and typing events the root builds.
#include "UITestSupport.h"

#include "Tessam/Shell/KeyboardDevice.h"
#include "Tessam/Shell/TouchDevice.h"
#include "Tessam/Shell/TypingDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace uitest;

namespace {

// Renderable that only appends its tag to the shared log when drawn, so the before and after
// renderables show up in the same list as the elements and their order can be checked.
class Drawn : public Renderable {
public:
    explicit Drawn(int tag) : tag(tag) {}
    void Draw(Renderer*) override { Recorder::log->push_back(tag); }
    int tag;
};

class WidgetTreeTest : public ::testing::Test {
protected:
    // Points the recorders' shared log at this fixture's vector, so every Recorder and Drawn in a
    // test appends to one list; TearDown clears the pointer so nothing writes into the vector once
    // the fixture is gone.
    void SetUp() override {
        SetScreen();
        Recorder::log = &log;
    }
    void TearDown() override { Recorder::log = nullptr; }
    std::vector<int> log;
};

// Log entries in this file are a recorder's name times ten plus a digit for the recursion, as the
// expectations show: 1 for input, 2 for tick, 3 for update, 4 for draw. So 22 is a ticked and 44
// is c drawn, while a Drawn logs its bare tag.
TEST_F(WidgetTreeTest, RecursionsVisitChildrenByTheirEntryFlags) {
    Recorder root(1), a(2), b(3), c(4);
    root.AddChild(&a, kUIAll);
    root.AddChild(&b, kUITick | kUIUpdate | kUIInput);  // ticked, updated, routed, never drawn
    root.AddChild(&c, kUIDraw);
    Drawn before(91), after(92);
    root.AddBefore(&before);
    root.AddAfter(&after);
    root.AddAfter(&after);  // listed once

    // Tick and update visit children in insertion order and the parent after them: a (22), b (32),
    // then root (12). c is entered only for drawing, so it is skipped.
    root.TickTree(0.0125f);
    EXPECT_EQ(log, (std::vector<int>{22, 32, 12}));
    log.clear();
    root.UpdateTree();
    EXPECT_EQ(log, (std::vector<int>{23, 33, 13}));
    log.clear();
    // Drawing puts the parent before its children: the before renderable, the root (14), the
    // drawable children a and c in order, then the after renderable, which appears once although
    // it was added twice.
    root.DrawTree(nullptr);
    EXPECT_EQ(log, (std::vector<int>{91, 14, 24, 44, 92}));
    log.clear();
    // Input goes to the last-added child first and the parent last: b, a, root. Nobody consumes,
    // so RouteInput reports false.
    UIInputEvent e{kInputMoved, 0, 0, 0};
    EXPECT_FALSE(root.RouteInput(&e));
    EXPECT_EQ(log, (std::vector<int>{31, 21, 11}));

    // After removal only the before renderable is left around the root's draw.
    root.RemoveRenderable(&after);
    log.clear();
    root.DrawTree(nullptr);
    EXPECT_EQ(log, (std::vector<int>{91, 14, 24, 44}));
}

TEST_F(WidgetTreeTest, ClearedElementFlagsStopEachRecursionAtThatElement) {
    struct Case {
        u32 childFlags;
        bool ticked, updated, routed, drawn;
    } cases[] = {
        {kUIAll, true, true, true, true},       {kUITick, true, false, false, false},
        {kUIUpdate, false, true, false, false}, {kUIInput, false, false, true, false},
        {kUIDraw, false, false, false, true},   {0, false, false, false, false},
    };
    for (const Case& c : cases) {
        Recorder root(1), child(2), grandchild(3);
        root.AddChild(&child, kUIAll);
        child.AddChild(&grandchild, kUIAll);
        // SetFlags replaces the child's own entry flags, which decide whether each recursion
        // enters it. A recursion that skips the child never reaches the grandchild either, though
        // the grandchild's own entry has all flags.
        child.SetFlags(c.childFlags);
        root.TickTree(0.1f);
        root.UpdateTree();
        UIInputEvent e{kInputPressed, 0, 0, 0};
        root.RouteInput(&e);
        root.DrawTree(nullptr);
        EXPECT_EQ(child.ticks, c.ticked ? 1 : 0) << c.childFlags;
        EXPECT_EQ(grandchild.ticks, c.ticked ? 1 : 0) << c.childFlags;
        EXPECT_EQ(grandchild.updates, c.updated ? 1 : 0) << c.childFlags;
        EXPECT_EQ(grandchild.seen.size(), c.routed ? 1u : 0u) << c.childFlags;
        EXPECT_EQ(grandchild.draws, c.drawn ? 1 : 0) << c.childFlags;
        // The root has no parent entry to gate it, so it ticks in every case.
        EXPECT_EQ(root.ticks, 1);
    }
}

TEST_F(WidgetTreeTest, InputGoesToTheTopmostChildFirstAndParentsSeeWhatIsLeft) {
    // A recorder consumes the event types whose bits are set in its mask; this mask makes it
    // consume presses.
    const u32 press = 1u << kInputPressed;
    struct Case {
        const char* what;
        u32 bottom, top, nested;     // what each consumes
        std::vector<int> wantOrder;  // recorders that saw the event, in order
        bool consumed;
    } cases[] = {
        {"nobody consumes", 0, 0, 0, {3, 31, 2, 1}, false},
        {"the later child consumes", 0, press, 0, {3}, true},
        {"a nested child consumes", 0, 0, press, {3, 31}, true},
        {"the earlier child consumes", press, 0, 0, {3, 31, 2}, true},
    };
    // Routing order is top (3), then bottom's subtree with nested (31) before bottom (2), then
    // root. The first consumer ends the walk: when bottom consumes, root never sees the press and
    // RouteInput returns true.
    for (const Case& c : cases) {
        Recorder root(1, 0), bottom(2, c.bottom), top(3, c.top), nested(31, c.nested);
        root.AddChild(&bottom, kUIAll);
        root.AddChild(&top, kUIAll);
        bottom.AddChild(&nested, kUIAll);
        log.clear();
        UIInputEvent e{kInputPressed, 0, 0, 0};
        EXPECT_EQ(root.RouteInput(&e), c.consumed) << c.what;
        std::vector<int> order;
        // Dividing by ten drops the recursion digit and keeps the name, so nested's 311 reads as
        // 31.
        for (int entry : log)
            order.push_back(entry / 10);
        EXPECT_EQ(order, c.wantOrder) << c.what;
    }
}

TEST_F(WidgetTreeTest, ModalElementTakesTheTreesInputAndHandsItBack) {
    Recorder root(1), screen(2), dialog(3), deep(4);
    root.AddChild(&screen, kUIAll);
    root.AddChild(&dialog, kUIAll);
    dialog.AddChild(&deep, kUIAll);
    struct Case {
        UIElement* modal;
        UIElement* wantModal;
        std::vector<int> wantSeen;
    } cases[] = {
        {nullptr, nullptr, {4, 3, 2, 1}},
        {&dialog, &dialog, {4, 3}},
        {&screen, &screen, {2}},
        {&root, nullptr, {4, 3, 2, 1}},  // the root itself means no modal element
    };
    for (const Case& c : cases) {
        // The cases run in sequence on one tree, each SetModal replacing the previous one. Setting
        // the root last clears it, so both reads give null and input reaches everyone again.
        deep.SetModal(c.modal);  // set from anywhere in the tree
        EXPECT_EQ(root.GetModal(), c.wantModal);
        EXPECT_EQ(deep.GetModal(), c.wantModal);
        log.clear();
        // With a modal element only its own subtree sees input, deepest first: for dialog that is
        // deep (4) then dialog (3), while screen and root are passed over.
        PressAt(root, Vector3(0, 0, 0));
        std::vector<int> seen;
        for (int entry : log)
            seen.push_back(entry / 10);
        EXPECT_EQ(seen, c.wantSeen);
    }
}

TEST_F(WidgetTreeTest, RootBuildsOneTouchEventFromTheFirstTouch) {
    struct Case {
        UITouchSample now, prev;
        i32 want;  // 0: no event
    } cases[] = {
        {{10, 10, 4, false}, {10, 10, 0, false}, kInputPressed},
        {{10, 10, 3, false}, {10, 10, 0, false}, kInputPressed},
        {{10, 10, 0, false}, {10, 10, 3, false}, kInputReleased},
        {{10, 10, 0, false}, {10, 10, 4, false}, kInputReleased},
        {{10, 10, 0, true}, {10, 10, 3, false}, kInputCancelled},
        {{12, 10, 3, false}, {10, 10, 4, false}, kInputMoved},
        {{10, 10, 3, false}, {10, 10, 3, false}, 0},
        {{10, 10, 0, false}, {10, 10, 0, false}, 0},
        {{10, 10, 1, false}, {10, 10, 0, false}, 0},  // a delayed tap is neither down nor up
        {{15, 10, 1, false}, {10, 10, 0, false}, kInputMoved},
    };
    // The root compares the current sample with the previous one and delivers at most one event
    // per call. When the third value is nonzero in both, a change of x gives a move and equal
    // samples give nothing. A change of position also gives a move where the third value alone
    // gives nothing, as in the last case: 1 after 0 with x going from 10 to 15.
    for (const Case& c : cases) {
        Recorder root(1);
        root.DispatchTouch(c.now, c.prev);
        if (c.want == 0) {
            EXPECT_TRUE(root.seen.empty());
        } else {
            ASSERT_EQ(root.seen.size(), 1u);
            EXPECT_EQ(root.seen[0], c.want);
        }
    }
}

TEST_F(WidgetTreeTest, OnlyARootDispatches) {
    Recorder root(1), child(2);
    root.AddChild(&child, kUIAll);
    // A dispatch started from an element that has a parent does nothing: neither it nor its root
    // receives the touch, key or typed events.
    child.DispatchTouch(UITouchSample{1, 1, 4, false}, UITouchSample{1, 1, 0, false});
    u8 now[3] = {1, 0, 0}, prev[3] = {0, 0, 0};
    child.DispatchKeys(now, prev, 3, 0, 0);
    child.DispatchTyped('a', 0, 0);
    EXPECT_TRUE(root.seen.empty());
    EXPECT_TRUE(child.seen.empty());
}

// On a press, opens `dialog` as the modal element without consuming the press.
class Opener : public Recorder {
public:
    Opener(int name, UIElement* dialog, u32 consumes) : Recorder(name, consumes), dialog(dialog) {}
    // Calls the recorder first, so the press is logged and the consume mask decides the result.
    // Then, in the middle of routing, it hangs the dialog under the root and makes it modal.
    bool OnInput(const UIInputEvent* e) override {
        bool consumed = Recorder::OnInput(e);
        GetRoot()->AddChild(dialog, kUIAll);
        SetModal(dialog);
        return consumed;
    }
    UIElement* dialog;
};

TEST_F(WidgetTreeTest, EventThatChangedTheModalElementReachesTheNewOneOnce) {
    // The opener sees the press once either way. The dialog, modal only from inside that routing,
    // gets the same press once when the press was left unconsumed, never twice, and not at all
    // when it was consumed.
    for (bool consumed : {false, true}) {
        Recorder root(1), dialog(3);
        Opener opener(2, &dialog, consumed ? (1u << kInputPressed) : 0);
        root.AddChild(&opener, kUIAll);
        PressAt(root, Vector3(0, 0, 0));
        EXPECT_EQ(opener.seen.size(), 1u);
        EXPECT_EQ(dialog.seen.size(), consumed ? 0u : 1u) << "consumed " << consumed;
        EXPECT_EQ(root.GetModal(), &dialog);
    }
}

TEST_F(WidgetTreeTest, KeysAndTypingReachTheTargetOnce) {
    Recorder root(1);
    u8 now[255] = {}, prev[255] = {};
    now[13] = 1;             // down now
    prev[27] = 1;            // up now
    now[40] = prev[40] = 1;  // held: nothing
    // The two arrays of 255 key states are compared index by index. Down now but not before gives
    // KeyDown, down before but not now gives KeyUp, down in both gives nothing. Events come in
    // index order, so 13 comes before 27.
    root.DispatchKeys(now, prev, 255, 5, 6);
    EXPECT_EQ(root.seen, (std::vector<i32>{kInputKeyDown, kInputKeyUp}));
    root.seen.clear();
    // A negative character is dropped, while zero and 'q' each give a typed event.
    root.DispatchTyped(-1, 0, 0);
    EXPECT_TRUE(root.seen.empty());
    root.DispatchTyped(0, 0, 0);
    root.DispatchTyped('q', 0, 0);
    EXPECT_EQ(root.seen, (std::vector<i32>{kInputTyped, kInputTyped}));
}

TEST_F(WidgetTreeTest, TreeBuildingKeepsOneEntryAndOneParent) {
    Recorder a(1), b(2), child(3);
    a.AddChild(&child, kUIAll);
    a.AddChild(&child, kUIDraw);  // only the flags change
    ASSERT_EQ(a.GetChildCount(), 1);
    EXPECT_EQ(a.GetChildFlags(0), static_cast<u32>(kUIDraw));
    b.AddChild(&child, kUIAll);  // moving it leaves no entry behind
    EXPECT_EQ(a.GetChildCount(), 0);
    EXPECT_EQ(child.GetParent(), &b);
    EXPECT_TRUE(b.Contains(&child));
    // Contains counts the element itself and looks down the tree only, never up.
    EXPECT_TRUE(b.Contains(&b));
    EXPECT_FALSE(child.Contains(&b));
    b.RemoveChild(&child);
    EXPECT_EQ(child.GetParent(), nullptr);
    b.RemoveChild(&child);  // absent: nothing
    EXPECT_EQ(b.GetChildCount(), 0);
}

TEST_F(WidgetTreeTest, DestroyedElementLeavesNoPointerBehind) {
    Recorder root(1);
    auto dialog = std::make_unique<Recorder>(2);
    auto inner = std::make_unique<Recorder>(3);
    root.AddChild(dialog.get(), kUIAll);
    dialog->AddChild(inner.get(), kUIAll);
    inner->SetModal(inner.get());
    EXPECT_EQ(root.GetModal(), inner.get());
    // Destroying dialog detaches it from the root, clears the modal element because it lay in the
    // destroyed branch, and leaves inner without a parent; the root then takes the press itself.
    dialog.reset();  // takes the modal element's branch away
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.GetModal(), nullptr);
    EXPECT_EQ(inner->GetParent(), nullptr);
    PressAt(root, Vector3(0, 0, 0));
    EXPECT_EQ(root.seen.size(), 1u);
}

TEST_F(WidgetTreeTest, DispatchInputReadsTheShellsDevices) {
    Recorder root(1);  // built before the shell's devices: it finds them by name when input comes
    TouchDevice touch;
    KeyboardDevice keyboard;
    TypingDevice typing;
    struct Step {
        u8 motion;
        bool cancelled;
        i32 x;
        i32 want;  // touch event, 0 for none
    } steps[] = {
        {TOUCH_BEGAN, false, 10, kInputPressed},
        {TOUCH_MOVED, false, 30, kInputMoved},
        {TOUCH_MOVED, false, 30, 0},
        {TOUCH_NONE, true, 30, kInputCancelled},
        {TOUCH_BEGAN, false, 40, kInputPressed},
        {TOUCH_NONE, false, 40, kInputReleased},
    };
    for (const Step& s : steps) {
        touch.Update();  // the view starts an input step
        // Each step writes the first touch slot's motion, x and cancelled flag after Update.
        // DispatchInput then builds the event from this step against the one before: a move to the
        // same x gives nothing, and TOUCH_NONE gives a cancel or a release by the cancelled flag.
        touch.m_state.motion[0] = s.motion;
        touch.m_state.axis[0][0] = s.x;
        touch.m_cancelled[0] = s.cancelled;
        root.seen.clear();
        root.DispatchInput();
        if (s.want == 0) {
            EXPECT_TRUE(root.seen.empty());
        } else {
            EXPECT_EQ(root.seen, (std::vector<i32>{s.want}));
        }
    }
    touch.Update();  // no touch change in this step
    keyboard.Update();
    keyboard.m_state[32] = 1;
    typing.m_button = 'z';
    root.seen.clear();
    // With no touch change, one pass delivers the key going down before the typed character.
    root.DispatchInput();
    EXPECT_EQ(root.seen, (std::vector<i32>{kInputKeyDown, kInputTyped}));
}

}  // namespace
