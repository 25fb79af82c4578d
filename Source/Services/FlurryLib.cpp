// Analytics bridge (implementation).
#include "Services/FlurryLib.h"

#include "Platform/Services/AnalyticsLog.h"
#include "Platform/Services/PlatformString.h"

#include <cstring>

namespace {
bool ToPlatform(const char* s, std::string* out) {
    // Returns false for null or invalid UTF-8; callers then drop the item.
    if (!s || !plat::IsValidUtf8(s, strlen(s)))
        return false;
    *out = s;
    return true;
}
}  // namespace

void FlurryLib::StartSession(const char* key) {
    std::string k;
    if (!ToPlatform(key, &k)) {
        DebugPrint("%s", "ERROR: Invalid Flurry Key");
        return;
    }
    m_started = true;
    plat::Analytics_Sink()->StartSession();
}

void FlurryLib::LogEvent(const char* name, const ArrayFixed<EventParam>& params, bool timed) {
    // An event without parameters is dropped before its name is even checked.
    if (params.IsEmpty())
        return;
    std::string n;
    if (!ToPlatform(name, &n))
        return;
    // A dictionary: a key given twice keeps its first place and its last value.
    plat::AnalyticsParams dict;
    for (i32 i = 0; i < params.GetCount(); i++) {
        std::string k, v;
        // A parameter whose key or value fails is dropped on its own; if every parameter fails,
        // the empty dictionary stops the event at the check below.
        if (!ToPlatform(params[i].key.GetBuffer(), &k) || !ToPlatform(params[i].value.GetBuffer(), &v))
            continue;
        bool replaced = false;
        // Linear search: (a=1, b=2, a=3) becomes [a=3, b=2].
        for (auto& kv : dict) {
            if (kv.first == k) {
                kv.second = v;
                replaced = true;
            }
        }
        if (!replaced)
            dict.emplace_back(k, v);
    }
    if (dict.empty())
        return;
    plat::Analytics_Sink()->LogEvent(n, dict, timed);
}

void FlurryLib::LogError(const char* name, const char* message) {
    std::string n, m;
    if (!ToPlatform(name, &n) || !ToPlatform(message, &m))
        return;
    plat::Analytics_Sink()->LogError(n, m);
}
