// Records a second on loopback through the network object, against plain 72-byte send/recv loops
// (TCP_NODELAY) interleaved in the same process:
// - client to the host's hook on its main thread, against one sender and one receiving thread;
// - client to client through the host's relay, against a sender, a plain forwarding thread and a
//   receiving thread.
// The references leave out the rings, the event queue, the main thread's dispatch and the record
// encoding. Goal for both ratios: at least 0.5.
#include "net/C_Network.h"
#include "platform/P_Socket.h"
#include "platform/P_Window.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr int Batch = 512;
constexpr int Batches = 8;

uint16_t FreePort()
{
    const int s = plat::OpenTcpSocket();
    plat::BindAny(s, 0);
    const uint16_t port = plat::LocalPort(s);
    plat::CloseSocket(s);
    return port;
}

class CCountingNet : public CNetwork
{
  public:
    std::atomic<int> count{0};
    void OnMessage(const TNetMessage&) override { ++count; }
};

void PumpAll(std::initializer_list<CNetwork*> nets)
{
    plat::Message m;
    while (plat::PeekWindowMessage(&m))
        if (m.message == plat::WM_SOCKET)
            for (CNetwork* n : nets)
                n->OnSocketEvent(m.wParam, (uint32_t)m.lParam);
    for (CNetwork* n : nets)
        n->DispatchEvents();
}

// A connected pair of plain TCP sockets on loopback.
void PlainPair(int* a, int* b)
{
    const int listener = plat::OpenTcpSocket();
    plat::BindAny(listener, 0);
    plat::ListenOn(listener, 1);
    const uint16_t port = plat::LocalPort(listener);
    *a = plat::OpenTcpSocket();
    plat::ConnectWithin(*a, 0x7F000001u, port, 1000);
    plat::WaitReadable(listener, 1000);
    *b = plat::AcceptConnection(listener);
    plat::SetStreamOptions(*a);
    plat::SetStreamOptions(*b);
    plat::CloseSocket(listener);
}

struct TStarBench
{
    uint16_t port = FreePort();
    CCountingNet host, a, b;
    bool ok = false;
    TStarBench()
    {
        if (host.StartHost(0, port, "Host") != 0)
            return;
        for (CCountingNet* c : {&a, &b})
        {
            std::atomic<int> r{99};
            std::thread t([&] { r = c->ConnectToHost(port, 127, 0, 0, 1, "Client"); });
            while (r == 99)
                PumpAll({&host, &a, &b});
            t.join();
            if (r != 0)
                return;
            while (!host.IsSlotJoined(c->ownSlot))
                PumpAll({&host, &a, &b});
        }
        ok = true;
    }
};

// Sends `records` 72-byte records through socket `a` in batches, each waited for until the reader
// has counted it; the seconds taken.
double SendInBatches(int a, int records, const std::atomic<int>& got)
{
    const auto t0 = std::chrono::steady_clock::now();
    uint8_t record[72] = {};
    for (int k = 0; k < records / Batch; ++k)
    {
        for (int i = 0; i < Batch; ++i)
            plat::SendAll(a, record, 72);
        while (got < (k + 1) * Batch)
            std::this_thread::yield();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Plain: records through one socket to a counting thread.
double PlainDirect(int records)
{
    int a, b;
    PlainPair(&a, &b);
    std::atomic<int> got{0};
    std::thread reader([&] {
        uint8_t buffer[72];
        while (got < records && plat::RecvExact(b, buffer, 72, -1) == plat::SOCKET_OK)
            ++got;
    });
    const double s = SendInBatches(a, records, got);
    reader.join();
    plat::CloseSocket(a);
    plat::CloseSocket(b);
    return s;
}

// Plain: records through a forwarding thread to a counting thread.
double PlainForwarded(int records)
{
    int a, f1, f2, b;
    PlainPair(&a, &f1);
    PlainPair(&f2, &b);
    std::atomic<int> got{0};
    std::thread forwarder([&] {
        uint8_t buffer[72];
        for (int i = 0; i < records && plat::RecvExact(f1, buffer, 72, -1) == plat::SOCKET_OK; ++i)
            plat::SendAll(f2, buffer, 72);
    });
    std::thread reader([&] {
        uint8_t buffer[72];
        while (got < records && plat::RecvExact(b, buffer, 72, -1) == plat::SOCKET_OK)
            ++got;
    });
    const double s = SendInBatches(a, records, got);
    forwarder.join();
    reader.join();
    for (int s2 : {a, f1, f2, b})
        plat::CloseSocket(s2);
    return s;
}

// Ours: client a's records to the hook of `to` (the host, or client b through the relay), run by
// the main thread's dispatch.
double Ours(TStarBench& star, CCountingNet& to, int target, int records)
{
    to.count = 0;
    TNetMessage m = {};
    m.address = target;
    m.kind = 1;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < records / Batch; ++k)
    {
        for (int i = 0; i < Batch; ++i)
            star.a.Send(m);
        while (to.count < (k + 1) * Batch)
            PumpAll({&star.host, &star.a, &star.b});
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Ratio(benchmark::State& state, bool relay)
{
    TStarBench star;
    if (!star.ok)
    {
        state.SkipWithError("no loopback star");
        return;
    }
    const int records = Batch * Batches;
    double plain = 0, ours = 0;
    for (auto _ : state)
    {
        plain += relay ? PlainForwarded(records) : PlainDirect(records);
        ours += relay ? Ours(star, star.b, star.b.ownSlot, records) : Ours(star, star.host, 0, records);
    }
    const double n = (double)records * (double)state.iterations();
    state.counters["plain_per_s"] = n / plain;
    state.counters["ours_per_s"] = n / ours;
    state.counters["ratio"] = plain / ours;
}

void BM_ClientToHostHookRatio(benchmark::State& state)
{
    Ratio(state, false);
}

void BM_ClientToClientRelayRatio(benchmark::State& state)
{
    Ratio(state, true);
}
} // namespace

BENCHMARK(BM_ClientToHostHookRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ClientToClientRelayRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
