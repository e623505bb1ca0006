// Drawing the players' buildings: stage or final model in the owner's colours, the winter cover,
// flags and moving parts; tilted wall pieces; the trap and its ground patch.
#include "buildings/C_Build_Alchemy.h"
#include "buildings/C_Build_Keep.h"
#include "buildings/C_Build_Trap.h"
#include "buildings/C_Build_Wall.h"
#include "buildings/C_BuildingRender.h"

#include "engine/C_3DObject.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "ui/C_CtrlGame.h"
#include "world/C_GameMap.h"

#include <algorithm>
#include <cmath>

using namespace plat;

namespace
{
// Model slots of the flag and of the alchemy vane, and the marker texture slot used for the trap's
// grid.
constexpr unsigned FlagModel = 233;
constexpr unsigned PropellerModel = 235;
constexpr int GridTextureSlot = 3;
// The second flag of a pair waves a few frames behind the first.
constexpr float SecondFlagShift = 3.0f;

// Up to two flag spots for one cast; count says how many entries of at are used.
struct TFlagPlaces
{
    int cast;
    int count;
    float at[2][3]; // dx, height, dy
};

// Casts not listed draw no flags.
const TFlagPlaces FlagPlaces[] = {
    {BC_BARRACKS, 2, {{0.8f, 70.0f, 5.4f}, {4.1f, 70.0f, 5.4f}}},
    {BC_CASTLE, 2, {{0.8f, 101.0f, 5.9f}, {6.1f, 101.0f, 5.9f}}},
    {BC_TOWER, 1, {{1.0f, 148.0f, 1.0f}, {}}},
    {BC_KEEP, 1, {{1.0f, 92.0f, 1.0f}, {}}},
};

// Indexed by wall shape 0 to 2.
const int WallWinterModels[3] = {198, 188, 193};

} // namespace

// ---- The shared scheme ---------------------------------------------------------------------------

float CPlayerBuilding::PrepareModel(C3DObject* object)
{
    // Brightness is read before the owner-9 pulse replaces it, so the winter cover and the parts
    // get the ordinary value.
    const float light = object->brightness;
    if (owner == 9) object->brightness = PulseValue.load();
    object->currentSlot = GetOwnerColourScheme();
    return light;
}

void CPlayerBuilding::PlaceModel(float sink, float dx, float dy)
{
    // A sink of 0 places the model flat on its spot. Otherwise it shakes by 0.02 blocks and sinks
    // by sinkDepth × sink, e.g. 300 × 0.5 = 150 down.
    float px = static_cast<float>(x) + dx, py = static_cast<float>(y) + dy, lift = 0.0f;
    if (sink != 0.0f)
    {
        px += 0.02f * std::sin(500.0f * sink);
        py += 0.02f * std::cos(500.0f * sink);
        lift = -info->sinkDepth * sink;
    }
    // The result goes into the member position, which HitTestScreen and IntersectsScreenRect read
    // later, so they test the placement from the last draw.
    TheMap.MapToScreen(px, py, lift, position);
}

void CPlayerBuilding::RenderWinterCover(float light, float shearA, float shearB)
{
    // The cover appears only for map theme 1 on complete buildings; a GetWinterModel below 0 turns
    // it off.
    if (TheMap.theme != 1 || !IsComplete()) return;
    const int slot = GetWinterModel();
    if (slot < 0) return;
    C3DObject* winter = ModelSlot(static_cast<unsigned>(slot));
    if (!winter) return;
    // One-texture meshes: their texture index stays as loaded.
    winter->brightness = light;
    const int frame = ModelFrame(winter, animFrame);
    // The shear is passed through, so a tilted wall's cover leans with its body.
    if (shearA != 0.0f || shearB != 0.0f)
        DrawModelSheared(winter, frame, position, shearA, shearB);
    else
        DrawModel(winter, frame, position, nullptr);
}

