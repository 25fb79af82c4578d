// Layout checks at the game's window sizes (implementation).
#include "LayoutCheck.h"

#include "Game/State/Globals.h"
#include "Game/UI/Button.h"
#include "Game/UI/UIElement.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace layoutcheck {

// The width and height are window pixels; the name is only what test listings print and what
// CaseName turns into an identifier.
const WindowSize kSizes[5] = {
    {640, 960, "640x960"},          {1280, 720, "wide 1280x720"}, {640, 1387, "tall 640x1387"},
    {1920, 1080, "wide 1920x1080"}, {800, 600, "4:3 800x600"},
};

namespace {

// World units a glyph quad (at scale 1) or a button may stand past its room: the glyph cells
// carry a few pixels of padding around the outline.
constexpr f32 kSlackUnits = 6.0f;

// A rectangle in screen pixels with y growing downwards; Project always leaves x0 <= x1 and y0 <=
// y1.
struct PixelRect {
    f32 x0, y0, x1, y1;
};

// A world point to screen pixels through the view and the perspective projection.
Vector3 ToPixels(const Vector3& p, const Transform& view, const Transform& projection, f32 w, f32 h) {
    // Multiplies the point as a row vector by the view, with e41..e43 as the translation row; the
    // view's fourth column is not used, so w stays 1.
    f32 v[4] = {p.x * view.e11 + p.y * view.e21 + p.z * view.e31 + view.e41,
                p.x * view.e12 + p.y * view.e22 + p.z * view.e32 + view.e42,
                p.x * view.e13 + p.y * view.e23 + p.z * view.e33 + view.e43, 1.0f};
    const Transform& m = projection;
    // Only clip x, y and w are formed, because the result's z is always 0 and depth is never
    // needed.
    f32 cx = v[0] * m.e11 + v[1] * m.e21 + v[2] * m.e31 + v[3] * m.e41;
    f32 cy = v[0] * m.e12 + v[1] * m.e22 + v[2] * m.e32 + v[3] * m.e42;
    f32 cw = v[0] * m.e14 + v[1] * m.e24 + v[2] * m.e34 + v[3] * m.e44;
    // A w within 1e-6 of zero, as for a point on the camera's plane, becomes +1e-6 so the divide
    // stays finite.
    if (std::fabs(cw) < 1e-6f)
        cw = 1e-6f;
    // Maps NDC [-1, 1] to [0, w] across and flips y so that row 0 is the top; for example NDC (0,
    // 0) in a 640 x 960 window gives pixel (320, 480).
    return Vector3((cx / cw + 1) * 0.5f * w, (1 - cy / cw) * 0.5f * h, 0);
}

// Rounds to whole pixels for the messages: (12.6, -3.4) prints as "(13, -3)".
std::string Point(f32 x, f32 y) {
    std::ostringstream out;
    out << "(" << std::lround(x) << ", " << std::lround(y) << ")";
    return out.str();
}

// The state of one Check call: the draw observer hands it each text box as that box draws, Buttons
// runs once the draw is done, and both append to faults.
struct Checker {
    const Renderer* renderer;
    std::string where;
    KnownFault known;
    // w and h are the window in pixels; slack is kSlackUnits in pixels, which Check sets after
    // building the struct.
    f32 w, h, slack;
    // The screen in pixels: the game area, centred in the window (the frame around it covers the
    // rest), or the whole window.
    f32 left, top, right, bottom;
    // The messages in the order they were found; Check returns them as they are.
    std::vector<std::string> faults;
    std::vector<const void*> onWindow;  // kept to the whole window instead

    // The screen a thing keeps to, in pixels: x0, y0, x1, y1.
    PixelRect ScreenOf(const void* thing) const {
        // Matching is by address, so the entries in onWindow must be the very TextBox or Button
        // objects being checked.
        if (std::find(onWindow.begin(), onWindow.end(), thing) != onWindow.end())
            return PixelRect{0, 0, w, h};
        return PixelRect{left, top, right, bottom};
    }

