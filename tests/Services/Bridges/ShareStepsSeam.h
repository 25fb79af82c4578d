// The share writer's calls to the file system (Platform/Services/ShareSteps.h) as the bridge tests
// link them: the real calls, unless a test makes one kind fail with the error a file system gives,
// or ends the process before a given call as a kill would.
#pragma once

#include <string>
#include <vector>

namespace share_seam {

enum class Step { RenameNoReplace, Link, Rename, Unlink, FlushFolder };

// Every call of that kind fails with that error from now on (0: made again).
void Fail(Step step, int error);
// How a process stopped by StopBefore exits.
inline constexpr int kStoppedExit = 75;
// The process ends (_exit(kStoppedExit)) before its n-th call from now, counted from 0; -1: never.
void StopBefore(int n);
// The calls made since the last Reset, in their order (a stopped or failed call included).
std::vector<Step> Calls();
// No failures, no stop, no calls.
void Reset();

// Reset on the way in and on the way out, whatever the test asserted between.
struct Scope {
    Scope() { Reset(); }
    ~Scope() { Reset(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace share_seam
