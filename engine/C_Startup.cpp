/*
 * Drives the program's lifetime. WinMain reads the configuration and InitGame seeds the generator,
 * opens the log, mounts the data and builds the global arrays and tables. The game then runs, and
 * FreeGlobals releases those globals again. Teardown has a set order: profiles are saved and
 * cleared, the configuration is rewritten, and the remaining-resources report is made before the
 * file system is unmounted. The three media pointers defined here are null outside the span
 * between InitGame and FreeGlobals.
 */
#include "engine/C_Startup.h"

#include "buildings/C_Building.h"
#include "buildings/C_DecorationTypes.h"
#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Localizer.h"
#include "engine/C_Log.h"
#include "engine/C_MemoryBlock.h"
#include "engine/GlobalFunc.h"
#include "frontend/C_Campaign.h"
#include "platform/P_System.h"
#include "units/C_Unit.h"
#include "script/C_Script.h"
#include "ui/C_Hint.h"
#include "world/C_Player.h"
#include "world/C_Player_Statistics.h"
#include "world/C_PlayerProfiles.h"
#include "world/C_RangeTable.h"
#include "world/C_RangeTable_Baked.h"
#include "world/C_TechTree.h"
#include "world/C_Technology.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

C3DObject* Objects3D = nullptr;
CTexture* MarkerTextures = nullptr;
C2DImage* Images2D = nullptr;

namespace
{
// The data directory and the name are joined with no separator added between them.
std::string DataPath(const char* name) { return std::string(Config.DataDir.c_str()) + name; }

void FreeRangeTables(CRangeTable*& tables)
{
    // Nulling the caller's pointer makes a repeated call delete a null pointer, which does
    // nothing.
    delete[] tables;
    tables = nullptr;
}

} // namespace

// A fixed-angle record skips the second RandomInt call, so it uses one draw fewer from the
// generator.
void GetRandomDecorationVariant(const TDecorationType* type, int* variant, int* angle)
{
    *variant = type->firstModel + RandomInt(type->variantCount);
    *angle = type->fixedAngle ? 0 : RandomInt(360);
}

void InitGame()
{
    // Seeding comes first, so every later random draw in the run follows from this tick count.
    SeedRandom(plat::GetTickCount());
    TheLog.Create(DataPath("Kelmarch.log").c_str());
    TheLog.Write("Kelmarch - vornk");
    TheLog.Write("Game log");
    TheLog.Write("------------------------------");
    TheLog.Write("");
    TheLog.Write("--- Initializing file system ---");
    // The main data file is mounted before the configured includes, and the includes are mounted
    // in list order.
    MountDataFile(DataPath("vornk.med").c_str(), 1);
    for (int i = 0; i < Config.Includes.count; ++i)
        MountAdditionalDataFile(Config.Includes.items[i]->c_str());
    TheLog.Write("--- File system initialized ---");
    // The configuration and the mounted data files live until after the resource report.
    GlobalFunc::SetStringBaseline();

    TheLocalizer.Clear();
    // A failed locale load ends the process before any of the arrays below are allocated.
    if (!LoadLocaleFiles())
    {
        plat::ShowMessageBox("Falied to Initialize", "Syntax error in locale file");
        std::exit(1);
    }
    BindLocaleKeys();

    // Players are a static array of their subsystem.
    Objects3D = new C3DObject[ModelSlotCount];
    // The sorted tables were built at build time.
    RangeDiscs = new CRangeTable[RangeDiscCount];
    for (int k = 0; k < RangeDiscCount; ++k)
        AdoptBaked(RangeDiscs[k], BakedRangeDiscs[k]);
    RangeDiscsWithEdge = new CRangeTable[RangeDiscCount];
    for (int k = 0; k < RangeDiscCount; ++k)
        AdoptBaked(RangeDiscsWithEdge[k], BakedRangeDiscsWithEdge[k]);
    // Unlike the other range tables, the full-map table is built at run time rather than adopted
    // from baked data.
    FullMapRange.Build(0, 128, false, "InGame\\Ranges\\fullmap.rng");
    AdoptBaked(SquareRange, BakedSquareRange);
    FootprintOutlines = new CRangeTable[FootprintOutlineCount];
    // Each outline table is built from its own index, for n from 0 to FootprintOutlineCount - 1.
    for (int n = 0; n < FootprintOutlineCount; ++n)
        FootprintOutlines[n].BuildOutline(n);
    FalloffRanges = new CRangeTable[FalloffRangeCount];
    for (int k = 0; k < FalloffRangeCount; ++k)
        AdoptBaked(FalloffRanges[k], BakedFalloffRanges[k]);
    // Unfilled decoration records give variant 0 and angle 0 + RandomInt(360).
    MarkerTextures = new CTexture[MarkerTextureCount];
    Images2D = new C2DImage[InterfaceImageCount];
    std::memset(DecorationTypes, 0, sizeof(DecorationTypes));
    TechTreeItems = new TTechTreeItem[TechTreeRowCount];

    TechnologyTree.Init();
    ThePlayerProfiles.LoadOrCreate(DataPath("players.prf").c_str());
    // 65536 equals the block's DefaultStep.
    TheMemoryBlock.Create(65536);
    GlobalFunc::ScanCampaigns();
}

void FreeGlobals()
{
    TheLog.Write("Freeing global resources");
    TheLocalizer.Clear();
    // The static blocks: each element destroyed, then made anew and empty for the rest of the process.
    for (int slot = 0; slot < PlayerCount; slot++)
    {
        Players[slot].Free();
        std::destroy_at(&Players[slot]);
        std::construct_at(&Players[slot], slot);
    }
    delete[] Objects3D;
    Objects3D = nullptr;
    FreeRangeTables(RangeDiscs);
    FreeRangeTables(RangeDiscsWithEdge);
    FreeRangeTables(FootprintOutlines);
    FreeRangeTables(FalloffRanges);
    ScriptSignTexture = nullptr;
    delete[] MarkerTextures;
    MarkerTextures = nullptr;
    delete[] Images2D;
    Images2D = nullptr;
    for (C2DFont& font : GameFonts)
        font.Release();
    for (CHint& hint : CommandHints)
        hint.Free();
    delete[] TechTreeItems;
    TechTreeItems = nullptr;
    FreePlayerStatistics();
    TechnologyTree.Clear();
    delete[] TheCampaigns;
    TheCampaigns = nullptr;
    TheCampaignCount = 0;
    TheMemoryBlock.Free();
    TheLog.Write("Globals freed");
    ThePlayerProfiles.SaveToFile(DataPath("players.prf").c_str());
    // Saved: the profiles' names are not left over in the resource report.
    ThePlayerProfiles.Clear();
}

int WinMain()
{
    // The configuration is read before InitGame because InitGame takes the data directory and the
    // include list from it.
    ReadConfig();
    InitGame();
    // Screen settings are copied from the configuration after InitGame and before Run.
    TheGame.screenWidth = Config.ScreenWidth;
    TheGame.screenHeight = Config.ScreenHeight;
    TheGame.screenBpp = Config.ScreenBpp;
    TheGame.Run(nullptr, "Kelmarch");
    FreeGlobals();
    // The configuration is rewritten only after FreeGlobals. The resource report comes after both
    // and is given the unit and building object sizes.
    WriteConfig();
    GlobalFunc::ReportRemainingResources(static_cast<int>(sizeof(CUnit)), static_cast<int>(sizeof(CBuilding)));
    TheLog.Write("--- Shutting down file system ---");
    // The last log line is written after the file system is shut down.
    ShutdownFileSystem();
    TheLog.Write("End of game...");
    return 0;
}
