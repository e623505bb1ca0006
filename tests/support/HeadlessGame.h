// A headless, deterministic game driver: a seeded random generator, the frozen clock moved 7 ms a
// tick, the world update each step, a computer-player step every 8th and a script tick every 16th.
// Nothing is drawn and no time budget cuts work, so the map, the scripts and the seed fix the run.
#pragma once

#include <cstdint>

class CHeadlessGame
{
  public:
    static constexpr uint32_t TickMs = 7;

    // Seeds the generator and sets the clock.
    void Start(uint32_t seed, uint32_t clock = 1000);
    void Step();
    void RunSteps(int steps);
    // Simulated milliseconds from the start.
    uint32_t ElapsedMs() const { return steps * TickMs; }
    // CRC-32 of the players, their units, buildings and computer players, and the generator's state.
    static uint32_t Digest();

    uint32_t clock = 0;
    uint32_t steps = 0;
};
