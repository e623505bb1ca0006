/*
 * Each Update surveys the map blocks in a fixed disc centred on the map's centreX and centreY. It
 * counts only blocks the local player has seen, sorting them into open land, shallow water, sea,
 * trees, village buildings, fire and rain or snow. It turns those counts into percentages of the
 * disc and sends sound and fog requests through EnvironmentOutput. Variant plays one-shot sounds
 * at random intervals, and Loop holds one looping slot; both keep their timer and last volume in
 * member pairs, so a volume is sent only when it changes. InitEnvironment must run before a new
 * game so held loops stop and the timers restart.
 */
#include "effects/C_EnvironmentFX.h"

#include <cstdio>

#include "buildings/C_Building.h"
#include "engine/C_2DFont.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"

namespace
{
// Survey counts docks as water and a resource as a tree only when GetResourceKind returns 2. It
// counts every other cast except decoration as village.
constexpr int CastDocks = 13, CastResource = 10, CastDecoration = 18;

// Render states take a 32-bit value, so fog distances are passed as the float's raw bit pattern;
// memcpy copies those bits without breaking aliasing rules.
uint32_t FloatBits(float f)
{
    uint32_t u;
    static_assert(sizeof u == sizeof f);
    __builtin_memcpy(&u, &f, sizeof u);
    return u;
}

// Cap clamps from above only, so a negative value passes through unchanged.
int Cap(int v)
{
    return v > 100 ? 100 : v;
}
} // namespace

int CEnvironmentOutput::Request(TENUMSOUNDBANK bank, bool loop, int volume)
{
    return TheVoiceBank.Request(bank, loop, volume, 0.0f);
}
void CEnvironmentOutput::StopBank(TENUMSOUNDBANK bank) { TheVoiceBank.StopBank(bank); }
void CEnvironmentOutput::SetBankVolume(TENUMSOUNDBANK bank, int volume) { TheVoiceBank.SetBankVolume(bank, volume); }
void CEnvironmentOutput::Stop(int slot) { TheVoiceBank.Stop(slot); }
// The default output reports no fire, so the fire count stays 0 and the fire loop stays silent
// unless EnvironmentOutput points elsewhere.
int CEnvironmentOutput::FireLevel(CBuilding*) { return 0; }

// With no device, nothing happens. Turning fog off sets only FOGENABLE; turning it on also sets
// colour, start, end and linear table mode, and each result goes to ReportFatalD3DError under the
// caller's tag.
void CEnvironmentOutput::SetFog(bool on, uint32_t colour, float start, float end, const char* tag)
{
    if (!D3DDevice)
        return;
    ReportFatalD3DError(tag, D3DDevice->SetRenderState(plat::D3DRS_FOGENABLE, on ? 1 : 0));
    if (!on)
        return;
    ReportFatalD3DError(tag, D3DDevice->SetRenderState(plat::D3DRS_FOGCOLOR, colour));
    ReportFatalD3DError(tag, D3DDevice->SetRenderState(plat::D3DRS_FOGSTART, FloatBits(start)));
    ReportFatalD3DError(tag, D3DDevice->SetRenderState(plat::D3DRS_FOGEND, FloatBits(end)));
    ReportFatalD3DError(tag, D3DDevice->SetRenderState(plat::D3DRS_FOGTABLEMODE, plat::D3DFOG_LINEAR));
}

static CEnvironmentOutput DefaultEnvironmentOutput;
// Every call in this file goes through this pointer, so repointing it redirects all sound and fog
// output.
CEnvironmentOutput* EnvironmentOutput = &DefaultEnvironmentOutput;
CEnvironmentFX EnvironmentFX;

int ScaleShareF(int share, float factor)
{
    // The volatile store rounds the product to single precision before truncation. For example, 50
    // × 1.3f is 64.9999976 exactly, which rounds to the float 65.0 and gives 65, where a wider
    // intermediate would truncate to 64.
    volatile float product = static_cast<float>(share) * factor;
    return static_cast<int>(product);
}

// Builds the disc only; the constructor touches no device.
CEnvironmentFX::CEnvironmentFX()
{
    disc.Build(0, 25, false, nullptr);
    // Setting blocks from the disc gives Share a divisor before the first Survey.
    blocks = disc.count;
}

