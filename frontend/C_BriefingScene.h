// The briefing's table scene: its fixed view, the flag position table on the map surface, and the
// light-mapped scene meshes drawn in a texture pass and a lightmap pass.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/C_Str.h"
#include "engine/C_VXBuffer.h"
#include "frontend/C_SceneFiles.h"

class CTexture;
class CTGA;

// The view: Rx(-42.5) Ry(333) applied to 0.0625 (x, -y, z) of a scene point, then the offset;
// a 45 degree vertical projection at 4 : 3, near 1, far 100, onto the 1024 x 768 screen.
namespace BriefingView
{
constexpr float Scale = 0.0625f;
// A raw scene (or table) point in view space.
void ToView(const float* raw, float* view);
// A point of the scene's space (scaled, y up) in view space.
void SceneToView(const float* scene, float* view);
// A view-space point on the virtual screen; false behind the near plane. depth: the view z.
bool ToScreen(const float* view, float* screenX, float* screenY);
// The view and projection matrices of the device (row vectors).
void Matrices(float view[4][4], float projection[4][4]);
} // namespace BriefingView

// The flag position table: 129 x 129 points {x, y, z} on the map, entry = column x 129 + row.
constexpr int FlagGridSide = 129;
constexpr int FlagTableFloats = FlagGridSide * FlagGridSide * 3;
constexpr int FlagTableBytes = FlagTableFloats * 4; // 199692

// Computes the table from the scene's four map materials (in material order: top-left, top-right,
// bottom-left, bottom-right): each grid point's texture-space place found in its quarter's
// triangles and its 3D point interpolated; a point in no triangle takes the nearest triangle's
// clamped point; a quarter without triangles gives (0, 0, 0).
void ComputeFlagPositions(const TSceneFiles& scene, std::vector<float>* table);
// Reads the table through the file system (disk: a disk path); false for a missing file, another
// size or a non-finite float.
bool ReadFlagPositions(const char* path, std::vector<float>* table, bool disk = false);
// The file's bytes (little-endian floats).
std::vector<uint8_t> FlagPositionBytes(const std::vector<float>& table);

// One scene variant ready to draw.
class CBriefingMesh
{
  public:
    CBriefingMesh() = default;
    ~CBriefingMesh();
    CBriefingMesh(const CBriefingMesh&) = delete;
    CBriefingMesh& operator=(const CBriefingMesh&) = delete;

    // Reads and checks the files, builds both vertex lists and loads the textures; the map
    // materials take the quarters (may be null: no texture). False leaves an empty mesh.
    bool Load(const char* meshFile, const char* lightsFile, const char* lightmapFolder, const char* colourFile,
              CTexture* const quarters[4]);
    // The map materials take new quarter textures.
    void SetQuarters(CTexture* const quarters[4]);
    void Release();
    void Render();

    TSceneFiles scene;
    std::vector<TVertex3D> textureVertices;  // three a face
    std::vector<TVertex3D> lightmapVertices; // three a face
    std::vector<CTexture*> materialTextures; // owned, except the map quarters
    std::vector<bool> ownsTexture;
    std::vector<CTexture*> lightmapTextures; // owned
    std::vector<uint8_t> colours;            // 12 bytes a face, read and kept, never drawn
    CStr error;
};

// Cuts the picture into its four quarters (2 x 2), left to right and top to bottom.
void CutIntoQuarters(const CTGA& picture, CTexture* quarters[4]);
