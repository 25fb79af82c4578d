// Sound synthesis: every effect, voice and the music loop made from oscillators, noise and
// filters; written as PCM16 WAV media "<id>.wem" plus the two event banks in the sound
// kit's bank format (see Platform/Sound/SoundBankFormat.h) and a readable event table.
// Levels: effects peak about -6 dBFS, music about -14 dBFS; 44.1 kHz mono.
#include "AssetGen.h"

#include "SoundBankWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace assets {

namespace {

// Sample indices become seconds by dividing by this rate, and durations become sample counts by
// multiplying by it, so every length and every filter coefficient in the file depends on it.
constexpr int kRate = 44100;
constexpr double kEffectsPeak = 0.5;  // -6 dBFS
constexpr double kMusicPeak = 0.2;    // -14 dBFS

using Buffer = std::vector<double>;

// The sample count is truncated toward zero: 0.06 s gives 2646 samples.
Buffer Silence(double seconds) {
    return Buffer(static_cast<size_t>(seconds * kRate), 0.0);
}

// Deterministic white noise.
class Noise {
public:
    // A fixed seed gives the same sequence on every run, so regenerated files come out identical.
    explicit Noise(uint32_t seed) : m_rng(seed) {}
    // Maps the generator's Float value x to 2x − 1, so 0 gives −1 and 1 gives +1.
    double Next() { return m_rng.Float() * 2.0 - 1.0; }

private:
    Rng m_rng;
};

// RBJ biquad band-pass (constant peak gain) and low-pass.
struct Biquad {
    // Coefficients are stored already divided by a0, so Run needs no division. x1, x2, y1 and y2
    // hold the last two inputs and outputs. The defaults (b0 = 1, all else 0) pass input through
    // unchanged.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    static Biquad BandPass(double f, double q) {
        // w is the centre frequency in radians per sample: 1800 Hz gives 2π·1800/44100 ≈ 0.2565.
        // alpha = sin(w)/(2q), so a larger q gives a narrower band.
        double w = 2 * M_PI * f / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        Biquad b;
        // With b1 = 0 and b2 = −b0, the gain is zero at DC and at Nyquist and reaches 1 at f.
        b.b0 = alpha / a0;
        b.b1 = 0;
        b.b2 = -alpha / a0;
        b.a1 = -2 * std::cos(w) / a0;
        b.a2 = (1 - alpha) / a0;
        return b;
    }
    static Biquad LowPass(double f, double q) {
        double w = 2 * M_PI * f / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        Biquad b;
        // The numerator sums to 2(1 − c)/a0 and the denominator to (2 − 2c)/a0, so the DC gain is
        // exactly 1.
        b.b0 = (1 - c) / 2 / a0;
        b.b1 = (1 - c) / a0;
        b.b2 = (1 - c) / 2 / a0;
        b.a1 = -2 * c / a0;
        b.a2 = (1 - alpha) / a0;
        return b;
    }
    static Biquad HighPass(double f, double q) {
        double w = 2 * M_PI * f / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        Biquad b;
        // The numerator sums to zero, so DC is removed completely while high frequencies pass.
        b.b0 = (1 + c) / 2 / a0;
        b.b1 = -(1 + c) / a0;
        b.b2 = (1 + c) / 2 / a0;
        b.a1 = -2 * c / a0;
        b.a2 = (1 - alpha) / a0;
        return b;
    }
    double Run(double x) {
        // This is direct form I. Each call moves the history forward, so each independent signal
        // needs its own Biquad; feeding two streams through one instance would mix their
        // histories.
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

double Env(double t, double attack, double decay) {
    if (t < 0)
        return 0;
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Scales every sample by peak/m so the largest absolute sample becomes exactly peak, which raises
// quiet buffers as well as lowering loud ones. An empty or all-zero buffer keeps m at 0 and is
// left as it is.
void Normalize(Buffer& b, double peak) {
    double m = 0;
    for (double s : b)
        m = std::max(m, std::fabs(s));
    if (m > 0)
        for (double& s : b)
            s *= peak / m;
}

// Short fades at both ends so no effect starts or stops with a click.
void Fade(Buffer& b, double seconds = 0.004) {
    // The ramp length is capped at half the buffer so the two ramps never overlap. The default
    // 0.004 s is 176 samples.
    size_t n = std::min(b.size() / 2, static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < n; ++i) {
        // The gain runs 0, 1/n, …, so the first and last samples become exactly zero, with the end
        // ramp mirroring the start.
        double g = double(i) / n;
        b[i] *= g;
        b[b.size() - 1 - i] *= g;
    }
}

// Adds add, times gain, starting at the sample for time at. If add runs past the end, into grows
// with zeros; into never shrinks. at must be non-negative because of the size_t cast.
void Mix(Buffer& into, const Buffer& add, double at, double gain) {
    size_t off = static_cast<size_t>(at * kRate);
    if (into.size() < off + add.size())
        into.resize(off + add.size(), 0.0);
    for (size_t i = 0; i < add.size(); ++i)
        into[off + i] += add[i] * gain;
}

// ---- effects ----

Buffer Click(double freq, uint32_t seed) {
    // A sine tone with a 12 ms decay, plus a noise burst at 0.3 level that decays three times
    // faster and forms the attack transient.
    Buffer b = Silence(0.06);
    Noise n(seed);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        b[i] = std::sin(2 * M_PI * freq * t) * Env(t, 0.001, 0.012) + n.Next() * 0.3 * Env(t, 0.0005, 0.004);
    }
    return b;
}

// Board roll: low-passed noise with a gentle wheel rumble; the loop's ends are blended.
Buffer Roll() {
    const double seconds = 1.0;
    // blend is a tenth of a second (4410 samples). raw gets this many extra samples past the loop
    // length so the crossfade has material after the end.
    size_t len = static_cast<size_t>(seconds * kRate), blend = kRate / 10;
    Buffer raw(len + blend);
    Noise n(11);
    Biquad lp = Biquad::LowPass(900, 0.8), lp2 = Biquad::LowPass(300, 0.7);
    for (size_t i = 0; i < raw.size(); ++i) {
        double t = double(i) / kRate;
        // Each Run call takes its own Next value, so lp and lp2 filter different samples from one
        // generator. The 55 Hz sine is the rumble.
        raw[i] = lp.Run(n.Next()) * 0.8 + lp2.Run(n.Next()) * 1.2 + std::sin(2 * M_PI * 55 * t) * 0.08;
    }
    Buffer b(len);
    for (size_t i = 0; i < len; ++i)
        b[i] = raw[i];
    // At i = 0 the head is entirely raw[len], which directly follows b's last sample raw[len − 1],
    // so playback wraps from end to start without a jump. By i = blend the head is entirely raw
    // again.
    for (size_t i = 0; i < blend; ++i) {
        double g = double(i) / blend;
        b[i] = raw[i] * g + raw[len + i] * (1 - g);  // the tail flows into the head
    }
    return b;
}

// The pitch starts at 2.5 × freq and settles toward freq with a 20 ms time constant. With freq 70
// it starts at 175 Hz and is about 70·(1 + 1.5·0.368) ≈ 109 Hz at 20 ms.
Buffer Thud(double freq, double noiseAmount, uint32_t seed, double length = 0.35) {
    Buffer b = Silence(length);
    Noise n(seed);
    Biquad lp = Biquad::LowPass(1200, 0.7);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double f = freq * (1 + 1.5 * std::exp(-t / 0.02));
        // Phase is accumulated because f changes over time; sin(2π·f·t) with a changing f would
        // make the pitch jump rather than glide.
        phase += 2 * M_PI * f / kRate;
        b[i] = std::sin(phase) * Env(t, 0.002, 0.09) + lp.Run(n.Next()) * noiseAmount * Env(t, 0.001, 0.03);
    }
    return b;
}

Buffer Coin() {
    Buffer b = Silence(0.32);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double f = t < 0.07 ? 1318.5 : 1975.5;  // E6 then B6
        // The second note's envelope restarts at 0.07 s, so it attacks afresh, while its sine
        // keeps using absolute t. The second partial is at twice f with weight 0.3.
        double local = t < 0.07 ? t : t - 0.07;
        double e = Env(local, 0.002, t < 0.07 ? 0.05 : 0.09);
        b[i] = (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t)) * e;
    }
    return b;
}

