// HighScores: the sliding high-score screen with its statistics, friends and game-network tabs.
#include "Game/Menus/HighScores.h"

#include "Game/Menus/MenuArt.h"
#include "Game/State/Globals.h"
#include "Services/QelGameCenter.h"

namespace {
constexpr f32 kTabRowDrop = 112.0f;  // the tab row below the screen's top
constexpr f32 kTabMargin = 16.0f;
constexpr f32 kBackMargin = 8.0f;
constexpr f32 kPageTop = -220.0f;
constexpr f32 kPageHeight = 450.0f;
constexpr f32 kPanRate = 10.0f;       // per second, the pan towards its goal
constexpr f32 kPanOvershoot = 0.01f;  // the goal lies 1% beyond the end so the pan arrives
constexpr f32 kIconRadius = 56.0f;
constexpr i32 kButtonId = 1;

void SetupTab(Button& b, VertexBuffer* vb, const char* picture, f32 anchorX) {
    b.Setup(vb, TwoFrameAnimation(GetSpriteRect(picture)), Vector3(0, 0, 0), kButtonId);
    b.SetPressedFrame(1);
    b.SetPosition(Vector3(0, 0, 0), anchorX, 0);
}

// Moves v towards goal by the pan rule.
f32 Pan(f32 v, f32 goal, f32 step) {
    return v + (goal - v) * kPanRate * step;
}
}  // namespace

HighScores::HighScores()
    : m_vertexBuffer(nullptr),
      m_previousModal(nullptr),
      m_state(kClosed),
      m_stateTime(0),
      m_elapsed(0),
      m_tab(kTabFriends) {}

HighScores::~HighScores() {}

void HighScores::Init(VertexBuffer* vb) {
    ClearChildren();
    GetVisibleScreenRect(gViewTransform, m_screenMin, m_screenMax);
    GetWindowRect(CameraView(gViewTransform), m_windowMin, m_windowMax);
    m_vertexBuffer = vb;
    SetupTab(m_statsButton, vb, "stats_button", 0);
    SetupTab(m_facebookButton, vb, "facebook_button", 0.5f);
    SetupTab(m_gameCenterButton, vb, "game_center_button", 1);
    m_backButton.Setup(vb, GetSpriteRect("back_button"), Vector3(0, 0, 0), kButtonId);
    PlaceTabs();

    const f32 w = m_screenMax.x - m_screenMin.x;
    const Vector3 page = PageTopLeft();
    m_statistics.Init(vb, page, w, kPageHeight);
    m_friendList.Init(vb, page, w, kPageHeight);
    m_gameCenterPage.Init(vb, page, w, kPageHeight);
    m_slidePixels = 0;
    m_state = kClosed;
}

// The screen lies one window's width to the right of the menu, so that nothing of either shows
// beside the other; the tabs sit on its game area's top edge.
void HighScores::PlaceTabs() {
    m_slideOffset = Vector3(m_windowMax.x - m_windowMin.x, 0, 0);
    const f32 row = m_screenMin.y + kTabRowDrop;
    m_statsButton.SetPosition(Vector3(m_screenMin.x + kTabMargin, row, 0) + m_slideOffset, 0, 0);
    m_facebookButton.SetPosition(Vector3(0, row, 0) + m_slideOffset, 0.5f, 0);
    m_gameCenterButton.SetPosition(Vector3(m_screenMax.x - kTabMargin, row, 0) + m_slideOffset, 1, 0);
}

Vector3 HighScores::PageTopLeft() const {
    return Vector3(m_slideOffset.x + m_screenMin.x, kPageTop, 0);
}

// A resized window: the tabs and the pages move to the new area and window, and the scroll keeps
// its share of the slide (the window's scale changes it even where the area keeps its width).
void HighScores::FitGameArea() {
    const bool area = FollowGameArea(m_screenMin, m_screenMax);
    if (FollowWindow(m_windowMin, m_windowMax) || area) {
        PlaceTabs();
        const Vector3 page = PageTopLeft();
        const f32 w = m_screenMax.x - m_screenMin.x;
        m_statistics.Place(page, w, kPageHeight);
        m_friendList.Place(page, w, kPageHeight);
        m_gameCenterPage.Place(page, w, kPageHeight);
    }
    FollowSlide(m_scroll, m_slidePixels, gViewTransform.e11 * m_slideOffset.x);
}

