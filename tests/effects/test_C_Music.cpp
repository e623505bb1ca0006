// Music and sound streams: chaining tracks through the ring, stream ends, volumes, bounds, the
// silent and disabled cases, and an end-to-end capture through SDL's disk driver.
#include "effects/C_Music.h"
#include "effects/C_SoundStream.h"

#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/GlobalFunc.h"
#include "platform/P_Audio.h"
#include "platform/P_System.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace test_C_Music
{
// Each frame is two 16-bit samples, so one chunk renders 5512 × 4 = 22048 bytes; the playback
// tests count their updates in these chunks.
constexpr int Chunk = 5512; // frames, about 0.25 s

// Builds a repeatable byte pattern from a seed with a linear congruential step; since no byte is
// zero, the first zero in rendered output marks silence, which Diverge and AllZero rely on.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> v(size);
    uint32_t s = seed * 2654435761u + 1;
    for (auto& b : v)
    {
        s = s * 1664525u + 1013904223u;
        b = static_cast<uint8_t>((s >> 24) | 1); // never zero
    }
    return v;
}

// Pulls frames from the render-only mixer as interleaved stereo int16 and appends their raw bytes:
// 5512 frames give 11024 samples and 22048 bytes, hence pcm.size() * 2.
void RenderInto(std::vector<uint8_t>& out, int frames)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    plat::RenderAudio(pcm.data(), frames);
    const auto* p = reinterpret_cast<const uint8_t*>(pcm.data());
    out.insert(out.end(), p, p + pcm.size() * 2);
}

// The first offset where the output leaves the expected bytes (size when it never does).
size_t Diverge(const std::vector<uint8_t>& out, const std::vector<uint8_t>& expected)
{
    // Only the common length is compared, so a result equal to the shorter size means one vector
    // is a prefix of the other.
    size_t n = std::min(out.size(), expected.size());
    for (size_t i = 0; i < n; ++i)
        if (out[i] != expected[i])
            return i;
    return n;
}

bool AllZero(const std::vector<uint8_t>& v, size_t from)
{
    for (size_t i = from; i < v.size(); ++i)
        if (v[i] != 0)
            return false;
    return true;
}

class MusicTest : public ::testing::Test
{
  protected:
    // A per-process folder keeps parallel runs apart, and the Music subfolder matches the names
    // Track hands out; audio must be on, since with AudioEnabled 0 the players keep no buffer or
    // playlist, and both volumes at 100 give a buffer volume of 0.
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vornk_music_" + std::to_string(getpid()));
        fs::create_directories(dir / "Music");
        Config.AudioEnabled = 1;
        Config.SoundVolume = 100;
        Config.MusicVolume = 100;
        Config.Logging = 0;
        Config.DataDir = (dir.string() + "/").c_str();
        MountDataFile((dir.string() + "/").c_str(), 0);
        // Opens the mixer without a device, so audio advances only when a test pulls it through
        // RenderInto.
        plat::AudioInitRenderOnly(22050, 2);
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal of the folder from throwing out of
        // TearDown.
        plat::AudioShutdown();
        ShutdownFileSystem();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Writes the bytes as tN.wav and returns the game-style backslash name; the tests expect these
    // bytes back unchanged in the rendered output, so the file's bytes are played as they are.
    std::string Track(const std::vector<uint8_t>& bytes, int n)
    {
        std::string name = "Music\\t" + std::to_string(n) + ".wav";
        WriteBytes(dir / "Music" / ("t" + std::to_string(n) + ".wav"), bytes);
        return name;
    }
    fs::path dir;
};
} // namespace test_C_Music
using namespace test_C_Music;

