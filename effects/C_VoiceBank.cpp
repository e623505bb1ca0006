// The sample banks: loading, per-tick requests, distance attenuation and stopping.
#include "effects/C_VoiceBank.h"

#include "effects/C_Music.h"
#include "effects/C_StreamBuffer.h"
#include "engine/C_Config.h"
#include "engine/C_Cursors.h"
#include "engine/C_File.h"
#include "engine/C_LoadingScreen.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_Audio.h"
#include "platform/P_System.h"

#include <cmath>
#include <cstring>

CVoiceBank TheVoiceBank;

// Each entry gives the first slot and the slot count for a bank, in bank order. The ranges do not
// overlap, and some indices belong to no bank and stay unloaded: 18 to 24, 51 to 63, 196 and 250
// to 254. The highest slot is 255, which fits the 256 slots that LoadGameSounds allocates.
const TSoundBankRange SoundBankRanges[SND_BANK_COUNT] = {
    {0, 4}, // SND_WORKER_CHOP_TREE
    {4, 2}, // SND_WORKER_PICK_STONE
    {6, 2}, // SND_WORKER_BUILD_REPAIR
    {8, 4}, // SND_ARCHER_ATTACK
    {12, 3}, // SND_CATAPULT_ATTACK
    {15, 3}, // SND_CATAPULT_RELOAD
    {25, 3}, // SND_TRAP_DIE
    {28, 2}, // SND_TRAP_ATTACK
    {30, 1}, // SND_PRIEST_ATTACK
    {32, 4}, // SND_KNIGHT_HIT_SWORD
    {36, 4}, // SND_KNIGHT_HIT_ARROW
    {40, 3}, // SND_KNIGHT_HIT_CLUB
    {43, 4}, // SND_KNIGHT_DIE_SWORD
    {47, 1}, // SND_KNIGHT_FALL
    {48, 3}, // SND_DEMOLISHMAN_EXPLODE
    {64, 2}, // SND_HUMAN_HIT_SWORD
    {66, 3}, // SND_HUMAN_HIT_ARROW
    {69, 2}, // SND_HUMAN_HIT_SIEGE
    {71, 2}, // SND_HUMAN_HIT_CLUB
    {73, 1}, // SND_HUMAN_HIT_FIREBALL
    {74, 12}, // SND_HUMAN_DIE_SWORD
    {86, 12}, // SND_HUMAN_DIE_ARROW
    {98, 2}, // SND_HUMAN_DIE_SIEGE
    {100, 8}, // SND_HUMAN_DIE_CLUB
    {108, 4}, // SND_HUMAN_DIE_FIREBALL
    {112, 6}, // SND_HUMAN_DIE_TRAP
    {118, 3}, // SND_MACHINE_HIT_SWORD
    {121, 3}, // SND_MACHINE_HIT_ARROW
    {124, 3}, // SND_MACHINE_HIT_SIEGE
    {127, 2}, // SND_MACHINE_HIT_CLUB
    {129, 1}, // SND_MACHINE_HIT_FIREBALL
    {130, 3}, // SND_MACHINE_BREAK
    {133, 2}, // SND_ARROW_HIT_GROUND
    {135, 2}, // SND_ARROW_HIT_WATER
    {137, 3}, // SND_CATAPULTSTONE_HIT_GROUND
    {140, 3}, // SND_CATAPULTSTONE_HIT_WATER
    {143, 1}, // SND_FIREBALL_HIT_GROUND
    {144, 2}, // SND_FIREBALL_HIT_WATER
    {146, 2}, // SND_TREE_FALL
    {148, 1}, // SND_TREE_HIT_SIEGE
    {149, 1}, // SND_TREE_DIE_SIEGE
    {150, 9}, // SND_HORSE_STAND
    {159, 3}, // SND_HORSE_DIE
    {162, 1}, // SND_HORSE_FALL
    {163, 1}, // SND_BUILDING_PLACE
    {164, 1}, // SND_BUILDING_NOPLACE
    {165, 4}, // SND_BUILDING_HIT_SWORD
    {169, 4}, // SND_BUILDING_HIT_ARROW
    {173, 4}, // SND_BUILDING_HIT_SIEGE
    {177, 2}, // SND_BUILDING_HIT_CLUB
    {179, 1}, // SND_BUILDING_HIT_FIREBALL
    {180, 4}, // SND_BUILDING_DIE
    {184, 1}, // SND_BUILDING_ROCKFALL
    {185, 1}, // SND_SELECTBUILDING_UNFINISHED
    {186, 1}, // SND_SELECTBUILDING_CASTLE
    {187, 1}, // SND_SELECTBUILDING_BARRACKS
    {188, 1}, // SND_SELECTBUILDING_ALCHEMY
    {189, 1}, // SND_SELECTBUILDING_BLACKSMITH
    {190, 1}, // SND_SELECTBUILDING_HOUSE
    {191, 1}, // SND_SELECTBUILDING_TOWER
    {192, 1}, // SND_SELECTBUILDING_STORAGE
    {193, 1}, // SND_SELECTBUILDING_MONASTERY
    {194, 1}, // SND_SELECTBUILDING_KEEP
    {195, 1}, // SND_SELECTBUILDING_DOCKS
    {197, 7}, // SND_NATURE_BIRDS
    {204, 3}, // SND_NATURE_WATER
    {207, 2}, // SND_NATURE_WATER_ALT
    {209, 3}, // SND_NATURE_SEA
    {212, 2}, // SND_NATURE_SEA_ALT
    {214, 3}, // SND_NATURE_WIND
    {217, 1}, // SND_NATURE_FIRE
    {218, 1}, // SND_NATURE_RAIN
    {219, 3}, // SND_NATURE_STORM
    {222, 4}, // SND_NATURE_VILLAGE
    {226, 8}, // SND_NATURE_SWAMP
    {234, 5}, // SND_NATURE_CAVE
    {239, 2}, // SND_MENU_AMBIENT_1
    {241, 3}, // SND_MENU_AMBIENT_2
    {244, 4}, // SND_MENU_AMBIENT_3
    {248, 2}, // SND_MENU_AMBIENT_4
    {255, 1}, // SND_INTERFACE_CLICK
};

