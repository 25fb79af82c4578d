// Popup: a modal dialog with pages of texts and buttons over the dimmed window. A button click on a
// page moves to the next page, or on the last page closes the popup with that button's id as its
// result; a tap outside the frame on the last page (after a short guard time) dismisses it with
// result 0. The listener, when set, hears every button click.
#pragma once

#include "Game/Effects/Box9.h"
#include "Game/Effects/Tween.h"
#include "Game/UI/Button.h"
#include "Game/UI/UIElement.h"
#include "Game/UI/WindowQuad.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"

template <typename T>
struct PopupItem {
    T* item;
    Vector3 offset;  // from the popup's centre
};

struct PopupPage {
    PopupPage() : alpha(0.0f) {}
    ~PopupPage();
    PopupPage(const PopupPage&) = delete;
    PopupPage& operator=(const PopupPage&) = delete;

    ArrayFixed<PopupItem<Sprite>> sprites;
    ArrayFixed<PopupItem<TextBox>> texts;
    ArrayFixed<PopupItem<Button>> buttons;
    f32 alpha;
};

class Popup : public UIElement {
public:
    // Button kinds; the kind is also the button's id and the popup's result.
    enum { kYes = 2, kNo = 3, kOk = 4 };
    static constexpr f32 kOutsideTapGuardSeconds = 0.3f;

    Popup();
    ~Popup() override;

    void Setup(VertexBuffer* vb);
    // A page with a text and buttons of the given kinds, spread over the frame's width.
    void AddPage(const wchar_t* text, const i32* kinds, i32 kindCount);
    void SetListener(UIElement* listener) { m_listener = listener; }

    void Open(UIElement* parent) override;
    void Close();
    void Clear();

    bool OnInput(const UIInputEvent* event) override;
    void Tick(f32 step) override;
    void Draw(Renderer* renderer) override;

    // The id of the button that closed the popup, 0 when it was dismissed or is still open.
    i32 GetResult() const { return m_result; }
    bool IsOpen() const { return GetParent() != nullptr; }
    i32 GetPageCount() const { return m_pageCount; }
    i32 GetCurrentPage() const { return m_currentPage; }
    f32 GetTimer() const { return m_timer; }
    // The buttons of the current page.
    i32 GetButtonCount() const;
    Button* GetButton(i32 i) const;
    // Resets every button of every page.
    void ResetButtons();
    const Vector3& GetFrameCentre() const { return m_frameCentre; }
    const f32* GetFrameSize() const { return m_frameSize; }
    // True when the screen point (pixels) lies inside the frame.
    bool FrameContains(i32 x, i32 y) const;

private:
    PopupPage& AddEmptyPage();
    void ShowPageButtons(i32 page);
    void PlacePage(PopupPage& page);
    bool AnyButtonPressed() const;

    VertexBuffer* m_vb;
    UIElement* m_return;
    UIElement* m_listener;
    ArrayFixed<PopupPage> m_pages;
    i32 m_pageCount;
    Box9 m_frame;
    WindowQuad m_dim;  // over the whole window
    TextBox m_title;
    Tween m_popIn;
    Vector3 m_centre;
    Vector3 m_frameCentre;
    Vector3 m_frameTarget;
    f32 m_frameSize[2];
    f32 m_timer;
    i32 m_currentPage;
    i32 m_nextPage;
    i32 m_result;
};
