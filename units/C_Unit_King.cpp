// The king: the keep search, entering a keep, its animations and its saved keep link.
#include "units/C_Unit_King.h"

#include "buildings/C_Build_Keep.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Selection.h"
#include "units/C_Unit_Melee.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

namespace
{
// Building cast value that identifies a keep. The search loop, CanEnterBuilding and LoadClassData
// each compare GetBuildingCast against it before casting to CBuildingKeep.
constexpr int KeepCast = 11;
constexpr int ModelStand = 61, ModelWalk = 62, ModelDie = 63, ModelCorpse = 64;
// Body-part types thrown when a shattered king dies. ThrowBodyParts is given the count 9, which
// must match this array's length.
constexpr int KingParts[9] = {50, 51, 54, 51, 52, 54, 52, 54, 53};
} // namespace

CUnitKing::CUnitKing(int unitOwner) : CCivilianUnit(UNIT_KING, unitOwner)
{
    // A new king's own command is the keep walk, which onPerformAction searches a keep for when no
    // target is set.
    ownCommand = CMD_GOTOKEEP;
    model = ModelStand;
}

void CUnitKing::StartAnimation()
{
    // Only picks the model for the current animation. ANIM_DIE also resets frame to 0 so the death
    // plays from its start.
    switch (animation)
    {
    case ANIM_STAND: model = ModelStand; break;
    case ANIM_WALK: model = ModelWalk; break;
    case ANIM_DIE:
        frame = 0.0f;
        model = ModelDie;
        // A shattered king skips the death animation: the frame jumps to the last death frame and
        // the parts are thrown instead. RenderCorpse then draws nothing for it.
        if (shattered)
        {
            frame = LastModelFrame(ModelDie);
            ThrowBodyParts(this, KingParts, 9, nullptr, 0, 2, 5);
        }
        break;
    // Animations with no king model, such as ANIM_ATTACK, are only logged and keep the old model.
    default: TheLog.Write("#DEBUG: King invalid animation type"); break;
    }
}

// Advances by steps ticks. It returns FinishDeath's result once the death reaches its last frame,
// and true otherwise. The corpse state returns at once without advancing.
bool CUnitKing::AnimateFrame(int steps)
{
    for (int i = 0; i < steps; i++)
    {
        switch (animation)
        {
        case ANIM_STAND:
            frame += 0.2f;
            // One chance in 500 per standing tick to turn. A RandomInt(3) result r turns by
            // r*45-45 degrees, so r = 0 gives -45 and r = 2 gives +45.
            if (RandomInt(500) == 0) SetDirection(direction + RandomInt(3) * 45 - 45);
            break;
        case ANIM_WALK: frame += 0.3f; break;
        case ANIM_DIE:
            frame += 0.3f;
            if (frame >= LastModelFrame(ModelDie))
            {
                // Clamped to the last death frame, the frame RenderCorpse draws the dead body at.
                // Returning here drops the remaining steps.
                frame = LastModelFrame(ModelDie);
                return FinishDeath();
            }
            break;
        case ANIM_CORPSE: return true;
        default: TheLog.Write("#DEBUG: King invalid model"); break;
        }
    }
    return true;
}

void CUnitKing::RenderCorpse(float weight, float secondWeight, int alpha)
{
    // A shattered king has no corpse, since its parts were thrown in StartAnimation.
    if (shattered) return;
    const float ground = TheMap.GetHeight(centre[0], centre[1]);
    // The two weights blend the corpse model and the last death frame. Each model is drawn only
    // when its weight is nonzero, both at the ground height under the centre.
    if (secondWeight != 0.0f) RenderUnitModel(this, ModelCorpse, 0.0f, ground, alpha);
    if (weight != 0.0f) RenderUnitModel(this, ModelDie, LastModelFrame(ModelDie), ground, alpha);
}

void CUnitKing::PlayHitSound(int kind)
{
    // FootHitSounds has ten rows, so any kind outside 0..9 plays nothing.
    if (kind < 0 || kind > 9) return;
    // Row 0 holds the living sound and row 1 the dying one, as {first, count}. A count of 0 means
    // no sound for that kind.
    const int* s = FootHitSounds[kind][IsAlive() ? 0 : 1];
    if (s[1] > 0) PlaySoundAt(s[0], s[1], false);
}

void CUnitKing::onTargetUnreachable()
{
    // A ship-garrison order is handed to GiveUpOrWait. Every other command ends by restarting the
    // current animation.
    if (command == CMD_GARRISONSHIP)
        GiveUpOrWait(false);
    else
    {
        if (command == CMD_GOTOKEEP)
        {
            // An unreachable keep is not given up. bufferState 1 with a 500 timeout is the same
            // pair the priest uses to wait before retrying an unreachable target.
            bufferState = 1;
            SetTimeout(500);
        }
        StartAnimation();
    }
}