// Each entry holds three things: the factor applied to the sample data at load, the number of
// buffer copies per slot so the same sample can overlap itself, and a file spec. The spec is
// either a stem ending in -N, numbered 1 to the bank's count, or explicit names separated by
// semicolons.
const TSoundBankFiles SoundBankFiles[SND_BANK_COUNT] = {
    {1.0f, 1, "Worker\\chop-tree-N"}, // 0 SND_WORKER_CHOP_TREE
    {1.0f, 1, "Worker\\pick-stone-N"}, // 1 SND_WORKER_PICK_STONE
    {0.9f, 2, "Worker\\build-repair-1"}, // 2 SND_WORKER_BUILD_REPAIR
    {1.0f, 2, "Archer\\attack-N"}, // 3 SND_ARCHER_ATTACK
    {0.5f, 1, "Catapult\\attack-N"}, // 4 SND_CATAPULT_ATTACK
    {0.5f, 1, "Catapult\\reload-N"}, // 5 SND_CATAPULT_RELOAD
    {1.0f, 2, "Trap\\die-N"}, // 6 SND_TRAP_DIE
    {1.0f, 2, "Trap\\attack-N"}, // 7 SND_TRAP_ATTACK
    {0.5f, 2, "Priest\\attack-N"}, // 8 SND_PRIEST_ATTACK
    {1.0f, 2, "Knight\\hit-sword-N"}, // 9 SND_KNIGHT_HIT_SWORD
    {1.0f, 2, "Knight\\hit-arrow-N"}, // 10 SND_KNIGHT_HIT_ARROW
    {1.0f, 2, "Knight\\hit-club-N"}, // 11 SND_KNIGHT_HIT_CLUB
    {1.0f, 2, "Knight\\die-sword-N"}, // 12 SND_KNIGHT_DIE_SWORD
    {1.0f, 2, "Knight\\fall-N"}, // 13 SND_KNIGHT_FALL
    {1.0f, 2, "DemolishMan\\explode-N"}, // 14 SND_DEMOLISHMAN_EXPLODE
    {1.0f, 2, "Human\\hit-sword-N"}, // 15 SND_HUMAN_HIT_SWORD
    {1.0f, 2, "Human\\hit-arrow-N"}, // 16 SND_HUMAN_HIT_ARROW
    {1.0f, 2, "Human\\hit-siege-N"}, // 17 SND_HUMAN_HIT_SIEGE
    {1.0f, 2, "Human\\hit-club-N"}, // 18 SND_HUMAN_HIT_CLUB
    {0.5f, 2, "Human\\hit-fireball-N"}, // 19 SND_HUMAN_HIT_FIREBALL
    {1.0f, 2, "Human\\die-sword-N"}, // 20 SND_HUMAN_DIE_SWORD
    {1.0f, 2, "Human\\die-arrow-N"}, // 21 SND_HUMAN_DIE_ARROW
    {1.0f, 2, "Human\\die-siege-N"}, // 22 SND_HUMAN_DIE_SIEGE
    {1.0f, 2, "Human\\die-club-N"}, // 23 SND_HUMAN_DIE_CLUB
    {0.7f, 2, "Human\\die-fireball-N"}, // 24 SND_HUMAN_DIE_FIREBALL
    {1.0f, 2, "Human\\die-trap-N"}, // 25 SND_HUMAN_DIE_TRAP
    {0.8f, 2, "Machine\\hit-sword-N"}, // 26 SND_MACHINE_HIT_SWORD
    {0.8f, 2, "Machine\\hit-arrow-N"}, // 27 SND_MACHINE_HIT_ARROW
    {0.5f, 2, "Machine\\hit-siege-N"}, // 28 SND_MACHINE_HIT_SIEGE
    {0.8f, 2, "Machine\\hit-club-N"}, // 29 SND_MACHINE_HIT_CLUB
    {1.0f, 2, "Machine\\hit-fireball-N"}, // 30 SND_MACHINE_HIT_FIREBALL
    {1.0f, 2, "Machine\\break-N"}, // 31 SND_MACHINE_BREAK
    {0.8f, 2, "Arrow\\hit-ground-N"}, // 32 SND_ARROW_HIT_GROUND
    {0.8f, 2, "Arrow\\hit-water-N"}, // 33 SND_ARROW_HIT_WATER
    {0.5f, 2, "CatapultStone\\hit-ground-N"}, // 34 SND_CATAPULTSTONE_HIT_GROUND
    {0.5f, 2, "CatapultStone\\hit-water-N"}, // 35 SND_CATAPULTSTONE_HIT_WATER
    {0.5f, 2, "Fireball\\hit-ground-N"}, // 36 SND_FIREBALL_HIT_GROUND
    {0.8f, 2, "Fireball\\hit-water-N"}, // 37 SND_FIREBALL_HIT_WATER
    {1.0f, 2, "Tree\\fall-N"}, // 38 SND_TREE_FALL
    {1.0f, 2, "Tree\\hit-siege-N"}, // 39 SND_TREE_HIT_SIEGE
    {0.6f, 2, "Tree\\die-siege-N"}, // 40 SND_TREE_DIE_SIEGE
    {1.0f, 2, "Horse\\stand-N"}, // 41 SND_HORSE_STAND
    {1.0f, 2, "Horse\\die-N"}, // 42 SND_HORSE_DIE
    {1.0f, 2, "Horse\\fall-N"}, // 43 SND_HORSE_FALL
    {1.0f, 1, "Building\\place-N"}, // 44 SND_BUILDING_PLACE
    {1.0f, 1, "Building\\noplace-N"}, // 45 SND_BUILDING_NOPLACE
    {1.0f, 2, "Building\\hit-sword-N"}, // 46 SND_BUILDING_HIT_SWORD
    {1.0f, 2, "Building\\hit-arrow-N"}, // 47 SND_BUILDING_HIT_ARROW
    {0.5f, 1, "Building\\hit-siege-N"}, // 48 SND_BUILDING_HIT_SIEGE
    {0.5f, 2, "Building\\hit-club-N"}, // 49 SND_BUILDING_HIT_CLUB
    {0.5f, 2, "Building\\hit-fireball-N"}, // 50 SND_BUILDING_HIT_FIREBALL
    {0.8f, 1, "Building\\die-N"}, // 51 SND_BUILDING_DIE
    {0.8f, 2, "Building\\rockfall-N"}, // 52 SND_BUILDING_ROCKFALL
    {1.0f, 1, "SelectBuilding\\unfinished"}, // 53 SND_SELECTBUILDING_UNFINISHED
    {1.0f, 1, "SelectBuilding\\castle"}, // 54 SND_SELECTBUILDING_CASTLE
    {1.0f, 1, "SelectBuilding\\barracks"}, // 55 SND_SELECTBUILDING_BARRACKS
    {1.0f, 1, "SelectBuilding\\alchemy"}, // 56 SND_SELECTBUILDING_ALCHEMY
    {1.0f, 1, "SelectBuilding\\blacksmith"}, // 57 SND_SELECTBUILDING_BLACKSMITH
    {1.0f, 1, "SelectBuilding\\house"}, // 58 SND_SELECTBUILDING_HOUSE
    {1.0f, 1, "SelectBuilding\\tower"}, // 59 SND_SELECTBUILDING_TOWER
    {1.0f, 1, "SelectBuilding\\storage"}, // 60 SND_SELECTBUILDING_STORAGE
    {1.0f, 1, "SelectBuilding\\monastery"}, // 61 SND_SELECTBUILDING_MONASTERY
    {1.0f, 1, "SelectBuilding\\keep"}, // 62 SND_SELECTBUILDING_KEEP
    {0.8f, 1, "SelectBuilding\\docks"}, // 63 SND_SELECTBUILDING_DOCKS
    {1.0f, 2, "Nature\\birds-N"}, // 64 SND_NATURE_BIRDS
    {1.0f, 2, "Nature\\water-1;Nature\\water-2;Nature\\water-5"}, // 65 SND_NATURE_WATER
    {1.0f, 2, "Nature\\water-3;Nature\\water-4"}, // 66 SND_NATURE_WATER_ALT
    {0.5f, 2, "Nature\\sea-N"}, // 67 SND_NATURE_SEA
    {0.5f, 2, "Nature\\sea-4;Nature\\sea-5"}, // 68 SND_NATURE_SEA_ALT
    {1.0f, 2, "Nature\\wind-N"}, // 69 SND_NATURE_WIND
    {0.8f, 1, "Nature\\fire-N"}, // 70 SND_NATURE_FIRE
    {1.0f, 1, "Nature\\rain-N"}, // 71 SND_NATURE_RAIN
    {1.0f, 1, "Nature\\storm-N"}, // 72 SND_NATURE_STORM
    {1.0f, 2, "Nature\\village-N"}, // 73 SND_NATURE_VILLAGE
    {0.5f, 2, "Nature\\swamp-N"}, // 74 SND_NATURE_SWAMP
    {1.0f, 2, "Nature\\cave-N"}, // 75 SND_NATURE_CAVE
    {1.0f, 2, "Nature\\swamp-8;Nature\\village-4"}, // 76 SND_MENU_AMBIENT_1
    {1.0f, 2, "Nature\\village-2;Nature\\village-3;Nature\\village-1"}, // 77 SND_MENU_AMBIENT_2
    {1.0f, 2, "Nature\\water-1;Nature\\water-2;Nature\\water-5;Nature\\sea-2"}, // 78 SND_MENU_AMBIENT_3
    {1.0f, 2, "Nature\\swamp-7;Nature\\swamp-1"}, // 79 SND_MENU_AMBIENT_4
    {1.0f, 1, "Interface\\click"}, // 80 SND_INTERFACE_CLICK
};

