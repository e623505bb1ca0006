// Drawing the particles: the main pass, ground decals before the water, minimap markers, water
// flashes and the weather, and the primitives they share.
#include "effects/C_Particles.h"
#include "effects/C_Particles_Rules.h"

#include "buildings/C_Building.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <cmath>
#include <cstdio>

using namespace plat;
using ParticleRules::BuildingCastResource;
using ParticleRules::DegToRad;

namespace
{
// Degree-to-radian factor for sprite corners, kept apart from the DegToRad used for meshes.
constexpr float SpriteDegToRad = 0.017452778f;
// The MarkerTextures slot used as the ground shadow of stones, cannonballs and body parts.
constexpr int UnitShadowSlot = 2;

// Without a device nothing is bound; a null texture unbinds stage 0, and the call's result goes to
// ReportFatalD3DError with the tag.
void SetTexture(const char* tag, CTexture* texture)
{
    if (D3DDevice) ReportFatalD3DError(tag, D3DDevice->SetTexture(0, texture ? texture->texture : nullptr));
}

// An out-of-range local player index falls back to player 0, so Players is never indexed past
// PlayerCount.
int LocalIndex()
{
    return (LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount) ? LocalPlayerIndex : 0;
}

// The local player's fog level of a block; the passes use it as brightness out of 255 and skip
// blocks at 0 or less in several places.
int FogLevel(int x, int z)
{
    return Players[LocalIndex()].GetFogOfWarLevel(x, z);
}

// Null when the marker set is not loaded, and the ground mapping then draws untextured.
CTexture* UnitShadowTexture()
{
    return MarkerTextures ? &MarkerTextures[UnitShadowSlot] : nullptr;
}

// A texture of a set by a number read from a field; null when out of range.
CTexture* Pick(CTexture* set, int count, float value)
{
    // The value is truncated: 3.7 with count 4 picks entry 3, while 4.0, negatives and NaN give
    // null.
    if (!set || !(value >= 0) || value >= static_cast<float>(count)) return nullptr;
    return &set[static_cast<int>(value)];
}

// The 16-entry ramp of chimney smoke, fire to smoke.
const uint32_t ChimneyRamp[16] = {0xFBF2D9, 0xECC244, 0xE18625, 0xD95517, 0xB62D0D, 0x8C2B11, 0x512B17, 0x3D2C1F,
                                  0x2F2D22, 0x102010, 0x102010, 0x102010, 0x102010, 0x102010, 0x102010, 0x102010};
} // namespace

// The two corpse weights for a frame under the corpse-fray setting, each kept in [0, 1].
void CorpseFactors(float frame, int corpseFray, float* fresh, float* fade)
{
    // Setting 0 and any unlisted value use 300 and 300, setting 1 uses 800 and 800, and setting 2
    // uses 1000 and 2000.
    float t1 = 300, t2 = 300;
    if (corpseFray == 1) t1 = t2 = 800;
    if (corpseFray == 2)
    {
        t1 = 1000;
        t2 = 2000;
    }
    // fresh falls from 1 to 0 over t1 frames; fade holds 1 up to t2 and then falls over another
    // t1. Setting 2 at frame 2500 gives fresh 0 and fade 0.5.
    float a = frame < t1 ? 1.0f - frame / t1 : 0.0f;
    float b = frame <= t2 ? 1.0f : 1.0f - (frame - t2) / t1;
    *fresh = a < 0 ? 0 : (a > 1 ? 1 : a);
    *fade = b < 0 ? 0 : (b > 1 ? 1 : b);
}

// The arrow-shadow texture number for a heading; -1 outside 0..35.
int ArrowShadowNumber(float heading)
{
    // Non-finite or huge headings give -1.
    if (!(std::fabs(heading) < 1e6f)) return -1;
    // Adding 5 rounds to the nearest ten degrees: 123 becomes 12 and 357 wraps to 0. Only one wrap
    // is made, so headings of 715 or more give -1, as do headings below -5.
    int d = static_cast<int>(heading) + 5;
    if (d >= 360) d -= 360;
    if (d < 0) return -1;
    const int n = d / 10;
    return n <= 35 ? n : -1;
}

// Records not marked hidden are seen by everyone; hidden ones only where the local player sees
// their block.
bool CParticles::IsVisibleToLocalPlayer(int index)
{
    if (!IsLive(index)) return false;
    const TParticle& p = records[index];
    if (!p.hidden) return true;
    return Players[LocalIndex()].IsBlockVisible(SaturateToInt(p.x), SaturateToInt(p.z));
}

// ---- Primitives ---------------------------------------------------------------------------------

void CParticles::RenderSprite(CTexture* texture, float x, float y, float z, float size, float rotation,
                              uint32_t colour)
{
    // A billboard in view space: the four corners sit at distance size from the centre at rotation
    // + 225, 315, 45 and 135 degrees, giving a square of side size * sqrt 2.
    float view[3];
    TheMap.MapToScreenAtHeight(x, z, y, view);
    // Blending is on and depth writes are off for the draw; afterwards they are set to off and on,
    // whatever they were before.
    SetRenderStateChecked("CParticles::RenderSprite/1", D3DRS_ALPHABLENDENABLE, 1);
    SetRenderStateChecked("CParticles::RenderSprite/2", D3DRS_ZWRITEENABLE, 0);
    SetTexture("CParticles::RenderSprite", texture);
    float cx[4], cy[4];
    for (int k = 0; k < 4; k++)
    {
        const float a = (rotation + 225.0f + 90.0f * static_cast<float>(k)) * SpriteDegToRad;
        cx[k] = view[0] + size * std::sin(a);
        cy[k] = view[1] + size * std::cos(a);
    }
    static const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    static const int tri[6] = {0, 1, 2, 0, 2, 3};
    TheVXBuffer.Begin3d(6);
    for (int k : tri) TheVXBuffer.Add3d(cx[k], cy[k], view[2], colour, u[k], v[k]);
    TheVXBuffer.Show3d();
    SetRenderStateChecked("CParticles::RenderSprite/3", D3DRS_ALPHABLENDENABLE, 0);
    SetRenderStateChecked("CParticles::RenderSprite/4", D3DRS_ZWRITEENABLE, 1);
}

