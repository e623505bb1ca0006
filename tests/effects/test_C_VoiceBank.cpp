// The sample banks: the bank table, per-tick starts and copy reuse, distance attenuation,
// sample scaling, loading from the kit and the fatal path of a missing file.
#include "effects/C_VoiceBank.h"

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
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace test_C_VoiceBank
{
// Splits on every ';' and keeps empty pieces. The loop runs while p <= size, so "a;b" gives "a"
// then "b" and stops at p = 4, while "" or a trailing ';' yields one final empty string.
std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> out;
    size_t p = 0;
    while (p <= list.size())
    {
        size_t e = list.find(';', p);
        if (e == std::string::npos)
            e = list.size();
        out.push_back(list.substr(p, e - p));
        p = e + 1;
    }
    return out;
}

// Locks the buffer from offset 0 and copies only the first locked region (r1, n1). The result
// holds n1 bytes, which can be fewer than size, and the buffer is unlocked before returning.
std::vector<uint8_t> BufferBytes(plat::SoundBuffer* b, uint32_t size)
{
    void *r1, *r2;
    uint32_t n1, n2;
    EXPECT_EQ(plat::LockSoundBuffer(b, 0, size, &r1, &n1, &r2, &n2), plat::AUDIO_OK);
    std::vector<uint8_t> out(static_cast<uint8_t*>(r1), static_cast<uint8_t*>(r1) + n1);
    plat::UnlockSoundBuffer(b, r1, n1, r2, n2);
    return out;
}

class VoiceBankTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id in the directory name keeps test processes that run at the same time from
        // sharing files.
        dir = fs::temp_directory_path() / ("vornk_voicebank_" + std::to_string(getpid()));
        fs::create_directories(dir);
        Config.AudioEnabled = 1;
        Config.SoundVolume = 100;
        Config.MusicVolume = 100;
        Config.Logging = 0;
        Config.DataDir = (dir.string() + "/").c_str();
        MountDataFile((dir.string() + "/").c_str(), 0);
        plat::AudioInitRenderOnly(22050, 2);
    }
    void TearDown() override
    {
        // The bank's buffers are released before the audio system shuts down. The test clock is
        // cleared so later tests run on the normal clock.
        bank.Release();
        plat::AudioShutdown();
        plat::ClearTestClock();
        ShutdownFileSystem();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A 2,000 ms sample (88,200 bytes) in slot 10 with two copies.
    void LoadTwoSecondSlot()
    {
        // 88,200 bytes give 2,000 ms, because length is bytes * 1000 / 44,100, the formula the kit
        // test checks.
        WriteBytes(dir / "Sounds" / "T" / "long.snd", std::vector<uint8_t>(88200, 1));
        bank.Alloc(256);
        // The arguments are scale factor, first slot, slot count, ';'-separated file list and
        // copies per slot.
        bank.LoadSample(1.0f, 10, 1, "Sounds\\T\\long.snd", 2);
        ASSERT_EQ(bank.slots[10].copies, 2);
        ASSERT_EQ(bank.slots[10].length, 2000);
    }
    bool Playing(int slot, int copy)
    {
        bool playing = false;
        plat::GetSoundBufferStatus(bank.slots[slot].buffers[copy], &playing, nullptr);
        return playing;
    }
    void Tick(uint32_t now)
    {
        // Requests made since the last tick are only acted on here, by one update with the
        // listener at (0, 0, 0), at the clock value just set.
        plat::SetTestClock(now);
        bank.UpdateSoundEvents(0, 0, 0);
    }
    fs::path dir;
    CVoiceBank bank;
};
} // namespace test_C_VoiceBank
using namespace test_C_VoiceBank;

