/*
 * Implements the free helpers declared in GlobalFunc.h: vector and matrix maths, a triangle
 * rasterizer into a grid, integer distances, headings, random numbers, colour and sound
 * conversions, path and text editing, and the live-object counters with their exit report. The
 * random generator is one shared 32-bit linear congruential state updated by compare-exchange.
 * RandomInt advances it one step, and TakeRandomDraws advances it many steps at once. The counters
 * are atomics that log when a change leaves them below zero, and building changes can gather per
 * thread inside a CBuildingCountBatch. Whole-degree headings come from a double series and fall
 * back to GetAngle near a whole degree.
 */
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Random.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "platform/P_System.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr float DegToRad = 0.017453289f;
// AxisAngleMatrix and BallisticPosition convert with this factor, and the rotations convert with
// DegToRad. The two differ from the fifth significant digit, so exchanging them shifts results.
constexpr float DegToRadBallistic = 0.017452778f;
constexpr float RadToDeg = 57.29747f;
const char* const SourceName = "engine/GlobalFunc.cpp";

std::atomic<int> g_units{0}, g_buildings{0}, g_textures{0}, g_objects3D{0}, g_strings{0};
int g_stringBaseline = 0;
std::atomic<uint32_t> g_randomState{1};

// now is the counter's value after the change. Every change that leaves it below zero logs,
// increases included, so a counter at -2 logs again on each further call.
void ReportUnderrun(int now, const char* underrun)
{
    // Writing the log makes and drops strings of its own: no second report from inside it.
    thread_local bool reporting = false;
    if (now < 0 && !reporting)
    {
        reporting = true;
        TheLog.Write(underrun);
        reporting = false;
    }
}

// fetch_add returns the old value, so adding delta gives the new one: counter 0 with delta -1
// reports -1 and logs.
void AddReferences(std::atomic<int>& counter, int delta, const char* underrun)
{
    ReportUnderrun(counter.fetch_add(delta) + delta, underrun);
}

// Building counts of this thread's open batches, not yet added to the shared counter.
thread_local int t_buildingBatches = 0;
thread_local int t_buildingPending = 0;

// This thread sees its own batched building changes at once; other threads see only what has been
// flushed.
int BuildingCount()
{
    return g_buildings.load() + t_buildingPending;
}

// Float to int without undefined behaviour for values out of range.
int ToIntClamped(float v)
{
    // NaN fails v == v and becomes 0. The limits are ±2^30, so 5e9 gives 1073741824 and the cast
    // never sees a value outside int.
    if (!(v == v)) return 0;
    if (v >= 1073741824.0f) return 1073741824;
    if (v <= -1073741824.0f) return -1073741824;
    return static_cast<int>(v);
}
} // namespace

// Rotates about Y, then X, then Z, and skips each axis whose angle is exactly 0, so zero angles
// return the input unchanged. With angleY 90, (1, 0, 0) becomes about (0, 0, 1). All reads come
// from locals, so out can be any three floats.
void RotatePoint3D(float x, float y, float z, float angleX, float angleY, float angleZ, float* out)
{
    float px = x, py = y, pz = z;
    if (angleY != 0)
    {
        float c = std::cos(angleY * DegToRad), s = std::sin(angleY * DegToRad);
        float nx = c * px - s * pz, nz = s * px + c * pz;
        px = nx;
        pz = nz;
    }
    if (angleX != 0)
    {
        float c = std::cos(angleX * DegToRad), s = std::sin(angleX * DegToRad);
        float ny = c * py - s * pz, nz = s * py + c * pz;
        py = ny;
        pz = nz;
    }
    if (angleZ != 0)
    {
        float c = std::cos(angleZ * DegToRad), s = std::sin(angleZ * DegToRad);
        float nx = c * px - s * py, ny = c * py + s * px;
        px = nx;
        py = ny;
    }
    out[0] = px;
    out[1] = py;
    out[2] = pz;
}