    // Reads the renderer's transforms at the moment of the call, which Check has set to
    // gViewTransform and gProjection; the corners are reordered because the y flip swaps top and
    // bottom.
    PixelRect Project(const Vector3& a, const Vector3& b) const {
        const Transform& view = renderer->GetTransform(TRANSFORM_VIEW);
        const Transform& projection = renderer->GetTransform(TRANSFORM_PROJECTION);
        Vector3 p = ToPixels(a, view, projection, w, h), q = ToPixels(b, view, projection, w, h);
        return PixelRect{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    }

    // True when any edge goes past the screen by more than slack pixels; an edge exactly slack
    // pixels out still counts as on the screen.
    bool OffScreen(const PixelRect& p, const PixelRect& s) const {
        return p.x0 < s.x0 - slack || p.y0 < s.y0 - slack || p.x1 > s.x1 + slack || p.y1 > s.y1 + slack;
    }

    void Text(const TextBox& box) {
        Vector3 a, b;
        // Boxes faded to alpha 0.01 or below, and boxes whose draw left no extent, are skipped.
        if (box.GetAlpha() <= 0.01f || !box.GetDrawnExtent(a, b))
            return;
        const PixelRect text = Project(a, b);
        // a and b are reused: first they hold the extent of the drawn glyphs, now the box's own
        // extent.
        box.GetBoxExtent(a, b);
        const PixelRect room = Project(a, b);
        // The cells' padding grows with the text's scale.
        const f32 pad = slack * std::max(1.0f, box.GetScale());
        // A text wholly off the screen belongs to a screen slid away; one partly on it is cut off.
        const PixelRect screen = ScreenOf(&box);
        // This uses the exact screen with no slack, so a text that only touches an edge from
        // outside is also skipped.
        if (text.x1 <= screen.x0 || text.x0 >= screen.x1 || text.y1 <= screen.y0 || text.y0 >= screen.y1)
            return;
        const std::string text8 = Ascii(box.GetText());
        const std::string said =
            where + ": \"" + text8 + "\" drawn at " + Point(text.x0, text.y0) + "-" + Point(text.x1, text.y1);
        // known is optional; a fault is dropped only when the callback says this where, text and
        // kind are explained.
        if (OffScreen(text, screen) && !(known && known(where, text8, TextFault::kOffScreen)))
            faults.push_back(said + " runs off the screen");
        // Only horizontal overflow of the box is checked; with a slack of 12 px and a scale of 2,
        // pad is 24 px.
        if ((text.x0 < room.x0 - pad || text.x1 > room.x1 + pad) &&
            !(known && known(where, text8, TextFault::kOutOfBox)))
            faults.push_back(said + " runs out of its box, " + Point(room.x0, room.y0) + "-" +
                             Point(room.x1, room.y1));
    }

    // The static trampoline for TextBox::SetDrawObserver: context is the Checker, and draws
    // through any other renderer are ignored.
    static void Observe(const TextBox& box, const Renderer* r, void* context) {
        auto* self = static_cast<Checker*>(context);
        if (r == self->renderer)
            self->Text(box);
    }

    // Descends only into children flagged kUIInput; a faded button is not collected, but its own
    // input children are still visited.
    static void CollectButtons(UIElement* e, std::vector<Button*>& out) {
        for (i32 i = 0; i < e->GetChildCount(); i++) {
            if (!(e->GetChildFlags(i) & kUIInput))
                continue;
            UIElement* child = e->GetChild(i);
            auto* b = dynamic_cast<Button*>(child);
            if (b && b->GetAlpha() > 0.01f)
                out.push_back(b);
            CollectButtons(child, out);
        }
    }

    void Buttons(UIElement* root) {
        std::vector<Button*> buttons;
        // Starts from the modal element when there is one, so buttons behind a popup are not
        // checked.
        CollectButtons(root->GetModal() ? root->GetModal() : root, buttons);
        std::vector<PixelRect> rects;
        for (Button* b : buttons) {
            // The button's position is taken as its centre, with half its width and height on each
            // side.
            const Vector3 c = b->GetPosition(), half(b->GetWidth() / 2, b->GetHeight() / 2, 0);
            rects.push_back(Project(c - half, c + half));
            const PixelRect& p = rects.back();
            if (OffScreen(p, ScreenOf(b)))
                faults.push_back(where + ": a button at " + Point(p.x0, p.y0) + "-" + Point(p.x1, p.y1) +
                                 " lies partly off the screen");
        }
        // Each unordered pair is checked once. A pair is reported only when the shared width and
        // the shared height both exceed slack: with a slack of 9, an overlap of 20 x 5 passes.
        for (size_t i = 0; i < rects.size(); i++)
            for (size_t j = i + 1; j < rects.size(); j++) {
                const PixelRect &a = rects[i], &b = rects[j];
                const f32 across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                const f32 down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                if (across > slack && down > slack)
                    faults.push_back(where + ": two buttons overlap at " +
                                     Point(std::max(a.x0, b.x0), std::max(a.y0, b.y0)) + ", " +
                                     std::to_string(std::lround(across)) + " x " +
                                     std::to_string(std::lround(down)) + " pixels");
            }
    }
};

}  // namespace

std::string CaseName(const WindowSize& size) {
    std::string name = size.name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string Ascii(const CString<wchar_t>& text) {
    std::string s;
    for (i32 i = 0; i < text.GetLength(); i++)
        s += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return s;
}

std::vector<std::string> Check(UIElement* root, Renderer* renderer, VertexBuffer* buffer,
                               const std::string& where, KnownFault known, Bounds bounds,
                               const std::vector<const void*>& onWindow) {
    // Aggregate initialisation in field order (renderer, where, known, w, h, slack, the four
    // edges, faults, onWindow); slack and the edges are filled in below.
    Checker c{renderer,
              where,
              known,
              static_cast<f32>(Graphics::GetScreenWidth()),
              static_cast<f32>(Graphics::GetScreenHeight()),
              0,
              0,
              0,
              0,
              0,
              {},
              onWindow};
    const f32 pixels = GameAreaPixelsPerUnit(c.w, c.h);
    const bool window = bounds == Bounds::kWindow;
    // The game area is capped at the game's world size in pixels and centred; a window smaller
    // than that cap on an axis keeps its full extent on that axis.
    const f32 areaWidth = window ? c.w : std::min(c.w, kGameAreaMaxWidth * pixels);
    const f32 areaHeight = window ? c.h : std::min(c.h, kScreenWorldHeight * pixels);
    c.left = (c.w - areaWidth) / 2.0f;
    c.right = c.left + areaWidth;
    c.top = (c.h - areaHeight) / 2.0f;
    c.bottom = c.top + areaHeight;
    c.slack = kSlackUnits * pixels;
    // The observer projects with whatever view and projection the renderer holds, so these must be
    // the scene's before the draw.
    renderer->SetTransform(TRANSFORM_VIEW, gViewTransform);
    renderer->SetTransform(TRANSFORM_PROJECTION, gProjection);
    renderer->SetDepthTest(0);
    // The check reads where things are drawn, never the pixels: the GL draws into one pixel.
    GLint viewport[4] = {0, 0, 0, 0};
    // The caller's viewport is saved here and restored after the flush.
    gGL.GetIntegerv(GL_VIEWPORT, viewport);
    gGL.Viewport(0, 0, 1, 1);
    // The observer holds a pointer to c, which lives on this stack, so it is cleared right after
    // the draw.
    TextBox::SetDrawObserver(&Checker::Observe, &c);
    root->DrawTree(renderer);
    TextBox::SetDrawObserver(nullptr, nullptr);
    // The flush runs while the one-pixel viewport is still set, so the batches queued by DrawTree
    // are drawn there too.
    renderer->Flush();
    gGL.Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // Empties the stream buffer the draw filled, so that the next frame starts from its beginning.
    buffer->ResetStream();
    c.Buttons(root);
    return c.faults;
}

}  // namespace layoutcheck
