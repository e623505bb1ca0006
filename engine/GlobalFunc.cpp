#include "engine/GlobalFunc.h"

#include <atomic>

namespace
{
std::atomic<int> g_units{0}, g_buildings{0}, g_textures{0}, g_objects3D{0}, g_strings{0};
}

namespace GlobalFunc
{
void AddUnitReferences(int delta) { g_units += delta; }
void AddBuildingReferences(int delta) { g_buildings += delta; }
void AddTextureReferences(int delta) { g_textures += delta; }
void Add3DObjectReferences(int delta) { g_objects3D += delta; }
void AddStringReferences(int delta) { g_strings += delta; }
} // namespace GlobalFunc
