/*
 * Unit tests for the GlobalFunc helpers: headings and angle tolerance, exact scaled integer
 * distance, the seeded random generator and its batch forms, sound and colour conversions, path
 * and config-line text helpers, rotation and projection math, triangle filling, and the reference
 * counters with their log reports. Most tests run a table of cases through one function and
 * compare each result with a fixed value or with a reference computed in the test. LogCapture
 * points the global log at a fresh file so a test can assert on exactly what was logged. The
 * random tests reseed before every comparison because the generator state is global and each draw
 * changes it.
 */
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Logging on into a fresh file; Lines() reads what was written.
class LogCapture
{
  public:
    // Creates a unique temporary folder, turns logging on after saving the old setting, and points
    // TheLog at a new file inside the folder, so everything logged while the object lives lands
    // there.
    LogCapture()
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable
        // array rather than a string literal.
        char dir[] = "/tmp/vornk_gf_XXXXXX";
        folder = mkdtemp(dir);
        path = folder + "/test.log";
        savedLogging = Config.Logging;
        Config.Logging = 1;
        TheLog.Create(path.c_str());
    }
    // Puts the logging setting back, then removes the file before the folder, because rmdir only
    // removes an empty folder.
    ~LogCapture()
    {
        Config.Logging = savedLogging;
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    // Opened in binary mode so the "\r\n" line endings the log writes are compared byte for byte.
    std::string Text() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string folder, path;
    // Logging setting from before the capture, restored by the destructor.
    uint8_t savedLogging;
};
} // namespace

// Headings run clockwise from +z: 0 toward +z, 90 toward +x, 180 toward -z, 270 toward -x. Two
// equal points give 90, and (5,5) to (6,6) gives 45. Every result must lie in [0, 360).
TEST(GlobalFunc, AngleTable)
{
    struct Case
    {
        float x0, z0, x1, z1, expected;
    } cases[] = {{0, 0, 1, 0, 90}, {0, 0, 0, -1, 180}, {0, 0, -1, 0, 270}, {0, 0, 0, 1, 0},
                 {3, 3, 3, 3, 90}, {5, 5, 6, 6, 45},   {0, 0, -1, 1, 315}};
    for (const Case& c : cases)
    {
        float a = GlobalFunc::GetAngle(c.x0, c.z0, c.x1, c.z1);
        EXPECT_NEAR(a, c.expected, 0.01) << c.x1 << "," << c.z1;
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 360.0f);
    }
}

// The whole degree equals the truncated float heading on every kind of input: random headings,
// headings within a millionth of a degree of each whole one, the axes, signed zeros, tiny, huge,
// infinite and NaN components (a heading that is no number counts as 0).
TEST(GlobalFunc, WholeAngleEqualsTruncatedHeading)
{
    // Compares GetWholeAngle of the vector (x, z) with the truncated GetAngle from the origin, and
    // takes 0 when that heading is not finite.
    auto check = [](float x, float z) {
        const float heading = GlobalFunc::GetAngle(0.0f, 0.0f, x, z);
        ASSERT_EQ(GlobalFunc::GetWholeAngle(x, z), std::isfinite(heading) ? static_cast<int>(heading) : 0)
            << std::hexfloat << x << ", " << z;
    };
    // A fixed-seed linear congruential generator, so the 200000 random vectors are the same on
    // every run.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // state >> 8 keeps the top 24 bits, in [0, 2^24); dividing by 2^23 gives [0, 2), and
        // subtracting 1 gives [-1, 1).
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    };
    for (int i = 0; i < 200000; i++)
        check(next(), next() * 7.0f);
    // k from -361 to 361 reaches every whole degree and wraps past both ends. The step moves the
    // heading by 2.5e-6 degrees at a time, up to ±1e-4 degrees on each side of k, which is where
    // truncation changes from one whole degree to the next.
    for (int k = -361; k <= 361; k++)
        for (int step = -40; step <= 40; step++)
        {
            // Degrees of the heading's own scale (57.29747 per radian).
            const double radians = (k + step * 2.5e-6) / 57.29747;
            // sin goes to x and cos goes to z to match the heading convention: 0 along +z and 90
            // along +x.
            check(static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians)));
            // The same direction at length 5 checks that the whole angle does not depend on the
            // vector's length.
            check(static_cast<float>(5 * std::sin(radians)), static_cast<float>(5 * std::cos(radians)));
        }
    // Every pair of these values is checked, including subnormals, values near the float maximum,
    // both infinities and NaN.
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-42f, -1e-42f, 3e38f, -3e38f, INFINITY, -INFINITY, NAN};
    for (float x : specials)
        for (float z : specials)
            check(x, z);
    // Ratios x/d and z/d give exact diagonals and many repeated directions at different lengths.
    for (int x = -12; x <= 12; x++)
        for (int z = -12; z <= 12; z++)
            for (int d = 1; d <= 12; d++)
                check(static_cast<float>(x) / static_cast<float>(d), static_cast<float>(z) / static_cast<float>(d));
}

