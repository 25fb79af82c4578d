// One SNTP exchange over UDP (RFC 4330): a 48-byte client request, a 48-byte answer from the
// server's own address and port, the transmit timestamp's whole seconds (since 1900).
// Name look-up is getaddrinfo (re-entrant); the receive waits at most timeoutMs.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct SntpConfig {
    std::string host = "pool.ntp.org";
    uint16_t port = 123;
    int timeoutMs = 2000;
};

enum class SntpResult {
    Ok,
    ResolveFailed,
    SocketFailed,
    ConnectFailed,
    SendFailed,
    ReceiveFailed,
    BadReply,
    NotSynchronised
};

SntpResult Sntp_Query(const SntpConfig& config, uint32_t* seconds);
const char* Sntp_ResultText(SntpResult r);

}  // namespace plat