TEST(SoundBankTable, TotalsRangesAndEmptySlots)
{
    int loaded = 0, buffers = 0;
    std::set<std::string> distinct;
    std::vector<int> owner(256, -1);
    for (int b = 0; b < SND_BANK_COUNT; ++b)
    {
        const TSoundBankRange& r = SoundBankRanges[b];
        loaded += r.count;
        // Each slot in a bank gets the bank's copy count of buffers, so buffers total count *
        // copies.
        buffers += r.count * SoundBankFiles[b].copies;
        for (int s = r.first; s < r.first + r.count; ++s)
        {
            ASSERT_GE(s, 0);
            ASSERT_LT(s, 256);
            // A slot claimed by a second bank would keep the first owner's index, so this check is
            // what catches the overlap.
            EXPECT_EQ(owner[static_cast<size_t>(s)], -1) << "slot " << s << " in two banks";
            owner[static_cast<size_t>(s)] = b;
        }
        auto names = Split(SoundBankFileList(b));
        // A bank may list fewer files than slots, because the loader repeats the last name for the
        // rest.
        EXPECT_LE(static_cast<int>(names.size()), r.count);
        for (const auto& n : names)
        {
            // rfind with position 0 is a starts-with test.
            EXPECT_EQ(n.rfind("Sounds\\", 0), 0u) << n;
            EXPECT_EQ(n.substr(n.size() - 4), ".snd") << n;
            distinct.insert(n);
        }
    }
    EXPECT_EQ(SND_BANK_COUNT, 81);
    EXPECT_EQ(loaded, 229);
    EXPECT_EQ(buffers, 419);
    EXPECT_EQ(distinct.size(), 217u);
    std::set<int> empty;
    for (int s = 0; s < 256; ++s)
        if (owner[static_cast<size_t>(s)] < 0)
            empty.insert(s);
    // These 14 slots plus 51..63 (13) make 27 empty slots, and 256 - 27 = 229, matching the loaded
    // total.
    std::set<int> expected = {18, 19, 20, 21, 22, 23, 24, 31, 196, 250, 251, 252, 253, 254};
    for (int s = 51; s <= 63; ++s)
        expected.insert(s);
    EXPECT_EQ(empty, expected);
    EXPECT_EQ(SoundBankFileList(SND_WORKER_BUILD_REPAIR), "Sounds\\Worker\\build-repair-1.snd");
    EXPECT_EQ(SoundBankFileList(SND_NATURE_WATER),
              "Sounds\\Nature\\water-1.snd;Sounds\\Nature\\water-2.snd;Sounds\\Nature\\water-5.snd");
    EXPECT_EQ(Split(SoundBankFileList(SND_HUMAN_DIE_SWORD)).back(), "Sounds\\Human\\die-sword-12.snd");
}

TEST(ScaleSample, TruncatesTheExactProduct)
{
    Config.AudioEnabled = 1;
    struct Row
    {
        short in;
        float factor;
        short out;
    } rows[] = {{10, 0.7f, 6},      {10, 0.9f, 8},         {-3, 0.5f, -1}, {-32768, 0.5f, -16384},
                {32767, 0.5f, 16383}, {-32768, 1.0f, -32768}, {12345, 1.0f, 12345}, {100, 0.8f, 80}};
    for (const Row& r : rows)
    {
        short s = r.in;
        // The length is in bytes: 2 is one 16-bit sample, and the 3-byte call below scales only
        // one.
        ScaleSampleVolume(&s, 2, r.factor);
        EXPECT_EQ(s, r.out) << r.in << " x " << r.factor;
    }
    short odd[2] = {100, 100};
    ScaleSampleVolume(odd, 3, 0.5f); // one whole sample
    EXPECT_EQ(odd[0], 50);
    EXPECT_EQ(odd[1], 100);
}

TEST_F(VoiceBankTest, LoudestRequestOfATickWinsWithTheLastPan)
{
    LoadTwoSecondSlot();
    bank.Clear();
    Tick(5000);
    // Both requests land in the same tick, so they merge into a single start on copy 0. Volume 70
    // beats 40, and the pan comes from the later request: 0.25 * 10,000 = 2,500.
    EXPECT_EQ(bank.Request(10, 1, false, 40, -0.5f), 10);
    EXPECT_EQ(bank.Request(10, 1, false, 70, 0.25f), 10);
    Tick(5010);
    EXPECT_TRUE(Playing(10, 0));
    EXPECT_FALSE(Playing(10, 1));
    long volume = 0, pan = 0;
    plat::GetSoundBufferVolume(bank.slots[10].buffers[0], &volume);
    plat::GetSoundBufferPan(bank.slots[10].buffers[0], &pan);
    EXPECT_EQ(volume, -1000);
    EXPECT_EQ(pan, 2500);
    // The tick clears the pending request and its volume once it is handled.
    EXPECT_EQ(bank.slots[10].requestMode, 0);
    EXPECT_EQ(bank.slots[10].requestedVolume, 0);
}

