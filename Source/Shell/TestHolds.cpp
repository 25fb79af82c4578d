// Holds for the end-to-end tests of stops (implementation).
#include "Shell/TestHolds.h"

#include "Platform/Services/AlertService.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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
}
