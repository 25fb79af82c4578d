// Holds for the end-to-end tests of stops (implementation).
#include "Shell/TestHolds.h"

#include "Platform/Services/AlertService.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

void HoldLoading(void* context) {
    auto* loader = static_cast<ResourceLoader*>(context);
    fputs("skarvo: loading held until it is cancelled\n", stderr);
    loader->WaitForCancel();
}

// A message box nobody answers: the alert is told, then the main thread waits for good.
class HeldAlerts : public plat::IAlertResponder {
public:
    int Choose(const plat::AlertRequest& alert) override {
        fprintf(stderr, "skarvo: alert held: %s: %s\n", alert.title.c_str(), alert.message.c_str());
        for (;;)
            pause();
    }
};

HeldAlerts gHeldAlerts;

// The frames of SKARVO_HOLD_FOR_RESIZE; none unless the value is a list of frames and nothing else.
std::vector<unsigned> gResizeFrames;

std::vector<unsigned> ParseFrames(const char* value) {
    std::vector<unsigned> frames;
    if (!value)
        return frames;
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

bool TestHolds_IsOn(const char* name) {
    const char* value = getenv(name);
    return value && strcmp(value, "1") == 0;
}

void TestHolds_Install() {
    if (TestHolds_IsOn("SKARVO_HOLD_LOADING")) {
        ResourceLoader* loader = ResourceLoader::Instance();
        loader->SetEntryHook(&HoldLoading, loader);
    }
    if (TestHolds_IsOn("SKARVO_HOLD_ALERTS"))
        plat::AlertService_SetResponder(&gHeldAlerts);
    gResizeFrames = ParseFrames(getenv("SKARVO_HOLD_FOR_RESIZE"));
}

bool TestHolds_ResizeAt(unsigned frame) {
    return std::find(gResizeFrames.begin(), gResizeFrames.end(), frame) != gResizeFrames.end();
}
