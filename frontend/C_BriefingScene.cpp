/*
 * A briefing scene with a fixed camera. A constant rotation, offset and 4:3 perspective take scene
 * points to view space and onto the 1024 x 768 screen, and Matrices gives the same transform as
 * Direct3D row-vector matrices. ComputeFlagPositions samples the map materials' texture space on a
 * grid and finds the 3D surface point under each sample; ReadFlagPositions and FlagPositionBytes
 * read and write that table as little-endian floats. CBriefingMesh loads the scene files and
 * builds two vertex copies per face corner, one with texture UVs and one with lightmap UVs. It
 * owns its material and lightmap textures but borrows the map quarters, and it renders textured
 * materials first, then multiplies the lightmaps over them under an equal depth test.
 */
#include "frontend/C_BriefingScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_TGA.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc_Paths.h"

using namespace plat;

namespace
{
constexpr float Pi = 3.14159265358979f;
constexpr float AngleX = -42.5f, AngleY = 333.0f;
constexpr float Offset[3] = {1.125f, 2.25f, 14.875f};
constexpr float Near = 1.0f, Far = 100.0f;
// Focal length for a 45-degree vertical field of view; the horizontal one divides by the 4:3
// aspect.
const float FocalY = 1.0f / std::tan(22.5f * Pi / 180.0f);
const float FocalX = FocalY / (4.0f / 3.0f);

// The rotation Rx Ry as a column-vector matrix.
struct TRotation
{
    float m[3][3];
    // m = Rx * Ry, so a point is turned about y first and then about x.
    TRotation()
    {
        const float ax = AngleX * Pi / 180.0f, ay = AngleY * Pi / 180.0f;
        const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
        const float rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
        const float ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                m[i][j] = 0;
                for (int k = 0; k < 3; ++k)
                    m[i][j] += rx[i][k] * ry[k][j];
            }
    }
};
const TRotation Rotation;

// The closest point of triangle abc to p (2D), as barycentric weights; the squared distance.
float ClosestWeights(const float* p, const float* a, const float* b, const float* c, float* w)
{
    const auto sub = [](const float* x, const float* y, float* o) {
        o[0] = x[0] - y[0];
        o[1] = x[1] - y[1];
    };
    const auto dot = [](const float* x, const float* y) { return x[0] * y[0] + x[1] * y[1]; };
    float ab[2], ac[2], ap[2], bp[2], cp[2];
    sub(b, a, ab);
    sub(c, a, ac);
    sub(p, a, ap);
    const float d1 = dot(ab, ap), d2 = dot(ac, ap);
    const auto done = [&](float wa, float wb, float wc) {
        w[0] = wa;
        w[1] = wb;
        w[2] = wc;
        const float q[2] = {wa * a[0] + wb * b[0] + wc * c[0], wa * a[1] + wb * b[1] + wc * c[1]};
        return (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
    };
    // Voronoi-region tests in turn: vertex a, vertex b, edge ab, vertex c, edge ac, edge bc;
    // whatever remains lies inside the triangle and has distance 0.
    if (d1 <= 0 && d2 <= 0) return done(1, 0, 0);
    sub(p, b, bp);
    const float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return done(0, 1, 0);
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
    {
        // t runs from 0 at a to 1 at b, the projection of p onto edge ab.
        const float t = d1 / (d1 - d3);
        return done(1 - t, t, 0);
    }
    sub(p, c, cp);
    const float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return done(0, 0, 1);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
    {
        const float t = d2 / (d2 - d6);
        return done(1 - t, 0, t);
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    {
        const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return done(0, 1 - t, t);
    }
    const float denom = va + vb + vc;
    // A zero or NaN denominator, as for a triangle with no area, falls back to vertex a.
    if (!(std::fabs(denom) > 0)) return done(1, 0, 0);
    const float v = vb / denom, ww = vc / denom;
    return done(1 - v - ww, v, ww);
}

// Every state change in the render pass reports through ReportFatalD3DError under one label.
void SetState(uint32_t state, uint32_t value)
{
    ReportFatalD3DError("CCtrlBriefing::RenderMesh", D3DDevice->SetRenderState(state, value));
}

void SetAddress(uint32_t mode)
{
    ReportFatalD3DError("CCtrlBriefing::RenderMesh", D3DDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, mode));
    ReportFatalD3DError("CCtrlBriefing::RenderMesh", D3DDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, mode));
}

