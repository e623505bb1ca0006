/*
 * Runs at most one periodic timer on a background thread that calls the callback on fixed
 * deadlines counted from the start, so the timer does not drift. The callback runs without the
 * mutex held. Stopping sets timerStop under the mutex, wakes the thread and joins it.
 * PeriodicTimerTicks counts the completed callbacks.
 */
#include "platform/P_Timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat
{

namespace
{
std::thread timerThread;
std::mutex timerMutex;
std::condition_variable timerWake;
bool timerStop = false;
std::atomic<uint64_t> timerTicks{0};
uint32_t timerId = 0;
uint32_t nextTimerId = 1;

void TimerLoop(uint32_t periodMs, TimerCallback callback, void* user)
{
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    // A period of 0 is treated as 1 ms.
    const auto period = std::chrono::milliseconds(periodMs ? periodMs : 1);
    uint64_t n = 0;
    std::unique_lock<std::mutex> lock(timerMutex);
    for (;;)
    {
        ++n;
        const auto deadline = start + period * (int64_t)n;
        // Returns early when a stop arrives before the deadline.
        if (timerWake.wait_until(lock, deadline, [] { return timerStop; }))
            return;
        lock.unlock();
        callback(user);
        timerTicks.fetch_add(1);
        lock.lock();
        if (timerStop)
            return;
        // After a long stall, skip the missed deadlines instead of firing a burst.
        const auto now = clock::now();
        // Only when more than 8 periods behind. With a 10 ms period, n = 5 and the callback ending
        // at 200 ms, 200 - 50 > 80, so n becomes 20 and the next deadline is 210 ms.
        if (now - (start + period * (int64_t)n) > period * 8)
            n = (uint64_t)((now - start) / period);
    }
}
} // namespace

uint32_t StartPeriodicTimer(uint32_t periodMs, TimerCallback callback, void* user)
{
    // A second start while a thread is running returns 0.
    if (!callback || timerThread.joinable())
        return 0;
    {
        std::lock_guard<std::mutex> lock(timerMutex);
        timerStop = false;
    }
    timerTicks = 0;
    timerThread = std::thread(TimerLoop, periodMs, callback, user);
    timerId = nextTimerId++;
    return timerId;
}

void StopPeriodicTimer(uint32_t id)
{
    // Ignores stale or unknown ids; only the current timer's id stops it.
    if (id == 0 || id != timerId || !timerThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(timerMutex);
        timerStop = true;
    }
    timerWake.notify_all();
    timerThread.join();
    timerId = 0;
}

uint64_t PeriodicTimerTicks()
{
    return timerTicks.load();
}

} // namespace plat