bool CEnvironmentFX::SoundOn() const
{
    return Config.AudioEnabled && Config.EnvironmentEffects;
}

void CEnvironmentFX::InitEnvironment(bool fogOff)
{
    // Both loops stop: a forgotten loop would play on into the next game.
    if (rainSlot != -1)
        EnvironmentOutput->Stop(rainSlot);
    if (fireSlot != -1)
        EnvironmentOutput->Stop(fireSlot);
    // Rebuilds the disc with the constructor's arguments if its entries are gone.
    if (!disc.entries)
        disc.Build(0, 25, false, nullptr);
    // A zero next time makes the first Variant call after a reset play at once.
    birdsNext = birdsLast = waterNext = waterLast = seaNext = seaLast = 0;
    villageNext = villageLast = fireLast = windNext = windLast = rainLast = stormNext = stormLast = 0;
    fireSlot = rainSlot = -1;
    silenced = false;
    if (fogOff)
        EnvironmentOutput->SetFog(false, 0, 0, 0, "CEnvironmentFX::InitEnvironment()");
}

void CEnvironmentFX::Survey()
{
    // blocks is always the full disc count, including off-map and unseen blocks, so each share is
    // a share of the whole disc.
    blocks = disc.count;
    trees = water = sea = village = fire = openLand = rain = snow = corpses = 0;
    rainPercent = snowPercent = 0;
    const int cx = static_cast<int>(TheMap.centreX), cy = static_cast<int>(TheMap.centreY);
    // An out-of-range local index falls back to player 0.
    const int local = LocalPlayerIndex >= 0 && LocalPlayerIndex < PlayerCount ? LocalPlayerIndex : 0;
    const CPlayer& player = Players[local];
    for (int i = 0; i < disc.count; ++i)
    {
        const int x = disc.entries[i].dx + cx, y = disc.entries[i].dy + cy;
        // Blocks off the map or at fog-of-war level 0 add to no count.
        if (!TheMap.IsOnMap(x, y) || player.GetFogOfWarLevel(x, y) == 0)
            continue;
        const TMapBlock& block = TheMap.Block(x, y);
        if (!block.building)
        {
            // Water level 0 or below is open land, 1 to 7 is water and above 7 is sea.
            if (block.waterLevel <= 0)
                ++openLand;
            else if (block.waterLevel <= 7)
                ++water;
            else
                ++sea;
        }
        else
        {
            CBuilding* b = block.building;
            const int cast = b->GetBuildingCast();
            if (cast == CastResource)
                trees += b->GetResourceKind() == 2 ? 1 : 0;
            else if (cast == CastDocks)
                ++water;
            else if (cast != CastDecoration)
                ++village;
            fire += EnvironmentOutput->FireLevel(b);
        }
        // The weather map is indexed with x as the major axis. Its value adds to rain or snow
        // according to the map's weatherKind (1 or 2).
        const int w = TheMap.WeatherMap[x * MapMaxSize + y];
        if (TheMap.weatherKind == 1)
            rain += w;
        else if (TheMap.weatherKind == 2)
            snow += w;
    }
    // Variant uses this tick to decide which one-shot sounds are due.
    now = plat::GetTickCount();
}

void CEnvironmentFX::StopVariant(TENUMSOUNDBANK bank, TENUMSOUNDBANK alt, int32_t& next, int32_t& last)
{
    if (SoundOn())
    {
        EnvironmentOutput->StopBank(bank);
        if (alt != bank)
            EnvironmentOutput->StopBank(alt);
    }
    // Clearing next makes the sound fire at once when its volume returns.
    next = 0;
    last = 0;
}

void CEnvironmentFX::Variant(TENUMSOUNDBANK bank, TENUMSOUNDBANK alt, bool altChoice, int interval, int volume,
                             int32_t& next, int32_t& last)
{
    if (volume == 0)
    {
        StopVariant(bank, alt, next, last);
        return;
    }
    // The signed difference keeps the test right across tick wraparound. With now 1000 and next
    // 1200 the difference is -200, so the sound is not yet due.
    if (next == 0 || (int32_t)(now - (uint32_t)next) >= 0)
    {
        // The next play is due interval plus RandomInt(interval) ticks from now.
        next = (int32_t)(now + (uint32_t)interval + (uint32_t)RandomInt(interval));
        TENUMSOUNDBANK chosen = bank;
        if (altChoice && RandomInt(2) != 0)
            chosen = alt;
        if (SoundOn())
            EnvironmentOutput->Request(chosen, false, volume);
    }
    // last follows the volume even while sound is off, so only a real change triggers
    // SetBankVolume.
    if (volume != last)
    {
        if (SoundOn())
        {
            EnvironmentOutput->SetBankVolume(bank, volume);
            if (alt != bank)
                EnvironmentOutput->SetBankVolume(alt, volume);
        }
        last = volume;
    }
}

