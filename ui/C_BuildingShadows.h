// Ground shadows of building, resource and decoration models: a top-down silhouette cast by a fixed
// light, kept beside the mesh in a ".shadow" file of S x S bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class C3DObject;

// Texels a side: the larger footprint side x 16, up to a power of two (at most 256).
int BuildingShadowSize(int width, int height);
// Fills the faces of frame 0 (flagged faces left out) with 0xFFFFFF into the size x size canvas.
void DrawBuildingSilhouette(const C3DObject& mesh, int width, int height, int size, uint32_t* canvas);
// The shadow bytes of the mesh at the game path: read from its ".shadow" file when that holds
// exactly S x S bytes, else computed and, when no data file is mounted, written beside the mesh.
void GetBuildingShadow(const C3DObject& mesh, const char* meshPath, int width, int height,
                       std::vector<uint8_t>& bytes);

// A building model row of the in-game loading table.
struct TBuildingModelRow
{
    int slot;
    const char* mesh; // as the table gives it (without "Objects\")
    int width, height;
};
// Every model that LoadBuildingShadows loads, in loading order.
std::vector<TBuildingModelRow> ListBuildingModels();
// "Objects\" in front unless the path already names its top folder.
std::string GameObjectPath(const char* path);
