// The game media loaded over the built kit: the logged loading sequence starts as written, every
// shared file is read once, and the bar ends without overflowing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/C_2DImage.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "tests/support/DrawingDevice.h"
#include "tests/support/TestFiles.h"
#include "script/C_Script.h"
#include "ui/C_CtrlGame.h"

TEST(GameResourcesOnKit, LoggedSequenceAndSharedFilesReadOnce)
{
    const std::string kit = std::string(VORNK_BINARY_DIR) + "/app/vornk.med";
    if (!std::filesystem::exists(kit))
        GTEST_SKIP() << "the kit is not built";
    ASSERT_TRUE(OpenDrawingDevice(1024, 768));
    const std::string folder = MakeTempFolder("kitload");
    MountDataFile(kit.c_str(), 1);
    Objects3D = new C3DObject[ModelSlotCount];
    MarkerTextures = new CTexture[MarkerTextureCount];
    Images2D = new C2DImage[InterfaceImageCount];
    Config.Logging = 1;
    TheLog.Create((folder + "/game.log").c_str());
    CtrlGame.ResourcesLoaded = false;
    CtrlGame.LoadGameResources();
    Config.Logging = 0;

    std::vector<std::string> loads;
    std::istringstream in(ReadText(folder + "/game.log"));
    std::string line, all;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        all += line + "\n";
        for (const char* prefix : {"Loading texture file:", "Loading 3DObject:", "Loading 2D Image:"})
            if (line.rfind(prefix, 0) == 0)
                loads.push_back(line);
    }
    // Written from the loading order: the loading pictures, the five textures, then the worker.
    const std::vector<std::string> start = {
        "Loading 2D Image:Loading\\back-3.tga",
        "Loading 2D Image:Loading\\stripe1.tga",
        "Loading texture file:InGame\\unitmarker.tga",
        "Loading texture file:InGame\\minimap_sign_custom.tga",
        "Loading texture file:InGame\\unitmarker_big.tga",
        "Loading texture file:InGame\\unitshadow.tga",
        "Loading texture file:InGame\\grid_zigzag.tga",
        "Loading texture file:Objects\\Units\\Worker\\texture.tga",
        "Loading 3DObject:Objects\\Units\\Worker\\stand.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\walk.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\stand-wood.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\walk-wood.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\stand-stone.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\walk-stone.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\stand-gold.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\walk-gold.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\chop-tree.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\mine.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\build-repair.qjx",
        "Loading 3DObject:Objects\\Units\\Worker\\die.qjx",
        "Loading texture file:Objects\\Units\\Worker\\corpse.tga",
        "Loading 3DObject:Objects\\Units\\Worker\\corpse.qjx",
        "Loading texture file:Objects\\Units\\Warrior\\texture.tga",
        "Loading 3DObject:Objects\\Units\\Warrior\\stand.qjx",
        "Loading 3DObject:Objects\\Units\\Warrior\\walk.qjx",
    };
    ASSERT_GE(loads.size(), start.size());
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_EQ(loads[i], start[i]) << i;
    // The last rows: the columns of the decorations.
    EXPECT_EQ(loads.back(), "Loading 3DObject:Objects\\Buildings\\Decoration\\ally-y.qjx");
    // Shared textures are read once; the propeller and the chopped pine name their files again.
    std::map<std::string, int> reads;
    for (const std::string& l : loads)
        if (l.rfind("Loading texture file:", 0) == 0)
            ++reads[l];
    for (const auto& [l, n] : reads)
    {
        const bool namedTwice = l == "Loading texture file:Objects\\Buildings\\Alchemy\\finished.tga" ||
                                 l == "Loading texture file:Objects\\Tree\\pine1-1.tga";
        EXPECT_EQ(n, namedTwice ? 2 : 1) << l;
    }
    EXPECT_EQ(all.find("Progressbar overflow"), std::string::npos);
    EXPECT_NE(all.find("Game files loaded:"), std::string::npos);
    // The kit's warrior: stand loads its eight textures, walk shares them.
    EXPECT_GT(Objects3D[13].faceCount, 0);
    ASSERT_EQ(Objects3D[14].slotCount, 8);
    EXPECT_EQ(Objects3D[14].textures[3].texture, Objects3D[13].textures[3].texture);
    EXPECT_NE(Objects3D[13].textures[3].texture, nullptr);

    delete[] Objects3D;
    ScriptSignTexture = nullptr;
    delete[] MarkerTextures;
    delete[] Images2D;
    Objects3D = nullptr;
    MarkerTextures = nullptr;
    Images2D = nullptr;
    CtrlGame.ResourcesLoaded = false;
    ShutdownFileSystem();
    CloseDrawingDevice();
    std::filesystem::remove_all(folder);
}
