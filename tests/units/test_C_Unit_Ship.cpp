#include "tests/units/RosterWorld.h"

#include "engine/GlobalFunc.h"
#include "script/C_ComputerAI.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit_King.h"
#include "units/C_Unit_Ship.h"
#include "world/C_ReferenceBase.h"

#include <vector>

namespace test_C_Unit_Ship
{
class Ships : public RosterWorld
{
  protected:
    // Water over the columns [x0, x1], land elsewhere.
    static void Sea(int x0, int x1)
    {
        for (int x = x0; x <= x1; x++)
            for (int y = 0; y < Size; y++)
                TheMap.Block(x, y).waterLevel = 12;
    }
    CUnitTransportShip* Ship(int owner, int x, int y)
    {
        return static_cast<CUnitTransportShip*>(Spawn(UNIT_TRANSPORTSHIP, owner, x, y));
    }
    // k land units of the owner taken aboard from off the map.
    std::vector<CUnit*> Board(CUnitTransportShip* ship, int k)
    {
        std::vector<CUnit*> units;
        for (int i = 0; i < k; i++)
        {
            CProbeUnit* unit = Probe(ship->owner, -1, -1);
            EXPECT_TRUE(ship->TakeAboard(unit));
            units.push_back(unit);
        }
        return units;
    }
    static int Live(uint32_t type)
    {
        int n = 0;
        for (int i = 0; i < ParticleCapacity; i++)
            if (Particles.IsLive(i) && Particles[i].type == type) n++;
        return n;
    }
};
} // namespace test_C_Unit_Ship
using namespace test_C_Unit_Ship;

// The 17th boarding unit is refused and stays on land; boarders leave the map and the selection.
TEST_F(Ships, SixteenAboard)
{
    Sea(0, 15);
    CUnitTransportShip* ship = Ship(0, 13, 10);
    std::vector<CUnit*> units;
    for (int i = 0; i < 17; i++)
    {
        CProbeUnit* unit = Probe(0, 16 + i % 8, 2 + i / 8);
        Selection.AddUnit(unit, 0);
        units.push_back(unit);
    }
    for (int i = 0; i < 16; i++)
        EXPECT_TRUE(units[i]->EnterBuilding(ship)) << i;
    EXPECT_FALSE(units[16]->EnterBuilding(ship));
    EXPECT_EQ(ship->cargoCount, 16);
    EXPECT_EQ(units[0]->placed, 0);
    EXPECT_FALSE(Selection.Contains(units[0]));
    EXPECT_EQ(units[16]->placed, 1);
    EXPECT_TRUE(Selection.Contains(units[16]));
    EXPECT_EQ(units[3]->FindTransportShip(), ship);
    EXPECT_EQ(units[16]->FindTransportShip(), nullptr);
}

// With room for k units the first k land in boarding order and the rest stay aboard in theirs; one
// message for a local owner, none for a computer owner.
TEST_F(Ships, UnloadAllWithRoomForSome)
{
    for (int owner : {0, 1})
        for (int room : {0, 5, 16})
        {
            SCOPED_TRACE(testing::Message() << "owner " << owner << " room " << room);
            ClearBlocks();
            Sea(0, 15);
            for (int x = 16; x < Size; x++)
                for (int y = 0; y < Size; y++)
                    TheMap.Block(x, y).blocked = 1;
            for (int i = 0; i < room; i++)
                TheMap.Block(16 + i % 2, 8 + i / 2).blocked = 0;
            CUnitTransportShip* ship = Ship(owner, 13, 10);
            const std::vector<CUnit*> units = Board(ship, 16);
            const int messages = MessageLog.count;
            ship->UnloadAll();
            EXPECT_EQ(ship->cargoCount, 16 - room);
            for (int i = 0; i < 16; i++)
                if (i < room)
                {
                    EXPECT_EQ(units[i]->placed, 1) << i;
                    EXPECT_GE(units[i]->blockX, 16);
                }
                else
                    EXPECT_EQ(ship->cargo[i - room], units[i]) << i;
            EXPECT_EQ(MessageLog.count - messages, owner == LocalPlayerIndex && room < 16 ? 1 : 0);
            for (CUnit* unit : units)
                if (unit->placed) unit->SetOnMap(false);
            ship->SetOnMap(false);
        }
}

