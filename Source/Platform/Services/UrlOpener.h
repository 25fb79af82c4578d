// Opens a web address in the desktop's browser: xdg-open started with posix_spawn and an
// argument list (no shell), http and https only, only while the internet is reachable.
#pragma once

#include <string>

namespace plat {

enum class OpenUrlResult { Opened, Offline, Refused, SpawnFailed };

OpenUrlResult OpenUrl(const std::string& url);
// Whether the address is one we open: http:// or https://, a host, no spaces or controls.
bool IsOpenableUrl(const std::string& url);
// The program started with the address as its only argument (searched in PATH); tests
// point it at a script of their own. Empty restores "xdg-open".
void UrlOpener_SetProgram(const std::string& program);

}  // namespace plat
