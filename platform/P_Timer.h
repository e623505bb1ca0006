// A periodic timer thread on a steady clock.
#pragma once

#include <cstdint>

namespace plat
{

typedef void (*TimerCallback)(void* user);

// Starts the thread: the callback runs on it every periodMs milliseconds, on absolute deadlines
// (start + n x period), so ticks do not drift. Returns an id (0 on failure). One timer at a time.
uint32_t StartPeriodicTimer(uint32_t periodMs, TimerCallback callback, void* user);
// Stops and joins the thread: no callback runs after this returns.
void StopPeriodicTimer(uint32_t id);
// Ticks delivered since the timer started (tests).
uint64_t PeriodicTimerTicks();

} // namespace plat
