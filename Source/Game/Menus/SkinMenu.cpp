// SkinMenu: set-up, opening with the card grid, the pan in and out, choosing and trying on
// skins, the drawing of cards, cash and header, and the close that marks skins as seen.
#include "Game/Menus/SkinMenu.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/Menus/MenuArt.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Game/UI/MenuBackground.h"

#include <algorithm>
#include <cmath>

namespace {

// The skin menu's screen lies at least this far to the right of the main menu's, in world units;
// in a wider window, the window's width, so that nothing of either shows beside the other.
const f32 kSlideUnits = 768.0f;
const f32 kCardSpacing = 148.0f;
const f32 kCardSize = 140.0f;
const f32 kCircleSize = 158.0f;
// Pan speed (per second) and overshoot (of the slide distance) that make the pan settle.
const f32 kPanRate = 8.0f;
const f32 kPanOvershoot = 0.02f;
const f32 kPulseSeconds = 0.932f;
const f32 kDimmerAlpha = 0.5f;
const i32 kDimmerShader = 10;
const u32 kDimmerColor = 0xFF000000;
// The back button and the video panel stand this far in from the window's bottom corners.
const f32 kCornerInset = 8.0f;

// The slide distance in view units: the world distance times the view's x scale.
f32 SlideDistance(f32 units) {
    return units * gViewTransform.e11;
}

f32 SlideUnitsFor(const Vector3& windowMin, const Vector3& windowMax) {
    return std::max(kSlideUnits, windowMax.x - windowMin.x);
}

void SetViewTranslation(const Vector3& t) {
    gViewTransform.e41 = t.x;
    gViewTransform.e42 = t.y;
    gViewTransform.e43 = t.z + kCameraDepth;
}

}  // namespace

SkinMenu::SkinMenu()
    : m_vertexBuffer(nullptr),
      m_previousModal(nullptr),
      m_cards(0),
      m_selection(0),
      m_state(kStateClosed),
      m_stateTime(0),
      m_elapsed(0) {}

SkinMenu::~SkinMenu() {
    ClearChildren();
}

bool SkinMenu::IsSkinLocked(i32 i, i32 count, i32 cash) {
    if (i <= 0 || i >= count - 1)
        return false;
    return GameData::Instance()->GetSkin(i)->cash > cash;
}

void SkinMenu::Init(VertexBuffer* vb) {
    if (UIElement* parent = GetParent())
        parent->RemoveChild(this);
    ClearChildren();
    m_vertexBuffer = vb;
    GetVisibleScreenRect(gViewTransform, m_screenMin, m_screenMax);
    GetWindowRect(CameraView(gViewTransform), m_windowMin, m_windowMax);
    m_slideOffset = Vector3(SlideUnitsFor(m_windowMin, m_windowMax), 0, 0);
    m_scroll = Vector3(0, 0, 0);
    m_slidePixels = 0;

    SetupText(m_header, vb, "white_text_74", TEXTALIGN_CENTER | TEXTALIGN_TOP, -512, 0, 1024, 64);
    m_header.SetText(GameStrings::Instance()->Get(L"ChooseSkinHeader").GetBuffer());
    m_header.SetPosition(Vector3(m_slideOffset.x, m_screenMin.y + 24, 0));

    m_dimmer.Setup(vb, kDimmerShader, kDimmerColor, 0);

    SetupSprite(m_selectCircle, vb, "selecting_circle", 0.5f, 0.5f);
    SetupSprite(m_cashIcon, vb, "cash", 1, 0.5f);
    m_cashIcon.SetSize(m_cashIcon.GetSize()[0] * 0.8f, m_cashIcon.GetSize()[1] * 0.8f);
    SetupText(m_cashText, vb, "white_text_74", TEXTALIGN_LEFT | TEXTALIGN_MIDDLE, 0, -38, 256, 64);
    m_cashText.SetScale(0.6f);

    m_backButton.Setup(vb, GetSpriteRect("back_button"), Vector3(0, 0, 0), 1);
    m_videoPanel.Init(vb, Tween(), VideoPanelCorner(), 1, 1);

    m_state = kStateClosed;
    m_stateTime = 0;
    m_elapsed = 0;
}