TEST_F(MusicTest, TracksChainInOrderWithoutGapsOrStaleBytes)
{
    // Each case lists track sizes; the expected output is those tracks in turn, looped back to the
    // first, with no gap and no byte of an earlier fill left behind.
    struct Case
    {
        std::vector<size_t> sizes;
        int missing; // index removed after it was added, -1 none
    } cases[] = {{{100000}, -1}, {{30000, 100000}, -1}, {{100000, 20000, 20000}, 1}, {{100001, 100000}, -1}};
    int caseNo = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(caseNo);
        CMusic m;
        m.Init();
        m.Clear();
        std::vector<std::vector<uint8_t>> files;
        std::vector<std::string> names;
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            files.push_back(Pattern(c.sizes[i], static_cast<uint32_t>(caseNo * 10 + i)));
            names.push_back(Track(files.back(), static_cast<int>(caseNo * 10 + i)));
            m.AddTrack(names.back().c_str());
        }
        ASSERT_EQ(m.trackCount, static_cast<int>(c.sizes.size()));
        if (c.missing >= 0)
            fs::remove(dir / "Music" / ("t" + std::to_string(caseNo * 10 + c.missing) + ".wav"));
        std::vector<uint8_t> cycle;
        for (size_t i = 0; i < files.size(); ++i)
            if (static_cast<int>(i) != c.missing)
                cycle.insert(cycle.end(), files[i].begin(), files[i].begin() + static_cast<long>(files[i].size() & ~size_t{3}));
        std::vector<uint8_t> expected;
        // 24 chunks of 22048 bytes need 529152 expected bytes; the cycle is repeated until it
        // covers them.
        while (expected.size() < 24u * Chunk * 4)
            expected.insert(expected.end(), cycle.begin(), cycle.end());

        m.Play(0, false);
        ASSERT_TRUE(m.playing);
        std::vector<uint8_t> out;
        // Rendering a quarter second and then updating lets the player refill what was just
        // played; the loop checks the refill keeps pace across track ends.
        for (int i = 0; i < 24; ++i)
        {
            RenderInto(out, Chunk);
            m.UpdateMusic();
        }
        expected.resize(out.size());
        EXPECT_EQ(Diverge(out, expected), out.size());
        m.Release();
        ++caseNo;
    }
}

TEST_F(MusicTest, ClearWhilePlayingEndsInSilence)
{
    auto a = Pattern(30000, 1);
    CMusic m;
    m.Init();
    m.AddTrack(Track(a, 1).c_str());
    m.Play(0, false);
    std::vector<uint8_t> out;
    RenderInto(out, Chunk);
    m.UpdateMusic();
    m.Clear();
    for (int i = 0; i < 12; ++i)
    {
        RenderInto(out, Chunk);
        m.UpdateMusic();
    }
    std::vector<uint8_t> expected;
    while (expected.size() < out.size())
        expected.insert(expected.end(), a.begin(), a.end());
    // The expected bytes are the track over and over, so the match ends at the first byte of
    // silence, which Pattern can never produce.
    size_t at = Diverge(out, expected);
    EXPECT_EQ(at, 90000u); // both first halves, then the rest of the track, then nothing
    EXPECT_TRUE(AllZero(out, at));
    // Clear empties the list without stopping playback.
    EXPECT_TRUE(m.playing);
    m.Play(0, false); // empty list: nothing happens
    EXPECT_TRUE(m.playing);
}

TEST_F(MusicTest, PlaylistIsBoundedAndRefusesUnsafeNames)
{
    auto a = Pattern(1000, 2);
    std::string name = Track(a, 2);
    CMusic m;
    m.Init();
    // Adding one name past the limit stops the count at MaxTracks.
    for (int i = 0; i < 65; ++i)
        m.AddTrack(name.c_str());
    EXPECT_EQ(m.trackCount, CMusic::MaxTracks);
    // Sound turned off keeps no playlist of the last screen.
    const int audio = Config.AudioEnabled;
    Config.AudioEnabled = 0;
    m.Clear();
    Config.AudioEnabled = audio;
    EXPECT_EQ(m.trackCount, 0);
    // The file sits in the parent of the data folder, so the first three names reach a real file:
    // a leading "..", an escape through Music and an absolute path; the fourth names a file that
    // does not exist, and all four are refused.
    WriteBytes(dir.parent_path() / "vornk_outside.wav", a);
    m.AddTrack("..\\vornk_outside.wav");
    m.AddTrack("Music\\..\\..\\vornk_outside.wav");
    m.AddTrack((dir.parent_path() / "vornk_outside.wav").string().c_str());
    m.AddTrack("Music\\nothing.wav");
    EXPECT_EQ(m.trackCount, 0);
    fs::remove(dir.parent_path() / "vornk_outside.wav");
    EXPECT_TRUE(IsContainedGamePath("Music\\the maidena.wav"));
    EXPECT_FALSE(IsContainedGamePath("C:\\music.wav"));
}

