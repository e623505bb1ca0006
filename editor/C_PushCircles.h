// Circles that push each other apart: spread points over the map.
#pragma once

#include "engine/T_Array.h"

#include <cstdint>

struct TPushCircle
{
    uint8_t passive; // 1: pushes nobody
    uint8_t fixed;   // 1: pushes but never moves
    float x;
    float y;
    float innerRadius; // full push inside
    float outerRadius; // no push from here on
    float weight;      // push strength and inertia
    float margin;      // least distance of the centre from the map edges
    float forceX;
    float forceY;
};

class CPushCircles
{
  public:
    CPushCircles();

    void Init(int mapWidth, int mapHeight);
    // The new circle's index; -1 before Init.
    int Add(float cx, float cy, float inner, float outer, float circleWeight, float circleMargin);
    // As Add, then marks it fixed.
    int AddFixed(float cx, float cy, float inner, float outer, float circleWeight, float circleMargin);
    void Relax(int iterations);

    T_Array<TPushCircle> circles;
    int32_t width = -1;
    int32_t height = -1;
};
