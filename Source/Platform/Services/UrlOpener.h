// Opens a web address in the desktop's browser: xdg-open started with posix_spawn and an
// argument list (no shell), http and https only, only while the internet is reachable. Where
// there is no such program the address can be shown in an alert instead.
#pragma once

#include <string>

namespace plat {

enum class OpenUrlResult { Opened, Offline, Refused, SpawnFailed };

OpenUrlResult OpenUrl(const std::string& url);
// OpenUrl, and where no program could be started to open it, the address shown in an alert
// so the player can open it by hand.
OpenUrlResult OpenUrlOrShowAddress(const std::string& url);
// The alert that shows an address (its message is the address).
extern const char* const kOpenByHandTitle;
// Whether the address is one we open: http:// or https://, a host, no spaces or controls.
bool IsOpenableUrl(const std::string& url);
// The program started with the address as its only argument (searched in PATH); tests
// point it at a script of their own. Empty restores "xdg-open".
void UrlOpener_SetProgram(const std::string& program);

}  // namespace plat