// Quads are batched in TheVXBuffer while the texture stays the same and there is room for capacity
// / 6 of them; a new texture or a full batch is flushed first.
void CParticles::QueueSprite(CTexture* texture, float x, float y, float z, float size, float rotation,
                              uint32_t colour)
{
    const int room = TheVXBuffer.capacity / 6;
    if (batchSprites > 0 && (texture != batchTexture || batchSprites >= room)) FlushSprites();
    // With no room for even one quad, nothing is queued.
    if (room <= 0) return;
    if (batchSprites == 0)
    {
        batchTexture = texture;
        // The buffer is opened for the whole batch at its first quad.
        TheVXBuffer.Begin3d(room * 6);
    }
    float view[3];
    TheMap.MapToScreenAtHeight(x, z, y, view);
    float cx[4], cy[4];
    for (int k = 0; k < 4; k++)
    {
        const float a = (rotation + 225.0f + 90.0f * static_cast<float>(k)) * SpriteDegToRad;
        cx[k] = view[0] + size * std::sin(a);
        cy[k] = view[1] + size * std::cos(a);
    }
    static const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    static const int tri[6] = {0, 1, 2, 0, 2, 3};
    for (int k : tri) TheVXBuffer.Add3d(cx[k], cy[k], view[2], colour, u[k], v[k]);
    // Until FlushSprites runs, the buffer holds this batch, so every other draw in a pass must
    // flush first.
    batchSprites++;
}

void CParticles::FlushSprites()
{
    if (batchSprites == 0) return;
    // Same states and tags as RenderSprite.
    SetRenderStateChecked("CParticles::RenderSprite/1", D3DRS_ALPHABLENDENABLE, 1);
    SetRenderStateChecked("CParticles::RenderSprite/2", D3DRS_ZWRITEENABLE, 0);
    SetTexture("CParticles::RenderSprite", batchTexture);
    TheVXBuffer.Show3d();
    SetRenderStateChecked("CParticles::RenderSprite/3", D3DRS_ALPHABLENDENABLE, 0);
    SetRenderStateChecked("CParticles::RenderSprite/4", D3DRS_ZWRITEENABLE, 1);
    batchSprites = 0;
    // The batch is emptied so the next QueueSprite starts a fresh one.
    batchTexture = nullptr;
}

void CParticles::Render2DSprite(CTexture* texture, float x, float y, float size, float rotation, uint32_t colour)
{
    SetRenderStateChecked("CParticles::Render2DSprite/1", D3DRS_ALPHABLENDENABLE, 1);
    SetRenderStateChecked("CParticles::Render2DSprite/2", D3DRS_ZWRITEENABLE, 0);
    SetTexture("CParticles::Render2DSprite", texture);
    float cx[4], cy[4];
    for (int k = 0; k < 4; k++)
    {
        const float a = (rotation + 225.0f + 90.0f * static_cast<float>(k)) * SpriteDegToRad;
        cx[k] = x + size * std::sin(a);
        cy[k] = y - size * std::cos(a); // screen y grows downwards
    }
    static const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    // Unlike the 3D sprites, four vertices are added rather than six.
    TheVXBuffer.Begin2d(4); // a fan: triangles 1-2-3 and 1-3-4
    for (int k = 0; k < 4; k++) TheVXBuffer.Add2d(cx[k], cy[k], colour, u[k], v[k]);
    TheVXBuffer.Show2d();
    SetRenderStateChecked("CParticles::Render2DSprite/3", D3DRS_ALPHABLENDENABLE, 0);
    SetRenderStateChecked("CParticles::Render2DSprite/4", D3DRS_ZWRITEENABLE, 1);
}

// The corners are laid out in the map plane at height y and projected one by one, so the quad lies
// flat on the map rather than facing the view; they go round at -90 degrees per step.
void CParticles::RenderGroundSprite(CTexture* texture, float x, float y, float z, float size, float rotation,
                                    uint32_t colour)
{
    SetRenderStateChecked("CParticles::RenderGroundSprite/1", D3DRS_ALPHABLENDENABLE, 1);
    SetRenderStateChecked("CParticles::RenderGroundSprite/2", D3DRS_ZWRITEENABLE, 0);
    // A null texture unbinds stage 0 instead.
    if (texture) texture->SetAsCurrent(0);
    else SetTexture("CParticles::RenderGroundSprite", nullptr);
    TheVXBuffer.Begin3d(6);
    float corner[4][3];
    for (int k = 0; k < 4; k++)
    {
        const float a = (rotation + 225.0f - 90.0f * static_cast<float>(k)) * SpriteDegToRad;
        TheMap.MapToScreenAtHeight(x + size * std::sin(a), z + size * std::cos(a), y, corner[k]);
    }
    static const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    static const int tri[6] = {0, 1, 2, 0, 2, 3};
    for (int k : tri) TheVXBuffer.Add3d(corner[k][0], corner[k][1], corner[k][2], colour, u[k], v[k]);
    TheVXBuffer.Show3d();
    SetRenderStateChecked("CParticles::RenderGroundSprite/3", D3DRS_ALPHABLENDENABLE, 0);
    SetRenderStateChecked("CParticles::RenderGroundSprite/4", D3DRS_ZWRITEENABLE, 1);
}

