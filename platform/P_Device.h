// The display device: Direct3D 8 meanings (states, formats, results) drawn with OpenGL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace plat
{

// ---- Results -------------------------------------------------------------------------------------
constexpr long D3D_OK = 0;
constexpr long D3DERR_INVALIDCALL = (long)(int32_t)0x8876086C;
constexpr long D3DERR_NOTAVAILABLE = (long)(int32_t)0x8876086A;
constexpr long D3DERR_OUTOFVIDEOMEMORY = (long)(int32_t)0x8876017C;
constexpr long D3DERR_DEVICELOST = (long)(int32_t)0x88760868;
constexpr long D3DERR_DEVICENOTRESET = (long)(int32_t)0x88760869;

// ---- Formats -------------------------------------------------------------------------------------
enum D3DFORMAT : uint32_t
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_D16 = 80,
};

// ---- Render states (D3DRENDERSTATETYPE numbers) --------------------------------------------------
enum : uint32_t
{
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MAX = 256,
};

enum : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : uint32_t
{
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum : uint32_t
{
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
};
enum : uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };

// ---- Texture stage states (D3DTEXTURESTAGESTATETYPE numbers) --------------------------------------
enum : uint32_t
{
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MAX = 32,
};
enum : uint32_t
{
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
};
enum : uint32_t
{
    D3DTA_DIFFUSE = 0,
    D3DTA_CURRENT = 1,
    D3DTA_TEXTURE = 2,
    D3DTA_TFACTOR = 3,
};
enum : uint32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2, D3DTEXF_ANISOTROPIC = 3 };
enum : uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4 };

