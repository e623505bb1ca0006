// The mixer: gains and pan, cursors, one-shot ends, clipping, shared data, locks and the silent layer.
#include "platform/P_Audio.h"
#include "platform/P_System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace plat;

namespace test_P_Audio
{
// Both flags, so buffers made with this accept SetSoundBufferPan as well as SetSoundBufferVolume;
// a buffer created with the volume flag alone gets AUDIO_ERR_CONTROLUNAVAIL on a pan.
constexpr uint32_t Ctrl = AUDIO_CTRL_PAN | AUDIO_CTRL_VOLUME;

// Builds a mono 16-bit 22050 Hz buffer and fills it through one lock. A zero byte count means two
// bytes per sample. EXPECT rather than ASSERT is used because gtest's ASSERT macros can only
// appear in functions returning void.
SoundBuffer* MakeMono(const std::vector<int16_t>& samples, uint32_t bytes = 0)
{
    if (bytes == 0)
        bytes = static_cast<uint32_t>(samples.size() * 2);
    SoundBuffer* b = nullptr;
    EXPECT_EQ(CreateSoundBuffer(1, 22050, 16, bytes, Ctrl, &b), AUDIO_OK);
    void *r1, *r2;
    uint32_t n1, n2;
    EXPECT_EQ(LockSoundBuffer(b, 0, bytes, &r1, &n1, &r2, &n2), AUDIO_OK);
    // Copies the smaller of the locked region and the sample data, so a byte count below the data
    // size never writes past the region. A larger one leaves the tail as the lock returned it.
    std::memcpy(r1, samples.data(), std::min<size_t>(n1, samples.size() * 2));
    EXPECT_EQ(UnlockSoundBuffer(b, r1, n1, r2, n2), AUDIO_OK);
    return b;
}

// The mixer is initialised with two channels, so the output is interleaved: frame i is out[2*i] on
// the left and out[2*i+1] on the right.
std::vector<int16_t> Render(int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    RenderAudio(out.data(), frames);
    return out;
}

// Sample i holds start + i, so a rendered value names its source index. With Ramp(1000), the value
// 100 means index 99 was mixed.
std::vector<int16_t> Ramp(int n, int start = 1)
{
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<int16_t>(start + i);
    return v;
}

class AudioTest : public ::testing::Test
{
  protected:
    // Output runs at the same 22050 Hz as the test buffers, so each output frame consumes exactly
    // one source sample; the cursor arithmetic in the tests relies on this.
    void SetUp() override { AudioInitRenderOnly(22050, 2); }
    // Kept buffers are released before the mixer shuts down. The test clock is cleared because the
    // silent-layer test sets it and later tests must not inherit it.
    void TearDown() override
    {
        for (SoundBuffer* b : made)
            ReleaseSoundBuffer(b);
        AudioShutdown();
        ClearTestClock();
    }
    // Registers a buffer for release in TearDown. Tests that release a buffer themselves do not
    // pass it through here.
    SoundBuffer* Keep(SoundBuffer* b)
    {
        made.push_back(b);
        return b;
    }
    std::vector<SoundBuffer*> made;
};
} // namespace test_P_Audio
using namespace test_P_Audio;

