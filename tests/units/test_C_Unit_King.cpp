#include "tests/units/RosterWorld.h"

#include "ui/C_MessageLog.h"
#include "units/C_Unit_King.h"
#include "world/C_ReferenceBase.h"

namespace
{
using King = RosterWorld;
} // namespace

// Two kings go for the one keep: the first enters, the second searches again and finds none.
TEST_F(King, TwoKingsOneKeep)
{
    for (int owner : {0, 1})
    {
        SCOPED_TRACE(owner);
        CBuildingKeep* keep = Keep(owner, 12, 6);
        CUnitKing* first = static_cast<CUnitKing*>(Spawn(UNIT_KING, owner, 9, 7));
        CUnitKing* second = static_cast<CUnitKing*>(Spawn(UNIT_KING, owner, 5, 12));
        Selection.AddUnit(first, 0);
        Selection.AddUnit(second, 0);
        const int messages = MessageLog.count;
        first->SetOrder(nullptr, nullptr, nullptr, 0, 0, CMD_GOTOKEEP);
        second->SetOrder(nullptr, nullptr, nullptr, 0, 0, CMD_GOTOKEEP);
        EXPECT_EQ(first->targetType, TARGET_NONE);
        const int steps = Run(3000, [&] { return second->command == CMD_NONE && first->keep; });
        EXPECT_GT(steps, 20); // walked there
        EXPECT_LT(steps, 3000);

        EXPECT_EQ(first->keep, keep);
        EXPECT_EQ(keep->king, first);
        EXPECT_EQ(first->placed, 0);
        EXPECT_FALSE(Selection.Contains(first));
        EXPECT_EQ(TheMap.Block(first->blockX, first->blockY).unit, nullptr);
        EXPECT_EQ(second->keep, nullptr);
        EXPECT_EQ(second->placed, 1);
        EXPECT_EQ(second->command, CMD_NONE);
        EXPECT_TRUE(Selection.Contains(second));
        if (owner == LocalPlayerIndex)
        {
            ASSERT_EQ(MessageLog.count, messages + 1);
            EXPECT_EQ(MessageLog.entries[MessageLog.count - 1].colour, 0xFFFF00u);
        }
        else
            EXPECT_EQ(MessageLog.count, messages);

        // The keep lets the king out: both links go.
        EXPECT_TRUE(keep->ReleaseKing());
        EXPECT_EQ(keep->king, nullptr);
        EXPECT_EQ(first->keep, nullptr);
        EXPECT_EQ(first->placed, 1);
        Selection.Clear();
        keep->RemoveFromMap(); // the next owner's keep stands on the same ground
    }
}

TEST_F(King, OnlyAKeepWithoutAKingTakesHim)
{
    CUnitKing* king = static_cast<CUnitKing*>(Spawn(UNIT_KING, 0, 3, 3));
    CTestBuilding* house = Building(0, 2, 10, 10, 2, 2);
    EXPECT_FALSE(king->CanEnterBuilding(house));
    EXPECT_FALSE(king->CanEnterBuilding(nullptr));
    EXPECT_EQ(king->placed, 1);
    CBuildingKeep* keep = Keep(0, 20, 20);
    CUnitKing* other = static_cast<CUnitKing*>(Spawn(UNIT_KING, 0, 6, 3));
    keep->SetKing(other);
    EXPECT_FALSE(king->CanEnterBuilding(keep));
    EXPECT_EQ(king->placed, 1);
    // The keep refuses anything but a king.
    CProbeUnit* probe = Probe(0, 8, 8);
    keep->king = nullptr;
    keep->SetKing(probe);
    EXPECT_EQ(keep->king, nullptr);
}

// A keep that falls with no room around it kills the king and clears both links.
TEST_F(King, FallenKeepClearsTheLink)
{
    CBuildingKeep* keep = Keep(0, 10, 10);
    CUnitKing* king = static_cast<CUnitKing*>(Spawn(UNIT_KING, 0, 9, 9));
    ASSERT_TRUE(king->CanEnterBuilding(keep));
    for (int i = 9; i <= 14; i++)
        for (int j = 9; j <= 14; j++)
            if (!TheMap.Block(i, j).building) TheMap.Block(i, j).blocked = 1;
    keep->OnDestroyed();
    EXPECT_EQ(keep->king, nullptr);
    EXPECT_EQ(king->keep, nullptr);
    EXPECT_FALSE(king->IsAlive());
}

TEST_F(King, SaveKeepsBothLinks)
{
    CBuildingKeep* keep = Keep(0, 10, 10);
    CUnitKing* king = static_cast<CUnitKing*>(Spawn(UNIT_KING, 0, 9, 9));
    CUnitKing* outside = static_cast<CUnitKing*>(Spawn(UNIT_KING, 0, 3, 3));
    ASSERT_TRUE(king->CanEnterBuilding(keep));
    TheReferenceBase.Clear();
    const int32_t keepId = TheReferenceBase.AddBuildingReference(keep);
    const std::vector<unsigned char> bytes = SaveClass(king);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(SaveClass(outside), std::vector<unsigned char>({0xFF, 0xFF, 0xFF, 0xFF}));

    keep->king = nullptr;
    king->keep = nullptr;
    ASSERT_TRUE(LoadClass(king, bytes));
    EXPECT_EQ(king->keep, keep);
    EXPECT_EQ(keep->king, king);

    // A second king claiming the same keep, an unknown id and a building that is no keep are refused.
    EXPECT_FALSE(LoadClass(outside, bytes));
    std::vector<unsigned char> bad = bytes;
    bad[0] = static_cast<unsigned char>(keepId + 7);
    EXPECT_FALSE(LoadClass(outside, bad));
    CTestBuilding* house = Building(0, 2, 2, 20, 2, 2);
    const int32_t houseId = TheReferenceBase.AddBuildingReference(house);
    bad[0] = static_cast<unsigned char>(houseId);
    EXPECT_FALSE(LoadClass(outside, bad));
    EXPECT_EQ(outside->keep, nullptr);
    TheReferenceBase.Clear();
}

// A torn king throws its nine parts at one random angle plus the fixed offsets; no corpse is drawn.
TEST_F(King, ShatterThrowsNineParts)
{
    CUnitKing* king = static_cast<CUnitKing*>(Spawn(UNIT_KING, 0, 10, 10));
    Objects3D[63].frameCount = 20;
    king->shattered = 1;
    const int before = Particles.ParticleCount();
    king->animation = ANIM_DIE;
    king->StartAnimation();
    EXPECT_EQ(Particles.ParticleCount() - before, 9);
    EXPECT_FLOAT_EQ(king->frame, 19.0f);
}
