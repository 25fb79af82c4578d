// Popup: the paged modal dialog (implementation).
#include "Game/UI/Popup.h"

#include "Game/Effects/GameFont.h"
#include "Game/State/Globals.h"
#include "Tessam/Platform.h"

namespace {
constexpr f32 kFrameWidth = 512.0f;
constexpr f32 kFrameHeight = 270.0f;
constexpr f32 kFrameCorner = 100.0f;  // pixels of the art's corners
constexpr f32 kFrameInset = 20.0f;    // how far the art reaches outside the box
// The dim's colour, alpha and shader, handed to the window quad in Setup.
constexpr u32 kDimColor = 0xff1f1301;
constexpr f32 kDimAlpha = 0.75f;
constexpr i32 kDimShader = 10;
constexpr u32 kTitleAlignment = 164;
// The step that springs are sampled at. CurveSeconds turns a sample count back into seconds with
// this same step, so both uses must agree.
constexpr f32 kSpringStep = 0.0125f;
constexpr f32 kFrameFollowRate = 10.0f;  // per second
constexpr f32 kPageFadeOutSeconds = 0.15f;
constexpr f32 kPageFadeInSeconds = 0.1f;
constexpr f32 kButtonBottomMargin = 24.0f;  // from the frame's lower edge to a button's

// The seconds a sampled curve takes when played at the step it was simulated with.
f32 CurveSeconds(const Parametric& curve) {
    i32 n = curve.GetSamples().GetCount();
    // A curve of 81 samples plays for 80 * 0.0125 = 1 s. A curve with fewer than two samples plays
    // for one second instead of zero.
    return n > 1 ? static_cast<f32>(n - 1) * kSpringStep : 1.0f;
}

// A null picture tells AddPage to leave that button out.
const char* ButtonPicture(i32 kind) {
    switch (kind) {
        case Popup::kYes:
            return "yes_button";
        case Popup::kNo:
            return "no_button";
        case Popup::kOk:
            return "ok_button";
        default:
            return nullptr;
    }
}
}  // namespace

// A page owns every item it lists, each made with new by AddPage. Copying is deleted so that each
// item is freed exactly once.
PopupPage::~PopupPage() {
    for (auto& s : sprites)
        delete s.item;
    for (auto& t : texts)
        delete t.item;
    for (auto& b : buttons)
        delete b.item;
}

Popup::Popup()
    : m_vb(nullptr),
      m_return(nullptr),
      m_listener(nullptr),
      m_pageCount(0),
      m_frameSize{kFrameWidth, kFrameHeight},
      m_timer(0.0f),
      m_currentPage(0),
      m_nextPage(0),
      m_result(0) {}

Popup::~Popup() {
    // Close runs first so that modality goes back and the popup leaves its parent before its
    // children are dropped.
    if (IsOpen())
        Close();
    ClearChildren();
}

void Popup::Setup(VertexBuffer* vb) {
    m_vb = vb;
    Vector3 corners[2];
    GetVisibleScreenRect(gViewTransform, corners[0], corners[1]);
    // The frame starts centred on the visible rectangle, and its target is set to the same point,
    // so it does not glide in.
    m_centre = (corners[0] + corners[1]) * 0.5f;
    m_frameCentre = m_frameTarget = m_centre;
    m_frameSize[0] = kFrameWidth;
    m_frameSize[1] = kFrameHeight;

    m_dim.Setup(vb, kDimShader, kDimColor, kDimAlpha);

    // A nine-part frame from the popup picture, with 100-pixel corners and art reaching 20 units
    // outside the box.
    m_frame.Init(vb, GetSpriteRect("popup_texture"), kFrameCorner, kFrameCorner, kFrameInset);
    m_frame.SetSize(m_frameSize);

    // m_title is only a template: AddPage copies it into a new TextBox for each page.
    m_title.SetVertexBuffer(vb);
    m_title.SetFont(FindGameFont("white_text_38"));
    m_title.SetAlignment(kTitleAlignment);
}

PopupPage& Popup::AddEmptyPage() {
    PopupPage& page = m_pages.AddDefault();
    m_pageCount = m_pages.GetCount();
    return page;
}

