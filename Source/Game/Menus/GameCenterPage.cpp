// GameCenterPage: the "Connecting" page shown while the game-network sign-in runs.
#include "Game/Menus/GameCenterPage.h"

#include "Game/Menus/MenuArt.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Tessam/Graphics/Text/TextFormat.h"

namespace {
constexpr f32 kFadeSeconds = 0.2f;
constexpr f32 kCentreLift = 32.0f;    // the page's centre sits this far above the middle
constexpr f32 kMessageDrop = 128.0f;  // the message below the centre
constexpr f32 kBackgroundSize = 256.0f;
constexpr i32 kShaderBackground = 8;
}  // namespace

GameCenterPage::GameCenterPage() : m_shown(false) {}

GameCenterPage::~GameCenterPage() {}

void GameCenterPage::Init(VertexBuffer* vb, const Vector3& topLeft, f32 width, f32 height) {
    SetupText(m_message, vb, "white_text_74", TEXTALIGN_CENTER | TEXTALIGN_TOP, -240, 8, 512, 128);
    m_message.SetText(GameStrings::Instance()->Get(L"Connecting").GetBuffer());
    // The message starts transparent; Update fades it in only after SetShown(true).
    m_message.SetAlpha(0);

    m_background.SetVertexBuffer(vb);
    m_background.SetAnimation(GetSpriteRect("gamecenter_bg"));
    m_background.SetShader(kShaderBackground);
    m_background.SetColor(0xFFFFFFFF);
    m_background.SetSize(kBackgroundSize, kBackgroundSize);
    m_background.SetAnchor(0.5f, 0.5f);

    m_loadingIcon.Init(vb);
    m_loadingIcon.Stop();
    // Init and a resized window share Place for all positioning.
    Place(topLeft, width, height);

    // The page starts hidden but active, so Update keeps running and can fade it in later.
    m_shown = false;
    SetActive(true);
}

void GameCenterPage::Place(const Vector3& topLeft, f32 width, f32 height) {
    // The centre lies in the middle of the area, lifted by kCentreLift. For example, top-left (0,
    // -220), width 640 and height 450 give (320, -27), which puts the message at y = 101.
    Vector3 c(topLeft.x + width / 2, topLeft.y + height / 2 - kCentreLift, topLeft.z);
    m_message.SetPosition(Vector3(c.x, c.y + kMessageDrop, c.z));
    m_background.SetPosition(c);
    m_loadingIcon.SetPosition(c);
}

void GameCenterPage::Update(f32 dt) {
    if (!IsActive())
        return;
    // Alpha moves by dt/kFadeSeconds, so a full fade takes 0.2 s; a 0.05 s step moves it by 0.25.
    f32 a = m_message.GetAlpha() + (m_shown ? dt : -dt) / kFadeSeconds;
    // Clamped to [0, 1], so a long step or a repeated fade never overshoots.
    m_message.SetAlpha(a < 0 ? 0 : (a > 1 ? 1 : a));
    m_loadingIcon.Update(dt);
}

void GameCenterPage::PostUpdate() {
    m_loadingIcon.PostUpdate();
}

void GameCenterPage::Draw(Renderer* renderer) {
    if (!IsActive())
        return;
    // The background copies the message's alpha so both fade together; the icon and the message
    // are drawn after it, on top.
    m_background.SetAlpha(m_message.GetAlpha());
    m_background.Draw(renderer);
    m_loadingIcon.Draw(renderer);
    m_message.Draw(renderer);
}
