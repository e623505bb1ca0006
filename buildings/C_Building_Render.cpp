// Drawing buildings, resources and decorations: meshes, ground shadows, outlines and rally flags.
#include "buildings/C_BuildingRender.h"
#include "buildings/C_Building.h"
#include "buildings/C_Decoration.h"
#include "buildings/C_Resource.h"

#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc.h"
#include "ui/C_CtrlGame.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

#include <cmath>
#include <vector>

using namespace plat;

namespace
{
// Models with no more than eight texture slots cast no shadow.
constexpr int ShadowTextureSlot = 8;
constexpr uint32_t RallyFlagModel = 234;
constexpr uint32_t MillPropellerModel = 267;
constexpr uint32_t WinterGoldMineModel = 232;


void SetSampler(const char* tag, uint32_t state, uint32_t value)
{
    // Does nothing without a device; a failure is reported under the tag.
    if (D3DDevice) ReportFatalD3DError(tag, D3DDevice->SetTextureStageState(0, state, value));
}

C3DObject* Model(uint32_t slot)
{
    return ModelSlot(slot);
}

// Owner 9 marks a placement ghost that cannot stand: it pulses, in the model's red mark (slot 9)
// where the model has one; anything else shows the slot given.
void ShowSlotOrBlockedMark(C3DObject* object, int owner, int slot)
{
    if (owner == 9)
    {
        object->brightness = PulseValue.load();
        if (object->slotCount > 9) slot = 9;
    }
    object->currentSlot = slot;
}

// A turn about the vertical axis by the angle in degrees.
void Turn(float degrees, float* m)
{
    BuildRotationMatrix(0.0f, degrees, 0.0f, m);
}
} // namespace

int ModelFrame(const C3DObject* object, float animFrame)
{
    // -1 means nothing to draw, and DrawModel then does nothing.
    if (!object || object->faceCount == 0 || object->frameCount <= 0) return -1;
    // A decoration turning back past its first frame rests on it.
    if (!(animFrame > 0.0f)) return 0;
    // Frame 7.8 of a five-frame model gives 7 % 5 = 2; NaN fails the test above and gives 0.
    return static_cast<int>(animFrame) % object->frameCount;
}

// When set, DrawModel and DrawModelSheared hand each draw to this hook and draw nothing
// themselves.
void (*ModelDrawHook)(const TModelDraw& draw) = nullptr;

C3DObject* ModelSlot(unsigned slot)
{
    // Null when no models are loaded or the slot is out of range.
    return Objects3D && slot < static_cast<unsigned>(ModelSlotCount) ? &Objects3D[slot] : nullptr;
}

namespace
{
bool Hooked(C3DObject* object, int frame, const float* p, bool rotated, float a, float b)
{
    if (!ModelDrawHook) return false;
    // The slot and brightness are captured at the call, since callers set them on the model object
    // before each draw.
    ModelDrawHook(TModelDraw{object, frame, {p[0], p[1], p[2]}, rotated, a, b, object->currentSlot, object->brightness});
    return true;
}
} // namespace

void DrawModel(C3DObject* object, int frame, const float* p, const float* rotation)
{
    if (!object || frame < 0 || object->faceCount == 0) return;
    if (Hooked(object, frame, p, rotation != nullptr, 0.0f, 0.0f)) return;
    // With hardware transform the frame is set up and drawn from its vertex buffer; otherwise the
    // frame is transformed, then rendered at the position.
    if (Config.UseHWTnL)
    {
        if (rotation)
            object->SetHWTNLTransform(frame, p[0], p[1], p[2], rotation, TheMap.viewRotation);
        else
            object->SetHWTNLSimpleTransform(frame, p[0], p[1], p[2], TheMap.viewRotation);
        object->RenderVXBuffer(frame);
    }
    else
    {
        if (rotation)
            object->SetTransform(frame, rotation, TheMap.viewRotation);
        else
            object->SetSimpleTransform(frame, TheMap.viewRotation);
        object->Render(p[0], p[1], p[2]);
    }
}

void DrawModelSheared(C3DObject* object, int frame, const float* p, float a, float b)
{
    if (!object || frame < 0 || object->faceCount == 0) return;
    if (Hooked(object, frame, p, false, a, b)) return;
    // Always transformed here: the shear lifts every vertex.
    object->SetSimpleTransformSheared(frame, TheMap.viewRotation, a, b);
    object->Render(p[0], p[1], p[2]);
}