TEST_F(AudioTest, GainAndPanFollowHundredthsOfDecibels)
{
    struct Row
    {
        long volume, pan;
    } rows[] = {{0, 0},     {-600, 0},     {-2000, 0},   {-3300, 0},  {0, 3000},   {0, -3000},
                {-1000, 500}, {-500, -2500}, {0, 10000}, {0, -10000}, {-10000, 0}, {-9999, 0}};
    // Half of full scale, so up to +0 dB fits without clipping while deep attenuations still round
    // to a visible value.
    const int level = 16384;
    for (const Row& row : rows)
    {
        // A fresh buffer for each row, stopped after the render, so only one buffer is in the mix
        // when its frame is checked.
        SoundBuffer* b = Keep(MakeMono(std::vector<int16_t>(64, level)));
        ASSERT_EQ(SetSoundBufferVolume(b, row.volume), AUDIO_OK);
        ASSERT_EQ(SetSoundBufferPan(b, row.pan), AUDIO_OK);
        ASSERT_EQ(PlaySoundBuffer(b, true), AUDIO_OK);
        auto out = Render(8);
        StopSoundBuffer(b);
        // Independent: attenuation in dB = hundredths / 100, amplitude = 10^(dB / 20).
        double leftDb = (row.volume - std::max(row.pan, 0L)) / 100.0;
        double rightDb = (row.volume - std::max(-row.pan, 0L)) / 100.0;
        // -10000 on volume or full pan towards the other side must give exact silence. -9999 does
        // not: 16384 * 10^(-99.99/20) ≈ 0.16, and the tolerance accepts 0.
        double left = (row.volume <= -10000 || row.pan >= 10000) ? 0.0 : level * std::pow(10.0, leftDb / 20.0);
        double right = (row.volume <= -10000 || row.pan <= -10000) ? 0.0 : level * std::pow(10.0, rightDb / 20.0);
        SCOPED_TRACE(::testing::Message() << "volume " << row.volume << " pan " << row.pan);
        // The 1.01 tolerance allows one step of rounding either way. For example, -6 dB expects
        // 16384 * 10^(-0.3) ≈ 8211.5.
        EXPECT_NEAR(out[0], left, 1.01);
        EXPECT_NEAR(out[1], right, 1.01);
        if (left == 0.0)
        {
            EXPECT_EQ(out[0], 0);
        }
        if (right == 0.0)
        {
            EXPECT_EQ(out[1], 0);
        }
        // Unity gain at centre pan must pass samples through bit for bit, not just within
        // rounding.
        if (row.volume == 0 && row.pan == 0)
        {
            EXPECT_EQ(out[0], level);
            EXPECT_EQ(out[1], level);
        }
    }
}

TEST_F(AudioTest, StopKeepsThePositionAndPlayResumesFromIt)
{
    SoundBuffer* b = Keep(MakeMono(Ramp(1000)));
    ASSERT_EQ(PlaySoundBuffer(b, false), AUDIO_OK);
    auto a = Render(100);
    EXPECT_EQ(a[0], 1);
    // Frame 99 plays index 99, which holds 100, so the first 100 samples were consumed one per
    // frame.
    EXPECT_EQ(a[2 * 99], 100);
    StopSoundBuffer(b);
    uint32_t cursor = 0;
    GetSoundBufferPosition(b, &cursor, nullptr);
    // The cursor counts bytes: 100 mono 16-bit samples are 200 bytes. Stop must leave it there
    // rather than rewinding.
    EXPECT_EQ(cursor, 200u);
    auto silent = Render(50);
    EXPECT_EQ(silent[0], 0);
    EXPECT_EQ(silent[99], 0);
    PlaySoundBuffer(b, false);
    auto c = Render(10);
    // Play resumes at index 100 (value 101). A mono source at centre pan appears identically on
    // both channels.
    EXPECT_EQ(c[0], 101);
    EXPECT_EQ(c[1], 101);
}

TEST_F(AudioTest, OneShotEndStopsAndRewindsLoopWraps)
{
    SoundBuffer* once = Keep(MakeMono(Ramp(50)));
    PlaySoundBuffer(once, false);
    auto out = Render(80);
    EXPECT_EQ(out[2 * 49], 50);
    // Output frame 50 is past the last sample of a 50-sample one-shot, so it is silent; no wrap
    // happens without the loop flag.
    EXPECT_EQ(out[2 * 50], 0);
    bool playing = true;
    GetSoundBufferStatus(once, &playing, nullptr);
    EXPECT_FALSE(playing);
    uint32_t cursor = 1;
    GetSoundBufferPosition(once, &cursor, nullptr);
    // The cursor is preset to 1 so that only a real rewind to 0 makes this pass.
    EXPECT_EQ(cursor, 0u);
    PlaySoundBuffer(once, false);
    EXPECT_EQ(Render(1)[0], 1);
    StopSoundBuffer(once);

    SoundBuffer* loop = Keep(MakeMono(Ramp(50)));
    PlaySoundBuffer(loop, true);
    auto l = Render(120);
    EXPECT_EQ(l[2 * 49], 50);
    // With looping, frame 50 wraps back to index 0, and frame 119 plays index 119 mod 50 = 19,
    // which holds 20.
    EXPECT_EQ(l[2 * 50], 1);
    EXPECT_EQ(l[2 * 119], 20);
}

