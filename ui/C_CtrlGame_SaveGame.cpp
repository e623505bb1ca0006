#include "ui/C_CtrlGame.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "buildings/C_Building.h"
#include "effects/C_EnvironmentFX.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "frontend/C_CtrlMainMenu.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_MessageLog.h"
#include "ui/C_Mission.h"
#include "ui/C_Selection.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_ReferenceBase.h"
#include "world/C_SaveGame.h"

// Saving and loading a game in progress: eleven parts in one saved-game stream.
namespace
{
constexpr int TimerSlots = 16;
constexpr int MaxSkinLength = 256;

bool Fail(CSaveGame* stream)
{
    stream->Fail(CSaveGame::StatusReadError);
    return false;
}

bool IsFlag(uint8_t v)
{
    return v <= 1;
}

// How far a load got: what the recovery must let go of, and how.
struct TLoadProgress
{
    bool mapBuildingsDeleted = false;
    bool playersReset = false;
    bool particlesEntered = false;
};

void WriteBody(CCtrlGame& c, CSaveGame* s)
{
    // 1: every unit and building with its own data.
    TheReferenceBase.SaveGame(s);
    // 2: controller fields.
    s->WriteInt32(c.cameraSteps.load());
    s->WriteInt32(c.worldSteps.load());
    s->WriteInt32(c.productionSteps.load());
    s->WriteUInt32(c.leftPressTick);
    s->WriteUInt8(c.minimapDue.load() ? 1 : 0);
    s->WriteUInt8(c.soundDue.load() ? 1 : 0);
    s->WriteInt32(c.gameSeconds.load());
    s->WriteInt32(c.aiSteps.load());
    s->WriteUInt8(c.statisticsDue.load() ? 1 : 0);
    s->WriteUInt8(c.scriptDue.load() ? 1 : 0);
    s->WriteUInt8(c.gameOverHandled ? 1 : 0);
    s->WriteUInt8(c.researchCheckDue.load() ? 1 : 0);
    // 3: the sixteen software timers.
    for (const TSoftwareTimer& t : TheGame.timers)
    {
        const uint8_t active[4] = {static_cast<uint8_t>(t.Enabled.load() ? 1 : 0), 0, 0, 0};
        s->Write(active, 4);
        s->WriteInt32(t.Period.load());
        s->WriteInt32(t.Remaining.load());
    }
    // 4, 5: local player and the panel's skin.
    s->WriteUInt32(static_cast<uint32_t>(LocalPlayerIndex));
    const std::string& skin = c.gamePanel.skinName;
    s->WriteUInt32(static_cast<uint32_t>(skin.size() + 1));
    s->Write(skin.c_str(), static_cast<uint32_t>(skin.size() + 1));
    // 6, 7: mission and the current profile.
    TheMission.SaveGame(s);
    ThePlayerProfiles.SaveGame(s);
    // 8: five option bytes.
    for (uint8_t v : {Config.SpareFlag3, Config.SpareFlag4, Config.SpareFlag5, Config.ShowUnitActionIcons, Config.FogOfWar})
        s->WriteUInt8(v);
    // 9, 10, 11.
    for (CPlayer& p : Players)
        p.SaveGame(s);
    Particles.SaveGame(s);
    TheMap.SaveGame(s);
}

// Every unit and building gets its reference id.
void AddAllReferences()
{
    TheReferenceBase.Clear();
    for (CPlayer& p : Players)
        p.AddReferences();
    TheMap.AddBuildingReferences();
    Particles.RegisterReferences();
}

// The buildings on the map are taken off it and deleted, each once at its origin.
void DeleteMapBuildings()
{
    std::unordered_set<CBuilding*> deleted;
    for (int x = 0; x < MapMaxSize; ++x)
        for (int y = 0; y < MapMaxSize; ++y)
        {
            CBuilding* b = TheMap.Block(x, y).building;
            if (!b)
                continue;
            TheMap.Block(x, y).building = nullptr;
            CGameMap::SyncTree(TheMap.Block(x, y));
            if (deleted.insert(b).second)
            {
                if (TheMap.hintBuilding == b)
                    TheMap.hintBuilding = nullptr;
                if (Selection.building == b)
                    Selection.building = nullptr;
                delete b;
            }
        }
    for (CPlayer& p : Players)
        p.buildingCount = 0;
}

// No block keeps a unit or building pointer (the map section rewrites only its loaded size).
void ClearMapObjects()
{
    for (int x = 0; x < MapMaxSize; ++x)
        for (int y = 0; y < MapMaxSize; ++y)
        {
            TMapBlock& b = TheMap.Block(x, y);
            b.unit = nullptr;
            b.building = nullptr;
            CGameMap::SyncTree(b);
        }
    TheMap.hintUnit = nullptr;
    TheMap.hintBuilding = nullptr;
}

bool ReadControllerFields(CCtrlGame& c, CSaveGame* s)
{
    const int32_t camera = s->ReadInt32(), world = s->ReadInt32(), production = s->ReadInt32();
    const uint32_t press = s->ReadUInt32();
    const uint8_t minimap = s->ReadUInt8(), sound = s->ReadUInt8();
    const int32_t seconds = s->ReadInt32(), ai = s->ReadInt32();
    const uint8_t statistics = s->ReadUInt8(), script = s->ReadUInt8(), over = s->ReadUInt8(),
                  research = s->ReadUInt8();
    for (int32_t steps : {camera, world, production, ai})
        if (steps < 0 || steps > 65535)
            return Fail(s);
    for (uint8_t flag : {minimap, sound, statistics, script, over, research})
        if (!IsFlag(flag))
            return Fail(s);
    if (s->error || seconds < 0)
        return Fail(s);
    c.cameraSteps = camera;
    c.worldSteps = world;
    c.productionSteps = production;
    c.leftPressTick = press;
    c.minimapDue = minimap != 0;
    c.soundDue = sound != 0;
    c.gameSeconds = seconds;
    c.aiSteps = ai;
    c.statisticsDue = statistics != 0;
    c.scriptDue = script != 0;
    c.gameOverHandled = over != 0;
    c.researchCheckDue = research != 0;
    return true;
}

bool ReadTimers(CSaveGame* s)
{
    struct TTimer
    {
        uint8_t active;
        int32_t period, counter;
    } t[TimerSlots];
    for (int i = 0; i < TimerSlots; ++i)
    {
        uint8_t bytes[4];
        s->Read(bytes, 4);
        t[i] = {bytes[0], s->ReadInt32(), s->ReadInt32()};
        if (s->error || !IsFlag(t[i].active) || t[i].counter < 0 || t[i].counter > t[i].period ||
            t[i].period > 65535 || (GameTimerPeriod(i) != 0 && t[i].period != GameTimerPeriod(i)))
            return Fail(s);
    }
    for (int i = 0; i < TimerSlots; ++i)
    {
        TheGame.timers[i].Period = t[i].period;
        TheGame.timers[i].Remaining = t[i].counter;
        TheGame.timers[i].Enabled = t[i].active != 0;
    }
    return true;
}

bool ReadLocalPlayerAndSkin(CCtrlGame& c, CSaveGame* s)
{
    const uint32_t local = s->ReadUInt32();
    const uint32_t length = s->ReadUInt32();
    if (s->error || local >= PlayerCount || length < 1 || length > MaxSkinLength ||
        static_cast<int64_t>(length) > s->size - s->position)
        return Fail(s);
    char skin[MaxSkinLength];
    s->Read(skin, static_cast<int>(length));
    if (s->error || skin[length - 1] != 0)
        return Fail(s);
    LocalPlayerIndex = static_cast<int>(local);
    // The panel's pictures are read again only for another skin.
    if (c.gamePanel.skinName != skin || !c.gamePanel.panelImage)
        c.gamePanel.ChangeSkin(skin);
    return true;
}

bool ReadOptions(CSaveGame* s)
{
    uint8_t v[5];
    s->Read(v, 5);
    for (uint8_t b : v)
        if (!IsFlag(b))
            return Fail(s);
    if (s->error)
        return false;
    Config.SpareFlag3 = v[0];
    Config.SpareFlag4 = v[1];
    Config.SpareFlag5 = v[2];
    Config.ShowUnitActionIcons = v[3];
    Config.FogOfWar = v[4];
    return true;
}

// Every unit on the map stands inside the loaded map's size.
bool PlacedUnitsFitTheMap()
{
    for (const CPlayer& p : Players)
        for (int i = 0; i < p.unitCount; ++i)
        {
            CUnit* u = p.unitList[i];
            const int size = u->GetSize();
            if (u->placed && (u->blockX > TheMap.width - size || u->blockY > TheMap.height - size))
                return false;
        }
    return true;
}

// Parts 1 to 11 in the designed order; false (the stream failed) on the first damaged part.
bool ReadBody(CCtrlGame& c, CSaveGame* s, TLoadProgress& progress)
{
    if (!TheReferenceBase.LoadGame(s))
        return false;
    DeleteMapBuildings();
    progress.mapBuildingsDeleted = true;
    if (!ReadControllerFields(c, s) || !ReadTimers(s) || !ReadLocalPlayerAndSkin(c, s))
        return false;
    if (!TheMission.LoadGame(s) || !ThePlayerProfiles.LoadGame(s) || !ReadOptions(s))
        return false;
    progress.playersReset = true;
    for (int i = 0; i < PlayerCount; ++i)
        Players[i].Init(i, i, PLAYER_LOCAL, nullptr);
    for (CPlayer& p : Players)
        if (!p.LoadGame(s))
            return false;
    progress.particlesEntered = true;
    if (!Particles.LoadGame(s))
        return false;
    ClearMapObjects();
    if (!TheMap.LoadGame(s) || s->error)
        return false;
    if (!PlacedUnitsFitTheMap() || !TheReferenceBase.CheckLoadedHolders())
        return Fail(s);
    return true;
}

// Lets go of everything a failed load made, each object once, and of the old game's units the
// load had not reached yet.
void DiscardFailedLoad(const TLoadProgress& progress)
{
    Selection.Clear();
    if (progress.particlesEntered)
        for (int n = 0; n < Particles.activeCount; ++n)
        {
            TParticle& p = Particles.records[Particles.activeList[n]];
            p.ownerUnit = p.targetUnit = nullptr;
            p.targetBuilding = nullptr;
        }
    Particles.Reset();
    for (int i = 0; i < PlayerCount; ++i)
    {
        if (progress.playersReset)
            Players[i].unitCount = Players[i].buildingCount = 0; // the table's objects
        Players[i].Init(i, i, PLAYER_LOCAL, nullptr);
    }
    // Before the load reached them, the map's buildings are still the old game's.
    if (!progress.mapBuildingsDeleted)
        DeleteMapBuildings();
    ClearMapObjects();
    TheReferenceBase.DeleteObjects();
}

// The steps after the parts: selection, log and ambient sound start afresh.
void FinishLoad()
{
    Selection.Clear();
    MessageLog.Init();
    EnvironmentFX.InitEnvironment(true);
    TheReferenceBase.Clear();
}

// A loading stream over bytes held in memory.
void OpenMemory(CSaveGame& s, const std::vector<unsigned char>& bytes)
{
    s.mode = 1;
    s.body = new unsigned char[bytes.size() + 1];
    std::memcpy(s.body, bytes.data(), bytes.size());
    s.size = static_cast<int>(bytes.size());
    s.position = 0;
    s.error = false;
    s.status = CSaveGame::StatusSuccessful;
    s.path = "(memory copy)";
}
} // namespace

