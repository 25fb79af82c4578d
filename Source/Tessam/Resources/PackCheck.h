// Whether the game's own pack is whole. Every entry is proved once per launch on a thread of
// its own, beside the loading; and any reader that finds an entry of that pack it cannot read
// (a load task, the sound kit's file hook) reports it here. The main thread turns a report
// into the broken installation's failure, the one a failed load throws, so a damaged pack
// never runs in silence whichever entry holds the damage.
// Depends on: the packed file, the loader's installation failure.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/Types.h"

#include <atomic>
#include <functional>

class FilePackStream;

namespace PackCheck {

// Proves every entry of an open pack in file order. False at the first one that cannot be
// read, its reason in problem. A set stop flag ends the walk early (true: nothing was found).
bool ProveEntries(FilePackStream& pack, CString<char>* problem, const std::atomic<bool>* stop = nullptr);
// Opens the pack at path and proves it; what the launch's check runs.
bool Prove(const char* path, const u8* key, i32 keyLength, CString<char>* problem);

// Starts proving the pack at path beside the caller (the key is copied). A check still
// running is stopped first.
void Start(const char* path, const u8* key, i32 keyLength);
// As Start, but the check's thread is only started by Begin (the launch's first frame is not
// shared with it); until then it runs, and Wait proves it all on the caller's thread.
void Prepare(const char* path, const u8* key, i32 keyLength);
// Starts the thread of a prepared check; nothing when none waits for it.
void Begin();
// Ends a running check early and waits for its thread (at the end of a run).
void Stop();
// Ends the check on the caller's thread: what the check's thread has not proved yet is proved
// here (a run that must stop at the same frame every time). The thread is not waited for.
void Wait();
// True when no check runs: every entry proved, a bad one found, stopped, or none prepared.
bool IsDone();
// Seconds the last check took, 0 while it runs or when none ran.
f64 GetSeconds();

// From any thread: an entry of the game's own pack could not be read. The first is kept.
void ReportBroken(const char* detail);
bool IsBroken();
// Main thread: throws the broken installation's failure when anything was reported.
void ThrowIfBroken();
// Tests only: stops a check and forgets what was reported.
void ResetForTests();
// Tests only: called on the check's thread before each entry with the count proved so far
// (the check stops first). Empty: none.
void SetEntryHookForTests(std::function<void(i32)> hook);

}  // namespace PackCheck