TEST_F(AudioTest, PlayOnAPlayingBufferOnlyChangesTheLoopFlag)
{
    SoundBuffer* b = Keep(MakeMono(Ramp(100)));
    PlaySoundBuffer(b, true);
    Render(30);
    // Play is called while the buffer is already playing. The cursor stays at 30 (next value 31);
    // only the loop flag drops, so 69 more frames reach the end at 100 and stop it.
    PlaySoundBuffer(b, false);
    EXPECT_EQ(Render(1)[0], 31);
    Render(69);
    bool playing = true;
    GetSoundBufferStatus(b, &playing, nullptr);
    EXPECT_FALSE(playing);
}

TEST_F(AudioTest, SumClipsWithoutWrapping)
{
    Keep(MakeMono(std::vector<int16_t>(16, 30000)));
    Keep(MakeMono(std::vector<int16_t>(16, 30000)));
    Keep(MakeMono(std::vector<int16_t>(16, -30000)));
    Keep(MakeMono(std::vector<int16_t>(16, -30000)));
    Keep(MakeMono(std::vector<int16_t>(16, -30000)));
    // Two buffers of 30000 sum to 60000. This must clamp to 32767 instead of wrapping to a
    // negative value.
    PlaySoundBuffer(made[0], false);
    PlaySoundBuffer(made[1], false);
    auto high = Render(4);
    EXPECT_EQ(high[0], 32767);
    EXPECT_EQ(high[1], 32767);
    // The positive buffers are stopped first so they cannot cancel the negative sum that follows.
    StopSoundBuffer(made[0]);
    StopSoundBuffer(made[1]);
    for (int i = 2; i < 5; ++i)
        PlaySoundBuffer(made[static_cast<size_t>(i)], false);
    // Three buffers of -30000 sum to -90000, which clamps to -32768.
    auto low = Render(4);
    EXPECT_EQ(low[0], -32768);
    EXPECT_EQ(low[1], -32768);
}

TEST_F(AudioTest, DuplicatesShareDataAndSurviveAnyReleaseOrder)
{
    // Not passed to Keep, because the test releases it itself before the copy plays.
    SoundBuffer* source = MakeMono(Ramp(100, 7));
    SoundBuffer* copy = nullptr;
    ASSERT_EQ(DuplicateSoundBuffer(source, &copy), AUDIO_OK);
    ReleaseSoundBuffer(source);
    PlaySoundBuffer(copy, false);
    auto out = Render(3);
    EXPECT_EQ(out[0], 7);
    // Ramp(100, 7) puts 7 at index 0, and out[4] is frame 2's left sample, which holds 9: the copy
    // still reads the source's data after the source was released.
    EXPECT_EQ(out[4], 9);
    ReleaseSoundBuffer(copy);
    // Once the copy is released as well it is out of the mix, and output is silence.
    EXPECT_EQ(Render(1)[0], 0);
}