TEST_F(VoiceBankTest, CopiesAreReusedOnlyWhenFree)
{
    LoadTwoSecondSlot();
    // A first request early in the clock's life starts (start time 0 means free).
    Tick(100);
    bank.Request(10, 1, false, 100, 0.0f);
    Tick(100);
    EXPECT_EQ(bank.slots[10].startTimes[0], 100u);
    bank.Request(10, 1, false, 100, 0.0f);
    Tick(200);
    EXPECT_EQ(bank.slots[10].startTimes[1], 200u);
    // Both copies started within the 2,000 ms length, so this request finds no free copy. The tick
    // clears its mode but leaves requestedVolume at 90.
    bank.Request(10, 1, false, 90, 0.0f);
    Tick(300); // both busy: dropped, the volume stays
    EXPECT_EQ(bank.slots[10].startTimes[0], 100u);
    EXPECT_EQ(bank.slots[10].startTimes[1], 200u);
    EXPECT_EQ(bank.slots[10].requestedVolume, 90);
    EXPECT_EQ(bank.slots[10].requestMode, 0);

    // StopBank keeps the start times: still busy.
    bank.StopBank(10, 1);
    EXPECT_FALSE(Playing(10, 0));
    bank.Request(10, 1, false, 100, 0.0f);
    Tick(400);
    EXPECT_EQ(bank.slots[10].startTimes[0], 100u);
    EXPECT_FALSE(Playing(10, 0));

    // Stop frees them at once.
    bank.Stop(10);
    bank.Request(10, 1, false, 100, 0.0f);
    Tick(500);
    EXPECT_EQ(bank.slots[10].startTimes[0], 500u);
    EXPECT_TRUE(Playing(10, 0));

    // Free again once more than its length has passed, also across the 32-bit wrap.
    bank.Stop(10);
    bank.Request(10, 1, true, 100, 0.0f);
    Tick(0xFFFFFF00u);
    EXPECT_EQ(bank.slots[10].startTimes[0], 0xFFFFFF00u);
    bank.Request(10, 1, true, 100, 0.0f);
    Tick(0xFFFFFF80u);
    // Unsigned subtraction handles the wrap. At 0x700, copy 0 is 0x800 = 2,048 ms old, past 2,000,
    // so it is reused. Copy 1 is 0x780 = 1,920 ms old and stays busy.
    EXPECT_EQ(bank.slots[10].startTimes[1], 0xFFFFFF80u);
    bank.Request(10, 1, true, 100, 0.0f);
    Tick(0x00000700u); // 2,048 ms after copy 0 started
    EXPECT_EQ(bank.slots[10].startTimes[0], 0x00000700u);

    // SetBankVolume frees even playing copies.
    bank.SetBankVolume(10, 1, 50);
    EXPECT_EQ(bank.slots[10].startTimes[0], 0u);
    EXPECT_EQ(bank.slots[10].startTimes[1], 0u);
    long volume = 0;
    plat::GetSoundBufferVolume(bank.slots[10].buffers[1], &volume);
    EXPECT_EQ(volume, GlobalFunc::VolumeToDirectSound(50));
}

TEST_F(VoiceBankTest, PlayAtAttenuatesByDistance)
{
    LoadTwoSecondSlot();
    struct Row
    {
        int effect, volume, d, expected;
    } rows[] = {{100, 100, 0, 100}, {100, 100, 12, 100}, {100, 100, 13, 98}, {100, 100, 31, 50},
                {100, 100, 49, 3},   {100, 100, 50, -1},  {100, 100, 51, -1}, {80, 50, 13, 39},
                {0, 100, 5, 0},      {100, 30, 31, 15}};
    bank.UpdateSoundEvents(0, 0, 0); // sets the near and far distances
    for (const Row& r : rows)
    {
        Config.SoundVolume = r.effect;
        bank.Clear();
        int slot = bank.PlayAt(r.d, 0, 10, 1, false, r.volume, 0.0f);
        if (r.expected < 0)
        {
            EXPECT_EQ(slot, -1) << "d " << r.d;
            EXPECT_EQ(bank.slots[10].requestMode, 0);
        }
        else
        {
            EXPECT_EQ(slot, 10);
            EXPECT_EQ(bank.slots[10].requestedVolume, r.expected) << "d " << r.d;
        }
        // No tick runs between rows, so the pending mode is reset by hand and each row starts with
        // no request queued.
        bank.slots[10].requestMode = 0;
    }
    // Listener elsewhere: distance measured from it.
    Config.SoundVolume = 100;
    bank.Clear();
    bank.UpdateSoundEvents(100, 100, 0);
    // With the listener at (100, 100), the sound at (100, 113) is 13 away and gets the same 98 as
    // the d = 13 row.
    EXPECT_EQ(bank.PlayAt(100, 113, 10, 1, false, 100, 0.0f), 10);
    EXPECT_EQ(bank.slots[10].requestedVolume, 98);
}