void CEnvironmentFX::Loop(TENUMSOUNDBANK bank, int volume, int32_t& slot, int32_t& last)
{
    if (volume == 0)
    {
        if (slot != -1)
        {
            if (SoundOn())
                EnvironmentOutput->Stop(slot);
            // The slot is forgotten so the next nonzero volume requests a new loop.
            slot = -1;
        }
        last = 0;
        return;
    }
    if (slot == -1)
    {
        if (SoundOn())
        {
            // While sound is off, slot stays -1, so the loop is requested once sound comes back
            // on.
            slot = EnvironmentOutput->Request(bank, true, volume);
            EnvironmentOutput->SetBankVolume(bank, volume);
        }
    }
    else if (volume != last && SoundOn())
        EnvironmentOutput->SetBankVolume(bank, volume);
    last = volume;
}

void CEnvironmentFX::Update()
{
    Survey();
    // With the switch off, held loops stop once and are forgotten.
    if (!SoundOn() && !silenced)
    {
        if (rainSlot != -1)
            EnvironmentOutput->Stop(rainSlot);
        if (fireSlot != -1)
            EnvironmentOutput->Stop(fireSlot);
        rainSlot = fireSlot = -1;
        silenced = true;
    }
    else if (SoundOn())
        silenced = false;
    // Themes 1 and 2 use only the main water and sea banks; other themes pick the alternate bank
    // half the time.
    const bool plainWater = TheMap.theme == 1 || TheMap.theme == 2;
    // With 100 disc blocks and 20 water blocks, the share is 20 and the volume is Cap(60), which
    // is 60.
    Variant(SND_NATURE_WATER, SND_NATURE_WATER_ALT, !plainWater, 1000, Cap(Share(water) * 3), waterNext, waterLast);
    Variant(SND_NATURE_SEA, SND_NATURE_SEA_ALT, !plainWater, 1000, Cap(Share(sea) * 4), seaNext, seaLast);
    // rainPercent is the mean weather value per disc block, capped at 100. For example, a rain sum
    // of 4000 over 100 blocks gives 40.
    rainPercent = blocks > 0 ? Cap(rain / blocks) : 0;
    Loop(SND_NATURE_RAIN, rainPercent, rainSlot, rainLast);
    if (rainPercent < 80)
    {
        if (SoundOn())
            EnvironmentOutput->StopBank(SND_NATURE_STORM);
        stormLast = rainPercent;
        // Below 80 the storm bank is stopped, and its next time is cleared so a storm plays at
        // once when rain reaches 80.
        stormNext = 0;
    }
    else
        Variant(SND_NATURE_STORM, SND_NATURE_STORM, false, 5000, rainPercent, stormNext, stormLast);
    // Above 49 percent rain, the village sounds stop.
    if (rainPercent > 49)
        StopVariant(SND_NATURE_VILLAGE, SND_NATURE_VILLAGE, villageNext, villageLast);
    else
        Variant(SND_NATURE_VILLAGE, SND_NATURE_VILLAGE, false, 1000, Cap(Share(village) * 15), villageNext,
                villageLast);
    Loop(SND_NATURE_FIRE, Cap(Share(fire) * 10), fireSlot, fireLast);
    // Theme numbers outside 0 to 3 get no climate sounds and leave the fog as it was.
    switch (TheMap.theme)
    {
    case 0: UpdateEnvironmentSounds(); break;
    case 1: UpdateWinterSounds(); break;
    case 2: UpdateSwampSounds(); break;
    case 3: UpdateCaveSounds(); break;
    default: break;
    }
}

static const char* const FogTag = "CEnvironmentFX::UpdateEnvironmentSounds()";

