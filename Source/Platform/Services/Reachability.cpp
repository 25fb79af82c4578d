// Whether the internet can be reached (implementation).
#include "Platform/Services/Reachability.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace plat {

namespace {
// The value is -1 until the mode is first asked for or set; after that it holds a ReachMode.
std::atomic<int> gMode{-1};

// A missing variable, or any text other than exactly online or offline, gives Auto.
int ModeFromEnv() {
    const char* e = getenv("SKARVO_NETWORK");
    if (e && strcmp(e, "online") == 0)
        return (int)ReachMode::Online;
    if (e && strcmp(e, "offline") == 0)
        return (int)ReachMode::Offline;
    return (int)ReachMode::Auto;
}

bool AnyInterfaceUp() {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool up = false;
    // Loopback, down and not-running interfaces are skipped, as are entries with no address. Only
    // an IPv4 or IPv6 address counts, so link-layer entries do not make an interface up. A failing
    // getifaddrs answers unreachable.
    for (struct ifaddrs* a = list; a && !up; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING))
            continue;
        int fam = a->ifa_addr->sa_family;
        up = fam == AF_INET || fam == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}
}  // namespace

void Reachability_SetMode(ReachMode mode) {
    gMode.store((int)mode);
}

ReachMode Reachability_GetMode() {
    int m = gMode.load();
    // The environment is read once, at the first question. compare_exchange keeps a mode that
    // Reachability_SetMode stored meanwhile, instead of overwriting it.
    if (m < 0) {
        int expected = -1;
        gMode.compare_exchange_strong(expected, ModeFromEnv());
        m = gMode.load();
    }
    return (ReachMode)m;
}

bool Reachability_IsReachable() {
    switch (Reachability_GetMode()) {
        case ReachMode::Online:
            return true;
        case ReachMode::Offline:
            return false;
        default:
            return AnyInterfaceUp();
    }
}

}  // namespace plat