TEST_F(Ships, UnloadOneClosesTheGap)
{
    Sea(0, 15);
    CUnitTransportShip* ship = Ship(0, 13, 10);
    const std::vector<CUnit*> units = Board(ship, 4);
    ship->UnloadOne(units[1]);
    ASSERT_EQ(ship->cargoCount, 3);
    EXPECT_EQ(ship->cargo[0], units[0]);
    EXPECT_EQ(ship->cargo[1], units[2]);
    EXPECT_EQ(ship->cargo[2], units[3]);
    EXPECT_EQ(ship->cargo[3], nullptr);
    EXPECT_EQ(units[1]->placed, 1);
    // A unit not aboard: the assert, and nothing changes.
    CProbeUnit* stranger = Probe(0, 20, 20);
    ship->UnloadOne(stranger);
    ship->UnloadOne(nullptr);
    EXPECT_EQ(ship->cargoCount, 3);
    EXPECT_EQ(stranger->blockX, 20);
}

// A ship that sinks deletes its cargo: nothing that held a cargo unit keeps its pointer.
TEST_F(Ships, SinkingLeavesNothingDangling)
{
    Objects3D[45].frameCount = 10;
    Sea(0, 15);
    CUnitTransportShip* ship = Ship(1, 13, 10);
    const std::vector<CUnit*> units = Board(ship, 3);
    CPlayer& p = Players[1];
    const int listed = p.unitCount;
    // A flame clinging to a cargo unit, the selection and an enemy chasing it.
    const int flame = Particles.AddSmoke(1, 5.0f, 0.0f, 5.0f, 1.0f, 1.0f);
    ASSERT_GE(flame, 0);
    Particles[flame].targetUnit = units[1];
    Selection.AddUnit(units[1], 0);
    CProbeUnit* enemy = Probe(2, 20, 20);
    enemy->SetCommand(units[1], nullptr, nullptr, 5, 5, CMD_ATTACK, TARGET_UNIT, 0, 0);
    // A computer player's battle plan against a cargo unit.
    CComputerAI& hunter = Players[2].computerAI;
    hunter.Init(2);
    ASSERT_TRUE(hunter.AddBattlePlanAttackUnit(units[2]));
    ship->Kill();
    EXPECT_EQ(hunter.GetFirstBattlePlan()->targetUnit, nullptr);
    hunter.DeleteBattlePlans();
    EXPECT_EQ(ship->cargoCount, 0);
    EXPECT_EQ(p.unitCount, listed - 3);
    EXPECT_EQ(Particles[flame].targetUnit, nullptr);
    EXPECT_FALSE(Selection.Contains(units[1]));
    EXPECT_EQ(enemy->commandUnit, nullptr);
    EXPECT_EQ(Live(PT_WATER_RING), 20);
    const int shipCount = p.unitCount;
    Run(100, [&] { return p.unitCount < shipCount; });
    EXPECT_EQ(p.unitCount, shipCount - 1);
}

