// Conversion tracking on the desktop (implementation).
#include "Platform/Services/ConversionTracking.h"

#include "Platform/Services/ServiceLog.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<bool> gReported{false};
}

bool ConversionTracking_ReportLaunch(const std::string&, const std::string&, const std::string& value,
                                     bool repeatable) {
    // exchange sets the flag and returns its earlier value. A repeatable report neither checks nor
    // sets the flag, so a later report that is not repeatable still returns true once.
    if (!repeatable && gReported.exchange(true))
        return false;
    SysLog("CONVERSION: launch reported, value %s", value.c_str());
    return true;
}

void ConversionTracking_Reset() {
    gReported.store(false);
}

}  // namespace plat
