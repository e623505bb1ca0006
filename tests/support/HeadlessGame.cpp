/*
 * Drives the world without drawing and without a real clock. Start seeds the shared generator,
 * sets the test clock and zeroes the step count and the game clock. Each Step then moves the test
 * clock one world step forward and runs the world step that the schedule picks for that step
 * count; on the steps that end a game second, it also counts the second and checks the local
 * player's defeat. RunSteps and RunUntilMs only repeat Step. Digest folds the players' state and
 * the generator's state into one CRC, so two runs can be compared.
 */
#include "tests/support/HeadlessGame.h"

#include "buildings/C_Building.h"
#include "engine/C_Config.h"
#include "engine/C_Crc32.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "ui/C_CtrlGame.h"
#include "units/C_Unit.h"
#include "world/C_MapView.h"
#include "world/C_Player.h"

#include <cstring>
#include <vector>

// Start must come before stepping: the schedule and ElapsedMs both count from the steps it resets.
void CHeadlessGame::Start(uint32_t seed, uint32_t startClock)
{
    // Nothing is drawn: no block is in view for the world update's unowned objects.
    TheMapView.visibleCount = 0;
    SeedRandom(seed);
    clock = startClock;
    steps = 0;
    // The platform's test clock mirrors the member clock, so the world reads the same time.
    plat::SetTestClock(clock);
    CtrlGame.gameSeconds = 0;
}

void CHeadlessGame::Step()
{
    // The clock moves before the step runs: with the default start of 1000, the first step sees
    // 1028.
    clock += StepMs;
    plat::SetTestClock(clock);
    steps++;
    // The clock stands still inside a step: the scheduler's budget never runs out.
    RunWorldStep(ScheduledWorldStep(steps));
    // Only the steps that GameSecondAtStep marks add a game second, and only those steps run the
    // defeat check.
    if (GameSecondAtStep(steps))
    {
        // The game clock is atomic, so it is bumped with fetch_add rather than assigned.
        CtrlGame.gameSeconds.fetch_add(1);
        CheckLocalDefeat();
    }
}

void CHeadlessGame::RunSteps(int n)
{
    for (int i = 0; i < n; i++)
        Step();
}

void CHeadlessGame::RunUntilMs(uint32_t ms)
{
    // ElapsedMs grows 28 ms a step, so RunUntilMs(100) stops after 4 steps at 112 ms. It
    // overshoots by up to 27 ms, and it runs nothing if the time is already reached.
    while (ElapsedMs() < ms)
        Step();
}

void CHeadlessGame::CheckLocalDefeat()
{
    // Without a valid local player there is nobody to check.
    if (LocalPlayerIndex < 0 || LocalPlayerIndex >= PlayerCount)
        return;
    CPlayer& me = Players[LocalPlayerIndex];
    static const int holdCasts[] = {1, 2, 8, 11, 13, 15};
    // The player holds on while it has any unit or any building of one of the listed casts.
    bool holds = me.unitCount > 0;
    for (int c : holdCasts)
        holds = holds || me.buildingsByType[c] > 0;
    // Players already defeated or disabled are not marked again.
    if (!holds && me.kind != PLAYER_DEFEATED && me.kind != PLAYER_DISABLED)
        me.SetDefeated();
}

uint32_t CHeadlessGame::Digest()
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    // Each value is written as its 4 raw bytes in host order, so digests only match between
    // machines with the same byte order.
    auto word = [&put](int32_t v) { put(&v, 4); };
    for (CPlayer& p : Players)
    {
        word(p.kind);
        word(p.wood);
        word(p.stone);
        word(p.gold);
        put(p.unitsByType, sizeof(p.unitsByType));
        put(p.buildingsByType, sizeof(p.buildingsByType));
        for (CTechnology& t : p.technologies)
            put(&t.progress, sizeof(t.progress));
        // Units and buildings are hashed in list order, so a reordered list changes the digest
        // even when the contents are equal.
        for (int i = 0; i < p.unitCount; i++)
        {
            CUnit* u = p.unitList[i];
            word(u->GetUnitCast());
            word(u->blockX);
            word(u->blockY);
            put(&u->energy, 4);
            put(&u->starving, 4);
            word(u->command);
        }
        for (int i = 0; i < p.buildingCount; i++)
        {
            CBuilding* b = p.buildingList[i];
            word(b->GetBuildingCast());
            word(b->x);
            word(b->y);
            put(&b->buildProgress, 4);
            put(&b->health, 4);
        }
        const CComputerAI& ai = p.computerAI;
        put(ai.strategicNumbers, sizeof(ai.strategicNumbers));
        put(ai.timers, sizeof(ai.timers));
        // Only the size of each role list goes in, not its members.
        for (const CUnitList& list : ai.roles)
            word(list.count);
        for (int i = 0; i < ai.battlePlans.count; i++)
        {
            word(ai.battlePlans.plans[i]->state);
            word(ai.battlePlans.plans[i]->nextPhase);
        }
    }
    // The generator state comes last: one extra random draw changes the digest even if the world
    // is identical.
    word(static_cast<int32_t>(GetRandomState()));
    CCrc32 crc;
    // The table is rebuilt on every call before Compute uses it.
    crc.BuildTable();
    return crc.Compute(bytes.data(), static_cast<int>(bytes.size()));
}
