/*
 * Loads a light-mapped scene from fixed briefing files and sets texture filtering, wrap addressing
 * and alpha-test state, while its frame and input handlers draw nothing. Init frees any earlier
 * scene, then LoadMesh reads the mesh and lights, expands the faces into a flat vertex list,
 * shares one texture per distinct material name through the slot table, fills the face colours and
 * loads numbered lightmaps. FreeScene deletes every texture that the scene and the slots point to,
 * so it must run before a reload and at destruction.
 */
#include "frontend/C_CtrlObjectives.h"

#include <cstring>
#include <filesystem>

#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc_Paths.h"
#include "engine/GlobalFunc_Screen.h"

CCtrlObjectives CtrlObjectives;

namespace
{
// Skips the call when there is no device, so Init can run without one; the result goes to
// ReportFatalD3DError together with the given check flag.
void StageState(const char* tag, uint32_t state, uint32_t value, bool check = true)
{
    if (D3DDevice)
        ReportFatalD3DError(tag, D3DDevice->SetTextureStageState(0, state, value), check);
}
} // namespace

CCtrlObjectives::~CCtrlObjectives()
{
    FreeScene();
}

void CCtrlObjectives::FreeScene()
{
    // The scene holds raw lightmap pointers that it owns, so they are deleted before the
    // assignment below drops the vector.
    for (CTexture* t : scene.lightmaps)
        delete t;
    scene = TObjectivesScene();
    // Only the first slotCount slots hold textures; clearing the names as well keeps a later
    // LoadMesh from matching a stale name.
    for (int i = 0; i < slotCount; ++i)
    {
        delete slots[i].texture;
        slots[i].texture = nullptr;
        slots[i].name = "";
    }
    slotCount = 0;
}

std::string CCtrlObjectives::ColourFilePath(const char* meshFile)
{
    namespace fs = std::filesystem;
    const fs::path folder(GetDataFolder());
    std::string name = meshFile ? meshFile : "";
    // Backslashes become slashes so the filesystem library joins the parts as subfolders:
    // Briefing\Scene\mesh.qjx gives the data folder / Briefing/Scene/mesh.qjx.color. A null mesh
    // name gives just .color.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return (folder / fs::path(name + ".color")).string();
}

void CCtrlObjectives::LoadMesh(TObjectivesScene& target, const char* meshFile, const char* lightsFile,
                               const char* lightmapFolder, const char* colourFile)
{
    TheLog.Write((std::string("Loading mesh:") + meshFile).c_str());
    CStr error;
    if (!ReadSceneFiles(meshFile, lightsFile, &target.files, &error))
    {
        TheLog.Write(error.c_str());
        TheLog.Write("Mesh loaded");
        return;
    }
    const TSceneFiles& files = target.files;
    target.vertices.resize(files.faces.size() * 3);
    for (size_t f = 0; f < files.faces.size(); ++f)
        for (int k = 0; k < 3; ++k)
        {
            // Each face corner indexes a flat xyz array, so vertex 5 reads floats 15 to 17; its
            // two uv values sit at 2k and 2k+1 of the face, and every corner starts white.
            const float* v = &files.vertices[static_cast<size_t>(files.faces[f].vertex[k]) * 3];
            target.vertices[f * 3 + k] =
                TVertex3D{v[0], v[1], v[2], 0xFFFFFFFFu, files.faces[f].uv[k * 2], files.faces[f].uv[k * 2 + 1]};
        }
    // The reader keeps at most 128 materials, so every name finds a slot.
    for (const TSceneMaterial& m : files.materials)
    {
        int slot = -1;
        // Materials with the same name share one slot and one texture; when no slot matches and
        // none is left, -1 is stored.
        for (int i = 0; i < slotCount && slot < 0; ++i)
            if (std::strcmp(slots[i].name.c_str(), m.name.c_str()) == 0)
                slot = i;
        if (slot < 0 && slotCount < MaxTextureSlots)
        {
            slot = slotCount++;
            CTexture* t = new CTexture;
            t->code = 15;
            t->alpha = 255;
            t->colorKey = 0xFF0000;
            t->playerColor = NoPlayerColor;
            // A name that the path check rejects still takes a slot, holding a texture that was
            // never loaded.
            if (!GetUnsafePathReason(m.name.c_str()))
                t->Load((std::string("Briefing\\Texture\\") + m.name.c_str()).c_str());
            slots[slot].name = m.name;
            slots[slot].texture = t;
        }
        target.materialSlots.push_back(slot);
    }
    const int32_t faces = static_cast<int32_t>(files.faces.size());
    if (colourFile)
        ReadSceneColours(colourFile, faces, &target.colours);
    else
    {
        // Without a colour file every face gets 12 bytes of 0xFF, and that default is written to
        // ColourFilePath; a failed write is only logged.
        target.colours.assign(static_cast<size_t>(faces) * 12, 0xFF);
        const std::string path = ColourFilePath(meshFile);
        if (!WriteWholeFile(path.c_str(), target.colours.data(), target.colours.size()))
            TheLog.Write((std::string("Cannot write file: ") + path).c_str());
    }
    for (size_t l = 0; l < files.lightmaps.size(); ++l)
    {
        // Lightmaps are numbered from 1: with the prefix Init passes, the first is
        // Briefing\Scene\lmp\lightmap1.tga.
        const std::string name = std::string(lightmapFolder) + std::to_string(l + 1) + ".tga";
        CTexture* t = new CTexture;
        t->Load(name.c_str());
        target.lightmaps.push_back(t);
        target.lightmapFiles.push_back(name);
    }
    TheLog.Write("Mesh loaded");
}

void CCtrlObjectives::Init()
{
    // Freeing first lets Init run again without leaking textures; no colour file is passed, so
    // LoadMesh writes the default colours.
    FreeScene();
    field = 0;
    LoadMesh(scene, "Briefing\\Scene\\mesh.qjx", "Briefing\\Scene\\lights.lmp", "Briefing\\Scene\\lmp\\lightmap",
             nullptr);
    StageState("CCtrlObjectives::Init()/1", plat::D3DTSS_MAGFILTER, plat::D3DTEXF_LINEAR);
    StageState("CCtrlObjectives::Init()/2", plat::D3DTSS_MINFILTER, plat::D3DTEXF_LINEAR);
    StageState("CCtrlObjectives::Init()/3", plat::D3DTSS_MIPFILTER, plat::D3DTEXF_LINEAR, false);
    StageState("CCtrlObjectives::Init()/4", plat::D3DTSS_ADDRESSU, plat::D3DTADDRESS_WRAP);
    StageState("CCtrlObjectives::Init()/5", plat::D3DTSS_ADDRESSV, plat::D3DTADDRESS_WRAP);
    if (D3DDevice)
        ReportFatalD3DError("CCtrlObjectives::Init()/6",
                            D3DDevice->SetRenderState(plat::D3DRS_ALPHAFUNC, plat::D3DCMP_GREATER));
}

void CCtrlObjectives::OnMouseMove(int x, int y)
{
    mouseX = ScaleMouseX(x);
    mouseY = ScaleMouseY(y);
    MousePosition.x = mouseX;
    MousePosition.y = mouseY;
}
