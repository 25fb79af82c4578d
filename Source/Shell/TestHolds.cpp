// Holds for the end-to-end tests of stops (implementation).
#include "Shell/TestHolds.h"

#include "Platform/Services/AlertService.h"
#include "Shell/StopRequests.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

std::chrono::seconds gLoadingBound{0};
std::chrono::seconds gAlertsBound{0};

// Waits until done() or the bound has passed; false when the bound passed first.
template <typename Done>
bool WaitAtMost(seconds bound, Done done) {
    const steady_clock::time_point end = steady_clock::now() + bound;
    while (!done()) {
        if (steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Holds the loading thread once, at its first resource: the hook is called for every one.
void HoldLoading(void* context) {
    static std::atomic<bool> held{false};
    if (held.exchange(true))
        return;
    auto* loader = static_cast<ResourceLoader*>(context);
    fputs("skarvo: loading held until it is cancelled\n", stderr);
    if (!WaitAtMost(gLoadingBound, [loader] { return loader->IsLoadingCancelled(); }))
        TestHolds_SayEnded(gLoadingBound, "the loading goes on");
}

// A message box nobody answers: the alert is told, then the main thread waits until a stop
// request comes (which closes a box on screen) or the bound passes, and the alert is answered as a
// headless one.
class HeldAlerts : public plat::IAlertResponder {
public:
    int Choose(const plat::AlertRequest& alert) override {
        fprintf(stderr, "skarvo: alert held: %s: %s\n", alert.title.c_str(), alert.message.c_str());
        if (!WaitAtMost(gAlertsBound, [] { return StopRequests_Pending(); }))
            TestHolds_SayEnded(gAlertsBound, "the alert is answered as a headless one");
        return plat::AlertService_LogResponder().Choose(alert);
    }
};

HeldAlerts gHeldAlerts;

// The frames and the bound of SKARVO_HOLD_FOR_RESIZE.
std::vector<unsigned> gResizeFrames;
seconds gResizeBound{0};

// "<seconds>s" at the start of the value: the bound, and where the rest begins; zero when the value
// does not start so or the number is out of range.
seconds ParseBound(const char* value, const char** rest) {
    if (!value || *value < '1' || *value > '9')
        return seconds(0);
    long n = 0;
    const char* at = value;
    while (*at >= '0' && *at <= '9' && n <= kTestHoldLongestSeconds)
        n = n * 10 + (*at++ - '0');
    if (*at != 's' || n > kTestHoldLongestSeconds)
        return seconds(0);
    *rest = at + 1;
    return seconds(n);
}

std::vector<unsigned> ParseFrames(const char* value) {
    std::vector<unsigned> frames;
    const char* at = value;
    for (;;) {
        if (*at < '0' || *at > '9')
            return {};
        char* end = nullptr;
        frames.push_back(static_cast<unsigned>(strtoul(at, &end, 10)));
        if (*end == '\0')
            return frames;
        if (*end != ',')
            return {};
        at = end + 1;
    }
}

}  // namespace

seconds TestHolds_Bound(const char* name) {
    const char* rest = nullptr;
    const seconds bound = ParseBound(getenv(name), &rest);
    return bound.count() > 0 && *rest == '\0' ? bound : seconds(0);
}

void TestHolds_SayEnded(seconds bound, const char* what) {
    fprintf(stderr, "skarvo: test hold ended by itself after %lld s: %s\n",
            static_cast<long long>(bound.count()), what);
    fflush(stderr);
}

void TestHolds_Install() {
    gLoadingBound = TestHolds_Bound("SKARVO_HOLD_LOADING");
    if (gLoadingBound.count() > 0) {
        ResourceLoader* loader = ResourceLoader::Instance();
        loader->SetEntryHook(&HoldLoading, loader);
    }
    gAlertsBound = TestHolds_Bound("SKARVO_HOLD_ALERTS");
    if (gAlertsBound.count() > 0)
        plat::AlertService_SetResponder(&gHeldAlerts);
    const char* rest = nullptr;
    gResizeBound = ParseBound(getenv("SKARVO_HOLD_FOR_RESIZE"), &rest);
    if (gResizeBound.count() > 0 && *rest == '@')
        gResizeFrames = ParseFrames(rest + 1);
    if (gResizeFrames.empty())
        gResizeBound = seconds(0);
}

bool TestHolds_ResizeAt(unsigned frame) {
    return std::find(gResizeFrames.begin(), gResizeFrames.end(), frame) != gResizeFrames.end();
}

seconds TestHolds_ResizeBound() {
    return gResizeBound;
}
