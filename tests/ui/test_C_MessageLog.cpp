// The on-screen message log: wrapping, heights, expiry across the tick wrap, removal and sliding.
#include "tests/support/TestFiles.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_System.h"
#include "ui/C_MessageLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace test_C_MessageLog
{
// Fixed here and written into font 4 in SetUp, so text entry heights below are whole multiples of
// 16.
constexpr int H = 16; // font 4's line height in these tests

// Each test starts with the clock at 1000 ms, fixed-width text measuring and an empty log;
// TearDown puts back the measure function, the font height and the real clock.
class MessageLogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        savedMeasure = GlobalFunc::MeasureTextWidth;
        GlobalFunc::MeasureTextWidth = FixedWidth;
        savedHeight = GameFonts[4].lineHeight;
        GameFonts[4].lineHeight = H;
        plat::SetTestClock(1000);
        log.Init();
    }
    void TearDown() override
    {
        GlobalFunc::MeasureTextWidth = savedMeasure;
        GameFonts[4].lineHeight = savedHeight;
        plat::ClearTestClock();
    }
    // Runs one frame at the given clock, with expiry first, so the neighbours of a removed entry
    // already slide toward their new places in the same frame.
    void Frame(uint32_t now)
    {
        plat::SetTestClock(now);
        log.RemoveExpired();
        log.Slide();
    }
    // Checks the stacking rule: from TopY, each target starts where the previous entry's height
    // ends, and the log's own targetY is the bottom of the last entry.
    void ExpectContiguous()
    {
        int y = CMessageLog::TopY;
        for (int i = 0; i < log.count; i++)
        {
            EXPECT_EQ(log.entries[i].targetY, y) << i;
            y += log.entries[i].height;
        }
        EXPECT_EQ(log.targetY, y);
    }

    int (*savedMeasure)(int, const char*) = nullptr;
    int savedHeight = 0;
    CMessageLog log;
};
} // namespace test_C_MessageLog
using namespace test_C_MessageLog;

TEST_F(MessageLogTest, SecondMessageSlidesUpAtOnePixelPerFiveMsAtAnyFrameRate)
{
    // Runs once with 1 ms frames and once with 16 ms frames, so the slide speed must come from the
    // clock and not from the number of Slide calls.
    for (uint32_t frameMs : {1u, 16u})
    {
        log.Init();
        plat::SetTestClock(1000);
        log.Add("first", 0xFFFFFF);
        plat::SetTestClock(2000);
        log.Add("second", 0xFFFFFF);
        ASSERT_EQ(log.count, 2);
        EXPECT_EQ(log.entries[0].y, 200);
        EXPECT_EQ(log.entries[1].y, 200 + H);
        // The first message, added at 1000, expires at 6000 and is still kept at exactly 6000.
        Frame(6000);
        EXPECT_EQ(log.count, 2) << "expiry is strictly past";
        Frame(6001);
        ASSERT_EQ(log.count, 1);
        EXPECT_EQ(log.entries[0].targetY, 200);
        // With H = 16 the second entry must reach y 200 at 6001 + 75 = 6076 ms; the loop stops at
        // the first frame where it has, which may overshoot by less than one frame.
        const uint32_t arrival = 6001 + 5 * (H - 1);
        uint32_t now = 6001;
        while (log.entries[0].y != 200 && now < 20000)
        {
            now += frameMs;
            Frame(now);
        }
        EXPECT_GE(now, arrival) << frameMs;
        EXPECT_LT(now, arrival + frameMs) << frameMs;
        EXPECT_EQ(log.currentY, 200 + H);
    }
}

TEST_F(MessageLogTest, FullLogDropsOldestAndRemoveAtIgnoresBadIndices)
{
    // 65 adds into a 64-entry log drop m0, so index i holds m(i+1).
    for (int i = 0; i < 65; i++)
        log.Add(("m" + std::to_string(i)).c_str(), 0xFFFFFF);
    ASSERT_EQ(log.count, 64);
    EXPECT_STREQ(log.entries[0].text, "m1");
    ExpectContiguous();
    const int before = log.targetY;
    // -1 and 64 lie outside the 64 live entries and must leave both the count and the target
    // bottom unchanged.
    log.RemoveAt(-1);
    log.RemoveAt(64);
    EXPECT_EQ(log.count, 64);
    EXPECT_EQ(log.targetY, before);
    log.RemoveAt(10);
    EXPECT_EQ(log.count, 63);
    EXPECT_STREQ(log.entries[10].text, "m12");
    // Index 10 held m11. m12 moves into that slot but keeps its drawn y, 200 + 12 * H, from when
    // m0 was still on top; only its target changes.
    EXPECT_EQ(log.entries[10].y, 200 + 12 * H) << "current y stays: the entry slides";
    ExpectContiguous();
}

TEST_F(MessageLogTest, WrappedTextJoinsWithCarriageReturnsAndImagesSetHeights)
{
    // 789 px at 10 px a character: three words of 300 characters' worth wrap to three lines.
    const std::string word(70, 'a');
    // Each 70-character word measures 700 px, so no two fit together within 789 px. That gives
    // three lines, joined by two carriage returns and no line feeds.
    log.Add((word + " " + word + " " + word).c_str(), 0xFFFF00);
    ASSERT_EQ(log.count, 1);
    EXPECT_EQ(log.entries[0].height, 3 * H);
    const std::string text = log.entries[0].text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Added at clock 1000, a text entry expires 5000 ms later; the image entry below, also added
    // at 1000, lasts 10000 ms.
    EXPECT_EQ(log.entries[0].expiry, 6000u);

    C2DImage tall, shorter;
    tall.width = shorter.width = 32;
    tall.height = H + 1;
    shorter.height = H - 1;
    log.AddWithImage(&tall, 0xFFFFFF, "x");
    log.AddWithImage(&shorter, 0xFFFFFF, "y");
    // An image taller than the line sets the height to its own height plus 5 (17 + 5 = 22); a
    // shorter one still gets the full line height of 16.
    EXPECT_EQ(log.entries[1].height, H + 1 + 5);
    EXPECT_EQ(log.entries[2].height, H);
    EXPECT_EQ(log.entries[1].expiry, 11000u);
    EXPECT_EQ(log.entries[1].kind, 2);
    ExpectContiguous();

    // Drops the entry that referenced the tall image; the text entry and the short image's entry
    // stay, restacked without a gap.
    log.ForgetImage(&tall);
    ASSERT_EQ(log.count, 2);
    EXPECT_EQ(log.entries[1].image, &shorter);
    ExpectContiguous();
}

TEST_F(MessageLogTest, ExpiryIsWrapSafe)
{
    // 4096 ms before the 32-bit clock wraps; an expiry 5000 ms later wraps round to 904.
    plat::SetTestClock(0xFFFFF000u);
    log.Add("a", 0xFFFFFF);
    Frame(0xFFFFF000u + 5000); // past the wrap
    EXPECT_EQ(log.count, 1) << "no early expiry";
    Frame(0xFFFFF000u + 5001);
    EXPECT_EQ(log.count, 0) << "no late expiry";
    // With the log empty, both the drawn bottom and the target bottom return to the top, 200.
    EXPECT_EQ(log.currentY, 200);
    EXPECT_EQ(log.targetY, 200);
}