TEST_F(MusicTest, PlayAfterStopInTheSecondHalfStartsTheNewTrack)
{
    auto a = Pattern(200000, 3);
    auto b = Pattern(200000, 4);
    CMusic m;
    m.Init();
    m.AddTrack(Track(a, 3).c_str());
    m.Play(0, false);
    std::vector<uint8_t> out;
    for (int i = 0; i < 3; ++i)
    {
        RenderInto(out, Chunk);
        m.UpdateMusic();
    }
    // Three chunks of 22048 bytes from the 200000-byte track put the player in its second half
    // when Stop comes.
    EXPECT_EQ(m.currentHalf, 1);
    m.Stop();
    EXPECT_FALSE(m.playing);
    m.Clear();
    m.AddTrack(Track(b, 4).c_str());
    m.Play(0, false);
    std::vector<uint8_t> fresh;
    RenderInto(fresh, Chunk);
    // The very first rendered chunk must be the new track from its first byte, with nothing left
    // over from the old one.
    EXPECT_EQ(Diverge(fresh, b), fresh.size());
}

TEST_F(MusicTest, VolumeChangesReachTheBufferAtTheNextUpdate)
{
    auto a = Pattern(100000, 5);
    CMusic m;
    m.Init();
    m.AddTrack(Track(a, 5).c_str());
    m.Play(0, false);
    long volume = 1;
    plat::GetSoundBufferVolume(m.buffer, &volume);
    EXPECT_EQ(volume, 0);
    Config.MusicVolume = 50;
    plat::GetSoundBufferVolume(m.buffer, &volume);
    EXPECT_EQ(volume, 0);
    m.UpdateMusic();
    plat::GetSoundBufferVolume(m.buffer, &volume);
    EXPECT_EQ(volume, -1667);
    EXPECT_EQ(m.volume, 50);

    // The stream starts at SOUNDVOLUME and follows MUSICVOLUME from its first update.
    Config.SoundVolume = 70;
    Config.MusicVolume = 40;
    CSoundStream s;
    s.Init();
    s.Play(Track(a, 6).c_str());
    plat::GetSoundBufferVolume(s.buffer, &volume);
    EXPECT_EQ(volume, -1000);
    s.UpdateStream();
    plat::GetSoundBufferVolume(s.buffer, &volume);
    EXPECT_EQ(volume, -2000);
    s.Release();
    m.Release();
}

TEST_F(MusicTest, StreamPlaysEveryByteThenStopsByItself)
{
    struct Row
    {
        size_t size;
        int stopChunk; // the update at which the playing flag drops
    } rows[] = {{10000, 3}, {50000, 5}, {88200, 5}, {200000, 11}, {0, 3}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.size);
        auto data = Pattern(r.size, static_cast<uint32_t>(r.size));
        std::string name = r.size ? Track(data, 100) : std::string("Music\\absent.wav");
        CSoundStream s;
        s.Init();
        s.Play(name.c_str());
        ASSERT_TRUE(s.playing);
        std::vector<uint8_t> out;
        int stopped = -1;
        for (int i = 1; i <= 20; ++i)
        {
            RenderInto(out, Chunk);
            s.UpdateStream();
            // Records the first update after which playing is false.
            if (!s.playing && stopped < 0)
                stopped = i;
        }
        EXPECT_EQ(Diverge(out, data), data.size());
        EXPECT_TRUE(AllZero(out, data.size()));
        EXPECT_EQ(stopped, r.stopChunk);
        s.Release();
    }
}

