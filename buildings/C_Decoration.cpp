// Decorations: footprints by subtype, animation, gates, torches and the fountain.
#include "buildings/C_Decoration.h"

#include "buildings/C_BuildingPlacement.h"
#include "effects/C_Particles.h"
#include "engine/C_3DObject.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_SaveGame.h"

#include <cstring>

namespace
{
// Covers subtypes first through last inclusive. The mask has width times height characters, with x
// changing fastest.
struct TShapeRow
{
    int first, last, width, height;
    const char* mask;
};

// Footprints of the classes whose shapes are not in the placement tables.
constexpr TShapeRow BranchShapes[] = {{6, 6, 3, 1, "111"}, {7, 7, 3, 2, "100111"}, {8, 8, 2, 3, "101011"}};
constexpr TShapeRow RuinsShapes[] = {{11, 11, 5, 6, "111110000110001111111000000011"},
                                     {12, 12, 5, 4, "10001100011100100001"},
                                     {13, 13, 3, 2, "100100"},
                                     {14, 14, 5, 3, "111110000101000"}};
constexpr TShapeRow StatueShapes[] = {{19, 20, 2, 2, "1111"}, {21, 21, 2, 5, "1111001111"}};
constexpr TShapeRow CaveEntranceShapes[] = {{39, 39, 4, 1, "1111"}, {40, 40, 1, 4, "1111"}};
constexpr TShapeRow AllyShapes[] = {{74, 74, 6, 2, "100001100001"}, {75, 75, 2, 6, "110000000011"}};

// Returns the first row whose range contains the subtype, or null when no row does.
template <size_t N> const TShapeRow* FindShape(const TShapeRow (&rows)[N], int subtype)
{
    for (const TShapeRow& row : rows)
        if (subtype >= row.first && subtype <= row.last) return &row;
    return nullptr;
}

// For the classes whose shapes come from the placement tables rather than the local ones.
void ShapeFromPlacement(int shapeClass, int subtype, int* w, int* h, const char** mask)
{
    *mask = GetDecorationFootprint(shapeClass, subtype, w, h);
}

// Only marks the stream as failed. The LoadClassData callers still return true, so
// CBuilding::LoadGame sees the failure through the stream's state.
void FailUnless(CSaveGame* stream, bool ok)
{
    if (!ok) stream->Fail(CSaveGame::StatusReadError);
}

// -1 means no emitter; any other value must lie in 0..65535, the same range CBuilding::LoadGame
// accepts for fire points.
bool ValidParticle(int32_t index)
{
    return index == -1 || (index >= 0 && index < 65536);
}

// The index is reset to -1, so a second call does nothing.
void FreeEmitter(int32_t& index)
{
    if (index != -1) Particles.FreeParticle(index, false);
    index = -1;
}
} // namespace

// ---- Creation -----------------------------------------------------------------------------------

