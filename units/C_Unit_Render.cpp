// Drawing a unit: its model at the drawn position, the selection circle and the shadow under it.
#include "units/C_Unit.h"

#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "world/C_GameMap.h"

#include <cmath>

using namespace plat;

namespace
{
// Pi over 180. It turns shownDirection, which is in degrees, into radians for cos and sin.
constexpr float DegToRad = 0.017453292f;
// Indices into MarkerTextures: the small circle for size-1 units, the big circle for larger ones,
// and the shadow.
constexpr int CircleSlot = 0;
constexpr int BigCircleSlot = 1;
constexpr int ShadowSlot = 2;

// Gives null while MarkerTextures is unset, and LayOnGround then draws nothing.
CTexture* Marker(int slot)
{
    return MarkerTextures ? &MarkerTextures[slot] : nullptr;
}

// Gives a 24-bit RGB value with no alpha, which the caller ORs in. Any colour outside 1 to 4 gives
// 0.
uint32_t CircleColour(int colour)
{
    switch (colour)
    {
    case 1: return 0xFFFFFF;
    case 2: return 0xFFFF00;
    case 3: return 0x00FF00;
    case 4: return 0xFF0000;
    default: return 0x000000;
    }
}
} // namespace

// Maps energy to a damage look: below 5 gives 2, below 25 gives 4, below 50 gives 8, and 50 or
// more gives 0. For example, 30 gives 8. A NaN fails every test and gives 0.
int UnitDamageStep(float energy)
{
    if (energy < 5.0f) return 2;
    if (energy < 25.0f) return 4;
    if (energy < 50.0f) return 8;
    return 0;
}

// The unit step doubled, so the results are 4, 8, 16 or 0.
int MountedDamageStep(float energy) { return UnitDamageStep(energy) * 2; }

void CUnit::RenderBody(float height, bool damageLook)
{
    // Starving counts against energy. For example, energy 40 with starving 20 gives 20, which
    // yields step 4.
    RenderBodyWithStep(height, damageLook ? UnitDamageStep(energy - starving) : 0, 0.0f, 0.0f);
}

void CUnit::RenderBodyWithStep(float height, int damageStep, float pitch, float roll)
{
    // With no object or no faces, nothing is drawn and drawnPosition keeps its old value.
    C3DObject* object = Get3DObject();
    if (!object || object->faceCount == 0) return;
    // A model reporting zero frames is treated as having one, so the modulo below never divides by
    // zero.
    const int frames = object->frameCount > 0 ? object->frameCount : 1;
    // Negative frames clamp to 0, fractions truncate, and the result wraps. For example, frame
    // 13.7 with 10 frames shows frame 3.
    const int shownFrame = static_cast<int>(frame > 0.0f ? frame : 0.0f) % frames;
    const float a = static_cast<float>(shownDirection) * DegToRad;
    const float c = std::cos(a), s = std::sin(a);
    // A row-major yaw rotation about the vertical axis, from shownDirection.
    float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    if (pitch != 0.0f || roll != 0.0f)
    {
        // Yaw after the tilt: pitch about the sideways axis, roll about the forward axis.
        const float cp = std::cos(pitch), sp = std::sin(pitch), cr = std::cos(roll), sr = std::sin(roll);
        const float t[9] = {cr, sr, 0, -sr * cp, cr * cp, sp, sr * sp, -cr * sp, cp};
        float r[9];
        // r = t × m, with the tilt matrix on the left. The product then replaces m, so both
        // renderer paths below get the combined matrix.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                r[i * 3 + j] = t[i * 3] * m[j] + t[i * 3 + 1] * m[3 + j] + t[i * 3 + 2] * m[6 + j];
        for (int i = 0; i < 9; i++)
            m[i] = r[i];
    }
    // drawnPosition is refreshed on every draw, and it is also written to saved games.
    TheMap.MapToScreenAtHeight(centre[0], centre[1], height, drawnPosition);
    const int scheme = GetColourScheme();
    // A colour scheme outside 0 to 7 falls back to slot 0.
    object->currentSlot = scheme >= 0 && scheme < 8 ? scheme : 0;
    object->damageStep = damageStep;
    if (Config.UseHWTnL)
    {
        object->SetHWTNLTransform(shownFrame, drawnPosition[0], drawnPosition[1], drawnPosition[2], m,
                                  TheMap.viewRotation);
        object->RenderVXBuffer(shownFrame);
    }
    else
    {
        object->SetTransform(shownFrame, m, TheMap.viewRotation);
        object->Render(drawnPosition[0], drawnPosition[1], drawnPosition[2]);
    }
    // Resets the step so it does not stay on the object for whatever draws it next.
    object->damageStep = 0;
}