TEST_F(AudioTest, SizesAreCheckedAndAnOddByteIsNeverPlayed)
{
    SoundBuffer* b = nullptr;
    EXPECT_EQ(CreateSoundBuffer(1, 22050, 16, 0, Ctrl, &b), AUDIO_ERR_INVALIDPARAM);
    // A rejected create leaves the output pointer null.
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(CreateSoundBuffer(1, 22050, 16, AUDIO_MAX_BUFFER_BYTES + 1, Ctrl, &b), AUDIO_ERR_INVALIDPARAM);
    EXPECT_EQ(CreateSoundBuffer(3, 22050, 16, 100, Ctrl, &b), AUDIO_ERR_BADFORMAT);
    EXPECT_EQ(CreateSoundBuffer(1, 22050, 8, 100, Ctrl, &b), AUDIO_ERR_BADFORMAT);

    // Five bytes: two samples and a stray byte.
    ASSERT_EQ(CreateSoundBuffer(1, 22050, 16, 5, Ctrl, &b), AUDIO_OK);
    Keep(b);
    void *r1, *r2;
    uint32_t n1, n2;
    ASSERT_EQ(LockSoundBuffer(b, 0, 5, &r1, &n1, &r2, &n2), AUDIO_OK);
    // The whole five bytes come back as one region, odd byte included.
    EXPECT_EQ(n1, 5u);
    EXPECT_EQ(n2, 0u);
    std::memset(r1, 0x11, 5);
    UnlockSoundBuffer(b, r1, n1, r2, n2);
    PlaySoundBuffer(b, false);
    auto out = Render(3);
    // Filling with 0x11 bytes makes each sample 0x1111 in either byte order. The two whole samples
    // play in frames 0 and 1.
    EXPECT_EQ(out[0], 0x1111);
    EXPECT_EQ(out[2], 0x1111);
    // Frame 2 would need the stray fifth byte plus one past the end. It is not mixed, and the
    // one-shot has ended.
    EXPECT_EQ(out[4], 0);

    // A buffer without pan control refuses a pan.
    SoundBuffer* plain = nullptr;
    ASSERT_EQ(CreateSoundBuffer(2, 22050, 16, 400, AUDIO_CTRL_VOLUME, &plain), AUDIO_OK);
    Keep(plain);
    EXPECT_EQ(SetSoundBufferPan(plain, 100), AUDIO_ERR_CONTROLUNAVAIL);
    // A positive volume is rejected with invalid-param.
    EXPECT_EQ(SetSoundBufferVolume(plain, 1), AUDIO_ERR_INVALIDPARAM);
}

TEST_F(AudioTest, RingLockWrapsIntoTwoRegionsAndStereoKeepsChannels)
{
    SoundBuffer* ring = nullptr;
    // Stereo 16-bit, so 4 bytes per frame; 88200 bytes is one second at 22050 Hz.
    ASSERT_EQ(CreateSoundBuffer(2, 22050, 16, 88200, AUDIO_CTRL_VOLUME, &ring), AUDIO_OK);
    Keep(ring);
    void *r1, *r2;
    uint32_t n1, n2;
    ASSERT_EQ(LockSoundBuffer(ring, 80000, 20000, &r1, &n1, &r2, &n2), AUDIO_OK);
    // The lock runs past the end, so it splits: 88200 - 80000 = 8200 bytes at the tail, and the
    // remaining 11800 from offset 0.
    EXPECT_EQ(n1, 8200u);
    EXPECT_EQ(n2, 11800u);
    // A second lock while the first is still held fails with invalid-call.
    EXPECT_EQ(LockSoundBuffer(ring, 0, 4, &r1, &n1, &r2, &n2), AUDIO_ERR_INVALIDCALL);
    auto* a = static_cast<int16_t*>(r1);
    auto* b = static_cast<int16_t*>(r2);
    for (uint32_t i = 0; i < n1 / 2; ++i)
        a[i] = static_cast<int16_t>(i % 2 ? -5 : 5);
    for (uint32_t i = 0; i < n2 / 2; ++i)
        b[i] = static_cast<int16_t>(i % 2 ? -9 : 9);
    UnlockSoundBuffer(ring, r1, n1, r2, n2);
    // 88196 is the last 4-byte frame, which lies in the tail region holding 5/-5. The next frame
    // wraps to offset 0, which holds 9/-9.
    SetSoundBufferPosition(ring, 88196);
    PlaySoundBuffer(ring, true);
    auto out = Render(2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], -5);
    EXPECT_EQ(out[2], 9);
    EXPECT_EQ(out[3], -9);
    uint32_t cursor = 0;
    GetSoundBufferPosition(ring, &cursor, nullptr);
    // Two frames advance 8 bytes: 88196 + 8 - 88200 = 4.
    EXPECT_EQ(cursor, 4u);
}