CBuilding* CreateDecoration(int subtype, bool warn)
{
    // The decoration class and model are chosen by subtype. Plain decorations use the subtype plus
    // 266 as their model, for example subtype 2 gives 268. Subtype 31 uses the subtype plus 259,
    // giving 290. Subtypes with no branch, such as 24 to 26, return null.
    CDecoration* decoration = nullptr;
    const uint32_t s = static_cast<uint32_t>(subtype);
    if (subtype == 1)
        decoration = new CDecorationMill();
    else if ((subtype >= 2 && subtype <= 5) || subtype == 9 || subtype == 10 || (subtype >= 15 && subtype <= 18) ||
             subtype == 22 || subtype == 23)
        decoration = new CDecoration(subtype, s + 266, "Decoration");
    else if (subtype >= 6 && subtype <= 8)
        decoration = new CDecorationBranch(subtype);
    else if (subtype >= 11 && subtype <= 14)
        decoration = new CDecorationRuins(subtype);
    else if (subtype >= 19 && subtype <= 21)
        decoration = new CDecorationStatue(subtype);
    else if (subtype >= 27 && subtype <= 30)
        decoration = new CDecorationGrave(subtype);
    else if (subtype == 31)
        decoration = new CDecoration(subtype, s + 259, "Decoration");
    else if ((subtype >= 32 && subtype <= 36) || (subtype >= 76 && subtype <= 79))
        decoration = new CDecorationTorch(subtype);
    else if (subtype == 37 || subtype == 38)
        decoration = new CDecorationGate(subtype);
    else if (subtype == 39 || subtype == 40)
        decoration = new CDecorationCaveEntrance(subtype);
    else if (subtype >= 41 && subtype <= 69)
        decoration = new CDecorationCaveWall(subtype);
    else if (subtype == 70)
        decoration = new CDecorationFountain();
    else if (subtype == 71)
        decoration = new CDecoration(subtype, 337, "Decoration");
    else if (subtype == 72 || subtype == 73)
        decoration = new CDecorationColumn(subtype);
    else if (subtype == 74 || subtype == 75)
        decoration = new CDecorationAlly(subtype);
    // An unknown subtype is logged only when warn is set, and null is returned either way.
    if (!decoration)
    {
        if (warn) LogAssert("#DEBUG: Building factory: Unknown decoration type", __LINE__, "C_Player_Factory");
        return nullptr;
    }
    // Decorations stand complete from the start.
    decoration->buildProgress = 100.0f;
    // The object comes from new and is handed back as a CBuilding.
    return decoration;
}

// ---- CDecoration --------------------------------------------------------------------------------

CDecoration::CDecoration(int decorationSubtype, uint32_t decorationModel, const char* name)
    : CBuilding(-1, -1, -1), subtype(decorationSubtype), className(name)
{
    // The model is set after the base constructor, because CBuilding's constructor does not take
    // one.
    model = decorationModel;
}

// The mask pointer is stored, not copied, so the string must outlive the decoration.
void CDecoration::SetFootprint(int w, int h, const char* footprintMask)
{
    width = w;
    height = h;
    mask = footprintMask;
}

// The index is row times width plus column. For example, in a 3-wide footprint, block (2, 1) is
// character 5. Coordinates outside the footprint give false.
bool CDecoration::IsFootprintBlockSet(int fx, int fy)
{
    const int w = GetWidth(), h = GetHeight();
    if (fx < 0 || fy < 0 || fx >= w || fy >= h) return false;
    const char* m = GetFootprintMask();
    const size_t at = static_cast<size_t>(fy * w + fx);
    // The length check makes a mask shorter than width times height report its missing blocks as
    // unset instead of reading past the string.
    return at < std::strlen(m) && m[at] == '1';
}

// Gives the index of the model's last frame, or 0 when there is no object or only one frame.
int CDecoration::LastFrame()
{
    C3DObject* object = Get3DObject();
    return object && object->frameCount > 1 ? object->frameCount - 1 : 0;
}

void CDecoration::GetDebrisPair(int* stones, int* woods)
{
    *stones = 0;
    *woods = 0;
}

// Chooses a sound by hit kind, and adds one more sound when the decoration is no longer alive
// after the hit.
void CDecoration::OnHitEffect(int kind)
{
    switch (kind)
    {
    case 1: PlaySound(165, 4, false); break;
    case 2:
    case 3: PlaySound(169, 4, false); break;
    case 4:
    case 9: PlaySound(173, 4, false); break;
    case 6: PlaySound(177, 2, false); break;
    case 7:
    case 8: PlaySound(179, 1, false); break;
    default: break;
    }
    if (!IsAlive()) PlaySound(180, 4, false);
}

// A speed of 0 leaves the frame unchanged. Otherwise the frame advances by ticks times speed. Once
// it passes the frame count with stopFlag at 0, the animation stops on the last frame. A nonzero
// stopFlag lets it run on past the end.
bool CDecoration::Animate(int ticks)
{
    if (animSpeed == 0.0f) return true;
    animFrame += static_cast<float>(ticks) * animSpeed;
    C3DObject* object = Get3DObject();
    const int frames = object ? object->frameCount : 1;
    if (animFrame >= static_cast<float>(frames) && !stopFlag)
    {
        animFrame = static_cast<float>(frames > 0 ? frames - 1 : 0);
        animSpeed = 0.0f;
    }
    return true;
}