using streambuffer::AudioOn;
using streambuffer::Check;

namespace
{
// The banks before which the loading screen is redrawn, once per entry.
const int LoadingSteps[] = {0, 3, 4, 6, 6, 8, 9, 14, 15, 26, 32, 34, 36, 38, 41, 44, 53, 64, 64, 64, 64, 76, 80};
} // namespace

// Builds a semicolon-separated list of full paths. For bank 1, "Worker\\pick-stone-N" with count 2
// gives "Sounds\\Worker\\pick-stone-1.snd;Sounds\\Worker\\pick-stone-2.snd". A bank out of range
// gives an empty string.
std::string SoundBankFileList(int bank)
{
    std::string list;
    if (bank < 0 || bank >= SND_BANK_COUNT)
        return list;
    const char* files = SoundBankFiles[bank].files;
    size_t length = std::strlen(files);
    if (length >= 2 && std::strcmp(files + length - 2, "-N") == 0)
    {
        // Only the trailing N is dropped, so the hyphen stays before the number.
        std::string stem(files, length - 1);
        for (int i = 1; i <= SoundBankRanges[bank].count; ++i)
        {
            if (i > 1)
                list += ';';
            list += "Sounds\\" + stem + std::to_string(i) + ".snd";
        }
        return list;
    }
    // In an explicit list, each name between semicolons gets the same prefix and extension. A
    // single name with no semicolon gives exactly one path.
    const char* p = files;
    for (;;)
    {
        const char* end = std::strchr(p, ';');
        std::string name = end ? std::string(p, end) : std::string(p);
        if (!list.empty())
            list += ';';
        list += "Sounds\\" + name + ".snd";
        if (!end)
            break;
        p = end + 1;
    }
    return list;
}

