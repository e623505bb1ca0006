// Ambient sound: the survey around the camera, the banks' requests and volumes, the loops, and the
// climate's fog, with a settable clock and a recording output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "buildings/C_Building.h"
#include "effects/C_EnvironmentFX.h"
#include "engine/C_Config.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

namespace test_C_EnvironmentFX
{
// Records each output call with a kind letter. Requests and bank stops record the test clock,
// while volume and slot stops record tick 0. Loop requests return slots counting up from 7, and
// other requests return 0. SetFog keeps only the last values.
struct Recorder : CEnvironmentOutput
{
    struct Call
    {
        char kind; // R request, L loop request, S stop bank, V volume, X stop slot, F fog
        int bank;
        int value;
        uint32_t tick;
    };
    std::vector<Call> calls;
    bool fogOn = false;
    uint32_t fogColour = 0;
    float fogStart = 0, fogEnd = 0;
    int nextSlot = 7;

    int Request(TENUMSOUNDBANK bank, bool loop, int volume) override
    {
        calls.push_back({loop ? 'L' : 'R', bank, volume, plat::GetTickCount()});
        return loop ? nextSlot++ : 0;
    }
    void StopBank(TENUMSOUNDBANK bank) override { calls.push_back({'S', bank, 0, plat::GetTickCount()}); }
    void SetBankVolume(TENUMSOUNDBANK bank, int volume) override { calls.push_back({'V', bank, volume, 0}); }
    void Stop(int slot) override { calls.push_back({'X', -1, slot, 0}); }
    void SetFog(bool on, uint32_t colour, float start, float end, const char*) override
    {
        fogOn = on;
        fogColour = colour;
        fogStart = start;
        fogEnd = end;
    }
    // A negative bank matches calls on any bank.
    int Count(char kind, int bank) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.kind == kind && (bank < 0 || c.bank == bank);
        return n;
    }
};

// Swaps the global output for the recorder and restores it in TearDown. The map is 64 x 64 with
// theme 0 and the camera at (32, 32), every corner is explored at 200, and the clock is set to
// 100000 with seed 5. After InitEnvironment the recorded calls are cleared, so tests see only
// their own.
struct EnvironmentTest : ::testing::Test
{
    Recorder out;
    CEnvironmentOutput* saved = nullptr;
    void SetUp() override
    {
        saved = EnvironmentOutput;
        EnvironmentOutput = &out;
        Config.AudioEnabled = 1;
        Config.EnvironmentEffects = 1;
        Config.FogOfWar = 0;
        LocalPlayerIndex = 0;
        TheMap.New(64, 64, 0, -1);
        TheMap.theme = 0;
        TheMap.centreX = 32;
        TheMap.centreY = 32;
        std::memset(Players[0].explored, 200, sizeof Players[0].explored);
        Players[0].MarkViewWritten();
        plat::SetTestClock(100000);
        SeedRandom(5);
        EnvironmentFX.InitEnvironment(true);
        out.calls.clear();
    }
    void TearDown() override
    {
        EnvironmentOutput = saved;
        plat::ClearTestClock();
        std::memset(Players[0].explored, 0, sizeof Players[0].explored);
        Config.FogOfWar = 1;
        TheMap.theme = -1;
        TheMap.Free();
    }
    // memset writes the value into every byte, so it must fit in one byte.
    void SetRain(int value)
    {
        TheMap.weatherKind = 1;
        std::memset(TheMap.WeatherMap, value, sizeof TheMap.WeatherMap);
    }
    void Water(int level)
    {
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y)
                TheMap.Block(x, y).waterLevel = (int16_t)level;
    }
};
} // namespace test_C_EnvironmentFX
using namespace test_C_EnvironmentFX;

TEST(EnvironmentShares, SinglePrecisionProductsTruncate)
{
    EXPECT_EQ(ScaleShareF(10, 1.3f), 13);
    EXPECT_EQ(ScaleShareF(90, 1.3f), 116);
    EXPECT_EQ(ScaleShareF(30, 3.3f), 99);
}