Buffer Whoosh(double seconds, double f0, double f1, uint32_t seed) {
    Buffer b = Silence(seconds);
    Noise n(seed);
    for (size_t i = 0; i < b.size(); ++i) {
        // u runs from 0 to 1 across the buffer, and the sin² window swells the noise up and back
        // to zero at both ends.
        double u = double(i) / kRate / seconds;
        b[i] = n.Next() * std::sin(M_PI * u) * std::sin(M_PI * u);
    }
    // sweep: re-filter with a moving band, block by block
    Buffer out(b.size());
    Biquad f = Biquad::BandPass(f0, 1.5);
    for (size_t i = 0; i < b.size(); ++i) {
        // Every 256 samples (about 5.8 ms) a new band-pass is built, centred linearly between f0
        // and f1 by position. Copying the four history values keeps the output continuous across
        // the coefficient swap.
        if (i % 256 == 0) {
            double u = double(i) / b.size();
            Biquad g = Biquad::BandPass(f0 + (f1 - f0) * u, 1.5);
            g.x1 = f.x1, g.x2 = f.x2, g.y1 = f.y1, g.y2 = f.y2;
            f = g;
        }
        out[i] = f.Run(b[i]);
    }
    return out;
}

Buffer Clatter(uint32_t seed, int hits, double spread) {
    // The buffer is spread + 0.25 s long; a late 0.12 s hit still fits, and Mix would extend it
    // otherwise.
    Buffer b = Silence(spread + 0.25);
    Rng r(seed);
    for (int k = 0; k < hits; ++k) {
        // The first hit is always at 0 s and full gain; later hits get a random time and a gain
        // from 0.3 to 0.8. Every value comes from one generator in a fixed call order, so
        // reordering the Range calls changes every later hit.
        double at = k == 0 ? 0 : r.Range(0.02, spread);
        // The noise seed differs per hit, so hits do not repeat the same grain.
        Noise n(seed * 31 + k);
        Biquad bp = Biquad::BandPass(r.Range(1500, 4500), 3.0);
        double freq = r.Range(300, 900);
        Buffer hit = Silence(0.12);
        for (size_t i = 0; i < hit.size(); ++i) {
            double t = double(i) / kRate;
            hit[i] = (bp.Run(n.Next()) * 2.0 + std::sin(2 * M_PI * freq * t) * 0.4) * Env(t, 0.0008, 0.025);
        }
        Mix(b, hit, at, k == 0 ? 1.0 : r.Range(0.3, 0.8));
    }
    return b;
}