// Each case runs in both argument orders, so the check must be symmetric and must wrap at 360. 350
// and 10 are 20 apart, so a tolerance of 20 passes and 19 fails. 720 matches 0. 90 and 270.5 are
// 179.5 apart the short way, which is over 179.
TEST(GlobalFunc, IsAngleWithinBothOrders)
{
    struct Case
    {
        float a, b, tolerance;
        bool expected;
    } cases[] = {{350, 10, 20, true}, {350, 10, 19, false}, {10, 20, 10, true},      {-10, 10, 20, true},
                 {720, 0, 0, true},   {0, 180, 179, false}, {90, 270.5f, 179, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GlobalFunc::IsAngleWithin(c.a, c.b, c.tolerance), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(GlobalFunc::IsAngleWithin(c.b, c.a, c.tolerance), c.expected) << c.b << " " << c.a;
    }
}

// Reference value: floor(sqrt(100 * (dx² + dy²))), which is ten times the distance rounded down.
// It starts from a double sqrt and the two loops then correct any one-off error from double
// rounding. For example, (3, 4) gives sqrt(2500) = 50.
TEST(GlobalFunc, DistanceX10IsExact)
{
    for (int dx = 0; dx <= 255; ++dx)
        for (int dy = 0; dy <= 255; ++dy)
        {
            int64_t v = 100LL * (dx * dx + dy * dy);
            int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
            while (r * r > v)
                --r;
            while ((r + 1) * (r + 1) <= v)
                ++r;
            ASSERT_EQ(DistanceX10(0, 0, dx, dy), r) << dx << "," << dy;
            // The same offsets with the sign reversed and the origin moved must give the same
            // value.
            ASSERT_EQ(DistanceX10(7 + dx, 9, 7, 9 + dy), r);
        }
    EXPECT_EQ(DistanceX10(0, 0, 3, 4), 50);
    EXPECT_EQ(DistanceX10Int(5, 5, 5, 5), 0);
    // A span of about 2^32 along one axis would not fit in an int32, and the result is expected to
    // clamp to INT32_MAX.
    EXPECT_EQ(DistanceX10(INT32_MIN, 0, INT32_MAX, 0), INT32_MAX);
}

// Pins the exact sequence after seed 1. The fourth draw, with range 100, must equal the raw value
// 26500 taken modulo 100. A range of zero or less returns 0.
TEST(GlobalFunc, RandomIsTheDesignedGenerator)
{
    SeedRandom(1);
    EXPECT_EQ(RandomInt(32768), 41);
    EXPECT_EQ(RandomInt(32768), 18467);
    EXPECT_EQ(RandomInt(32768), 6334);
    EXPECT_EQ(RandomInt(100), 26500 % 100);
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-4), 0);
    SeedRandom(12345);
    for (int i = 0; i < 1000; ++i)
    {
        int v = RandomInt(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
    }
}