void SkinMenu::AddCard(i32 i, i32 count) {
    const Skin* skin = GameData::Instance()->GetSkin(i);
    SkinCard& card = m_cards.AddDefault();
    VertexBuffer* vb = m_vertexBuffer;

    SetupSprite(card.picture, vb, SkinPictureName(skin->icon).GetBuffer(), 0.5f, 0.5f);
    card.picture.SetAnimation(TwoFrameAnimation(card.picture.GetAnimation()));
    card.picture.SetSize(kCardSize, kCardSize);

    // Three columns; the last skin gets a centred row of its own below the others, whatever
    // the count: the row after the one of the card before it (ten skins put it where the
    // grid's own next row would be).
    const i32 column = i % 3;
    const bool last = i == count - 1;
    const i32 row = (last ? (i + 2) / 3 : i / 3) - 2;
    const f32 y0 = (row + 0.5f) * kCardSpacing - 88;
    if (!last)
        card.position = Vector3(m_slideOffset.x + (column - 1) * kCardSpacing, y0 + 24, 0);
    else
        card.position = Vector3(m_slideOffset.x, y0 + 24 + 16, 0);

    card.locked = IsSkinLocked(i, count, SaveState::Instance()->GetUserData()->cash);
    card.picture.SetFrame(card.locked ? 1 : 0);

    SetupText(card.nameText, vb, "white_text_38", TEXTALIGN_CENTER | TEXTALIGN_TOP, -128, 0, 256, 64);
    card.nameText.SetText(skin->name.GetBuffer());
    card.nameText.SetScale(0.7f);
    card.nameText.SetPosition(card.position + Vector3(0, 72, 0));

    SetupSprite(card.priceIcon, vb, "cash", 1, 0.5f);
    card.priceIcon.SetSize(card.priceIcon.GetSize()[0] * 0.8f * 0.7f,
                           card.priceIcon.GetSize()[1] * 0.8f * 0.7f);
    CString<wchar_t> price;
    FormatGroupedNumber(skin->cash, price, L",");
    SetupText(card.priceText, vb, "white_text_38", TEXTALIGN_LEFT | TEXTALIGN_MIDDLE, 0, -32, 256, 64);
    card.priceText.SetText(price.GetBuffer());
    card.priceText.SetScale(0.7f);
    const f32 w = 0.7f * card.priceText.GetTextWidth();
    const f32 iw = card.priceIcon.GetSize()[0];
    const Vector3 priceAt(card.position.x + (w - iw) * -0.5f - 5.6f, card.position.y + 8, 0);
    card.priceIcon.SetPosition(priceAt);
    card.priceText.SetPosition(priceAt);
}

void SkinMenu::Open(UIElement* parent) {
    ClearChildren();
    if (parent)
        parent->AddChild(this, kUIAll);
    UIElement* modal = GetModal();
    m_previousModal = modal == this ? nullptr : modal;
    SetModal(this);

    m_cards.Clear();
    const i32 count = GameData::Instance()->GetSkinCount();
    for (i32 i = 0; i < count; i++)
        AddCard(i, count);
    m_selectCircle.SetSize(kCircleSize, kCircleSize);

    AddChild(&m_backButton, kUIAll);
    m_videoPanel.Open(this);

    m_dimmer.SetAlpha(0);
    m_lastCardPulse = BeatTween(1.1f);

    m_selection = SaveState::Instance()->GetUserData()->skin;
    m_state = kStateOpen;
    m_stateTime = 0;
    m_elapsed = 0;
    Tick(0);
    Update();
}

void SkinMenu::Pan(f32 targetX, f32 step) {
    m_scroll.x += (targetX - m_scroll.x) * kPanRate * step;
    m_scroll.y += (0 - m_scroll.y) * kPanRate * step;
    m_scroll.z += (0 - m_scroll.z) * kPanRate * step;
}

