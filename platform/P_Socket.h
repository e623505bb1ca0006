// IPv4 sockets (POSIX) and the socket notifications posted to the message queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat
{

constexpr int InvalidSocket = -1;

// Results of the waiting calls.
enum : int { SOCKET_OK = 1, SOCKET_CLOSED = 0, SOCKET_ERROR = -1, SOCKET_TIMEOUT = -2 };

int OpenTcpSocket();
int OpenUdpSocket();
void CloseSocket(int s);
// Ends both directions: a thread blocked on the socket wakes up. The descriptor stays open.
void ShutdownSocket(int s);
// errno of the last failed call on this thread.
int LastSocketError();

bool BindAny(int s, uint16_t port);
bool ListenOn(int s, int backlog);
bool SetReuseAddress(int s);
bool SetBroadcast(int s);
// TCP_NODELAY and SO_KEEPALIVE (int values); results ignored.
void SetStreamOptions(int s);
// The port a socket is bound to (0 when unknown).
uint16_t LocalPort(int s);

// Takes a waiting connection without blocking: the new socket blocks. InvalidSocket when none.
int AcceptConnection(int listenSocket);
// One non-blocking connect, then a wait of at most timeoutMs: SOCKET_OK, SOCKET_ERROR (refused or
// failed at once) or SOCKET_TIMEOUT. The socket blocks again afterwards.
int ConnectWithin(int s, uint32_t address, uint16_t port, int timeoutMs);

// Sends every byte (no SIGPIPE). False when the connection failed.
bool SendAll(int s, const void* data, size_t length);
// Receives exactly length bytes. timeoutMs < 0 waits for ever; with a time-out the whole read
// must finish in time. SOCKET_OK, SOCKET_CLOSED (end of stream), SOCKET_ERROR or SOCKET_TIMEOUT.
int RecvExact(int s, void* data, size_t length, int timeoutMs);
// SOCKET_OK when data (or an end) waits, SOCKET_TIMEOUT, SOCKET_ERROR.
int WaitReadable(int s, int timeoutMs);

// Datagrams. Addresses are host-order IPv4 (a << 24 | b << 16 | c << 8 | d).
bool SendDatagram(int s, const void* data, size_t length, uint32_t address, uint16_t port);
// One datagram (cut to capacity): its full length, or -1. *address and *port are the sender's.
int RecvDatagram(int s, void* data, size_t capacity, uint32_t* address, uint16_t* port);
// This machine's address used to reach the given one (0 when unknown).
uint32_t LocalAddressToward(uint32_t address);

bool MachineName(std::string* name);
// The first IPv4 address of a host name, host order. False when it has none.
bool ResolveName(const char* name, uint32_t* address);
// Dotted text "a.b.c.d" to host order. False when it is not four octets.
bool ParseDotted(const char* text, uint32_t* address);
std::string DottedText(uint32_t address);

// Posts one socket notification from any thread: event in the low word, error in the high word.
void PostSocketEvent(uintptr_t id, uint32_t event, uint32_t error);

} // namespace plat