// RandomInts must write exactly count values, the same ones repeated RandomInt(n) calls give, and
// must leave the same generator state. A -7 sentinel one slot past the end catches any write
// beyond count. The cases cover powers of two, other sizes, n of 1, 0 and negative, and a count of
// 0.
TEST(GlobalFunc, RandomIntsDrawWhatRandomIntWould)
{
    const struct
    {
        int n, count;
    } cases[] = {{1024, 65536}, {1000, 37}, {7, 5}, {1, 9}, {32768, 4}, {1 << 20, 11}, {0, 6}, {-3, 3}, {5, 0}, {3, 1}};
    for (const auto& c : cases)
    {
        // Each case gets its own seed, taken from its count.
        SeedRandom(0xC0FFEEu + static_cast<uint32_t>(c.count));
        std::vector<int32_t> expected;
        for (int i = 0; i < c.count; ++i)
            expected.push_back(RandomInt(c.n));
        const uint32_t after = GetRandomState();
        SeedRandom(0xC0FFEEu + static_cast<uint32_t>(c.count));
        std::vector<int32_t> drawn(static_cast<size_t>(c.count) + 1, -7);
        RandomInts(c.n, c.count, drawn.data());
        EXPECT_EQ(GetRandomState(), after) << c.n << " x " << c.count;
        EXPECT_EQ(drawn.back(), -7) << "wrote past the count";
        drawn.pop_back();
        EXPECT_EQ(drawn, expected) << c.n << " x " << c.count;
    }
}

// SkipRandom(count) and constructing CRandomRun(count) must each move the global state straight to
// where count draws would leave it. The run must then hand out those same values through
// NextPowerOfTwo.
TEST(GlobalFunc, SkippedAndTakenRunsLeaveTheStateOfAsManyDraws)
{
    for (uint32_t count : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 64u, 1000u, 65537u})
    {
        SeedRandom(0xBEEFu + count);
        std::vector<int> expected;
        for (uint32_t i = 0; i < count; ++i)
            expected.push_back(RandomInt(1024));
        const uint32_t after = GetRandomState();
        SeedRandom(0xBEEFu + count);
        SkipRandom(count);
        EXPECT_EQ(GetRandomState(), after) << count;
        SeedRandom(0xBEEFu + count);
        // Constructing the run already advances the global state, so the state is checked before
        // any value is drawn from the run.
        CRandomRun run(count);
        EXPECT_EQ(GetRandomState(), after) << count;
        std::vector<int> drawn;
        for (uint32_t i = 0; i < count; ++i)
            drawn.push_back(run.NextPowerOfTwo(1024));
        EXPECT_EQ(drawn, expected) << count;
    }
}

// Next(n) on a run accepts any range, including 1, 0 and negative, and must return what
// RandomInt(n) would for each range in turn.
TEST(GlobalFunc, RunOfMixedRangesDrawsWhatRandomIntWould)
{
    const int ranges[] = {360, 4, 1, 0, -3, 7, 1000, 32768, 5};
    const uint32_t count = sizeof(ranges) / sizeof(ranges[0]);
    SeedRandom(0x5EEDu);
    std::vector<int> expected;
    for (int n : ranges)
        expected.push_back(RandomInt(n));
    const uint32_t after = GetRandomState();
    SeedRandom(0x5EEDu);
    CRandomRun run(count);
    std::vector<int> drawn;
    for (int n : ranges)
        drawn.push_back(run.Next(n));
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(GetRandomState(), after);
}

