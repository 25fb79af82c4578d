// Analytics bridge: one session per launch, named events with text parameters, error
// reports. An event without parameters is not sent at all. Keys and values are UTF-8.
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/Platform.h"
#include "Tessam/ValueFunctions.h"

class FlurryLib : public Singleton<FlurryLib> {
public:
    // A key that is null or not valid UTF-8 starts no session.
    void StartSession(const char* key);
    void LogEvent(const char* name, const ArrayFixed<EventParam>& params, bool timed);
    void LogError(const char* name, const char* message);
    bool IsSessionStarted() const { return m_started; }

private:
    bool m_started = false;
};
