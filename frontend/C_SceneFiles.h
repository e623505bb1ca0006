// The light-mapped table scenes of the briefing kind: the mesh file (vertices, faces, materials) and
// its lights file (lightmap vertices, lightmaps, per-face lightmap corners), read and checked
// without a device. Indices are turned to 0-based on reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/C_Str.h"

struct TSceneFace
{
    int32_t vertex[3];      // into the vertices
    float uv[6];            // texture coordinates, corner by corner
    int32_t material;       // into the materials
    int32_t lightVertex[3]; // into the lightmap vertices
    int32_t lightmap;       // into the lightmaps, -1 none
    float lightUV[6];
};

struct TSceneMaterial
{
    uint8_t kind = 0;
    CStr name;
    bool isMap = false; // the upper-cased name begins with "MAP": a quarter of the map picture
    int32_t firstFace = 0, lastFace = 0; // inclusive
};

struct TSceneLightmap
{
    int32_t firstFace = 0, lastFace = 0; // inclusive
};

struct TSceneFiles
{
    static constexpr int32_t MaxVertices = 131072;
    static constexpr int32_t MaxFaces = 131072;
    static constexpr int32_t MaxMaterials = 128;
    static constexpr int32_t MaxLightmaps = 1024;
    static constexpr int32_t MaxMapMaterials = 4;
    static constexpr int32_t MaxNameLength = 256; // with its zero

    std::vector<float> vertices; // x, y, z
    std::vector<TSceneFace> faces;
    std::vector<TSceneMaterial> materials;
    std::vector<TSceneLightmap> lightmaps;
    int32_t lightVertexCount = 0;

    void Clear();
    int32_t VertexCount() const { return static_cast<int32_t>(vertices.size() / 3); }
};

// Reads both files through the file system. A missing or damaged file gives false, an emptied
// scene and the error "Damaged file: <name> (<reason>)" (or "File not found: <name>").
bool ReadSceneFiles(const char* meshFile, const char* lightsFile, TSceneFiles* scene, CStr* error);
// The same from bytes in memory; the names only go into the error.
bool ParseSceneFiles(const char* meshName, const uint8_t* mesh, size_t meshSize, const char* lightsName,
                     const uint8_t* lights, size_t lightsSize, TSceneFiles* scene, CStr* error);

// The faces' colour file: 12 bytes a face. False (logged, colours emptied) for a missing file or
// one of another size.
bool ReadSceneColours(const char* file, int32_t faceCount, std::vector<uint8_t>* colours);

// The writers of the same formats (for the kit generator and tests); every lightmap vertex is
// written with flag 1 and its position (lightPositions: x, y, z each, may be empty: zeros).
std::vector<uint8_t> WriteSceneMesh(const TSceneFiles& scene);
std::vector<uint8_t> WriteSceneLights(const TSceneFiles& scene, const std::vector<float>& lightPositions);