// ---- Base drawings ------------------------------------------------------------------------------

C3DObject* CBuilding::Get3DObject()
{
    return Model(model);
}

// The model as last drawn at the view-space position.
float CBuilding::HitTestScreen(int sx, int sy)
{
    C3DObject* object = Get3DObject();
    if (!object || object->faceCount == 0) return -1.0f;
    // Tests frame 0 at the position of the last draw; returns the depth, so callers can take the
    // nearest building, or -1 on a miss.
    if (!object->HitTest(position[0], position[1], position[2], 0, sx, sy)) return -1.0f;
    return position[2];
}

bool CBuilding::IntersectsScreenRect(int x0, int y0, int x1, int y1)
{
    C3DObject* object = Get3DObject();
    if (!object || object->faceCount == 0) return false;
    int lo[2], hi[2];
    object->GetScreenRect(position[0], position[1], position[2], 0, lo, hi);
    // Corners may come in any order; after swapping, the overlap test counts touching edges as
    // overlap.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    return lo[0] <= x1 && hi[0] >= x0 && lo[1] <= y1 && hi[1] >= y0;
}

// ---- Ground shadows ------------------------------------------------------------------------------

namespace
{
// This frame's shadow cells, one batch per shadow texture in the order first used; emptied arrays are
// kept for their capacity.
std::vector<TShadowBatch> ShadowBatches;
std::vector<std::vector<TVertex3D>> SpareShadowArrays;
size_t LastShadowBatch = 0;

std::vector<TVertex3D>& ShadowBatchFor(CTexture* texture)
{
    // The last batch used is checked first, so a run of buildings with the same texture skips the
    // search.
    if (LastShadowBatch < ShadowBatches.size() && ShadowBatches[LastShadowBatch].texture == texture)
        return ShadowBatches[LastShadowBatch].vertices;
    for (size_t i = 0; i < ShadowBatches.size(); i++)
        if (ShadowBatches[i].texture == texture)
        {
            LastShadowBatch = i;
            return ShadowBatches[i].vertices;
        }
    TShadowBatch batch{texture, {}};
    // A spare array keeps the capacity of an earlier frame's batch.
    if (!SpareShadowArrays.empty())
    {
        batch.vertices = std::move(SpareShadowArrays.back());
        SpareShadowArrays.pop_back();
    }
    LastShadowBatch = ShadowBatches.size();
    ShadowBatches.push_back(std::move(batch));
    return ShadowBatches.back().vertices;
}
} // namespace

const std::vector<TShadowBatch>& PendingShadowBatches()
{
    return ShadowBatches;
}

// The shadow texture laid over the footprint grown by two blocks in +x and -y; drawn with the
// frame's other shadows by RenderBuildingShadows.
void CBuilding::RenderShadow()
{
    C3DObject* object = Get3DObject();
    if (!object || !object->textures || object->slotCount <= ShadowTextureSlot) return;
    std::vector<TVertex3D>& out = ShadowBatchFor(&object->textures[ShadowTextureSlot]);
    // A 3x3 building gives 5x5 cells, from (x, y-2) to (x+4, y+2).
    const int w = GetWidth() + 2, h = GetHeight() + 2;
    static const int split[6] = {0, 1, 3, 1, 2, 3}, plain[6] = {0, 1, 2, 0, 2, 3};
    const float s = CVXBuffer::WorldScale;
    for (int i = 0; i < w; i++)
        for (int j = 0; j < h; j++)
        {
            const int bx = x + i, by = y + j - 2;
            // Cells off the map are dropped, but u and v still come from i and j, so the shadow is
            // cut at the edge, not squeezed.
            if (bx >= TheMap.width || by < 0) continue;
            if (bx < 0 || by >= TheMap.height) continue;
            static const int cdx[4] = {0, 1, 1, 0}, cdy[4] = {0, 0, 1, 1};
            float pos[4][3], u[4], v[4];
            for (int k = 0; k < 4; k++)
            {
                TheMap.MapToScreen(static_cast<float>(bx + cdx[k]), static_cast<float>(by + cdy[k]), 0.0f, pos[k]);
                u[k] = static_cast<float>(i + cdx[k]) / static_cast<float>(w);
                v[k] = static_cast<float>(j + cdy[k]) / static_cast<float>(h);
            }
            // The two triangles follow the block's split diagonal, 1-3 or 0-2, so the shadow lies
            // on the terrain's own triangles.
            const int* tri = TheMap.Block(bx, by).splitDiagonal ? split : plain;
            for (int t = 0; t < 6; t++)
            {
                const int c = tri[t];
                // Positions are scaled by WorldScale; the vertex colour is 0.
                out.push_back(
                    TVertex3D{pos[c][0] * s, pos[c][1] * s, pos[c][2] * s, 0x00000000u, u[c], v[c]});
            }
        }
}