Buffer Chime(double base, int notes) {
    // Notes are 0.5 s long and start 0.09 s apart. For 4 notes the buffer is 0.88 s and the last
    // note runs from 0.27 s to 0.77 s.
    Buffer b = Silence(0.12 * notes + 0.4);
    // The ratios 1, 5/4, 3/2 and 2 step through a major triad to the octave; k % 4 wraps for more
    // than four notes.
    const double ratios[] = {1.0, 1.25, 1.5, 2.0};
    for (int k = 0; k < notes; ++k) {
        double f = base * ratios[k % 4];
        Buffer note = Silence(0.5);
        for (size_t i = 0; i < note.size(); ++i) {
            double t = double(i) / kRate;
            note[i] =
                (std::sin(2 * M_PI * f * t) + 0.25 * std::sin(2 * M_PI * f * 3 * t)) * Env(t, 0.003, 0.12);
        }
        Mix(b, note, 0.09 * k, 1.0);
    }
    return b;
}

// Crowd: many band-passed noise "voices" swelling in and out, plus claps.
Buffer Cheer(int voices, double seconds, uint32_t seed, bool groan) {
    Buffer b = Silence(seconds);
    Rng r(seed);
    for (int v = 0; v < voices; ++v) {
        Noise n(seed * 101 + v);
        // A groan takes low centres (250–700 Hz), a cheer higher ones (700–2400 Hz).
        double centre = groan ? r.Range(250, 700) : r.Range(700, 2400);
        Biquad bp = Biquad::BandPass(centre, r.Range(2.0, 5.0));
        // start is at most 0.35·seconds, so seconds − start is at least 0.65·seconds, which keeps
        // the length range valid and ends every voice by the end of the buffer.
        double start = r.Range(0, seconds * 0.35), len = r.Range(seconds * 0.4, seconds - start);
        double vib = r.Range(4, 7);
        Buffer voice = Silence(len);
        for (size_t i = 0; i < voice.size(); ++i) {
            double t = double(i) / kRate, u = t / len;
            // sin(πu) rises from zero and falls back, and squaring it softens the edges. A groan
            // also multiplies by a ramp from 1 down to 0.5, so the reaction sags. The 4–7 Hz term
            // moves the level by ±25%.
            double swell = std::sin(M_PI * u);
            if (groan)
                swell *= 1.0 - 0.5 * u;
            voice[i] = bp.Run(n.Next()) * swell * swell * (1 + 0.25 * std::sin(2 * M_PI * vib * t));
        }
        Mix(b, voice, start, 1.0);
    }
    // Integer division gives a groan half as many claps: 6 voices give 3.
    int claps = groan ? voices / 2 : voices;
    for (int c = 0; c < claps; ++c) {
        Noise n(seed * 7 + c);
        Biquad bp = Biquad::BandPass(r.Range(1200, 2600), 1.5);
        Buffer clap = Silence(0.03);
        for (size_t i = 0; i < clap.size(); ++i)
            clap[i] = bp.Run(n.Next()) * Env(double(i) / kRate, 0.0005, 0.006);
        // Claps land between 20% and 85% of the duration, each with its own gain.
        Mix(b, clap, r.Range(seconds * 0.2, seconds * 0.85), r.Range(0.5, 1.2));
    }
    // A 50 ms fade, longer than the default, because voices and claps can still be sounding at
    // either end.
    Fade(b, 0.05);
    return b;
}