void Popup::AddPage(const wchar_t* text, const i32* kinds, i32 kindCount) {
    PopupPage& page = AddEmptyPage();
    // The new page's index. Its buttons join the UI tree now only if it is the page on show;
    // otherwise ShowPageButtons adds them later.
    i32 pageIndex = m_pageCount - 1;
    m_title.SetBounds(15, 15, 490, 142);
    TextBox* box = new TextBox(m_title);
    box->SetText(text ? text : L"");
    // The text is anchored at the frame's top-left corner relative to its centre: (-256, -135) for
    // a 512 x 270 frame.
    page.texts.Add(PopupItem<TextBox>{box, Vector3(-m_frameSize[0] / 2.0f, -m_frameSize[1] / 2.0f, 0.0f)});

    Parametric spring;
    spring.MakeSpring(128.0f, 0.0f, 8.0f, kSpringStep);
    // A negative count is treated as no buttons.
    i32 n = kindCount > 0 ? kindCount : 0;
    for (i32 i = 0; i < n; ++i) {
        const char* picture = ButtonPicture(kinds[i]);
        if (!picture) {
            DebugPrint("Popup: unknown button kind %d left out\n", kinds[i]);
            continue;
        }
        Button* button = new Button();
        button->Setup(m_vb, GetSpriteRect(picture), Vector3(), kinds[i]);
        Tween popIn;
        // Buttons pop in one after another. For example, the third button (i = 2) starts after 0.1
        // + 0.05 * 2 = 0.2 s.
        popIn.SetScale(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), spring, CurveSeconds(spring),
                       0.1f + 0.05f * static_cast<f32>(i));
        button->SetTween(popIn);
        // Each button sits at the centre of its own slot across the width. With two buttons and a
        // width of 512 they land at x = -128 and x = 128. Slots are counted over every requested
        // kind, so a left-out kind leaves its slot empty.
        f32 x = (static_cast<f32>(i) + 0.5f) * m_frameSize[0] / static_cast<f32>(n) - m_frameSize[0] / 2.0f;
        // y grows downward here, so this puts the button's centre 24 units plus half its height
        // above the frame's lower edge.
        f32 y = m_frameSize[1] / 2.0f - kButtonBottomMargin - button->GetHeight() / 2.0f;
        page.buttons.Add(PopupItem<Button>{button, Vector3(x, y, 0.0f)});
        // The popup draws its buttons itself; the tree ticks, updates and routes them.
        if (pageIndex == m_currentPage)
            AddChild(button, kUITick | kUIUpdate | kUIInput);
    }
}

void Popup::ShowPageButtons(i32 page) {
    // Only one page's buttons are ever children, so input never reaches a hidden page. An
    // out-of-range page leaves no buttons at all.
    ClearChildren();
    if (page < 0 || page >= m_pageCount)
        return;
    for (auto& b : m_pages[page].buttons)
        AddChild(b.item, kUITick | kUIUpdate | kUIInput);
}

void Popup::Open(UIElement* parent) {
    bool wasOpen = IsOpen();
    m_currentPage = 0;
    m_nextPage = 0;
    m_result = 0;
    m_timer = 0.0f;
    for (i32 p = 0; p < m_pageCount; ++p)
        m_pages[p].alpha = 0.0f;
    ShowPageButtons(0);
    Parametric spring;
    spring.MakeSpring(180.0f, 12.0f, 18.0f, kSpringStep);
    m_popIn.Reset();
    m_popIn.SetScale(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), spring, CurveSeconds(spring),
                     0.0f);
    // A zero step places the page before the first draw without advancing the timer.
    Tick(0.0f);
    // Without a parent the popup is only reset, not attached.
    if (!parent)
        return;
    // The modal element is read before AddChild so it can be handed back when the popup closes.
    UIElement* modal = parent->GetModal();
    parent->AddChild(this, kUIAll);
    // Reopened while still open (a listener reopening it from its own click): keep the element
    // to hand modality back to; the popup never hands it back to itself.
    if (!Contains(modal))
        m_return = modal;
    else if (!wasOpen)
        m_return = nullptr;
    SetModal(this);
}

void Popup::Close() {
    // The page and result are reset even when the popup is already closed.
    m_currentPage = m_nextPage = 0;
    m_result = 0;
    if (!IsOpen())
        return;
    // Modality is handed back only if the popup still holds it.
    if (GetModal() == this)
        SetModal(m_return);
    if (UIElement* parent = GetParent())
        parent->RemoveChild(this);
    m_return = nullptr;
}

void Popup::Clear() {
    Close();
    // Children go before the pages, whose destructors delete the buttons, so the tree never keeps
    // a deleted button.
    ClearChildren();
    m_listener = nullptr;
    m_pages.Clear();
    m_pageCount = 0;
}

bool Popup::AnyButtonPressed() const {
    if (m_currentPage < 0 || m_currentPage >= m_pageCount)
        return false;
    for (const auto& b : m_pages[m_currentPage].buttons)
        if (b.item->IsPressed())
            return true;
    return false;
}

i32 Popup::GetButtonCount() const {
    return m_currentPage >= 0 && m_currentPage < m_pageCount ? m_pages[m_currentPage].buttons.GetCount() : 0;
}

Button* Popup::GetButton(i32 i) const {
    // There is no bounds check: callers keep i below GetButtonCount.
    return m_pages[m_currentPage].buttons[i].item;
}

void Popup::ResetButtons() {
    for (PopupPage& page : m_pages)
        for (auto& b : page.buttons)
            b.item->ResetClick();
}