// ---- Transforms -----------------------------------------------------------------------------------
enum : uint32_t { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

// Row-vector matrix (v x M), translation in the last row, as Direct3D stores it.
struct D3DMATRIX
{
    float m[4][4];
};

// ---- Vertex formats and primitives ----------------------------------------------------------------
enum : uint32_t
{
    D3DFVF_XYZ = 0x002,
    D3DFVF_XYZRHW = 0x004,
    D3DFVF_DIFFUSE = 0x040,
    D3DFVF_TEX1 = 0x100,
    D3DFVF_TEX2 = 0x200,
};
// The three formats the game draws with.
constexpr uint32_t FVF_3D = 0x142;     // x, y, z, diffuse, u, v: 24 bytes
constexpr uint32_t FVF_3D2TEX = 0x242; // x, y, z, diffuse, u0, v0, u1, v1: 32 bytes
constexpr uint32_t FVF_2D = 0x144;     // x, y, z, rhw, diffuse, u, v: 28 bytes
uint32_t FvfStride(uint32_t fvf);      // 0 for an unsupported format

enum D3DPRIMITIVETYPE : uint32_t
{
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum : uint32_t { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };

// ---- Display modes, capabilities, present parameters ----------------------------------------------
struct D3DDISPLAYMODE
{
    uint32_t Width;
    uint32_t Height;
    uint32_t RefreshRate;
    D3DFORMAT Format;
};

// Capability bits (Direct3D 8 values).
enum : uint32_t
{
    D3DCURSORCAPS_COLOR = 0x1,
    D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
    D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000,
    D3DDEVCAPS_HWRASTERIZATION = 0x00080000,
    D3DDEVCAPS_PUREDEVICE = 0x00100000,
    D3DPMISCCAPS_CULLNONE = 0x10,
    D3DPMISCCAPS_CULLCW = 0x20,
    D3DPMISCCAPS_CULLCCW = 0x40,
    D3DPRASTERCAPS_DITHER = 0x1,
    D3DPRASTERCAPS_FOGVERTEX = 0x80,
    D3DPRASTERCAPS_FOGTABLE = 0x100,
    D3DPRASTERCAPS_ANTIALIASEDGES = 0x1000,
    D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000,
    D3DPRASTERCAPS_FOGRANGE = 0x10000,
    D3DPRASTERCAPS_ANISOTROPY = 0x20000,
    D3DPRASTERCAPS_ZFOG = 0x200000,
    D3DPBLENDCAPS_SRCALPHA = 0x10,
    D3DPBLENDCAPS_INVSRCALPHA = 0x20,
    D3DPSHADECAPS_COLORGOURAUDRGB = 0x8,
    D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x4000,
    D3DPSHADECAPS_FOGGOURAUD = 0x80000,
    D3DPTEXTURECAPS_PERSPECTIVE = 0x1,
    D3DPTEXTURECAPS_ALPHA = 0x4,
    D3DPTEXTURECAPS_MIPMAP = 0x4000,
    D3DPTFILTERCAPS_MINFPOINT = 0x100,
    D3DPTFILTERCAPS_MINFLINEAR = 0x200,
    D3DPTFILTERCAPS_MIPFPOINT = 0x10000,
    D3DPTFILTERCAPS_MIPFLINEAR = 0x20000,
    D3DPTFILTERCAPS_MAGFPOINT = 0x1000000,
    D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000,
    D3DPTADDRESSCAPS_WRAP = 0x1,
    D3DPTADDRESSCAPS_CLAMP = 0x4,
    D3DPTADDRESSCAPS_INDEPENDENTUV = 0x10,
    D3DTEXOPCAPS_MODULATE = 0x8,
    D3DTEXOPCAPS_ADD = 0x40,
    D3DVTXPCAPS_DIRECTIONALLIGHTS = 0x8,
};

struct D3DCAPS8
{
    uint32_t CursorCaps;
    uint32_t PresentationIntervals;
    uint32_t DevCaps;
    uint32_t PrimitiveMiscCaps;
    uint32_t RasterCaps;
    uint32_t SrcBlendCaps;
    uint32_t DestBlendCaps;
    uint32_t ShadeCaps;
    uint32_t TextureCaps;
    uint32_t TextureFilterCaps;
    uint32_t TextureAddressCaps;
    uint32_t TextureOpCaps;
    uint32_t VertexProcessingCaps;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    uint32_t MaxTextureWidth;
    uint32_t MaxTextureHeight;
    uint32_t MaxSimultaneousTextures;
    uint32_t MaxPrimitiveCount;
};

enum : uint32_t
{
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};
enum : uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum : uint32_t { D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1 };

struct D3DPRESENT_PARAMETERS
{
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    uint32_t BackBufferCount;
    uint32_t MultiSampleType; // 0 none, 2..4 samples
    uint32_t SwapEffect;
    bool Windowed;
    bool EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    uint32_t Flags;
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t FullScreen_PresentationInterval;
};

// Gamma ramp: red, green, blue, 256 values each.
struct D3DGAMMARAMP
{
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
};

// A rectangle as Direct3D takes it (right and bottom exclusive).
struct D3DRECT_LTRB
{
    int32_t left, top, right, bottom;
};

struct D3DLOCKED_RECT
{
    int Pitch; // bytes per row
    void* pBits;
};

// ---- Resources ------------------------------------------------------------------------------------

// A managed texture in A4R4G4B4, A1R5G5B5 or R5G6B5. Every level starts zero-filled; only levels
// the caller has filled (Lock/Unlock, from level 0 upward) are ever sampled.
class Texture
{
  public:
    // With a rectangle, pBits points at its top-left texel (the pitch stays the level's).
    long LockRect(uint32_t level, D3DLOCKED_RECT* locked, const D3DRECT_LTRB* rect = nullptr, uint32_t flags = 0);
    long UnlockRect(uint32_t level);
    uint32_t GetLevelCount() const { return (uint32_t)levels.size(); }
    long GetLevelDesc(uint32_t level, uint32_t* width, uint32_t* height) const;
    D3DFORMAT GetFormat() const { return format; }
    uint32_t AddRef() { return ++refs; }
    uint32_t Release(); // deletes the texture at zero

    // Layer internals.
    struct Level
    {
        uint32_t width, height;
        std::vector<uint16_t> texels;
        bool filled;
        bool defined; // has its storage in the driver
    };
    Texture(uint32_t w, uint32_t h, uint32_t levelCount, D3DFORMAT fmt);
    ~Texture();
    void Upload(uint32_t level);
    void DefineUnfilledBase();
    void UpdateMaxLevel();
    uint32_t glName = 0;
    D3DFORMAT format;
    std::vector<Level> levels;
    uint32_t refs = 1;
    int maxSampled = 0;
};

// A managed vertex buffer (the game uses 0x142); locks return a pointer into a system copy.
class VertexBuffer
{
  public:
    long Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags = 0);
    long Unlock();
    uint32_t GetSize() const { return (uint32_t)bytes.size(); }
    uint32_t GetFVF() const { return fvf; }
    uint32_t AddRef() { return ++refs; }
    uint32_t Release();

