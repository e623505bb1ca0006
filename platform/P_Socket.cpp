/*
 * Thin POSIX wrappers for IPv4 TCP and UDP sockets, with addresses passed in host order and
 * converted at each call. Failures record errno in a per-thread lastError through Fail, which
 * LastSocketError reads back. The waiting calls share PollFor, which keeps a single deadline
 * across EINTR restarts and returns the SOCKET_* codes. ConnectWithin and AcceptConnection switch
 * sockets to non-blocking only for their own step and leave them blocking. PostSocketEvent packs a
 * notification into a WM_SOCKET window message.
 */
#include "platform/P_Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/P_Window.h"

namespace plat
{
namespace
{
thread_local int lastError = 0;

// Always returns -1, so the pattern "call == 0 || Fail() == 0" records errno and still yields
// false.
int Fail()
{
    lastError = errno;
    return -1;
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

bool SetBlocking(int s, bool blocking)
{
    const int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(s, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Polls one socket, restarting after signals; the time-out counts from the first call.
int PollFor(int s, short events, int timeoutMs, short* revents)
{
    // With a negative timeout the end value is never used, because poll gets the -1 and waits for
    // ever.
    const int64_t end = NowMs() + timeoutMs;
    for (;;)
    {
        pollfd p = {s, events, 0};
        int wait = timeoutMs;
        if (timeoutMs >= 0)
        {
            const int64_t left = end - NowMs();
            // The wait shrinks after each interruption. With a 500 ms timeout and a signal at 200
            // ms, the next poll waits 300 ms.
            wait = left > 0 ? (int)left : 0;
        }
        const int n = poll(&p, 1, wait);
        // Error and hang-up conditions also count as ready here; the caller sees them in revents.
        if (n > 0)
        {
            *revents = p.revents;
            return SOCKET_OK;
        }
        if (n == 0)
            return SOCKET_TIMEOUT;
        if (errno != EINTR)
        {
            lastError = errno;
            return SOCKET_ERROR;
        }
    }
}
} // namespace

int OpenTcpSocket()
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return s < 0 ? Fail() : s;
}

int OpenUdpSocket()
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return s < 0 ? Fail() : s;
}

void CloseSocket(int s)
{
    if (s >= 0)
        close(s);
}

void ShutdownSocket(int s)
{
    if (s >= 0)
        shutdown(s, SHUT_RDWR);
}

int LastSocketError()
{
    return lastError;
}

bool BindAny(int s, uint16_t port)
{
    const sockaddr_in a = MakeAddress(INADDR_ANY, port);
    // Any local interface is bound; port 0 lets the system choose one, which LocalPort can report
    // afterwards.
    return bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 || Fail() == 0;
}

bool ListenOn(int s, int backlog)
{
    return listen(s, backlog) == 0 || Fail() == 0;
}

bool SetReuseAddress(int s)
{
    const int one = 1;
    return setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 || Fail() == 0;
}

bool SetBroadcast(int s)
{
    const int one = 1;
    return setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) == 0 || Fail() == 0;
}

void SetStreamOptions(int s)
{
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
}

uint16_t LocalPort(int s)
{
    sockaddr_in a = {};
    socklen_t length = sizeof a;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

int AcceptConnection(int listenSocket)
{
    pollfd p = {listenSocket, POLLIN, 0};
    // Returns -1 without touching lastError when no connection waits or poll fails.
    if (poll(&p, 1, 0) <= 0)
        return -1;
    const int s = accept4(listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0)
        return Fail();
    // The accepted socket is made blocking for later SendAll and RecvExact calls.
    SetBlocking(s, true);
    return s;
}

int ConnectWithin(int s, uint32_t address, uint16_t port, int timeoutMs)
{
    if (!SetBlocking(s, false))
        return Fail();
    const sockaddr_in a = MakeAddress(address, port);
    int result = SOCKET_OK;
    if (connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
    {
        // Only EINPROGRESS means the connect is still under way; any other errno fails at once.
        if (errno != EINPROGRESS)
            result = Fail();
        else
        {
            short revents = 0;
            result = PollFor(s, POLLOUT, timeoutMs, &revents);
            if (result == SOCKET_OK)
            {
                int error = 0;
                socklen_t length = sizeof error;
                // POLLOUT only says the attempt ended; SO_ERROR tells whether it was refused, for
                // example.
                if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
                {
                    lastError = error;
                    result = SOCKET_ERROR;
                }
            }
        }
    }
    // Restored on every path after the switch to non-blocking, including timeouts.
    SetBlocking(s, true);
    return result;
}

bool SendAll(int s, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0)
    {
        // send may take fewer bytes than asked, so the loop advances by n. A zero length returns
        // true at once.
        const ssize_t n = send(s, p, length, MSG_NOSIGNAL);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            lastError = errno;
            return false;
        }
        p += n;
        length -= (size_t)n;
    }
    return true;
}

int RecvExact(int s, void* data, size_t length, int timeoutMs)
{
    char* p = static_cast<char*>(data);
    // A single deadline covers the whole read. For 1000 bytes with 2000 ms, if 600 bytes arrive by
    // 1500 ms, the rest must arrive within 500 ms.
    const int64_t end = NowMs() + timeoutMs;
    while (length > 0)
    {
        if (timeoutMs >= 0)
        {
            const int64_t left = end - NowMs();
            short revents = 0;
            // When the time is used up, the poll waits 0 ms and returns SOCKET_TIMEOUT unless data
            // is already there.
            const int r = PollFor(s, POLLIN, left > 0 ? (int)left : 0, &revents);
            if (r != SOCKET_OK)
                return r;
        }
        const ssize_t n = recv(s, p, length, 0);
        if (n == 0)
            return SOCKET_CLOSED;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            lastError = errno;
            return SOCKET_ERROR;
        }
        p += n;
        length -= (size_t)n;
    }
    return SOCKET_OK;
}