void CPlayerBuilding::RenderParts(float sink, float light)
{
    // No flags or parts while sinking or under construction.
    if (sink != 0.0f || !IsComplete()) return;
    const TFlagPlaces* places = nullptr;
    // There is no break, so a later entry with the same cast would win.
    for (const TFlagPlaces& p : FlagPlaces)
        if (p.cast == info->cast) places = &p;
    C3DObject* flag = ModelSlot(FlagModel);
    if (!places || !flag) return;
    for (int k = 0; k < places->count; k++)
    {
        const float* at = places->at[k];
        float p[3];
        TheMap.MapToScreen(static_cast<float>(x) + at[0], static_cast<float>(y) + at[2], at[1], p);
        flag->brightness = light;
        flag->currentSlot = GetOwnerColourScheme();
        // The second flag uses an animation frame SecondFlagShift further on, so the pair does not
        // wave in step.
        DrawModel(flag, ModelFrame(flag, animFrame + (k ? SecondFlagShift : 0.0f)), p, nullptr);
    }
}

void CPlayerBuilding::Render(float sink)
{
    C3DObject* object = Get3DObject();
    if (!object) return;
    // Order matters: the brightness is read first, then PlaceModel fills position, and the body,
    // the cover and the parts all reuse both.
    const float light = PrepareModel(object);
    PlaceModel(sink, 0.0f, 0.0f);
    DrawModel(object, ModelFrame(object, animFrame), position, nullptr);
    RenderWinterCover(light, 0.0f, 0.0f);
    RenderParts(sink, light);
}

float CPlayerBuilding::HitTestScreen(int sx, int sy)
{
    C3DObject* object = Get3DObject();
    // Returns the depth position[2] on the first box under the point. It returns -1 for no hit or
    // for a model without faces.
    if (!object || object->faceCount == 0) return -1.0f;
    for (int box = 0; box < object->boxCount; box++)
        if (object->HitTest(position[0], position[1], position[2], box, sx, sy)) return position[2];
    return -1.0f;
}

bool CPlayerBuilding::IntersectsScreenRect(int x0, int y0, int x1, int y1)
{
    C3DObject* object = Get3DObject();
    if (!object || object->faceCount == 0) return false;
    // The corners are put in order, so a rectangle dragged in any direction works.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    for (int box = 0; box < object->boxCount; box++)
    {
        int lo[2], hi[2];
        object->GetScreenRect(position[0], position[1], position[2], box, lo, hi);
        // Overlap test with inclusive edges on both axes.
        if (lo[0] <= x1 && hi[0] >= x0 && lo[1] <= y1 && hi[1] >= y0) return true;
    }
    return false;
}

// ---- Classes with drawings of their own ----------------------------------------------------------

void CBuildingKeep::Render(float sink)
{
    // The upgrade shows as soon as the research ends.
    UpdateStrongholdState();
    CPlayerBuilding::Render(sink);
}

void CBuildingAlchemy::RenderParts(float sink, float light)
{
    // The flags come first; the vane below is also drawn while sinking, while the base flags are
    // not.
    CPlayerBuilding::RenderParts(sink, light);
    if (!IsComplete()) return;
    C3DObject* vane = ModelSlot(PropellerModel);
    if (!vane) return;
    // Sinks and shakes with the body; turns a degree per frame of the animation about the vertical.
    float px = static_cast<float>(x) + 0.42f, py = static_cast<float>(y) + 5.03f, lift = 97.81f;
    if (sink != 0.0f)
    {
        px += 0.02f * std::sin(500.0f * sink);
        py += 0.02f * std::cos(500.0f * sink);
        lift -= info->sinkDepth * sink;
    }
    float p[3], m[9];
    TheMap.MapToScreen(px, py, lift, p);
    // Turns about the vertical by animFrame; the mesh frame stays fixed at 0.
    BuildRotationMatrix(0.0f, animFrame, 0.0f, m);
    vane->brightness = light;
    DrawModel(vane, ModelFrame(vane, 0.0f), p, m);
}

// A shape outside 0 to 2 uses the first entry.
int CBuildingWall::GetWinterModel() { return WallWinterModels[shape >= 0 && shape <= 2 ? shape : 0]; }