// Multiplies each 16-bit sample by factor and truncates toward zero: at 0.5, 1001 becomes 500 and
// -1001 becomes -500. With an odd byteCount the last byte is left unscaled, and a factor of
// exactly 1.0 skips the loop.
void ScaleSampleVolume(short* samples, int byteCount, float factor)
{
    if (!AudioOn() || factor == 1.0f || samples == nullptr)
        return;
    const double f = factor;
    for (int i = 0; i < byteCount / 2; ++i)
        samples[i] = static_cast<short>(std::trunc(samples[i] * f));
}

// Only the arrays are freed here, not the platform buffers. After Release, slots is already null,
// so this does nothing.
CVoiceBank::~CVoiceBank()
{
    // Normally released at shutdown; only the table is left for the destructor.
    if (slots != nullptr)
    {
        for (int s = 0; s < slotCount; ++s)
        {
            delete[] slots[s].buffers;
            delete[] slots[s].startTimes;
        }
        delete[] slots;
        slots = nullptr;
        slotCount = 0;
    }
}

// Any existing table goes through Release first, which stops and frees its buffers, and then count
// empty slots are created. A count of zero or less keeps the old table.
void CVoiceBank::Alloc(int count)
{
    if (!AudioOn() || count <= 0)
        return;
    if (slots != nullptr)
        Release();
    slots = new TSoundSlot[count];
    slotCount = count;
}

