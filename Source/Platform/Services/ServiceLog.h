// System log of the service layer: one line per call on stderr, prefixed by the subsystem
// ("CLOUD: ...", "SOCIAL: ..."). Tests can capture the lines to check what is (not) logged.
#pragma once

#include <functional>
#include <string>

namespace plat {

void SysLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a capture that receives every line (without the newline); an empty function
// removes it. While a capture is installed, lines still go to stderr unless quiet is set.
void SysLog_SetCapture(std::function<void(const std::string&)> capture, bool quiet = true);

}  // namespace plat
