// The game's analytics events (implementation).
#include "Game/State/Analytics.h"

#include "Services/FlurryLib.h"

#include <cstdio>

namespace {
// Formats one number with a format holding a single %lld. The parameter widens i32 arguments to
// long long, so they match the format.
CString<char> Text(const char* format, long long a) {
    char buf[64];
    snprintf(buf, sizeof buf, format, a);
    return CString<char>(buf);
}

// The upper bound is printed one past the bucket's last value, so 35 to 39 reads "35-40".
CString<char> Range(long long lo, long long hiPlusOne) {
    char buf[64];
    snprintf(buf, sizeof buf, "%lld-%lld", lo, hiPlusOne);
    return CString<char>(buf);
}
}  // namespace

// Values outside min..max become "<min" or ">max". A width below 1 counts as 1, and a negative
// growth as 0. Buckets start at min, and a bucket stretches to max when fewer than a width of
// values would remain after it.
CString<char> BucketText(i32 value, i32 min, i32 max, i32 width, i32 growth) {
    if (value < min)
        return Text("<%lld", min);
    if (value > max)
        return Text(">%lld", max);
    long long v = value, lo = min, mx = max;
    long long w = width < 1 ? 1 : width;
    long long g = growth < 0 ? 0 : growth;
    if (g == 0) {
        // Equal buckets: jump straight to the value's bucket, the last one taking the remainder.
        long long count = (mx - lo + 1) / w;
        long long last = count - 1 < 0 ? 0 : count - 1;
        long long k = (v - lo) / w;
        if (k > last)
            k = last;
        lo += k * w;
        long long hi = lo + w - 1;
        if (mx - hi < w)
            hi = mx;
        return w == 1 ? Text("%lld", lo) : Range(lo, hi + 1);
    }
    // Each bucket is growth wider than the one before. With min 1, width 10 and growth 5, the
    // buckets are 1-10, 11-25 and 26-45, so 30 gives "26-46".
    while (true) {
        long long next = lo + w;
        long long hi = next - 1;
        if (mx - hi < w)
            hi = mx;
        if (lo <= v && v <= hi)
            return w == 1 ? Text("%lld", lo) : Range(lo, hi + 1);
        w += g;
        lo = next;
        // Returns an empty string once the buckets have run past max without holding the value.
        if (next > mx)
            return CString<char>();
    }
}

// Picks the unit by size: a day or more in 3-day buckets, under an hour in 10-minute buckets, and
// otherwise 3-hour buckets. 5400 s is 1 hour and reads "1-4 h"; under a minute truncates to 0
// minutes and reads "<1 m".
CString<char> DurationText(u32 seconds) {
    CString<char> out;
    if (seconds >= 86400) {
        out = BucketText((i32)(seconds / 86400), 1, 30, 3, 0);
        out.Append(" d");
    } else if (seconds < 3600) {
        out = BucketText((i32)(seconds / 60), 1, 60, 10, 0);
        out.Append(" m");
    } else {
        out = BucketText((i32)(seconds / 3600), 1, 24, 3, 0);
        out.Append(" h");
    }
    return out;
}

// 16 bytes hold any i32 in decimal with its sign and terminator.
void AddEventParamInt(ArrayFixed<EventParam>& list, const char* key, i32 value) {
    char buf[16];
    snprintf(buf, sizeof buf, "%d", value);
    AddEventParam(list, key, buf);
}

// Every event goes through the FlurryLib singleton, with the timed flag passed on unchanged.
void LogAnalyticsEvent(const char* name, const ArrayFixed<EventParam>& params, bool timed) {
    FlurryLib::Instance()->LogEvent(name, params, timed);
}

namespace {
void AddBucket(ArrayFixed<EventParam>& p, const char* key, i32 v, i32 min, i32 max, i32 width, i32 growth) {
    AddEventParam(p, key, BucketText(v, min, max, width, growth).GetBuffer());
}

void AddDuration(ArrayFixed<EventParam>& p, const char* key, u32 seconds) {
    AddEventParam(p, key, DurationText(seconds).GetBuffer());
}

// Unsigned on purpose: a clock set back before the install reads as a very old install.
void AddPlayTimes(ArrayFixed<EventParam>& p, u32 runTime, u32 installTime, u32 now) {
    AddDuration(p, "AppRunTime", runTime);
    AddDuration(p, "TimeFromInstall", now - installTime);
}

void AddSessionRounds(ArrayFixed<EventParam>& p, i32 sessionRounds) {
    AddBucket(p, "SessionRoundCount", sessionRounds, 0, 100, 5, 0);
}

void AddCashBuckets(ArrayFixed<EventParam>& p, i32 roundCash, i32 videoCash) {
    AddBucket(p, "GameCash", roundCash, 0, 50000, 500, 0);
    // Reward cash is bucketed from 250, so anything lower reads "<250".
    AddBucket(p, "RewardCash", videoCash, 250, 50000, 500, 0);
}
}  // namespace

void LogEventSuspend(i32 sessionRounds, bool facebookLogin, u32 runTime, u32 installTime, u32 now) {
    ArrayFixed<EventParam> p;
    AddSessionRounds(p, sessionRounds);
    AddEventParam(p, "FacebookLogin", facebookLogin ? "true" : "false");
    AddPlayTimes(p, runTime, installTime, now);
    LogAnalyticsEvent("Suspend", p, false);
}