void CEnvironmentFX::UpdateEnvironmentSounds()
{
    if (rainPercent > 49)
        StopVariant(SND_NATURE_BIRDS, SND_NATURE_BIRDS, birdsNext, birdsLast);
    else
        Variant(SND_NATURE_BIRDS, SND_NATURE_BIRDS, false, 1000, Cap(Share(trees) * 10), birdsNext, birdsLast);
    Variant(SND_NATURE_WIND, SND_NATURE_WIND, false, 2000, Cap(ScaleShareF(Share(openLand), 1.3f)), windNext, windLast);
    const int r = rainPercent;
    if (r == 0)
        EnvironmentOutput->SetFog(false, 0, 0, 0, FogTag);
    else
        EnvironmentOutput->SetFog(true, 0x95CDDF, (float)((100 - r) / 10) + 1.0f, 100.0f - (float)(r / 2), FogTag);
}

void CEnvironmentFX::UpdateWinterSounds()
{
    Variant(SND_NATURE_WIND, SND_NATURE_WIND, false, 2000, Cap(ScaleShareF(Share(openLand), 1.3f)), windNext, windLast);
    // Snow is clamped to 10 to 100, and to at least 50 while weatherKind is 2. For s = 50, fog
    // runs from 50/20 + 1 = 3 to 45 − 10 = 35.
    int s = blocks > 0 ? snow / blocks : 0;
    if (s < 10)
        s = 10;
    if (TheMap.weatherKind == 2 && s < 50)
        s = 50;
    if (s > 100)
        s = 100;
    snowPercent = s;
    EnvironmentOutput->SetFog(true, 0xFFFFFF, (float)((100 - s) / 20) + 1.0f, 45.0f - (float)(s / 5), FogTag);
}

void CEnvironmentFX::UpdateSwampSounds()
{
    // The swamp bank reuses the bird timer and volume members.
    if (rainPercent > 49)
        StopVariant(SND_NATURE_SWAMP, SND_NATURE_SWAMP, birdsNext, birdsLast);
    else
        Variant(SND_NATURE_SWAMP, SND_NATURE_SWAMP, false, 1500, Cap(Share(trees) * 10), birdsNext, birdsLast);
    Variant(SND_NATURE_WIND, SND_NATURE_WIND, false, 2000, Cap(ScaleShareF(Share(openLand), 1.3f)), windNext, windLast);
    EnvironmentOutput->SetFog(true, 0x30DF40, 1.0f, 60.0f, FogTag);
}

void CEnvironmentFX::UpdateCaveSounds()
{
    // The cave bank reuses the wind members with the larger 3.3 factor.
    Variant(SND_NATURE_CAVE, SND_NATURE_CAVE, false, 2000, Cap(ScaleShareF(Share(openLand), 3.3f)), windNext, windLast);
    EnvironmentOutput->SetFog(true, 0x000000, 1.0f, 40.0f, FogTag);
}

void CEnvironmentFX::DrawDebugInfo()
{
    C2DFont& f = GameFonts[0];
    char line[128];
    int y = 0;
    // Lines are printed at x 270, each 20 pixels below the last.
    auto put = [&](const char* text) {
        f.Print(270, y, text, 0xFFFFFFFFu, 0);
        y += 20;
    };
    put("---===( Environment )===---");
    snprintf(line, sizeof line, "# blocks:%d", blocks);
    put(line);
    const struct
    {
        const char* label;
        int count, volume, extra;
        bool loop;
    } rows[] = {{"# tree:", trees, birdsLast, birdsNext, false},   {"# free:", openLand, windLast, windNext, false},
                {"# water:", water, waterLast, waterNext, false},  {"# ocean:", sea, seaLast, seaNext, false},
                {"# building:", village, villageLast, villageNext, false}, {"# fires:", fire, fireLast, fireSlot, true},
                {"# rain:", rain, rainLast, rainSlot, true},        {"# storm:", rainPercent, stormLast, stormNext, false},
                {"# corpse:", corpses, 0, 0, false}};
    for (const auto& r : rows)
    {
        // The '%' in the suffix comes in through %s, so it prints literally. Loop rows show their
        // slot id; the others show their next time.
        snprintf(line, sizeof line, "%s%d, vol: %d%s%d", r.label, r.count, r.volume, r.loop ? "%  id=" : "%  nexttime=",
                 r.extra);
        put(line);
    }
}