// Drapes the texture over the terrain as a grid of n by n blocks around the point, n = int(size) +
// 3, each block drawn from its four corner heights (surface heights, or height 0 for ground).
void CParticles::MapSpriteToTerrain(CTexture* texture, float x, float z, float size, uint32_t colour, bool surface)
{
    const char* const tags[2][4] = {{"CParticles::MapSpriteToGround/1", "CParticles::MapSpriteToGround/2",
                                     "CParticles::MapSpriteToGround/3", "CParticles::MapSpriteToGround/4"},
                                    {"CParticles::MapSpriteToSurface/1", "CParticles::MapSpriteToSurface/2",
                                     "CParticles::MapSpriteToSurface/3", "CParticles::MapSpriteToSurface/4"}};
    const char* const* tag = tags[surface ? 1 : 0];
    // Sizes and points read from a save are checked: nothing is drawn for a value out of range.
    if (!(size >= 0) || size > 256.0f || !(std::fabs(x) < 1e6f) || !(std::fabs(z) < 1e6f)) return;
    SetRenderStateChecked(tag[0], D3DRS_ALPHABLENDENABLE, 1);
    SetRenderStateChecked(tag[1], D3DRS_ZWRITEENABLE, 0);
    if (texture) texture->SetAsCurrent(0);
    else SetTexture(tag[0], nullptr);
    // Example: size 2 gives r = 1.1 and n = 5; at x = 10.5 the first column is int(9.4) - 1 = 8,
    // so blocks 8 to 12 are covered.
    const int n = static_cast<int>(size) + 3;
    TheVXBuffer.Begin3d(n * n * 6);
    const float r = size * 0.5f + 0.1f;
    const float left = x - r, top = z - r;
    const float width = (x + r) - (x - r), height = (z + r) - (z - r);
    if (width == 0)
        TheLog.Write(surface ? "#DEBUG: CParticles::MapSpriteToSurface width=0"
                             : "#DEBUG: CParticles::MapSpriteToGround width=0");
    if (height == 0)
        TheLog.Write(surface ? "#DEBUG: CParticles::MapSpriteToSurface height=0"
                             : "#DEBUG: CParticles::MapSpriteToGround height=0");
    // Texture coordinates map x - r to x + r onto 0 to 1, so corners beyond that span get
    // coordinates outside 0 to 1; a zero span is logged and divided by 1 instead.
    const float du = width != 0 ? width : 1.0f, dv = height != 0 ? height : 1.0f;
    const int x0 = static_cast<int>(x - r), z0 = static_cast<int>(z - r);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
        {
            const int bx = x0 + i - 1, bz = z0 + j - 1;
            // Blocks off the map are left out of the grid.
            if (bx < 0 || bz < 0 || bx >= TheMap.width || bz >= TheMap.height) continue;
            static const int cdx[4] = {0, 1, 1, 0}, cdz[4] = {0, 0, 1, 1};
            float pos[4][3], u[4], v[4];
            for (int k = 0; k < 4; k++)
            {
                const float cx = static_cast<float>(bx + cdx[k]), cz = static_cast<float>(bz + cdz[k]);
                if (surface)
                    TheMap.MapToScreenAtHeight(cx, cz, TheMap.GetSurfaceHeight(cx, cz), pos[k]);
                else
                    TheMap.MapToScreen(cx, cz, 0, pos[k]);
                u[k] = (cx - left) / du;
                v[k] = (cz - top) / dv;
            }
            // A-B-D, B-C-D along the flagged diagonal, else A-B-C, A-C-D.
            static const int split[6] = {0, 1, 3, 1, 2, 3}, plain[6] = {0, 1, 2, 0, 2, 3};
            const int* tri = TheMap.Block(bx, bz).splitDiagonal ? split : plain;
            for (int t = 0; t < 6; t++)
            {
                const int k = tri[t];
                TheVXBuffer.Add3d(pos[k][0], pos[k][1], pos[k][2], colour, u[k], v[k]);
            }
        }
    TheVXBuffer.Show3d();
    // States are put back in the reverse order they were set.
    SetRenderStateChecked(tag[2], D3DRS_ZWRITEENABLE, 1);
    SetRenderStateChecked(tag[3], D3DRS_ALPHABLENDENABLE, 0);
}

void CParticles::MapSpriteToGround(CTexture* texture, float x, float z, float size, uint32_t colour)
{
    MapSpriteToTerrain(texture, x, z, size, colour, false);
}

void CParticles::MapSpriteToSurface(CTexture* texture, float x, float z, float size, uint32_t colour)
{
    MapSpriteToTerrain(texture, x, z, size, colour, true);
}

