// SummaryUI's share: the last three seconds of the round drawn from the recorded poses with the
// logo and the score, read back from the frame buffer, scaled to 256 x 256, encoded as a looping
// GIF and handed with a short text to the platform's share sheet.
#include "Game/Round/SummaryUI.h"

#include "Game/Round/GifWriter.h"
#include "Game/Round/ReplayMath.h"
#include "Game/State/Analytics.h"
#include "Game/State/GameLayer.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Services/AppLayer.h"
#include "Services/FacebookLib.h"
#include "Tessam/Exception.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/ITexture.h"
#include "Tessam/ValueFunctions.h"

#include <memory>

namespace {

constexpr i32 kShareRendererIndices = 32768;
constexpr f32 kLogoMargin = 6.0f;
// Where the share text sends people.
const wchar_t* const kGamePageLink = L"https://skarvo.invalid/";

// Where the share's frames are drawn. An off-screen target of the GIF's size when the device gives
// one: the projection is narrowed to the capture square, so only that square is rasterised, at
// the size it is kept at. Otherwise the screen: its square is read back and scaled down.
class FrameCapture {
public:
    FrameCapture(Graphics* graphics, const CaptureSquare& square)
        : m_graphics(graphics), m_square(square), m_target(nullptr), m_projection(gProjection) {
        // The drawing keeps the screen's viewport, which must hold the whole target.
        if (Graphics::GetScreenWidth() < SummaryUI::kGifSize ||
            Graphics::GetScreenHeight() < SummaryUI::kGifSize)
            return;
        try {
            m_target = graphics->CreateTexture(SummaryUI::kGifSize, SummaryUI::kGifSize);
        } catch (const Exception&) {
            m_target = nullptr;
        }
        if (m_target && graphics->SetRenderTarget(m_target) != kFramebufferComplete) {
            graphics->SetRenderTarget(nullptr);
            Release();
        }
        if (m_target)
            NarrowProjection();
    }
    ~FrameCapture() { End(); }

    const Transform& GetProjection() const { return m_projection; }

    // Reads the frame just drawn into a 256 x 256 RGB surface.
    void Read(Surface& frame) {
        u8* out = frame.Lock();
        if (m_target) {
            m_graphics->ReadPixels(0, 0, SummaryUI::kGifSize, SummaryUI::kGifSize, out);
        } else {
            m_screen.SetCount(m_square.side * m_square.side * 3);
            m_graphics->ReadPixels(m_square.x0, m_square.y0, m_square.side, m_square.side,
                                   m_screen.GetData());
            ScaleNearestRgb(m_screen.GetData(), m_square.side, out, SummaryUI::kGifSize);
        }
        frame.Unlock();
    }

    // Back to the screen; the target is given back.
    void End() {
        if (!m_target)
            return;
        m_graphics->SetRenderTarget(nullptr);
        Release();
    }

private:
    static constexpr u32 kFramebufferComplete = 0x8CD5;

    void Release() {
        m_graphics->UnbindTexture(m_target);
        delete m_target;
        m_target = nullptr;
    }

    // The drawing keeps the screen's viewport, whose lower-left 256 x 256 pixels are the target:
    // the capture square's normalised coordinates are mapped onto them (x' = a x + b w).
    void NarrowProjection() {
        f32 w = static_cast<f32>(Graphics::GetScreenWidth());
        f32 h = static_cast<f32>(Graphics::GetScreenHeight());
        f32 side = static_cast<f32>(m_square.side);
        f32 size = static_cast<f32>(SummaryUI::kGifSize);
        f32 a = size / side;
        f32 bx = -1.0f - a * (2.0f * static_cast<f32>(m_square.x0) / w - 1.0f);
        f32 by = -1.0f - a * (1.0f - 2.0f * static_cast<f32>(m_square.y0 + m_square.side) / h);
        Transform& m = m_projection;
        for (i32 row = 0; row < 4; ++row) {
            f32 wColumn = m.At(row, 3);
            m.At(row, 0) = a * m.At(row, 0) + bx * wColumn;
            m.At(row, 1) = a * m.At(row, 1) + by * wColumn;
        }
    }

    Graphics* m_graphics;
    CaptureSquare m_square;
    ITexture* m_target;
    Transform m_projection;
    Array<u8> m_screen;
};

}  // namespace

