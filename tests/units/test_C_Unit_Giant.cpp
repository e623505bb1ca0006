#include "tests/units/RosterWorld.h"

#include "units/C_Unit_Giant.h"

namespace test_C_Unit_Giant
{
class CTarget : public CProbeUnit
{
  public:
    explicit CTarget(int owner) : CProbeUnit(owner) { maxHitPoints = 1.0e9f; }
    void PlayHitSound(int kind) override
    {
        lastSound = kind;
        hits++;
    }
    int hits = 0;
};

class Giant : public RosterWorld
{
  protected:
    CTarget* Target(int owner, int x, int y)
    {
        CTarget* unit = new CTarget(owner);
        CPlayer& p = Players[owner];
        unit->listIndex = p.unitCount;
        p.unitList[p.unitCount++] = unit;
        unit->blockX = x;
        unit->blockY = y;
        unit->SetOnMap(true);
        return unit;
    }
};

} // namespace test_C_Unit_Giant
using namespace test_C_Unit_Giant;

// Blows of one swing: the giant lands two on a target that stays and one on a target that walks off
// after the first; the undead lands one. Each with its hit kind.
TEST_F(Giant, BlowsOfOneSwing)
{
    const struct
    {
        int cast;
        bool walksOff;
        int blows;
        int kind;
    } cases[] = {{UNIT_GIANT, false, 2, 6}, {UNIT_GIANT, true, 1, 6}, {UNIT_UNDEAD, false, 1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cast << " walks off " << c.walksOff);
        CMeleeUnit* unit = static_cast<CMeleeUnit*>(Spawn(c.cast, 1, 5, 5));
        CTarget* target = Target(2, 5 + unit->GetSize(), 5);
        Objects3D[unit->model + 2].frameCount = 20;
        unit->SetOrder(target, nullptr, nullptr, target->blockX, target->blockY, CMD_ATTACK);
        ASSERT_TRUE(unit->PerformAction(0));
        unit->shownDirection = unit->direction;
        ASSERT_EQ(unit->animation, ANIM_ATTACK);
        EXPECT_EQ(unit->frame, 4.0f);
        // From frame 4 at 0.5 a step the swing ends after 32 steps.
        for (int step = 0; step < 31; step++)
        {
            unit->AnimateFrame(1);
            if (c.walksOff && target->hits == 1 && !target->moving)
            {
                Shift(target, 20, 20);
                target->moving = 1;
            }
        }
        EXPECT_EQ(target->hits, c.blows);
        EXPECT_EQ(target->lastSound, c.kind);
        unit->SetOnMap(false);
        target->SetOnMap(false);
    }
}
