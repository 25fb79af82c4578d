// Shared by the loader's source files only.
#pragma once

#include "Tessam/FilePath.h"
#include "Tessam/Types.h"

namespace ResourceLoaderText {
// The file and lines the loader's exceptions carry.
constexpr const char* kSourceFile = "Tessam/Resources/resourceloader";
constexpr i32 kLineDuplicate = 468;
constexpr i32 kLineInstall = 627;
constexpr i32 kLineExitCode = 411;
constexpr i32 kLineNotCleaned = 419;
constexpr i32 kLineDestructor = 265;
constexpr const char* kInstallMessage =
    "There appears to be a problem with your installation. Please try reinstalling the game.";
constexpr const char* kDriverMessage =
    "The graphics driver lacks what the game needs. Please try updating the graphics driver.";
constexpr const char* kLoadingComplete = "Loading complete";
}  // namespace ResourceLoaderText

// A relative path resolved against the engine's current directory, which is what the
// process's working directory would have been made (the process's own is not touched);
// absolute paths, and any path while no current directory is set, come back as they are.
FilePath InEngineDirectory(const FilePath& path);

// False for an absolute path or one with a ".." component: resource paths stay under the
// media folder.
bool IsSafeResourcePath(const char* path);

// Load tasks run one at a time in the order of their tickets. A ticket whose task will never
// run must be abandoned, or every later task waits for it.
u64 TakeTaskTicket();
void AbandonTaskTicket(u64 ticket);