TEST_F(MusicTest, GlobalMusicOwnsTheStreamBufferAndAudioOffDoesNothing)
{
    // TheMusic is a global instance; its Init also gives TheSoundStream a buffer and its Release
    // takes both away.
    TheMusic.UpdateMusic(); // before Init: nothing to do
    TheMusic.Init();
    EXPECT_NE(TheMusic.buffer, nullptr);
    EXPECT_NE(TheSoundStream.buffer, nullptr);
    TheMusic.Release();
    EXPECT_EQ(TheMusic.buffer, nullptr);
    EXPECT_EQ(TheSoundStream.buffer, nullptr);

    // With audio off every call below does nothing: no buffer is made, AddTrack keeps nothing and
    // neither player starts.
    Config.AudioEnabled = 0;
    auto a = Pattern(1000, 7);
    std::string name = Track(a, 7);
    CMusic m;
    m.Init();
    m.AddTrack(name.c_str());
    m.Play(0, false);
    m.UpdateMusic();
    EXPECT_EQ(m.buffer, nullptr);
    EXPECT_EQ(m.trackCount, 0);
    EXPECT_FALSE(m.playing);
    CSoundStream s;
    s.Init();
    s.Play(name.c_str());
    s.UpdateStream();
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_FALSE(s.playing);
    Config.AudioEnabled = 1;
}

TEST_F(MusicTest, SilentLayerEndsStreamsOnTheClock)
{
    // Without a device nothing renders, so the stream ends by the clock: at 1400 it still plays,
    // at 1600 it has stopped.
    plat::AudioShutdown(); // no device
    plat::SetTestClock(1000);
    auto data = Pattern(10000, 8);
    CSoundStream s;
    s.Init();
    s.Play(Track(data, 8).c_str());
    plat::SetTestClock(1400);
    s.UpdateStream();
    EXPECT_TRUE(s.playing);
    plat::SetTestClock(1600);
    s.UpdateStream();
    EXPECT_FALSE(s.playing);
    s.Release();
    plat::ClearTestClock();
}

TEST_F(MusicTest, DiskDriverCapturesTheStreamUnchanged)
{
    fs::path capture = dir / "capture.raw";
    // SDL reads the driver and output file from the environment when audio opens, so both are set
    // just before AudioInit and the driver is set back to dummy right after.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.string().c_str(), 1);
    bool open = plat::AudioInit(22050, 16, 2);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!open)
        GTEST_SKIP() << "no disk audio driver";
    auto data = Pattern(30000, 9);
    CSoundStream s;
    s.Init();
    s.Play(Track(data, 9).c_str());
    // Polls for up to 150 × 20 ms = 3 s of real time while the driver consumes audio.
    for (int i = 0; i < 150 && s.playing; ++i)
    {
        plat::SleepMs(20);
        s.UpdateStream();
    }
    EXPECT_FALSE(s.playing);
    plat::SleepMs(100);
    s.Release();
    plat::AudioShutdown();
    std::ifstream f(capture, std::ios::binary);
    std::vector<uint8_t> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t start = 0;
    // The capture may begin with silent frames; whole 4-byte frames of zero are skipped, which
    // cannot eat track data because Pattern never yields a zero byte.
    while (start + 4 <= raw.size() && raw[start] == 0 && raw[start + 1] == 0 && raw[start + 2] == 0 &&
           raw[start + 3] == 0)
        start += 4;
    ASSERT_GE(raw.size(), start + data.size());
    std::vector<uint8_t> played(raw.begin() + static_cast<long>(start),
                                raw.begin() + static_cast<long>(start + data.size()));
    EXPECT_EQ(played, data);
}