void CDecoration::Activate(int state)
{
    // Subtype 31 opens only once: it switches to model 300 and plays from its current frame.
    if (subtype == 31 && state == 1)
    {
        animSpeed = 1.0f;
        stopFlag = 0;
        model = 300;
        PlaySound(254, 1, false);
        // A glitter of sparks round the opened chest.
        const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        const float ground = TheMap.GetHeight(cx, cy);
        for (int i = 0; i < 30; i++)
        {
            const float dx = static_cast<float>(RandomInt(100) - 50) * 0.01f;
            const float dy = static_cast<float>(RandomInt(100) - 50) * 0.01f;
            Particles.AddHeal(0, cx + dx, ground + static_cast<float>(RandomInt(30)), cy + dy, 8.0f);
        }
    }
    else if (subtype == 71 && (state == 1 || state == 2))
    {
        // Subtype 71 plays forward for state 1 and backward for state 2.
        animSpeed = state == 1 ? 1.0f : -1.0f;
        stopFlag = 0;
        PlaySound(253, 1, false);
    }
}

// The record holds the subtype, the speed and the flag, and LoadClassData reads them in that
// order.
void CDecoration::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(subtype);
    stream->WriteFloat(animSpeed);
    stream->WriteUInt8(stopFlag);
}

bool CDecoration::LoadClassData(CSaveGame* stream)
{
    const int32_t saved = stream->ReadInt32();
    animSpeed = stream->ReadFloat();
    stopFlag = stream->ReadUInt8();
    // The saved subtype must match the one this object was built with, the flag must be 0 or 1,
    // and the speed must not be NaN (NaN is the only value unequal to itself).
    FailUnless(stream, saved == subtype && stopFlag <= 1 && animSpeed == animSpeed);
    return true;
}

// ---- Mill ---------------------------------------------------------------------------------------

CDecorationMill::CDecorationMill() : CDecoration(1, 266, "Mill")
{
    // The mask is 5 by 6, that is 30 characters.
    SetFootprint(5, 6, "111000110111110111000010001000");
}

void CDecorationMill::GetDebrisPair(int* stones, int* woods)
{
    *stones = 4;
    *woods = 1;
}

// Ignores animSpeed and stopFlag, moving on half a frame per tick with no clamp.
bool CDecorationMill::Animate(int ticks)
{
    animFrame += 0.5f * static_cast<float>(ticks);
    return true;
}

// ---- Shapes that keep only their subtype ---------------------------------------------------------

CDecorationShape::CDecorationShape(int s, uint32_t m, const char* name, int debrisStones, int debrisWoods,
                                   int shadow, bool canPick)
    : CDecoration(s, m, name), stones(debrisStones), woods(debrisWoods), shadowKind(shadow), pickable(canPick)
{
    // Starts with an empty 0x0 footprint, which each derived constructor then replaces.
    SetFootprint(0, 0, "");
}

void CDecorationShape::GetDebrisPair(int* s, int* w)
{
    *s = stones;
    *w = woods;
}

void CDecorationShape::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(subtype);
}

// Only the subtype is stored, and it must match the constructed one.
bool CDecorationShape::LoadClassData(CSaveGame* stream)
{
    FailUnless(stream, stream->ReadInt32() == subtype);
    return true;
}

namespace
{
// The outputs stay as passed in when the subtype has no row, which leaves the macro's 0x0, ""
// defaults in place.
template <size_t N> void ApplyShape(const TShapeRow (&rows)[N], int subtype, int* w, int* h, const char** mask)
{
    if (const TShapeRow* row = FindShape(rows, subtype))
    {
        *w = row->width;
        *h = row->height;
        *mask = row->mask;
    }
}
} // namespace

// Defines the one-argument constructor of each shape class. The model is the subtype plus
// modelBase. The trailing arguments fill w, h and m, starting from 0, 0 and "", before
// SetFootprint. Example: CDecorationGrave with subtype 27 gets model 332.
#define DECORATION_SHAPE(Class, modelBase, name, stones, woods, shadow, pickable, ...)                           \
    Class::Class(int s)                                                                                          \
        : CDecorationShape(s, static_cast<uint32_t>(s + modelBase), name, stones, woods, shadow, pickable)      \
    {                                                                                                            \
        int w = 0, h = 0;                                                                                        \
        const char* m = "";                                                                                      \
        __VA_ARGS__;                                                                                             \
        SetFootprint(w, h, m);                                                                                   \
    }