// A texture laid over the blocks around the unit, following the ground at every block corner.
void CUnit::LayOnGround(CTexture* texture, uint32_t colour, const char* const* tags)
{
    // Draws nothing for an unplaced unit or a missing texture.
    if (!placed || !texture) return;
    const int size = GetSize();
    // The footprint plus a ring of one block around it. For example, size 1 gives 3×3 blocks, r =
    // 0.6 and span = 1.2.
    const int n = size + 2;
    const float r = static_cast<float>(size) * 0.5f + 0.1f;
    // The texture square is centred on the unit. For example, with a centre of 10.5, left is 9.9,
    // and block corner 10 gets u = 0.1 / 1.2 ≈ 0.083.
    const float left = centre[0] - r, top = centre[1] - r, span = 2.0f * r;
    // Blending goes on and depth writes go off for the overlay, and both are restored in reverse
    // order after Show3d. The tags label each state change.
    SetRenderStateChecked(tags[0], D3DRS_ALPHABLENDENABLE, 1);
    SetRenderStateChecked(tags[1], D3DRS_ZWRITEENABLE, 0);
    texture->SetAsCurrent(0);
    // Reserves six vertices for every block in the n×n square, including blocks skipped below as
    // off the map.
    TheVXBuffer.Begin3d(n * n * 6);
    static const int cdx[4] = {0, 1, 1, 0}, cdy[4] = {0, 0, 1, 1};
    static const int split[6] = {0, 1, 3, 1, 2, 3}, plain[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
        {
            const int bx = blockX - 1 + i, by = blockY - 1 + j;
            // Blocks outside the map add no triangles.
            if (bx < 0 || by < 0 || bx >= TheMap.width || by >= TheMap.height) continue;
            float pos[4][3], u[4], v[4];
            for (int k = 0; k < 4; k++)
            {
                // Corner order is (0,0), (1,0), (1,1), (0,1), which both triangle tables index.
                const float cx = static_cast<float>(bx + cdx[k]), cy = static_cast<float>(by + cdy[k]);
                TheMap.MapToScreen(cx, cy, 0, pos[k]);
                u[k] = (cx - left) / span;
                v[k] = (cy - top) / span;
            }
            // Chooses the same diagonal as the block: split uses corners 1–3 and plain uses 0–2,
            // so the overlay folds where the ground folds.
            const int* tri = TheMap.Block(bx, by).splitDiagonal ? split : plain;
            for (int t = 0; t < 6; t++)
            {
                const int k = tri[t];
                TheVXBuffer.Add3d(pos[k][0], pos[k][1], pos[k][2], colour, u[k], v[k]);
            }
        }
    TheVXBuffer.Show3d();
    SetRenderStateChecked(tags[2], D3DRS_ZWRITEENABLE, 1);
    SetRenderStateChecked(tags[3], D3DRS_ALPHABLENDENABLE, 0);
}

void CUnit::RenderSelectionCircle(int colour)
{
    static const char* const tags[4] = {"CUnit::RenderSelectionCircle/1", "CUnit::RenderSelectionCircle/2",
                                        "CUnit::RenderSelectionCircle/3", "CUnit::RenderSelectionCircle/4"};
    // Units larger than one block get the big circle, and the alpha byte is forced to 0xFF.
    LayOnGround(Marker(GetSize() > 1 ? BigCircleSlot : CircleSlot), 0xFF000000u | CircleColour(colour), tags);
}

void CUnit::RenderShadow()
{
    static const char* const tags[4] = {"CUnit::RenderShadow/1", "CUnit::RenderShadow/2", "CUnit::RenderShadow/3",
                                        "CUnit::RenderShadow/4"};
    // Drawn with a full white, opaque vertex colour.
    LayOnGround(Marker(ShadowSlot), 0xFFFFFFFFu, tags);
}
