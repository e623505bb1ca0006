#include "buildings/C_DecorationTypes.h"

TDecorationType DecorationTypes[MaxDecorationTypes];

void InitDecorationNames()
{
    // Model ranges come with the decoration models.
    static const char* const names[10] = {"Choped tree", "Mushroom", "Grass",  "Water lilly", "Mace",
                                          "Wheet",       "Flower",   "Weed1",  "Weed2",       "Building-ruins"};
    for (int i = 0; i < 10; ++i)
        DecorationTypes[i] = TDecorationType{names[i], 0, 0, 0};
}
