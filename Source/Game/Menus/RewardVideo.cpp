// RewardVideo: the reward video of the game's own, drawn and timed by the game.
#include "Game/Menus/RewardVideo.h"

#include "Game/Menus/MenuArt.h"
#include "Game/State/Globals.h"
#include "Services/QelAdKit.h"

#include <cmath>

namespace {
constexpr f32 kEmblemTop = 48.0f;  // below the top edge, as on the menu
constexpr f32 kCountScale = 3.0f;  // of the 74-point font
constexpr f32 kBarWidth = 440.0f;
constexpr f32 kBarHeight = 24.0f;
constexpr f32 kBarBorder = 4.0f;
constexpr f32 kBarFromBottom = 120.0f;
constexpr u32 kBarBackColour = 0xFF1A0F2E;
constexpr u32 kBarFillColour = 0xFFFFD146;
constexpr i32 kFlatShader = 10;
constexpr i32 kTextShader = 1;
// The emblem beats from this scale back to its own at every new second.
constexpr f32 kBeatScale = 1.15f;

void SetupBar(Sprite& bar, VertexBuffer* vb, u32 colour) {
    SpriteAnimation blank(nullptr);
    blank.texture = nullptr;
    bar.SetVertexBuffer(vb);
    bar.SetAnimation(blank);
    bar.SetColor(colour);
    bar.SetAlpha(1.0f);
    bar.SetShader(kFlatShader);
    bar.SetAnchor(0.0f, 0.0f);
}
}  // namespace

RewardVideo::RewardVideo() : m_vertexBuffer(nullptr), m_return(nullptr), m_elapsed(0), m_shown(0) {}

RewardVideo::~RewardVideo() {
    if (UIElement* parent = GetParent())
        parent->RemoveChild(this);
}

void RewardVideo::Init(VertexBuffer* vb, i32 rewardCash) {
    m_vertexBuffer = vb;
    GetVisibleScreenRect(gViewTransform, m_screenMin, m_screenMax);
    GetWindowRect(CameraView(gViewTransform), m_windowMin, m_windowMax);

    SetupSprite(m_emblem, vb, "logo", 0.5f, 0.5f);
    m_emblem.SetAlpha(1.0f);
    SetupBar(m_barBack, vb, kBarBackColour);
    SetupBar(m_barFill, vb, kBarFillColour);

    SetupText(m_title, vb, "white_text_38", TEXTALIGN_CENTER | TEXTALIGN_BOTTOM, -300, -64, 600, 64);
    m_title.SetShader(kTextShader);
    m_title.SetText(L"Reward video");
    SetupText(m_count, vb, "white_text_74", TEXTALIGN_CENTER | TEXTALIGN_MIDDLE, -256, -48, 512, 96);
    m_count.SetShader(kTextShader);
    m_count.SetScale(kCountScale);
    SetupText(m_reward, vb, "white_text_38", TEXTALIGN_CENTER | TEXTALIGN_TOP, -300, 0, 600, 64);
    m_reward.SetShader(kTextShader);
    CString<wchar_t> amount, reward;
    FormatGroupedNumber(rewardCash, amount, L",");
    reward.Format(L"%ls cash when the count ends", amount.GetBuffer());
    m_reward.SetText(reward.GetBuffer());
    for (TextBox* t : {&m_title, &m_count, &m_reward})
        t->SetAlpha(1.0f);
    m_beat = BeatTween(kBeatScale);
}

void RewardVideo::Open(UIElement* parent) {
    if (!parent || IsPlaying())
        return;
    // The backdrop is set up here, not at Init: it follows the skin worn when the video starts.
    m_backdrop.Setup();
    m_elapsed = 0;
    m_shown = 0;
    UIElement* modal = parent->GetModal();
    m_return = modal == this ? nullptr : modal;
    parent->AddChild(this, kUIAll);
    SetModal(this);
    Place();
}

i32 RewardVideo::GetCountdown() const {
    const f32 left = kSeconds - m_elapsed;
    return left > 0 ? static_cast<i32>(std::ceil(left)) : 0;
}

void RewardVideo::Place() {
    const i32 count = GetCountdown();
    if (count != m_shown) {
        m_shown = count;
        CString<wchar_t> number;
        number.Format(L"%d", count);
        m_count.SetText(number.GetBuffer());
        m_beat.SetClock(0);
    }
    // A resized window. The emblem hangs from the window's top edge and the bar stands above its
    // bottom one; the bar keeps the game area's width.
    FollowGameArea(m_screenMin, m_screenMax);
    FollowWindow(m_windowMin, m_windowMax);
    const f32 left = m_screenMin.x, top = m_windowMin.y, bottom = m_windowMax.y;
    const f32 emblemHalf = static_cast<f32>(m_emblem.GetAnimation().height) * 0.5f;
    Transform emblem = m_beat.GetTransform();
    emblem.e41 = 0;
    emblem.e42 = top + kEmblemTop + emblemHalf;
    emblem.e43 = 0;
    m_emblem.SetTransform(emblem);

    m_title.SetPosition(Vector3(0, -150, 0));
    m_count.SetPosition(Vector3(0, 0, 0));
    m_reward.SetPosition(Vector3(0, 150, 0));

    const f32 width = std::fmin(kBarWidth, (m_screenMax.x - left) * 0.8f);
    const Vector3 barAt(-width * 0.5f, bottom - kBarFromBottom, 0);
    m_barBack.SetPosition(barAt - Vector3(kBarBorder, kBarBorder, 0));
    m_barBack.SetSize(width + 2 * kBarBorder, kBarHeight + 2 * kBarBorder);
    const f32 done = std::fmin(1.0f, m_elapsed / kSeconds);
    m_barFill.SetPosition(barAt);
    m_barFill.SetSize(width * done, kBarHeight);
}

void RewardVideo::Tick(f32 step) {
    if (!IsPlaying())
        return;
    m_elapsed += step;
    m_beat.Advance(step);
    m_backdrop.Update(step);
    if (m_elapsed >= kSeconds) {
        Finish();
        return;
    }
    Place();
}

void RewardVideo::Finish() {
    if (GetModal() == this)
        SetModal(m_return);
    if (UIElement* parent = GetParent())
        parent->RemoveChild(this);
    m_return = nullptr;
    QelAdKit::Instance()->EndOwnVideo(true);
}

bool RewardVideo::OnInput(const UIInputEvent* event) {
    (void)event;
    return true;
}

void RewardVideo::Update() {
    // Once a frame, before the drawing: the backdrop's own buffer starts the frame empty.
    m_backdrop.PostUpdate();
}

void RewardVideo::Draw(Renderer* renderer) {
    m_backdrop.Draw(renderer);
    m_emblem.Draw(renderer);
    m_title.Draw(renderer);
    m_count.Draw(renderer);
    m_reward.Draw(renderer);
    m_barBack.Draw(renderer);
    if (m_barFill.GetSize()[0] > 0)
        m_barFill.Draw(renderer);
}