// Example: a branch with subtype 6 gets model 272 and the 3x1 row from BranchShapes.
DECORATION_SHAPE(CDecorationBranch, 266, "Branch", 0, 2, 2, true, ApplyShape(BranchShapes, s, &w, &h, &m))
DECORATION_SHAPE(CDecorationRuins, 266, "Ruins", 4, 0, 2, true, ApplyShape(RuinsShapes, s, &w, &h, &m))
DECORATION_SHAPE(CDecorationStatue, 266, "Statue", 4, 0, 2, true, ApplyShape(StatueShapes, s, &w, &h, &m))
DECORATION_SHAPE(CDecorationGrave, 305, "Grave", 2, 0, 2, true, ShapeFromPlacement(DSC_GRAVE, s, &w, &h, &m))
DECORATION_SHAPE(CDecorationCaveEntrance, 262, "Cave entrance", 5, 0, 2, true,
                 ApplyShape(CaveEntranceShapes, s, &w, &h, &m))
DECORATION_SHAPE(CDecorationCaveWall, 262, "CaveWall", 5, 0, 1, false,
                 ShapeFromPlacement(DSC_CAVEWALL, s, &w, &h, &m))
DECORATION_SHAPE(CDecorationColumn, 266, "Column", 4, 0, 2, true, ShapeFromPlacement(DSC_COLUMN, s, &w, &h, &m))
DECORATION_SHAPE(CDecorationAlly, 266, "Ally", 4, 0, 2, true, ApplyShape(AllyShapes, s, &w, &h, &m))

// ---- Torch --------------------------------------------------------------------------------------

CDecorationTorch::CDecorationTorch(int s)
    : CDecoration(s, static_cast<uint32_t>(s >= 76 ? s + 266 : s + 259), "Torch")
{
    int w = 0, h = 0;
    // For example, subtype 32 gets model 291, and subtype 76 gets 342.
    const char* m = GetDecorationFootprint(DSC_TORCH, s, &w, &h);
    SetFootprint(w, h, m);
}

void CDecorationTorch::GetDebrisPair(int* stones, int* woods)
{
    *stones = 0;
    *woods = 0;
}

// Any earlier emitter is freed first, so restarting the effects never leaves two flames running.
void CDecorationTorch::StartEffects()
{
    FreeEmitter(fireParticle);
    fireParticle = StartTorchFlame(subtype, x, y);
}

void CDecorationTorch::OnDestroyed()
{
    FreeEmitter(fireParticle);
}

void CDecorationTorch::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(subtype);
    stream->WriteInt32(fireParticle);
}

// The particle index is restored from the record rather than started anew, and it must be -1 or in
// range.
bool CDecorationTorch::LoadClassData(CSaveGame* stream)
{
    const int32_t saved = stream->ReadInt32();
    fireParticle = stream->ReadInt32();
    FailUnless(stream, saved == subtype && ValidParticle(fireParticle));
    return true;
}

// ---- Gate ---------------------------------------------------------------------------------------

CDecorationGate::CDecorationGate(int s) : CDecoration(s, s == 37 ? 296u : 298u, "Gate")
{
    if (s == 37)
        SetFootprint(5, 1, "11111");
    else
        SetFootprint(1, 5, "11111");
}

void CDecorationGate::GetDebrisPair(int* stones, int* woods)
{
    *stones = 4;
    *woods = 1;
}

// Sets the whole width-by-height rectangle, not just the mask's blocks, and skips blocks that are
// off the map.
void CDecorationGate::SetBlocked(uint8_t blocked)
{
    for (int i = 0; i < GetWidth(); i++)
        for (int j = 0; j < GetHeight(); j++)
            if (TheMap.IsOnMap(x + i, y + j)) TheMap.Block(x + i, y + j).blocked = blocked;
}