// Traced: blocks stays 1941 for both cameras, even at (0, 0), so it counts every point of the
// radius-25 disc regardless of edges or exploration. Water level 3, 9 and 0 fall under water, sea
// and openLand respectively, and these are counted only on explored blocks inside the map.
TEST_F(EnvironmentTest, SurveyOfAPartlyExploredMap)
{
    // 40 x 40: water on the columns x < 10, sea on 10..14, open land beyond; only x < 20 explored.
    TheMap.New(40, 40, 0, -1);
    TheMap.theme = 0;
    std::memset(Players[0].explored, 0, sizeof Players[0].explored);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
        {
            TheMap.Block(x, y).waterLevel = (int16_t)(x < 10 ? 3 : x < 15 ? 9 : 0);
            if (x < 20)
                Players[0].explored[x * MapCornerSize + y] = 200;
            Players[0].MarkViewWritten();
        }
    for (int camera : {20, 0})
    {
        SCOPED_TRACE(camera);
        TheMap.centreX = TheMap.centreY = (float)camera;
        EnvironmentFX.Survey();
        int water = 0, sea = 0, open = 0;
        for (int dx = -25; dx <= 25; ++dx)
            for (int dy = -25; dy <= 25; ++dy)
            {
                const int x = camera + dx, y = camera + dy;
                if (dx * dx + dy * dy >= 625 || x < 0 || y < 0 || x >= 20 || y >= 40)
                    continue;
                (x < 10 ? water : x < 15 ? sea : open)++;
            }
        EXPECT_EQ(EnvironmentFX.blocks, 1941);
        EXPECT_EQ(EnvironmentFX.water, water);
        EXPECT_EQ(EnvironmentFX.sea, sea);
        EXPECT_EQ(EnvironmentFX.openLand, open);
    }
}

TEST_F(EnvironmentTest, WaterRequestsComeOneToTwoSecondsApart)
{
    Water(3);
    // The clock advances in 125 ms steps with one Update each, for 20 seconds.
    for (int t = 0; t < 20000; t += 125)
    {
        plat::SetTestClock(100000 + t);
        EnvironmentFX.Update();
    }
    std::vector<uint32_t> ticks;
    for (const Recorder::Call& c : out.calls)
        if (c.kind == 'R' && (c.bank == SND_NATURE_WATER || c.bank == SND_NATURE_WATER_ALT))
            ticks.push_back(c.tick);
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[0], 100000u); // due at once
    for (size_t i = 1; i < ticks.size(); ++i)
    {
        EXPECT_GE(ticks[i] - ticks[i - 1], 1000u);
        // A request due between two updates waits for the next one, so a gap can exceed 2000 by up
        // to one 125 ms step.
        EXPECT_LT(ticks[i] - ticks[i - 1], 2000u + 125u);
    }
    // Volume 100 (share 100 x 3, capped) is sent once for each of the two banks.
    EXPECT_EQ(out.Count('V', SND_NATURE_WATER), 1);
    EXPECT_EQ(out.Count('V', SND_NATURE_WATER_ALT), 1);
}

TEST_F(EnvironmentTest, RainLoopStartsChangesVolumeAndStops)
{
    // The first 60 starts the loop at volume 60, the repeated 60 sends nothing, 30 sends a second
    // volume, and 0 stops the slot.
    const int steps[] = {0, 60, 60, 30, 0};
    for (int r : steps)
    {
        SetRain(r);
        EnvironmentFX.Update();
    }
    EXPECT_EQ(out.Count('L', SND_NATURE_RAIN), 1);
    int volumes = 0;
    for (const Recorder::Call& c : out.calls)
        if (c.kind == 'V' && c.bank == SND_NATURE_RAIN) { EXPECT_EQ(c.value, volumes++ == 0 ? 60 : 30); }
    EXPECT_EQ(volumes, 2);
    EXPECT_EQ(out.Count('X', -1), 1);
    EXPECT_EQ(EnvironmentFX.rainSlot, -1);
}

