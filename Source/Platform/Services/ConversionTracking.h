// Conversion tracking on the desktop: the launch report is one log line. The conversion id
// and label are service-account values and stay out of the log.
#pragma once

#include <string>

namespace plat {

// True the first time; a report that is not repeatable is made once per process.
bool ConversionTracking_ReportLaunch(const std::string& conversionId, const std::string& label,
                                     const std::string& value, bool repeatable);
// Forgets that a report was made (tests).
void ConversionTracking_Reset();

}  // namespace plat
