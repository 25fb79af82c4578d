// Shared fixture of the bridge tests: a fresh data folder per test, the service stand-ins
// reset to that folder, the network switched on, and the service log captured.
#pragma once

#include "../../Support/BackgroundWait.h"
#include "../../Support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string DataDir() const { return m_dir; }
    std::string DataPath(const std::string& name) const { return m_dir + "/" + name; }
    void WriteFile(const std::string& name, const std::string& content) const;
    std::string ReadFile(const std::string& path) const;
    std::vector<std::string> LogLines();
    bool LogContains(const std::string& text);

    // Polls the condition for up to timeoutMs; by default until it holds (see BackgroundWait.h).
    // A shorter limit only for a wait that is meant to run out.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = bgwait::kNoLimitMs);

private:
    std::string m_dir;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

// An uncompressed 32-bit TGA picture of one colour.
std::string TgaPicture(int width, int height, unsigned char r, unsigned char g, unsigned char b,
                       unsigned char a);

// The service layer's wall clock, set by the test (in seconds) for as long as the object lives.
class TestWallClock {
public:
    explicit TestWallClock(int64_t seconds);
    ~TestWallClock();
    void Set(int64_t seconds);
};

// Holds a service's worker thread until Release: a job whose answer waits on it is posted first,
// so whatever is asked next runs late, as on a crowded machine.
class LateWorker {
public:
    LateWorker() : m_go(m_release.get_future().share()) {}
    ~LateWorker() { Release(); }
    // An answer callback that keeps the worker thread until Release.
    auto Hold() {
        return [go = m_go](auto&&...) { go.wait(); };
    }
    void Release() {
        if (!m_released.exchange(true))
            m_release.set_value();
    }

private:
    std::promise<void> m_release;
    std::shared_future<void> m_go;
    std::atomic<bool> m_released{false};
};