void SkinMenu::TakeBackTriedSkin() {
    UserData user = *SaveState::Instance()->GetUserData();
    if (user.skin == m_selection || user.skin < 0 || user.skin >= m_cards.GetCount())
        return;
    if (!m_cards[user.skin].locked)
        return;
    user.skin = m_selection;
    SaveState::Instance()->SetUserData(user);
    LoadSkinTextures();
}

void SkinMenu::Tick(f32 step) {
    m_elapsed += step;
    m_stateTime += step;
    m_lastCardPulse.Advance(step);
    if (m_lastCardPulse.GetClock() > kPulseSeconds)
        m_lastCardPulse.SetClock(0);

    const f32 d = SlideDistance(m_slideOffset.x);
    FollowSlide(m_scroll, m_slidePixels, d);
    switch (m_state) {
        case kStateOpen:
            if (m_stateTime > 0) {
                Pan(-(1 + kPanOvershoot) * d, step);
                if (m_scroll.x < -d)
                    m_scroll.x = -d;
            }
            break;
        case kStateClosing:
            TakeBackTriedSkin();
            if (m_stateTime > 0) {
                Pan(kPanOvershoot * d, step);
                if (m_scroll.x > 0) {
                    m_scroll.x = 0;
                    Close();
                }
            }
            break;
        case kStateChosen:
            SaveGame();
            LoadSkinTextures();
            m_state = kStateOpen;
            m_stateTime = 10;
            break;
        default:
            break;
    }

    const i32 count = m_cards.GetCount();
    const UserData user = *SaveState::Instance()->GetUserData();
    for (i32 i = 0; i < count; i++) {
        SkinCard& card = m_cards[i];
        card.locked = IsSkinLocked(i, count, user.cash);
        card.picture.SetFrame(card.locked ? 1 : 0);
    }
    if (user.skin >= 0 && user.skin < count) {
        Transform circle = Transform::Identity();
        Transform::RotateAxis(circle, Vector3(0, 0, 1), m_elapsed * kPi);
        const Vector3& at = m_cards[user.skin].position;
        circle.e41 = at.x;
        circle.e42 = at.y;
        circle.e43 = at.z;
        m_selectCircle.SetTransform(circle);
    }

    const f32 shown = std::clamp(1 - (d + m_scroll.x) / kSlideUnits, 0.0f, 1.0f);
    m_dimmer.SetAlpha(kDimmerAlpha * std::pow(shown, 8.0f));
}

void SkinMenu::Update() {
    // A resized window: the header and cash follow the new area, the back button and the video
    // panel the window's bottom corners.
    FollowGameArea(m_screenMin, m_screenMax);
    if (FollowWindow(m_windowMin, m_windowMax))
        MoveScreen(SlideUnitsFor(m_windowMin, m_windowMax));
    FollowSlide(m_scroll, m_slidePixels, SlideDistance(m_slideOffset.x));
    UIElement* modal = GetModal();
    if (modal && Contains(modal))
        SetViewTranslation(m_scroll);

    const i32 count = m_cards.GetCount();
    for (i32 i = 0; i < count; i++) {
        SkinCard& card = m_cards[i];
        Transform t = i == count - 1 ? m_lastCardPulse.GetTransform() : Transform::Identity();
        t.e41 = card.position.x;
        t.e42 = card.position.y;
        t.e43 = card.position.z;
        card.picture.SetTransform(t);
    }
    m_backButton.SetPosition(
        Vector3(m_windowMin.x + kCornerInset + m_slideOffset.x, m_windowMax.y - kCornerInset, 0), 0, 1);
    m_videoPanel.SetPosition(VideoPanelCorner(), 1, 1);
}

// The screen moved to lie `units` to the right of the main menu: the header and every card with
// its texts go with it.
void SkinMenu::MoveScreen(f32 units) {
    const Vector3 by(units - m_slideOffset.x, 0, 0);
    if (by.x == 0)
        return;
    m_slideOffset.x = units;
    auto move = [&by](TextBox& text) {
        Vector3 at;
        text.GetPosition(at);
        text.SetPosition(at + by);
    };
    move(m_header);
    for (i32 i = 0; i < m_cards.GetCount(); i++) {
        SkinCard& card = m_cards[i];
        card.position = card.position + by;
        card.priceIcon.SetPosition(card.priceIcon.GetPosition() + by);
        move(card.nameText);
        move(card.priceText);
    }
}