// first and count are in triangles, three consecutive vertices each, so the data pointer advances
// first * 3 vertices.
void DrawFaces(const std::vector<TVertex3D>& vertices, int32_t first, int32_t count)
{
    if (count <= 0) return;
    ReportFatalD3DError("CCtrlBriefing::RenderMesh", D3DDevice->SetVertexShader(FVF_3D));
    ReportFatalD3DError("CCtrlBriefing::RenderMesh",
                        D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<uint32_t>(count),
                                                   vertices.data() + static_cast<size_t>(first) * 3,
                                                   sizeof(TVertex3D)));
}
} // namespace

namespace BriefingView
{
void ToView(const float* raw, float* view)
{
    // Raw scene coordinates are scaled by Scale and y is flipped before the rotation and offset;
    // SceneToView takes points already scaled and flipped.
    const float p[3] = {raw[0] * Scale, -raw[1] * Scale, raw[2] * Scale};
    for (int i = 0; i < 3; ++i)
        view[i] = Rotation.m[i][0] * p[0] + Rotation.m[i][1] * p[1] + Rotation.m[i][2] * p[2] + Offset[i];
}

void SceneToView(const float* p, float* view)
{
    for (int i = 0; i < 3; ++i)
        view[i] = Rotation.m[i][0] * p[0] + Rotation.m[i][1] * p[1] + Rotation.m[i][2] * p[2] + Offset[i];
}

bool ToScreen(const float* view, float* screenX, float* screenY)
{
    // The negated test also refuses NaN depths. Example: view (0, 0, z) for any accepted z lands
    // at (512, 384); screen y grows downwards.
    if (!(view[2] > Near * 0.001f)) return false;
    *screenX = (FocalX * view[0] / view[2] + 1.0f) * 512.0f;
    *screenY = (1.0f - FocalY * view[1] / view[2]) * 384.0f;
    return true;
}

void Matrices(float view[4][4], float projection[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            view[i][j] = projection[i][j] = 0.0f;
    // Row vectors: v' = v M, so M holds the rotation transposed and the offset in its last row;
    // the scene's own 0.0625 and the flipped y are applied to the vertices.
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            view[i][j] = Rotation.m[j][i];
        view[3][i] = Offset[i];
    }
    view[3][3] = 1.0f;
    projection[0][0] = FocalX;
    projection[1][1] = FocalY;
    // For row vectors, w = z and z' = (z*Far/(Far-Near) - Near*Far/(Far-Near)) / z, which is 0 at
    // Near and 1 at Far.
    projection[2][2] = Far / (Far - Near);
    projection[2][3] = 1.0f;
    projection[3][2] = -Near * Far / (Far - Near);
}
} // namespace BriefingView

void ComputeFlagPositions(const TSceneFiles& scene, std::vector<float>* table)
{
    table->assign(FlagTableFloats, 0.0f);
    std::vector<int32_t> mapMaterials;
    for (int32_t m = 0; m < static_cast<int32_t>(scene.materials.size()); ++m)
        if (scene.materials[m].isMap) mapMaterials.push_back(m);
    std::vector<std::vector<int32_t>> quarterFaces(4);
    for (int32_t f = 0; f < static_cast<int32_t>(scene.faces.size()); ++f)
        for (size_t q = 0; q < mapMaterials.size() && q < 4; ++q)
            if (scene.faces[f].material == mapMaterials[q]) quarterFaces[q].push_back(f);
    for (int i = 0; i < FlagGridSide; ++i)
        for (int j = 0; j < FlagGridSide; ++j)
        {
            // Cell (i, j) lies in quarter (i >= 64) + 2*(j >= 64) with local UV (i % 64)/64; index
            // 128 would wrap to 0, so it is set to 1 to sample the far edge.
            const int q = (i >= 64 ? 1 : 0) + (j >= 64 ? 2 : 0);
            const float p[2] = {i == 128 ? 1.0f : static_cast<float>(i % 64) / 64.0f,
                                j == 128 ? 1.0f : static_cast<float>(j % 64) / 64.0f};
            float best = INFINITY, weights[3] = {0, 0, 0};
            int32_t bestFace = -1;
            // Nearest face by squared UV distance; a face containing the sample point ends the
            // search.
            for (int32_t f : quarterFaces[q])
            {
                const TSceneFace& face = scene.faces[f];
                float w[3];
                const float d = ClosestWeights(p, face.uv, face.uv + 2, face.uv + 4, w);
                if (d < best)
                {
                    best = d;
                    bestFace = f;
                    std::memcpy(weights, w, sizeof w);
                }
                if (d <= 0.0f) break;
            }
            float* out = table->data() + (static_cast<size_t>(i) * FlagGridSide + j) * 3;
            // A cell whose quarter has no faces keeps the zeros assigned above.
            if (bestFace < 0) continue;
            const TSceneFace& face = scene.faces[bestFace];
            // The point is the barycentric blend of the face's three corner vertices in raw scene
            // coordinates, without Scale or the y flip.
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    out[c] += weights[k] * scene.vertices[static_cast<size_t>(face.vertex[k]) * 3 + c];
        }
}

