// Where the kit's mixed audio goes: the SDL2 audio device, or a null output that pulls blocks at
// the same pace from its own thread when there is no device.
#pragma once

#include "Tessam/Types.h"

#include <memory>
#include <string>

namespace SoundKitDetail {
// Called from the output's thread for every block of stereo 16-bit frames.
typedef void (*RenderBlock)(void* user, i16* out, u32 frames);

class Output {
public:
    virtual ~Output() {}
    virtual void Pause(bool paused) = 0;
    // Paused, and no block is being mixed: none will be until Pause(false).
    virtual bool IsStopped() const = 0;
    virtual std::string Name() const = 0;
    virtual u32 Rate() const = 0;
};

std::unique_ptr<Output> OpenDeviceOutput(u32 rate, u32 bufferFrames, RenderBlock render, void* user,
                                         std::string& error);
std::unique_ptr<Output> OpenNullOutput(u32 rate, u32 bufferFrames, RenderBlock render, void* user);
}  // namespace SoundKitDetail
