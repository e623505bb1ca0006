// Ambient sound of the landscape around the camera, and the climate's distance fog.
#pragma once

#include <cstdint>

#include "effects/C_VoiceBank.h"
#include "world/C_RangeTable.h"

class CBuilding;

// Where the ambience's sound and fog requests go; tests replace it.
class CEnvironmentOutput
{
  public:
    virtual ~CEnvironmentOutput() = default;
    virtual int Request(TENUMSOUNDBANK bank, bool loop, int volume);
    virtual void StopBank(TENUMSOUNDBANK bank);
    virtual void SetBankVolume(TENUMSOUNDBANK bank, int volume);
    virtual void Stop(int slot);
    // Fog off, or linear fog of the colour between start and end (device units).
    virtual void SetFog(bool on, uint32_t colour, float start, float end, const char* tag);
    // The burning level of a building, resource or decoration (0 none).
    virtual int FireLevel(CBuilding* building);
};

extern CEnvironmentOutput* EnvironmentOutput;

// v x 1.3 or v x 3.3 as single-precision products, truncated.
int ScaleShareF(int share, float factor);

class CEnvironmentFX
{
  public:
    CEnvironmentFX();
    CEnvironmentFX(const CEnvironmentFX&) = delete;
    CEnvironmentFX& operator=(const CEnvironmentFX&) = delete;

    void InitEnvironment(bool fogOff);
    void Update();
    void UpdateEnvironmentSounds();
    void UpdateWinterSounds();
    void UpdateSwampSounds();
    void UpdateCaveSounds();
    void DrawDebugInfo();

    // The survey alone: counts of the blocks around the camera.
    void Survey();

    CRangeTable disc;
    int32_t blocks = 0;
    int32_t trees = 0, birdsNext = 0, birdsLast = 0;
    int32_t water = 0, waterNext = 0, waterLast = 0;
    int32_t sea = 0, seaNext = 0, seaLast = 0;
    int32_t village = 0, villageNext = 0, villageLast = 0;
    int32_t fire = 0, fireLast = 0, fireSlot = -1;
    int32_t openLand = 0, windNext = 0, windLast = 0;
    int32_t rain = 0, rainLast = 0, rainSlot = -1;
    int32_t snow = 0;
    int32_t corpses = 0;
    int32_t stormNext = 0, stormLast = 0;
    int32_t rainPercent = 0, snowPercent = 0;
    uint32_t now = 0;
    // Loops were stopped when the switch went off.
    bool silenced = false;

  private:
    bool SoundOn() const;
    int Share(int n) const { return blocks > 0 ? n * 100 / blocks : 0; }
    void Variant(TENUMSOUNDBANK bank, TENUMSOUNDBANK alt, bool pickAlt, int interval, int volume, int32_t& next,
                 int32_t& last);
    void StopVariant(TENUMSOUNDBANK bank, TENUMSOUNDBANK alt, int32_t& next, int32_t& last);
    void Loop(TENUMSOUNDBANK bank, int volume, int32_t& slot, int32_t& last);
};

extern CEnvironmentFX EnvironmentFX;
