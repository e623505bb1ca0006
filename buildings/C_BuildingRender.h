// Shared steps of drawing building, resource and decoration meshes.
#pragma once

#include "engine/C_VXBuffer.h"

#include <vector>

class C3DObject;
class CTexture;

// trunc(animFrame) modulo the frame count, 0 below frame 0; -1 for an empty model.
int ModelFrame(const C3DObject* object, float animFrame);
// Draws one frame at a view-space position: unrotated, or turned by the 3 x 3 rotation.
void DrawModel(C3DObject* object, int frame, const float* position, const float* rotation);
// Draws one frame with every vertex first lifted by a x model x - b x model z (a tilted wall piece).
void DrawModelSheared(C3DObject* object, int frame, const float* position, float a, float b);
// The model slot, null outside the array or before it exists.
C3DObject* ModelSlot(unsigned slot);

// One mesh drawing as handed to the device.
struct TModelDraw
{
    C3DObject* object;
    int frame;
    float position[3];
    bool rotated;
    float shearA, shearB;
    int textureSlot;
    float brightness;
};
// Takes the drawings instead of the device when set (tests).
extern void (*ModelDrawHook)(const TModelDraw& draw);

// Ground shadows laid by CBuilding::RenderShadow and not drawn yet: one batch of triangles per shadow
// texture, in the order the textures were first used.
struct TShadowBatch
{
    CTexture* texture;
    std::vector<TVertex3D> vertices;
};
const std::vector<TShadowBatch>& PendingShadowBatches();
// Draws the pending shadows, one draw per texture between one set of shadow states, and empties them.
void RenderBuildingShadows();
