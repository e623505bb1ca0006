// A headless, deterministic game driver: a seeded random generator, the frozen clock moved 7 ms a
// tick, the controller's world update each world step (4 ticks) as its timers schedule it
// (production and a computer-player step every 8th, a script tick every 16th, the game clock's
// second every 32nd), and the local player's defeat check each game second. Nothing is drawn and no
// time budget cuts work, so the map, the scripts and the seed fix the run. The particles take part
// (projectiles hit, corpses expire) and their weather templates draw on the shared generator: a map
// load after seeding, or a test's own world after `Particles.Reset` from a seeded generator, fixes
// them.
#pragma once

#include <cstdint>

class CHeadlessGame
{
  public:
    static constexpr uint32_t TickMs = 7;
    static constexpr uint32_t StepMs = 4 * TickMs;

    // Empties the view, seeds the generator, sets the clock and the game clock to 0.
    void Start(uint32_t seed, uint32_t clock = 1000);
    void Step();
    void RunSteps(int steps);
    // Runs until the simulated time reaches ms from the start.
    void RunUntilMs(uint32_t ms);
    // Simulated milliseconds from the start.
    uint32_t ElapsedMs() const { return steps * StepMs; }
    // CRC-32 of the players, their units, buildings and computer players, and the generator's state.
    static uint32_t Digest();
    // The controller's defeat check of the local player: no unit and none of the holding buildings.
    static void CheckLocalDefeat();

    uint32_t clock = 0;
    uint32_t steps = 0;
};