// Fills slots first to first+count-1 in order, taking the next name from fileList for each slot. A
// slot that is already loaded is skipped without using up a name. Once the list has one name left,
// that name is reused for every remaining slot; for example, "build-repair-1" with count 2 loads
// the same file twice. A slot index out of range ends the loop.
void CVoiceBank::LoadSample(float factor, int first, int count, const char* fileList, int copies)
{
    if (!AudioOn() || fileList == nullptr || copies <= 0)
        return;
    TheLog.Write("Loading sound buffer:");
    std::string rest = fileList;
    for (int s = first; s < first + count; ++s)
    {
        if (s < 0 || s >= slotCount)
            break;
        TSoundSlot& slot = slots[s];
        if (slot.copies > 0)
            continue; // loaded already
        // The arrays and copies are set before the file opens, so a slot whose file or buffer
        // fails still counts as loaded and is skipped later. Its buffers then stay null.
        slot.buffers = new plat::SoundBuffer*[copies]();
        slot.startTimes = new uint32_t[copies]();
        slot.copies = copies;

        std::string name;
        size_t split = rest.find(';');
        if (split == std::string::npos)
            name = rest;
        else
        {
            name = rest.substr(0, split);
            rest.erase(0, split + 1);
        }
        TheLog.Write(("- Sample:" + name).c_str());

        CFile file;
        int size = 0;
        if (file.Open(name.c_str()))
            size = file.GetSize();
        if (size < 0)
            size = 0;
        // Converts the length to milliseconds at 44100 bytes per second, which is mono 16-bit at
        // 22050 Hz: 88200 bytes gives 2000 ms. The 64-bit product keeps size*1000 from overflowing
        // int.
        slot.length = static_cast<int>(static_cast<int64_t>(size) * 1000 / 44100);

        // If the file did not open, size is still 0 here.
        Check("CVoiceBank::LoadSample/1",
              plat::CreateSoundBuffer(1, 22050, 16, static_cast<uint32_t>(size),
                                      plat::AUDIO_CTRL_PAN | plat::AUDIO_CTRL_VOLUME, &slot.buffers[0]));
        if (slot.buffers[0] == nullptr)
            continue;
        void* region1 = nullptr;
        void* region2 = nullptr;
        uint32_t size1 = 0, size2 = 0;
        Check("CVoiceBank::LoadSample/2",
              plat::LockSoundBuffer(slot.buffers[0], 0, static_cast<uint32_t>(size), &region1, &size1, &region2,
                                    &size2));
        if (region1 == nullptr)
            continue;
        // The lock can split the range into two regions. Each is read separately, and only the
        // bytes actually read are scaled.
        int got = file.Read(region1, static_cast<int>(size1));
        if (got > 0)
            ScaleSampleVolume(static_cast<short*>(region1), got, factor);
        if (region2 != nullptr && size2 > 0)
        {
            got = file.Read(region2, static_cast<int>(size2));
            if (got > 0)
                ScaleSampleVolume(static_cast<short*>(region2), got, factor);
        }
        file.Close();
        Check("CVoiceBank::LoadSample/3", plat::UnlockSoundBuffer(slot.buffers[0], region1, size1, region2, size2));
        // The extra copies are made from buffer 0 after it has been filled and scaled, so every
        // copy plays the same data independently.
        for (int c = 1; c < copies; ++c)
            Check("CVoiceBank::LoadSample/4", plat::DuplicateSoundBuffer(slot.buffers[0], &slot.buffers[c]));
    }
}

