// Network time against a UDP server of the test's own on 127.0.0.1: the request bytes, the
// largest time kept, short and long answers, answers from another port, time-outs, and a
// clean stop.
#include "BridgeTestSupport.h"

#include "Services/AppLayerImpl.h"
#include "Services/NetworkTime.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers each request with the next scripted reply. A reply is a size and the seconds at
// offset 40; size 0 means no answer; fromOtherPort answers from a second socket and then gives
// the same request the next reply too (from its own port, so the client never has to wait for a
// time-out to get past it); the first byte (leap indicator, version, mode) and the stratum can be
// chosen. Once closing, it answers the request left unanswered and every later one with a reply
// too short to count, so that the client, waiting for an answer however long it takes, stops.
class TimeServer {
public:
    struct Reply {
        size_t size;
        u32 seconds;
        bool fromOtherPort = false;
        unsigned char first = 0x24;  // no leap warning, version 4, server
        unsigned char stratum = 2;
    };

    TimeServer() {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        m_other = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, (sockaddr*)&a, sizeof a);
        bind(m_other, (sockaddr*)&a, sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, (sockaddr*)&a, &len);
        m_port = ntohs(a.sin_port);
        timeval tv{0, 20000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        m_thread = std::thread([this]() { Run(); });
    }
    ~TimeServer() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
        close(m_other);
    }
    void Script(std::initializer_list<Reply> replies) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_replies.insert(m_replies.end(), replies);
    }
    u16 Port() const { return m_port; }
    void Close() { m_closing = true; }
    int Requests() const { return m_requests.load(); }
    bool AllRequestsWellFormed() const { return m_badRequests.load() == 0; }

private:
    void Run() {
        sockaddr_in unanswered{};
        bool pending = false;
        while (!m_stop) {
            const unsigned char tooShort = 0x24;
            if (m_closing && pending) {
                sendto(m_fd, &tooShort, 1, 0, (sockaddr*)&unanswered, sizeof unanswered);
                pending = false;
            }
            unsigned char buf[128];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(m_fd, buf, sizeof buf, 0, (sockaddr*)&from, &len);
            if (n < 0)
                continue;
            if (m_closing) {
                sendto(m_fd, &tooShort, 1, 0, (sockaddr*)&from, len);
                continue;
            }
            bool wellFormed = n == 48 && buf[0] == 0x1B;
            for (ssize_t i = 1; i < n && wellFormed; i++)
                wellFormed = buf[i] == 0;
            if (!wellFormed)
                m_badRequests++;
            Reply r{0, 0};
            {
                std::lock_guard<std::mutex> l(m_mutex);
                if (!m_replies.empty()) {
                    r = m_replies.front();
                    m_replies.pop_front();
                }
            }
            m_requests++;
            pending = r.size == 0;
            unanswered = from;
            if (r.size == 0)
                continue;
            Send(r, from, len);
            if (r.fromOtherPort) {
                std::lock_guard<std::mutex> l(m_mutex);
                if (!m_replies.empty()) {
                    Send(m_replies.front(), from, len);
                    m_replies.pop_front();
                }
            }
        }
    }
    void Send(const Reply& r, const sockaddr_in& to, socklen_t len) {
        std::vector<unsigned char> out(r.size, 0);
        out[0] = r.first;
        if (r.size > 1)
            out[1] = r.stratum;
        if (r.size >= 44) {
            out[40] = (unsigned char)(r.seconds >> 24);
            out[41] = (unsigned char)(r.seconds >> 16);
            out[42] = (unsigned char)(r.seconds >> 8);
            out[43] = (unsigned char)r.seconds;
        }
        sendto(r.fromOtherPort ? m_other : m_fd, out.data(), out.size(), 0, (const sockaddr*)&to, len);
    }

    int m_fd, m_other;
    u16 m_port = 0;
    std::atomic<bool> m_stop{false}, m_closing{false};
    std::atomic<int> m_requests{0}, m_badRequests{0};
    std::mutex m_mutex;
    std::deque<Reply> m_replies;
    std::thread m_thread;
};

