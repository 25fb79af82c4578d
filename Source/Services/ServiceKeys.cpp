// The service-account values the game is built with (advertisement key, analytics key, cloud application id
// and client key). (implementation)
#include "Services/ServiceKeys.h"

#include <cstdlib>

namespace {
struct KeySetting {
    const char* env;
    const char* fallback;
};

const KeySetting kKeys[kServiceKeyCount] = {
    {"SKARVO_ADS_KEY", "5c0d2e7a91b84f36a2e1c9d04b7f3a68"},
    {"SKARVO_ANALYTICS_KEY", "SKV4R7Q2M9X1T6B3N8D5"},
    {"SKARVO_CLOUD_APP_ID", "Sk4rv0CloudAppId0000000000000000000000001"},
    {"SKARVO_CLOUD_CLIENT_KEY", "Sk4rv0CloudClientKey00000000000000000001"},
};
}  // namespace

const char* GetServiceKey(ServiceKeyId id) {
    if (id < 0 || id >= kServiceKeyCount)
        return "";
    const char* v = getenv(kKeys[id].env);
    return v && v[0] ? v : kKeys[id].fallback;
}
