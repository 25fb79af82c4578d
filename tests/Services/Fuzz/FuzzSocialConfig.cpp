// Fuzzes the local social provider's reading of social.json: the user, the friends and
// their ids, the pictures folder, answered through the provider's requests.
#include "../../Support/BackgroundWait.h"
#include "FuzzFolder.h"
#include "Platform/Services/SocialProvider.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = FuzzDataFolder();
    FuzzWriteFile(folder + "/social.json", data, size);
    plat::LocalSocialProvider provider;
    provider.CreateSession();
    provider.OpenSession(false, {}, [](int) {});
    provider.RequestMe([](bool, plat::SocialUser, std::string) {});
    provider.RequestFriends([](std::vector<plat::SocialUser>, std::string) {});
    bgwait::Idle(provider);
    return 0;
}