// Loads every bank into a 256-slot table behind a loading screen, with the cursor set to -1 during
// loading and to 0 afterwards.
void CVoiceBank::LoadGameSounds()
{
    if (!AudioOn())
        return;
    CLoadingScreen screen;
    screen.Begin(0, 0);
    TheCursors.Set(-1);
    Alloc(256);
    size_t step = 0;
    for (int bank = 0; bank < SND_BANK_COUNT; ++bank)
    {
        // One screen step is taken for each LoadingSteps entry equal to the bank about to load. So
        // 64, which appears four times, gives four steps before bank 64, and banks not listed give
        // none.
        while (step < sizeof(LoadingSteps) / sizeof(LoadingSteps[0]) && LoadingSteps[step] == bank)
        {
            screen.Step();
            ++step;
        }
        const TSoundBankFiles& files = SoundBankFiles[bank];
        // The temporary list lives until the end of this statement, so its c_str stays valid while
        // LoadSample copies it into rest.
        LoadSample(files.factor, SoundBankRanges[bank].first, SoundBankRanges[bank].count,
                   SoundBankFileList(bank).c_str(), files.copies);
    }
    TheCursors.Set(0);
    screen.End();
    TheCursors.Set(0);
}

// Only records a request; UpdateSoundEvents plays it. The slot is first plus RandomInt(count). The
// volume is scaled by the sound setting, so 80 with 50 gives 40. The loudest request since the
// last play wins, while loop mode and pan come from the latest request.
int CVoiceBank::Request(int first, int count, bool loop, int volume, float pan)
{
    if (!AudioOn())
        return -1;
    int slot = first + RandomInt(count);
    if (slot < 0 || slot >= slotCount)
        return -1;
    TSoundSlot& s = slots[slot];
    int v = Config.SoundVolume * volume / 100;
    s.requestMode = loop ? 2 : 1;
    if (v > s.requestedVolume)
        s.requestedVolume = v;
    s.requestedPan = pan;
    return slot;
}

