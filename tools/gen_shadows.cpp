// Writes the ".shadow" file of every building, resource and decoration model of the kit, through the
// game's own shadow loader reading the loose kit folder (no device needed).
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_File.h"
#include "ui/C_BuildingShadows.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gen_shadows <kit folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    Config.BackupFiles = 0;
    Config.Logging = 0;
    MountDataFile((root + "/").c_str(), 0);
    int written = 0;
    for (const TBuildingModelRow& row : ListBuildingModels())
    {
        const std::string path = GameObjectPath(row.mesh);
        if (!FileExists(path.c_str())) continue; // the kit has no such mesh
        C3DObject mesh;
        if (!mesh.Load(path.c_str(), 1)) continue;
        std::vector<uint8_t> bytes;
        GetBuildingShadow(mesh, path.c_str(), row.width, row.height, bytes);
        written++;
    }
    ShutdownFileSystem();
    std::printf("gen_shadows: %d shadows\n", written);
    return 0;
}