// A vocal-like exclamation: a pulse train through two formant filters with a pitch sweep.
Buffer Voice(double f0Start, double f0End, double formant1, double formant2, double seconds, uint32_t seed) {
    Buffer b = Silence(seconds);
    // Three resonances: the two given formants plus a narrower one at 3.1 × formant1, mixed at 1,
    // 0.6 and 0.25.
    Biquad a = Biquad::BandPass(formant1, 6), c = Biquad::BandPass(formant2, 8),
           d = Biquad::BandPass(formant1 * 3.1, 10);
    Noise n(seed);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate, u = t / seconds;
        double f0 = f0Start + (f0End - f0Start) * u + 6 * std::sin(2 * M_PI * 5.5 * t);
        // phase counts cycles in [0, 1). The pitch glides linearly from f0Start to f0End with a ±6
        // Hz vibrato at 5.5 Hz.
        phase += f0 / kRate;
        if (phase >= 1)
            phase -= 1;
        double pulse = (phase < 0.5 ? phase * 2 : 2 - phase * 2) * 2 - 1;  // soft triangle source
        double src = pulse + n.Next() * 0.05;
        // A 20 ms linear attack, multiplied by (1 − u)^0.6, which reaches zero exactly at the end.
        double env = std::min(1.0, t / 0.02) * std::pow(1 - u, 0.6);
        b[i] = (a.Run(src) * 1.0 + c.Run(src) * 0.6 + d.Run(src) * 0.25) * env;
    }
    return b;
}

// ---- music: 8 bars at 120 bpm (16 s), A minor: Am F C G twice; loops without a click ----