// Missing or empty meshes are skipped.
void CParticles::DrawMesh(C3DObject* mesh, int frame, float x, float y, float z, float rx, float ry, float scale,
                          float light)
{
    if (!mesh || mesh->faceCount == 0) return;
    // Turn about x (pitch), then about the vertical (heading), scaled.
    const float cp = std::cos(rx * DegToRad), sp = std::sin(rx * DegToRad);
    const float ch = std::cos(ry * DegToRad), sh = std::sin(ry * DegToRad);
    // Row-major pitch and yaw matrices; m = pitch * yaw, with every entry scaled.
    const float pitch[9] = {1, 0, 0, 0, cp, sp, 0, -sp, cp};
    const float yaw[9] = {ch, 0, -sh, 0, 1, 0, sh, 0, ch};
    float m[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
        {
            float s = 0;
            for (int k = 0; k < 3; k++) s += pitch[i * 3 + k] * yaw[k * 3 + j];
            m[i * 3 + j] = s * scale;
        }
    float view[3];
    TheMap.MapToScreenAtHeight(x, z, y, view);
    // The brightness stays set on the mesh after the call.
    mesh->brightness = light;
    // With hardware transform the screen point and matrix go to SetHWTNLTransform; otherwise the
    // mesh is transformed in software and drawn at the screen point.
    if (Config.UseHWTnL)
    {
        mesh->SetHWTNLTransform(frame, view[0], view[1], view[2], m, TheMap.viewRotation);
        mesh->RenderVXBuffer(frame);
    }
    else
    {
        mesh->SetTransform(frame, m, TheMap.viewRotation);
        mesh->Render(view[0], view[1], view[2]);
    }
}

void CParticles::RenderShipWaveParticle(int index)
{
    if (!IsLive(index)) return;
    const TParticle& p = records[index];
    const int bx = SaturateToInt(p.x), bz = SaturateToInt(p.z);
    // Waves off the map, or on blocks with a fog level of 0 or less, are not drawn.
    if (!TheMap.IsOnMap(bx, bz)) return;
    const int level = FogLevel(bx, bz);
    if (level <= 0) return;
    SetStageStateChecked("CParticles::RenderShipWaveParticle/1", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetStageStateChecked("CParticles::RenderShipWaveParticle/2", 0, D3DTSS_COLOROP, D3DTOP_ADD);
    SetRenderStateChecked("CParticles::RenderShipWaveParticle/3", D3DRS_ALPHABLENDENABLE, 1);
    SetRenderStateChecked("CParticles::RenderShipWaveParticle/4", D3DRS_ZWRITEENABLE, 0);
    // Alpha rises and falls over a frame of 0 to 1: frame 0.5 gives 100, frames 0 and 1 give 0,
    // and negatives are clamped to 0.
    int alpha = static_cast<int>(100.0f * std::sin(180.0f * p.frame * DegToRad));
    if (alpha < 0) alpha = 0;
    const uint32_t colour = GlobalFunc::ScaleColor(0xFFFFFF, level) | (static_cast<uint32_t>(alpha) << 24);
    if (shipWaveTexture) shipWaveTexture->SetAsCurrent(0);
    TheVXBuffer.Begin3d(6);
    // The wave widens with the frame: size * 1.71 at frame 0 and size * 2 at frame 1.
    const float s = p.size * (1.0f + std::sin(45.0f * (p.frame + 1.0f) * DegToRad));
    float corner[4][3];
    for (int k = 0; k < 4; k++)
    {
        const float a = (p.rotation + 225.0f - 90.0f * static_cast<float>(k)) * SpriteDegToRad;
        TheMap.MapToScreenAtHeight(p.x + s * std::sin(a), p.z + s * std::cos(a), p.y, corner[k]);
    }
    static const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    static const int tri[6] = {0, 1, 2, 0, 2, 3};
    for (int k : tri) TheVXBuffer.Add3d(corner[k][0], corner[k][1], corner[k][2], colour, u[k], v[k]);
    TheVXBuffer.Show3d();
    SetRenderStateChecked("CParticles::RenderShipWaveParticle/5", D3DRS_ALPHABLENDENABLE, 0);
    SetRenderStateChecked("CParticles::RenderShipWaveParticle/6", D3DRS_ZWRITEENABLE, 1);
    // Stage 0 is left at colour modulate and alpha select-arg-1.
    SetStageStateChecked("CParticles::RenderShipWaveParticle/7", 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetStageStateChecked("CParticles::RenderShipWaveParticle/8", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

// Draws up to two slots of the fountain mesh with the texture's v scrolled by the frame; wrap
// addressing lets the scroll repeat, and clamp is restored after.
void CParticles::RenderFountainWater(int index)
{
    C3DObject* mesh = fountainWaterMesh;
    if (!mesh || mesh->faceCount == 0 || !IsLive(index)) return;
    const TParticle& p = records[index];
    mesh->currentSlot = 0;
    SetRenderStateChecked("CParticles::RenderFountainWater/1", D3DRS_ZWRITEENABLE, 0);
    SetStageStateChecked("CParticles::RenderFountainWater/2", 0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    SetStageStateChecked("CParticles::RenderFountainWater/3", 0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    float view[3];
    TheMap.MapToScreenAtHeight(p.x, p.z, p.y, view);
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int slot = 0; slot < 2 && slot < mesh->slotCount; slot++)
    {
        mesh->currentSlot = slot;
        if (Config.UseHWTnL)
        {
            mesh->SetHWTNLTransformNoShadeUVScroll(0, view[0], view[1], view[2], id, TheMap.viewRotation, 0,
                                                   p.frame);
            mesh->RenderVXBuffer(0);
        }
        else
        {
            mesh->scrollU = 0;
            mesh->scrollV = p.frame;
            mesh->SetTransformNoShade(0, id, TheMap.viewRotation);
            mesh->Render(view[0], view[1], view[2]);
            // The software path clears scrollV after each slot, so later draws of the mesh do not
            // inherit it.
            mesh->scrollV = 0;
        }
    }
    // The slot is reset to 0 for other users of the mesh.
    mesh->currentSlot = 0;
    SetStageStateChecked("CParticles::RenderFountainWater/4", 0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    SetStageStateChecked("CParticles::RenderFountainWater/5", 0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    SetRenderStateChecked("CParticles::RenderFountainWater/6", D3DRS_ZWRITEENABLE, 1);
}

// ---- Passes -------------------------------------------------------------------------------------

void CParticles::Render()
{
    if (!records) return;
    for (int n = 0; n < activeCount; n++)
    {
        const int index = static_cast<int>(activeList[n]);
        const TParticle& p = records[index];
        // Types at or above PT_MINIMAP_MARKER are drawn by RenderMinimapMarkers, not here.
        if (p.type >= PT_MINIMAP_MARKER) continue;
        const int bx = SaturateToInt(p.x), bz = SaturateToInt(p.z);
        // A record off the map, or with a negative or NaN x or z, is logged, and its position,
        // type, index and reference are printed at its screen point instead of drawing it.
        if (!TheMap.IsOnMap(bx, bz) || !(p.x >= 0) || !(p.z >= 0))
        {
            char line[96];
            std::snprintf(line, sizeof(line), "#DEBUG: CParticles::Render() %d,%d out of map", bx, bz);
            TheLog.Write(line);
            // Flushing before the text keeps the queued sprites ahead of it.
            FlushSprites();
            float view[3];
            TheMap.MapToScreenAtHeight(p.x, p.z, p.y, view);
            int screen[2] = {0, 0};
            ProjectToScreen(view[0], view[1], view[2], screen);
            char note[160];
            std::snprintf(note, sizeof(note), "Pos: %.2f %.2f %.2f", p.x, p.y, p.z);
            GameFonts[0].Print(screen[0], screen[1], note, 0xFFFFFF, 0);
            std::snprintf(note, sizeof(note), "Type: %u", p.type);
            GameFonts[0].Print(screen[0], screen[1] + 12, note, 0xFFFFFF, 0);
            std::snprintf(note, sizeof(note), "ParticleID=%d RefID=%u Angle=%.1f", index, p.position, p.rotation);
            GameFonts[0].Print(screen[0], screen[1] + 24, note, 0xFFFFFF, 0);
            GameFonts[0].Print(screen[0], screen[1] + 36, "-----------------", 0xFFFFFF, 0);
            continue;
        }
        const bool marker =
            p.type == PT_ORDER_MARK_UNIT || p.type == PT_ORDER_MARK_BUILDING || p.type == PT_ORDER_MARK_GROUND;
        // Order marks are always drawn; other records need their block drawn this frame (view
        // stamp equal to the frame counter) and visible to the local player.
        const bool drawn = TheMap.Block(bx, bz).viewStamp == TheMap.frameCounter;
        if (!marker && !(drawn && IsVisibleToLocalPlayer(index))) continue;
        const int light = FogLevel(bx, bz);
        const float bright = static_cast<float>(light) / 255.0f;
        // Colours are scaled by the block's fog level.
        auto tint = [light](uint32_t c) { return GlobalFunc::ScaleColor(c, light); };
        switch (p.type)
        {
        case PT_TRAIL_SMOKE:
        case PT_IMPACT_SMOKE:
        case PT_SMOKE:
        case PT_DUST:
        case PT_CHIMNEY_SMOKE:
        case PT_BLOOD_SPLASH:
        case PT_EXPLOSION_SMOKE_A:
        case PT_EXPLOSION_SMOKE_B:
        {
            // The frame picks one of 16 smoke textures; frames outside 0 to 15 draw nothing.
            CTexture* texture = Pick(smokeTextures, 16, p.frame);
            if (!texture) break;
            uint32_t c = 0xFFFFFF;
            if (p.type == PT_TRAIL_SMOKE) c = 0x102010;
            if (p.type == PT_IMPACT_SMOKE) c = 0x898989;
            if (p.type == PT_SMOKE || p.type == PT_EXPLOSION_SMOKE_B) c = 0x704D1A;
            if (p.type == PT_CHIMNEY_SMOKE) c = ChimneyRamp[SaturateToInt(p.frame)];
            if (p.type == PT_BLOOD_SPLASH) c = 0xFF0000;
            if (p.type == PT_EXPLOSION_SMOKE_A) c = 0xD0D0FF;
            QueueSprite(texture, p.x, p.y, p.z, p.size, p.rotation, tint(c));
            continue; // drawn with its neighbours of the same texture
        }
        default: break;
        }
        // Every other type flushes the queued sprites first, keeping the draw order and the shared
        // buffer intact.
        FlushSprites();
        switch (p.type)
        {
        case PT_SMASH_STONE:
        case PT_SMASH_WOOD:
        case PT_SMASH_TREE:
            // The mesh is picked by the type's offset from PT_SMASH_STONE, so the three smash
            // types must stay consecutive, as must the three stone types below.
            if (smashMeshes) DrawMesh(&smashMeshes[p.type - PT_SMASH_STONE], 0, p.x, p.y, p.z, p.rotation, p.rotation, 1.0f, bright);
            break;
        case PT_CATAPULT_STONE:
        case PT_CATAPULT_STONE_FIRE:
        case PT_CATAPULT_STONE_EXPLODING:
            // Stones tumble, pitched by rate * 360 degrees, with the record's heading.
            if (stoneMeshes) DrawMesh(&stoneMeshes[p.type - PT_CATAPULT_STONE], 0, p.x, p.y, p.z, p.rate * 360.0f, p.heading, 1.0f, bright);
            MapSpriteToGround(UnitShadowTexture(), p.x, p.z, 0.3f, 0);
            break;
        case PT_CANNONBALL:
            DrawMesh(cannonballMesh, 0, p.x, p.y, p.z, 0, 0, 1.0f, bright);
            MapSpriteToGround(UnitShadowTexture(), p.x, p.z, 0.1f, 0);
            break;
        case PT_ARROW:
        case PT_FIRE_ARROW:
        {
            // Along the direction of flight: the slope from the next point of the arc.
            float ahead[3] = {p.x, p.y, p.z};
            // ahead moves one step (0.008) further along the arc only in flight; a dropping or
            // stuck arrow keeps ahead at its own point and is drawn level.
            if (p.rotation > 0)
                GlobalFunc::BallisticPosition(p.vecB[0], p.vecB[1], p.vecB[2], p.vecA[0], p.vecA[1], p.vecA[2], 80.0f,
                                              p.rate + 0.008f, p.scale, p.heading, 300.0f, ahead);
            // The horizontal deltas are scaled by 32 against the height difference before the
            // slope is taken.
            const float dx = (ahead[0] - p.x) * 32.0f, dz = (ahead[2] - p.z) * 32.0f, dy = ahead[1] - p.y;
            const float pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz)) / DegToRad;
            DrawMesh(arrowMesh, 0, p.x, p.y, p.z, -pitch, p.heading, 1.0f, bright);
            // Only flying arrows cast a shadow, picked by heading in ten-degree steps.
            if (p.rotation > 0)
            {
                const int number = ArrowShadowNumber(p.heading);
                if (number < 0)
                    TheLog.Write("#DEBUG: Render arrowID shadow out of range");
                else
                    MapSpriteToGround(Pick(arrowShadowTextures, 36, static_cast<float>(number)), p.x, p.z, 0.8f, 0);
            }
            break;
        }
        case PT_WATER_RING:
        {
            DrawMesh(shotHitWaterMesh, 0, p.x, p.y, p.z, 0, 0, p.size, bright);
            // The ring texture is trunc(scale * frame), capped at 7, and the ring grows to scale *
            // frame / 3.
            float ring = std::trunc(p.scale * p.frame);
            if (ring > 7) ring = 7;
            RenderGroundSprite(Pick(waterRingTextures, 8, ring), p.x, 0.1f, p.z, p.scale * p.frame / 3.0f, p.rotation,
                               tint(0x62CBF8));
            break;
        }
        case PT_WATER_WAVE:
        {
            // frame * 8, capped at 7, picks the ring texture, and the size is frame * size.
            float ring = std::trunc(p.frame * 8.0f);
            if (ring > 7) ring = 7;
            RenderGroundSprite(Pick(waterRingTextures, 8, ring), p.x, p.y, p.z, p.frame * p.size, 0, tint(0x62CBF8));
            break;
        }
        case PT_SHIP_WAVE: RenderShipWaveParticle(index); break;
        case PT_ORDER_MARK_UNIT:
            // The selection circle uses style 3 for the local player's units and 4 for others.
            if (p.targetUnit) p.targetUnit->RenderSelectionCircle(p.targetUnit->owner == LocalIndex() ? 3 : 4);
            break;
        case PT_ORDER_MARK_BUILDING:
            // The building frame blinks, drawn on even frames only; resource buildings use style
            // 2, otherwise 3 for the local player and 4 for others.
            if (p.targetBuilding && SaturateToInt(p.frame) % 2 == 0)
            {
                CBuilding* b = p.targetBuilding;
                b->RenderSelectionFrame(b->GetBuildingCast() == BuildingCastResource ? 2 : (b->owner == LocalIndex() ? 3 : 4));
            }
            break;
        case PT_ORDER_MARK_GROUND:
            // The mark sits on the surface whatever the record's y, takes its mesh frame from the
            // record's frame, and is drawn at full brightness.
            if (targetMarkMesh)
                DrawMesh(targetMarkMesh, SaturateToInt(p.frame), p.x, TheMap.GetSurfaceHeight(p.x, p.z), p.z, 0,
                         p.rotation, 1.0f, 1.0f);
            break;
        case PT_FLAME:
            if (!flameTextures) break;
            SetStageStateChecked("CParticles::Render/1", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            // Full alpha is forced into the colour and modulated with the texture's alpha.
            RenderSprite(&flameTextures[0], p.x, p.y, p.z, p.size, p.rotation, 0xFF000000u | tint(0xFFFFFF));
            SetStageStateChecked("CParticles::Render/2", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            break;
        case PT_DEMON_FLAME:
        case PT_HEAL:
        case PT_HEAL_GLOW:
        {
            CTexture* texture = p.type == PT_DEMON_FLAME ? (flameTextures ? &flameTextures[0] : nullptr) : healTexture;
            if (!texture) break;
            // Demon flames and heals add their colour; the heal glow is always size 10.
            SetStageStateChecked("CParticles::Render/3", 0, D3DTSS_COLOROP, D3DTOP_ADD);
            if (p.type == PT_HEAL)
                RenderSprite(texture, p.x, p.y, p.z, p.size, p.rotation, tint(0x61DFFD));
            else
                RenderSprite(texture, p.x, p.y, p.z, p.type == PT_HEAL_GLOW ? 10.0f : p.size, p.rotation, tint(0xFFFFFF));
            SetStageStateChecked("CParticles::Render/4", 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            break;
        }
        case PT_FIREBALL:
            if (flareTexture) RenderSprite(flareTexture, p.x, p.y, p.z, p.size * 60.0f, 0, tint(0xFBF2D9));
            break;
        case PT_BOMBER_BOMB:
            if (flareTexture) RenderSprite(flareTexture, p.x, p.y, p.z, p.size * 40.0f, 0, tint(0xFBF2D9));
            break;
        case PT_LASER:
            if (glowTexture) RenderSprite(glowTexture, p.x, p.y, p.z, 3.0f, 0, tint(0xFF4040));
            break;
        case PT_FLOATING_NUMBER:
        {
            float view[3];
            TheMap.MapToScreenAtHeight(p.x, p.z, p.y, view);
            // Points with a view z not above 0 print nothing.
            if (!(view[2] > 0)) break;
            int screen[2] = {0, 0};
            ProjectToScreen(view[0], view[1], view[2], screen);
            char text[32];
            // rotation holds the number, and a non-finite or huge one prints +0; the colour is the
            // low 24 bits of parameter.
            const double number = std::fabs(p.rotation) < 1e9f ? p.rotation : 0.0;
            std::snprintf(text, sizeof(text), "+%d", static_cast<int>(number));
            GameFonts[2].PrintShadow(screen[0], screen[1], text, p.parameter & 0xFFFFFF, 2);
            break;
        }
        case PT_FOUNTAIN_WATER: RenderFountainWater(index); break;
        default:
            // Body parts must lie within BodyPartCount of PT_BODY_PART; the shadow is drawn only
            // while frame is 0.
            if (p.type >= PT_BODY_PART && p.type < PT_BODY_PART + BodyPartCount && bodyPartMeshes)
            {
                DrawMesh(&bodyPartMeshes[p.type - PT_BODY_PART], 0, p.x, p.y, p.z, p.rotation, p.heading, 1.0f, bright);
                if (p.frame == 0) MapSpriteToGround(UnitShadowTexture(), p.x, p.z, 0.2f, 0);
            }
            break;
        }
    }
    // The last batch of smoke is drawn at the end of the pass.
    FlushSprites();
}

void CParticles::RenderPreWater()
{
    if (!records) return;
    for (int n = 0; n < activeCount; n++)
    {
        const int index = static_cast<int>(activeList[n]);
        const TParticle& p = records[index];
        if (p.type >= PT_MINIMAP_MARKER) continue;
        // Only blood pools, explosion marks, corpses and ruins are drawn in this pass.
        if (p.type != PT_BLOOD_POOL && p.type != PT_EXPLOSION_MARK && p.type != PT_CORPSE && p.type != PT_RUIN)
            continue;
        int bx = SaturateToInt(p.x), bz = SaturateToInt(p.z);
        if (!TheMap.IsOnMap(bx, bz) || !(p.x >= 0) || !(p.z >= 0))
        {
            char line[96];
            std::snprintf(line, sizeof(line), "#DEBUG: CParticles::RenderPreWater() %d,%d out of map", bx, bz);
            TheLog.Write(line);
            // An off-map record is logged and then judged by block 0,0, so it still draws when
            // that block is seen.
            bx = bz = 0;
        }
        const int light = FogLevel(bx, bz);
        // Skipped when the block is dark, was not drawn this frame, or is hidden from the local
        // player.
        if (light <= 0 || TheMap.Block(bx, bz).viewStamp != TheMap.frameCounter || !IsVisibleToLocalPlayer(index))
            continue;
        switch (p.type)
        {
        case PT_BLOOD_POOL:
            // Blood pools pick one of 4 textures by rotation and marks one of 4 by frame; marks
            // are drawn with colour 0.
            if (CTexture* texture = Pick(bloodGroundTextures, 4, std::trunc(p.rotation)))
                MapSpriteToGround(texture, p.x, p.z, p.size, GlobalFunc::ScaleColor(0x690000, light));
            break;
        case PT_EXPLOSION_MARK:
            if (CTexture* texture = Pick(explosionMarkTextures, 4, std::trunc(p.frame)))
                MapSpriteToGround(texture, p.x, p.z, p.size, 0);
            break;
        case PT_CORPSE:
        {
            CUnit* unit = p.ownerUnit;
            // A corpse draws only with Config.Corpses on, a placed unit and frame below size.
            if (!Config.Corpses || !unit || !(p.frame < p.size) || !unit->placed) break;
            float fresh = 0, fade = 0;
            CorpseFactors(p.frame, Config.CorpseFray, &fresh, &fade);
            unit->RenderCorpse(fresh, fade, light);
            break;
        }
        case PT_RUIN:
        {
            CBuilding* building = p.targetBuilding;
            // A ruin draws while frame is under 100 and passes frame * 0.005, so from 0 to 0.5.
            if (!building || !(p.frame < 100.0f)) break;
            if (C3DObject* model = building->Get3DObject()) model->brightness = static_cast<float>(light) / 255.0f;
            building->Render(p.frame * 0.005f);
            break;
        }
        default: break;
        }
    }
}

void CParticles::RenderMinimapMarkers()
{
    if (!records) return;
    // The animation counter is read once, so every marker blinks in step.
    const uint32_t timer = AnimationCounter.load();
    for (int n = 0; n < activeCount; n++)
    {
        const TParticle& p = records[activeList[n]];
        if (p.type != PT_MINIMAP_MARKER) continue;
        const float frame = p.frame;
        // x and y are screen coordinates and z carries the colour; frames out of range count as 0
        // and colours out of range as white.
        const int f = (frame >= 0 && frame < 1e6f) ? static_cast<int>(frame) : 0;
        const uint32_t colour = (p.z >= 0 && p.z < 16777216.0f) ? static_cast<uint32_t>(p.z) : 0xFFFFFF;
        // Frames under 16 draw two sprites, sized size and 66 - size; later frames draw only the
        // second one.
        if (f < 16) Render2DSprite(minimapMarkerTexture, p.x, p.y, p.size, p.rotation, colour);
        // Later frames also blink with the timer: timer 4 gives 2 and draws, while timer 5 gives 3
        // and skips.
        if (f >= 16 && static_cast<int>(static_cast<float>(timer) * 0.6f) % 2 != 0) continue;
        Render2DSprite(minimapMarkerTexture, p.x, p.y, 66.0f - p.size, p.rotation, colour);
    }
}

void CParticles::RenderWaterFlashBlock(int blockX, int blockZ, int level, int variant)
{
    // An out-of-range level or variant, or a block off the map, draws nothing.
    if (!records || level < 0 || level >= WaterFlashLevels || variant < 0 || variant >= WaterFlashVariants) return;
    if (!TheMap.IsOnMap(blockX, blockZ)) return;
    const int light = FogLevel(blockX, blockZ);
    const TWaterFlashGroup& group = waterFlashes[level][variant];
    for (int k = 0; k < group.count; k++)
    {
        // Group entries are record indices, and bad ones are skipped; each record's x and z are
        // offsets within the block.
        const int index = group.index[k];
        if (index < 0 || index >= capacity) continue;
        const TParticle& p = records[index];
        SetStageStateChecked("CParticles::RenderWaterFlashBlock/1", 0, D3DTSS_COLOROP, D3DTOP_ADD);
        // Each flash is drawn additively at five times its size.
        RenderSprite(waterFlashTexture, static_cast<float>(blockX) + p.x, p.y, static_cast<float>(blockZ) + p.z,
                     p.size * 5.0f, p.rotation, GlobalFunc::ScaleColor(0xFFFFFF, light));
        SetStageStateChecked("CParticles::RenderWaterFlashBlock/2", 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
}

void CParticles::RenderRainBlock(int x, int y, int templateNumber, int intensity)
{
    if (!records || templateNumber < 0 || templateNumber >= RainTemplateCount) return;
    if (!rainDropMesh || rainDropMesh->faceCount == 0) return;
    // The template record's x and z are offsets from the block at x, y, where y is the map's z.
    const int index = rainTemplates[templateNumber];
    if (index < 0 || index >= capacity) return;
    const TParticle& p = records[index];
    const float px = static_cast<float>(x) + p.x, pz = static_cast<float>(y) + p.z;
    const int bx = SaturateToInt(px), bz = SaturateToInt(pz);
    if (!(px >= 0) || !(pz >= 0) || !TheMap.IsOnMap(bx, bz)) return;
    const int level = FogLevel(bx, bz);
    // Blocks with a fog level under 100 get no rain.
    if (level < 100) return;
    // The draw level becomes the drop's translucency.
    const int drawLevel = level >= 200 ? intensity / 4 : intensity / 16;
    rainDropMesh->fadeAlpha = drawLevel * 4 > 255 ? 255 : drawLevel * 4;
    DrawMesh(rainDropMesh, 0, px, p.y, pz, 0, 0, 1.0f, 1.0f);
    // fadeAlpha is reset to -1 after the draw, so its value does not carry over to later draws of
    // the mesh.
    rainDropMesh->fadeAlpha = -1;
}

void CParticles::RenderSnowBlock(int x, int y, int templateNumber, int intensity)
{
    if (!records || templateNumber < 0 || templateNumber >= SnowTemplateCount) return;
    const int index = snowTemplates[templateNumber];
    if (index < 0 || index >= capacity) return;
    const TParticle& p = records[index];
    float px = static_cast<float>(x) + p.x, pz = static_cast<float>(y) + p.z;
    const int bx = SaturateToInt(px), bz = SaturateToInt(pz);
    if (!(px >= 0) || !(pz >= 0) || !TheMap.IsOnMap(bx, bz)) return;
    const int level = FogLevel(bx, bz);
    if (level < 100) return;
    // The frame picks one of 4 snow textures, and out-of-range frames draw nothing.
    CTexture* texture = Pick(snowTextures, 4, p.frame);
    if (!texture) return;
    const float height = p.y + TheMap.GetSurfaceHeight(px, pz);
    const int whole = std::fabs(height) < 1e6f ? static_cast<int>(height) : 0;
    // Flakes sway 0.2 around their point at an angle of twice the whole height modulo 360, in
    // degrees: height 100 gives 200 degrees.
    const float a = static_cast<float>((whole < 0 ? -whole : whole) % 360) * 2.0f * DegToRad;
    px += 0.2f * std::sin(a);
    pz += 0.2f * std::cos(a);
    // Flake size grows by 1 per 128 of intensity: 300 gives 3.
    RenderSprite(texture, px, height, pz, static_cast<float>(intensity / 128) + 1.0f, p.rotation,
                 GlobalFunc::ScaleColor(0xFFFFFF, level));
}