bool CDecorationGate::Animate(int ticks)
{
    // Opening moves forward one frame per tick up to the last frame, then becomes still and plays
    // the sound.
    if (gateState == 1)
    {
        const float last = static_cast<float>(LastFrame());
        animFrame += static_cast<float>(ticks);
        if (animFrame >= last)
        {
            animFrame = last;
            gateState = 0;
            PlaySound(253, 1, false);
        }
    }
    else if (gateState == 2)
    {
        // Closing moves back to frame 0, then becomes still.
        animFrame -= static_cast<float>(ticks);
        if (animFrame <= 0.0f)
        {
            animFrame = 0.0f;
            gateState = 0;
        }
    }
    return true;
}

void CDecorationGate::Activate(int state)
{
    // State 1 opens the gate and frees the blocks at once. State 2 closes it by running the open
    // model backward from its last frame. States 3 and 4 do the same without animating.
    switch (state)
    {
    case 1:
        gateState = 1;
        model = OpenModel();
        animFrame = 0.0f;
        PlaySound(253, 1, false);
        SetBlocked(0);
        break;
    case 2:
    {
        gateState = 2;
        model = OpenModel();
        animFrame = static_cast<float>(LastFrame());
        PlaySound(253, 1, false);
        for (int i = 0; i < GetWidth(); i++)
            for (int j = 0; j < GetHeight(); j++)
            {
                if (!TheMap.IsOnMap(x + i, y + j)) continue;
                TMapBlock& block = TheMap.Block(x + i, y + j);
                // Anything alive inside the rectangle is hit before the blocks are marked as
                // blocked.
                if (block.unit && block.unit->IsAlive()) block.unit->Hit(nullptr, 500, 1, 0);
                if (block.building && block.building->IsAlive()) block.building->Hit(nullptr, 10000, 6, 0);
            }
        SetBlocked(1);
        break;
    }
    case 3:
        // Reuses the opening for its sound and unblocking, then jumps straight to the open end and
        // makes the gate still.
        Activate(1);
        gateState = 0;
        model = OpenModel();
        animFrame = static_cast<float>(LastFrame());
        break;
    case 4:
        // Reuses the closing, which also hits any occupants and blocks the map, then shows the
        // closed model at frame 0 and makes the gate still.
        Activate(2);
        gateState = 0;
        model = ClosedModel();
        animFrame = 0.0f;
        break;
    default: break;
    }
}

void CDecorationGate::SaveClassData(CSaveGame* stream)
{
    stream->WriteInt32(subtype);
    stream->WriteInt32(gateState);
}

bool CDecorationGate::LoadClassData(CSaveGame* stream)
{
    const int32_t saved = stream->ReadInt32();
    gateState = stream->ReadInt32();
    // The gate state must be one of the three values Animate handles.
    FailUnless(stream, saved == subtype && gateState >= 0 && gateState <= 2);
    return true;
}

// ---- Fountain -----------------------------------------------------------------------------------

CDecorationFountain::CDecorationFountain() : CDecoration(70, 336, "Fountain")
{
    SetFootprint(2, 2, "1111");
}

void CDecorationFountain::GetDebrisPair(int* stones, int* woods)
{
    *stones = 4;
    *woods = 0;
}

void CDecorationFountain::StartEffects()
{
    FreeEmitter(waterParticle);
    // The emitter sits at the corner shared by all four footprint blocks.
    const float fx = static_cast<float>(x + 1), fy = static_cast<float>(y + 1);
    waterParticle = Particles.AddFountainWater(0, fx, TheMap.GetHeight(fx, fy) + 75.44f, fy);
}

void CDecorationFountain::OnDestroyed()
{
    FreeEmitter(waterParticle);
}

void CDecorationFountain::SaveClassData(CSaveGame* stream)
{
    // Only the particle is stored, because the subtype is always 70.
    stream->WriteInt32(waterParticle);
}

bool CDecorationFountain::LoadClassData(CSaveGame* stream)
{
    waterParticle = stream->ReadInt32();
    FailUnless(stream, ValidParticle(waterParticle));
    return true;
}