// Volume 0 maps to -10000 and 100 maps to 0; values above 100 clamp to 0. Pan -1..1 maps to
// -10000..10000. ScaleColor scales each of the three low bytes by the factor: 0xFF with 128 gives
// 0x80. The top byte comes out as 0, a factor of 255 keeps the colour, and 0 clears it.
TEST(GlobalFunc, SoundColourAndSmallNumbers)
{
    EXPECT_EQ(GlobalFunc::VolumeToDirectSound(50), -1667);
    EXPECT_EQ(GlobalFunc::VolumeToDirectSound(0), -10000);
    EXPECT_EQ(GlobalFunc::VolumeToDirectSound(1), -3300);
    EXPECT_EQ(GlobalFunc::VolumeToDirectSound(100), 0);
    EXPECT_EQ(GlobalFunc::VolumeToDirectSound(250), 0);
    EXPECT_EQ(GlobalFunc::PanToDirectSound(-1), -10000);
    EXPECT_EQ(GlobalFunc::PanToDirectSound(0), 0);
    EXPECT_EQ(GlobalFunc::PanToDirectSound(1), 10000);
    EXPECT_EQ(GlobalFunc::ScaleColor(0xFFFFFFFFu, 128), 0x808080u);
    EXPECT_EQ(GlobalFunc::ScaleColor(0x123456u, 255), 0x123456u);
    EXPECT_EQ(GlobalFunc::ScaleColor(0x123456u, 0), 0u);
    EXPECT_EQ(SignI(-7), -1);
    EXPECT_EQ(SignI(0), 0);
    EXPECT_EQ(SignF(2.5f), 1.0f);
    // The side tests flip with the line's direction, and a collinear point counts as true for the
    // float version.
    EXPECT_TRUE(SideTestInt(0, 0, 10, 0, 0, 10));
    EXPECT_FALSE(SideTestInt(0, 0, 0, 10, 10, 0));
    EXPECT_TRUE(SideTestFloat(0, 0, 1, 0, 2, 0));
    int a = 1, b = 2;
    SwapInts(a, b);
    EXPECT_EQ(a * 10 + b, 21);
    EXPECT_EQ(SelectInt(true, 3, 4), 3);
    EXPECT_EQ(SelectInt(false, 3, 4), 4);
    EXPECT_NEAR(GlobalFunc::DistanceToLine(0, 0, 10, 0, 5, 3), 3.0f, 1e-5);
    // A line whose two ends are the same point gives a distance of 0.
    EXPECT_EQ(GlobalFunc::DistanceToLine(1, 1, 1, 1, 5, 3), 0.0f);
}

// ArcSin of exactly 1 is expected to return 0 and log nothing, while 1.5 returns 0 and logs one
// line. InverseLerp(2, 6, 3) = (3-2)/(6-2) = 0.25, and equal ends return 0 and log a report.
TEST(GlobalFunc, ArcSinAndInverseLerpReports)
{
    LogCapture log;
    EXPECT_EQ(GlobalFunc::ArcSin(1.0f), 0.0f);
    EXPECT_EQ(log.Text(), "");
    EXPECT_NEAR(GlobalFunc::ArcSin(0.5f), 0.5235988f, 1e-5);
    EXPECT_EQ(GlobalFunc::ArcSin(1.5f), 0.0f);
    EXPECT_EQ(log.Text(), "#DEBUG: GlobalFunc::ArcSin()\r\n");
    EXPECT_FLOAT_EQ(GlobalFunc::InverseLerp(2, 6, 3), 0.25f);
    EXPECT_EQ(GlobalFunc::InverseLerp(2, 2, 5), 0.0f);
    std::string text = log.Text();
    // Only the start of the report is matched; the text after "in " is not checked.
    EXPECT_NE(text.find("#DEBUG: Invalid input parameters\r\n#DEBUG: breakpoint reached\r\n1046 in "),
              std::string::npos)
        << text;
}