// Distance gives full volume up to nearDistance, then fades linearly to 0 at farDistance. With the
// 12 and 50 set in UpdateSoundEvents, d=31 gives a=100-int(19*100/38)=50. A sound volume of 80
// then gives v=40, and volume 50 halves that to 20. A d of 50 or more is rejected.
int CVoiceBank::PlayAt(int x, int z, int first, int count, bool loop, int volume, float pan)
{
    if (!AudioOn())
        return -1;
    int d = DistanceX10(x, z, listenerX, listenerZ) / 10;
    if (d > farDistance)
        return -1;
    int a = 100;
    if (d > nearDistance)
        a = 100 - static_cast<int>((d - nearDistance) * 100.0 / (farDistance - nearDistance));
    if (a <= 0)
        return -1;
    if (a > 100)
        a = 100;
    int v = Config.SoundVolume * a / 100;
    if (volume != 100)
        v = v * volume / 100;
    int slot = first + RandomInt(count);
    if (slot < 0 || slot >= slotCount)
        return -1;
    TSoundSlot& s = slots[slot];
    s.requestMode = loop ? 2 : 1;
    if (v > s.requestedVolume)
        s.requestedVolume = v;
    s.requestedPan = pan;
    return slot;
}

// Each call stores the listener position and the fade distances used by PlayAt; the third argument
// is ignored. Each slot with a pending request starts on its first free copy. If no copy is free,
// the request is dropped, but requestedVolume and requestedPan are kept and still weigh on the
// next request.
void CVoiceBank::UpdateSoundEvents(int x, int z, int)
{
    if (!AudioOn())
        return;
    uint32_t now = plat::GetTickCount();
    listenerX = x;
    listenerZ = z;
    nearDistance = 12;
    farDistance = 50;
    for (int i = 0; i < slotCount; ++i)
    {
        TSoundSlot& s = slots[i];
        if (s.requestMode == 0)
            continue;
        for (int c = 0; c < s.copies; ++c)
        {
            // Free: never started, stopped, or started more than its length ago (wrap-safe).
            uint32_t start = s.startTimes[c];
            // The unsigned subtraction followed by a signed cast survives tick wraparound. Start
            // 0xFFFFFF00 and now 0x00000100 give 512 ms. A copy is busy while the elapsed time is
            // at most its length, and a looping copy also counts as free once that length has
            // passed.
            if (start != 0 && static_cast<int32_t>(now - start) <= s.length)
                continue;
            plat::SoundBuffer* b = s.buffers[c];
            Check("CVoiceBank::UpdateSoundEvents/1",
                  plat::SetSoundBufferVolume(b, GlobalFunc::VolumeToDirectSound(s.requestedVolume)));
            s.requestedVolume = 0;
            Check("CVoiceBank::UpdateSoundEvents/2",
                  plat::SetSoundBufferPan(b, GlobalFunc::PanToDirectSound(s.requestedPan)));
            s.requestedPan = 0.0f;
            // requestMode 2 plays looping and 1 plays once.
            Check("CVoiceBank::UpdateSoundEvents/3", plat::PlaySoundBuffer(b, s.requestMode == 2));
            uint32_t started = plat::GetTickCount();
            // Start times of 0 become 1, because 0 marks a free copy.
            s.startTimes[c] = started != 0 ? started : 1; // 0 means free
            break;
        }
        // The request is cleared whether or not a copy was started.
        s.requestMode = 0;
    }
}

