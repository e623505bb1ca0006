// Immediate-mode vertex batches: 3D, two-texture 3D and 2D screen vertices drawn from user memory.
#pragma once

#include <cstdint>
#include <vector>

// x, y, z, colour, u, v (format 0x142, 24 bytes).
struct TVertex3D
{
    float x, y, z;
    uint32_t color;
    float u, v;
};

// x, y, z, colour, two texture coordinate pairs (format 0x242, 32 bytes).
struct TVertex3D2Tex
{
    float x, y, z;
    uint32_t color;
    float u0, v0, u1, v1;
};

// Screen pixels x, y, z 0, rhw 1, colour, u, v (format 0x144, 28 bytes).
struct TVertex2D
{
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

static_assert(sizeof(TVertex3D) == 24 && sizeof(TVertex3D2Tex) == 32 && sizeof(TVertex2D) == 28);

// One recorded draw while capturing (tests): primitive type, primitive count, vertex format.
struct TVXDraw
{
    uint32_t primitive;
    int count;
    uint32_t fvf;
};

class CVXBuffer
{
  public:
    static constexpr float WorldScale = 0.02f;

    void Init(int n);
    void Release();
    void Begin3d(int n);
    void Begin2d(int n);

    void Add3dVertex(float x, float y, float z, uint32_t color, float u, float v);
    void Add3d(float x, float y, float z, uint32_t color, float u, float v) { Add3dVertex(x, y, z, color, u, v); }
    void Add3dVertex2Tex(float x, float y, float z, uint32_t color, float u0, float v0, float u1, float v1);
    void Add3d2Tex(float x, float y, float z, uint32_t color, float u0, float v0, float u1, float v1)
    {
        Add3dVertex2Tex(x, y, z, color, u0, v0, u1, v1);
    }
    void Add2dVertex(float x, float y, uint32_t color, float u, float v);
    void Add2d(float x, float y, uint32_t color, float u, float v) { Add2dVertex(x, y, color, u, v); }
    void Add2dVertexScreen(float x, float y, uint32_t color, float u, float v);

    void Show3d();
    void Show2d();
    void Show2dList(); // whole triangles of three 2D vertices each
    void Show3dFan();
    void Show3dMultiTex();
    void Show3dLines();
    void Show3dTexturedLines();
    void Show2dLines();

    TVertex3D* vertices3d = nullptr;
    TVertex3D2Tex* vertices3d2Tex = nullptr;
    TVertex2D* vertices2d = nullptr;
    int triangleCount = 0;
    int count2d = 0;
    int count3d = 0;
    int announced2d = 0;
    int announced3d = 0;
    // Appends past the capacity are dropped.
    int capacity = 0;

    // Tests: while capturing, every Show is recorded here (and still drawn when a device exists).
    bool capture = false;
    std::vector<TVXDraw> captured;

  private:
    void Draw(uint32_t primitive, int count, uint32_t fvf, const void* data, uint32_t stride);
};

extern CVXBuffer TheVXBuffer;

// The configured resolution's linear-filter rule for 2D drawers: true when the width is not 1024.
bool Use2DFiltering();
