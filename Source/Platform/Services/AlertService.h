// Alerts on the desktop: a main-thread service. An alert shown during one frame is answered
// at the next AlertService_Pump (the shell pumps once a frame). Who presses the button is a
// responder: by default one that logs the alert and presses its cancel button; tests install
// a scripted one. Only alerts that report their answer reach the answer handler.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

struct AlertRequest {
    int alertId = 0;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    int cancelIndex = -1;
    bool reportsAnswer = false;
    unsigned serial = 0;  // set by AlertService_Show
};

class IAlertResponder {
public:
    virtual ~IAlertResponder() {}
    // The button pressed, or -1 to leave the alert up for another frame.
    virtual int Choose(const AlertRequest& alert) = 0;
};

// Presses scripted buttons in order; with nothing scripted the alert stays up.
class ScriptedAlertResponder : public IAlertResponder {
public:
    void Press(int button);
    int Choose(const AlertRequest& alert) override;
    std::vector<AlertRequest> Shown() const;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_presses;
    std::vector<AlertRequest> m_shown;
};

// The responder used when none is set: logs the alert ("ALERT: title: message") and presses
// its cancel button (the first when it has none).
IAlertResponder& AlertService_LogResponder();

void AlertService_Show(const AlertRequest& alert);
// Shows the alert only the first time in the process for that kind (a failed save, a failed
// share: the player hears of it once, not at every try). True when it was shown now.
bool AlertService_ShowOnce(const std::string& kind, const AlertRequest& alert);
// Null restores the default responder. Not owned.
void AlertService_SetResponder(IAlertResponder* responder);
void AlertService_SetAnswerHandler(std::function<void(int alertId, int button)> handler);
// While on, no alert waits for a press: the responder is passed over, and every alert, up or
// shown later, goes to the log (its text on stderr) and is answered with its cancel button. The
// shell turns it on when a stop is pending: nobody is to be kept waiting for a process that is
// ending. Any thread.
void AlertService_SetNoWaiting(bool on);
// Answers the alerts that were up before this call. Returns the number of answers delivered.
int AlertService_Pump();
size_t AlertService_Pending();
// Drops pending alerts (tests, shutdown).
void AlertService_Clear();
// Forgets which kinds were shown once (tests).
void AlertService_ForgetShownKinds();

}  // namespace plat