TEST_F(EnvironmentTest, StormAndBirdsThresholds)
{
    struct Tree : CBuilding
    {
        Tree(int x, int y) : CBuilding(x, y, -1) {}
        int GetBuildingCast() override { return 10; }
        int GetResourceKind() override { return 2; }
    } tree(32, 32);
    // Each case runs InitEnvironment(false) and clears the log, so each Update is judged alone. A
    // bank not requested in that case must get one stop instead.
    for (int x = 12; x < 52; ++x) // a wood of 40 blocks: share 2
        TheMap.Block(x, 32).building = &tree;
    struct Case
    {
        int rain;
        bool storm;
        bool birds;
    };
    // Storm starts at rain 80 and not 79; birds sound below rain 50 when the wood is present.
    const Case cases[] = {{79, false, false}, {80, true, false}, {49, false, true}, {50, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rain);
        EnvironmentFX.InitEnvironment(false);
        out.calls.clear();
        SetRain(c.rain);
        EnvironmentFX.Update();
        EXPECT_EQ(out.Count('R', SND_NATURE_STORM), c.storm ? 1 : 0);
        EXPECT_EQ(out.Count('S', SND_NATURE_STORM), c.storm ? 0 : 1);
        EXPECT_EQ(out.Count('R', SND_NATURE_BIRDS), c.birds ? 1 : 0);
        EXPECT_EQ(out.Count('S', SND_NATURE_BIRDS), c.birds ? 0 : 1);
    }
    // The tree is a local object, so the blocks must stop pointing at it before the test returns.
    for (int x = 12; x < 52; ++x)
        TheMap.Block(x, 32).building = nullptr;
}

TEST_F(EnvironmentTest, LoopsStopWhenSwitchedOffAndOnInit)
{
    SetRain(60);
    EnvironmentFX.Update();
    ASSERT_NE(EnvironmentFX.rainSlot, -1);
    Config.EnvironmentEffects = 0;
    out.calls.clear();
    // Two updates with effects off must still send only one slot stop and no requests.
    EnvironmentFX.Update();
    EnvironmentFX.Update();
    EXPECT_EQ(out.Count('X', -1), 1);
    EXPECT_EQ(out.Count('R', -1) + out.Count('L', -1), 0);
    Config.EnvironmentEffects = 1;
    EnvironmentFX.Update();
    ASSERT_NE(EnvironmentFX.rainSlot, -1);
    // fireSlot is set by hand, so InitEnvironment(true) has two live slots to stop and reset to
    // -1.
    EnvironmentFX.fireSlot = 3;
    out.calls.clear();
    EnvironmentFX.InitEnvironment(true);
    EXPECT_EQ(out.Count('X', -1), 2);
    EXPECT_EQ(EnvironmentFX.rainSlot, -1);
    EXPECT_EQ(EnvironmentFX.fireSlot, -1);
}

TEST_F(EnvironmentTest, FogByClimate)
{
    struct Case
    {
        int theme;
        int weather; // kind
        int value;   // weather map value
        bool on;
        uint32_t colour;
        float start, end;
    };
    // Theme 0 has fog only with rain, and it gets denser as rain grows: 25 gives 8..88 and 100
    // gives 1..50. The other themes have fog even at value 0.
    const Case cases[] = {
        {0, 1, 0, false, 0, 0, 0},           {0, 1, 25, true, 0x95CDDF, 8.0f, 88.0f},
        {0, 1, 100, true, 0x95CDDF, 1.0f, 50.0f}, {1, 0, 0, true, 0xFFFFFF, 5.0f, 43.0f},
        {1, 2, 0, true, 0xFFFFFF, 3.0f, 35.0f},   {1, 2, 95, true, 0xFFFFFF, 1.0f, 26.0f},
        {2, 0, 0, true, 0x30DF40, 1.0f, 60.0f},   {3, 0, 0, true, 0x000000, 1.0f, 40.0f},
    };
    // Both audio settings run, showing that fog does not depend on AudioEnabled.
    for (bool audio : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.theme * 1000 + c.value);
            Config.AudioEnabled = audio;
            TheMap.theme = c.theme;
            TheMap.weatherKind = (uint32_t)c.weather;
            std::memset(TheMap.WeatherMap, c.value, sizeof TheMap.WeatherMap);
            // fogOn is preset to the opposite of the expected value, so the check proves that
            // Update set it.
            out.fogOn = !c.on;
            EnvironmentFX.Update();
            EXPECT_EQ(out.fogOn, c.on);
            if (c.on)
            {
                EXPECT_EQ(out.fogColour, c.colour);
                EXPECT_FLOAT_EQ(out.fogStart, c.start);
                EXPECT_FLOAT_EQ(out.fogEnd, c.end);
            }
        }
}
