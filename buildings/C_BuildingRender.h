// Shared steps of drawing building, resource and decoration meshes.
#pragma once

class C3DObject;

// trunc(animFrame) modulo the frame count, 0 below frame 0; -1 for an empty model.
int ModelFrame(const C3DObject* object, float animFrame);
// Draws one frame at a view-space position: unrotated, or turned by the 3 x 3 rotation.
void DrawModel(C3DObject* object, int frame, const float* position, const float* rotation);