double NoteFreq(int midi) {
    // Equal temperament from MIDI 69 = 440 Hz: 45 gives 110 Hz and 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Buffer Music() {
    // A 0.5 s beat, a 2 s bar, and 8 bars give 16 s, or 705600 samples.
    const double beat = 0.5, bar = 2.0, seconds = 16.0;
    size_t len = static_cast<size_t>(seconds * kRate);
    Buffer b(len, 0.0);
    const int roots[8] = {45, 41, 48, 43, 45, 41, 48, 43};  // A2 F2 C3 G2
    // Chords are taken as chords[m % 4], so bars 5–8 repeat bars 1–4.
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
    // Each voice is sampled at note-local time t. Samples at or past len are dropped rather than
    // wrapped to the start.
    auto add = [&](double at, double dur, const std::function<double(double)>& voice, double gain) {
        size_t s = static_cast<size_t>(at * kRate), n = static_cast<size_t>(dur * kRate);
        for (size_t i = 0; i < n && s + i < len; ++i) {
            double t = double(i) / kRate;
            // rel holds at 1 until the last 20 ms of the note, then ramps to 0.
            double rel = std::min(1.0, (dur - t) / 0.02);  // every note ends at zero
            b[s + i] += voice(t) * gain * rel;
        }
    };
    // Every note ends before 16 s (the last bass note at 15.975 s, the last pad at 15.95 s), so
    // nothing is cut off and the buffer ends in silence at the loop point.
    for (int m = 0; m < 8; ++m) {
        double t0 = m * bar;
        // bass: eighth notes on the root, octave jump on the off-beat of beat 4
        for (int e = 0; e < 8; ++e) {
            // Eight eighth notes per bar, 0.25 s apart and each held 0.225 s; the last one (e ==
            // 7) is raised by 12 semitones.
            int note = roots[m] + ((e == 7) ? 12 : 0);
            double f = NoteFreq(note);
            add(
                t0 + e * beat / 2, beat / 2 * 0.9,
                [f](double t) {
                    double s = 0;
                    // The first five harmonics at 1/h amplitude.
                    for (int h = 1; h <= 5; ++h)
                        s += std::sin(2 * M_PI * f * h * t) / h;
                    return s * Env(t, 0.005, 0.18);
                },
                0.35);
        }
        // chords: soft pad on beats 1 and 3
        const int* ch = chords[m % 4];
        for (int half = 0; half < 2; ++half)
            for (int k = 0; k < 3; ++k) {
                double f = NoteFreq(ch[k]);
                add(
                    t0 + half * bar / 2, bar / 2 * 0.95,
                    [f](double t) {
                        // The second partial is detuned by 0.2% for a slow beat. Each pad has a 60
                        // ms attack and a 1.2 s decay, and is held 0.95 s per half bar.
                        return (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t * 1.002)) *
                               std::min(1.0, t / 0.06) * std::exp(-t / 1.2);
                    },
                    0.12);
            }
        // drums
        for (int q = 0; q < 4; ++q) {
            double tb = t0 + q * beat;
            // A kick on beats 1 and 3, sweeping from 175 Hz down to 50 Hz; a band-passed noise
            // snare on beats 2 and 4.
            if (q % 2 == 0)
                add(
                    tb, 0.3,
                    [](double t) {
                        double f = 50 * (1 + 2.5 * std::exp(-t / 0.015));
                        return std::sin(2 * M_PI * f * t) * Env(t, 0.001, 0.08);
                    },
                    0.8);
            else {
                // The lambdas are not mutable, so the noise and filter state sit behind
                // shared_ptr, which lets each call advance them. A fresh pair per hit starts with
                // a clean filter history and a seed unique to the bar and beat.
                auto noise = std::make_shared<Noise>(static_cast<uint32_t>(m * 8 + q + 1));
                auto bp = std::make_shared<Biquad>(Biquad::BandPass(1800, 0.8));
                add(
                    tb, 0.2,
                    [noise, bp](double t) { return bp->Run(noise->Next()) * 2.5 * Env(t, 0.001, 0.05); },
                    0.6);
            }
            for (int hh = 0; hh < 2; ++hh) {
                // Two hi-hats per beat, on the beat (0.35) and half a beat later (0.25). Seeds
                // from 1000 up stay clear of the snare seeds, which peak at 60.
                auto noise = std::make_shared<Noise>(static_cast<uint32_t>(1000 + m * 16 + q * 2 + hh));
                auto hp = std::make_shared<Biquad>(Biquad::HighPass(7000, 0.7));
                add(
                    tb + hh * beat / 2, 0.06,
                    [noise, hp](double t) { return hp->Run(noise->Next()) * Env(t, 0.0005, 0.015); },
                    hh ? 0.25 : 0.35);
            }
        }
    }
    return b;
}

