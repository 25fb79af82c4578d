// Fuzzes the friends page from its two inputs anyone with the data folder can change: the
// social network's social.json (names decoded from UTF-8 through the social bridge into the
// page's records) and the friends' records in the cloud store (texts the page reads as ids,
// scores, cash and skins). The page logs in, merges the friends with their records and lays
// them out, on the service stand-ins; what it shows must be well-formed.
//
// Input: social.json, then a zero byte, then cloud records, one a line, their fields split at
// tabs: userid, bestscore, cash, skin (any bytes; at most 16 records).
#include "../../../Services/Fuzz/FuzzFolder.h"
#include "../../../Support/BackgroundWait.h"
#include "ScoresStandIns.h"

#include "Game/Menus/FriendList.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/Reachability.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/FacebookLib.h"
#include "Services/QelCloud.h"
#include "Tessam/Graphics/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

void Setup() {
    FuzzDataFolder();
    plat::Reachability_SetMode(plat::ReachMode::Online);
    plat::SysLog_SetCapture([](const std::string&) {});
    Graphics::SetScreenSize(768, 1024);
    gViewTransform = Transform::Identity();
    gViewTransform.e43 = 640.0f;
    SaveState::Instance()->Reset();
    FuzzCheck(LoadScoresSettings());
    AddScoresStandInPictures();
}

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == at)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

bool IsScalar(wchar_t c) {
    const u32 v = static_cast<u32>(c);
    return v != 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

void RemoveStore(const std::string& folder) {
    for (const char* name : {"cloud.db", "cloud.db-journal", "cloud.db-wal", "cloud.db-shm"})
        unlink((folder + "/" + name).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192)
        return 0;
    static const bool ready = (Setup(), true);
    (void)ready;
    const std::string& folder = FuzzDataFolder();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    FuzzWriteFile(folder + "/social.json", data, zero == std::string::npos ? size : zero);

    RemoveStore(folder);
    plat::ObjectStore store(folder + "/cloud.db");
    if (zero != std::string::npos) {
        std::vector<std::string> lines = Split(input.substr(zero + 1), '\n');
        for (size_t i = 0; i < lines.size() && i < 16; i++) {
            const std::vector<std::string> fields = Split(lines[i], '\t');
            plat::StoredObject o;
            o.className = "UserData";
            const char* names[] = {"userid", "bestscore", "cash", "skin"};
            for (size_t f = 0; f < fields.size() && f < 4; f++)
                o.AddDistinct(names[f], fields[f]);
            store.Create(o, [](std::string, std::string) {});
        }
        bgwait::Idle(store);
    }

    plat::LocalSocialProvider social;
    FacebookLib::Instance()->ResetForTests(&social);
    QelCloud::Instance()->ResetForTests(&store);
    gCloudMonitor.ResetQuery();
    gFacebookMonitor.OnLoggedOut();
    {
        MemoryVertexBuffer vb(16384);
        FriendList page;
        page.Init(&vb, Vector3(-384, -220, 0), 768, 450);
        page.SetActive(true);
        page.Update();
        FacebookLib::Instance()->Login(true, &gFacebookMonitor);
        // Frames until the login, the friends and their records are in (or the login failed).
        for (int i = 0; i < 16; i++) {
            bgwait::Idle(social);
            bgwait::Idle(store);
            page.Tick(0.0125f);
            page.Update();
            if (page.GetQueryState() != 1 && social.WaitIdle(0) && !page.GetAvatarLoader().IsBusy())
                break;
        }
        // The player's record and the friends', each with a name of Unicode scalar values,
        // counts the cloud cannot make negative and a skin the game has.
        i32 players = 0;
        for (i32 i = 0; i < page.GetOrderCount(); i++) {
            const FriendRecord& r = page.GetOrdered(i);
            for (i32 k = 0; k < r.name.GetLength(); k++)
                FuzzCheck(IsScalar(r.name[k]));
            FuzzCheck(r.best >= 0 && r.cash >= 0);
            FuzzCheck(r.skin >= 0 && r.skin < GameData::Instance()->GetSkinCount());
            FuzzCheck(r.kind == FriendRecord::kPlayer || r.kind == FriendRecord::kFriend);
            players += r.kind == FriendRecord::kPlayer;
        }
        FuzzCheck(players == 1);
    }
    FacebookLib::Instance()->EndSession();
    bgwait::Idle(social);
    FacebookLib::Instance()->ResetForTests(nullptr);
    QelCloud::Instance()->ResetForTests(nullptr);
    gCloudMonitor.ResetQuery();
    gFacebookMonitor.OnLoggedOut();
    return 0;
}