// Relative names are joined to the base with a trailing backslash. Drive-letter, double-backslash
// and slash-rooted paths are kept as given, and "." yields the base itself.
TEST(GlobalFunc, PathTables)
{
    struct Abs
    {
        const char *value, *base, *expected;
    } abs[] = {
        {"DATA", "C:\\GAME\\", "C:\\GAME\\DATA\\"}, {"DATA\\", "C:\\GAME\\", "C:\\GAME\\DATA\\"},
        {"D:\\X", "C:\\GAME\\", "D:\\X"},           {"\\\\server\\share", "C:\\GAME\\", "\\\\server\\share"},
        {".", "C:\\GAME\\", "C:\\GAME\\"},          {"/home/u/data", "C:\\GAME\\", "/home/u/data"}};
    for (const Abs& c : abs)
    {
        CStr out;
        GlobalFunc::MakeAbsolutePath(c.value, c.base, out);
        EXPECT_STREQ(out, c.expected) << c.value;
    }
    struct Split
    {
        // The folder part keeps its trailing backslash. The extension starts at the last dot of
        // the file part, so a dot in a folder name does not count.
        const char *path, *folder, *name, *ext;
    } splits[] = {{"MAPS\\ISLAND.WORLD", "MAPS\\", "ISLAND", ".WORLD"},
                  {"ISLAND", "", "ISLAND", ""},
                  {"A.B\\C", "A.B\\", "C", ""},
                  {"X\\Y\\z.tar.gz", "X\\Y\\", "z.tar", ".gz"},
                  {"", "", "", ""}};
    for (const Split& c : splits)
    {
        // Preset to "junk" to show that SplitPath overwrites every output, including with an empty
        // string.
        CStr folder("junk"), name("junk"), ext("junk");
        GlobalFunc::SplitPath(c.path, &folder, &name, &ext);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
        // All three outputs may be null.
        GlobalFunc::SplitPath(c.path, nullptr, nullptr, nullptr);
    }
    CStr file("my:map/\x01 v1.0 \xC3\xA9!");
    // ':', '/', the control byte and each of the two high bytes become '_', while spaces, dots and
    // '!' are kept.
    GlobalFunc::MakeValidFileName(file);
    EXPECT_STREQ(file, "my_map__ v1.0 __!");
}

// Key matching ignores case. The value between '=' and the following spaces or ';' is replaced,
// and any whitespace and comment after it are kept. An empty or blank value is filled in. A key
// may include its '='. With no matching key, or no '=', the line comes out unchanged.
TEST(GlobalFunc, TextReplacementTables)
{
    struct Case
    {
        const char *line, *key, *value, *expected;
    } cases[] = {{"Blood = Off ; no gore", "BLOOD", "On", "Blood =On ; no gore"},
                 {"Blood= Off ; no gore", "BLOOD=", "On", "Blood=On ; no gore"},
                 {"BLOODMARKS=On", "BLOODMARKS", "Off", "BLOODMARKS=Off"},
                 {"GAMMA=1.00\t", "GAMMA", "1.10", "GAMMA=1.10\t"},
                 {"GAMMA=", "GAMMA", "1.10", "GAMMA=1.10"},
                 {"GAMMA=   ;c", "GAMMA", "2", "GAMMA=2   ;c"},
                 {"OTHER=1", "GAMMA", "2", "OTHER=1"},
                 {"GAMMA 1", "GAMMA", "2", "GAMMA 1"}};
    for (const Case& c : cases)
    {
        // Preset to "junk" to show the output is overwritten even when the line does not change.
        CStr out("junk");
        GlobalFunc::ReplaceConfigValue(c.line, c.key, c.value, out);
        EXPECT_STREQ(out, c.expected) << c.line;
    }
    CStr out;
    GlobalFunc::ReplaceText("a %n b %n", "%n", "X", out);
    // Only the first occurrence is replaced.
    EXPECT_STREQ(out, "a X b %n");
    GlobalFunc::ReplaceText("abc", "z", "X", out);
    EXPECT_STREQ(out, "abc");
    GlobalFunc::ReplaceTextWithNumber("%n units left", "%n", -5, out);
    EXPECT_STREQ(out, "-5 units left");
}