// Stops every copy and marks it free, and clears the pending volume. requestMode is not cleared,
// so a request made earlier this tick still plays at the next UpdateSoundEvents.
void CVoiceBank::Stop(int slot)
{
    if (!AudioOn() || slot < 0 || slot >= slotCount)
        return;
    TSoundSlot& s = slots[slot];
    for (int c = 0; c < s.copies; ++c)
    {
        Check("CVoiceBank::Stop", plat::StopSoundBuffer(s.buffers[c]));
        s.startTimes[c] = 0;
    }
    s.requestedVolume = 0;
}

// Unlike Stop, StopBank leaves startTimes set, so stopped copies count as busy until their length
// has passed.
void CVoiceBank::StopBank(int first, int count)
{
    if (!AudioOn())
        return;
    for (int i = first; i < first + count; ++i)
    {
        if (i < 0 || i >= slotCount)
            continue;
        TSoundSlot& s = slots[i];
        for (int c = 0; c < s.copies; ++c)
            Check("CVoiceBank::StopBank()", plat::StopSoundBuffer(s.buffers[c]));
        s.requestedVolume = 0;
    }
}

// Stops every copy in every slot, again leaving startTimes set, so copies stay busy to
// UpdateSoundEvents until their length has passed.
void CVoiceBank::Clear()
{
    if (!AudioOn())
        return;
    for (int i = 0; i < slotCount; ++i)
    {
        TSoundSlot& s = slots[i];
        for (int c = 0; c < s.copies; ++c)
            Check("CVoiceBank::Clear()", plat::StopSoundBuffer(s.buffers[c]));
        s.requestedVolume = 0;
    }
}

// The volume is applied to the buffers now, and each copy is marked free. The next play from
// UpdateSoundEvents overwrites it with the slot's requestedVolume.
void CVoiceBank::SetBankVolume(int first, int count, int volume)
{
    if (!AudioOn())
        return;
    int v = Config.SoundVolume * volume / 100;
    for (int i = first; i < first + count; ++i)
    {
        if (i < 0 || i >= slotCount)
            continue;
        TSoundSlot& s = slots[i];
        for (int c = 0; c < s.copies; ++c)
        {
            Check("CVoiceBank::SetBankVolume()",
                  plat::SetSoundBufferVolume(s.buffers[c], GlobalFunc::VolumeToDirectSound(v)));
            s.startTimes[c] = 0;
        }
    }
}

// Writes volume into every slot's pending volume without scaling by the sound setting. Because
// Request keeps the maximum, this value acts as a floor until a copy plays and clears it.
void CVoiceBank::SetMasterVolume(int volume)
{
    if (!AudioOn())
        return;
    for (int i = 0; i < slotCount; ++i)
        slots[i].requestedVolume = volume;
}

// Slots with no copies were never loaded and are skipped. Copies are stopped and released from
// last to first, so the duplicates go before buffer 0 they were made from. Null buffers from
// failed loads are not touched.
void CVoiceBank::Release()
{
    if (!AudioOn() || slotCount == 0)
        return;
    for (int i = 0; i < slotCount; ++i)
    {
        TSoundSlot& s = slots[i];
        if (s.copies == 0)
            continue;
        for (int c = s.copies - 1; c >= 0; --c)
        {
            if (s.buffers[c] != nullptr)
            {
                plat::StopSoundBuffer(s.buffers[c]);
                plat::ReleaseSoundBuffer(s.buffers[c]);
            }
        }
        delete[] s.buffers;
        delete[] s.startTimes;
        s.buffers = nullptr;
        s.startTimes = nullptr;
        s.copies = 0;
    }
    // After this, slotCount is 0, so a second Release returns at once and the destructor finds
    // nothing to free.
    delete[] slots;
    slots = nullptr;
    slotCount = 0;
}
