// The sample banks: 256 slots of short sounds, grouped into banks of variants, started once a tick.
#pragma once

#include <cstdint>
#include <string>

namespace plat
{
struct SoundBuffer;
}

// One sample slot: `copies` buffers sharing one sample (0 copies = empty slot).
struct TSoundSlot
{
    plat::SoundBuffer** buffers = nullptr;
    uint32_t* startTimes = nullptr; // tick of each copy's last start, 0 = free
    int copies = 0;
    int length = 0;          // milliseconds
    int requestMode = 0;     // 0 none, 1 once, 2 looping
    int requestedVolume = 0; // percent, loudest of the tick
    float requestedPan = 0.0f;
};

// The banks, in the order of SoundBankRanges.
enum TENUMSOUNDBANK
{
    SND_WORKER_CHOP_TREE,
    SND_WORKER_PICK_STONE,
    SND_WORKER_BUILD_REPAIR,
    SND_ARCHER_ATTACK,
    SND_CATAPULT_ATTACK,
    SND_CATAPULT_RELOAD,
    SND_TRAP_DIE,
    SND_TRAP_ATTACK,
    SND_PRIEST_ATTACK,
    SND_KNIGHT_HIT_SWORD,
    SND_KNIGHT_HIT_ARROW,
    SND_KNIGHT_HIT_CLUB,
    SND_KNIGHT_DIE_SWORD,
    SND_KNIGHT_FALL,
    SND_DEMOLISHMAN_EXPLODE,
    SND_HUMAN_HIT_SWORD,
    SND_HUMAN_HIT_ARROW,
    SND_HUMAN_HIT_SIEGE,
    SND_HUMAN_HIT_CLUB,
    SND_HUMAN_HIT_FIREBALL,
    SND_HUMAN_DIE_SWORD,
    SND_HUMAN_DIE_ARROW,
    SND_HUMAN_DIE_SIEGE,
    SND_HUMAN_DIE_CLUB,
    SND_HUMAN_DIE_FIREBALL,
    SND_HUMAN_DIE_TRAP,
    SND_MACHINE_HIT_SWORD,
    SND_MACHINE_HIT_ARROW,
    SND_MACHINE_HIT_SIEGE,
    SND_MACHINE_HIT_CLUB,
    SND_MACHINE_HIT_FIREBALL,
    SND_MACHINE_BREAK,
    SND_ARROW_HIT_GROUND,
    SND_ARROW_HIT_WATER,
    SND_CATAPULTSTONE_HIT_GROUND,
    SND_CATAPULTSTONE_HIT_WATER,
    SND_FIREBALL_HIT_GROUND,
    SND_FIREBALL_HIT_WATER,
    SND_TREE_FALL,
    SND_TREE_HIT_SIEGE,
    SND_TREE_DIE_SIEGE,
    SND_HORSE_STAND,
    SND_HORSE_DIE,
    SND_HORSE_FALL,
    SND_BUILDING_PLACE,
    SND_BUILDING_NOPLACE,
    SND_BUILDING_HIT_SWORD,
    SND_BUILDING_HIT_ARROW,
    SND_BUILDING_HIT_SIEGE,
    SND_BUILDING_HIT_CLUB,
    SND_BUILDING_HIT_FIREBALL,
    SND_BUILDING_DIE,
    SND_BUILDING_ROCKFALL,
    SND_SELECTBUILDING_UNFINISHED,
    SND_SELECTBUILDING_CASTLE,
    SND_SELECTBUILDING_BARRACKS,
    SND_SELECTBUILDING_ALCHEMY,
    SND_SELECTBUILDING_BLACKSMITH,
    SND_SELECTBUILDING_HOUSE,
    SND_SELECTBUILDING_TOWER,
    SND_SELECTBUILDING_STORAGE,
    SND_SELECTBUILDING_MONASTERY,
    SND_SELECTBUILDING_KEEP,
    SND_SELECTBUILDING_DOCKS,
    SND_NATURE_BIRDS,
    SND_NATURE_WATER,
    SND_NATURE_WATER_ALT,
    SND_NATURE_SEA,
    SND_NATURE_SEA_ALT,
    SND_NATURE_WIND,
    SND_NATURE_FIRE,
    SND_NATURE_RAIN,
    SND_NATURE_STORM,
    SND_NATURE_VILLAGE,
    SND_NATURE_SWAMP,
    SND_NATURE_CAVE,
    SND_MENU_AMBIENT_1,
    SND_MENU_AMBIENT_2,
    SND_MENU_AMBIENT_3,
    SND_MENU_AMBIENT_4,
    SND_INTERFACE_CLICK,
    SND_BANK_COUNT
};

// A bank: slots first .. first + count - 1.
struct TSoundBankRange
{
    int first;
    int count;
};

extern const TSoundBankRange SoundBankRanges[SND_BANK_COUNT];

// How a bank loads: volume factor, copies per slot, and its files ("Folder\name-N" stands for
// name-1 .. name-count; otherwise names joined by ';'), without "Sounds\" and ".snd".
struct TSoundBankFiles
{
    float factor;
    int copies;
    const char* files;
};

extern const TSoundBankFiles SoundBankFiles[SND_BANK_COUNT];

// The ';'-joined list of file names LoadSample gets for a bank ("Sounds\...\name.snd;...").
std::string SoundBankFileList(int bank);

// Multiplies each 16-bit sample by the factor, truncating toward zero; 1.0 leaves them untouched.
void ScaleSampleVolume(short* samples, int byteCount, float factor);

class CVoiceBank
{
  public:
    CVoiceBank() = default;
    ~CVoiceBank();
    CVoiceBank(const CVoiceBank&) = delete;
    CVoiceBank& operator=(const CVoiceBank&) = delete;

    void Alloc(int count);
    void LoadSample(float factor, int first, int count, const char* fileList, int copies);
    void LoadGameSounds();
    int Request(int first, int count, bool loop, int volume, float pan);
    int Request(TENUMSOUNDBANK bank, bool loop, int volume, float pan)
    {
        return Request(SoundBankRanges[bank].first, SoundBankRanges[bank].count, loop, volume, pan);
    }
    int PlayAt(int x, int z, int first, int count, bool loop, int volume, float pan);
    int PlayAt(int x, int z, TENUMSOUNDBANK bank, bool loop, int volume, float pan)
    {
        return PlayAt(x, z, SoundBankRanges[bank].first, SoundBankRanges[bank].count, loop, volume, pan);
    }
    void UpdateSoundEvents(int listenerX, int listenerZ, int reserved);
    void Stop(int slot);
    void StopBank(int first, int count);
    void StopBank(TENUMSOUNDBANK bank) { StopBank(SoundBankRanges[bank].first, SoundBankRanges[bank].count); }
    void Clear();
    void SetBankVolume(int first, int count, int volume);
    void SetBankVolume(TENUMSOUNDBANK bank, int volume)
    {
        SetBankVolume(SoundBankRanges[bank].first, SoundBankRanges[bank].count, volume);
    }
    void SetMasterVolume(int volume);
    void Release();

    TSoundSlot* slots = nullptr;
    int slotCount = 0;
    int listenerX = 0;
    int listenerZ = 0;
    int nearDistance = 0;
    int farDistance = 0;
};

extern CVoiceBank TheVoiceBank;
