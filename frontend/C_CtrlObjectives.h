// A screen that loads a light-mapped scene of the briefing kind and sets its render states, but
// draws nothing and hands over to no screen; no screen enters it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/C_Str.h"
#include "engine/C_VXBuffer.h"
#include "frontend/C_SceneFiles.h"
#include "ui/C_CtrlBase.h"

class CTexture;

struct TObjectivesTextureSlot
{
    CStr name;
    CTexture* texture = nullptr;
};

// The scene: its files, a vertex list of three corners a face, each material's texture slot, the
// lightmaps and the faces' colour values.
struct TObjectivesScene
{
    TSceneFiles files;
    std::vector<TVertex3D> vertices;
    std::vector<int32_t> materialSlots;
    std::vector<CTexture*> lightmaps; // owned
    std::vector<std::string> lightmapFiles;
    std::vector<uint8_t> colours; // 12 bytes a face
};

class CCtrlObjectives : public CCtrlBase
{
  public:
    static constexpr int MaxTextureSlots = 128;

    CCtrlObjectives() = default;
    ~CCtrlObjectives() override;

    void Init() override;
    CCtrlBase* Run1Frame() override { return nullptr; }
    const char* ScreenName() const override { return "Objectives"; }
    void Shutdown() override {}
    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int) override {}
    void OnMouseButtonUp(int) override {}
    void OnMouseDoubleClick(int) override {}
    void OnKeyDown(uint32_t) override {}
    void OnKeyUp(uint32_t) override {}
    void OnChar(uint32_t) override {}
    void OnTimer(int) override {}
    void onSetCustomRenderStates() override {}

    // Reads the scene; a refused file leaves it empty. Without a colour file the faces' colours
    // are written next to the data folder's copy of the mesh.
    void LoadMesh(TObjectivesScene& target, const char* meshFile, const char* lightsFile, const char* lightmapFolder,
                  const char* colourFile);
    void FreeScene();
    // The colour file written for a mesh: the data folder joined with the mesh's name + ".color".
    static std::string ColourFilePath(const char* meshFile);

    TObjectivesScene scene;
    int32_t field = 0;
    TObjectivesTextureSlot slots[MaxTextureSlots];
    int32_t slotCount = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
};

extern CCtrlObjectives CtrlObjectives;