// One state set for all shadows, one draw per shadow texture. Shadows are black and blend by the
// same factor whichever comes first, and they write no depth, so drawing them after every building
// mesh gives the picture of drawing each right after its own building.
void RenderBuildingShadows()
{
    // Without shadows no render state is touched.
    if (ShadowBatches.empty()) return;
    if (D3DDevice)
    {
        SetRenderStateChecked("CBuilding::RenderShadow/1", D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        SetRenderStateChecked("CBuilding::RenderShadow/2", D3DRS_ALPHABLENDENABLE, 1);
        SetRenderStateChecked("CBuilding::RenderShadow/3", D3DRS_ZWRITEENABLE, 0);
        SetSampler("CBuilding::RenderShadow/4", D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        // Vertices are drawn from memory with DrawPrimitiveUP, so no vertex buffer is bound to
        // stream 0.
        ReportFatalD3DError("CVXBuffer::Show3d()/2", D3DDevice->SetVertexShader(FVF_3D));
        ReportFatalD3DError("CVXBuffer::Show3d()/3",
                            D3DDevice->SetStreamSource(0, nullptr, sizeof(TVertex3D)));
        for (TShadowBatch& batch : ShadowBatches)
        {
            const uint32_t triangles = static_cast<uint32_t>(batch.vertices.size() / 3);
            if (triangles == 0) continue;
            batch.texture->SetAsCurrent(0);
            ReportFatalD3DError("CVXBuffer::Show3d()/4",
                                D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles,
                                                           batch.vertices.data(), sizeof(TVertex3D)));
            TheVXBuffer.triangleCount += static_cast<int>(triangles);
        }
        // Puts back always-pass alpha, no blending, depth writes and point filtering.
        SetRenderStateChecked("CBuilding::RenderShadow/6", D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
        SetRenderStateChecked("CBuilding::RenderShadow/7", D3DRS_ALPHABLENDENABLE, 0);
        SetRenderStateChecked("CBuilding::RenderShadow/8", D3DRS_ZWRITEENABLE, 1);
        SetSampler("CBuilding::RenderShadow/9", D3DTSS_MAGFILTER, D3DTEXF_POINT);
    }
    // Runs even without a device, so batches never carry over into the next frame.
    for (TShadowBatch& batch : ShadowBatches)
    {
        batch.vertices.clear();
        SpareShadowArrays.push_back(std::move(batch.vertices));
    }
    ShadowBatches.clear();
    LastShadowBatch = 0;
}

void CBuilding::RenderSelectionFrame(int code)
{
    uint32_t colour;
    switch (code)
    {
    // Codes 1 to 4 pick white, yellow, green and red; any other code is taken as the RGB value
    // itself.
    case 1: colour = 0xFFFFFF; break;
    case 2: colour = 0xFFFF00; break;
    case 3: colour = 0x00FF00; break;
    case 4: colour = 0xFF0000; break;
    default: colour = static_cast<uint32_t>(code); break;
    }
    const int w = GetWidth(), h = GetHeight();
    // One point per edge block plus the start again to close the loop: a 2x3 building takes 11
    // points.
    TheVXBuffer.Begin3d(2 * (w + h) + 1);
    auto corner = [&](int px, int py) {
        float p[3];
        const float fx = static_cast<float>(px), fy = static_cast<float>(py);
        // Lifted 1 above the surface.
        TheMap.MapToScreenAtHeight(fx, fy, TheMap.GetSurfaceHeight(fx, fy) + 1.0f, p);
        TheVXBuffer.Add3d(p[0], p[1], p[2], colour, 0.0f, 0.0f);
    };
    for (int i = 0; i < w; i++) corner(x + i, y);
    for (int j = 0; j < h; j++) corner(x + w, y + j);
    for (int i = 0; i < w; i++) corner(x + w - i, y + h);
    for (int j = 0; j < h; j++) corner(x, y + h - j);
    corner(x, y);
    TheVXBuffer.Show3dLines();
}

void CBuilding::RenderRallyPoint()
{
    // Only the local player's buildings show the flag, and only when both coordinates are set.
    if (rallyX == -1 || rallyY == -1 || owner != LocalPlayerIndex) return;
    C3DObject* flag = Model(RallyFlagModel);
    C3DObject* own = Get3DObject();
    if (!flag) return;
    // The flag takes the building's brightness, or 1 without a model; its slot is the owner index.
    flag->brightness = own ? own->brightness : 1.0f;
    flag->currentSlot = owner;
    const float fx = static_cast<float>(rallyX) + 0.5f, fy = static_cast<float>(rallyY) + 0.5f;
    float p[3];
    TheMap.MapToScreenAtHeight(fx, fy, TheMap.GetSurfaceHeight(fx, fy), p);
    DrawModel(flag, ModelFrame(flag, animFrame), p, nullptr);
}

// ---- Resources ----------------------------------------------------------------------------------

void CResourceGoldMine::Render(float)
{
    C3DObject* object = Get3DObject();
    if (!object) return;
    // Brightness is read before a ghost's pulse is set, so the winter overlay keeps the unpulsed
    // value.
    const float light = object->brightness;
    ShowSlotOrBlockedMark(object, owner, 0);
    TheMap.MapToScreen(static_cast<float>(x), static_cast<float>(y), 0.0f, position);
    DrawModel(object, ModelFrame(object, animFrame), position, nullptr);
    // Theme 1 adds an overlay drawn at frame 0 at the same spot.
    if (TheMap.theme == 1)
        if (C3DObject* winter = Model(WinterGoldMineModel))
        {
            winter->brightness = light;
            DrawModel(winter, ModelFrame(winter, 0.0f), position, nullptr);
        }
}

void CResourceRock::Render(float sink)
{
    // Rocks and trees are drawn only when sink is 0.
    if (sink != 0.0f) return;
    C3DObject* object = Get3DObject();
    if (!object) return;
    // Centred in its block and turned about the vertical axis by its angle.
    TheMap.MapToScreen(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f, position);
    float m[9];
    Turn(angle, m);
    DrawModel(object, ModelFrame(object, 0.0f), position, m);
}

void CResourceTree::Render(float sink)
{
    if (sink != 0.0f) return;
    C3DObject* object = Get3DObject();
    if (!object) return;
    // The variant chooses the texture slot.
    object->currentSlot = variant;
    TheMap.MapToScreen(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f, position);
    float m[9];
    Turn(angle, m);
    DrawModel(object, ModelFrame(object, animFrame), position, m);
}

// ---- Decorations --------------------------------------------------------------------------------

void CDecoration::Render(float)
{
    C3DObject* object = Get3DObject();
    if (!object) return;
    ShowSlotOrBlockedMark(object, owner, 0);
    TheMap.MapToScreen(static_cast<float>(x), static_cast<float>(y), 0.0f, position);
    DrawModel(object, ModelFrame(object, animFrame), position, nullptr);
}

void CDecorationMill::Render(float)
{
    // The model is set to slot 266 on every draw.
    model = 266;
    C3DObject* object = Get3DObject();
    if (!object) return;
    ShowSlotOrBlockedMark(object, owner, 0);
    // Read after the pulse is set, so the propeller pulses with a blocked mill.
    const float light = object->brightness;
    TheMap.MapToScreen(static_cast<float>(x), static_cast<float>(y), 0.0f, position);
    DrawModel(object, ModelFrame(object, 0.0f), position, nullptr);
    C3DObject* propeller = Model(MillPropellerModel);
    if (!propeller) return;
    propeller->brightness = light;
    float p[3], m[9];
    // The propeller hub sits 3 and 3.46 blocks from the corner, at height 102.68.
    TheMap.MapToScreen(static_cast<float>(x) + 3.0f, static_cast<float>(y) + 3.46f, 102.68f, p);
    // 318.9485 is 13.63 squared plus 11.54 squared, so the axis has unit length; animFrame is the
    // turn angle.
    const float length = std::sqrt(318.9485f);
    GlobalFunc::AxisAngleMatrix(13.63f / length, 0.0f, -11.54f / length, animFrame, m);
    DrawModel(propeller, ModelFrame(propeller, 0.0f), p, m);
}
