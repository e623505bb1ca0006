// Free helpers: vectors and angles, distances, random numbers, colour and sound levels, paths,
// text and the live-object counters.
#pragma once

#include "engine/C_Str.h"

#include <cstdint>

// Vectors are three floats x, y, z (y is height); a 3 x 3 matrix is nine floats. Angles in degrees.
void RotatePoint3D(float x, float y, float z, float angleX, float angleY, float angleZ, float* out);
void RotatePoint2D(float x, float y, float angle, float* out);
// The three unit axes rotated by RotatePoint3D, one after the other.
void BuildRotationMatrix(float angleX, float angleY, float angleZ, float* out);
// out[row * 3 + column] = argument[column * 3 + row].
void SetMatrixColumns(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7,
                      float a8, float* out);
// out[i] = x * m[i] + y * m[3 + i] + z * m[6 + i].
void TransformByMatrix3x3(float x, float y, float z, const float* m, float* out);
// Projects into the 1024 x 768 virtual screen; out is left unchanged unless z > 0.
void ProjectToScreen(float x, float y, float z, int* out);
float* AddVectors(const float* a, const float* b, float* out);
float* SubtractVectors(const float* a, const float* b, float* out);
void CrossProductNormalized(const float* a, const float* b, float* out);
// out[0..2] forward, out[3..5] side, out[6..8] up.
void BuildViewBasis(float dx, float dy, float dz, float* out);
// Fills the integer triangle into a size x size grid; a triangle of the other winding is left out.
void FillTriangle(uint32_t* grid, int size, int x0, int y0, int x1, int y1, int x2, int y2, uint32_t value);
// Sets the cells of one row from (xFrom >> 10) to (xTo >> 10), both included.
void FillSpan(uint32_t* grid, int rowOffset, int xFrom, int xTo, uint32_t value);

// Distance of two block points in tenths of a block, truncated.
// Distance in tenths of a block, truncated (the exact integer square root of 100 (dx² + dy²)).
int DistanceX10Wide(int64_t dx, int64_t dy);
inline int DistanceX10(int x0, int y0, int x1, int y1)
{
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    if (dx > 1000000 || dx < -1000000 || dy > 1000000 || dy < -1000000) return DistanceX10Wide(dx, dy);
    const int64_t v = (dx * dx + dy * dy) * 100;
    int64_t r = static_cast<int64_t>(__builtin_sqrt(static_cast<double>(v)));
    if (r * r > v) --r;
    else if ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<int>(r);
}
int DistanceX10Int(int x0, int y0, int x1, int y1);
bool SideTestInt(int x0, int y0, int x1, int y1, int x2, int y2);
bool SideTestFloat(float x0, float y0, float x1, float y1, float x2, float y2);
// The shared generator's next number modulo n (0 .. n - 1); 0 for n <= 0.
int RandomInt(int n);
// count draws of RandomInt(n) in a row: the same numbers, the generator advanced once.
void RandomInts(int n, int count, int32_t* out);
// Advances the generator as count draws would, without drawing them.
void SkipRandom(uint32_t count);
void SeedRandom(uint32_t seed);
// The generator's state, for digests of a run.
uint32_t GetRandomState();
float SignF(float value);
int SignI(int value);
void SwapInts(int& a, int& b);
int SelectInt(bool flag, int a, int b);

namespace GlobalFunc
{
void NormalizeVector(float* v);
void AxisAngleMatrix(float x, float y, float z, float angle, float* out);
void InterpolateOnTriangle(const float* p0, const float* p1, const float* p2, const float* t0,
                           const float* t1, const float* t2, const float* q, float* out);

// Heading from point 0 to point 1 in [0, 360): 0 along +z, 90 along +x; equal points give 90.
float GetAngle(float x0, float z0, float x1, float z1);
// static_cast<int>(GetAngle(0, 0, x, z)), the same on every input; atan2 only near a whole degree.
int GetWholeAngle(float x, float z);
// The same for count (x, z) pairs.
void GetWholeAngles(const float* pairs, int count, int32_t* angles);
bool IsAngleWithin(float a, float b, float tolerance);
float ArcSin(float x);
float InverseLerp(float a, float b, float v);
float DistanceToLine(float x1, float y1, float x2, float y2, float px, float py);

uint32_t ScaleColor(uint32_t color, int factor);
int VolumeToDirectSound(int percent);
int PanToDirectSound(float pan);
void BallisticPosition(float startX, float startY, float startZ, float targetX, float targetY, float targetZ,
                       float speed, float time, float elevation, float heading, float heightScale,
                       float* out);

void SplitPath(const char* path, CStr* folder, CStr* name, CStr* extension);
void MakeAbsolutePath(const char* value, const char* baseFolder, CStr& out);
void MakeValidFileName(CStr& text);
void ReplaceConfigValue(const char* line, const char* key, const char* newValue, CStr& out);
void ReplaceText(const char* text, const char* find, const char* replace, CStr& out);
void ReplaceTextWithNumber(const char* text, const char* find, int value, CStr& out);

void AddUnitReferences(int delta);
void AddBuildingReferences(int delta);
// While one lives, its thread's building counts gather apart and reach the shared counter in one
// step when the last one ends (a map load makes and frees thousands); the thread itself sees them at
// once, and an underrun is reported as it happens.
class CBuildingCountBatch
{
  public:
    CBuildingCountBatch();
    ~CBuildingCountBatch();
    CBuildingCountBatch(const CBuildingCountBatch&) = delete;
    CBuildingCountBatch& operator=(const CBuildingCountBatch&) = delete;
};
void AddTextureReferences(int delta);
void Add3DObjectReferences(int delta);
void AddStringReferences(int delta);
int GetUnitReferences();
int GetBuildingReferences();
int GetTextureReferences();
int Get3DObjectReferences();
int GetStringReferences();
// Strings alive now (the static objects, the configuration and the mounted data files, all released
// after the report) are left out of the report's count.
void SetStringBaseline();
// The report at exit; the caller passes the sizes of CUnit and CBuilding.
void ReportRemainingResources(int sizeofUnit, int sizeofBuilding);

// Rebuilds the campaign list from "Campaigns\".
void ScanCampaigns();
} // namespace GlobalFunc