bool ReadFlagPositions(const char* path, std::vector<float>* table, bool disk)
{
    CFile file;
    if (!(disk ? file.OpenLoose(path) : file.Open(path))) return false;
    // The size must be exactly FlagTableBytes. Each float is rebuilt from four bytes, lowest
    // first, so the result does not depend on the machine's byte order, and any NaN or infinity
    // rejects the file.
    if (file.GetSize() != FlagTableBytes)
    {
        TheLog.Write((std::string("Damaged file: ") + path + " (size)").c_str());
        return false;
    }
    std::vector<uint8_t> bytes(FlagTableBytes);
    const bool read = file.Read(bytes.data(), FlagTableBytes) == FlagTableBytes;
    file.Close();
    if (!read) return false;
    table->resize(FlagTableFloats);
    for (int i = 0; i < FlagTableFloats; ++i)
    {
        const uint32_t bits = static_cast<uint32_t>(bytes[i * 4]) | static_cast<uint32_t>(bytes[i * 4 + 1]) << 8 |
                              static_cast<uint32_t>(bytes[i * 4 + 2]) << 16 |
                              static_cast<uint32_t>(bytes[i * 4 + 3]) << 24;
        std::memcpy(&(*table)[i], &bits, 4);
        if (!std::isfinite((*table)[i]))
        {
            TheLog.Write((std::string("Damaged file: ") + path + " (non-finite point)").c_str());
            return false;
        }
    }
    return true;
}

// The inverse of ReadFlagPositions: four bytes per float, lowest byte first.
std::vector<uint8_t> FlagPositionBytes(const std::vector<float>& table)
{
    std::vector<uint8_t> out;
    out.reserve(table.size() * 4);
    for (float f : table)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
    }
    return out;
}

void CutIntoQuarters(const CTGA& picture, CTexture* quarters[4])
{
    // Each quarter is half the width and height, an odd last pixel dropped; q % 2 picks the column
    // and q / 2 the row. Example: a 512 x 256 picture gives quarter 3 at (256, 128), 256 x 128.
    // Null slots are skipped, and the others are released even when the picture is too small to
    // cut.
    const int w = picture.width / 2, h = picture.height / 2;
    for (int q = 0; q < 4; ++q)
    {
        if (!quarters[q]) continue;
        quarters[q]->Release();
        if (w <= 0 || h <= 0) continue;
        CTGA* part = picture.Crop((q % 2) * w, (q / 2) * h, w, h, 0);
        if (part)
        {
            quarters[q]->CreateFromMem(part->width, part->height, part->pixels);
            delete part;
        }
    }
}

CBriefingMesh::~CBriefingMesh()
{
    Release();
}

void CBriefingMesh::Release()
{
    // Deletes only the material textures marked as owned, never the borrowed map quarters, but
    // every lightmap texture.
    for (size_t i = 0; i < materialTextures.size(); ++i)
        if (ownsTexture[i]) delete materialTextures[i];
    materialTextures.clear();
    ownsTexture.clear();
    for (CTexture* t : lightmapTextures)
        delete t;
    lightmapTextures.clear();
    textureVertices.clear();
    lightmapVertices.clear();
    colours.clear();
    scene.Clear();
}