void CUnitKing::onPerformAction()
{
    // Running away overrides the keep walk and any other command.
    if (command == CMD_RUNAWAY)
    {
        RunAway();
        return;
    }
    // A keep that got its king meanwhile sends the king searching again; the search skips held keeps.
    for (;;)
    {
        // The search runs only while the keep walk has no target. Once a keep is found, targetType
        // becomes TARGET_BUILDING, so later calls go straight to the range check below.
        if (command == CMD_GOTOKEEP && targetType == TARGET_NONE)
        {
            // The path finder is shared. SetUnit binds it to this king, and foundObject is cleared
            // so a keep left by an earlier search is not taken as found now.
            ThePathFinder.SetUnit(owner, this);
            ThePathFinder.foundObject = nullptr;
            // Starts at the king's own block; FindGarrisonKeep writes the keep's block into it and
            // the path into pathSteps.
            int end[2] = {blockX, blockY};
            const int count = ThePathFinder.FindGarrisonKeep(blockX, blockY, TPathDirections(pathSteps), end);
            CBuilding* found = ThePathFinder.foundObject;
            if (!found)
            {
                // Only the owner, when local, sees the no-keep message, shown in yellow
                // (0xFFFF00).
                if (owner == LocalPlayerIndex) MessageLog.Add(TheLocalizer.GetText("MSG_KINGNOKEEP", true), 0xFFFF00);
                moving = 0;
                Stop();
                return;
            }
            commandBlock[0] = end[0];
            commandBlock[1] = end[1];
            commandBuilding = found;
            targetType = TARGET_BUILDING;
            if (count > 0)
            {
                // The path is capped at MaxUnitPathSteps steps. currentStep starts at that same
                // count, and the sub-step and blocked-retry counters are reset for the new path.
                pathStepCount = count > MaxUnitPathSteps ? MaxUnitPathSteps : count;
                currentStep = pathStepCount;
                subStepsLeft = 0;
                blockedRetries = 0;
                moving = 1;
            }
            else
                bufferState = 1;
            return;
        }
        // Until the keep is in range the king keeps walking; each later action call comes back
        // here.
        if (!IsTargetInRange())
        {
            StartMove();
            return;
        }
        moving = 0;
        targetUnit = nullptr;
        targetBuilding = nullptr;
        if (command == CMD_GOTOKEEP)
        {
            CBuilding* target = commandBuilding;
            // Another king took this keep while this one walked. Clearing the target makes the
            // loop search again.
            if (target && target->GetBuildingCast() == KeepCast && static_cast<CBuildingKeep*>(target)->king)
            {
                targetType = TARGET_NONE;
                continue;
            }
            // The result is not used. On success the king has left the map and the selection; on
            // refusal it stays where it is.
            CanEnterBuilding(target);
        }
        else
            Stop();
        FaceTarget();
        StartAnimation();
        return;
    }
}

bool CUnitKing::CanEnterBuilding(CBuilding* building)
{
    if (!building || building->GetBuildingCast() != KeepCast)
    {
        LogAssert("#DEBUG: Only keep is allowed", 120, "C_Unit_King");
        return false;
    }
    CBuildingKeep* target = static_cast<CBuildingKeep*>(building);
    // A keep holds one king: a held keep refuses, and nothing about the king changes.
    if (target->king) return false;
    // The king leaves the selection and the map before the keep takes it. keep then holds the link
    // that SaveClassData writes and ReleaseFromKeep clears.
    Selection.RemoveUnit(this);
    SetOnMap(false);
    target->SetKing(this);
    keep = building;
    return true;
}

void CUnitKing::SaveClassData(CSaveGame* stream)
{
    // The keep is stored as its reference-base id, or -1 when the king is in no keep.
    stream->WriteInt32(keep ? TheReferenceBase.GetBuildingReference(keep) : -1);
}

void CUnitKing::LoadClassData(CSaveGame* stream)
{
    const int32_t id = stream->ReadInt32();
    // Cleared first, so an empty, failed or rejected load leaves no stale link. An earlier read
    // error also stops the load here.
    keep = nullptr;
    if (stream->error || id == -1) return;
    CBuilding* building = TheReferenceBase.GetBuilding(id);
    // An id that resolves to nothing, or to a building that is not a keep, fails the whole load.
    if (!building || building->GetBuildingCast() != KeepCast)
    {
        stream->Fail(CSaveGame::StatusReadError);
        return;
    }
    CBuildingKeep* target = static_cast<CBuildingKeep*>(building);
    // A keep already holding a different king makes the save inconsistent. A keep that already
    // points at this king is accepted.
    if (target->king && target->king != this)
    {
        stream->Fail(CSaveGame::StatusReadError);
        return;
    }
    // Only the two-way link is restored, without the selection and map removal that
    // CanEnterBuilding does.
    target->king = this;
    keep = building;
}