void CCtrlGame::ReturnToLoadPage()
{
    CtrlMainMenu.currentPage = MENU_PAGE_LOAD;
    CtrlMainMenu.loadFailure = LocaleText("MSG_LOADGAME_ERROR");
    startFailed = true;
}

bool CCtrlGame::SaveGameFile(const char* path)
{
    StopTimers();
    CSaveGame save;
    save.OpenForSave(path);
    AddAllReferences();
    WriteBody(*this, &save);
    TheReferenceBase.Clear();
    save.Close();
    StartTimers();
    return !save.error;
}

bool CCtrlGame::LoadGameFile(const char* path)
{
    StopTimers();
    CSaveGame load;
    if (!load.OpenForLoad(path))
    {
        TheLog.Write(CStr("Loading the saved game failed: ") + load.status);
        return false;
    }

    // The running game, kept in memory to come back to when the file turns out damaged. From the
    // main menu no game runs (no map): a refused load leaves the world empty.
    const bool running = TheMap.theme != -1;
    std::vector<unsigned char> copy;
    if (running)
    {
        CSaveGame snapshot;
        snapshot.OpenForSave("");
        AddAllReferences();
        WriteBody(*this, &snapshot);
        TheReferenceBase.Clear();
        copy.assign(snapshot.body, snapshot.body + snapshot.position);
    }

    TLoadProgress progress;
    const bool ok = ReadBody(*this, &load, progress);
    load.Close();
    if (ok && !load.error)
    {
        ThePlayerProfiles.ApplyLoadedGame();
        FinishLoad();
        StartTimers();
        return true;
    }

    TheLog.Write(CStr("Loading the saved game failed: ") + load.status);
    ThePlayerProfiles.DropLoadedGame();
    DiscardFailedLoad(progress);
    if (running)
    {
        CSaveGame back;
        OpenMemory(back, copy);
        TLoadProgress again;
        const bool restored = ReadBody(*this, &back, again) && !back.error;
        ThePlayerProfiles.DropLoadedGame(); // the running game's own profile, still current
        if (restored)
        {
            back.Close();
            Selection.Clear();
            TheReferenceBase.Clear();
            return false;
        }
        // Never seen: the game can't go on, so it ends to the main menu.
        TheLog.Write("#DEBUG: The running game could not be restored after a failed load");
        DiscardFailedLoad(again);
        startFailed = true;
    }
    TheMap.Free();
    Selection.Clear();
    TheReferenceBase.Clear();
    return false;
}