void RotatePoint2D(float x, float y, float angle, float* out)
{
    if (angle == 0)
    {
        out[0] = x;
        out[1] = y;
        return;
    }
    float c = std::cos(angle * DegToRad), s = std::sin(angle * DegToRad);
    out[0] = c * x - s * y;
    out[1] = c * y + s * x;
}

void BuildRotationMatrix(float angleX, float angleY, float angleZ, float* out)
{
    // Each row is a rotated unit axis, and TransformByMatrix3x3 sums x, y and z times these rows.
    // Transforming a point by this matrix therefore gives RotatePoint3D's result up to rounding.
    RotatePoint3D(1, 0, 0, angleX, angleY, angleZ, out);
    RotatePoint3D(0, 1, 0, angleX, angleY, angleZ, out + 3);
    RotatePoint3D(0, 0, 1, angleX, angleY, angleZ, out + 6);
}

void SetMatrixColumns(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7,
                      float a8, float* out)
{
    const float a[9] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out[row * 3 + col] = a[col * 3 + row];
}

void TransformByMatrix3x3(float x, float y, float z, const float* m, float* out)
{
    // The results go through r, so out may be the same memory as m.
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = x * m[i] + y * m[3 + i] + z * m[6 + i];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void ProjectToScreen(float x, float y, float z, int* out)
{
    // The negated test also rejects NaN. At z 1 the point (0, 0) lands on (512, 384), the screen
    // centre.
    if (!(z > 0)) return;
    out[0] = ToIntClamped((1.4f * x / z + 1) * 512);
    out[1] = ToIntClamped((1 - 1.6f * y / z) * 384);
}

float* AddVectors(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + b[i];
    return out;
}

float* SubtractVectors(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
    return out;
}

void CrossProductNormalized(const float* a, const float* b, float* out)
{
    float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (len == 0) len = 1;
    for (int i = 0; i < 3; ++i)
        out[i] = c[i] / len;
}

void BuildViewBasis(float dx, float dy, float dz, float* out)
{
    float forward[3] = {dx, dy, dz};
    GlobalFunc::NormalizeVector(forward);
    // flat comes from the unnormalized input but only sets the direction of side. A vertical
    // direction gives side and up of zero. For (0, 0, 1), side is (1, 0, 0) and up is (0, 1, 0).
    float flat = std::sqrt(dx * dx + dz * dz);
    if (flat == 0) flat = 1;
    float side[3] = {dz / flat, 0, -dx / flat};
    float up[3];
    CrossProductNormalized(forward, side, up);
    for (int i = 0; i < 3; ++i)
    {
        out[i] = forward[i];
        out[3 + i] = side[i];
        out[6 + i] = up[i];
    }
}

void FillSpan(uint32_t* grid, int rowOffset, int xFrom, int xTo, uint32_t value)
{
    // Positions are in 1/1024 of a cell: from 2048 to 3583 fills cells 2 and 3.
    for (int x = xFrom >> 10; x <= (xTo >> 10); ++x)
        grid[rowOffset + x] = value;
}

void FillTriangle(uint32_t* grid, int size, int x0, int y0, int x1, int y1, int x2, int y2, uint32_t value)
{
    if (!grid || size <= 0) return;
    // SideTestInt accepts zero area, so collinear points still fill their rows.
    if (!SideTestInt(x0, y0, x1, y1, x2, y2)) return;
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const int64_t maxX = (static_cast<int64_t>(size) << 10) - 1;
    int yFirst = std::max(0, std::min({y0, y1, y2}));
    int yLast = std::min(size - 1, std::max({y0, y1, y2}));
    for (int y = yFirst; y <= yLast; ++y)
    {
        // The row's span: every edge crossing the row, stepped in 22.10 fixed point.
        int64_t from = INT64_MAX, to = INT64_MIN;
        for (int e = 0; e < 3; ++e)
        {
            // Take the triangle (0, 0), (4, 0), (0, 4) at row 2. The slanted edge gives 4096 - 4 *
            // 1024 * 2 / 4 = 2048 and the vertical edge gives 0, so cells 0 to 2 fill. A
            // horizontal edge adds both of its ends.
            int xa = xs[e], ya = ys[e], xb = xs[(e + 1) % 3], yb = ys[(e + 1) % 3];
            if (ya > yb)
            {
                std::swap(xa, xb);
                std::swap(ya, yb);
            }
            if (y < ya || y > yb) continue;
            int64_t xFirst = static_cast<int64_t>(xa) * 1024, xSecond = xFirst;
            if (ya == yb)
                xSecond = static_cast<int64_t>(xb) * 1024;
            else
                xFirst = xSecond = xFirst + (static_cast<int64_t>(xb) - xa) * 1024 *
                                                (static_cast<int64_t>(y) - ya) / (yb - ya);
            from = std::min({from, xFirst, xSecond});
            to = std::max({to, xFirst, xSecond});
        }
        // Skips rows that no edge crosses (from stays above to) and spans wholly outside the grid.
        // maxX is the last fixed-point position inside cell size - 1.
        if (from > to || to < 0 || from > maxX) continue;
        from = std::max<int64_t>(from, 0);
        to = std::min(to, maxX);
        FillSpan(grid, y * size, static_cast<int>(from), static_cast<int>(to), value);
    }
}

int DistanceX10Wide(int64_t sdx, int64_t sdy)
{
    using u128 = unsigned __int128;
    uint64_t dx = static_cast<uint64_t>(sdx < 0 ? -sdx : sdx);
    uint64_t dy = static_cast<uint64_t>(sdy < 0 ? -sdy : sdy);
    // Works in 128 bits because 100 (dx² + dy²) can exceed 64 bits. The long double root is only a
    // first guess, which the two loops correct to the exact floor.
    u128 v = (static_cast<u128>(dx) * dx + static_cast<u128>(dy) * dy) * 100;
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(v)));
    while (r > 0 && static_cast<u128>(r) * r > v)
        --r;
    while (static_cast<u128>(r + 1) * (r + 1) <= v)
        ++r;
    return r > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(r);
}

