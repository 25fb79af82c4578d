// SummaryUI: the end-of-round screen. Opening it records the round in the statistics, reports a
// new best score to the leaderboard and the cloud record and sends "RoundComplete"; it shows a
// play button (close; the menu scene then returns to the main menu) and a share button, which
// renders the round's last three seconds with the score and the logo into an animated GIF and
// hands it with a short text to the platform's share sheet.
// Files: SummaryUI.cpp (set-up, opening, input, tick), SummaryUI_Share.cpp (the share).
// Depends on: widget tree, saved state, analytics, the replay view, the GIF writer, app services.
#pragma once

#include "Game/Round/ShareView.h"
#include "Game/UI/Button.h"
#include "Game/UI/UIElement.h"
#include "Game/UI/WindowQuad.h"
#include "Tessam/Array.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"

class SummaryUI : public UIElement {
public:
    // Share states.
    enum {
        kShareIdle = 0,
        kShareShown = 1,
        kShareDone = 3,
        kShareRequested = 10,
        kShareMessage = 11,
    };
    static constexpr i32 kShareButtonId = 14;
    static constexpr i32 kPlayButtonId = 15;
    // The GIF: 60 frames of 256 x 256 pixels, 0.05 s of play apart.
    static constexpr i32 kGifFrames = 60;
    static constexpr i32 kGifSize = 256;
    static constexpr f32 kGifFrameSpacing = 0.05f;
    static constexpr f32 kGifFrameDelay = 0.04f;
    static constexpr f32 kGifLastFrameDelay = 0.5f;
    // The platform's camera-shutter sound.
    static constexpr u32 kShutterSound = 1108;

    SummaryUI();
    ~SummaryUI() override;

    void Init(VertexBuffer* vb, ShareView* view);
    void Open(UIElement* parent) override;
    bool IsOpen() const { return m_open; }
    bool IsNewBest() const { return m_newBest; }

    void Draw(Renderer* r) override;
    bool OnInput(const UIInputEvent* e) override;
    void Tick(f32 step) override;
    void Update() override;

    // What the last share did (for the log and tests): the GIF's size, 0 when none was made, and
    // whether it reached the share sheet.
    i32 GetShareState() const { return m_state; }
    i32 GetLastGifSize() const { return m_lastGifSize; }
    bool GetLastShared() const { return m_lastShared; }
    Button& GetShareButton() { return m_shareButton; }
    Button& GetPlayButton() { return m_playButton; }
    const TextBox& GetScoreText() const { return m_scoreText; }
    const TextBox& GetCreatingText() const { return m_creatingText; }
    const Sprite& GetFlash() const { return m_flash; }
    const Sprite& GetDim() const { return m_dim; }

    // The share text for a score: "<grouped score> points in #SkarvoVantor", a line break and
    // the link to the game's page.
    static void BuildShareText(i32 score, CString<wchar_t>& out);

private:
    SummaryUI(const SummaryUI&) = delete;
    SummaryUI& operator=(const SummaryUI&) = delete;

    void RecordRound();
    void Show();
    void Share();
    // Draws the frames and encodes them into gif (sized for the worst case); returns the GIF's
    // size, 0 when no complete GIF was made.
    i32 MakeGif(Array<u8>& gif);

    VertexBuffer* m_vertexBuffer;
    ShareView* m_shareView;
    WindowQuad m_flash;  // over the whole window
    Sprite m_logo;
    WindowQuad m_dim;  // over the whole window
    TextBox m_scoreText;
    TextBox m_creatingText;
    Button m_shareButton;
    Button m_playButton;
    Vector<float, 3> m_visibleMin;
    Vector<float, 3> m_visibleMax;
    i32 m_state;
    f32 m_timer;
    bool m_open;
    bool m_newBest;
    i32 m_lastGifSize;
    bool m_lastShared;
};