// A yaw of 90 turns +x into +z, and zero angles leave a point unchanged. A matrix from
// BuildRotationMatrix must rotate a point exactly as RotatePoint3D does for the same angles.
TEST(GlobalFunc, RotationsAndMatrices)
{
    float p[3];
    RotatePoint3D(1, 0, 0, 0, 90, 0, p);
    EXPECT_NEAR(p[0], 0, 1e-4);
    EXPECT_NEAR(p[2], 1, 1e-4);
    RotatePoint3D(1, 2, 3, 0, 0, 0, p);
    // p[0] + 10·p[1] + 100·p[2] = 321 checks all three components at once.
    EXPECT_EQ(p[0] + p[1] * 10 + p[2] * 100, 321);
    float m[9], q[3];
    BuildRotationMatrix(30, -60, 15, m);
    RotatePoint3D(2, -3, 5, 30, -60, 15, p);
    TransformByMatrix3x3(2, -3, 5, m, q);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p[i], q[i], 1e-4);
    float t[9];
    // The nine arguments come in column triples and are stored row by row: t[r*3+c] takes argument
    // c*3+r, so t[1]=3, t[3]=1 and t[5]=7.
    SetMatrixColumns(0, 1, 2, 3, 4, 5, 6, 7, 8, t);
    EXPECT_EQ(t[1], 3);
    EXPECT_EQ(t[3], 1);
    EXPECT_EQ(t[5], 7);
    float r2[2];
    RotatePoint2D(1, 0, 90, r2);
    EXPECT_NEAR(r2[0], 0, 1e-4);
    EXPECT_NEAR(r2[1], 1, 1e-4);
    float axis[9];
    GlobalFunc::AxisAngleMatrix(0, 1, 0, 0, axis);
    // An angle of 0 must give a trace of 3, as the identity matrix has.
    EXPECT_NEAR(axis[0] + axis[4] + axis[8], 3, 1e-5);
    int screen[2] = {-1, -1};
    // At depth 0 the output is left untouched; at depth 1 the origin lands on (512, 384).
    ProjectToScreen(0, 0, 0, screen);
    EXPECT_EQ(screen[0], -1);
    ProjectToScreen(0, 0, 1, screen);
    EXPECT_EQ(screen[0], 512);
    EXPECT_EQ(screen[1], 384);
    float basis[9];
    BuildViewBasis(0, 0, 2, basis);
    EXPECT_NEAR(basis[2], 1, 1e-6);
    EXPECT_NEAR(basis[3], 1, 1e-6);
    float zero[3] = {0, 0, 0}, x[3] = {1, 0, 0}, cross[3];
    // A cross product with a zero vector gives zeros, and normalizing a zero vector leaves it
    // zero.
    CrossProductNormalized(x, zero, cross);
    EXPECT_EQ(cross[0] + cross[1] + cross[2], 0);
    GlobalFunc::NormalizeVector(zero);
    EXPECT_EQ(zero[0], 0);
}

// At a vertex's texture coordinate, InterpolateOnTriangle must return that vertex's position. With
// these arguments the ballistic point moves 10 along x and drops 4.905 (half of 9.81) in y.
TEST(GlobalFunc, InterpolateAndBallistic)
{
    const float p0[3] = {1, 2, 3}, p1[3] = {4, 5, 6}, p2[3] = {7, 8, 9};
    const float t0[2] = {0, 0}, t1[2] = {10, 0}, t2[2] = {0, 10};
    float out[3];
    GlobalFunc::InterpolateOnTriangle(p0, p1, p2, t0, t1, t2, t1, out);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], p1[i], 1e-4);
    GlobalFunc::InterpolateOnTriangle(p0, p1, p2, t0, t1, t2, t2, out);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], p2[i], 1e-4);
    GlobalFunc::BallisticPosition(0, 0, 0, 10, 0, 0, 10, 1, 0, 90, 1, out);
    EXPECT_NEAR(out[0], 10, 1e-3);
    EXPECT_NEAR(out[1], -4.905f, 1e-3);
    EXPECT_NEAR(out[2], 0, 1e-3);
}