int DistanceX10Int(int x0, int y0, int x1, int y1)
{
    return DistanceX10(x0, y0, x1, y1);
}

bool SideTestInt(int x0, int y0, int x1, int y1, int x2, int y2)
{
    int64_t v = (static_cast<int64_t>(x1) - x0) * (static_cast<int64_t>(y2) - y0) -
                (static_cast<int64_t>(y1) - y0) * (static_cast<int64_t>(x2) - x0);
    // Zero counts as true. (0, 0), (1, 0), (0, 1) give 1 and true; swapping the last two gives -1
    // and false.
    return v >= 0;
}

bool SideTestFloat(float x0, float y0, float x1, float y1, float x2, float y2)
{
    return (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0) >= 0;
}

uint32_t GetRandomState()
{
    return g_randomState.load();
}

void SeedRandom(uint32_t seed)
{
    g_randomState.store(seed);
}

int RandomInt(int n)
{
    uint32_t state = g_randomState.load(std::memory_order_relaxed), next;
    // The loop retries until this thread's step is the one stored, so concurrent callers each take
    // a distinct state. The state advances even when n <= 0.
    do
        next = state * 214013u + 2531011u;
    while (!g_randomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    if (n <= 0) return 0;
    // Bits 16 to 30 give 0 to 32767 before the modulo, so results stay below 32768 whatever n is.
    // From state 1, next is 2745024, its bits give 41, and RandomInt(10) is 1.
    return static_cast<int>((next >> 16) & 0x7FFF) % n;
}

namespace
{
constexpr uint32_t RandomA1 = 214013u, RandomC1 = 2531011u;
} // namespace

void RandomInts(int n, int count, int32_t* out)
{
    CRandomRun run(count > 0 ? static_cast<uint32_t>(count) : 0u);
    // n 1 counts as a power of two, since 1 & 0 is 0. A count of zero or less draws nothing.
    const bool powerOfTwo = n > 0 && (n & (n - 1)) == 0;
    for (int k = 0; k < count; k++)
        out[k] = powerOfTwo ? run.NextPowerOfTwo(n) : run.Next(n);
}

uint32_t TakeRandomDraws(uint32_t count)
{
    // count steps of state * A + C at once: A^count and the matching increment, by squaring.
    uint32_t a = 1, c = 0, stepA = RandomA1, stepC = RandomC1;
    for (uint32_t k = count; k; k >>= 1)
    {
        if (k & 1)
        {
            a = a * stepA;
            c = c * stepA + stepC;
        }
        // Doubles the step, because applying (stepA, stepC) twice maps s to stepA² s + stepC *
        // stepA + stepC. For count 2 this leaves a = A² and c = C * A + C.
        stepC = stepC * stepA + stepC;
        stepA = stepA * stepA;
    }
    uint32_t state = g_randomState.load(std::memory_order_relaxed);
    // Arithmetic wraps modulo 2^32, as single draws do. The returned value is the state before the
    // jump, and count 0 stores the state unchanged.
    while (!g_randomState.compare_exchange_weak(state, state * a + c, std::memory_order_relaxed))
    {
    }
    return state;
}

void SkipRandom(uint32_t count)
{
    TakeRandomDraws(count);
}

float SignF(float value)
{
    return value > 0 ? 1.0f : (value < 0 ? -1.0f : 0.0f);
}
int SignI(int value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

void SwapInts(int& a, int& b)
{
    int t = a;
    a = b;
    b = t;
}

int SelectInt(bool flag, int a, int b)
{
    return flag ? a : b;
}

namespace GlobalFunc
{
void NormalizeVector(float* v)
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0) return;
    for (int i = 0; i < 3; ++i)
        v[i] /= len;
}

void AxisAngleMatrix(float x, float y, float z, float angle, float* out)
{
    // The axis is used as given, without normalizing, and the angle is in degrees converted with
    // DegToRadBallistic.
    float c = std::cos(angle * DegToRadBallistic), s = std::sin(angle * DegToRadBallistic), t = 1 - c;
    out[0] = x * x * t + c;
    out[1] = x * y * t - z * s;
    out[2] = x * z * t + y * s;
    out[3] = x * y * t + z * s;
    out[4] = y * y * t + c;
    out[5] = y * z * t - x * s;
    out[6] = x * z * t - y * s;
    out[7] = y * z * t + x * s;
    out[8] = z * z * t + c;
}

void InterpolateOnTriangle(const float* p0, const float* p1, const float* p2, const float* t0,
                           const float* t1, const float* t2, const float* q, float* out)
{
    // Solves q - t0 = u (t1 - t0) + s (t2 - t0) in 2D, then applies u and s to p0..p2. For t0 (0,
    // 0), t1 (1, 0), t2 (0, 1) and q (0.5, 0.25), this gives s 0.25 and u 0.5. A degenerate
    // triangle gives s 0, and ay 0 takes u from x.
    float ax = t1[0] - t0[0], ay = t1[1] - t0[1];
    float bx = t2[0] - t0[0], by = t2[1] - t0[1];
    float qx = q[0] - t0[0], qy = q[1] - t0[1];
    float den = bx * ay - by * ax;
    float s = den != 0 ? (qx * ay - qy * ax) / den : 0;
    float u = ay != 0 ? (qy - s * by) / ay : (ax != 0 ? qx / ax : 0);
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = p0[i] + u * (p1[i] - p0[i]) + s * (p2[i] - p0[i]);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

float GetAngle(float x0, float z0, float x1, float z1)
{
    if (x0 == x1 && z0 == z1) return 90;
    float a = std::atan2(x1 - x0, z1 - z0) * RadToDeg;
    if (a < 0) a += 360;
    // A tiny negative angle plus 360 can round to 360 in float; this brings it back to 0 so the
    // range stays [0, 360).
    if (a >= 360) a -= 360;
    return a;
}

namespace
{
// The true heading of (x, z) in the game's degrees (57.29747 a radian), turned into [0, 360), within
// 2e-6 degrees; NaN when both are 0. Branch-free so that it runs in vectors.
inline double HeadingDegrees(float x, float z)
{
    const double ax = std::fabs(static_cast<double>(x)), az = std::fabs(static_cast<double>(z));
    // atan(lo / hi) in [0, pi/4]: above tan(pi/8) as pi/4 + atan(u), u = (t - 1) / (t + 1), so that
    // |u| <= tan(pi/8) and the series up to u^15 is within |u|^17 / 17 < 2e-8 radians.
    const double t = std::min(ax, az) / std::max(ax, az);
    const bool upper = t > 0.41421356237309503;
    const double u = upper ? (t - 1.0) / (t + 1.0) : t;
    const double u2 = u * u;
    double series = 1.0 / 13.0 - u2 * (1.0 / 15.0);
    series = 1.0 / 11.0 - u2 * series;
    series = 1.0 / 9.0 - u2 * series;
    series = 1.0 / 7.0 - u2 * series;
    series = 1.0 / 5.0 - u2 * series;
    series = 1.0 / 3.0 - u2 * series;
    double r = (upper ? 0.78539816339744831 : 0.0) + u * (1.0 - u2 * series);
    // Unfolds the octant. The larger of |x| and |z| picks between r and pi/2 - r, then a negative
    // z mirrors it to pi - r, and the sign of x (negative zero included) negates it.
    r = ax > az ? 1.5707963267948966 - r : r;
    r = z < 0.0f ? 3.1415926535897931 - r : r;
    r = std::signbit(x) ? -r : r;
    const double d = r * static_cast<double>(RadToDeg);
    return d < 0.0 ? d + 360.0 : d;
}

// The whole degree of a heading from HeadingDegrees, or -1 where only the float way can tell: the
// float way differs from the true heading by well under 1e-4 degrees (atan2f, the product and the
// turn by 360 each round once), so within 1e-3 of a whole degree it decides itself.
inline int WholeOrUndecided(double degrees)
{
    const double whole = std::floor(degrees), fraction = degrees - whole;
    // 45.5 gives 45. 44.9995 lies within 1e-3 of 45 and gives -1, which leaves the decision to the
    // float path.
    return fraction > 1e-3 && fraction < 1.0 - 1e-3 ? static_cast<int>(whole) : -1;
}

// clang has no per-function optimize attribute; its floating point does not trap by default.
#if defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#else
__attribute__((target_clones("avx2", "default"), optimize("no-trapping-math")))
#endif
void HeadingsDegrees(const float* pairs, int count, double* degrees)
{
    // target_clones builds an AVX2 copy and a default copy, and the processor picks one at load
    // time. The branch-free body lets the loop vectorize.
    for (int k = 0; k < count; k++)
        degrees[k] = HeadingDegrees(pairs[2 * k], pairs[2 * k + 1]);
}

bool Finite(float x, float z) { return std::fabs(x) <= FLT_MAX && std::fabs(z) <= FLT_MAX; }
} // namespace

// The whole degree of a heading; one that is no number (a NaN component) counts as 0, never as a
// float-to-int conversion of NaN.
static int TruncatedDegree(float degrees)
{
    return std::isfinite(degrees) ? static_cast<int>(degrees) : 0;
}

int GetWholeAngle(float x, float z)
{
    // Non-finite input and headings near a whole degree take GetAngle's float result, truncated,
    // so the answer matches it exactly.
    const int whole = Finite(x, z) ? WholeOrUndecided(HeadingDegrees(x, z)) : -1;
    return whole >= 0 ? whole : TruncatedDegree(GetAngle(0.0f, 0.0f, x, z));
}

void GetWholeAngles(const float* pairs, int count, int32_t* angles)
{
    double degrees[256];
    // The work runs in blocks of 256 to fit the stack buffer, so count 600 runs as 256, 256 and
    // 88. A count of zero or less writes nothing.
    for (int first = 0; first < count; first += 256)
    {
        const int n = std::min(count - first, 256);
        HeadingsDegrees(pairs + 2 * first, n, degrees);
        for (int k = 0; k < n; k++)
        {
            const float x = pairs[2 * (first + k)], z = pairs[2 * (first + k) + 1];
            const int whole = Finite(x, z) ? WholeOrUndecided(degrees[k]) : -1;
            angles[first + k] = whole >= 0 ? whole : TruncatedDegree(GetAngle(0.0f, 0.0f, x, z));
        }
    }
}

bool IsAngleWithin(float a, float b, float tolerance)
{
    auto wrap = [](float v)
    {
        if (!std::isfinite(v)) return 0.0f;
        v = std::fmod(v, 360.0f);
        if (v < 0) v += 360;
        if (v >= 360) v -= 360;
        return v;
    };
    a = wrap(a);
    b = wrap(b);
    float d = std::fabs(a - b);
    // Takes the shorter way round: a 350 and b 5 give d 345, and |345 - 360| = 15.
    return std::min(d, std::fabs(d - 360)) <= tolerance;
}

float ArcSin(float x)
{
    float x2 = x * x;
    // Inputs outside [-1, 1] are logged and treated as x² = 1. The result is in radians, computed
    // as atan(x / sqrt(1 - x²)).
    if (x2 > 1)
    {
        TheLog.Write("#DEBUG: GlobalFunc::ArcSin()");
        x2 = 1;
    }
    float root = std::sqrt(1 - x2);
    if (root == 0) return 0;
    return std::atan(x / root);
}

float InverseLerp(float a, float b, float v)
{
    // The result is not clamped: a 10 and b 20 give 0.5 for v 15 and 1.5 for v 25. Equal ends log
    // and return 0.
    if (a == b)
    {
        LogAssert("#DEBUG: Invalid input parameters", 1046, SourceName);
        return 0;
    }
    return (v - a) / (b - a);
}

float DistanceToLine(float x1, float y1, float x2, float y2, float px, float py)
{
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return 0;
    // Measures the distance to the infinite line through the two points, not to the segment: (0,
    // 0)-(2, 0) and p (5, 3) give |2 * 3| / 2 = 3. Coincident points give 0.
    return std::fabs(dx * (py - y1) - dy * (px - x1)) / len;
}

uint32_t ScaleColor(uint32_t color, int factor)
{
    if (factor < 0) factor = 0;
    if (factor > 255) factor = 255;
    uint32_t f = static_cast<uint32_t>(factor);
    // Each channel scales by factor / 255, truncated, and the top byte is dropped: 0xFF8040 at 128
    // gives 0x804020.
    uint32_t r = ((color >> 16) & 0xFF) * f / 255, g = ((color >> 8) & 0xFF) * f / 255,
             b = (color & 0xFF) * f / 255;
    return r << 16 | g << 8 | b;
}

int VolumeToDirectSound(int percent)
{
    if (percent < 1) return -10000;
    if (percent >= 100) return 0;
    // Linear in DirectSound's hundredths of a decibel: 50 gives 1666 - 3333 = -1667, 1 gives
    // -3300, and anything below 1 drops to -10000.
    return percent * 3333 / 100 - 3333;
}

int PanToDirectSound(float pan)
{
    return ToIntClamped((pan + 1) * 10000) - 10000;
}

void BallisticPosition(float startX, float startY, float startZ, float targetX, float targetY, float targetZ,
                       float speed, float time, float elevation, float heading, float heightScale, float* out)
{
    float tx = targetX - startX, tz = targetZ - startZ;
    float D = std::sqrt(tx * tx + tz * tz);
    if (D == 0) D = 1;
    // elevation goes straight into cos and sin, so it is in radians, while heading is in degrees.
    float d = std::cos(elevation) * speed * time;
    float h = std::sin(elevation) * speed * time - 0.5f * 9.81f * time * time;
    float rad = heading * DegToRadBallistic;
    float ox = startX + std::sin(rad) * d;
    float oz = startZ + std::cos(rad) * d;
    float cx = ox - startX, cz = oz - startZ;
    float c = std::sqrt(cx * cx + cz * cz);
    out[0] = ox;
    // Height is the parabola with gravity 9.81, scaled by heightScale, plus the share c / D of the
    // rise to targetY that matches the horizontal ground covered.
    out[1] = startY + h * heightScale + (targetY - startY) * c / D;
    out[2] = oz;
}

void SplitPath(const char* path, CStr* folder, CStr* name, CStr* extension)
{
    if (!path) path = "";
    // Only backslashes separate folders, and the dot is searched for after the last one:
    // "a\b.c.txt" gives folder "a\", name "b.c" and extension ".txt".
    const char* slash = std::strrchr(path, '\\');
    const char* nameStart = slash ? slash + 1 : path;
    const char* dot = std::strrchr(nameStart, '.');
    const char* nameEnd = dot ? dot : path + std::strlen(path);
    CStr all(path);
    if (folder) *folder = all.Mid(0, static_cast<int>(nameStart - path));
    if (name) *name = all.Mid(static_cast<int>(nameStart - path), static_cast<int>(nameEnd - nameStart));
    if (extension) *extension = dot ? dot : "";
}

void MakeAbsolutePath(const char* value, const char* baseFolder, CStr& out)
{
    if (!value) value = "";
    if (!baseFolder) baseFolder = "";
    if (std::strcmp(value, ".") == 0)
    {
        out = baseFolder;
        return;
    }
    size_t len = std::strlen(value);
    if ((len >= 3 && value[1] == ':' && value[2] == '\\') || (value[0] == '\\' && value[1] == '\\') ||
        value[0] == '/')
    {
        out = value;
        return;
    }
    // baseFolder is joined without a separator, so it needs its own trailing backslash: "D:\Game\"
    // and "Maps" give "D:\Game\Maps\".
    CStr result(baseFolder);
    result = result + value;
    if (len == 0 || value[len - 1] != '\\') result = result + '\\';
    out = result;
}

void MakeValidFileName(CStr& text)
{
    // Works in place and keeps the length: "a/b:c" becomes "a_b_c", and backslashes and bytes
    // above 127 are replaced too.
    for (char* p = text.text; *p; ++p)
    {
        char c = *p;
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' ||
                  c == '_' || c == '!' || c == '.' || c == '-';
        if (!ok) *p = '_';
    }
}

void ReplaceConfigValue(const char* line, const char* key, const char* newValue, CStr& out)
{
    CStr source(line ? line : "");
    CStr upper(source.ToUpper());
    // Only the line is upper-cased, so only an upper-case key can match.
    int keyPos = key && *key ? upper.Find(key, 0) : -1;
    int eq = keyPos < 0 ? -1 : upper.Find("=", keyPos + static_cast<int>(std::strlen(key)) - 1);
    if (eq < 0)
    {
        out = source;
        return;
    }
    int len = source.Length();
    int semicolon = source.Find(";", eq + 1);
    int end = semicolon < 0 ? len : semicolon;
    // Blanks before the ';' stay in the tail, and only the value between '=' and them is replaced.
    // "Width = 800 ; px" with key "WIDTH" and value "1024" gives "Width =1024 ; px". A missing key
    // or '=' leaves the line as it is.
    while (end > eq + 1 && (source.text[end - 1] == ' ' || source.text[end - 1] == '\t'))
        --end;
    CStr head(source.Mid(0, eq + 1));
    CStr tail(source.Mid(end, len - end));
    CStr result(head);
    result = result + (newValue ? newValue : "");
    result = result + tail;
    out = result;
}

void ReplaceText(const char* text, const char* find, const char* replace, CStr& out)
{
    CStr source(text ? text : "");
    int pos = find && *find ? source.Find(find, 0) : -1;
    if (pos < 0)
    {
        out = source;
        return;
    }
    int findLen = static_cast<int>(std::strlen(find));
    CStr head(source.Mid(0, pos));
    CStr tail(source.Mid(pos + findLen, source.Length() - pos - findLen));
    CStr result(head);
    result = result + (replace ? replace : "");
    result = result + tail;
    out = result;
}

void ReplaceTextWithNumber(const char* text, const char* find, int value, CStr& out)
{
    CStr number;
    number.SetNumber(value, 0, '0');
    ReplaceText(text, find, number, out);
}

void AddUnitReferences(int delta)
{
    AddReferences(g_units, delta, "#DEBUG: Unit references underrun!");
}
void AddBuildingReferences(int delta)
{
    const char* const underrun = "#DEBUG: Building references underrun!";
    // Outside a batch the change goes straight to the shared counter. Inside a batch it stays in
    // this thread, and the underrun check counts shared plus pending.
    if (t_buildingBatches == 0)
        return AddReferences(g_buildings, delta, underrun);
    t_buildingPending += delta;
    ReportUnderrun(g_buildings.load(std::memory_order_relaxed) + t_buildingPending, underrun);
}

CBuildingCountBatch::CBuildingCountBatch()
{
    t_buildingBatches++;
}

CBuildingCountBatch::~CBuildingCountBatch()
{
    // Batches nest by count, and only the end of the outermost one flushes the pending sum, in one
    // fetch_add.
    if (--t_buildingBatches > 0)
        return;
    g_buildings.fetch_add(t_buildingPending);
    t_buildingPending = 0;
}
void AddTextureReferences(int delta)
{
    AddReferences(g_textures, delta, "#DEBUG: Texture references underrun!");
}
void Add3DObjectReferences(int delta)
{
    AddReferences(g_objects3D, delta, "#DEBUG: 3D Object references underrun!");
}
void AddStringReferences(int delta)
{
    AddReferences(g_strings, delta, "#DEBUG: String references underrun!");
}

int GetUnitReferences()
{
    return g_units.load();
}
int GetBuildingReferences()
{
    return BuildingCount();
}
int GetTextureReferences()
{
    return g_textures.load();
}
int Get3DObjectReferences()
{
    return g_objects3D.load();
}
int GetStringReferences()
{
    return g_strings.load();
}
void SetStringBaseline()
{
    g_stringBaseline = g_strings.load();
}

void ReportRemainingResources(int sizeofUnit, int sizeofBuilding)
{
    struct Row
    {
        const char* label;
        int count;
        const char* warning;
    };
    const Row rows[] = {
        {"Units:", g_units.load(), "Allocated unit(s) remained"},
        {"Buildings:", BuildingCount(), "Allocated building(s) remained"},
        {"Textures:", g_textures.load(), "Allocated texture(s) remained"},
        {"3D Objects:", g_objects3D.load(), "Allocated 3D object(s) remained"},
        {"Custom pointers:", 0, "Allocated custom pointers"},
        {"Strings:", g_strings.load() - g_stringBaseline, "Allocated string pointers"},
    };
    char line[64];
    TheLog.Write("-- Allocated resources remained --");
    for (const Row& row : rows)
    {
        std::snprintf(line, sizeof line, "%s%d", row.label, row.count);
        TheLog.Write(line);
    }
    std::snprintf(line, sizeof line, "Sizeof(CUnit):%d", sizeofUnit);
    TheLog.Write(line);
    std::snprintf(line, sizeof line, "Sizeof(CBuilding):%d", sizeofBuilding);
    TheLog.Write(line);
    // Message boxes appear only with logging on, one per non-zero row, negative counts included.
    // The custom pointers row is fixed at 0, so it never warns.
    if (!Config.Logging) return;
    for (const Row& row : rows)
        if (row.count != 0) plat::ShowMessageBox("#DEBUG: Warning", row.warning);
}
} // namespace GlobalFunc
