// One SNTP exchange over UDP (RFC 4330) (implementation).
#include "Platform/Services/Sntp.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace plat {

const char* Sntp_ResultText(SntpResult r) {
    switch (r) {
        case SntpResult::Ok:
            return "ok";
        case SntpResult::ResolveFailed:
            return "name look-up failed";
        case SntpResult::SocketFailed:
            return "no socket";
        case SntpResult::ConnectFailed:
            return "connect failed";
        case SntpResult::SendFailed:
            return "short send";
        case SntpResult::ReceiveFailed:
            return "no answer";
        case SntpResult::BadReply:
            return "answer of the wrong size";
        case SntpResult::NotSynchronised:
            return "server not synchronised";
    }
    return "?";
}

SntpResult Sntp_Query(const SntpConfig& config, uint32_t* seconds) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    struct addrinfo* res = nullptr;
    if (getaddrinfo(config.host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return SntpResult::ResolveFailed;
    struct sockaddr_in addr;
    memcpy(&addr, res->ai_addr, sizeof addr);
    freeaddrinfo(res);
    addr.sin_port = htons(config.port);

    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SntpResult::SocketFailed;
    struct timeval tv;
    tv.tv_sec = config.timeoutMs / 1000;
    tv.tv_usec = (config.timeoutMs % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // A connected socket only receives datagrams from the server's address and port.
    if (connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
        close(fd);
        return SntpResult::ConnectFailed;
    }
    unsigned char packet[48];
    memset(packet, 0, sizeof packet);
    packet[0] = 0x1B;
    if (send(fd, packet, sizeof packet, 0) != (ssize_t)sizeof packet) {
        close(fd);
        return SntpResult::SendFailed;
    }
    unsigned char reply[48];
    ssize_t n;
    do {
        // MSG_TRUNC reports the datagram's real length, so a longer answer is seen as such.
        n = recv(fd, reply, sizeof reply, MSG_TRUNC);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0)
        return SntpResult::ReceiveFailed;
    if (n != (ssize_t)sizeof reply)
        return SntpResult::BadReply;
    // Leap indicator 3 (clock not synchronised) or stratum 0 (a "kiss-o'-death" answer): the
    // time field is not to be trusted; ask again next round.
    if ((reply[0] >> 6) == 3 || reply[1] == 0)
        return SntpResult::NotSynchronised;
    *seconds =
        ((uint32_t)reply[40] << 24) | ((uint32_t)reply[41] << 16) | ((uint32_t)reply[42] << 8) | reply[43];
    return SntpResult::Ok;
}

}  // namespace plat