void LogEventRateDialog(i32 button) {
    static const char* kButtons[] = {"Never", "Rate", "Later"};
    ArrayFixed<EventParam> p;
    // An index outside 0..2 still logs the event, just without a Button parameter.
    if (button >= 0 && button <= 2)
        AddEventParam(p, "Button", kButtons[button]);
    LogAnalyticsEvent("RateDialog", p, false);
}

void LogEventRewardVideoAttempt(i32 maxSkinIndex, i32 roundCash, i32 videoCash, bool adReady) {
    ArrayFixed<EventParam> p;
    AddEventParamInt(p, "MaxVantorIndex", maxSkinIndex);
    AddCashBuckets(p, roundCash, videoCash);
    AddEventParam(p, "AdReady", adReady ? "true" : "false");
    LogAnalyticsEvent("RewardVideoAttempt", p, false);
}

void LogEventFacebookAddFriend(i32 roundsPlayed, u32 runTime, u32 installTime, u32 now) {
    ArrayFixed<EventParam> p;
    AddBucket(p, "RoundCount", roundsPlayed, 0, 500, 50, 0);
    AddPlayTimes(p, runTime, installTime, now);
    LogAnalyticsEvent("FacebookAddFriend", p, false);
}

void LogEventUnlock(i32 skinIndex, u32 runTime, u32 installTime, u32 now, i32 roundsPlayed, i32 roundCash,
                    i32 videoCash) {
    char name[32];
    // The skin index is part of the event name, for example "Unlock_3", as well as being a
    // parameter.
    snprintf(name, sizeof name, "Unlock_%d", skinIndex);
    ArrayFixed<EventParam> p;
    AddPlayTimes(p, runTime, installTime, now);
    AddEventParamInt(p, "MaxVantorIndex", skinIndex);
    AddBucket(p, "RoundCount", roundsPlayed, 0, 1000, 10, 0);
    // Integer division; with no rounds played the value is 0 rather than a division by zero.
    AddEventParamInt(p, "CashPerRound", roundsPlayed > 0 ? roundCash / roundsPlayed : 0);
    AddCashBuckets(p, roundCash, videoCash);
    LogAnalyticsEvent(name, p, false);
}

void LogEventRewardVideo(i32 cash, i32 roundCash, i32 videoCash, i32 sessionRounds, i32 maxSkinIndex) {
    ArrayFixed<EventParam> p;
    AddBucket(p, "Cash", cash, 0, 50000, 1000, 0);
    AddCashBuckets(p, roundCash, videoCash);
    AddSessionRounds(p, sessionRounds);
    AddEventParamInt(p, "MaxVantorIndex", maxSkinIndex);
    LogAnalyticsEvent("RewardVideo", p, false);
}

void LogEventFacebookFirstConnect(i32 roundsPlayed, u32 runTime, u32 installTime, u32 now) {
    ArrayFixed<EventParam> p;
    AddBucket(p, "RoundCount", roundsPlayed, 1, 500, 10, 5);
    AddPlayTimes(p, runTime, installTime, now);
    LogAnalyticsEvent("FacebookFirstConnect", p, false);
}

void LogEventRoundStart(i32 sessionRounds, i32 skin) {
    ArrayFixed<EventParam> p;
    AddSessionRounds(p, sessionRounds);
    AddEventParamInt(p, "VantorIndex", skin);
    LogAnalyticsEvent("RoundStart", p, false);
}

void LogEventRoundComplete(i32 skin, f32 roundTime, i32 coins, i32 rampCount, i32 flips, i32 perfectCount,
                           i32 perfectChain) {
    ArrayFixed<EventParam> p;
    AddEventParamInt(p, "VantorIndex", skin);
    // NaN, the only value unequal to itself, becomes 0. Times beyond the i32 range are clamped
    // before the cast, which would otherwise be undefined.
    i32 seconds = roundTime != roundTime        ? 0
                  : roundTime >= 2147483647.0f  ? 2147483647
                  : roundTime <= -2147483647.0f ? -2147483647
                                                : (i32)roundTime;
    AddBucket(p, "Time", seconds, 0, 200, 10, 0);
    AddBucket(p, "Cash", coins, 0, 1000, 50, 0);
    AddBucket(p, "RampCount", rampCount, 0, 50, 5, 0);
    AddEventParamInt(p, "MostFlips", flips);
    AddEventParamInt(p, "PerfectCount", perfectCount);
    AddEventParamInt(p, "PerfectChain", perfectChain);
    LogAnalyticsEvent("RoundComplete", p, false);
}

void LogEventShare(i32 score, i32 rampCount, i32 skin, i32 shareCountBefore, i32 sessionRounds,
                   bool facebookLogin) {
    ArrayFixed<EventParam> p;
    AddBucket(p, "Score", score, 0, 1000, 50, 0);
    AddBucket(p, "RampCount", rampCount, 0, 50, 5, 0);
    AddEventParamInt(p, "VantorIndex", skin);
    AddEventParamInt(p, "ShareCount", shareCountBefore);
    AddSessionRounds(p, sessionRounds);
    AddEventParam(p, "FacebookLogin", facebookLogin ? "true" : "false");
    LogAnalyticsEvent("Share", p, false);
}