void CBuildingWall::Render(float sink)
{
    C3DObject* object = Get3DObject();
    if (!object) return;
    const float light = PrepareModel(object);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float a = 0.0f, b = 0.0f;
    if (shape == 1)
    {
        // Shape 1 tilts by the height difference across x at the block's middle, scaled by 1/32.
        // Heights 40 and 8 give 32 × 0.03125 = 1.0. The piece is placed half a block into y.
        tilt = (TheMap.GetHeight(fx + 1.0f, fy + 0.5f) - TheMap.GetHeight(fx, fy + 0.5f)) * 0.03125f;
        a = tilt;
        PlaceModel(sink, 0.0f, 0.5f);
    }
    else if (shape == 2)
    {
        // Shape 2 does the same across y and is placed half a block into x.
        tilt = (TheMap.GetHeight(fx + 0.5f, fy + 1.0f) - TheMap.GetHeight(fx + 0.5f, fy)) * 0.03125f;
        b = tilt;
        PlaceModel(sink, 0.5f, 0.0f);
    }
    else
        PlaceModel(sink, 0.0f, 0.0f);
    const int frame = ModelFrame(object, animFrame);
    // Only tilted shapes use the sheared draw; shape 0 and others draw plainly.
    if (shape == 1 || shape == 2)
        DrawModelSheared(object, frame, position, a, b);
    else
        DrawModel(object, frame, position, nullptr);
    RenderWinterCover(light, a, b);
}

void CBuildingTrap::Render(float sink)
{
    // A sinking trap is not drawn at all.
    if (sink != 0.0f) return;
    C3DObject* object = Get3DObject();
    if (!object) return;
    const float light = PrepareModel(object);
    PlaceModel(0.0f, 0.0f, 0.0f);
    DrawModel(object, ModelFrame(object, animFrame), position, nullptr);
    // The patch needs a block on the map, because Block(x, y) is read below.
    if (!TheMap.IsOnMap(x, y)) return;

    // The grid patch over the block, split along its diagonal.
    SetRenderStateChecked("CBuildingTrap::Render/1", D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Without marker textures the texture stage is unbound, so the patch draws untextured.
    if (MarkerTextures)
        MarkerTextures[GridTextureSlot].SetAsCurrent(0);
    else if (D3DDevice)
        D3DDevice->SetTexture(0, nullptr);
    // The brightness becomes an opaque grey: a light of 0.5 gives 127, i.e. 0xFF7F7F7F.
    const int grey = std::clamp(static_cast<int>(light * 255.0f), 0, 255);
    const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(grey * 0x010101);
    // Corners in order (0,0), (1,0), (1,1), (0,1); the UVs cover 0.61 × 0.64 of the texture.
    static const int cdx[4] = {0, 1, 1, 0}, cdy[4] = {0, 0, 1, 1};
    static const float cu[4] = {0.0f, 0.61f, 0.61f, 0.0f}, cv[4] = {0.0f, 0.0f, 0.64f, 0.64f};
    static const int split[6] = {0, 1, 3, 1, 2, 3}, plain[6] = {0, 1, 2, 0, 2, 3};
    float corner[4][3];
    for (int k = 0; k < 4; k++)
        TheMap.MapToScreen(static_cast<float>(x + cdx[k]), static_cast<float>(y + cdy[k]), 0.0f, corner[k]);
    // The two triangles follow the block's own split, along corners 1–3 or 0–2, so the patch lies
    // on the ground as it is cut.
    const int* tri = TheMap.Block(x, y).splitDiagonal ? split : plain;
    TheVXBuffer.Begin3d(6);
    for (int t = 0; t < 6; t++)
    {
        const int k = tri[t];
        TheVXBuffer.Add3d(corner[k][0], corner[k][1], corner[k][2], colour, cu[k], cv[k]);
    }
    TheVXBuffer.Show3d();
    SetRenderStateChecked("CBuildingTrap::Render/2", D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
}
