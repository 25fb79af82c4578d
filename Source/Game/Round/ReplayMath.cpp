// The replay's arithmetic: ring indices of seeks and of the looping inset, the inset's growth,
// and the capture square of the share with its nearest-neighbour scaling.
#include "Game/Round/ReplayMath.h"

#include <algorithm>

namespace {

constexpr f32 kInsetGrowSeconds = 0.5f;
constexpr f32 kInsetPlaySeconds = 3.0f;
constexpr f32 kInsetLoopEnd = 4.0f;
constexpr f32 kInsetLoopRestart = 0.5f;
// The widest capture is a 540 x 960 portrait frame's square.
constexpr i32 kCaptureAspectNum = 540;
constexpr i32 kCaptureAspectDen = 960;

}  // namespace

i32 RingIndexBack(i32 writeIndex, i32 back, i32 ringSize) {
    if (ringSize < 1)
        return 0;
    i32 index = (writeIndex - 1 - back) % ringSize;
    return index < 0 ? index + ringSize : index;
}

i32 SeekRecordsBack(f32 t) {
    return static_cast<i32>(t / kReplayFrameSeconds);
}

f32 WrapInsetClock(f32 replayClock) {
    return replayClock > kInsetLoopEnd ? kInsetLoopRestart : replayClock;
}

f32 InsetScale(f32 replayClock) {
    f32 a = std::min(1.0f, replayClock / kInsetGrowSeconds);
    return 1.0f - (1.0f - a) * (1.0f - a);
}

i32 InsetRecordsBack(f32 replayClock) {
    f32 b = std::max(0.0f, replayClock - kInsetGrowSeconds);
    if (b > kInsetPlaySeconds)
        return 0;
    return static_cast<i32>((kInsetPlaySeconds - b) / kReplayFrameSeconds);
}

CaptureSquare GetCaptureSquare(i32 screenWidth, i32 screenHeight) {
    CaptureSquare c;
    i64 limit = static_cast<i64>(screenHeight) * kCaptureAspectNum / kCaptureAspectDen;
    c.side = static_cast<i32>(std::min<i64>(screenWidth, limit));
    if (c.side < 0)
        c.side = 0;
    c.x0 = (screenWidth - c.side) / 2;
    c.y0 = (screenHeight - c.side) / 2;
    return c;
}

void ScaleNearestRgb(const u8* source, i32 side, u8* out, i32 size) {
    // step = side / size, sampled in exact integer arithmetic: floor(x * side / size).
    for (i32 y = 0; y < size; ++y) {
        const u8* row = source + static_cast<i64>(static_cast<i64>(y) * side / size) * side * 3;
        u8* o = out + static_cast<i64>(y) * size * 3;
        for (i32 x = 0; x < size; ++x) {
            const u8* p = row + static_cast<i64>(x) * side / size * 3;
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
            o += 3;
        }
    }
}
