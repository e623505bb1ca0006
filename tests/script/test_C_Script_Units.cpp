// Script commands acting on real units in a small headless world.
#include "script/C_Script.h"
#include "tests/support/TestFiles.h"
#include "tests/units/UnitWorld.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A probe that keeps the orders it is given.
class COrderedUnit : public CProbeUnit
{
  public:
    using CProbeUnit::CProbeUnit;
    // Records each order instead of carrying it out, so a case can read the command, target and
    // position that a script gave.
    void SetOrder(CUnit* unit, CBuilding* building, CBuilding* resource, int x, int y, int command) override
    {
        orders.push_back({unit, building, resource, x, y, command});
    }
    struct TOrder
    {
        CUnit* unit;
        CBuilding* building;
        CBuilding* resource;
        int x, y, command;
    };
    std::vector<TOrder> orders;
};

class ScriptUnits : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        folder = MakeTempFolder("script_units");
    }
    void TearDown() override
    {
        for (CPlayer& p : Players)
            p.script.Reset();
        UnitWorld::TearDown();
    }
    // Puts the probe into its owner's unit list at the next slot, with listIndex matching that
    // slot, places it on the map at the given block, and sets the id that a script names with !n.
    COrderedUnit* Unit(int owner, int spec, int x, int y)
    {
        COrderedUnit* unit = new COrderedUnit(owner);
        CPlayer& p = Players[owner];
        unit->listIndex = p.unitCount;
        p.unitList[p.unitCount++] = unit;
        unit->blockX = x;
        unit->blockY = y;
        unit->SetOnMap(true);
        unit->scriptId = spec;
        return unit;
    }
    // Compiles a one-rule script for player 0 and runs it once.
    void Run(const std::string& body)
    {
        const std::string path = folder + "/main.ai";
        WriteText(path, "#RULE {\r\n" + body + "\r\n#DISABLE }\r\n");
        CScript& s = Players[0].script;
        s.Init(0);
        ASSERT_TRUE(s.Compile(path.c_str())) << s.resultText.c_str();
        s.Update();
    }
    std::string folder;
};

TEST_F(ScriptUnits, OrdersReachTheUnits)
{
    COrderedUnit* mover = Unit(0, 7, 4, 4);
    COrderedUnit* dead = Unit(0, 7, 6, 4);
    dead->energy = 0.0f;
    COrderedUnit* target = Unit(1, 9, 20, 20);
    Run("#UNIT_MOVE_TO !7 !10 !12\r\n#CUSTOM_ATTACK_UNIT !7 !9\r\n#ADD_TO_SELECTION !7\r\n"
        "#SELECTION_MOVE_TO_UNIT_DIST !9 !2 !5\r\n#SEND_COMMAND_TO_UNIT !7 !3");
    struct Expected
    {
        int command, x, y;
        CUnit* unit;
    };
    // The mover's orders, in sequence: the move to (10, 12), the attack on the target at its
    // block, and the selection's move toward it; #ADD_TO_SELECTION and #SEND_COMMAND_TO_UNIT add
    // no order.
    const Expected expected[] = {{-2, 10, 12, nullptr}, {1, 20, 20, target}, {-2, 20, 20, target}};
    ASSERT_EQ(mover->orders.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++)
    {
        const COrderedUnit::TOrder& o = mover->orders[i];
        EXPECT_EQ(o.command, expected[i].command) << i;
        EXPECT_EQ(o.x, expected[i].x) << i;
        EXPECT_EQ(o.y, expected[i].y) << i;
        EXPECT_EQ(o.unit, expected[i].unit) << i;
        EXPECT_EQ(o.building, nullptr) << i;
        EXPECT_EQ(o.resource, nullptr) << i;
    }
    // The unit with zero energy gets no orders, although the script names it.
    EXPECT_TRUE(dead->orders.empty());
    // Every unit named is script controlled, dead or alive; only ordered ones keep the distances.
    EXPECT_EQ(mover->scriptControlled, 1);
    EXPECT_EQ(dead->scriptControlled, 1);
    EXPECT_EQ(target->scriptControlled, 0);
    EXPECT_EQ(mover->moveToUnitDistance[0], 2);
    EXPECT_EQ(mover->moveToUnitDistance[1], 5);
    EXPECT_EQ(dead->moveToUnitDistance[0], 0);
}

TEST_F(ScriptUnits, FacingEnergyAttackEventsAndConversion)
{
    struct LookCase
    {
        int x, y;
    };
    // Looking along a row or column from (5, 5) faces a right angle (to a degree: facing truncates).
    const LookCase looks[] = {{5, 9}, {9, 5}, {1, 5}, {5, 1}};
    std::vector<int> directions;
    for (const LookCase& c : looks)
    {
        COrderedUnit* u = Unit(0, 3, 5, 5);
        Run("#UNIT_LOOK_AT_POS !3 !" + std::to_string(c.x) + " !" + std::to_string(c.y));
        EXPECT_LE((u->direction + 1) % 90, 2) << c.x << "," << c.y << ": " << u->direction;
        directions.push_back(u->direction);
        // Clearing the id leaves the next probe as the only unit with id 3.
        u->scriptId = 0;
    }
    std::sort(directions.begin(), directions.end());
    EXPECT_EQ(std::unique(directions.begin(), directions.end()), directions.end());

    COrderedUnit* hurt = Unit(0, 11, 10, 10);
    COrderedUnit* doomed = Unit(0, 12, 12, 10);
    hurt->attackedEventPending = 0;
    // 30 damage leaves energy at 70, the attack event is armed, and setting 0 percent energy kills
    // the other probe and starts its die animation.
    Run("#ADD_UNIT_DAMAGE !11 !30\r\n#ENABLE_UNIT_ATTACK_EVENT !11\r\n#SET_UNIT_ENERGY_PERCENT !12 !0");
    EXPECT_EQ(hurt->energy, 70.0f);
    EXPECT_EQ(hurt->attackedEventPending, 1);
    EXPECT_FALSE(doomed->IsAlive());
    EXPECT_EQ(doomed->animation, ANIM_DIE);

    COrderedUnit* turncoat = Unit(2, 13, 20, 20);
    ASSERT_FALSE(Players[0].IsBlockVisible(20, 20));
    // With owner -1 the unit goes to player 0, whose script is running, and it leaves player 2's
    // unit list.
    Run("#CONVERT_UNIT !13 !-1");
    EXPECT_EQ(turncoat->owner, 0);
    EXPECT_TRUE(Players[0].HasUnit(turncoat));
    EXPECT_FALSE(Players[2].HasUnit(turncoat));
    // Its new owner sees around it.
    EXPECT_TRUE(Players[0].IsBlockVisible(20, 20));
}

TEST_F(ScriptUnits, DeletedUnitsLeaveEverySelection)
{
    // Both players' probes share id 5, so the selection holds two; freeing each player removes
    // that player's unit from player 0's selection.
    Unit(0, 5, 3, 3);
    Unit(1, 5, 7, 3);
    Run("#ADD_TO_SELECTION !5");
    ASSERT_EQ(Players[0].script.selection.count, 2);
    Players[1].Free();
    EXPECT_EQ(Players[0].script.selection.count, 1);
    Players[0].Free();
    EXPECT_EQ(Players[0].script.selection.count, 0);
}
} // namespace