bool CBriefingMesh::Load(const char* meshFile, const char* lightsFile, const char* lightmapFolder,
                         const char* colourFile, CTexture* const quarters[4])
{
    // Every load starts from a released mesh; a scene that fails to read logs the error and leaves
    // the mesh empty.
    Release();
    TheLog.Write((std::string("Loading mesh:") + meshFile).c_str());
    if (!ReadSceneFiles(meshFile, lightsFile, &scene, &error))
    {
        TheLog.Write(error.c_str());
        return false;
    }
    // Colours are optional and their result is not checked.
    if (colourFile) ReadSceneColours(colourFile, static_cast<int32_t>(scene.faces.size()), &colours);
    // Vertices are unindexed: face f's corners are at 3f to 3f + 2 in both arrays, which share
    // positions (scaled and y flipped, as in ToView) and differ only in UVs.
    textureVertices.resize(scene.faces.size() * 3);
    lightmapVertices.resize(scene.faces.size() * 3);
    for (size_t f = 0; f < scene.faces.size(); ++f)
    {
        const TSceneFace& face = scene.faces[f];
        for (int k = 0; k < 3; ++k)
        {
            const float* v = &scene.vertices[static_cast<size_t>(face.vertex[k]) * 3];
            const float x = v[0] * BriefingView::Scale, y = -v[1] * BriefingView::Scale, z = v[2] * BriefingView::Scale;
            textureVertices[f * 3 + k] = TVertex3D{x, y, z, 0xFFFFFFFFu, face.uv[k * 2], face.uv[k * 2 + 1]};
            lightmapVertices[f * 3 + k] = TVertex3D{x, y, z, 0xFFFFFFFFu, face.lightUV[k * 2], face.lightUV[k * 2 + 1]};
        }
    }
    // materialTextures and ownsTexture run parallel to scene.materials; each map material gets a
    // null, unowned placeholder for SetQuarters to fill.
    for (const TSceneMaterial& m : scene.materials)
    {
        if (m.isMap)
        {
            materialTextures.push_back(nullptr);
            ownsTexture.push_back(false);
            continue;
        }
        CTexture* t = new CTexture;
        // A name that would leave the texture folder is not loaded, but the empty texture is still
        // kept so the indices stay aligned.
        if (!GetUnsafePathReason(m.name.c_str()))
            t->Load((std::string("Frontend\\Briefing\\Texture\\") + m.name.c_str()).c_str());
        materialTextures.push_back(t);
        ownsTexture.push_back(true);
    }
    SetQuarters(quarters);
    for (size_t l = 0; l < scene.lightmaps.size(); ++l)
    {
        CTexture* t = new CTexture;
        // Lightmap l is read from lightmapFolder directly followed by l and ".tga"; no separator
        // is added between them.
        t->Load((std::string(lightmapFolder) + std::to_string(l) + ".tga").c_str());
        lightmapTextures.push_back(t);
    }
    TheLog.Write("Mesh loaded");
    return true;
}

void CBriefingMesh::SetQuarters(CTexture* const quarters[4])
{
    int k = 0;
    for (size_t m = 0; m < scene.materials.size() && m < materialTextures.size(); ++m)
        if (scene.materials[m].isMap)
        {
            // The k-th map material in material order takes quarters[k]; a null array, or the
            // fifth and later map materials, get null.
            materialTextures[m] = quarters && k < 4 ? quarters[k] : nullptr;
            ++k;
        }
}

void CBriefingMesh::Render()
{
    // The world transform is identity because the vertices already carry the scene's scale and
    // flip.
    if (!D3DDevice || scene.faces.empty()) return;
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    ReportFatalD3DError("CCtrlBriefing::RenderMesh", D3DDevice->SetTransform(D3DTS_WORLD, &identity));
    SetState(D3DRS_ZENABLE, 1);
    SetState(D3DRS_ZWRITEENABLE, 1);
    SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetState(D3DRS_ALPHABLENDENABLE, 0);
    SetState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    for (size_t m = 0; m < scene.materials.size(); ++m)
    {
        const TSceneMaterial& mat = scene.materials[m];
        SetAddress(mat.isMap ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
        CTexture* t = materialTextures[m];
        ReportFatalD3DError("CCtrlBriefing::RenderMesh", D3DDevice->SetTexture(0, t ? t->texture : nullptr));
        if (mat.firstFace == mat.lastFace) continue;
        DrawFaces(textureVertices, mat.firstFace, mat.lastFace - mat.firstFace + 1);
    }
    // The second pass multiplies the frame by the lightmap colour (src*0 + dst*src), and only
    // where depth equals the first pass, so lightmaps land on the surfaces already drawn.
    SetState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    SetState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    SetState(D3DRS_ALPHABLENDENABLE, 1);
    SetState(D3DRS_ZFUNC, D3DCMP_EQUAL);
    SetAddress(D3DTADDRESS_CLAMP);
    for (size_t l = 0; l < scene.lightmaps.size(); ++l)
    {
        ReportFatalD3DError("CCtrlBriefing::RenderMesh", D3DDevice->SetTexture(0, lightmapTextures[l]->texture));
        // Each lightmap's inclusive face range is drawn in chunks of at most 16384 triangles.
        // Example: faces 0 to 39999 go as 16384, 16384 and 7232.
        for (int32_t first = scene.lightmaps[l].firstFace; first <= scene.lightmaps[l].lastFace; first += 16384)
            DrawFaces(lightmapVertices, first, std::min<int32_t>(16384, scene.lightmaps[l].lastFace - first + 1));
    }
    // Restores the default blend and depth states, turns fog off and unbinds the texture, so later
    // drawing does not inherit the lightmap pass.
    SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetState(D3DRS_ALPHABLENDENABLE, 0);
    SetState(D3DRS_FOGENABLE, 0);
    ReportFatalD3DError("CCtrlBriefing::RenderMesh", D3DDevice->SetTexture(0, nullptr));
}
