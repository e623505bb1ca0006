/*
 * Builds the ground-shadow mask of a model as a square byte grid, one byte per texel.
 * BuildingShadowSize picks the side from the footprint. DrawBuildingSilhouette projects frame 0's
 * triangles onto the ground along a slanted direction and fills them into a 32-bit canvas.
 * GetBuildingShadow first reads a ".shadow" file beside the mesh. Only when that file is missing
 * or the wrong size does it draw the silhouette and keep the low byte of each texel. It writes the
 * result back to disk only when no data file is mounted.
 */
#include "ui/C_BuildingShadows.h"

#include "engine/C_3DObject.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"

#include <algorithm>
#include <string>

int BuildingShadowSize(int width, int height)
{
    // Width 3 and height 5 give 80, which the loop raises to 128; any footprint side of 16 or more
    // is capped at 256. A zero or negative footprint never enters the loop, so the side is 1.
    int size = std::max(width, height) * 16;
    if (size > 256) size = 256;
    int power = 1;
    while (power < size)
        power <<= 1;
    return std::max(power, 1);
}

void DrawBuildingSilhouette(const C3DObject& mesh, int width, int height, int size, uint32_t* canvas)
{
    if (mesh.positions.empty() || size <= 0) return;
    const std::vector<float>& p = mesh.positions[0];
    // World units per texel, for the footprint widened by one tile on each side. Width 3 on a 128
    // canvas gives 32 x 5 / 128 = 1.25.
    const float scaleX = 32.0f * static_cast<float>(width + 2) / static_cast<float>(size);
    const float scaleZ = 32.0f * static_cast<float>(height + 2) / static_cast<float>(size);
    // Moves the silhouette down the canvas by two of the widened rows. Height 5 on a 128 canvas
    // gives 256 / 7, truncated to 36 texels.
    const int rowOffset = static_cast<int>(2.0f * static_cast<float>(size) / static_cast<float>(height + 2));
    auto project = [&](int vertex, int* column, int* row) {
        const float vx = p[static_cast<size_t>(vertex) * 3], vy = p[static_cast<size_t>(vertex) * 3 + 1],
                    vz = p[static_cast<size_t>(vertex) * 3 + 2];
        // Vertices below ground cast no slant and land at their own spot.
        const float h = vy < 0.0f ? 0.0f : vy;
        // Each unit of height slides the point a quarter unit toward +x and toward -z, so taller
        // parts reach further from the base. The int cast truncates toward zero, and the clamp
        // below pins points outside the canvas to its edge instead of writing outside it.
        int c = static_cast<int>((vx + 0.25f * h) / scaleX);
        int r = static_cast<int>((-vz - 0.25f * h) / scaleZ) + rowOffset;
        *column = std::clamp(c, 0, size - 1);
        *row = std::clamp(r, 0, size - 1);
    };
    const int vertexCount = static_cast<int>(p.size() / 3);
    // Frame 0 is the only frame drawn; other frames of an animated mesh are ignored.
    for (const TMeshFace& face : mesh.faces)
    {
        if (face.slot != 0) continue;
        // Faces whose indexes fall outside frame 0's vertex array are skipped rather than read out
        // of range.
        if (face.a < 0 || face.b < 0 || face.c < 0 || face.a >= vertexCount || face.b >= vertexCount ||
            face.c >= vertexCount)
            continue;
        int c[3], r[3];
        project(face.a, &c[0], &r[0]);
        project(face.b, &c[1], &r[1]);
        project(face.c, &c[2], &r[2]);
        // The low byte of the fill, 0xFF, is the only part GetBuildingShadow keeps.
        FillTriangle(canvas, size, c[0], r[0], c[1], r[1], c[2], r[2], 0xFFFFFF);
    }
}

void GetBuildingShadow(const C3DObject& mesh, const char* meshPath, int width, int height,
                       std::vector<uint8_t>& bytes)
{
    const int size = BuildingShadowSize(width, height);
    const size_t count = static_cast<size_t>(size) * static_cast<size_t>(size);
    // Starts all zero, so a silhouette that covers nothing yields an all-zero mask.
    bytes.assign(count, 0);
    const std::string shadowPath = std::string(meshPath) + ".shadow";
    {
        CFile file;
        if (file.Open(shadowPath.c_str()))
        {
            // A file of any other size is a stale cache: computed again below.
            if (file.GetSize() == static_cast<int>(count) && file.Read(bytes.data(), static_cast<int>(count)) ==
                                                                  static_cast<int>(count))
            {
                TheLog.Write("Loading building shadow");
                return;
            }
            // A failed read may have filled part of the buffer, so it is cleared before drawing.
            bytes.assign(count, 0);
        }
    }
    TheLog.Write("Generating Building shadow");
    std::vector<uint32_t> canvas(count, 0);
    DrawBuildingSilhouette(mesh, width, height, size, canvas.data());
    // Filled texels become 0xFF and untouched ones stay 0.
    for (size_t i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(canvas[i] & 0xFF);
    // With a data file mounted the result is used but not cached.
    if (GetDataFileEntryCount() > 0) return;
    // The cache goes under the data path, at the same game path as the mesh plus ".shadow".
    const std::string disk = plat::ResolvePath((std::string(GetDataPath()) + shadowPath).c_str());
    WriteWholeFile(disk.c_str(), bytes.data(), bytes.size()); // a cache: failure stays silent
}
