// The classes with their own behaviour, by cast.
#include "units/C_Unit_Catapult.h"
#include "units/C_Unit_Cavalry.h"
#include "units/C_Unit_Melee.h"
#include "units/C_Unit_Priest.h"
#include "units/C_Unit_Demolishman.h"
#include "units/C_Unit_Ranged.h"
#include "units/C_Unit_Worker.h"
#include "engine/C_3DObject.h"
#include "world/C_GameMap.h"

// Returns a new heap object of the subclass for the cast, or null for any other cast.
CUnit* CreateClassUnit(int cast, int unitOwner)
{
    switch (cast)
    {
    case UNIT_WORKER: return new CUnitWorker(unitOwner);
    case UNIT_WARRIOR: return new CUnitWarrior(unitOwner);
    case UNIT_ARCHER: return new CUnitArcher(unitOwner);
    case UNIT_CROSSBOWMAN: return new CUnitCrossbowman(unitOwner);
    case UNIT_KNIGHT: return new CUnitKnight(unitOwner);
    case UNIT_CATAPULT: return new CUnitCatapult(unitOwner);
    case UNIT_PRIEST: return new CUnitPriest(unitOwner);
    case UNIT_TOWERARCHER: return new CUnitTowerArcher(unitOwner);
    case UNIT_DEMOLISHMAN: return new CUnitDemolishman(unitOwner);
    case UNIT_LIGHTCAVALRY: return new CUnitLightCavalry(unitOwner);
    case UNIT_HEAVYCAVALRY: return new CUnitHeavyCavalry(unitOwner);
    default: return nullptr;
    }
}

void CClassUnit::GetRepairCost(float* wood, float* stone, float* gold)
{
    // Non-machines leave the outputs untouched. Machines cost only the class row's wood, and null
    // output pointers are skipped.
    if (!cls.machine) return;
    if (wood) *wood = cls.repairWood;
    if (stone) *stone = 0.0f;
    if (gold) *gold = 0.0f;
}

void CClassUnit::RenderMounted()
{
    if (!placed) return;
    // The damage look is picked from energy minus starving.
    RenderBodyWithStep(TheMap.GetHeight(centre[0], centre[1]), MountedDamageStep(energy - starving), 0.0f, 0.0f);
}

void CClassUnit::RenderCorpseModels(int dieModel, int corpseModel, float a, float b)
{
    if (shattered || !placed) return;
    RenderCorpseModelsTilted(dieModel, corpseModel, a, b, TheMap.GetHeight(centre[0], centre[1]), 0.0f, 0.0f);
}

void CClassUnit::RenderCorpseModelsTilted(int dieModel, int corpseModel, float a, float b, float height, float pitch,
                                          float roll)
{
    if (shattered || !placed) return;
    // Model and frame are switched for each layer and restored afterwards, so the live unit's
    // state is unchanged.
    const int savedModel = model;
    const float savedFrame = frame;
    auto layer = [&](int slot, float shownFrame, float weight, bool always, int step) {
        model = slot;
        frame = shownFrame;
        C3DObject* object = Get3DObject();
        if (!object) return;
        // The fade is weight × 255, so 0.5 gives 127. It is skipped only for an always-shown layer
        // at full weight, and reset to -1 after drawing.
        if (!always || weight != 1.0f) object->fadeAlpha = static_cast<int>(weight * 255.0f);
        RenderBodyWithStep(height, step, pitch, roll);
        object->fadeAlpha = -1;
    };
    // The corpse layer is drawn first, at frame 0; the die model follows at its last frame with
    // step 2.
    if (b != 0.0f && corpseModel >= 0) layer(corpseModel, 0.0f, b, true, 0);
    if (a != 0.0f) layer(dieModel, static_cast<float>(ModelFrames(dieModel) - 1), a, false, 2);
    model = savedModel;
    frame = savedFrame;
}

void CClassUnit::Render()
{
    // Tower archers are never drawn here.
    if (!placed || cls.cast == UNIT_TOWERARCHER) return;
    // The mounted hero has the mounted damage look; the undead shows none.
    if (cls.cast == UNIT_HEROCAVALRY)
    {
        RenderMounted();
        return;
    }
    // Ships sit at a fixed height of -10 instead of the terrain height. The second flag is true
    // for every class except knights, undead, machines and ships.
    const float height = cls.ship ? -10.0f : TheMap.GetHeight(centre[0], centre[1]);
    RenderBody(height, cls.cast != UNIT_KNIGHT && cls.cast != UNIT_UNDEAD && !cls.machine && !cls.ship);
}
