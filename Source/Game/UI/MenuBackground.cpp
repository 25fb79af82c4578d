// MenuBackground::Back: the skin's backdrop or the stadium behind every screen (implementation).
#include "Game/UI/MenuBackground.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Tessam/Graphics/Graphics.h"

namespace {
constexpr i32 kWarmUpSteps = 100;  // the stadium starts 2.5 s into its animation
constexpr f32 kWarmUpStep = 0.025f;
constexpr f32 kBackdropDepth = 640.0f;
enum { kBackLayer = 0, kFrontLayer = 1 };
}  // namespace

namespace MenuBackground {

Back::OwnedBuffer::~OwnedBuffer() {
    Graphics* graphics = Graphics::Instance();
    if (vb && graphics)
        graphics->DestroyVertexBuffer(vb);
}

Back::Back() : m_vb(nullptr) {}

// Vertices for one frame of either backdrop: the layers, the stadium's pictures, beams, stars
// and crowd. A wide screen has more columns of spectators than the usual buffer holds.
static i32 VertexCountFor(const Vector3& a, const Vector3& b) {
    i32 columns = Stadium::CrowdColumnsFor(b.x - a.x);
    i32 quads = 2 + 2 + Stadium::kBeamCount + Stadium::kStarCount + Stadium::kCrowdRows * columns;
    i32 needed = 4 * quads + 4;
    return needed > Back::kVertexCount ? needed : Back::kVertexCount;
}

void Back::Setup(VertexBuffer* vb) {
    GetVisibleScreenRect(gViewTransform, m_corners[0], m_corners[1]);
    bool firstSetup = false;
    // A buffer outgrown by a wider screen is replaced once every sprite has left it.
    VertexBuffer* outgrown = nullptr;
    i32 needed = VertexCountFor(m_corners[0], m_corners[1]);
    if (vb && vb != m_vb) {
        m_vb = vb;
    } else if (!m_vb || (m_vb == m_owned.vb && m_vb->GetVertexCount() < needed)) {
        Graphics* graphics = Graphics::Instance();
        VertexFormat format;
        firstSetup = m_owned.vb == nullptr;
        outgrown = m_owned.vb;
        m_owned.vb = graphics ? graphics->CreateVertexBuffer(needed, &format, USAGE_STREAM, 0) : nullptr;
        m_vb = m_owned.vb;
        firstSetup = firstSetup && m_vb != nullptr;
    }
    const SpriteAnimation* skin = GetSkinTextures();
    Sprite* layers[2] = {&m_backLayer, &m_frontLayer};
    for (i32 i = 0; i < 2; ++i) {
        Sprite& s = *layers[i];
        s.SetVertexBuffer(m_vb);
        s.SetAnimation(skin[i]);
        s.SetShader(1);
        s.SetColor(0xFFFFFFFF);
        s.SetAlpha(1.0f);
    }
    m_backLayer.SetAnchor(0.5f, 0.5f);
    m_backLayer.SetPosition(Vector3());
    m_frontLayer.SetAnchor(0.5f, 1.0f);
    m_frontLayer.SetPosition(Vector3(0.0f, m_corners[1].y, 0.0f));
    m_stadium.Setup(m_vb);
    if (outgrown) {
        if (Graphics* graphics = Graphics::Instance())
            graphics->DestroyVertexBuffer(outgrown);
    }
    if (firstSetup) {
        for (i32 i = 0; i < kWarmUpSteps; ++i)
            Update(kWarmUpStep);
    } else {
        Update(0.0f);
    }
}

bool Back::IsStadiumSelected() {
    GameData* data = GameData::Instance();
    i32 count = data->GetSkinCount();
    if (count == 0)
        return true;
    i32 selected = data->ClampSkinIndex(SaveState::Instance()->GetUserData()->skin);
    return selected == count - 1;
}

void Back::DrawLayer(Renderer* renderer, i32 layer) {
    if (IsStadiumSelected()) {
        if (layer == kBackLayer)
            m_stadium.DrawBack(renderer);
        else
            m_stadium.DrawFront(renderer);
        return;
    }
    Sprite& s = layer == kBackLayer ? m_backLayer : m_frontLayer;
    s.SetAnimation(GetSkinTextures()[layer]);
    s.Draw(renderer);
}

void Back::Draw(Renderer* renderer) {
    // The backdrop does not move with the camera: keep the view's rotation and scale only.
    Transform saved = renderer->GetTransform(TRANSFORM_VIEW);
    Transform view = saved;
    view.e41 = 0.0f;
    view.e42 = 0.0f;
    view.e43 = kBackdropDepth;
    renderer->SetTransform(TRANSFORM_VIEW, view);
    DrawLayer(renderer, kBackLayer);
    DrawLayer(renderer, kFrontLayer);
    renderer->SetTransform(TRANSFORM_VIEW, saved);
}

void Back::DrawBackLayer(Renderer* renderer) {
    DrawLayer(renderer, kBackLayer);
}
void Back::DrawFrontLayer(Renderer* renderer) {
    DrawLayer(renderer, kFrontLayer);
}

void Back::Update(f32 dt) {
    m_stadium.Update(dt);
}

void Back::PostUpdate() {
    m_stadium.PostUpdate();
    // A buffer handed in by the owner is the owner's to reset.
    if (m_owned.vb && m_vb == m_owned.vb)
        m_vb->ResetStream();
}

}  // namespace MenuBackground
