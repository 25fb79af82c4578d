// NewSkinPopup: the "new skin available" announcement, its OK button and its fade-out.
#include "Game/Menus/NewSkinPopup.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/Effects/Tween.h"
#include "Game/Menus/MenuArt.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"

namespace {
// The fade runs from 1 down to 0 over this time once OK has been accepted.
const f32 kFadeSeconds = 0.2f;
}

NewSkinPopup::NewSkinPopup()
    : m_previousModal(nullptr), m_state(kStateClosed), m_stateTime(0), m_alpha(0), m_visible(false) {}

NewSkinPopup::~NewSkinPopup() {}

// Detaches the popup from any parent and puts it back in the closed state. The panel, picture and
// button start invisible, at alpha 0.
void NewSkinPopup::Init(VertexBuffer* vb) {
    if (UIElement* parent = GetParent())
        parent->RemoveChild(this);
    SetupSprite(m_panel, vb, "unlock_bg", 0.5f, 0.5f);
    m_panel.SetAlpha(0);
    m_skinPicture.SetVertexBuffer(vb);
    m_skinPicture.SetShader(1);
    m_skinPicture.SetAnchor(0.5f, 0.5f);
    m_skinPicture.SetAlpha(0);

    SetupText(m_title, vb, "white_text_74", TEXTALIGN_CENTER | TEXTALIGN_MIDDLE, -256, -32, 512, 64);
    m_title.SetText(GameStrings::Instance()->Get(L"SkinUnlocked").GetBuffer());

    // The OK button pops in with the shared pop-in tween and is added as a child of the popup.
    m_okButton.Setup(vb, GetSpriteRect("ok_button"), Vector3(0, 0, 0), 1);
    m_okButton.SetTween(PopInTween());
    m_okButton.SetAlpha(0);
    AddChild(&m_okButton, kUIAll);

    m_state = kStateClosed;
    m_stateTime = 0;
    m_alpha = 0;
    m_visible = false;
}

void NewSkinPopup::Open(UIElement* parent) {
    // Already showing (a second skin became affordable before OK): it stays where it is and
    // shows the newer skin; joining whatever is modal now could hang it under its own child.
    if (!m_visible || !GetParent()) {
        // With a null parent the popup is attached nowhere, but it still becomes the modal
        // element.
        if (parent)
            parent->AddChild(this, kUIAll);
        UIElement* modal = GetModal();
        // The popup never records itself as the previous modal, so Close does not hand modality
        // back to a closed popup.
        m_previousModal = modal == this ? nullptr : modal;
        SetModal(this);
    }

    // The picture is named from FindAffordableSkin's result at the moment of opening, so opening
    // again shows the newest skin.
    SpriteAnimation picture =
        GetSpriteRect(SkinPictureName(GameData::Instance()->FindAffordableSkin()).GetBuffer());
    m_skinPicture.SetAnimation(TwoFrameAnimation(picture));

    Vector3 a, b;
    GetVisibleScreenRect(gViewTransform, a, b);
    // The popup is centred on the middle of the visible screen along x; the y offsets are fixed.
    f32 cx = (a.x + b.x) * 0.5f;
    m_panel.SetPosition(Vector3(cx, 0, 0));
    m_skinPicture.SetPosition(Vector3(cx, -171, 0));
    m_title.SetPosition(Vector3(cx, -340, 0));
    m_okButton.SetPosition(Vector3(cx, 50, 0), 0.5f, 0.5f);

    m_visible = true;
    m_alpha = 1;
    m_state = kStateShown;
    m_stateTime = 0;
}

void NewSkinPopup::Close() {
    // Modality is handed back only if the popup still holds it, so a newer modal element is not
    // displaced.
    if (GetModal() == this)
        SetModal(m_previousModal);
    if (UIElement* parent = GetParent())
        parent->RemoveChild(this);
    m_state = kStateClosed;
    m_stateTime = 0;
    m_visible = false;
}

void NewSkinPopup::Tick(f32 step) {
    m_stateTime += step;
    // The accepted state is handled on the tick after OK. It puts the affordable skin on, loads
    // its textures and then starts the fade from zero.
    if (m_state == kStateAccepted) {
        UserData user = *SaveState::Instance()->GetUserData();
        user.skin = GameData::Instance()->FindAffordableSkin();
        SaveState::Instance()->SetUserData(user);
        LoadSkinTextures();
        m_state = kStateFading;
        m_stateTime = 0;
    } else if (m_state == kStateFading && m_stateTime > 0) {
        // For example, 0.1 s into the fade gives alpha 0.5; at 0.2 s or later the popup closes.
        m_alpha = 1 - std::min(1.0f, m_stateTime / kFadeSeconds);
        if (m_stateTime >= kFadeSeconds)
            Close();
    }
}

void NewSkinPopup::Draw(Renderer* renderer) {
    // Nothing is drawn while closed. For the OK button only the alpha is set here.
    if (m_state == kStateClosed || !m_visible)
        return;
    m_panel.SetAlpha(m_alpha);
    m_panel.Draw(renderer);
    m_skinPicture.SetAlpha(m_alpha);
    m_skinPicture.Draw(renderer);
    m_title.SetAlpha(m_alpha);
    m_title.Draw(renderer);
    m_okButton.SetAlpha(m_alpha);
}

bool NewSkinPopup::OnInput(const UIInputEvent* event) {
    (void)event;
    if (m_visible && m_okButton.GetClicked() != 0) {
        m_okButton.ResetClick();
        // OK counts only in the shown state. Presses during the acceptance or the fade are cleared
        // and ignored.
        if (m_state == kStateShown) {
            m_state = kStateAccepted;
            m_stateTime = 0;
        }
    }
    return false;
}