    VertexBuffer(uint32_t length, uint32_t fvf);
    ~VertexBuffer();
    std::vector<uint8_t> bytes;
    uint32_t fvf;
    uint32_t glName = 0;
    bool dirty = true;
    uint32_t refs = 1;
};

// ---- The device ----------------------------------------------------------------------------------
class Device
{
  public:
    long SetRenderState(uint32_t state, uint32_t value);
    long GetRenderState(uint32_t state, uint32_t* value) const;
    long SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    long GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const;
    long SetTransform(uint32_t type, const D3DMATRIX* matrix);
    long GetTransform(uint32_t type, D3DMATRIX* matrix) const;
    long SetTexture(uint32_t stage, Texture* texture);
    long SetVertexShader(uint32_t fvf); // Direct3D 8 selects the vertex format this way
    long SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride);

    long CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                       uint32_t pool, Texture** texture);
    long CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer** buffer);

    long DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
    long DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* data, uint32_t stride);

    long Clear(uint32_t count, const void* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);
    long BeginScene();
    long EndScene();
    long Present(const void* src = nullptr, const void* dst = nullptr, void* window = nullptr,
                 const void* dirty = nullptr);
    long TestCooperativeLevel();
    long Reset(D3DPRESENT_PARAMETERS* params);
    void SetGammaRamp(uint32_t flags, const D3DGAMMARAMP* ramp);
    void GetGammaRamp(D3DGAMMARAMP* ramp) const;

    // Back-buffer read: the last presented frame (before the gamma pass), rows top first, in the
    // mode's format (2 bytes a pixel R5G6B5 at 16 bits, 4 bytes B, G, R, X at 32 bits).
    long ReadBackBuffer(std::vector<uint8_t>& pixels, int* pitch, int* width, int* height, D3DFORMAT* format);
    // The presented picture as R, G, B bytes after the gamma pass (tests; call after Present).
    void ReadPresentedRGB(std::vector<uint8_t>& rgb, int* width, int* height);

    uint32_t Release();

    Device() = default;
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    struct Impl;
    Impl* impl = nullptr;
};

// The Direct3D object: modes, capabilities and device creation (needs the game window, P_Window.h).
class Direct3D8
{
  public:
    uint32_t GetAdapterModeCount(uint32_t adapter);
    long EnumAdapterModes(uint32_t adapter, uint32_t mode, D3DDISPLAYMODE* out);
    long GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCAPS8* caps);
    long CreateDevice(uint32_t adapter, uint32_t deviceType, void* window, uint32_t behaviour,
                      D3DPRESENT_PARAMETERS* params, Device** device);
    uint32_t Release();
};
enum : uint32_t { D3DADAPTER_DEFAULT = 0, D3DDEVTYPE_HAL = 1, D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20 };
enum : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1 };

Direct3D8* Direct3DCreate8(uint32_t sdkVersion); // null when no display is available
constexpr uint32_t D3D_SDK_VERSION = 220;

// The adapter's modes: the five standard sizes, then the display's own sizes not among them, each in
// R5G6B5 and X8R8G8B8 (the window is scaled, so every size works).
std::vector<D3DDISPLAYMODE> MergeDisplayModes(const std::vector<std::pair<uint32_t, uint32_t>>& displaySizes);

// ---- Test hooks -----------------------------------------------------------------------------------
// Replace the adapter's mode list (empty vector: an adapter with no modes). ClearTestDisplayModes
// restores the real list (MergeDisplayModes over the display's modes).
void SetTestDisplayModes(const std::vector<D3DDISPLAYMODE>& modes);
void ClearTestDisplayModes();
// Replace the capability set; ClearTestDeviceCaps restores the fixed full set.
void SetTestDeviceCaps(const D3DCAPS8& caps);
void ClearTestDeviceCaps();
D3DCAPS8 FullDeviceCaps();
// Simulated loss: TestCooperativeLevel returns these results in order, then D3D_OK; Reset returns
// the reset results in order, then D3D_OK.
void ScriptDeviceLoss(const std::vector<long>& cooperativeResults, const std::vector<long>& resetResults);
// Counters for tests.
int DrawCount(); // draws handed to the driver
int PresentCount();
int ResetCount();

} // namespace plat