void HighScores::Open(UIElement* parent) {
    ClearChildren();
    ClearRenderables();
    if (parent) {
        parent->AddChild(this, kUIAll);
        UIElement* modal = GetModal();
        if (modal != this)
            m_previousModal = modal;
        SetModal(this);
    }
    UIElement* children[] = {&m_statsButton, &m_facebookButton, &m_gameCenterButton,
                             &m_backButton,  &m_statistics,     &m_friendList};
    for (UIElement* c : children)
        AddChild(c, kUIAll);
    AddAfter(&m_gameCenterPage);

    m_friendList.SetPageAlpha(0);  // fades in
    SelectTab(kTabFriends);

    m_scroll = Vector3(0, 0, 0);
    FitGameArea();
    m_state = kOpen;
    m_stateTime = 0;
    m_elapsed = 0;
    Tick(0);
    Update();
}

void HighScores::SelectTab(Tab tab) {
    m_tab = tab;
    m_statsButton.SetNormalFrame(tab == kTabStatistics ? 1 : 0);
    m_facebookButton.SetNormalFrame(tab == kTabFriends ? 1 : 0);
    m_gameCenterButton.SetNormalFrame(tab == kTabGameNetwork ? 1 : 0);

    bool stats = tab == kTabStatistics;
    m_statistics.SetShown(stats);
    m_statistics.SetFlags(stats ? kUIAll : (kUITick | kUIUpdate | kUIDraw));
    m_friendList.SetActive(tab == kTabFriends);

    bool waiting = tab == kTabGameNetwork;
    m_gameCenterPage.SetShown(waiting);
    LoadingIcon& icon = m_gameCenterPage.GetLoadingIcon();
    if (!waiting)
        icon.Stop();
    else if (!icon.IsActive())
        icon.Start(kIconRadius);
}

bool HighScores::OnInput(const UIInputEvent*) {
    // The statistics and friends tabs switch on the press itself.
    if (m_statsButton.GetClickId()) {
        m_statsButton.ResetClick();
        SelectTab(kTabStatistics);
        return true;
    }
    if (m_facebookButton.GetClickId()) {
        m_facebookButton.ResetClick();
        SelectTab(kTabFriends);
        return true;
    }
    if (m_gameCenterButton.GetClicked()) {
        m_gameCenterButton.ResetClick();
        if (QelGameCenter::Instance()->ShowLeaderboards()) {
            // The page was waiting for the sign-in: the view is up now.
            if (m_gameCenterPage.IsShown())
                SelectTab(kTabStatistics);
        } else {
            QelGameCenter::Instance()->AuthenticateLocalPlayer();
            SelectTab(kTabGameNetwork);
        }
        return true;
    }
    if (m_backButton.GetClicked()) {
        m_backButton.ResetClick();
        m_state = kClosing;
        m_stateTime = 0;
        return true;
    }
    return false;
}

void HighScores::Tick(f32 step) {
    m_elapsed += step;
    m_stateTime += step;
    FitGameArea();
    f32 d = gViewTransform.e11 * m_slideOffset.x;
    if (m_stateTime > 0) {
        if (m_state == kOpen) {
            m_scroll.x = Pan(m_scroll.x, -(1.0f + kPanOvershoot) * d, step);
            m_scroll.y = Pan(m_scroll.y, 0, step);
            m_scroll.z = Pan(m_scroll.z, 0, step);
            if (m_scroll.x < -d)
                m_scroll.x = -d;
        } else if (m_state == kClosing) {
            m_scroll.x = Pan(m_scroll.x, kPanOvershoot * d, step);
            m_scroll.y = Pan(m_scroll.y, 0, step);
            m_scroll.z = Pan(m_scroll.z, 0, step);
            if (m_scroll.x > 0) {
                m_scroll.x = 0;
                Close();
            }
        }
    }
    m_gameCenterPage.Update(step);
}

void HighScores::Update() {
    FitGameArea();
    gViewTransform.e41 = m_scroll.x;
    gViewTransform.e42 = m_scroll.y;
    gViewTransform.e43 = m_scroll.z + kCameraDepth;

    // The sign-in finished while the page waited: the leaderboard view is up now.
    if (m_gameCenterPage.IsShown() && QelGameCenter::Instance()->IsAuthenticated() &&
        QelGameCenter::Instance()->ShowLeaderboards())
        SelectTab(kTabStatistics);

    m_backButton.SetPosition(
        Vector3(m_windowMin.x + kBackMargin, m_windowMax.y - kBackMargin, 0) + m_slideOffset, 0, 1);
    m_gameCenterPage.PostUpdate();
}

void HighScores::Close() {
    if (GetModal() == this) {
        UIElement* root = GetRoot();
        SetModal(m_previousModal ? m_previousModal : root);
    }
    if (UIElement* parent = GetParent())
        parent->RemoveChild(this);
    gViewTransform.e41 = 0;
    gViewTransform.e42 = 0;
    gViewTransform.e43 = kCameraDepth;
    m_state = kClosed;
    m_stateTime = 0;
}
