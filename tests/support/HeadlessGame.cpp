#include "tests/support/HeadlessGame.h"

#include "buildings/C_Building.h"
#include "engine/C_Crc32.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "units/C_Unit.h"
#include "world/C_Player.h"

#include <cstring>
#include <vector>

void CHeadlessGame::Start(uint32_t seed, uint32_t startClock)
{
    SeedRandom(seed);
    clock = startClock;
    steps = 0;
    plat::SetTestClock(clock);
}

void CHeadlessGame::Step()
{
    clock += TickMs;
    plat::SetTestClock(clock);
    steps++;
    // The clock stands still inside a step: the scheduler's budget never runs out.
    UpdateUnitsAndBuildings(1);
    if (steps % 8 == 0)
        for (CPlayer& p : Players)
            p.UpdateComputerAI();
    if (steps % 16 == 0)
        for (CPlayer& p : Players)
            p.script.Update();
}

void CHeadlessGame::RunSteps(int n)
{
    for (int i = 0; i < n; i++)
        Step();
}

uint32_t CHeadlessGame::Digest()
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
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
        for (const CUnitList& list : ai.roles)
            word(list.count);
        for (int i = 0; i < ai.battlePlans.count; i++)
        {
            word(ai.battlePlans.plans[i]->state);
            word(ai.battlePlans.plans[i]->nextPhase);
        }
    }
    word(static_cast<int32_t>(GetRandomState()));
    CCrc32 crc;
    crc.BuildTable();
    return crc.Compute(bytes.data(), static_cast<int>(bytes.size()));
}
