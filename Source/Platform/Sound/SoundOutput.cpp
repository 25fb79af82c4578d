// Where the kit's mixed audio goes (implementation).
#include "Platform/Sound/SoundOutput.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace SoundKitDetail {
namespace {
// Wraps a device opened by SdlDeviceOutput::Open. It owns the device and one reference to SDL's
// audio subsystem, and the destructor releases them in that order.
class DeviceOutput final : public Output {
public:
    DeviceOutput(SDL_AudioDeviceID device, u32 rate) : m_device(device), m_rate(rate) {}

    ~DeviceOutput() override {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Pause(bool paused) override { SDL_PauseAudioDevice(m_device, paused ? 1 : 0); }
    // SDL pauses under the device's lock: once paused, no callback is running.
    bool IsStopped() const override { return SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_PAUSED; }

    std::string Name() const override {
        const char* driver = SDL_GetCurrentAudioDriver();
        return std::string("sdl:") + (driver != nullptr ? driver : "?");
    }

    u32 Rate() const override { return m_rate; }

private:
    SDL_AudioDeviceID m_device;
    u32 m_rate;
};

struct CallbackTarget {
    RenderBlock render;
    void* user;
};

// The byte length becomes frames by dividing by 4, since each stereo 16-bit frame is two 2-byte
// samples: 4096 bytes are 1024 frames. userdata is the CallbackTarget inside SdlDeviceOutput, so
// that object must outlive the device.
void SdlCallback(void* userdata, Uint8* stream, int length) {
    const CallbackTarget* target = static_cast<const CallbackTarget*>(userdata);
    target->render(target->user, reinterpret_cast<i16*>(stream), u32(length) / 4);
}

// Calls render from its own thread at the real-time pace of the rate, with no device behind it.
// Whatever render writes into m_buffer goes nowhere.
class NullOutput final : public Output {
public:
    NullOutput(u32 rate, u32 bufferFrames, RenderBlock render, void* user)
        : m_rate(rate),
          m_block(bufferFrames),
          m_render(render),
          m_user(user),
          m_buffer(size_t(bufferFrames) * 2) {
        // The thread starts in the constructor body, once every member Run reads is initialised.
        // m_thread is declared last, and the flags have default initialisers.
        m_thread = std::thread([this] { Run(); });
    }

    // m_running is cleared under the lock, and notify wakes Run from either of its waits. join
    // then waits out any block in progress, so render is not called once the object is gone.
    ~NullOutput() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void Pause(bool paused) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_paused = paused;
        }
        m_wake.notify_all();
    }

    // Only the thread sets m_parked, and only after it reaches the pause wait. So true here means
    // no render call is running, and none starts until Pause(false).
    bool IsStopped() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_paused && m_parked;
    }

    std::string Name() const override { return "null"; }
    u32 Rate() const override { return m_rate; }

private:
    typedef std::chrono::steady_clock Clock;

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        Clock::time_point base = Clock::now();
        u64 produced = 0;
        // The gap between checks is half a block's duration, plus one microsecond so it is never
        // zero. For 1024 frames at 48000 Hz: 1024000000 / 48000 = 21333, halved to 10666, plus 1
        // gives 10667 µs.
        const auto period = std::chrono::microseconds(u64(m_block) * 1000000 / m_rate / 2 + 1);
        while (m_running) {
            if (m_paused) {
                m_parked = true;
                m_wake.wait(lock, [this] { return !m_paused || !m_running; });
                m_parked = false;
                // Time spent paused is not owed: the pace starts again from now.
                base = Clock::now();
                produced = 0;
                continue;
            }
            u64 elapsed =
                u64(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - base).count());
            // Frames the clock says are due since base. For example, 0.5 s at 48000 Hz is 24000
            // frames.
            u64 due = elapsed * m_rate / 1000000;
            // After a stall (a debugger, a loaded machine) do not race to catch up more than a quarter
            // second.
            if (due > produced + m_rate / 4)
                produced = due - m_rate / 4;
            // Only whole blocks are rendered. The lock is dropped around render so Pause and
            // IsStopped do not wait on a mix, and m_paused and m_running are checked again before
            // each further block.
            while (produced + m_block <= due && m_running && !m_paused) {
                lock.unlock();
                m_render(m_user, m_buffer.data(), m_block);
                lock.lock();
                produced += m_block;
            }
            // Sleeps until the next check, or wakes earlier when Pause or the destructor notifies.
            m_wake.wait_for(lock, period);
        }
    }

    const u32 m_rate;
    const u32 m_block;
    const RenderBlock m_render;
    void* const m_user;
    std::vector<i16> m_buffer;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = true;
    bool m_paused = false;
    bool m_parked = false;  // waiting for Pause(false), between blocks
    std::thread m_thread;
};

class SdlDeviceOutput final : public Output {
public:
    SdlDeviceOutput(RenderBlock render, void* user) : m_target{render, user} {}

    // Closing the device here stops the callbacks while m_target, which they read, still exists.
    ~SdlDeviceOutput() override { m_output.reset(); }

    // Asks SDL's default device for stereo 16-bit at rate, with bufferFrames frames per callback.
    // On failure, error says why, and any subsystem reference taken here is released.
    bool Open(u32 rate, u32 bufferFrames, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio: ") + SDL_GetError();
            return false;
        }
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = int(rate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = Uint16(bufferFrames);
        want.callback = SdlCallback;
        want.userdata = &m_target;
        SDL_AudioSpec have;
        // No changes allowed: SDL converts to whatever the device wants.
        SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            error = std::string("no audio device: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        m_output = std::make_unique<DeviceOutput>(device, rate);
        // SDL opens devices paused, so callbacks into render begin only here, after m_output is
        // set.
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    // These forward to m_output, so they need a successful Open; OpenDeviceOutput hands out no
    // object otherwise.
    void Pause(bool paused) override { m_output->Pause(paused); }
    bool IsStopped() const override { return m_output->IsStopped(); }
    std::string Name() const override { return m_output->Name(); }
    u32 Rate() const override { return m_output->Rate(); }

private:
    CallbackTarget m_target;
    std::unique_ptr<DeviceOutput> m_output;
};
}  // namespace

// Returns null, with error set, when SDL has no audio subsystem or no device. OpenNullOutput takes
// the same arguments and needs no device.
std::unique_ptr<Output> OpenDeviceOutput(u32 rate, u32 bufferFrames, RenderBlock render, void* user,
                                         std::string& error) {
    auto output = std::make_unique<SdlDeviceOutput>(render, user);
    if (!output->Open(rate, bufferFrames, error))
        return nullptr;
    return output;
}

std::unique_ptr<Output> OpenNullOutput(u32 rate, u32 bufferFrames, RenderBlock render, void* user) {
    return std::make_unique<NullOutput>(rate, bufferFrames, render, user);
}
}  // namespace SoundKitDetail
