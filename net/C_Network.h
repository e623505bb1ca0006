// The network transport: one host and up to seven clients in a star over TCP, the host relaying
// between clients, and a one-shot UDP search for a host. It moves 72-byte records only.
//
// Threads: per connection a send and a receive thread, on the host a discovery thread and an accept
// thread (a joining player gets its slot at once, whatever the main thread is doing). They never
// call game code: what arrives (records, joins, leaves) goes into one locked event queue, in
// arrival order per connection, and DispatchEvents runs the hooks on the main thread. A record the
// game judges against its world is judged and relayed there, and so are the later records of its
// sender until the main thread has caught up. Sockets are closed only by the main thread, after the
// connection's threads have ended.
#pragma once

#include "net/C_NetMessage.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

constexpr int NetMaxPlayers = 8;
constexpr int NetRingSize = 1024;
// Relays fill a ring up to this; the places above it are the main thread's Send.
constexpr int NetRelayLimit = 960;
constexpr int NetDiscoverySize = 284;
constexpr int NetNameSize = 256;
// Events waiting for the main thread; receive threads wait above it.
constexpr size_t NetEventLimit = 16384;
// Events one DispatchEvents runs; the rest wait for the next frame.
constexpr int NetDispatchLimit = 256;

// Control codes in the address word.
enum : int32_t
{
    NET_CLIENT_LEAVING = -1000,
    NET_CONNECTION_CLOSED = -1001,
    NET_PLAYER_LEFT = -1002,
    NET_HOST_SHUTDOWN = -1003,
    NET_CLIENT_STOPPED = -1004,
};

// The discovery datagram, decoded.
struct TNetDiscoveryPacket
{
    uint32_t address[4];
    char name[NetNameSize];
    uint32_t maxPlayers;
    uint32_t playersInUse;
    uint32_t gameKey;
};
void EncodeDiscoveryPacket(const TNetDiscoveryPacket& packet, uint8_t out[NetDiscoverySize]);
void DecodeDiscoveryPacket(const uint8_t in[NetDiscoverySize], TNetDiscoveryPacket* packet);
// A record to and from its 72 little-endian bytes.
void EncodeNetMessage(const TNetMessage& message, uint8_t out[72]);
void DecodeNetMessage(const uint8_t in[72], TNetMessage* message);
// The name of a 256-byte name field: up to its NUL, or its first 255 bytes.
std::string DecodeNetName(const uint8_t in[NetNameSize]);

struct TNetPlayerSlot
{
    bool used = false;
    std::string name;
    int socket = -1;
    uint32_t generation = 0; // with the socket, the connection id of the notifications
    bool joined = false;     // the name arrived (host) and OnPlayerJoined was queued
    bool announced = false;  // its leaving has been told
    bool closing = false;    // threads are told to stop
    bool ended = false;      // the connection is over; FD_CLOSE is posted once
    std::thread sendThread, receiveThread;
    std::vector<TNetMessage> ring; // NetRingSize records, made with the object
    int readIndex = 0, writeIndex = 0, pending = 0;
    int64_t lastTakeMs = 0; // steady clock: when the send thread last took a record
    int held = 0; // host: the client's records in the events that the main thread passes on
};

// What a host's receive thread does with a client's ordinary record.
enum class ERecordCheck
{
    Accept, // relayed and handed to OnMessage
    Refuse, // neither
    Judge,  // left to JudgeRecord, on the main thread
};

class CNetwork
{
  public:
    CNetwork();
    virtual ~CNetwork();
    CNetwork(const CNetwork&) = delete;
    CNetwork& operator=(const CNetwork&) = delete;

    // Hooks, run by DispatchEvents on the main thread (OnGameHostFound inside SearchLan).
    virtual void OnGameHostFound(uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint32_t, uint32_t) {}
    virtual void OnMessage(const TNetMessage&) {}
    virtual void OnPlayerJoined(int, const char*) {}
    virtual void OnPlayerLeft(int) {}

    // Results are the error codes of GetErrorText, 0 on success. The window argument of the
    // original calls is the message queue, implicit here.
    int StartHost(uint32_t gameKey, int port, const char* name);
    int ConnectToHost(int port, uint32_t a, uint32_t b, uint32_t c, uint32_t d, const char* name);
    int SearchLan(uint32_t gameKey, int port);
    // Queues an ordinary record (never blocks): host to address (or every client for -1), client
    // to the host. A ring that is full means a lost reader: that connection is dropped.
    void Send(const TNetMessage& message);
    // A socket notification from the message queue: socket = the connection id.
    int OnSocketEvent(uintptr_t socket, uint32_t lParam);
    // Runs the queued hooks in order, at most NetDispatchLimit of them: a queue that refills as fast
    // as it drains never holds up the frame.
    void DispatchEvents();
    // Drops the events not yet run (no hook runs for them).
    void ClearEvents();
    void CloseConnections();
    void Cleanup();

    static const char* GetErrorText(int code);
    // Logs the caller tag and the error; nothing for 0.
    static void ReportError(const char* tag, int code);