std::vector<i16> Pcm16(const Buffer& b) {
    std::vector<i16> out(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        out[i] = static_cast<i16>(std::lround(std::clamp(b[i], -1.0, 1.0) * 32767.0));
    return out;
}

// what appears only in the text table; actions go to the bank writer as given.
struct Event {
    u32 id;
    const char* what;
    std::vector<SoundBank::Action> actions;
};

// Any error prints to stderr and exits with status 1, so generation stops at the first failure.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "assetgen: %s\n", what.c_str());
    std::exit(1);
}

// The bank through the sound kit's own writer, and the same events as a description text
// that the soundbank command reads.
void WriteBank(const std::string& soundDir, const std::string& workDir, u32 bankId,
               const std::vector<Event>& events, const std::map<u32, std::string>& mediaNames) {
    // Each event goes to the writer and the table in the same loop, so both list the events in the
    // same order.
    SoundBankWriter::Writer writer(bankId);
    std::string error;
    std::ostringstream table;
    table << "# Generated by assetgen: this bank as the soundbank command reads it.\nbank " << bankId << "\n";
    for (const Event& e : events) {
        if (!writer.AddEvent(e.id, e.actions, error))
            Fail(error);
        char id[16];
        // 0x plus eight uppercase hex digits is 10 characters, which fits in 16 with the
        // terminator.
        std::snprintf(id, sizeof id, "0x%08X", e.id);
        table << "# " << e.what << "\nevent " << id;
        // The first action follows a space and later ones follow "; ", for example "event 0x… stop
        // 1004; play 1001 music 1 loop".
        const char* sep = " ";
        for (const SoundBank::Action& a : e.actions) {
            table << sep;
            sep = "; ";
            // Any bus other than the music bus prints as effects. The bus is printed only for
            // play, mute and unmute.
            const char* bus = a.bus == SoundBank::kBusMusic ? "music" : "effects";
            switch (a.type) {
                case SoundBank::Play:
                    table << "play " << a.mediaId << " " << bus << " " << a.volume
                          << ((a.flags & SoundBank::Loop) ? " loop" : "");
                    break;
                case SoundBank::Stop:
                    table << "stop " << a.mediaId;
                    break;
                case SoundBank::StopAll:
                    table << "stopall";
                    break;
                case SoundBank::PauseAll:
                    table << "pauseall";
                    break;
                case SoundBank::ResumeAll:
                    table << "resumeall";
                    break;
                case SoundBank::MuteBus:
                    table << "mute " << bus;
                    break;
                case SoundBank::UnmuteBus:
                    table << "unmute " << bus;
                    break;
                default:
                    Fail("unknown action");
            }
        }
        table << "\n";
    }
    // The binary bank is named by its decimal id in soundDir; the text table goes to workDir.
    if (!writer.WriteFile(soundDir + "/" + std::to_string(bankId) + ".bnk", error))
        Fail(error);
    table << "# media (PCM16, 44.1 kHz, mono):\n";
    // mediaNames.at throws std::out_of_range if the writer reports a media id that has no
    // generated name.
    for (u32 id : writer.MediaIds())
        table << "#   " << id << ".wem  " << mediaNames.at(id) << "\n";
    WriteText(workDir + "/bank_" + std::to_string(bankId) + ".txt", table.str());
}

}  // namespace