TEST_F(VoiceBankTest, EmptySlotsVariantsMasterVolumeAndAudioOff)
{
    LoadTwoSecondSlot();
    // Slot 18 belongs to no bank. Request still returns it, but the tick drops the request without
    // playing anything.
    EXPECT_EQ(bank.Request(18, 1, false, 100, 0.0f), 18);
    bank.UpdateSoundEvents(0, 0, 0);
    EXPECT_EQ(bank.slots[18].requestMode, 0);

    // The fixed seed makes the 400 random picks repeat from run to run. Requesting 12 slots from
    // 74 spreads the picks over 74..85.
    SeedRandom(7);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i)
        seen.insert(bank.Request(74, 12, false, 100, 0.0f));
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(*seen.begin(), 74);
    EXPECT_EQ(*seen.rbegin(), 85);

    // SetMasterVolume stores the level in every slot's requestedVolume, first and last slot
    // included.
    bank.SetMasterVolume(60);
    EXPECT_EQ(bank.slots[0].requestedVolume, 60);
    EXPECT_EQ(bank.slots[255].requestedVolume, 60);

    Config.AudioEnabled = 0;
    // With audio off, Request and PlayAt return -1, and Alloc leaves slots null.
    EXPECT_EQ(bank.Request(10, 1, false, 100, 0.0f), -1);
    EXPECT_EQ(bank.PlayAt(0, 0, 10, 1, false, 100, 0.0f), -1);
    CVoiceBank off;
    off.Alloc(256);
    EXPECT_EQ(off.slots, nullptr);
    Config.AudioEnabled = 1;
}

TEST_F(VoiceBankTest, OddSizedAndScaledSamplesLoadSafely)
{
    // Scaled by 0.5, 0x0010 (16) becomes 0x0008 and 0xFFF6 (-10) becomes 0xFFFB (-5). The stray
    // fifth byte is not a whole sample and stays 0x7F.
    std::vector<uint8_t> odd = {0x10, 0x00, 0xF6, 0xFF, 0x7F}; // 16, -10, and a stray byte
    WriteBytes(dir / "Sounds" / "T" / "odd.snd", odd);
    bank.Alloc(256);
    bank.LoadSample(0.5f, 0, 2, "Sounds\\T\\odd.snd", 2);
    ASSERT_EQ(bank.slots[1].copies, 2); // the short list repeats its last name
    // Slot 0's 5 bytes give 5 * 1000 / 44,100, which truncates to 0 ms.
    EXPECT_EQ(bank.slots[0].length, 0);
    auto bytes = BufferBytes(bank.slots[1].buffers[0], 5);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x08, 0x00, 0xFB, 0xFF, 0x7F}));
}

TEST_F(VoiceBankTest, MissingSampleIsFatalWithTheLoadTag)
{
    bank.Alloc(256);
    // A missing file and an empty file both end the process with code 1, and the output names the
    // load tag.
    EXPECT_EXIT(bank.LoadSample(1.0f, 0, 1, "Sounds\\T\\missing.snd", 1), ::testing::ExitedWithCode(1),
                "CVoiceBank::LoadSample/1");
    WriteBytes(dir / "Sounds" / "T" / "empty.snd", {});
    EXPECT_EXIT(bank.LoadSample(1.0f, 0, 1, "Sounds\\T\\empty.snd", 1), ::testing::ExitedWithCode(1),
                "CVoiceBank::LoadSample/1");
}

TEST_F(VoiceBankTest, LoadGameSoundsFromTheGeneratedKit)
{
    fs::path tool = fs::path(TestBinaryDir()) / "tools" / "gen_sounds";
    if (!fs::exists(tool))
        GTEST_SKIP() << "gen_sounds not built";
    // Paths are quoted to survive spaces, and the tool's output is discarded.
    std::string command = "\"" + tool.string() + "\" \"" + dir.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    bank.LoadGameSounds();
    ASSERT_EQ(bank.slotCount, 256);
    int loaded = 0, buffers = 0;
    for (int s = 0; s < 256; ++s)
    {
        if (bank.slots[s].copies > 0)
            ++loaded;
        buffers += bank.slots[s].copies;
    }
    EXPECT_EQ(loaded, 229);
    EXPECT_EQ(buffers, 419);
    EXPECT_EQ(bank.slots[196].copies, 0);

    // Factor 1.0 keeps the file's bytes; bank 2 loads one file (scaled by 0.9) into both slots.
    auto click = ReadBytes(dir / "Sounds" / "Interface" / "click.snd");
    // Slot 255 is loaded with factor 1.0, so its buffer matches the file byte for byte.
    EXPECT_EQ(BufferBytes(bank.slots[255].buffers[0], static_cast<uint32_t>(click.size())), click);
    auto repair = ReadBytes(dir / "Sounds" / "Worker" / "build-repair-1.snd");
    auto six = BufferBytes(bank.slots[6].buffers[0], static_cast<uint32_t>(repair.size()));
    // Slots 6 and 7 hold the same scaled file, so any copy of one matches any copy of the other,
    // and neither matches the raw bytes.
    EXPECT_EQ(six, BufferBytes(bank.slots[7].buffers[1], static_cast<uint32_t>(repair.size())));
    EXPECT_NE(six, repair);
    // Length is the byte count * 1000 / 44,100, truncated, in ms.
    EXPECT_EQ(bank.slots[6].length, static_cast<int>(repair.size() * 1000 / 44100));
}