    bool IsHost() const { return isHost; }
    bool IsSlotUsed(int slot);
    // The peer of the slot has given its name (host) or the connection is made (client).
    bool IsSlotJoined(int slot);
    int PendingEvents();
    // Tests: the id the notifications of a slot carry.
    uintptr_t ConnectionId(int slot);

    int ownSlot = 0;
    uint32_t gameKey = 0;
    uint32_t hostAddress[4] = {};
    std::string hostName;

  protected:
    // On a host's receive thread, lock held, for each ordinary record of a client (address: its
    // target). It may read the record, never game state.
    virtual ERecordCheck CheckRecord(const TNetMessage&, int /*sender*/) { return ERecordCheck::Accept; }
    // Main thread, lock not held, in the record's place among the events (address: the sender): the
    // verdict on a record CheckRecord left to it. One accepted goes to OnMessage at once (when it was
    // for the host) and is relayed from the main thread; one refused goes nowhere.
    virtual bool JudgeRecord(const TNetMessage&, int /*sender*/) { return true; }

    // Pass: a client's record (address: the sender) that the main thread judges when asked, hands
    // on and relays.
    enum class EEvent { Message, Joined, Left, Pass };
    struct TEvent
    {
        EEvent kind;
        int slot;
        std::string name;
        bool hasName;
        TNetMessage message;
        int32_t target = 0;      // Pass: where the record goes
        bool judge = false;      // Pass: JudgeRecord decides
        uint32_t generation = 0; // Pass: the sender's connection
    };

    void ResetSlots();
    static uintptr_t MakeId(int socket, uint32_t generation);
    int FindSlotById(uintptr_t id) const; // lock held
    // lock held: false when the ring is full (or the slot not used).
    bool QueueMessage(int slot, const TNetMessage& message, int limit);
    // lock held: queues the message on the whole ring; where it finds no room the connection ends.
    void QueueOrEnd(int slot, const TNetMessage& message);
    void PushEvent(EEvent kind, int slot, const char* name, const TNetMessage* message); // lock held
    // lock held: the connection is over; its FD_CLOSE is posted once.
    void EndConnection(int slot, uint32_t error);
    // Main thread: stops the slot's threads, closes its socket, frees it.
    void CloseSlot(int slot);
    // lock held, host: the other joined clients (a full ring ends theirs) and the events hear that
    // the slot left.
    void AnnounceLeft(int slot);
    // Main thread: a host's connection ended; tells the others when it joined and was not told.
    void DropHostSlot(int slot);
    void StartThreads(int slot);
    // Host, lock held: gives each waiting connection the lowest free slot (or -10 when none is free)
    // and starts its threads.
    void AcceptPlayers();
    // Host: stops the accept and discovery threads (no lock held).
    void StopHostThreads();

    // A send thread, lock held: waits for the slot's next message, takes it and sends it (a host
    // stamps a message with the slot it came from). False when the slot closes or the send fails,
    // which ends the connection; otherwise *sent is the message as sent.
    bool SendNext(std::unique_lock<std::mutex>& lock, int slot, bool stampSlot, TNetMessage* sent);
    // A receive thread, lock not held: reads the slot's next message from the socket, then takes the
    // lock. False when the slot closes or the read fails, which ends the connection.
    bool ReceiveNext(std::unique_lock<std::mutex>& lock, int slot, int socket, TNetMessage* received);
    void HostSendLoop(int slot);
    void HostReceiveLoop(int slot);
    void ClientSendLoop(int slot);
    void ClientReceiveLoop(int slot);
    void DiscoveryLoop();
    void AcceptLoop();
    // A host thread's wait of at most 100 ms: true when the socket has something to read and the
    // threads are not told to stop.
    bool HostSocketReady(int socket);
    // Relay from a host receive thread: waits while the target ring is at the relay limit.
    bool Relay(std::unique_lock<std::mutex>& lock, int from, int to, const TNetMessage& message);
    // A host receive thread, lock held: the client's ordinary record (address: its target) checked,
    // relayed and handed on, or left to the main thread with those behind it. False when the slot
    // closes.
    bool PassOn(std::unique_lock<std::mutex>& lock, int from, TNetMessage message);
    // Main thread: a Pass event's record judged, handed on and relayed (a full ring ends that
    // connection, as Send does).
    void PassOnHere(const TEvent& event);
    // A receive thread waits while the event queue is at its limit. False when the slot closes.
    bool WaitEventRoom(std::unique_lock<std::mutex>& lock, int slot);

    std::mutex lock;
    std::condition_variable changed;
    TNetPlayerSlot slots[NetMaxPlayers];
    std::deque<TEvent> events;
    bool isHost = false;
    bool running = false;
    bool shuttingDown = false;
    bool hostGoneTold = false;
    int listenSocket = -1;
    int udpSocket = -1;
    std::thread discoveryThread, acceptThread;
    std::atomic<bool> hostThreadsStop{false};
    int dispatching = 0;
};
