/*
 * Gives the keep its stronghold form, its flame and its housed king. Whether it is a stronghold is
 * read from the owner's TC_TRONGHOLD technology on each call, so name, build speed, repair cost,
 * debris and models switch together; UpdateStrongholdState then sets the first stronghold model
 * and puts out the flame. The king stays housed until ReleaseKing finds a free block; on
 * destruction he is released or, failing that, killed. The flame handle and the king's reference
 * are saved and restored.
 */
#include "buildings/C_Build_Keep.h"

#include "buildings/C_BuildingCommon.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "units/C_Unit.h"
#include "units/C_Unit_King.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

namespace
{
constexpr int KeepModels[5] = {164, 165, 166, 167, 168};
constexpr int StrongholdModels[5] = {172, 173, 174, 175, 176};
constexpr int StrongholdRow = 36;
constexpr int KingCast = 33;
} // namespace

bool CBuildingKeep::IsStronghold() const { return OwnerHasTechnology(TC_TRONGHOLD); }

const char* CBuildingKeep::GetName()
{
    return TheLocalizer.GetText(IsStronghold() ? "BD_STRONGHOLD" : "BD_KEEP", false);
}

float CBuildingKeep::GetBuildSpeed()
{
    if (IsStronghold() && TechTreeItems) return TechTreeItems[StrongholdRow].rate;
    return CPlayerBuilding::GetBuildSpeed();
}

void CBuildingKeep::GetSelectSound(int* first, int* count)
{
    // The sound differs while the stronghold is being built (its technology has a building set),
    // not after.
    const bool researching = OwnerIsPlayer(owner) && Players[owner].technologies[TC_TRONGHOLD].building != nullptr;
    *first = researching ? 185 : 194;
    *count = 1;
}

void CBuildingKeep::GetRepairCost(float* woodCost, float* stoneCost, float* goldCost)
{
    const bool strong = IsStronghold();
    // A keep costs mostly wood to repair and a stronghold mostly stone, 0.8 against 0.2, and no
    // gold.
    if (woodCost) *woodCost = strong ? 0.2f : 0.8f;
    if (stoneCost) *stoneCost = strong ? 0.8f : 0.2f;
    if (goldCost) *goldCost = 0.0f;
}

void CBuildingKeep::GetDebrisPair(int* stones, int* woods)
{
    const bool strong = IsStronghold();
    if (stones) *stones = strong ? 5 : 0;
    if (woods) *woods = strong ? 0 : 5;
}

const int* CBuildingKeep::GetModels() { return IsStronghold() ? StrongholdModels : KeepModels; }

void CBuildingKeep::FinishConstruction()
{
    CPlayerBuilding::FinishConstruction();
    // A stronghold never gets a flame, and an existing flame is not added twice.
    if (!IsStronghold() && flameParticle == -1)
    {
        const float fx = static_cast<float>(x) + 3.21f, fz = static_cast<float>(y) + 3.01f;
        flameParticle = Particles.AddFlameEmitter(0, fx, TheMap.GetHeight(fx, fz) + 6.0f, fz, 1.0f);
    }
}

void CBuildingKeep::FreeFlame()
{
    if (flameParticle == -1) return;
    Particles.FreeParticle(flameParticle, false);
    flameParticle = -1;
}

void CBuildingKeep::UpdateStrongholdState()
{
    if (!IsComplete() || !IsStronghold()) return;
    // Does nothing for a keep under construction or not yet a stronghold.
    model = static_cast<uint32_t>(StrongholdModels[0]);
    FreeFlame();
}

bool CBuildingKeep::Animate(int ticks)
{
    animFrame += 0.3f * static_cast<float>(ticks);
    if (OwnerIsPlayer(owner) && Players[owner].technologies[TC_TRONGHOLD].building) RaiseDust(3, false);
    return true;
}

void CBuildingKeep::SetKing(CUnit* unit)
{
    // A null unit or any cast but the king logs an assertion and leaves king unchanged.
    if (!unit || unit->GetUnitCast() != KingCast)
    {
        LogAssert("#DEBUG: Only king is allowed", __LINE__, "C_Build_Keep");
        return;
    }
    king = unit;
}

bool CBuildingKeep::ReleaseKing()
{
    if (!king) return true;
    int position[2] = {-1, -1};
    // With no free block of the king's size around the keep, he stays housed and false is
    // returned.
    if (!FindFreeBlockAround(king->GetSize(), 1, position)) return false;
    king->blockX = position[0];
    king->blockY = position[1];
    // The centre is the block plus half the size: size 1 at block (10, 12) gives (10.5, 12.5).
    king->centre[0] = static_cast<float>(position[0]) + king->GetSize() * 0.5f;
    king->centre[1] = static_cast<float>(position[1]) + king->GetSize() * 0.5f;
    king->SetOnMap(true);
    static_cast<CUnitKing*>(king)->ReleaseFromKeep();
    king = nullptr;
    return true;
}

void CBuildingKeep::OnDestroyed()
{
    FreeFlame();
    // A king who cannot be placed is still released from the keep, then killed.
    if (king && !ReleaseKing())
    {
        CUnit* unit = king;
        static_cast<CUnitKing*>(unit)->ReleaseFromKeep();
        king = nullptr;
        unit->Kill();
    }
}

void CBuildingKeep::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(flameParticle);
    stream->WriteInt32(TheReferenceBase.GetUnitReference(king));
}

bool CBuildingKeep::LoadClassData(CSaveGame* stream)
{
    const int32_t flame = stream->ReadInt32();
    const int32_t kingId = stream->ReadInt32();
    if (stream->error || flame < -1 || flame >= 65536) return false;
    CUnit* unit = nullptr;
    if (kingId != -1)
    {
        // The reference must name a housed king owned by this keep's owner; fields are set only
        // after every check passes.
        unit = TheReferenceBase.ClaimHousedUnit(kingId);
        if (!unit || unit->GetUnitCast() != KingCast || unit->owner != owner) return false;
    }
    flameParticle = flame;
    king = unit;
    return true;
}