bool Popup::FrameContains(i32 x, i32 y) const {
    Vector3 w = ScreenToWorld(x, y);
    // The test uses the animated centre, not the target. The box is half-open, so a point exactly
    // on the right or bottom edge lies outside.
    f32 left = m_frameCentre.x - m_frameSize[0] / 2.0f;
    f32 top = m_frameCentre.y - m_frameSize[1] / 2.0f;
    return left <= w.x && w.x < left + m_frameSize[0] && top <= w.y && w.y < top + m_frameSize[1];
}

bool Popup::OnInput(const UIInputEvent* event) {
    if (m_pageCount == 0)
        return false;
    Button* clicked = nullptr;
    // Only the current page's buttons are checked, and the first clicked one in order wins.
    for (i32 i = 0; i < GetButtonCount() && !clicked; ++i)
        if (GetButton(i)->GetClicked() != 0)
            clicked = GetButton(i);
    if (clicked) {
        m_result = clicked->GetId();
        clicked->ResetClick();
        bool lastPage = m_currentPage >= m_pageCount - 1;
        if (!lastPage) {
            // Tick fades the current page out before switching to this one.
            m_nextPage = m_currentPage + 1;
        } else {
            // Closing by a button keeps that button's id as the result.
            i32 result = m_result;
            Close();
            m_result = result;
        }
        // The listener may set the popup up afresh or reopen it: touch nothing of the page
        // after this call.
        if (m_listener)
            m_listener->OnInput(event);
        return true;
    }
    bool lastPage = m_currentPage >= m_pageCount - 1;
    // A tap outside the frame dismisses the popup only on the last page, only once more than 0.3 s
    // have passed since Open, and only while no button is held down.
    if (event->type == kInputPressed && lastPage && m_timer > kOutsideTapGuardSeconds &&
        !AnyButtonPressed()) {
        if (FrameContains(event->x, event->y))
            return false;
        // Dismissal leaves the result at 0, and the listener is not told.
        Close();
        return true;
    }
    return false;
}

void Popup::PlacePage(PopupPage& page) {
    Transform pop = m_popIn.GetTransform();
    auto place = [&](const Vector3& offset) {
        Transform t = pop;
        Vector3 at = offset;
        // The pop-in scale applies to each offset as well. At scale 0.5 the text's offset (-256,
        // -135) becomes (-128, -67.5), so items shrink toward the centre.
        Transform::TransformNormal(pop, at);
        t.e41 = m_frameCentre.x + at.x;
        t.e42 = m_frameCentre.y + at.y;
        t.e43 = m_frameCentre.z + at.z;
        return t;
    };
    for (auto& s : page.sprites) {
        s.item->SetTransform(place(s.offset));
        s.item->SetAlpha(page.alpha);
    }
    for (auto& t : page.texts) {
        t.item->SetTransform(place(t.offset));
        t.item->SetAlpha(page.alpha);
    }
    for (auto& b : page.buttons) {
        Transform t = place(b.offset);
        // Buttons take only the position, centred on it; their own tween drives their scale.
        b.item->SetPosition(Vector3(t.e41, t.e42, t.e43), 0.5f, 0.5f);
        b.item->SetAlpha(page.alpha);
    }
    Vector3 corner(-m_frameSize[0] / 2.0f, -m_frameSize[1] / 2.0f, 0.0f);
    Transform frame = place(corner);
    m_frame.SetTransform(frame);
    m_frame.SetPosition(Vector3(frame.e41, frame.e42, frame.e43));
}

void Popup::Tick(f32 step) {
    m_timer += step;
    m_popIn.Advance(step);
    // The frame eases toward its target. At a step of 0.016 s it covers 16% of the remaining gap.
    m_frameCentre += (m_frameTarget - m_frameCentre) * (kFrameFollowRate * step);
    if (m_currentPage < 0 || m_currentPage >= m_pageCount)
        return;
    PopupPage* page = &m_pages[m_currentPage];
    if (m_nextPage != m_currentPage) {
        // A page fades out over 0.15 s. It then hands over to the next page, clamped to the last
        // one, which fades in over 0.1 s.
        page->alpha -= step / kPageFadeOutSeconds;
        if (page->alpha <= 0.0f) {
            page->alpha = 0.0f;
            m_currentPage = m_nextPage < m_pageCount ? m_nextPage : m_pageCount - 1;
            m_nextPage = m_currentPage;
            ShowPageButtons(m_currentPage);
            page = &m_pages[m_currentPage];
        }
    } else {
        page->alpha = std::min(page->alpha + step / kPageFadeInSeconds, 1.0f);
    }
    PlacePage(*page);
}

void Popup::Draw(Renderer* renderer) {
    // The dim goes under everything else, and the buttons are drawn last, on top.
    m_dim.Draw(renderer);
    if (m_currentPage < 0 || m_currentPage >= m_pageCount) {
        m_frame.Draw(renderer);
        return;
    }
    m_frame.Draw(renderer);
    PopupPage& page = m_pages[m_currentPage];
    for (auto& s : page.sprites)
        s.item->Draw(renderer);
    for (auto& t : page.texts)
        t.item->Draw(renderer);
    for (auto& b : page.buttons)
        b.item->Draw(renderer);
}
