// Engine clock and frame timers.
//
// CLK_MACH counts ticks of a monotonic counter whose timebase (numer/denom, nanoseconds per
// tick = numer / denom) gives the frequency denom * 1e9 / numer. On Linux the counter is
// CLOCK_MONOTONIC in nanoseconds with timebase 1/1; tests may inject another timebase and a
// nanosecond source of their own (Clock_SetTimebase, Clock_SetNanosecondSource).
//
// CTimer<CLK_MACH> remembers its last sample and the ticks between its last two samples; a new
// timer describes a frame of zero length.
#pragma once

#include "Tessam/Types.h"

class IClock {
public:
    virtual ~IClock() = default;
    virtual u64 GetTicks(u64* out) = 0;
};

struct MachTimebase {
    u32 numer;
    u32 denom;
};

// Timebase used by clocks built afterwards. Zero parts restore 1/1.
void Clock_SetTimebase(u32 numer, u32 denom);
MachTimebase Clock_GetTimebase();
// Source of monotonic nanoseconds; null restores CLOCK_MONOTONIC.
void Clock_SetNanosecondSource(u64 (*source)());
u64 Clock_GetNanoseconds();

class CLK_MACH : public IClock {
public:
    CLK_MACH();
    explicit CLK_MACH(MachTimebase timebase);

    // Counter value in ticks of this clock's timebase.
    u64 GetTicks(u64* out) override;
    i64 GetFrequency() const { return m_frequency; }
    MachTimebase GetTimebase() const { return m_timebase; }

private:
    MachTimebase m_timebase;
    i64 m_frequency;
};

template <typename TClock>
class CTimer {
public:
    CTimer() : m_sample(0), m_duration(0) {
        f64 frequency = static_cast<f64>(m_clock.GetFrequency());
        m_secondconvert = 1.0 / frequency;
        m_microconvert = 1e6 / frequency;
        m_milliconvert = 1000.0 / frequency;
        m_clock.GetTicks(&m_sample);
        m_duration = 0;
    }

    void Sample() {
        u64 previous = m_sample;
        m_clock.GetTicks(&m_sample);
        m_duration = m_sample - previous;
    }

    // New base sample, zero duration: time since the last sample is dropped.
    void Reset() {
        m_clock.GetTicks(&m_sample);
        m_duration = 0;
    }

    f64 GetSeconds() const { return static_cast<f64>(m_duration) * m_secondconvert; }
    f64 GetMilliseconds() const { return static_cast<f64>(m_duration) * m_milliconvert; }
    f64 GetMicroseconds() const { return static_cast<f64>(m_duration) * m_microconvert; }
    u64 GetDuration() const { return m_duration; }
    u64 GetSample() const { return m_sample; }
    f64 GetSecondConvert() const { return m_secondconvert; }
    f64 GetMilliConvert() const { return m_milliconvert; }
    f64 GetMicroConvert() const { return m_microconvert; }
    TClock& GetClock() { return m_clock; }
    const TClock& GetClock() const { return m_clock; }

private:
    TClock m_clock;
    u64 m_sample;
    u64 m_duration;
    f64 m_secondconvert;
    f64 m_microconvert;
    f64 m_milliconvert;
};