// Builds every media buffer, then normalizes, fades and writes each one as a .wem file, then
// writes both banks. The banks' tables take their media names from this same list.
void WriteSounds(const std::string& soundDir, const std::string& workDir) {
    struct Media {
        uint32_t id;
        const char* name;
        Buffer data;
        // peak is the absolute maximum that Normalize scales this buffer to.
        double peak;
    };
    std::vector<Media> media;
    media.push_back({1001, "music loop", Music(), kMusicPeak});
    media.push_back({1002, "button click", Click(1400, 2), kEffectsPeak * 0.7});
    media.push_back({1003, "back click", Click(900, 3), kEffectsPeak * 0.7});
    media.push_back({1004, "board roll loop", Roll(), kEffectsPeak * 0.5});
    media.push_back({1005, "landing thud", Thud(70, 0.6, 5), kEffectsPeak});
    media.push_back({1006, "coin", Coin(), kEffectsPeak * 0.8});
    media.push_back({1007, "take-off whoosh", Whoosh(0.35, 500, 2600, 7), kEffectsPeak * 0.8});
    media.push_back({1008, "clatter", Clatter(8, 7, 0.5), kEffectsPeak});
    media.push_back({1009, "board hit", Clatter(9, 2, 0.08), kEffectsPeak});
    // Index k picks the crowd size. Fall versions use the same voices and level, but 90% of the
    // length and seeds 50 + k instead of 40 + k.
    const double cheerLen[4] = {1.2, 1.8, 2.5, 3.2};
    const int cheerVoices[4] = {6, 12, 24, 40};
    const double cheerLevel[4] = {0.55, 0.7, 0.85, 1.0};
    static const char* cheerNames[4] = {"cheer, small crowd", "cheer, medium crowd", "cheer, large crowd",
                                        "cheer, huge crowd"};
    static const char* fallNames[4] = {"fall reaction, small crowd", "fall reaction, medium crowd",
                                       "fall reaction, large crowd", "fall reaction, huge crowd"};
    for (int k = 0; k < 4; ++k)
        media.push_back({1010u + k, cheerNames[k], Cheer(cheerVoices[k], cheerLen[k], 40 + k, false),
                         kEffectsPeak * cheerLevel[k]});
    for (int k = 0; k < 4; ++k)
        media.push_back({1014u + k, fallNames[k], Cheer(cheerVoices[k], cheerLen[k] * 0.9, 50 + k, true),
                         kEffectsPeak * cheerLevel[k]});
    media.push_back({1018, "bad tap voice, male", Voice(150, 110, 450, 1900, 0.32, 18), kEffectsPeak});
    media.push_back({1019, "bad tap voice, female", Voice(280, 220, 500, 2300, 0.32, 19), kEffectsPeak});
    media.push_back({1020, "hit voice, male", Voice(140, 90, 500, 900, 0.4, 20), kEffectsPeak});
    media.push_back({1021, "hit voice, female", Voice(300, 200, 600, 1000, 0.4, 21), kEffectsPeak});
    media.push_back({1022, "perfect chime", Chime(880, 4), kEffectsPeak * 0.8});
    media.push_back({1023, "good chime", Chime(660, 2), kEffectsPeak * 0.7});
    {
        // A 0.6 s thud with full noise, plus a clatter at 0.6 gain starting 30 ms in.
        Buffer crash = Thud(55, 1.0, 24, 0.6);
        Mix(crash, Clatter(25, 4, 0.3), 0.03, 0.6);
        media.push_back({1024, "fall crash", std::move(crash), kEffectsPeak});
    }
    media.push_back({1025, "round start sting", Whoosh(0.5, 300, 3000, 26), kEffectsPeak * 0.7});
    {
        // A camera shutter: the blade's bright click, then the softer return a moment later.
        Buffer shutter = Click(2400, 27);
        // The second click starts at 70 ms; Mix grows the buffer from 60 ms to 130 ms.
        Mix(shutter, Click(1500, 28), 0.07, 0.6);
        media.push_back({1026, "camera shutter", std::move(shutter), kEffectsPeak * 0.7});
    }

    for (Media& m : media) {
        // Normalizing after mixing gives composite media the same peak rules as simple ones.
        Normalize(m.data, m.peak);
        // The music and roll loops skip the end fades, which would put a dip at the loop point;
        // their seams are handled inside Music and Roll.
        if (m.id != 1001 && m.id != 1004)
            Fade(m.data);
        std::string error;
        // One channel at kRate.
        if (!SoundBankWriter::WriteWav(soundDir + "/" + std::to_string(m.id) + ".wem", Pcm16(m.data), 1,
                                       kRate, error))
            Fail(error);
    }

    using namespace SoundBankWriter;
    constexpr u32 music = SoundBank::kBusMusic, effects = SoundBank::kBusEffects;
    // Plays on the effects bus at volume 1 without looping.
    auto play = [](u32 id) { return Play(id, effects, 1.0f); };

    // General bank: options, pause, menus and the music.
    std::vector<Event> general = {
        {0x9F4ECA07, "sound A off (music)", {Mute(music)}},
        {0x982806E0, "sound A on (music)", {Unmute(music)}},
        {0x8A13F4BF, "sound B off (effects)", {Mute(effects)}},
        {0xBE259190, "sound B on (effects)", {Unmute(effects)}},
        {0xF3D86D0E, "pause", {PauseAll()}},
        {0xC12C3905, "resume", {ResumeAll()}},
        {0x4047554F, "menu entry, end of loading", {Stop(1004), Stop(1001), Play(1001, music, 1.0f, true)}},
        {0x12EED4E2, "button", {play(1002)}},
        {0xED1E75FE, "back", {play(1003)}},
        // Posted when a full-screen ad shows (0x4047554F starts the music again after it) and
        // at round start: it silences the menu music and plays nothing over the ad.
        {0x02C843D5, "ad showing, round start: menu music stops", {Stop(1001)}},
        // The platform's system sound 1108 (after a share), played through our own output.
        {0x5B7E0454, "camera shutter", {play(1026)}},
    };
    // Round bank: everything the skater and the crowd make.
    std::vector<Event> round = {
        {0x42E4B15E, "round start", {Stop(1004), Play(1004, effects, 0.7f, true), play(1025)}},
        {0x04E699AD, "cheer, crowd up to 12", {play(1010)}},
        {0x7F415425, "cheer, crowd up to 24", {play(1011)}},
        {0x8B2723C8, "cheer, crowd up to 48", {play(1012)}},
        {0x6FE9EC95, "cheer, larger crowd", {play(1013)}},
        {0xAB3B2348, "fall cheer, crowd up to 12", {play(1014)}},
        {0xB88585DE, "fall cheer, crowd up to 24", {play(1015)}},
        {0xD478E5B3, "fall cheer, crowd up to 48", {play(1016)}},
        {0x41E480B0, "fall cheer, larger crowd", {play(1017)}},
        {0x28346586, "landing", {play(1005)}},
        {0x13AF69B2, "bad tap voice, male", {play(1018)}},
        {0x26292219, "bad tap voice, female", {play(1019)}},
        {0xF81337E5, "perfect", {play(1022)}},
        {0xF81337E4, "good", {play(1023)}},
        {0x310FFCC1, "take-off, turn", {play(1007)}},
        {0xB5AE6946, "fall", {Stop(1004), play(1024)}},
        {0xC35D7A3A, "clatter", {play(1008)}},
        {0x267A8D5B, "board hit", {play(1009)}},
        {0xA7BA08BB, "hit voice, male", {play(1020)}},
        {0xC7C70B3C, "hit voice, female", {play(1021)}},
        {0xF8B6C09C, "coin", {play(1006)}},
    };
    // Media ids are unique, so each id maps to exactly one description.
    std::map<u32, std::string> names;
    for (const Media& m : media)
        names[m.id] = m.name;
    // Both banks share the name map; each table lists only the media its own writer reports.
    WriteBank(soundDir, workDir, 1355168291u, general, names);
    WriteBank(soundDir, workDir, 4056684167u, round, names);
}

}  // namespace assets
