// Shared fixture of the bridge tests (implementation).
#include "BridgeTestSupport.h"

#include "Platform/Services/DataFolder.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/Reachability.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/UserDefaults.h"
#include "Platform/Services/WallClock.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <thread>
#include <unistd.h>

// Each test gets its own temp folder, but the services get only the path of a data subfolder they
// must create themselves.
void BridgeTest::SetUp() {
    m_dir = MakeTempDir("skarvo-bridges");
    ASSERT_FALSE(m_dir.empty());
    m_dir += "/data";  // made by the code under test
    plat::DataFolder_SetOverride(m_dir);
    plat::ObjectStore_Reset();
    plat::GameNetwork_Reset();
    plat::UserDefaults_Reset();
    plat::Reachability_SetMode(plat::ReachMode::Online);
    // The callback holds this fixture, so TearDown clears it first; the mutex guards m_log because
    // lines can arrive from service threads.
    plat::SysLog_SetCapture([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log.push_back(line);
    });
}

void BridgeTest::TearDown() {
    plat::ObjectStore_Reset();
    plat::GameNetwork_Reset();
    plat::SysLog_SetCapture(nullptr);
    plat::DataFolder_SetOverride("");
    // Drops the five characters of "/data" so that the whole temp folder made in SetUp is removed.
    if (!m_dir.empty())
        RemoveTree(m_dir.substr(0, m_dir.size() - 5));
}

void BridgeTest::WriteFile(const std::string& name, const std::string& content) const {
    // SetUp leaves the data folder unmade, so it is made here before the file is opened.
    plat::DataFolder_Ensure();
    std::ofstream f(DataPath(name), std::ios::binary);
    f << content;
}

std::string BridgeTest::ReadFile(const std::string& path) const {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> BridgeTest::LogLines() {
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log;
}

bool BridgeTest::LogContains(const std::string& text) {
    for (const std::string& l : LogLines())
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

bool BridgeTest::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A condition that already holds returns true at once; otherwise it is polled every 2 ms until
    // it holds or the limit has passed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string TgaPicture(int width, int height, unsigned char r, unsigned char g, unsigned char b,
                       unsigned char a) {
    std::string t(18, '\0');
    t[2] = 2;  // true colour, uncompressed
    // Sizes are stored low byte first: a width of 300 becomes 0x2C, 0x01.
    t[12] = char(width & 0xFF);
    t[13] = char(width >> 8);
    t[14] = char(height & 0xFF);
    t[15] = char(height >> 8);
    t[16] = 32;
    t[17] = 0x28;  // top-down, 8 bits of alpha
    // Pixels go in as blue, green, red, alpha, so a 2x1 picture is 18 + 8 = 26 bytes.
    for (int i = 0; i < width * height; i++)
        t += std::string{char(b), char(g), char(r), char(a)};
    return t;
}

namespace {
std::atomic<uint64_t> g_testClockMicroseconds{0};
}

TestWallClock::TestWallClock(int64_t seconds) {
    Set(seconds);
    // The captureless source reads the one global, so every live TestWallClock shares a single
    // time.
    plat::WallClock_SetSource([]() -> uint64_t { return g_testClockMicroseconds.load(); });
}

TestWallClock::~TestWallClock() {
    plat::WallClock_SetSource(nullptr);
}

void TestWallClock::Set(int64_t seconds) {
    // Seconds become microseconds: Set(3600) stores 3600000000.
    g_testClockMicroseconds.store(static_cast<uint64_t>(seconds) * 1000000u);
}