// Saved cargo comes back in order; damaged cargo lists are refused.
TEST_F(Ships, SavedCargo)
{
    Sea(0, 15);
    CUnitTransportShip* ship = Ship(0, 13, 10);
    const std::vector<CUnit*> units = Board(ship, 3);
    ship->meetingRegion = 7;
    TheReferenceBase.Clear();
    for (CUnit* unit : units)
        TheReferenceBase.AddUnitReference(unit);
    const int32_t shipId = TheReferenceBase.AddUnitReference(ship);
    const std::vector<unsigned char> bytes = SaveClass(ship);
    ASSERT_EQ(bytes.size(), 12u + 4u * 3u);
    CUnitTransportShip back(0);
    ASSERT_TRUE(LoadClass(&back, bytes));
    ASSERT_EQ(back.cargoCount, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(back.cargo[i], units[i]);
    EXPECT_EQ(back.meetingRegion, 7);

    auto with = [&](int at, int32_t value)
    {
        std::vector<unsigned char> b = bytes;
        std::memcpy(&b[static_cast<size_t>(at)], &value, 4);
        return b;
    };
    std::vector<unsigned char> seventeen = with(4, 17);
    seventeen.resize(12 + 4 * 17, 0);
    for (const auto& bad : {with(4, -1), seventeen, with(8, 999), with(12, 0), with(8, shipId)})
    {
        CUnitTransportShip refused(0);
        EXPECT_FALSE(LoadClass(&refused, bad));
        EXPECT_EQ(refused.cargoCount, 0);
    }

    // Across ships, and against the map, once everything is read.
    EXPECT_TRUE(CheckLoadedCargo(TheReferenceBase));
    CUnitTransportShip* other = Ship(0, 2, 20);
    TheReferenceBase.AddUnitReference(other);
    other->TakeAboard(units[2]);
    EXPECT_FALSE(CheckLoadedCargo(TheReferenceBase));
    other->cargoCount = 0;
    units[0]->placed = 1;
    EXPECT_FALSE(CheckLoadedCargo(TheReferenceBase));
    units[0]->placed = 0;
    TheReferenceBase.Clear();
}

// Units board on one coast, the ship crosses the water and unloads them on the far coast.
TEST_F(Ships, CrossesAndUnloads)
{
    Sea(8, 23);
    CUnitTransportShip* ship = Ship(0, 8, 14);
    std::vector<CUnit*> units;
    for (int i = 0; i < 3; i++)
    {
        CProbeUnit* unit = Probe(0, 7, 13 + i);
        ASSERT_TRUE(unit->EnterBuilding(ship));
        units.push_back(unit);
    }
    ship->SetOrder(nullptr, nullptr, nullptr, 20, 14, CMD_MOVETO);
    Run(3000, [&] { return ship->blockX == 20 && !ship->moving; });
    ASSERT_EQ(ship->blockX, 20);
    ship->SetOrder(nullptr, nullptr, nullptr, 0, 0, CMD_UNGARRISON);
    Run(3000, [&] { return ship->cargoCount == 0; });
    EXPECT_EQ(ship->cargoCount, 0);
    for (CUnit* unit : units)
    {
        EXPECT_EQ(unit->placed, 1);
        EXPECT_GE(unit->blockX, 24);
    }
}

// The broadside: n steps in one call equal n single steps (same shots, same random draws); a galley
// still turning does not advance.
TEST_F(Ships, BroadsideSteps)
{
    Sea(0, 31);
    std::vector<int> shots;
    std::vector<int> next;
    for (int perCall : {1, 120})
    {
        Particles.Reset();
        SeedRandom(77);
        CUnitWarGalley* galley = static_cast<CUnitWarGalley*>(Spawn(UNIT_WARGALLEY, 1, 5, 5));
        CProbeUnit* target = Probe(2, 14, 7);
        target->maxHitPoints = 1.0e9f;
        galley->SetOrder(target, nullptr, nullptr, 14, 7, CMD_ATTACK);
        ASSERT_TRUE(galley->PerformAction(0));
        ASSERT_EQ(galley->animation, ANIM_ATTACK);
        galley->shownDirection = galley->direction;
        for (int s = 0; s < 120; s += perCall)
            galley->AnimateFrame(perCall);
        shots.push_back(Live(PT_CANNONBALL));
        next.push_back(RandomInt(1000000));
        EXPECT_EQ(galley->broadside, 0);

        galley->animation = ANIM_ATTACK;
        galley->StartAnimation();
        galley->shownDirection = (galley->direction + 90) % 360;
        const int before = Live(PT_CANNONBALL);
        galley->AnimateFrame(50);
        EXPECT_EQ(galley->broadside, 0);
        EXPECT_EQ(Live(PT_CANNONBALL), before);
        galley->SetOnMap(false);
        target->SetOnMap(false);
    }
    EXPECT_EQ(shots[0], 2);
    EXPECT_EQ(shots[0], shots[1]);
    EXPECT_EQ(next[0], next[1]);
}

TEST_F(Ships, SaveSizes)
{
    CUnitWarGalley galley(1);
    EXPECT_EQ(SaveClass(&galley).size(), 10u);
    galley.broadside = 30;
    CUnitWarGalley back(1);
    ASSERT_TRUE(LoadClass(&back, SaveClass(&galley)));
    EXPECT_EQ(back.broadside, 30);
    CUnitTransportShip ship(1);
    EXPECT_EQ(SaveClass(&ship).size(), 12u);
}

// The whole object table of a loaded ship and a garrisoned king comes back with both links, and a
// cargo unit also standing on the map is refused once everything is read.
TEST_F(Ships, ReferenceTableRoundTrip)
{
    Sea(0, 15);
    CUnitTransportShip* ship = Ship(0, 13, 10);
    CUnit* warrior = Players[0].CreateUnit(UNIT_WARRIOR);
    CUnit* archer = Players[0].CreateUnit(UNIT_ARCHER);
    ASSERT_TRUE(ship->TakeAboard(archer));
    ASSERT_TRUE(ship->TakeAboard(warrior));
    CBuildingKeep* keep = Keep(0, 20, 20);
    CUnitKing* king = static_cast<CUnitKing*>(Spawn(UNIT_KING, 0, 19, 19));
    ASSERT_TRUE(king->CanEnterBuilding(keep));

    for (bool damaged : {false, true})
    {
        SCOPED_TRACE(damaged);
        archer->placed = damaged ? 1 : 0;
        CSaveGame out;
        out.OpenForSave(nullptr);
        TheReferenceBase.Clear();
        for (CUnit* unit : {static_cast<CUnit*>(ship), warrior, archer, static_cast<CUnit*>(king)})
            TheReferenceBase.AddUnitReference(unit);
        TheReferenceBase.AddBuildingReference(keep);
        TheReferenceBase.SaveGame(&out);
        ASSERT_FALSE(out.error);

        CSaveGame in;
        in.mode = 1;
        in.body = new unsigned char[static_cast<size_t>(out.position)];
        std::memcpy(in.body, out.body, static_cast<size_t>(out.position));
        in.size = out.position;
        const bool loaded = TheReferenceBase.LoadGame(&in);
        EXPECT_EQ(loaded, !damaged);
        if (!loaded) continue;
        CUnitTransportShip* ship2 = dynamic_cast<CUnitTransportShip*>(TheReferenceBase.GetUnit(0));
        ASSERT_NE(ship2, nullptr);
        ASSERT_EQ(ship2->cargoCount, 2);
        EXPECT_EQ(ship2->cargo[0], TheReferenceBase.GetUnit(2));
        EXPECT_EQ(ship2->cargo[1], TheReferenceBase.GetUnit(1));
        CUnitKing* king2 = dynamic_cast<CUnitKing*>(TheReferenceBase.GetUnit(3));
        CBuildingKeep* keep2 = dynamic_cast<CBuildingKeep*>(TheReferenceBase.GetBuilding(4));
        ASSERT_NE(king2, nullptr);
        ASSERT_NE(keep2, nullptr);
        EXPECT_EQ(king2->keep, keep2);
        EXPECT_EQ(keep2->king, king2);
        ship2->cargoCount = 0; // the loaded copies go with the table
        TheReferenceBase.DeleteObjects();
    }
    archer->placed = 0;
    TheReferenceBase.Clear();
    ship->SinkCargo();
}

// A galley whose attack route fails gives the attack up as every ranged attacker does: the
// command becomes None, the galley is not stopped (its command target stays).
TEST_F(Ships, GalleyGivesUpAnUnreachableAttack)
{
    Sea(0, 31);
    CUnitWarGalley* galley = static_cast<CUnitWarGalley*>(Spawn(UNIT_WARGALLEY, 1, 5, 5));
    CProbeUnit* target = Probe(2, 20, 20);
    galley->SetOrder(target, nullptr, nullptr, 20, 20, CMD_ATTACK);
    galley->onTargetUnreachable();
    EXPECT_EQ(galley->command, CMD_NONE);
    EXPECT_EQ(galley->commandUnit, target);
}