TEST_F(AudioTest, WholeLocksOneAfterAnotherShowEachBuffersOwnSamples)
{
    // Loads reuse the memory of the previous load: a lock still shows the buffer's own samples.
    struct Case
    {
        uint32_t bytes;
        std::vector<int16_t> written; // empty: locked and unlocked untouched
    };
    // Sizes shrink and grow between cases, and two cases leave the buffer untouched. A fresh
    // buffer must read all zeros even right after a larger one that held non-zero data.
    const Case cases[] = {{200, Ramp(100, 40)}, {120, {}}, {400, Ramp(200, -300)}, {40, Ramp(20, 9)}, {400, {}}};
    for (const Case& c : cases)
    {
        SoundBuffer* b = nullptr;
        ASSERT_EQ(CreateSoundBuffer(1, 22050, 16, c.bytes, Ctrl, &b), AUDIO_OK);
        Keep(b);
        void *r1, *r2;
        uint32_t n1, n2;
        ASSERT_EQ(LockSoundBuffer(b, 0, c.bytes, &r1, &n1, &r2, &n2), AUDIO_OK);
        ASSERT_EQ(n1, c.bytes);
        EXPECT_EQ(std::vector<int16_t>(static_cast<int16_t*>(r1), static_cast<int16_t*>(r1) + c.bytes / 2),
                  std::vector<int16_t>(c.bytes / 2, 0))
            << c.bytes;
        if (!c.written.empty())
            std::memcpy(r1, c.written.data(), c.bytes);
        ASSERT_EQ(UnlockSoundBuffer(b, r1, n1, r2, n2), AUDIO_OK);
        // Locked again: what was written, or still silence.
        ASSERT_EQ(LockSoundBuffer(b, 0, c.bytes, &r1, &n1, &r2, &n2), AUDIO_OK);
        const std::vector<int16_t> expected = c.written.empty() ? std::vector<int16_t>(c.bytes / 2, 0) : c.written;
        EXPECT_EQ(std::vector<int16_t>(static_cast<int16_t*>(r1), static_cast<int16_t*>(r1) + c.bytes / 2), expected)
            << c.bytes;
        ASSERT_EQ(UnlockSoundBuffer(b, r1, n1, r2, n2), AUDIO_OK);
    }
}

TEST_F(AudioTest, SilentLayerAdvancesCursorsWithTheClock)
{
    // Shutting down removes even the render-only mixer, so cursors advance from the test clock
    // rather than from Render.
    AudioShutdown(); // no device: silent
    SetTestClock(5000);
    SoundBuffer* ring = nullptr;
    ASSERT_EQ(CreateSoundBuffer(2, 22050, 16, 88200, AUDIO_CTRL_VOLUME, &ring), AUDIO_OK);
    Keep(ring);
    SoundBuffer* once = Keep(MakeMono(std::vector<int16_t>(2205, 1))); // 100 ms
    PlaySoundBuffer(ring, true);
    PlaySoundBuffer(once, false);
    SetTestClock(5250);
    uint32_t cursor = 0;
    GetSoundBufferPosition(ring, &cursor, nullptr);
    // 250 ms at 22050 Hz is 5512.5 frames, truncated to 5512. At 4 bytes per stereo frame that is
    // 22048.
    EXPECT_EQ(cursor, 5512u * 4u);
    bool playing = true;
    GetSoundBufferStatus(once, &playing, nullptr);
    // 2205 samples last 100 ms, so by 250 ms the one-shot has finished and stopped.
    EXPECT_FALSE(playing);
    SetTestClock(6250); // one more second: the ring laps to the same place
    GetSoundBufferPosition(ring, &cursor, nullptr);
    // 1250 ms gives 27562 frames, and 27562 mod 22050 = 5512, the same cursor as before.
    EXPECT_EQ(cursor, 5512u * 4u);
}

TEST_F(AudioTest, DeviceStartUpAndShutdownWithTheDummyDriver)
{
    // Under SDL's dummy driver a device opens; either way the layer keeps working.
    bool open = AudioInit(22050, 16, 2);
    // AudioInit's result must agree with AudioDeviceOpen whether or not a device could open.
    EXPECT_EQ(open, AudioDeviceOpen());
    SoundBuffer* b = Keep(MakeMono(Ramp(100)));
    EXPECT_EQ(PlaySoundBuffer(b, true), AUDIO_OK);
    AudioShutdown();
    EXPECT_FALSE(AudioDeviceOpen());
    // Buffers stay usable after shutdown; stopping one still succeeds.
    EXPECT_EQ(StopSoundBuffer(b), AUDIO_OK);
}
