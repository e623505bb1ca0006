/*
 * Fills the first ten records of the global decoration type table from a fixed list. Records 10
 * and up keep the zero values of a global, so their name pointers are null.
 */
#include "buildings/C_DecorationTypes.h"

TDecorationType DecorationTypes[MaxDecorationTypes];

void InitDecorationNames()
{
    static const TDecorationType rows[10] = {{"Choped tree", 254, 1, 0}, {"Mushroom", 236, 3, 0},
                                             {"Grass", 239, 2, 0},       {"Water lilly", 241, 2, 0},
                                             {"Mace", 243, 3, 0},        {"Wheet", 246, 3, 0},
                                             {"Flower", 249, 3, 0},      {"Weed1", 252, 2, 0},
                                             {"Weed2", 255, 4, 0},       {"Building-ruins", 259, 7, 0}};
    for (int i = 0; i < 10; ++i)
        DecorationTypes[i] = rows[i];
}