int WaitReadable(int s, int timeoutMs)
{
    short revents = 0;
    return PollFor(s, POLLIN, timeoutMs, &revents);
}

bool SendDatagram(int s, const void* data, size_t length, uint32_t address, uint16_t port)
{
    const sockaddr_in a = MakeAddress(address, port);
    const ssize_t n = sendto(s, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    // A short send counts as a failure, like a negative result.
    return n == (ssize_t)length || Fail() == 0;
}

int RecvDatagram(int s, void* data, size_t capacity, uint32_t* address, uint16_t* port)
{
    sockaddr_in a = {};
    socklen_t length = sizeof a;
    // On Linux, MSG_TRUNC makes recvfrom return the datagram's real length, so a result above
    // capacity shows it was cut.
    const ssize_t n = recvfrom(s, data, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &length);
    if (n < 0)
        return Fail();
    *address = ntohl(a.sin_addr.s_addr);
    *port = ntohs(a.sin_port);
    return (int)n;
}

uint32_t LocalAddressToward(uint32_t address)
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return 0;
    // Connecting a UDP socket only picks a route and sends nothing, so the port plays no part in
    // the result.
    const sockaddr_in a = MakeAddress(address, 9);
    uint32_t result = 0;
    if (connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
    {
        sockaddr_in local = {};
        socklen_t length = sizeof local;
        if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            result = ntohl(local.sin_addr.s_addr);
    }
    close(s);
    return result;
}

bool MachineName(std::string* name)
{
    char buffer[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even when the name is
    // cut.
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    *name = buffer;
    return true;
}

bool ResolveName(const char* name, uint32_t* address)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list)
        return false;
    *address = ntohl(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(list);
    return true;
}

bool ParseDotted(const char* text, uint32_t* address)
{
    in_addr a = {};
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return false;
    *address = ntohl(a.s_addr);
    return true;
}

std::string DottedText(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// ---- Notifications ---------------------------------------------------------------------------

void PostSocketEvent(uintptr_t id, uint32_t event, uint32_t error)
{
    // The error fills the upper 16 bits above the event. Event 1 with error 10 gives 0x000A0001.
    PostWindowMessage(WM_SOCKET, id, (intptr_t)(event | (error << 16)));
}

} // namespace plat
