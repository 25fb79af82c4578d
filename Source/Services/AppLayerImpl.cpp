// The one AppLayer of the process (implementation).
#include "Services/AppLayerImpl.h"

#include "Platform/Services/AlertService.h"
#include "Platform/Services/PlatformString.h"
#include "Platform/Services/Reachability.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/ShareWriter.h"
#include "Platform/Services/UrlOpener.h"
#include "Services/FacebookLib.h"
#include "Services/QelAdKit.h"
#include "Services/QelCloud.h"
#include "Services/QelGameCenter.h"
#include "Services/Sound.h"

#include <vector>

// A reference to a heap object that is never deleted, so no destructor runs for it or its lock at
// exit.
AppLayerImpl& gAppLayerImpl = *new AppLayerImpl;
// Written by both MessageBox and QuestionBox and cleared by OnQuestionAnswered; there is only one
// value, so a newer alert's id replaces the older one.
i32 gPendingAlertId = 0;

// Each wide character becomes four bytes, lowest first: L'é' (0xE9) gives E9 00 00 00. The
// platform helper then re-encodes the buffer as UTF-8. An empty string gives an empty buffer.
std::string WideToNSString(const CString<wchar_t>& text) {
    i32 n = text.GetLength();
    // The cast to size_t comes before the multiply, so n * 4 is computed in size_t rather than
    // i32.
    std::vector<unsigned char> bytes((size_t)n * 4);
    for (i32 i = 0; i < n; i++) {
        u32 c = (u32)text[i];
        bytes[(size_t)i * 4 + 0] = (unsigned char)(c & 0xFF);
        bytes[(size_t)i * 4 + 1] = (unsigned char)((c >> 8) & 0xFF);
        bytes[(size_t)i * 4 + 2] = (unsigned char)((c >> 16) & 0xFF);
        bytes[(size_t)i * 4 + 3] = (unsigned char)((c >> 24) & 0xFF);
    }
    return plat::Utf8FromUtf32LE(bytes.data(), bytes.size());
}

void NSStringToWide(const std::string& text, CString<wchar_t>& out) {
    // Decoding happens first, and copying stops at the first zero code point, so "ab\0c" comes out
    // as "ab".
    std::vector<uint32_t> cps = plat::CodePointsFromUtf8(text);
    CString<wchar_t> w;
    for (uint32_t cp : cps) {
        if (cp == 0)
            break;
        w.AppendChar((wchar_t)cp);
    }
    // The result is built in a local and then assigned, so out is replaced entirely, even when
    // text is empty.
    out = w;
}

bool IsNetworkReachable() {
    return plat::Reachability_IsReachable();
}

namespace {
// The alert service's own id argument is ignored; OnQuestionAnswered supplies the pending id
// instead.
void AnswerFromService(int, int button) {
    gAppLayerImpl.OnQuestionAnswered(button);
}
}  // namespace

void AppLayerImpl::MessageBox(i32 alertId, const CString<wchar_t>& title, const CString<wchar_t>& message,
                              const CString<wchar_t>& button) {
    gPendingAlertId = alertId;
    plat::AlertRequest a;
    a.alertId = alertId;
    a.title = WideToNSString(title);
    a.message = WideToNSString(message);
    a.buttons.push_back(WideToNSString(button));
    // With a single button, index 0 is both the only button and the cancel button.
    a.cancelIndex = 0;
    a.reportsAnswer = false;  // no delegate: pressing the button reports nothing
    plat::AlertService_Show(a);
}

void AppLayerImpl::QuestionBox(i32 alertId, const CString<wchar_t>& title, const CString<wchar_t>& message,
                               const ArrayFixed<CString<wchar_t>>& buttons) {
    gPendingAlertId = alertId;
    plat::AlertRequest a;
    a.alertId = alertId;
    a.title = WideToNSString(title);
    a.message = WideToNSString(message);
    for (i32 i = 0; i < buttons.GetCount(); i++)
        a.buttons.push_back(WideToNSString(buttons[i]));
    // The last button is the cancel button: for {"Yes", "No"} cancelIndex is 1.
    a.cancelIndex = buttons.GetCount() - 1;
    a.reportsAnswer = true;
    // The handler is installed before every question, so the service's answer is routed to
    // OnQuestionAnswered.
    plat::AlertService_SetAnswerHandler(&AnswerFromService);
    plat::AlertService_Show(a);
}

void AppLayerImpl::PlaySystemSound(u32 soundId) {
    // Only the shutter id is mapped to a sound event; any other id is logged and plays nothing.
    if (soundId == kSystemSoundShutter) {
        Sound::PostEvent(kShutterSoundEvent, 0);
        return;
    }
    plat::SysLog("system sound %u: not available on this platform", soundId);
}

void AppLayerImpl::EnableAccelerometer(bool on) {
    // Nothing happens until SetAccelerometerHandler has installed a hook.
    if (m_accelFn)
        m_accelFn(m_accelContext, on);
}

void AppLayerImpl::OpenURL(const CString<wchar_t>& address) {
    // When the network is unreachable the address is dropped without telling the caller.
    if (!plat::Reachability_IsReachable())
        return;
    plat::OpenUrlOrShowAddress(WideToNSString(address));
}

bool AppLayerImpl::Share(const CString<wchar_t>& text, const CString<wchar_t>& text2, const void* data,
                         u32 size) {
    plat::ShareResult result = plat::Share_Write(WideToNSString(text), WideToNSString(text2), data, size);
    // The platform's error text goes into the alert message; the return value still reports every
    // failure, even when the alert is not shown again.
    if (!result.ok) {
        // The log has its line already; the player hears of it once per run of the game.
        plat::AlertRequest a;
        a.title = "Replay not shared";
        a.message = "The replay could not be written: " + result.error + ".";
        a.buttons.push_back("OK");
        a.cancelIndex = 0;
        plat::AlertService_ShowOnce("share", a);
    }
    return result.ok;
}

void AppLayerImpl::SetAlertAnswerHandler(AlertAnswerFn fn, void* context) {
    m_answerFn = fn;
    m_answerContext = context;
}

void AppLayerImpl::SetAccelerometerHandler(AccelerometerFn fn, void* context) {
    m_accelFn = fn;
    m_accelContext = context;
}

void AppLayerImpl::Update() {
    // Answers to the alerts already shown are delivered from inside this pump, so
    // AnswerFromService and the game's handler run within Update.
    plat::AlertService_Pump();
}

void AppLayerImpl::OnQuestionAnswered(i32 button) {
    // Ids below 1 mean no question is pending, so a repeated or stray answer is dropped. The id is
    // cleared before the handler runs, so a handler that opens a new question keeps that new id.
    if (gPendingAlertId < 1)
        return;
    i32 id = gPendingAlertId;
    gPendingAlertId = 0;
    if (m_answerFn)
        m_answerFn(m_answerContext, id, button);
}

void StopServiceClients() {
    FacebookLib::Instance()->StopAnswers();
    QelCloud::Instance()->StopAnswers();
    QelGameCenter::Instance()->StopAnswers();
    QelAdKit::Instance()->StopAnswers();
}

std::string AwaitServiceAnswers() {
    // Both waits are stored before being tested, so the game network is always waited for even
    // when the cloud store timed out. For example, store false and network true returns "the cloud
    // store".
    const bool store = QelCloud::Instance()->AwaitAnswers();
    const bool network = QelGameCenter::Instance()->AwaitAnswers();
    if (!store && !network)
        return "the cloud store and the game network";
    return !store ? "the cloud store" : !network ? "the game network" : "";
}