Vector3 SkinMenu::VideoPanelCorner() const {
    return Vector3(m_windowMax.x - kCornerInset + m_slideOffset.x, m_windowMax.y - kCornerInset, 0);
}

void SkinMenu::Draw(Renderer* renderer) {
    if (m_state == kStateClosed)
        return;
    m_dimmer.Draw(renderer);
    m_selectCircle.Draw(renderer);

    m_cashString.Clear();
    FormatGroupedNumber(SaveState::Instance()->GetUserData()->cash, m_cashString, L",");
    m_cashText.SetText(m_cashString.GetBuffer());
    const f32 w = static_cast<f32>(m_cashText.GetTextWidth());
    const f32 iw = m_cashIcon.GetSize()[0];
    const Vector3 cashAt(m_slideOffset.x + (w - iw) * -0.5f + 8, m_screenMin.y + 120, 0);
    m_cashText.SetPosition(cashAt);
    m_cashIcon.SetPosition(cashAt);
    m_cashIcon.Draw(renderer);
    m_cashText.Draw(renderer);
    m_header.Draw(renderer);

    const i32 count = m_cards.GetCount();
    for (i32 i = 0; i < count; i++) {
        m_cards[i].picture.Draw(renderer);
        if (m_cards[i].locked && i < count - 1)
            m_cards[i].priceIcon.Draw(renderer);
    }
    for (i32 i = 0; i < count - 1; i++)
        if (m_cards[i].locked)
            m_cards[i].priceText.Draw(renderer);
}

bool SkinMenu::OnInput(const UIInputEvent* event) {
    if (m_backButton.GetClicked() != 0) {
        m_backButton.ResetClick();
        m_state = kStateClosing;
        m_stateTime = 0;
        return true;
    }
    if (event->type != kInputPressed)
        return false;

    Transform screen;
    MakeScreenView(gViewTransform, kCameraDepth, screen);
    const f32 x = static_cast<f32>(event->x), y = static_cast<f32>(event->y);
    const f32 wx = screen.e41 + x * screen.e11 + y * screen.e21;
    const f32 wy = screen.e42 + x * screen.e12 + y * screen.e22;
    const f32 half = kCardSize * 0.5f;
    i32 hit = -1;
    for (i32 i = 0; i < m_cards.GetCount() && hit < 0; i++) {
        const Vector3& p = m_cards[i].position;
        if (wx >= p.x - half && wx < p.x + half && wy >= p.y - half && wy < p.y + half)
            hit = i;
    }
    if (hit < 0)
        return false;

    UserData user = *SaveState::Instance()->GetUserData();
    if (hit != user.skin) {
        // A locked skin is only tried on; an available one is also the one to return to.
        user.skin = hit;
        if (!m_cards[hit].locked)
            m_selection = hit;
        SaveState::Instance()->SetUserData(user);
        // The next tick loads the chosen skin's pictures; until then an ordinary skin's backdrop
        // is the previous one's, but the stadium is drawn at once: its backdrop is there from now.
        if (MenuBackground::Back::IsStadiumSelected())
            LoadStadiumBackdrop();
        m_state = kStateChosen;
        m_stateTime = 0;
    }
    return true;
}

void SkinMenu::Close() {
    if (GetModal() == this)
        SetModal(m_previousModal);
    if (UIElement* parent = GetParent())
        parent->RemoveChild(this);
    SetViewTranslation(Vector3(0, 0, 0));
    m_state = kStateClosed;
    m_stateTime = 0;

    UserData user = *SaveState::Instance()->GetUserData();
    user.skinSeen = GameData::Instance()->FindAffordableSkin();
    SaveState::Instance()->SetUserData(user);
    SaveGame();
}
