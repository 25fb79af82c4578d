// UIElement: tree building, the four recursions and modality (implementation).
#include "Game/UI/UIElement.h"

#include "Game/State/Globals.h"
#include "Tessam/InputDevicePool.h"

// Applies only the x and y rows and the translation row of the screen view to the pixel point and
// sets z to 0, so the result always lies on the screen plane whatever depth the view has.
Vector3 ScreenToWorld(i32 x, i32 y) {
    Transform m;
    MakeScreenView(gViewTransform, kCameraDepth, m);
    f32 fx = static_cast<f32>(x), fy = static_cast<f32>(y);
    return Vector3(m.e41 + fx * m.e11 + fy * m.e21, m.e42 + fx * m.e12 + fy * m.e22, 0.0f);
}

// Any device not yet in the pool stays null here; DispatchInput looks it up again.
UIElement::UIElement() : m_parent(nullptr), m_modal(nullptr), m_flags(kUIAll) {
    InputDevicePool* devices = InputDevicePool::Instance();
    m_touch = devices->Find("touch");
    m_keyboard = devices->Find("keyboard");
    m_typing = devices->Find("typing");
}

UIElement::~UIElement() {
    // Leave no pointer to this element behind: not as the tree's modal element, not as a child,
    // not as the parent of the children.
    UIElement* root = GetRoot();
    // A root's own modal pointer dies with it. Otherwise the root's modal is cleared when it is
    // this element or any element below it, so the tree never routes input to a destroyed element.
    if (root != this && root->m_modal && Contains(root->m_modal))
        root->m_modal = nullptr;
    if (m_parent)
        m_parent->RemoveChild(this);
    // The children are only detached, not destroyed: each one becomes the root of its own tree.
    for (i32 i = 0; i < m_children.GetCount(); ++i)
        if (m_children[i].element->m_parent == this)
            m_children[i].element->m_parent = nullptr;
}

// Linear search by pointer; -1 when the element is not a child.
i32 UIElement::FindChild(const UIElement* child) const {
    for (i32 i = 0; i < m_children.GetCount(); ++i)
        if (m_children[i].element == child)
            return i;
    return -1;
}

void UIElement::AddChild(UIElement* child, u32 flags) {
    if (!child || child == this)
        return;
    // A child has one parent: moving it leaves no stale entry in the old one.
    if (child->m_parent && child->m_parent != this)
        child->m_parent->RemoveChild(child);
    child->m_parent = this;
    // Re-adding a listed child keeps its place, so the draw and input order stay the same and only
    // its flags change.
    i32 at = FindChild(child);
    if (at >= 0)
        m_children[at].flags = flags;
    else
        m_children.Add(Entry{child, flags});
}

void UIElement::RemoveChild(UIElement* child) {
    i32 at = FindChild(child);
    if (at < 0)
        return;
    m_children.RemoveAt(at);
    // The parent is cleared only if it still points here.
    if (child->m_parent == this)
        child->m_parent = nullptr;
}

void UIElement::ClearChildren() {
    // Detaches but does not destroy the children.
    for (i32 i = 0; i < m_children.GetCount(); ++i)
        if (m_children[i].element->m_parent == this)
            m_children[i].element->m_parent = nullptr;
    m_children.RemoveAll();
}

// Null and repeated renderables are ignored, so each one is drawn at most once per list.
static void AddUnique(Array<Renderable*>& list, Renderable* r) {
    if (r && list.Find(r) < 0)
        list.Add(r);
}

static void RemoveFrom(Array<Renderable*>& list, Renderable* r) {
    i32 at = list.Find(r);
    if (at >= 0)
        list.RemoveAt(at);
}

void UIElement::AddAfter(Renderable* r) {
    AddUnique(m_after, r);
}
void UIElement::AddBefore(Renderable* r) {
    AddUnique(m_before, r);
}

void UIElement::RemoveRenderable(Renderable* r) {
    RemoveFrom(m_after, r);
    RemoveFrom(m_before, r);
}

void UIElement::ClearRenderables() {
    m_after.RemoveAll();
    m_before.RemoveAll();
}

// An element with no parent is its own root.
UIElement* UIElement::GetRoot() {
    UIElement* e = this;
    while (e->m_parent)
        e = e->m_parent;
    return e;
}

// Walks up from element, so a null element gives false and an ancestor of this gives false.
bool UIElement::Contains(const UIElement* element) const {
    for (const UIElement* e = element; e; e = e->m_parent)
        if (e == this)
            return true;
    return false;
}

void UIElement::SetModal(UIElement* m) {
    UIElement* e = this;
    // Clears the modal on every ancestor on the way up, so only the root ever holds one; m == root
    // or null leaves the root taking input itself.
    while (e->m_parent) {
        e->m_modal = nullptr;
        e = e->m_parent;
    }
    e->m_modal = m == e ? nullptr : m;
}

UIElement* UIElement::GetModal() {
    return GetRoot()->m_modal;
}

void UIElement::TickTree(f32 step) {
    // A cleared element flag skips the whole subtree, and an entry's flags skip just that child;
    // children tick before the element itself.
    if (!(m_flags & kUITick))
        return;
    // Index walk: a child may leave the list while it is being ticked.
    for (i32 i = 0; i < m_children.GetCount(); ++i)
        if (m_children[i].flags & kUITick)
            m_children[i].element->TickTree(step);
    Tick(step);
}

void UIElement::UpdateTree() {
    if (!(m_flags & kUIUpdate))
        return;
    for (i32 i = 0; i < m_children.GetCount(); ++i)
        if (m_children[i].flags & kUIUpdate)
            m_children[i].element->UpdateTree();
    Update();
}

bool UIElement::RouteInput(const UIInputEvent* event) {
    if (!(m_flags & kUIInput))
        return false;
    // Topmost (last added) first; a handler may remove children, so the index is re-checked.
    for (i32 i = m_children.GetCount() - 1; i >= 0; --i) {
        if (i >= m_children.GetCount())
            continue;
        // Copied, so removing the entry during the call cannot change the element used.
        const Entry entry = m_children[i];
        if ((entry.flags & kUIInput) && entry.element->RouteInput(event))
            return true;
    }
    return OnInput(event);
}

void UIElement::DrawTree(Renderer* renderer) {
    if (!(m_flags & kUIDraw))
        return;
    // Order: before-renderables, own Draw, children in the order they were added, then
    // after-renderables.
    for (i32 i = 0; i < m_before.GetCount(); ++i)
        m_before[i]->Draw(renderer);
    Draw(renderer);
    for (i32 i = 0; i < m_children.GetCount(); ++i)
        if (m_children[i].flags & kUIDraw)
            m_children[i].element->DrawTree(renderer);
    for (i32 i = 0; i < m_after.GetCount(); ++i)
        m_after[i]->Draw(renderer);
}

UIElement* UIElement::InputTarget() {
    // On a non-root m_modal is null after SetModal, so the element targets itself.
    return m_modal ? m_modal : this;
}
