// The decoration type table: name, first variant model id, variant count, fixed-angle flag.
#pragma once

#include <cstdint>

struct TDecorationType
{
    const char* name;
    int32_t firstModel;
    int32_t variantCount;
    int32_t fixedAngle;
};

constexpr int MaxDecorationTypes = 128;
extern TDecorationType DecorationTypes[MaxDecorationTypes];

// Fills the first ten records.
void InitDecorationNames();
