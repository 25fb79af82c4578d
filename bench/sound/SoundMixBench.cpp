// Mixing cost of the sound kit: 32 looping voices (mono and stereo media, both buses, several
// volumes) mixed in 1024-frame blocks as the audio callback asks for them, for one second of
// 48 kHz audio. The "cpu_share_%" counter and the summary line are the CPU time spent per
// second of audio, as a share of that second.
#include "BenchGoal.h"
#include "Platform/Sound/SoundMixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace SoundKitDetail;

namespace {
constexpr u32 kRate = 48000;
constexpr u32 kBlock = 1024;
constexpr u32 kVoices = 32;

struct Bank {
    std::vector<std::vector<i16>> data;
    std::vector<Media> media;

    Bank() {
        data.resize(kVoices);
        media.resize(kVoices);
        for (u32 v = 0; v < kVoices; ++v) {
            u32 channels = (v % 3 == 0) ? 2 : 1;
            u32 frames = kRate / 2 + v * 997;  // different lengths: loops wrap at different places
            data[v].resize(size_t(frames) * channels);
            for (u32 f = 0; f < frames; ++f)
                for (u32 c = 0; c < channels; ++c)
                    data[v][size_t(f) * channels + c] =
                        i16(3000.0 * std::sin(2.0 * M_PI * (200.0 + 37.0 * v) * f / kRate + c));
            media[v].id = v + 1;
            media[v].channels = channels;
            media[v].frames = frames;
            media[v].samples = data[v].data();
        }
    }
};

std::unique_ptr<Mixer> StartVoices(const Bank& bank) {
    auto mixer = std::make_unique<Mixer>(64);
    for (u32 v = 0; v < kVoices; ++v)
        mixer->Play(&bank.media[v], 1 + v % 2, 0.25f + 0.05f * f32(v % 10), true, v + 1);
    return mixer;
}

// One second of audio; toggling a bus every block keeps half the voices in their fade.
void MixOneSecond(Mixer& mixer, std::vector<i16>& out, bool toggleBus) {
    for (u32 done = 0; done < kRate; done += kBlock) {
        if (toggleBus)
            mixer.SetBusMuted(2, !mixer.IsBusMuted(2));
        mixer.Mix(out.data(), kBlock);
    }
    benchmark::DoNotOptimize(out.data());
}

f64 ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return f64(ts.tv_sec) + f64(ts.tv_nsec) * 1e-9;
}
// CPU time per iteration (one second of audio) in percent of that second.
void Run(benchmark::State& state, bool toggleBus) {
    Bank bank;
    auto mixer = StartVoices(bank);
    std::vector<i16> out(size_t(kBlock) * 2);
    f64 cpu = 0.0;
    for (auto _ : state) {
        f64 start = ThreadCpuSeconds();
        MixOneSecond(*mixer, out, toggleBus);
        cpu += ThreadCpuSeconds() - start;
    }
    state.counters["cpu_share_%"] = 100.0 * cpu / f64(state.iterations());
}

void BM_Mix32VoicesOneSecond(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(BM_Mix32VoicesOneSecond)->Unit(benchmark::kMillisecond);

void BM_Mix32VoicesOneSecondFading(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_Mix32VoicesOneSecondFading)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The headline figure, measured on its own: ten seconds of audio, thread CPU time.
    Bank bank;
    auto mixer = StartVoices(bank);
    std::vector<i16> out(size_t(kBlock) * 2);
    const int seconds = 10;
    f64 start = ThreadCpuSeconds();
    for (int s = 0; s < seconds; ++s)
        MixOneSecond(*mixer, out, false);
    f64 share = (ThreadCpuSeconds() - start) / seconds;
    std::printf("mixing %u voices: %.3f ms CPU per second of audio = %.3f%% of real time\n", kVoices,
                share * 1000.0, share * 100.0);
    BenchGoal("mixing 32 voices, CPU share of real time", share * 100.0, 2, " %");
    return 0;
}
