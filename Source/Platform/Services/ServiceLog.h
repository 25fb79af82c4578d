// System log of the service layer: one line per call on stderr, prefixed by the subsystem
// ("CLOUD: ...", "SOCIAL: ..."). Tests can capture the lines to check what is (not) logged.
#pragma once

#include <functional>
#include <string>

namespace plat {

// Every call is one line: a line break in what it says (a message box's text) becomes a space.
void SysLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text on one line: each line break, with the blanks around it, becomes one space (none at
// the text's ends).
std::string OneLine(const std::string& text);

// Installs a capture that receives every line (without the newline); an empty function
// removes it. While a capture is installed, lines still go to stderr unless quiet is set.
void SysLog_SetCapture(std::function<void(const std::string&)> capture, bool quiet = true);

}  // namespace plat
