// Whether the internet can be reached: a process-wide switch. Auto (the default) answers
// yes when a non-loopback interface is up; the environment variable SKARVO_NETWORK
// ("online", "offline", "auto") sets the starting mode; tests set it directly.
#pragma once

namespace plat {

enum class ReachMode { Auto, Online, Offline };

void Reachability_SetMode(ReachMode mode);
ReachMode Reachability_GetMode();
bool Reachability_IsReachable();

}  // namespace plat
