// A second device for the cloud tests: saves a player's record twice (the first save creates
// an object, the second updates it and removes duplicates) from its own process.
// Usage: cloud_device <data folder> <user id> <best score> <cash>
#include "../../Support/BackgroundWait.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/Reachability.h"
#include "Services/QelCloud.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    plat::DataFolder_SetOverride(argv[1]);
    plat::Reachability_SetMode(plat::ReachMode::Online);
    CString<wchar_t> id, best, cash;
    id.Format(L"%s", argv[2]);
    best.Format(L"%s", argv[3]);
    cash.Format(L"%s", argv[4]);
    CloudObject r;
    r.className = L"UserData";
    r.Add(L"userid", id);
    r.Add(L"bestscore", best);
    r.Add(L"cash", cash);
    CloudMonitor m;
    for (int i = 0; i < 2; i++) {
        QelCloud::Instance()->Save(r, L"userid", &m);
        bgwait::Idle(plat::ObjectStore_Shared());
        if (m.GetSaveState() != 2) {
            fprintf(stderr, "cloud_device: save %d failed\n", i + 1);
            return 1;
        }
    }
    return 0;
}