// The client waits for an answer however long it takes (the server answers every request in the
// end), so a slow machine cannot turn an answer into a time-out.
class NetworkTimeTest : public BridgeTest {
protected:
    void Start(u16 port, u32 answerPause = 5, u32 retryPause = 5, u32 timeout = bgwait::kNoLimitMs,
               u32 resolvePause = 5) {
        NetworkTimeConfig c;
        strcpy(c.host, "127.0.0.1");
        c.port = port;
        c.answerPauseMs = answerPause;
        c.resolvePauseMs = resolvePause;
        c.retryPauseMs = retryPause;
        c.receiveTimeoutMs = timeout;
        NetworkTime_Configure(c);
        StartNetworkTimeThread();
    }
    void TearDown() override {
        server.Close();
        StopNetworkTimeThread();
        EXPECT_TRUE(NetworkTime_WaitStopped(bgwait::kNoLimitMs));
        NetworkTime_Reset();
        NetworkTime_Configure(NetworkTimeConfig());
        BridgeTest::TearDown();
    }
    TimeServer server;
};

TEST_F(NetworkTimeTest, KeepsTheLargestAnswerAndSendsWellFormedRequests) {
    server.Script({{48, 3000000010u}, {48, 3000000005u}, {48, 3000000007u}});
    Start(server.Port());
    ASSERT_TRUE(WaitFor([&]() { return server.Requests() >= 4; }));
    EXPECT_EQ(GetNetworkTime(), 3000000010u);
    EXPECT_TRUE(server.AllRequestsWellFormed());
    // A second start does nothing while the thread runs.
    u32 handle = gNetTimeThread;
    StartNetworkTimeThread();
    EXPECT_EQ(gNetTimeThread, handle);
}

TEST_F(NetworkTimeTest, AnswersOfTheWrongSizeOrFromAnotherPortAreIgnored) {
    server.Script({{47, 3500000000u}, {60, 3600000000u}, {48, 3700000000u, true}, {48, 3000000001u}});
    Start(server.Port());
    ASSERT_TRUE(WaitFor([&]() { return GetNetworkTime() != 0; }));
    EXPECT_EQ(GetNetworkTime(), 3000000001u);
    EXPECT_GE(server.Requests(), 3);
}

TEST_F(NetworkTimeTest, AnswersOfAnUnsynchronisedServerAreDiscarded) {
    server.Script({{48, 3900000000u, false, 0xE4, 2},    // leap indicator 3: not synchronised
                   {48, 3800000000u, false, 0x24, 0},    // stratum 0: kiss-o'-death
                   {48, 3000000002u, false, 0x64, 1}});  // leap second pending: still a good time
    Start(server.Port());
    ASSERT_TRUE(WaitFor([&]() { return GetNetworkTime() != 0; }));
    EXPECT_EQ(GetNetworkTime(), 3000000002u);
    EXPECT_GE(server.Requests(), 3);
}

TEST_F(NetworkTimeTest, TimeOutsRetryAndKeepNothing) {
    // The server answers nothing: a time-out takes the short retry pause, not the long one of a failed
    // look-up.
    Start(server.Port(), 60000, 5, 50, 60000);
    ASSERT_TRUE(WaitFor([&]() { return server.Requests() >= 3; }));
    EXPECT_EQ(GetNetworkTime(), 0u);
}

TEST_F(NetworkTimeTest, UnresolvableHostRetriesAfterThePause) {
    NetworkTimeConfig c;
    strcpy(c.host, "no-such-host.invalid");
    c.resolvePauseMs = 5;
    c.retryPauseMs = 60000;  // a failed look-up takes its own pause, not the retry pause
    NetworkTime_Configure(c);
    StartNetworkTimeThread();
    ASSERT_TRUE(WaitFor([&]() { return NetworkTime_QueryCount() >= 2; }));
    EXPECT_EQ(GetNetworkTime(), 0u);
}

TEST_F(NetworkTimeTest, StopDuringAPauseEndsTheThreadWithoutAnotherQuery) {
    server.Script({{48, 3000000000u}});
    Start(server.Port(), 3600000);  // an hour's pause after the answer, past ctest's timeout
    ASSERT_TRUE(WaitFor([&]() { return GetNetworkTime() == 3000000000u; }));
    u32 queries = NetworkTime_QueryCount();
    StopNetworkTimeThread();
    EXPECT_TRUE(NetworkTime_WaitStopped(bgwait::kNoLimitMs));  // the pause is cut short
    EXPECT_EQ(NetworkTime_QueryCount(), queries);
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_FALSE(gNetTimeRunning.load());
}

}  // namespace
