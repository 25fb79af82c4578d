// The game's analytics events. Numbers that spread over many values (cash, counts, times) go
// out as range labels (BucketText, DurationText) so the service groups them into a few
// classes. Each event of the game has its function below, called by its sender; every event
// is sent untimed, and an event without parameters is not sent (the bridge's rule).
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/ValueFunctions.h"

// Label of the bucket of [min, max] that holds value: "<min", ">max", "lo" (width 1) or
// "lo-next" where next is one above the bucket's last value. Buckets start at min with the
// given width (at least 1) and widen by growth (at least 0) each; the last one takes the
// remainder. Computed in 64 bits, so ranges near the ends of i32 label correctly.
CString<char> BucketText(i32 value, i32 min, i32 max, i32 width, i32 growth);
// Days (1-30, width 3) from a day up, minutes (1-60, width 10) below an hour, hours (1-24,
// width 3) between, with " d", " m" or " h".
CString<char> DurationText(u32 seconds);

void AddEventParamInt(ArrayFixed<EventParam>& list, const char* key, i32 value);
void LogAnalyticsEvent(const char* name, const ArrayFixed<EventParam>& params, bool timed);

// The events. Times are seconds; now and installTime are seconds since 1970, and now -
// installTime is taken unsigned (a clock set back gives a very large age, ">30 d").
void LogEventSuspend(i32 sessionRounds, bool facebookLogin, u32 runTime, u32 installTime, u32 now);
// Buttons 0 Never, 1 Rate, 2 Later; any other button sends nothing.
void LogEventRateDialog(i32 button);
void LogEventRewardVideoAttempt(i32 maxSkinIndex, i32 roundCash, i32 videoCash, bool adReady);
void LogEventFacebookAddFriend(i32 roundsPlayed, u32 runTime, u32 installTime, u32 now);
void LogEventUnlock(i32 skinIndex, u32 runTime, u32 installTime, u32 now, i32 roundsPlayed, i32 roundCash,
                    i32 videoCash);
void LogEventRewardVideo(i32 cash, i32 roundCash, i32 videoCash, i32 sessionRounds, i32 maxSkinIndex);
void LogEventFacebookFirstConnect(i32 roundsPlayed, u32 runTime, u32 installTime, u32 now);
void LogEventRoundStart(i32 sessionRounds, i32 skin);
void LogEventRoundComplete(i32 skin, f32 roundTime, i32 coins, i32 rampCount, i32 flips, i32 perfectCount,
                           i32 perfectChain);
void LogEventShare(i32 score, i32 rampCount, i32 skin, i32 shareCountBefore, i32 sessionRounds,
                   bool facebookLogin);