void SummaryUI::BuildShareText(i32 score, CString<wchar_t>& out) {
    CString<wchar_t> grouped;
    FormatGroupedNumber(score, grouped, L",");
    out.Format(L"%ls points in #SkarvoVantor\nGrab it here %ls", grouped.GetBuffer(), kGamePageLink);
}

void SummaryUI::Share() {
    SaveState* save = SaveState::Instance();
    RoundData round = *save->GetRoundData();

    m_shareButton.SetAlpha(0.0f);
    m_playButton.SetAlpha(0.0f);
    RemoveRenderable(&m_flash);

    Array<u8> gif;
    m_lastGifSize = MakeGif(gif);
    m_lastShared = false;
    // A GIF that could not be made whole is not shared: the share sheet would get a broken file.
    // Only a share that was made counts in the statistics and the analytics.
    AppLayer* app = GetAppLayer();
    if (m_lastGifSize > 0 && app) {
        CString<wchar_t> text;
        BuildShareText(round.score, text);
        m_lastShared = app->Share(text, CString<wchar_t>(), gif.GetData(), static_cast<u32>(m_lastGifSize));
    }
    if (m_lastShared) {
        app->PlaySystemSound(kShutterSound);
        UserData user = *save->GetUserData();
        LogEventShare(round.score, round.rampCount, user.skin, user.shareCount, user.sessionRounds,
                      FacebookLib::Instance()->IsLoggedIn());
        user.shareCount += 1;
        save->SetUserData(user);
        SaveGame();
    }

    m_shareButton.SetAlpha(1.0f);
    m_playButton.SetAlpha(1.0f);
    m_flash.SetAlpha(1.0f);
    AddAfter(&m_flash);
}

i32 SummaryUI::MakeGif(Array<u8>& gif) {
    Graphics* graphics = Graphics::Instance();
    if (!graphics || !m_shareView)
        return 0;
    // The square (at most 9:16 of the height) always lies inside the game area, at least 2:3.
    i32 screenWidth = Graphics::GetScreenWidth();
    CaptureSquare square = GetCaptureSquare(screenWidth, Graphics::GetScreenHeight());
    f32 pixels = GameAreaPixelsPerUnit(GetScreenWidthF(), GetScreenHeightF());
    if (square.side < 1)
        return 0;

    FrameCapture capture(graphics, square);
    std::unique_ptr<Renderer> renderer(new Renderer(kShareRendererIndices));
    renderer->SetTransform(TRANSFORM_PROJECTION, capture.GetProjection());
    renderer->SetDepthTest(DEPTH_OFF);

    CString<wchar_t> score;
    FormatGroupedNumber(SaveState::Instance()->GetRoundData()->score, score, L",");
    m_scoreText.SetText(score.GetBuffer());

    f32 halfSide = static_cast<f32>(square.side) / 2.0f / pixels;

    // Each frame is encoded as soon as it is read back: one frame is kept, never the whole run.
    AnimatedGifEncoder encoder(kGifSize, kGifSize, gif);
    Surface frame(kGifSize, kGifSize, PixelFormatRGB24(), "gif_frame");
    bool complete = frame.GetWidth() == static_cast<u32>(kGifSize);
    for (i32 i = 0; i < kGifFrames && complete; ++i) {
        m_shareView->Seek(static_cast<f32>(kGifFrames - 1 - i) * kGifFrameSpacing);
        Vector3 p;
        m_shareView->GetPosition(p);
        f32 c = p.y;
        if (p.y - halfSide < m_visibleMin.y)
            c = m_visibleMin.y + halfSide;
        if (c + halfSide > m_visibleMax.y)
            c = m_visibleMax.y - halfSide;
        Transform view = gViewTransform;
        view.e41 = 0.0f;
        view.e42 = -c * view.e22;
        view.e43 = kCameraDepth;
        renderer->SetTransform(TRANSFORM_VIEW, view);
        m_shareView->DrawFrame(renderer.get());

        m_logo.SetPosition(Vector3(0.0f, c - halfSide + kLogoMargin, 0.0f));
        m_logo.Draw(renderer.get());
        m_scoreText.SetPosition(Vector3(0.0f, c - halfSide + m_logo.GetSize()[1], 0.0f));
        m_scoreText.Draw(renderer.get());
        DrawTree(renderer.get());
        renderer->Flush();

        capture.Read(frame);
        complete = encoder.AddFrame(&frame, i == kGifFrames - 1 ? kGifLastFrameDelay : kGifFrameDelay);
    }
    capture.End();

    return encoder.Finish();
}
