// The one AppLayer of the process. Alerts go to the platform's alert service and are answered
// on a later frame (the shell calls AppLayerImpl::Update once a frame); a question's answer
// reaches the handler the shell installs (the game layer's AlertButton) with the pending id.
// Its lock also guards the network time. It is never destroyed, so a thread that outlives
// main() never meets a dead lock.
#pragma once

#include "Services/AppLayer.h"
#include "Tessam/Platform.h"

#include <string>

// The system sounds we have: the camera shutter (played after a share). Each is a sound event
// of the general bank, so it plays through the game's own sound output.
enum : u32 { kSystemSoundShutter = 1108 };
constexpr u32 kShutterSoundEvent = 0x5B7E0454;

class AppLayerImpl : public AppLayer {
public:
    CriticalSection cs;

    void MessageBox(i32 alertId, const CString<wchar_t>& title, const CString<wchar_t>& message,
                    const CString<wchar_t>& button) override;
    void QuestionBox(i32 alertId, const CString<wchar_t>& title, const CString<wchar_t>& message,
                     const ArrayFixed<CString<wchar_t>>& buttons) override;
    void PlaySystemSound(u32 soundId) override;
    void EnableAccelerometer(bool on) override;
    void OpenURL(const CString<wchar_t>& address) override;
    bool Share(const CString<wchar_t>& text, const CString<wchar_t>& text2, const void* data,
               u32 size) override;

    typedef void (*AlertAnswerFn)(void* context, i32 alertId, i32 button);
    typedef void (*AccelerometerFn)(void* context, bool on);
    // The game-loop controller's hooks (main thread).
    void SetAlertAnswerHandler(AlertAnswerFn fn, void* context);
    void SetAccelerometerHandler(AccelerometerFn fn, void* context);

    // Once a frame on the main thread: answers the alerts shown before this frame.
    void Update();

    // An answer of a question alert: with a pending id of 1 or more the handler gets it and
    // the button, and the pending id is cleared; otherwise nothing.
    void OnQuestionAnswered(i32 button);

private:
    AlertAnswerFn m_answerFn = nullptr;
    void* m_answerContext = nullptr;
    AccelerometerFn m_accelFn = nullptr;
    void* m_accelContext = nullptr;
};

// At exit, while the game's objects still live: every service client lets the work already
// asked of it finish (a moment at most), then answers no more, and the bridges forget the
// game's callbacks. No client's answer reaches the game after this returns.
void StopServiceClients();
// A run on a fixed step, after each frame: the cloud store and the game network answer what the
// frame asked of them before the next frame, so what they write and answer does not depend on
// how fast their threads (or the disk) are. Each is waited for a bounded time (AnswerWaitChoice.h);
// what had not answered by then, as "the cloud store", "the game network" or "the cloud store and
// the game network", is returned (empty when both had): the run goes on without it.
std::string AwaitServiceAnswers();

extern AppLayerImpl& gAppLayerImpl;
// The identifier of the alert on screen; 0 means none. Main thread only.
extern i32 gPendingAlertId;
