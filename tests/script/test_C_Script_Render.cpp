/*
 * Draws a script's minimap signs on a real 1024×768 device and reads pixels back to check that a
 * sign's shape follows the platform clock; the test is skipped when no display opens.
 */
#include "tests/script/ScriptTestWorld.h"

#include "tests/support/DrawingDevice.h"

namespace
{
class RenderTest : public ScriptTest
{
};

struct SignFrame
{
    uint32_t clock;
    int dx, dy;
    bool inside;
};

TEST_F(RenderTest, MinimapSignsTurnWithTheClock)
{
    if (!OpenDrawingDevice(1024, 768)) GTEST_SKIP() << "no display";
    TheMap.yaw = 0.0f;
    CScript& s = Players[0].script;
    s.Init(0);
    s.minimapSigns.Add({1, 32, 32, 0x00FF00});
    // Block (32, 32) of a 64-block map is the minimap's centre (129, 135).
    const SignFrame frames[] = {
        {0, 0, 0, true},       // 225 degrees: a square of half-side 14
        {0, 12, 12, true},     //
        {0, 17, 0, false},     //
        {1800, 0, 0, true},    // 270 degrees: a diamond of radius 20
        {1800, 17, 0, true},   //
        {1800, 12, 12, false}, //
    };
    for (const SignFrame& f : frames)
    {
        // The clock alone decides the shape: a pixel 12, 12 from the centre is inside at clock 0
        // and outside at 1800, and a pixel 17, 0 away is the reverse.
        plat::SetTestClock(f.clock);
        BeginTestFrame(0x000000);
        s.RenderMinimapSigns();
        EndTestFrame();
        const uint32_t pixel = ReadFramePixel(129 + f.dx, 135 + f.dy);
        EXPECT_EQ(pixel == 0x00FF00, f.inside)
            << f.clock << " " << f.dx << " " << f.dy << " " << std::hex << pixel;
    }
    // An unbound script draws nothing.
    s.Reset();
    BeginTestFrame(0x000000);
    s.RenderMinimapSigns();
    EndTestFrame();
    EXPECT_EQ(ReadFramePixel(129, 135), 0u);
    CloseDrawingDevice();
}
} // namespace
