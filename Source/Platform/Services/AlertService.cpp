// Alerts on the desktop (implementation).
#include "Platform/Services/AlertService.h"

#include "Platform/Services/ServiceLog.h"

#include <atomic>
#include <set>

namespace plat {

namespace {
// Never answers -1, so an alert pumped with this responder is always answered. With no buttons it
// presses 0; with a cancelIndex of -1 it also presses 0.
class LogResponder : public IAlertResponder {
public:
    int Choose(const AlertRequest& alert) override {
        SysLog("ALERT: %s: %s", alert.title.c_str(), alert.message.c_str());
        if (alert.buttons.empty())
            return 0;
        return alert.cancelIndex >= 0 ? alert.cancelIndex : 0;
    }
};

// Every field is read and written under mutex. The serial counter starts at 0, so the first alert
// shown gets serial 1.
struct State {
    std::mutex mutex;
    std::deque<AlertRequest> pending;
    IAlertResponder* responder = nullptr;
    std::function<void(int, int)> handler;
    unsigned serial = 0;
    std::set<std::string> shownKinds;
};

State& S() {
    static State s;
    return s;
}

LogResponder gLogResponder;
std::atomic<bool> gNoWaiting{false};
}  // namespace

IAlertResponder& AlertService_LogResponder() {
    return gLogResponder;
}

void ScriptedAlertResponder::Press(int button) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_presses.push_back(button);
}

// An alert left up is offered again at each pump. It is recorded in m_shown only when its serial
// differs from the last one recorded, so one alert appears once however many frames it waits for a
// press.
int ScriptedAlertResponder::Choose(const AlertRequest& alert) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_shown.empty() || m_shown.back().serial != alert.serial)
        m_shown.push_back(alert);
    if (m_presses.empty())
        return -1;
    int b = m_presses.front();
    m_presses.pop_front();
    return b;
}

std::vector<AlertRequest> ScriptedAlertResponder::Shown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

void AlertService_Show(const AlertRequest& alert) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().pending.push_back(alert);
    // The stored copy gets the next serial; the caller's request keeps whatever serial it had.
    S().pending.back().serial = ++S().serial;
}

bool AlertService_ShowOnce(const std::string& kind, const AlertRequest& alert) {
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // The kind is recorded before the alert is queued. A second call for the same kind returns
        // false, even one racing with the first.
        if (!S().shownKinds.insert(kind).second)
            return false;
    }
    AlertService_Show(alert);
    return true;
}

void AlertService_SetResponder(IAlertResponder* responder) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().responder = responder;
}

void AlertService_SetAnswerHandler(std::function<void(int, int)> handler) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().handler = std::move(handler);
}

void AlertService_SetNoWaiting(bool on) {
    gNoWaiting.store(on, std::memory_order_release);
}

int AlertService_Pump() {
    std::deque<AlertRequest> now;
    IAlertResponder* responder;
    std::function<void(int, int)> handler;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        now.swap(S().pending);
        const bool noWaiting = gNoWaiting.load(std::memory_order_acquire);
        // When no-waiting is on, or no responder is set, the log responder answers. It never
        // returns -1, so every alert up is answered at this pump.
        responder = S().responder && !noWaiting ? S().responder : &gLogResponder;
        handler = S().handler;
    }
    int answers = 0;
    std::deque<AlertRequest> still;
    for (AlertRequest& a : now) {
        // The lock is not held here, so Choose or the handler may call AlertService_Show. Such an
        // alert lands in pending and waits for the next pump.
        int b = responder->Choose(a);
        if (b < 0) {
            still.push_back(std::move(a));
            continue;
        }
        // An alert that gets a button but does not report its answer, or finds no handler, is
        // still dropped and is not counted.
        if (a.reportsAnswer && handler) {
            handler(a.alertId, b);
            answers++;
        }
    }
    if (!still.empty()) {
        std::lock_guard<std::mutex> lock(S().mutex);
        // Pushing to the front in reverse keeps the waiting alerts in their order and ahead of any
        // shown during this pump: still [A,B] and pending [C] give [A,B,C].
        for (auto it = still.rbegin(); it != still.rend(); ++it)
            S().pending.push_front(std::move(*it));
    }
    return answers;
}

size_t AlertService_Pending() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().pending.size();
}

void AlertService_Clear() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().pending.clear();
}

void AlertService_ForgetShownKinds() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().shownKinds.clear();
}

}  // namespace plat
