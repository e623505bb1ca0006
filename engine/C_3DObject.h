// Vertex-animated meshes read from ".qjx" files: frames, faces, hit boxes and slot textures.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/C_VXBuffer.h"

class CTexture;

struct TMeshFace
{
    int32_t a, b, c;
    float u[3], v[3];
    uint8_t slot;
};

struct THitBox
{
    int32_t side[6][4];
    int32_t corner[8];
    float min[3];
    float max[3];
};

// 0-255 greys, 256-511 white.
extern uint32_t ShadeRamp[512];

class C3DObject
{
  public:
    C3DObject();
    ~C3DObject();
    C3DObject(const C3DObject&) = delete;
    C3DObject& operator=(const C3DObject&) = delete;

    // False when the file is missing or damaged (the mesh is then empty).
    bool Load(const char* path, int slotCount);
    void Release();
    void LoadTexture(int slot, const char* path);
    void CreateTexture(int slot, int w, int h, const uint32_t* pixels);

    void SetTransform(int frame, const float* m, const float* r);
    void SetTransformNoShade(int frame, const float* m, const float* r);
    void SetSimpleTransform(int frame, const float* s);
    void SetSimpleTransformNoShade(int frame, const float* s);
    void SetSimpleTransformSheared(int frame, const float* s, float a, float b);
    void Render(float x, float y, float z);

    void SetHWTNLTransform(int frame, float x, float y, float z, const float* m, const float* r);
    void SetHWTNLTransformNoShade(int frame, float x, float y, float z, const float* m, const float* r);
    void SetHWTNLTransformNoShadeUVScroll(int frame, float x, float y, float z, const float* m, const float* r,
                                          float scrollU, float scrollV);
    void SetHWTNLSimpleTransform(int frame, float x, float y, float z, const float* s);
    void SetHWTNLSimpleTransformNoShade(int frame, float x, float y, float z, const float* s);
    void RenderVXBuffer(int frame);

    void GetScreenRect(float x, float y, float z, int box, int* outMin, int* outMax);
    bool HitTest(float x, float y, float z, int box, int mouseX, int mouseY);
    float CalcBounds(int frame, float* outExtents) const;
    void Scale(float factor);

    // Shading helpers (exposed for tests): the colour of one normal under light l in model space.
    uint32_t ShadeOf(const float* l, const float* n) const;

    void* vertexBuffer = nullptr; // the layer keeps no per-mesh buffer: draws build their corners
    int vertexCount = 0;
    int faceCount = 0;
    int frameCount = 1;
    int boxCount = 0;
    std::vector<std::vector<float>> positions; // per frame, V x 3
    std::vector<std::vector<float>> normals;   // per frame, V x 3
    std::vector<float> transformed;            // V x 3
    std::vector<uint32_t> colors;              // V
    std::vector<THitBox> boxes;
    std::vector<TMeshFace> faces;
    int slotCount = 0;
    CTexture* textures = nullptr;
    int currentSlot = 0;
    float extents[3] = {0, 0, 0};
    int alpha = 255;
    uint32_t colorKey = 0xFFFFFFFFu;
    uint32_t playerColor = 0xFFFFFFFFu;
    int fadeAlpha = -1;
    float light[3] = {0, 0, 1};
    float brightness = 1.0f;
    int damageStep = 0;
    uint8_t noShade = 0; // the map draws it without lighting
    float scrollU = 0, scrollV = 0;
    float hwScrollU = 0, hwScrollV = 0;

  private:
    CTexture* PrepareTextureSlot(int slot);
    int ClampFrame(int frame) const;
    void TransformVertices(int frame, const float* c, bool all, float shearA, float shearB);
    void TransformBoxCorners(const float* c);
    void ShadeLit(int frame, const float* l, bool damage, bool fade);
    void ShadeUniform(bool fade);
    void SetWorld(float x, float y, float z, const float* c);
    void BeginDrawStates();
    void EndDrawStates();
    void DrawCorners(int count);
    std::vector<TVertex3D> corners;
};

// Mesh contents for the ".qjx" writer: vertices as x, y, z, nx, ny, nz (frame 0 / the vertex block),
// extra frames only when more than one frame is written.
struct TMeshFile
{
    std::vector<float> vertices;
    std::vector<TMeshFace> faces;
    std::vector<THitBox> boxes; // min/max are not written
    std::vector<std::vector<float>> frames;
};

bool WriteMeshFile(const char* path, const TMeshFile& mesh);