// The triangle (0,0), (10,0), (0,10) covers the cells with x + y ≤ 10. That is 11 + 10 + … + 1 =
// 66 cells.
TEST(GlobalFunc, FillTriangle)
{
    const int size = 16;
    uint32_t grid[size * size] = {};
    FillTriangle(grid, size, 0, 0, 10, 0, 0, 10, 7);
    int filled = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (grid[y * size + x] == 7)
            {
                ++filled;
                EXPECT_LE(x + y, 10) << x << "," << y;
            }
    EXPECT_EQ(filled, 66);
    uint32_t other[size * size] = {};
    // The same triangle with its corners in the opposite order fills nothing.
    FillTriangle(other, size, 0, 0, 0, 10, 10, 0, 7);
    for (uint32_t v : other)
        ASSERT_EQ(v, 0u);
    // Corners far outside the grid stay inside it (ASan watches).
    uint32_t clipped[size * size] = {};
    // A triangle far larger than the grid must fill every cell without writing outside the array.
    FillTriangle(clipped, size, -100, -100, 500, -100, -100, 500, 1);
    for (uint32_t v : clipped)
        ASSERT_EQ(v, 1u);
}

// Unit references change silently. Driving the texture count to -1 logs an underrun, and adding 1
// brings it back to 0, so the negative value is kept rather than clamped.
TEST(GlobalFunc, CountersAndReport)
{
    LogCapture log;
    int units = GlobalFunc::GetUnitReferences();
    GlobalFunc::AddUnitReferences(2);
    EXPECT_EQ(GlobalFunc::GetUnitReferences(), units + 2);
    GlobalFunc::AddUnitReferences(-2);
    EXPECT_EQ(log.Text(), "");
    GlobalFunc::AddTextureReferences(-1 - GlobalFunc::GetTextureReferences());
    EXPECT_EQ(log.Text(), "#DEBUG: Texture references underrun!\r\n");
    GlobalFunc::AddTextureReferences(1);
    EXPECT_EQ(GlobalFunc::GetTextureReferences(), 0);

    // The log is recreated so the report is the only text in it; the Units and Strings counts are
    // not checked.
    std::remove(log.path.c_str());
    TheLog.Create(log.path.c_str());
    GlobalFunc::ReportRemainingResources(1234, 567);
    std::string text = log.Text();
    const char* expectedLines[] = {
        "-- Allocated resources remained --\r\nUnits:", "\r\nTextures:0\r\n",
        "\r\nCustom pointers:0\r\nStrings:", "\r\nSizeof(CUnit):1234\r\nSizeof(CBuilding):567\r\n"};
    for (const char* line : expectedLines)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Building counts in a batch: seen at once by the thread, by others only when the last batch ends;
// an underrun inside is reported when it happens.
TEST(GlobalFunc, BuildingCountBatch)
{
    // Changes inside nested batches are seen at once by this thread (buildings + 2), but another
    // thread still sees the old count until the outer batch ends. Inside the batch, buildings + 2
    // - 3 - buildings = -1 logs the underrun right away, and adding 1 + buildings brings the count
    // back to buildings, so the count published at the end equals the starting one.
    LogCapture log;
    const int buildings = GlobalFunc::GetBuildingReferences();
    int seenElsewhere = -1;
    {
        GlobalFunc::CBuildingCountBatch outer;
        GlobalFunc::AddBuildingReferences(3);
        {
            GlobalFunc::CBuildingCountBatch inner;
            // The inner batch ending does not publish the count; the outer batch is still open.
            GlobalFunc::AddBuildingReferences(-1);
        }
        EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings + 2);
        // The thread is joined before seenElsewhere is read.
        std::thread([&] { seenElsewhere = GlobalFunc::GetBuildingReferences(); }).join();
        EXPECT_EQ(seenElsewhere, buildings);
        EXPECT_EQ(log.Text(), "");
        GlobalFunc::AddBuildingReferences(-3 - buildings);
        EXPECT_EQ(log.Text(), "#DEBUG: Building references underrun!\r\n");
        GlobalFunc::AddBuildingReferences(1 + buildings);
    }
    std::thread([&] { seenElsewhere = GlobalFunc::GetBuildingReferences(); }).join();
    EXPECT_EQ(seenElsewhere, buildings);
    EXPECT_EQ(GlobalFunc::GetBuildingReferences(), buildings);
}
