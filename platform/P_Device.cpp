// Implements a Direct3D 8 style device, with textures and vertex buffers, on OpenGL in the game's
// SDL window. Direct3D8 lists display modes and caps and creates the single Device. The Device
// records render and texture-stage states in plain arrays and marks what changed; each draw then
// runs ApplyState to push the changed GL state and GetProgram to find or generate a shader for the
// current stage setup. A frame goes straight into the window when nothing stands in the way,
// otherwise into an offscreen target that Present resolves, letterboxes and can pass through the
// gamma ramp. Textures and vertex buffers keep CPU copies that reach GL on unlock or at the next
// draw, while file-level hooks let tests script modes, caps and device-loss results and count
// draws, presents and resets.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/P_Device.h"
#include "platform/P_GlInternal.h"
#include "platform/P_Window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

namespace plat
{

namespace
{
// The one live Device: CreateDevice refuses a second while this is set, and the destructor clears
// it.
Device* currentDevice = nullptr;
// While set, AdapterModes returns testModes instead of asking the display.
bool testModesSet = false;
std::vector<D3DDISPLAYMODE> testModes;
bool testCapsSet = false;
// Returned by GetDeviceCaps while testCapsSet is true.
D3DCAPS8 testCaps;
// Results handed out front first by TestCooperativeLevel and Reset; once a queue is empty that
// call falls back to its normal behaviour.
std::deque<long> scriptedCooperative;
std::deque<long> scriptedReset;
// Running totals read by the count hooks at the end of the file; nothing here resets them.
int presentCounter = 0;
int resetCounter = 0;
int drawCounter = 0;

// Always listed ahead of the display's own sizes by MergeDisplayModes.
const uint32_t standardSizes[5][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

// Display 0 is queried only while SDL video is up; otherwise the list holds only the standard
// sizes. A failed query or a non-positive size drops that mode.
std::vector<D3DDISPLAYMODE> AdapterModes()
{
    if (testModesSet)
        return testModes;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    const int count = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumDisplayModes(0) : 0;
    for (int i = 0; i < count; i++)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
            sizes.emplace_back((uint32_t)mode.w, (uint32_t)mode.h);
    }
    return MergeDisplayModes(sizes);
}

// Float render states such as fog start and end sit in the uint32 array as raw bit patterns;
// memcpy is the defined way to read those bits back as a float.
float DwordToFloat(uint32_t v)
{
    float f;
    memcpy(&f, &v, 4);
    return f;
}

// Any unlisted value, including D3DCMP_ALWAYS, becomes GL_ALWAYS.
GLenum GlCompare(uint32_t f)
{
    switch (f)
    {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Any unlisted blend factor becomes GL_ONE.
GLenum GlBlend(uint32_t b)
{
    switch (b)
    {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// A failed compile prints the log and the source to stderr and still returns the shader name, so
// the failure shows again at link time.
GLuint CompileShader(GLenum type, const std::string& src)
{
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        fprintf(stderr, "shader compile failed: %s\n%s\n", log, src.c_str());
    }
    return s;
}

// Attribute slots 0..3 are fixed before linking, so every program reads position, colour and both
// texture coordinate sets from the slots Draw enables. A failed link is printed and the program
// name is returned regardless.
GLuint LinkProgram(const std::string& vs, const std::string& fs)
{
    VORNK_DRIVER_ALLOCATIONS;
    GLuint v = CompileShader(GL_VERTEX_SHADER, vs);
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glBindAttribLocation(p, 0, "aPos");
    glBindAttribLocation(p, 1, "aColor");
    glBindAttribLocation(p, 2, "aTex0");
    glBindAttribLocation(p, 3, "aTex1");
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        fprintf(stderr, "program link failed: %s\n", log);
    }
    // Attached shaders are only flagged here; they are freed with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// Stage argument as a GLSL expression.
std::string ArgExpr(uint32_t arg, int stage)
{
    // Only the low 4 bits pick the source, so modifier bits above them are dropped. Stage 0
    // samples t0 and stage 1 samples t1, and an unknown source reads the running colour.
    switch (arg & 0xF)
    {
    case D3DTA_DIFFUSE: return "diffuse";
    case D3DTA_CURRENT: return "current";
    case D3DTA_TEXTURE: return stage == 0 ? "t0" : "t1";
    case D3DTA_TFACTOR: return "uTFactor";
    default: return "current";
    }
}

// sw is the swizzle, "rgb" or "a". For MODULATE2X with "t0" and "current" on "rgb" the result is
// min((t0).rgb*(current).rgb*2.0, 1.0). Unlisted ops pass the running value through.
std::string OpExpr(uint32_t op, const std::string& a1, const std::string& a2, const char* sw)
{
    std::string x = "(" + a1 + ")." + sw, y = "(" + a2 + ")." + sw;
    switch (op)
    {
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return x + "*" + y;
    case D3DTOP_MODULATE2X: return "min(" + x + "*" + y + "*2.0, 1.0)";
    case D3DTOP_MODULATE4X: return "min(" + x + "*" + y + "*4.0, 1.0)";
    case D3DTOP_ADD: return "min(" + x + "+" + y + ", 1.0)";
    default: return std::string("current.") + sw;
    }
}

// One stage's ops and arguments, masked as GetProgram packs them into its cache key.
struct StageKey
{
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

// D3D matrices use row vectors; sent untransposed, GLSL reads the product as its transpose, so
// uMVP * v equals D3D's v * M. x and y move by uHalf * w, which is half a pixel because a pixel
// spans 2/width in NDC (uHalf.x is 1/640 for a 640-wide frame). y is negated for the upper-left
// clip origin, and depth maps from 0..w to -w..w: c.z 0 gives -w, c.z w gives w.
const char* kVertexShader3D = R"(#version 330 compatibility
in vec3 aPos; in vec4 aColor; in vec2 aTex0; in vec2 aTex1;
uniform mat4 uMVP; uniform vec2 uHalf;
out vec4 vColor; out vec2 vTex0; out vec2 vTex1; out float vW;
void main() {
  vec4 c = uMVP * vec4(aPos, 1.0);
  gl_Position = vec4(c.x + c.w * uHalf.x, -c.y + c.w * uHalf.y, 2.0 * c.z - c.w, c.w);
  vColor = aColor; vTex0 = aTex0; vTex1 = aTex1; vW = c.w;
}
)";

// Pretransformed vertices: x and y in pixels, z in 0..1, aPos.w holding 1/w. ndc = (x + 0.5) *
// 2/width - 1, so for width 640 x = -0.5 lands on -1 and x = 639.5 on 1, and with the upper-left
// origin y = 0 is the top row. Scaling by w keeps the same screen point after the divide while
// letting attributes interpolate with perspective; an RHW of zero or less counts as 1. vW is 1 for
// fog.
const char* kVertexShader2D = R"(#version 330 compatibility
in vec4 aPos; in vec4 aColor; in vec2 aTex0; in vec2 aTex1;
uniform vec2 uScale;
out vec4 vColor; out vec2 vTex0; out vec2 vTex1; out float vW;
void main() {
  float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
  vec2 ndc = (aPos.xy + 0.5) * uScale - 1.0;
  gl_Position = vec4(ndc * w, (2.0 * aPos.z - 1.0) * w, w);
  vColor = aColor; vTex0 = aTex0; vTex1 = aTex1; vW = 1.0;
}
)";

// Uses no vertex attributes: vertices 0..3 from gl_VertexID give (-1,-1), (1,-1), (-1,1) and
// (1,1), a strip covering the viewport with uv running from 0 to 1.
const char* kPresentVS = R"(#version 330 compatibility
out vec2 vUV;
void main() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
  vUV = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Each channel is rounded to a ramp index, so 0.5 gives int(128.0) = 128, and read from the same
// channel of the 256 x 1 ramp with texelFetch, so the ramp is never filtered. Alpha is always
// written as 1.
const char* kPresentFS = R"(#version 330 compatibility
in vec2 vUV; uniform sampler2D uFrame; uniform sampler2D uRamp; out vec4 fragColor;
void main() {
  vec3 c = texture(uFrame, vUV).rgb;
  ivec3 i = ivec3(c * 255.0 + 0.5);
  fragColor = vec4(texelFetch(uRamp, ivec2(i.r, 0), 0).r, texelFetch(uRamp, ivec2(i.g, 0), 0).g,
                   texelFetch(uRamp, ivec2(i.b, 0), 0).b, 1.0);
}
)";

// A linked program with its uniform locations cached; -1 marks a uniform it lacks. uniformsSeen
// starts at ~0, which the generation (starting at 1, only incremented) does not reach, so a
// program's first Draw always uploads its uniforms.
struct Program
{
    GLuint name = 0;
    GLint mvp = -1, half = -1, scale = -1, alphaRef = -1, fogColor = -1, fogParams = -1, tfactor = -1;
    uint64_t uniformsSeen = ~0ull;
};

// With a buffer bound, offset is a byte offset into it; with buffer 0 it is taken as a client
// memory address.
void SetAttrib(GLuint index, GLint size, GLenum type, GLboolean norm, GLsizei stride, size_t offset)
{
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, norm, stride, (const void*)offset);
}
} // namespace

// Bytes per vertex: the 3D layout is position 12 + colour 4 + uv 8 = 24, a second uv adds 8, and
// the 2D layout has four position floats, so 16 + 4 + 8 = 28. Zero marks a format the device
// refuses.
uint32_t FvfStride(uint32_t fvf)
{
    switch (fvf)
    {
    case FVF_3D: return 24;
    case FVF_3D2TEX: return 32;
    case FVF_2D: return 28;
    default: return 0;
    }
}

// ---- Device internals ------------------------------------------------------------------------------
struct Device::Impl
{
    // Made by CreateDevice on the game window; every GL name below belongs to this context.
    SDL_GLContext context = nullptr;
    D3DPRESENT_PARAMETERS params{};
    int width = 0, height = 0;
    bool bits16 = false;
    // 2..4 while multisampling, else 0; MakeTarget drops it to 0 if the driver cannot build the
    // multisampled target.
    int samples = 0;
    // The single-sampled offscreen frame: colour texture, read at Present, plus 24-bit depth.
    GLuint frameFbo = 0, frameTex = 0, frameDepth = 0;
    // Multisampled twin, drawn into when samples > 1 and resolved into frameFbo by ResolveFrame.
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    GLuint vao = 0; // the present pass's (attribute-less) vertex array
    GLuint samplers[2] = {0, 0};
    GLuint rampTex = 0;
    GLuint presentProgram = 0;
    GLint presentFrameLoc = -1, presentRampLoc = -1;
    // ReadPresentedRGB's destination, made on first use at the back buffer size.
    GLuint readFbo = 0, readTex = 0;
    // True while every ramp entry maps i to i; Present and WantWindow then skip the ramp pass.
    bool rampIdentity = true;
    // Set when the window's context is single-buffered; PresentedBuffer picks the buffer to read
    // from it.
    bool windowSingleBuffered = false;
    // The frame is drawn straight into the window when nothing stands between the two (identity
    // ramp, single-sampled 32-bit, window of the back buffer's size, a window with depth);
    // otherwise into our own target, copied or put through the ramp at Present.
    bool windowDrawable = false; // the window has the colour and depth bits our target has
    // True while the current frame is drawn into the window's default framebuffer.
    bool toWindow = false;
    // Raised by draws and clears and lowered by Present; readers use it to tell whether the newest
    // picture is still in the back buffer or already swapped.
    bool drawnSincePresent = false;
    D3DGAMMARAMP ramp{};

    // Render states indexed by D3DRS value, float states kept as bits.
    uint32_t rs[D3DRS_MAX];
    // Texture-stage states for the two stages kept; later stages are never stored.
    uint32_t tss[2][D3DTSS_MAX];
    D3DMATRIX world{}, view{}, proj{};
    // Cached world x view x projection, rebuilt by ApplyState when mvpDirty.
    float mvp[16];
    bool mvpDirty = true;
    // Raised by anything needing ApplyState's main block again: framebuffer binding, viewport,
    // depth, blend, cull or fill mode.
    bool glStateDirty = true;
    bool samplerDirty = true;
    // Bumped whenever a value behind a uniform changes; a Program uploads its uniforms again when
    // its uniformsSeen differs.
    uint64_t uniformGeneration = 1;
    // Stage textures as set, held without touching their counts; Reset clears them.
    Texture* textures[2] = {nullptr, nullptr};
    uint32_t fvf = 0;
    VertexBuffer* stream = nullptr;
    uint32_t streamStride = 0;
    bool inScene = false;
    // Shader cache keyed by GetProgram's 64-bit key; kept across Reset.
    std::unordered_map<uint64_t, Program> programs;

    bool CreateTargets();
    bool MakeTarget();
    void MakePresentProgram();
    void DestroyTargets();
    void SetDefaults();
    Program& GetProgram(bool pretransformed);
    void ApplyState();
    long Draw(uint32_t type, uint32_t primitiveCount, GLuint vbo, size_t byteOffset, uint32_t stride,
              uint32_t vertexCount);
    void ResolveFrame();
    void DrawThroughRamp();
    GLuint DrawFbo();
    bool WindowFits() const;
    bool WantWindow() const;
    void ChooseTarget();
    void WindowToTarget(GLenum buffer);
    GLenum PresentedBuffer() const { return windowSingleBuffered ? GL_BACK : GL_FRONT; }
    void ReadWindow(GLenum buffer, std::vector<uint8_t>& bgra);
    void PresentThroughTarget(SDL_Window* w);
};

// Takes size, format and multisampling from params and decides where the first frame goes. Fails
// on a zero-sized back buffer, or when an offscreen target is needed and cannot be made.
// MakeTarget keeps an existing target, so Reset destroys the old ones first.
bool Device::Impl::CreateTargets()
{
    width = (int)params.BackBufferWidth;
    height = (int)params.BackBufferHeight;
    if (width <= 0 || height <= 0)
        return false;
    // Only these two formats count as 16-bit; every other back buffer format is drawn at 32 bits.
    bits16 = params.BackBufferFormat == D3DFMT_R5G6B5 || params.BackBufferFormat == D3DFMT_X1R5G5B5;
    samples = (params.MultiSampleType >= 2 && params.MultiSampleType <= 4) ? (int)params.MultiSampleType : 0;
    // Lowered first so ChooseTarget does not copy a window picture from an earlier setup into the
    // fresh target.
    toWindow = false;
    // Our own target is made when a frame first needs it; a device that starts on it makes it now.
    if (!WantWindow() && !MakeTarget())
        return false;
    ChooseTarget();
    // The window path gets no clear from MakeTarget, so the window is cleared here to black and
    // depth 1, with the scissor off and all masks open so every pixel is reached.
    if (toWindow)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glStateDirty = true;
    // Width and height feed uHalf and uScale, so every program must upload them again.
    uniformGeneration++;
    SetFrameSize(width, height);
    return true;
}

// The frame target (and its multisampled twin), cleared; false when the driver cannot make it.
bool Device::Impl::MakeTarget()
{
    // An existing frameFbo means the target is ready; a size or format change needs DestroyTargets
    // first.
    if (frameFbo)
        return true;
    VORNK_DRIVER_ALLOCATIONS;
    // 16-bit back buffers get RGB565 storage and 32-bit ones RGBA8; the multisampled twin uses the
    // same format.
    GLenum colorFormat = bits16 ? GL_RGB565 : GL_RGBA8;
    glGenTextures(1, &frameTex);
    glBindTexture(GL_TEXTURE_2D, frameTex);
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)colorFormat, width, height, 0, bits16 ? GL_RGB : GL_RGBA,
                 bits16 ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_BYTE, nullptr);
    // Linear filtering lets the present pass scale the frame; a single level keeps the texture
    // complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenRenderbuffers(1, &frameDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &frameFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
    // The framebuffer binding just changed, so ApplyState must bind the draw target again.
    glStateDirty = true;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    if (samples > 1)
    {
        glGenRenderbuffers(1, &msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, width, height);
        glGenRenderbuffers(1, &msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &msFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            // No multisampling available: draw single-sampled.
            glDeleteFramebuffers(1, &msFbo);
            glDeleteRenderbuffers(1, &msColor);
            glDeleteRenderbuffers(1, &msDepth);
            msFbo = msColor = msDepth = 0;
            samples = 0;
        }
    }
    // Cleared whatever the frame's state: no scissor, every channel and depth written.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    // Both framebuffers are cleared to transparent black and depth 1; msFbo is 0 and skipped
    // without multisampling.
    for (GLuint fbo : {frameFbo, msFbo})
        if (fbo)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glViewport(0, 0, width, height);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    return true;
}

// Target for the next draw or clear: 0 for the window, otherwise the offscreen framebuffer, made
// here if missing, and its multisampled twin when samples > 1.
GLuint Device::Impl::DrawFbo()
{
    if (toWindow)
        return 0;
    MakeTarget();
    return samples > 1 ? msFbo : frameFbo;
}

// Built once; its frame and ramp samplers are tied to units 0 and 1, the units DrawThroughRamp
// binds.
void Device::Impl::MakePresentProgram()
{
    if (presentProgram)
        return;
    presentProgram = LinkProgram(kPresentVS, kPresentFS);
    glUseProgram(presentProgram);
    glUniform1i(glGetUniformLocation(presentProgram, "uFrame"), 0);
    glUniform1i(glGetUniformLocation(presentProgram, "uRamp"), 1);
}

// Compares the window's drawable pixels with the back buffer: an 800 x 600 back buffer in a 1920 x
// 1080 window does not fit, so frames go offscreen and Present letterboxes them.
bool Device::Impl::WindowFits() const
{
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(GameSdlWindow(), &ww, &wh);
    return ww == width && wh == height;
}

// Copies the window's picture into our target (the frame moves off the window).
void Device::Impl::WindowToTarget(GLenum buffer)
{
    VORNK_DRIVER_ALLOCATIONS; // the driver builds its blit program on first use
    MakeTarget();
    // Reads the given window buffer and copies it 1:1 into frameFbo, with the scissor off and all
    // channels enabled so the whole picture is copied.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(buffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glStateDirty = true;
}

// All must hold: a window with 24-bit depth and 8-bit colour, no ramp pass, no multisampling, a
// 32-bit back buffer and a window of the frame's exact size.
bool Device::Impl::WantWindow() const
{
    return windowDrawable && rampIdentity && samples <= 1 && !bits16 && WindowFits();
}

// Between frames: draw the next one into the window when nothing needs our own target.
void Device::Impl::ChooseTarget()
{
    bool want = WantWindow();
    // When leaving the window path, the presented picture is copied into the target so
    // ReadBackBuffer and ReadPresentedRGB still find it there.
    if (toWindow && !want)
        WindowToTarget(PresentedBuffer());
    toWindow = want;
    glStateDirty = true;
}

// Binds the default framebuffer first, then frees every size-dependent object and zeroes the
// names, so MakeTarget and ReadPresentedRGB rebuild them at the next size.
void Device::Impl::DestroyTargets()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    if (msColor) glDeleteRenderbuffers(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    if (frameFbo) glDeleteFramebuffers(1, &frameFbo);
    if (frameTex) glDeleteTextures(1, &frameTex);
    if (frameDepth) glDeleteRenderbuffers(1, &frameDepth);
    if (readFbo) glDeleteFramebuffers(1, &readFbo);
    if (readTex) glDeleteTextures(1, &readTex);
    msFbo = msColor = msDepth = frameFbo = frameTex = frameDepth = readFbo = readTex = 0;
}

// Restores the D3D defaults: depth test following params' auto depth-stencil, blend factors one
// and zero, counter-clockwise culling, LESSEQUAL depth, fog range 0..1, a white texture factor,
// stage 0 modulating its texture with the running colour and stage 1 disabled, point filtering,
// wrap addressing and identity matrices. Every dirty flag is raised so the next draw pushes all of
// it.
void Device::Impl::SetDefaults()
{
    memset(rs, 0, sizeof rs);
    rs[D3DRS_ZENABLE] = params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    float one = 1.0f, zero = 0.0f;
    memcpy(&rs[D3DRS_FOGSTART], &zero, 4);
    memcpy(&rs[D3DRS_FOGEND], &one, 4);
    memcpy(&rs[D3DRS_FOGDENSITY], &one, 4);
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    for (int s = 0; s < 2; ++s)
    {
        memset(tss[s], 0, sizeof tss[s]);
        tss[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        tss[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        tss[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
        tss[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        tss[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        tss[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        tss[s][D3DTSS_TEXCOORDINDEX] = (uint32_t)s;
        tss[s][D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        tss[s][D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        tss[s][D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        tss[s][D3DTSS_MINFILTER] = D3DTEXF_POINT;
        tss[s][D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    }
    D3DMATRIX id{};
    for (int i = 0; i < 4; ++i)
        id.m[i][i] = 1.0f;
    world = view = proj = id;
    mvpDirty = true;
    glStateDirty = true;
    samplerDirty = true;
    uniformGeneration++;
}

// Returns the cached program for the current stages, alpha test and fog, generating and linking a
// fragment shader on a miss. The reference stays valid because unordered_map nodes do not move
// when others are inserted.
Program& Device::Impl::GetProgram(bool pretransformed)
{
    // Effective stages: a stage without a texture (or disabled) passes the current colour on.
    StageKey st[2];
    bool on[2];
    for (int s = 0; s < 2; ++s)
    {
        // A stage is active only with a colour op other than DISABLE, a bound texture and, for
        // stage 1, an active stage 0: with stage 0 untextured, stage 1 is skipped even if it has a
        // texture.
        on[s] = tss[s][D3DTSS_COLOROP] != D3DTOP_DISABLE && textures[s] != nullptr && (s == 0 || on[0]);
        // Ops keep 3 bits and arguments 2, the widths of their key fields below.
        st[s] = StageKey{tss[s][D3DTSS_COLOROP] & 7, tss[s][D3DTSS_COLORARG1] & 3, tss[s][D3DTSS_COLORARG2] & 3,
                         tss[s][D3DTSS_ALPHAOP] & 7, tss[s][D3DTSS_ALPHAARG1] & 3, tss[s][D3DTSS_ALPHAARG2] & 3};
    }
    // Alpha testing off and ALWAYS both give 0, so they share one program with no test code.
    uint32_t alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? (rs[D3DRS_ALPHAFUNC] & 15) : 0;
    if (alphaFunc == D3DCMP_ALWAYS)
        alphaFunc = 0;
    // Fog is generated only in linear table mode; other fog modes draw unfogged.
    bool fog = rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_LINEAR;
    // Key layout: bit 0 pretransformed, bit 1 fog, bits 2..5 alpha function, stage 0 in bits
    // 8..23, stage 1 in bits 24..39. Within a stage: bit 0 active, colour op at 1, arguments at 4
    // and 6, alpha op at 8, alpha arguments at 11 and 13. An inactive stage adds 0, so its
    // settings never split the cache.
    uint64_t key = (pretransformed ? 1ull : 0) | (fog ? 2ull : 0) | ((uint64_t)alphaFunc << 2);
    for (int s = 0; s < 2; ++s)
    {
        uint64_t k = 0;
        if (on[s])
            k = 1 | (st[s].colorOp << 1) | (st[s].colorArg1 << 4) | (st[s].colorArg2 << 6) | (st[s].alphaOp << 8) |
                (st[s].alphaArg1 << 11) | (st[s].alphaArg2 << 13);
        key |= k << (8 + 16 * s);
    }
    auto it = programs.find(key);
    if (it != programs.end())
        return it->second;

    // diffuse is the vertex colour; t0 and t1 default to white, so an inactive stage leaves values
    // unchanged.
    std::string fs = "#version 330 compatibility\n"
                     "in vec4 vColor; in vec2 vTex0; in vec2 vTex1; in float vW;\n"
                     "uniform sampler2D uTex0; uniform sampler2D uTex1; uniform float uAlphaRef;\n"
                     "uniform vec3 uFogColor; uniform vec2 uFogParams; uniform vec4 uTFactor;\n"
                     "out vec4 fragColor;\n"
                     "void main() {\n"
                     "  vec4 diffuse = vColor; vec4 current = diffuse; vec4 t0 = vec4(1.0); vec4 t1 = vec4(1.0);\n";
    for (int s = 0; s < 2; ++s)
    {
        if (!on[s])
            continue;
        fs += s == 0 ? "  t0 = texture(uTex0, vTex0);\n" : "  t1 = texture(uTex1, vTex1);\n";
        std::string c = OpExpr(st[s].colorOp, ArgExpr(st[s].colorArg1, s), ArgExpr(st[s].colorArg2, s), "rgb");
        std::string a = st[s].alphaOp == D3DTOP_DISABLE
                            ? std::string("current.a")
                            : OpExpr(st[s].alphaOp, ArgExpr(st[s].alphaArg1, s), ArgExpr(st[s].alphaArg2, s), "a");
        // Colour and alpha both read the previous current before it is replaced.
        fs += "  { vec3 c = " + c + "; float a = " + a + "; current = vec4(c, a); }\n";
    }
    if (alphaFunc)
    {
        // Indexed by D3DCMP value 1..8. Alpha is rounded to 0..255 and compared with the integer
        // reference: GREATER with ref 128 discards alpha 0.5, which rounds to 128.
        static const char* ops[9] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
        fs += "  int ia = int(floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5));\n  int ir = int(uAlphaRef);\n";
        if (alphaFunc == D3DCMP_NEVER)
            fs += "  discard;\n";
        else if (alphaFunc <= 8)
            fs += std::string("  if (!(ia ") + ops[alphaFunc] + " ir)) discard;\n";
    }
    // f is 1 up to fog start and 0 from fog end: with start 10 and end 110, vW 60 gives (110 - 60)
    // / 100 = 0.5, a half mix with the fog colour.
    if (fog)
        fs += "  float f = clamp((uFogParams.y - vW) * uFogParams.x, 0.0, 1.0);\n"
              "  current.rgb = mix(uFogColor, current.rgb, f);\n";
    fs += "  fragColor = current;\n}\n";

    Program p;
    p.name = LinkProgram(pretransformed ? kVertexShader2D : kVertexShader3D, fs);
    // Sampler units are set once per program; the other locations are cached for Draw's upload.
    glUseProgram(p.name);
    glUniform1i(glGetUniformLocation(p.name, "uTex0"), 0);
    glUniform1i(glGetUniformLocation(p.name, "uTex1"), 1);
    p.mvp = glGetUniformLocation(p.name, "uMVP");
    p.half = glGetUniformLocation(p.name, "uHalf");
    p.scale = glGetUniformLocation(p.name, "uScale");
    p.alphaRef = glGetUniformLocation(p.name, "uAlphaRef");
    p.fogColor = glGetUniformLocation(p.name, "uFogColor");
    p.fogParams = glGetUniformLocation(p.name, "uFogParams");
    p.tfactor = glGetUniformLocation(p.name, "uTFactor");
    return programs.emplace(key, p).first->second;
}

// Pushes recorded state to GL in three independent parts, each skipped unless its flag is raised:
// framebuffer and fixed-function state, the two sampler objects, and the combined matrix.
void Device::Impl::ApplyState()
{
    if (glStateDirty)
    {
        // DrawFbo may build the offscreen target here, on the first draw after frames leave the
        // window.
        glBindFramebuffer(GL_FRAMEBUFFER, DrawFbo());
        glViewport(0, 0, width, height);
        if (rs[D3DRS_ZENABLE])
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glDepthFunc(GlCompare(rs[D3DRS_ZFUNC]));
        if (rs[D3DRS_ALPHABLENDENABLE])
        {
            glEnable(GL_BLEND);
            glBlendFunc(GlBlend(rs[D3DRS_SRCBLEND]), GlBlend(rs[D3DRS_DESTBLEND]));
        }
        else
            glDisable(GL_BLEND);
        // Rows are stored bottom up, as the window wants them; the upper-left origin turns the
        // picture over with Direct3D's edge rule and the same winding.
        glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        glFrontFace(GL_CCW);
        // CCW culling drops GL back faces with CCW fronts, CW culling drops front faces, and any
        // other value disables culling.
        if (rs[D3DRS_CULLMODE] == D3DCULL_CCW)
        {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        else if (rs[D3DRS_CULLMODE] == D3DCULL_CW)
        {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
        }
        else
            glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                         : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                                 : GL_FILL);
        glDisable(GL_DITHER);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (samples > 1)
            glEnable(GL_MULTISAMPLE);
        glBindVertexArray(0); // the default object, so user pointers work as client arrays
        glStateDirty = false;
    }
    if (samplerDirty)
    {
        for (int s = 0; s < 2; ++s)
        {
            uint32_t mag = tss[s][D3DTSS_MAGFILTER], min = tss[s][D3DTSS_MINFILTER], mip = tss[s][D3DTSS_MIPFILTER];
            // MIPFILTER NONE keeps a non-mipmap min filter, POINT picks the nearest level, LINEAR
            // or higher blends two: MINFILTER LINEAR with MIPFILTER POINT gives
            // GL_LINEAR_MIPMAP_NEAREST. Filter values above LINEAR count as linear.
            bool minLinear = min >= D3DTEXF_LINEAR;
            GLenum minF = minLinear ? GL_LINEAR : GL_NEAREST;
            if (mip == D3DTEXF_POINT)
                minF = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else if (mip >= D3DTEXF_LINEAR)
                minF = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            glSamplerParameteri(samplers[s], GL_TEXTURE_MIN_FILTER, (GLint)minF);
            glSamplerParameteri(samplers[s], GL_TEXTURE_MAG_FILTER, mag >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
            auto wrap = [](uint32_t a) -> GLint {
                switch (a)
                {
                case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
                case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
                case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
                default: return GL_REPEAT;
                }
            };
            glSamplerParameteri(samplers[s], GL_TEXTURE_WRAP_S, wrap(tss[s][D3DTSS_ADDRESSU]));
            glSamplerParameteri(samplers[s], GL_TEXTURE_WRAP_T, wrap(tss[s][D3DTSS_ADDRESSV]));
            // While bound to units 0 and 1, the sampler objects override each texture's own filter
            // and wrap settings.
            glBindSampler((GLuint)s, samplers[s]);
        }
        samplerDirty = false;
    }
    if (mvpDirty)
    {
        // world x view x projection, row vectors
        float wv[4][4], r[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
            {
                float acc = 0;
                for (int k = 0; k < 4; ++k)
                    acc += world.m[i][k] * view.m[k][j];
                wv[i][j] = acc;
            }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
            {
                float acc = 0;
                for (int k = 0; k < 4; ++k)
                    acc += wv[i][k] * proj.m[k][j];
                r[i][j] = acc;
            }
        // Computed once per transform change; the generation bump makes every program upload it at
        // its next draw.
        memcpy(mvp, r, sizeof mvp);
        mvpDirty = false;
        uniformGeneration++;
    }
}

// Shared by both draw calls: maps the primitive type, refreshes state, program and uniforms, binds
// the stage textures and vertex layout, then draws nverts vertices from byte offset in vbo, or
// from the client address when vbo is 0. count goes unused because nverts is already derived from
// it.
long Device::Impl::Draw(uint32_t type, uint32_t count, GLuint vbo, size_t offset, uint32_t stride, uint32_t nverts)
{
    GLenum mode;
    switch (type)
    {
    case D3DPT_POINTLIST: mode = GL_POINTS; break;
    case D3DPT_LINELIST: mode = GL_LINES; break;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; break;
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; break;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; break;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; break;
    default: return D3DERR_INVALIDCALL;
    }
    (void)count;
    // XYZRHW in the set FVF picks the pretransformed shader and the 28-byte layout.
    bool pre = (fvf & D3DFVF_XYZRHW) != 0;
    ApplyState();
    Program& p = GetProgram(pre);
    glUseProgram(p.name);
    // Uniforms are sent only when a value behind them changed since this program last drew.
    if (p.uniformsSeen != uniformGeneration)
    {
        if (p.mvp >= 0)
            glUniformMatrix4fv(p.mvp, 1, GL_FALSE, mvp);
        if (p.half >= 0)
            glUniform2f(p.half, 1.0f / (float)width, 1.0f / (float)height);
        if (p.scale >= 0)
            glUniform2f(p.scale, 2.0f / (float)width, 2.0f / (float)height);
        // Only the low byte of ALPHAREF is kept, matching the 0..255 alpha the shader compares.
        if (p.alphaRef >= 0)
            glUniform1f(p.alphaRef, (float)(rs[D3DRS_ALPHAREF] & 0xFF));
        uint32_t fc = rs[D3DRS_FOGCOLOR];
        // Colours unpack from 0xAARRGGBB: red from bits 16..23, green from 8..15, blue from 0..7.
        if (p.fogColor >= 0)
            glUniform3f(p.fogColor, ((fc >> 16) & 255) / 255.0f, ((fc >> 8) & 255) / 255.0f, (fc & 255) / 255.0f);
        if (p.fogParams >= 0)
        {
            float start = DwordToFloat(rs[D3DRS_FOGSTART]), end = DwordToFloat(rs[D3DRS_FOGEND]);
            float range = end - start;
            // The shader gets 1/(end - start) and end. With start equal to end the slope is 1e30,
            // so fog switches fully on just past end instead of dividing by zero.
            glUniform2f(p.fogParams, range != 0.0f ? 1.0f / range : 1e30f, end);
        }
        uint32_t tf = rs[D3DRS_TEXTUREFACTOR];
        if (p.tfactor >= 0)
            glUniform4f(p.tfactor, ((tf >> 16) & 255) / 255.0f, ((tf >> 8) & 255) / 255.0f, (tf & 255) / 255.0f,
                        (tf >> 24) / 255.0f);
        p.uniformsSeen = uniformGeneration;
    }
    for (int s = 0; s < 2; ++s)
    {
        // Levels past the base are sampled only once filled, and so stored.
        if (textures[s] && !textures[s]->levels[0].defined)
            textures[s]->DefineUnfilledBase();
        glActiveTexture(GL_TEXTURE0 + s);
        // Inactive stages get texture 0; GetProgram's shader does not sample them.
        glBindTexture(GL_TEXTURE_2D, textures[s] ? textures[s]->glName : 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // vbo 0 leaves no array buffer bound, so the offsets below are client addresses, as
    // DrawPrimitiveUP passes them.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (pre)
    {
        // Pretransformed layout: four position floats at 0, BGRA colour at 16, uv at 20; slot 3
        // holds a constant (0, 0).
        SetAttrib(0, 4, GL_FLOAT, GL_FALSE, (GLsizei)stride, offset);
        SetAttrib(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride, offset + 16);
        SetAttrib(2, 2, GL_FLOAT, GL_FALSE, (GLsizei)stride, offset + 20);
        glDisableVertexAttribArray(3);
        glVertexAttrib2f(3, 0, 0);
    }
    else
    {
        // 3D layout: position at 0, colour at 12, first uv at 16, and a second uv at 24 only with
        // TEX2.
        SetAttrib(0, 3, GL_FLOAT, GL_FALSE, (GLsizei)stride, offset);
        SetAttrib(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride, offset + 12);
        SetAttrib(2, 2, GL_FLOAT, GL_FALSE, (GLsizei)stride, offset + 16);
        if (fvf & D3DFVF_TEX2)
            SetAttrib(3, 2, GL_FLOAT, GL_FALSE, (GLsizei)stride, offset + 24);
        else
        {
            glDisableVertexAttribArray(3);
            glVertexAttrib2f(3, 0, 0);
        }
    }
    VORNK_DRIVER_ALLOCATIONS; // the driver compiles its draw-time variants on first use
    glDrawArrays(mode, 0, (GLsizei)nverts);
    drawCounter++;
    drawnSincePresent = true;
    return D3D_OK;
}

// Draws the frame through the gamma ramp into the bound framebuffer's viewport.
void Device::Impl::DrawThroughRamp()
{
    // Depth, blend and cull are disabled so the quad covers the whole viewport; glStateDirty,
    // raised by ChooseTarget or the caller afterwards, makes the next draw restore them.
    MakeTarget();
    MakePresentProgram();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(presentProgram);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, rampTex);
    // Sampler objects are unbound so the textures' own filtering applies, nearest for the ramp and
    // linear for the frame; callers raise samplerDirty so draws bind theirs again.
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frameTex);
    glBindSampler(0, 0);
    glBindVertexArray(vao);
    VORNK_DRIVER_ALLOCATIONS;
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// With multisampling, blits msFbo into frameFbo so frameTex holds the finished frame; a
// single-sampled frame is already there.
void Device::Impl::ResolveFrame()
{
    MakeTarget();
    if (samples > 1)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glStateDirty = true;
    }
}

// Reads the whole window buffer as BGRA and flips the rows so row 0 is the top: with height 480,
// output row 0 is GL row 479.
void Device::Impl::ReadWindow(GLenum buffer, std::vector<uint8_t>& bgra)
{
    std::vector<uint8_t> rows((size_t)width * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    bgra.resize(rows.size());
    size_t pitch = (size_t)width * 4;
    for (int y = 0; y < height; ++y)
        memcpy(&bgra[(size_t)y * pitch], &rows[(size_t)(height - 1 - y) * pitch], pitch);
    glStateDirty = true;
}

// ---- Device ----------------------------------------------------------------------------------------
Device::~Device()
{
    // A device without impl has nothing to free.
    if (!impl)
        return;
    VORNK_DRIVER_ALLOCATIONS;
    if (impl->context)
    {
        // Makes this device's context current so the deletes below reach its objects.
        SDL_GL_MakeCurrent(GameSdlWindow(), impl->context);
        for (auto& kv : impl->programs)
            glDeleteProgram(kv.second.name);
        if (impl->presentProgram)
            glDeleteProgram(impl->presentProgram);
        impl->DestroyTargets();
        glDeleteSamplers(2, impl->samplers);
        glDeleteVertexArrays(1, &impl->vao);
        glDeleteTextures(1, &impl->rampTex);
        SDL_GL_DeleteContext(impl->context);
    }
    if (currentDevice == this)
        currentDevice = nullptr;
    delete impl;
}

// No reference count: the first Release destroys the device.
uint32_t Device::Release()
{
    delete this;
    return 0;
}

// Out-of-range states are refused; an unchanged value returns before anything is marked.
long Device::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= D3DRS_MAX)
        return D3DERR_INVALIDCALL;
    if (impl->rs[state] == value)
        return D3D_OK;
    impl->rs[state] = value;
    switch (state)
    {
    // These only feed uniforms, so a generation bump is enough; other states may touch fixed GL
    // state and rerun ApplyState's main block. States that choose the shader, such as alpha test
    // and fog, are read by GetProgram at each draw anyway.
    case D3DRS_ALPHAREF:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_TEXTUREFACTOR:
        impl->uniformGeneration++;
        break;
    default:
        impl->glStateDirty = true;
        break;
    }
    return D3D_OK;
}

long Device::GetRenderState(uint32_t state, uint32_t* value) const
{
    if (state >= D3DRS_MAX || !value)
        return D3DERR_INVALIDCALL;
    *value = impl->rs[state];
    return D3D_OK;
}

long Device::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (type >= D3DTSS_MAX)
        return D3DERR_INVALIDCALL;
    if (stage >= 2)
        return D3D_OK; // only two stages exist; later ones stay disabled
    impl->tss[stage][type] = value;
    // Address and filter changes rebuild the sampler objects; ops and arguments are read by
    // GetProgram at each draw and need no flag.
    if (type >= D3DTSS_ADDRESSU && type <= D3DTSS_MIPFILTER)
        impl->samplerDirty = true;
    return D3D_OK;
}

long Device::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const
{
    if (stage >= 2 || type >= D3DTSS_MAX || !value)
        return D3DERR_INVALIDCALL;
    *value = impl->tss[stage][type];
    return D3D_OK;
}

// Transforms other than world, view and projection are accepted and ignored here, while
// GetTransform refuses them.
long Device::SetTransform(uint32_t type, const D3DMATRIX* m)
{
    if (!m)
        return D3DERR_INVALIDCALL;
    if (type == D3DTS_WORLD)
        impl->world = *m;
    else if (type == D3DTS_VIEW)
        impl->view = *m;
    else if (type == D3DTS_PROJECTION)
        impl->proj = *m;
    else
        return D3D_OK;
    impl->mvpDirty = true;
    return D3D_OK;
}

long Device::GetTransform(uint32_t type, D3DMATRIX* m) const
{
    if (!m)
        return D3DERR_INVALIDCALL;
    if (type == D3DTS_WORLD)
        *m = impl->world;
    else if (type == D3DTS_VIEW)
        *m = impl->view;
    else if (type == D3DTS_PROJECTION)
        *m = impl->proj;
    else
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Stages past 1 accept only null, so clearing them succeeds.
long Device::SetTexture(uint32_t stage, Texture* texture)
{
    if (stage >= 2)
        return texture ? D3DERR_INVALIDCALL : D3D_OK;
    impl->textures[stage] = texture;
    return D3D_OK;
}

long Device::SetVertexShader(uint32_t fvf)
{
    if (FvfStride(fvf) == 0)
        return D3DERR_INVALIDCALL;
    impl->fvf = fvf;
    return D3D_OK;
}

// Only stream 0; a stride of 0 makes DrawPrimitive use the FVF's stride.
long Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride)
{
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    impl->stream = buffer;
    impl->streamStride = stride;
    return D3D_OK;
}

// Only the size, 1..4096 on each side, and the three 16-bit formats are checked; the unnamed
// parameters are ignored, and levels 0 asks the Texture for a full chain.
long Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t, D3DFORMAT format, uint32_t,
                           Texture** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > 4096 || height > 4096)
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_A4R4G4B4 && format != D3DFMT_A1R5G5B5 && format != D3DFMT_R5G6B5)
        return D3DERR_INVALIDCALL;
    *texture = new Texture(width, height, levels, format);
    return D3D_OK;
}

// Length must be 1..64 MiB (64 << 20 bytes); fvf is stored as given.
long Device::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, uint32_t, VertexBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > (64u << 20))
        return D3DERR_INVALIDCALL;
    *buffer = new VertexBuffer(length, fvf);
    return D3D_OK;
}

// Vertices used by count primitives: 10 strip triangles need 12 vertices, 10 listed triangles 30.
// Unknown types give 0, which both callers refuse.
static uint32_t VertexCount(uint32_t type, uint32_t count)
{
    switch (type)
    {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
    }
}

// With a stream set, count 0 succeeds without drawing.
long Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count)
{
    VertexBuffer* vb = impl->stream;
    if (!vb || count == 0)
        return vb ? D3D_OK : D3DERR_INVALIDCALL;
    uint32_t stride = impl->streamStride ? impl->streamStride : FvfStride(impl->fvf);
    uint32_t n = VertexCount(type, count);
    // Checked in 64 bits: two listed triangles (6 vertices) from vertex 100 at stride 24 need (100
    // + 6) * 24 = 2544 bytes in the buffer.
    if (n == 0 || stride == 0 || ((uint64_t)startVertex + n) * stride > vb->bytes.size())
        return D3DERR_INVALIDCALL;
    // An unlocked buffer is sent whole once before its next draw; later draws reuse the GL copy.
    if (vb->dirty)
    {
        glBindBuffer(GL_ARRAY_BUFFER, vb->glName);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vb->bytes.size(), vb->bytes.data(), GL_DYNAMIC_DRAW);
        vb->dirty = false;
    }
    return impl->Draw(type, count, vb->glName, (size_t)startVertex * stride, stride, n);
}

// Null data is refused, and count 0 with data succeeds without drawing.
long Device::DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride)
{
    if (!data || count == 0)
        return data ? D3D_OK : D3DERR_INVALIDCALL;
    uint32_t n = VertexCount(type, count);
    if (n == 0 || stride == 0)
        return D3DERR_INVALIDCALL;
    // Client arrays: the driver copies the vertices once, as it needs them.
    return impl->Draw(type, count, 0, (size_t)data, stride, n);
}

// Rectangles, stencil and the other unnamed arguments are ignored, so the whole target is cleared;
// colour comes from 0xAARRGGBB. Clearing depth forces the depth mask on, so glStateDirty makes the
// next draw restore ZWRITEENABLE.
long Device::Clear(uint32_t, const void*, uint32_t flags, uint32_t color, float z, uint32_t)
{
    glBindFramebuffer(GL_FRAMEBUFFER, impl->DrawFbo());
    glViewport(0, 0, impl->width, impl->height);
    glDisable(GL_SCISSOR_TEST);
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f,
                     (color >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER)
    {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
        impl->glStateDirty = true;
    }
    if (bits)
        glClear(bits);
    // Even a clear with no flags marks the frame as drawn.
    impl->drawnSincePresent = true;
    return D3D_OK;
}

// Scenes only guard against nesting; draws do not check inScene.
long Device::BeginScene()
{
    if (impl->inScene)
        return D3DERR_INVALIDCALL;
    impl->inScene = true;
    return D3D_OK;
}

long Device::EndScene()
{
    if (!impl->inScene)
        return D3DERR_INVALIDCALL;
    impl->inScene = false;
    return D3D_OK;
}

// The arguments are ignored. On the window path Present only swaps; otherwise PresentThroughTarget
// first puts the offscreen frame into the window's back buffer. After the swap ChooseTarget
// decides where the next frame goes.
long Device::Present(const void*, const void*, void*, const void*)
{
    SDL_Window* w = GameSdlWindow();
    if (!w)
        return D3DERR_INVALIDCALL;
    // If anything was drawn since the last Present the frame is still in the back buffer;
    // otherwise the last presented picture is copied.
    if (impl->toWindow && (!impl->rampIdentity || !impl->WindowFits()))
    {
        // The ramp or the window changed during the frame: take it the long way.
        impl->WindowToTarget(impl->drawnSincePresent ? GL_BACK : impl->PresentedBuffer());
        impl->toWindow = false;
    }
    if (!impl->toWindow)
        impl->PresentThroughTarget(w);
    {
        VORNK_DRIVER_ALLOCATIONS;
        SDL_GL_SwapWindow(w);
    }
    impl->drawnSincePresent = false;
    // Also raises glStateDirty, so the next draw restores the upper-left clip origin and whatever
    // the present pass changed.
    impl->ChooseTarget();
    presentCounter++;
    return D3D_OK;
}

// Puts the resolved frame into the window's back buffer, scaled into the letterbox rectangle that
// ComputeLetterbox gives.
void Device::Impl::PresentThroughTarget(SDL_Window* w)
{
    Impl* impl = this;
    ResolveFrame();
    int ww, wh;
    SDL_GL_GetDrawableSize(w, &ww, &wh);
    int bx, by, bw, bh;
    ComputeLetterbox(ww, wh, impl->width, impl->height, &bx, &by, &bw, &bh);
    // The present pass uses the lower-left origin, so the frame's bottom-up rows land the right
    // way up.
    glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The window is cleared to black only when bars remain around the picture.
    if (bw != ww || bh != wh)
    {
        glViewport(0, 0, ww, wh);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (impl->rampIdentity)
    {
        // Straight copy.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, impl->frameFbo);
        VORNK_DRIVER_ALLOCATIONS;
        // Same-size copies use nearest filtering, scaled ones linear.
        glBlitFramebuffer(0, 0, impl->width, impl->height, bx, by, bx + bw, by + bh, GL_COLOR_BUFFER_BIT,
                          (bw == impl->width && bh == impl->height) ? GL_NEAREST : GL_LINEAR);
    }
    else
    {
        glViewport(bx, by, bw, bh);
        impl->DrawThroughRamp();
        // DrawThroughRamp unbound the sampler objects, so the next draw binds them again.
        impl->samplerDirty = true;
    }
}

// Scripted results come out in order; with none queued the device is never reported lost.
long Device::TestCooperativeLevel()
{
    if (scriptedCooperative.empty())
        return D3D_OK;
    long r = scriptedCooperative.front();
    scriptedCooperative.pop_front();
    return r;
}

// Counted even when a scripted result fails it, and a scripted failure returns before any state
// changes. Otherwise the targets are rebuilt for the new parameters, and all states, stage
// textures and the stream go back to defaults; compiled programs are kept.
long Device::Reset(D3DPRESENT_PARAMETERS* params)
{
    resetCounter++;
    if (!scriptedReset.empty())
    {
        long r = scriptedReset.front();
        scriptedReset.pop_front();
        if (r != D3D_OK)
            return r;
    }
    if (!params)
        return D3DERR_INVALIDCALL;
    SDL_GL_MakeCurrent(GameSdlWindow(), impl->context);
    impl->DestroyTargets();
    impl->params = *params;
    if (!impl->CreateTargets())
        return D3DERR_INVALIDCALL;
    impl->SetDefaults();
    impl->textures[0] = impl->textures[1] = nullptr;
    impl->stream = nullptr;
    impl->inScene = false;
    return D3D_OK;
}

// Stores the ramp and uploads the high byte of each entry to rampTex, which needs the device's
// context current. Entry i * 257 has high byte i, e.g. 200 * 257 = 51400 and 51400 >> 8 = 200, so
// such a ramp counts as identity; any other turns on the ramp pass, which also moves frames off
// the window.
void Device::SetGammaRamp(uint32_t, const D3DGAMMARAMP* ramp)
{
    if (!ramp)
        return;
    impl->ramp = *ramp;
    uint8_t rgba[256 * 4];
    bool identity = true;
    for (int i = 0; i < 256; ++i)
    {
        rgba[i * 4 + 0] = (uint8_t)(ramp->red[i] >> 8);
        rgba[i * 4 + 1] = (uint8_t)(ramp->green[i] >> 8);
        rgba[i * 4 + 2] = (uint8_t)(ramp->blue[i] >> 8);
        rgba[i * 4 + 3] = 255;
        if (rgba[i * 4] != i || rgba[i * 4 + 1] != i || rgba[i * 4 + 2] != i)
            identity = false;
    }
    impl->rampIdentity = identity;
    glBindTexture(GL_TEXTURE_2D, impl->rampTex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Device::GetGammaRamp(D3DGAMMARAMP* ramp) const
{
    if (ramp)
        *ramp = impl->ramp;
}

// Returns the current frame with the top row first: BGRA at 4 bytes per pixel, or 5-6-5 at 2 bytes
// for 16-bit back buffers. The window path never runs at 16 bits (see WantWindow), so the 4-byte
// pitch holds there.
long Device::ReadBackBuffer(std::vector<uint8_t>& pixels, int* pitch, int* width, int* height, D3DFORMAT* format)
{
    int w = impl->width, h = impl->height;
    int bpp = impl->bits16 ? 2 : 4;
    if (pitch) *pitch = w * bpp;
    if (width) *width = w;
    if (height) *height = h;
    if (format) *format = impl->bits16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    if (impl->toWindow)
    {
        // Before the swap the frame is in the back buffer; after it, in the presented one.
        impl->ReadWindow(impl->drawnSincePresent ? GL_BACK : impl->PresentedBuffer(), pixels);
        return D3D_OK;
    }
    impl->ResolveFrame();
    std::vector<uint8_t> rows((size_t)w * h * bpp);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl->frameFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (impl->bits16)
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rows.data());
    else
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    pixels.resize(rows.size());
    size_t rowBytes = (size_t)w * bpp;
    for (int y = 0; y < h; ++y)
        memcpy(&pixels[(size_t)y * rowBytes], &rows[(size_t)(h - 1 - y) * rowBytes], rowBytes);
    impl->glStateDirty = true;
    if (pitch) *pitch = w * bpp;
    if (width) *width = w;
    if (height) *height = h;
    if (format) *format = impl->bits16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return D3D_OK;
}

// Gives RGB at 3 bytes per pixel, top row first, as shown on screen, including the gamma ramp.
void Device::ReadPresentedRGB(std::vector<uint8_t>& rgb, int* width, int* height)
{
    int w = impl->width, h = impl->height;
    if (width) *width = w;
    if (height) *height = h;
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(GameSdlWindow(), &ww, &wh);
    // Read straight from the window only while it holds the picture at the back buffer's size; a
    // letterboxed window goes through readFbo instead.
    if ((impl->windowSingleBuffered || impl->toWindow) && ww == w && wh == h)
    {
        // The window still holds what was presented.
        std::vector<uint8_t> bgra;
        impl->ReadWindow(impl->PresentedBuffer(), bgra);
        rgb.resize((size_t)w * h * 3);
        for (size_t i = 0; i < (size_t)w * h; ++i)
        {
            rgb[i * 3] = bgra[i * 4 + 2];
            rgb[i * 3 + 1] = bgra[i * 4 + 1];
            rgb[i * 3 + 2] = bgra[i * 4];
        }
        return;
    }
    // Otherwise the resolved frame is drawn through the ramp into readFbo, built on first use at
    // the current size and freed by DestroyTargets.
    impl->ResolveFrame();
    if (!impl->readFbo)
    {
        glGenTextures(1, &impl->readTex);
        glBindTexture(GL_TEXTURE_2D, impl->readTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &impl->readFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, impl->readFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, impl->readTex, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, impl->readFbo);
    glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    glViewport(0, 0, w, h);
    impl->DrawThroughRamp();
    // Rows come bottom up; row 0 of the result is the top.
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    rgb.resize((size_t)w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* s = &rgba[((size_t)(h - 1 - y) * w + x) * 4];
            uint8_t* d = &rgb[((size_t)y * w + x) * 3];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    // The pass changed the framebuffer, clip origin and samplers, so the next draw restores all of
    // them.
    impl->glStateDirty = true;
    impl->samplerDirty = true;
}

// ---- Textures ---------------------------------------------------------------------------------------
Texture::Texture(uint32_t w, uint32_t h, uint32_t levelCount, D3DFORMAT fmt) : format(fmt)
{
    // Counts halvings until both sides reach 1: 256 x 64 goes 256, 128, ..., 1, for 9 levels.
    // levelCount 0, or more than that, becomes the full chain.
    uint32_t maxLevels = 1;
    for (uint32_t a = w, b = h; a > 1 || b > 1; a = a > 1 ? a / 2 : 1, b = b > 1 ? b / 2 : 1)
        ++maxLevels;
    if (levelCount == 0 || levelCount > maxLevels)
        levelCount = maxLevels;
    levels.resize(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        Level& l = levels[i];
        l.width = std::max(1u, w >> i);
        l.height = std::max(1u, h >> i);
        // Each level keeps a zeroed CPU copy of width * height texels, the memory LockRect hands
        // out.
        l.texels.assign((size_t)l.width * l.height, 0);
        l.filled = false;
        l.defined = false;
    }
    // Levels take their storage in the driver with their first upload, so a picture filled at
    // once is converted and stored once (no zeros first).
    glGenTextures(1, &glName);
    glBindTexture(GL_TEXTURE_2D, glName);
    // Base and max level 0: only level 0 is sampled until UpdateMaxLevel widens the range over
    // filled levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Texture::DefineUnfilledBase()
{
    // Drawn before any picture reached it: black and transparent, as a new texture is.
    Level& l = levels[0];
    std::vector<uint8_t> zero((size_t)l.width * l.height * 4, 0);
    glBindTexture(GL_TEXTURE_2D, glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)l.width, (GLsizei)l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 zero.data());
    l.defined = true;
}

Texture::~Texture()
{
    if (glName && SDL_GL_GetCurrentContext())
        glDeleteTextures(1, &glName);
}

// Counted: returns the remaining count and deletes at the last reference.
uint32_t Texture::Release()
{
    if (refs > 1)
        return --refs;
    delete this;
    return 0;
}

// Hands out the level's CPU copy; nothing reaches GL until UnlockRect. Pitch is always the full
// row, width * 2 bytes. A rect must lie inside the level with positive size, and its offset counts
// texels: left 4, top 2 on a 64-wide level starts 2 * 64 + 4 = 132 texels (264 bytes) in.
long Texture::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const D3DRECT_LTRB* rect, uint32_t)
{
    if (level >= levels.size() || !locked)
        return D3DERR_INVALIDCALL;
    Level& l = levels[level];
    size_t offset = 0;
    if (rect)
    {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            (uint32_t)rect->right > l.width || (uint32_t)rect->bottom > l.height)
            return D3DERR_INVALIDCALL;
        offset = (size_t)rect->top * l.width + (size_t)rect->left;
    }
    locked->Pitch = (int)l.width * 2;
    locked->pBits = l.texels.data() + offset;
    return D3D_OK;
}

// Uploads the whole level whatever rect was locked, then widens the sampled range if this
// completes a run of levels.
long Texture::UnlockRect(uint32_t level)
{
    if (level >= levels.size())
        return D3DERR_INVALIDCALL;
    levels[level].filled = true;
    Upload(level);
    UpdateMaxLevel();
    return D3D_OK;
}

long Texture::GetLevelDesc(uint32_t level, uint32_t* width, uint32_t* height) const
{
    if (level >= levels.size())
        return D3DERR_INVALIDCALL;
    if (width) *width = levels[level].width;
    if (height) *height = levels[level].height;
    return D3D_OK;
}

// Every format is stored as RGBA8, GL converting the 16-bit data as it uploads: A4R4G4B4 and
// A1R5G5B5 as reversed packed BGRA, R5G6B5 as packed RGB. The first upload defines the level;
// later ones replace its contents.
void Texture::Upload(uint32_t level)
{
    Level& l = levels[level];
    GLenum fmt = GL_BGRA, type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
    if (format == D3DFMT_A1R5G5B5)
        type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
    else if (format == D3DFMT_R5G6B5)
    {
        fmt = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
    }
    glBindTexture(GL_TEXTURE_2D, glName);
    // Rows of 2-byte texels are 2-byte aligned, and row length 0 means each row is exactly width
    // texels long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (l.defined)
        glTexSubImage2D(GL_TEXTURE_2D, (GLint)level, 0, 0, (GLsizei)l.width, (GLsizei)l.height, fmt, type,
                        l.texels.data());
    else
        glTexImage2D(GL_TEXTURE_2D, (GLint)level, GL_RGBA8, (GLsizei)l.width, (GLsizei)l.height, 0, fmt, type,
                     l.texels.data());
    l.defined = true;
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Sampling covers the run of filled levels from 1 upward: with levels 1 and 2 filled, 3 empty and
// 4 filled, the max level is 2. Level 0 is always in range, defined at draw time if it was never
// filled.
void Texture::UpdateMaxLevel()
{
    int last = 0;
    for (size_t i = 1; i < levels.size() && levels[i].filled; ++i)
        last = (int)i;
    if (last != maxSampled)
    {
        maxSampled = last;
        glBindTexture(GL_TEXTURE_2D, glName);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, last);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// ---- Vertex buffers ---------------------------------------------------------------------------------
VertexBuffer::VertexBuffer(uint32_t length, uint32_t f) : bytes(length, 0), fvf(f)
{
    // The GL buffer starts empty; DrawPrimitive fills it from bytes while dirty.
    glGenBuffers(1, &glName);
}

VertexBuffer::~VertexBuffer()
{
    if (glName && SDL_GL_GetCurrentContext())
        glDeleteBuffers(1, &glName);
}

uint32_t VertexBuffer::Release()
{
    if (refs > 1)
        return --refs;
    delete this;
    return 0;
}

// size 0 means to the end, and offset may equal the length, giving a pointer to the end; flags are
// ignored.
long VertexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t)
{
    if (!data || offset > bytes.size() || (size != 0 && (uint64_t)offset + size > bytes.size()))
        return D3DERR_INVALIDCALL;
    *data = bytes.data() + offset;
    return D3D_OK;
}

// Marks the whole buffer for upload at the next DrawPrimitive, however little was locked.
long VertexBuffer::Unlock()
{
    dirty = true;
    return D3D_OK;
}

// ---- Direct3D object --------------------------------------------------------------------------------
Direct3D8* Direct3DCreate8(uint32_t)
{
    // Video is started only if nothing has started it; null when it cannot start.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    return new Direct3D8();
}

// No reference count: the first Release destroys it.
uint32_t Direct3D8::Release()
{
    delete this;
    return 0;
}

// Each call rebuilds the list from the display or the test modes.
uint32_t Direct3D8::GetAdapterModeCount(uint32_t)
{
    return (uint32_t)AdapterModes().size();
}

long Direct3D8::EnumAdapterModes(uint32_t, uint32_t mode, D3DDISPLAYMODE* out)
{
    std::vector<D3DDISPLAYMODE> modes = AdapterModes();
    if (!out || mode >= modes.size())
        return D3DERR_INVALIDCALL;
    *out = modes[mode];
    return D3D_OK;
}

// Reported when no test caps are set; the two textures and the 4096 size limits match what Device
// accepts.
D3DCAPS8 FullDeviceCaps()
{
    D3DCAPS8 c{};
    c.CursorCaps = D3DCURSORCAPS_COLOR;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
    c.DevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                   D3DPRASTERCAPS_ANTIALIASEDGES | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE |
                   D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_ZFOG;
    c.SrcBlendCaps = 0x1FFF;
    c.DestBlendCaps = 0x1FFF;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
    c.TextureOpCaps = D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_ADD | 0x7;
    c.VertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS;
    c.GuardBandLeft = -8192.0f;
    c.GuardBandTop = -8192.0f;
    c.GuardBandRight = 8192.0f;
    c.GuardBandBottom = 8192.0f;
    c.MaxTextureWidth = 4096;
    c.MaxTextureHeight = 4096;
    c.MaxSimultaneousTextures = 2;
    c.MaxPrimitiveCount = 0xFFFFF;
    return c;
}

long Direct3D8::GetDeviceCaps(uint32_t, uint32_t, D3DCAPS8* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = testCapsSet ? testCaps : FullDeviceCaps();
    return D3D_OK;
}

// Keeps the GL driver's libraries loaded until the program ends. Closing the display unloads the
// driver, and its thread-local blocks would be left behind for whatever walks the threads at exit.
static void PinGlDriver()
{
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    // RTLD_NOLOAD only touches libraries already loaded, and RTLD_NODELETE keeps them mapped after
    // their last dlclose; libraries are matched by substrings of their paths. The static flag
    // limits this to once per process.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos || name.find("libGLX_mesa") != std::string::npos ||
                name.find("libglapi") != std::string::npos)
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Only one device may exist, and only on the game's window; otherwise the result is NOTAVAILABLE.
// Makes its context current with no vsync, creates the present pass's vertex array, two sampler
// objects and the 256 x 1 ramp texture, then builds the targets and default state.
long Direct3D8::CreateDevice(uint32_t, uint32_t, void*, uint32_t, D3DPRESENT_PARAMETERS* params, Device** device)
{
    if (!device || !params)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    SDL_Window* w = GameSdlWindow();
    if (!w || currentDevice)
        return D3DERR_NOTAVAILABLE;
    VORNK_DRIVER_ALLOCATIONS;
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx)
        return D3DERR_NOTAVAILABLE;
    SDL_GL_MakeCurrent(w, ctx);
    SDL_GL_SetSwapInterval(0);
    PinGlDriver();
    Device* d = new Device();
    d->impl = new Device::Impl();
    Device::Impl* im = d->impl;
    im->context = ctx;
    im->params = *params;
    glGenVertexArrays(1, &im->vao);
    glBindVertexArray(im->vao);
    glGenSamplers(2, im->samplers);
    glGenTextures(1, &im->rampTex);
    glBindTexture(GL_TEXTURE_2D, im->rampTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Set before CreateTargets, so on failure deleting d clears it again through the destructor.
    currentDevice = d;
    GLboolean doubleBuffered = GL_TRUE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    im->windowSingleBuffered = doubleBuffered == GL_FALSE;
    GLint depthBits = 0, redBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    // Drawing straight into the window needs 24 depth bits, 8 red bits and VORNK_OWN_TARGET unset
    // in the environment; otherwise frames always go through the offscreen target.
    im->windowDrawable = depthBits == 24 && redBits == 8 && !getenv("VORNK_OWN_TARGET");
    D3DGAMMARAMP id;
    // i * 257 puts i in both bytes, the identity ramp, so rampIdentity starts true and rampTex
    // holds defined data.
    for (int i = 0; i < 256; ++i)
        id.red[i] = id.green[i] = id.blue[i] = (uint16_t)(i * 257);
    d->SetGammaRamp(0, &id);
    if (!im->CreateTargets())
    {
        delete d;
        return D3DERR_NOTAVAILABLE;
    }
    im->SetDefaults();
    *device = d;
    return D3D_OK;
}

// Standard sizes come first, then each display size not yet listed, each once. Every size gives
// two 60 Hz modes, 16-bit then 32-bit: display sizes 1920 x 1080 and 800 x 600 give six sizes and
// twelve modes.
std::vector<D3DDISPLAYMODE> MergeDisplayModes(const std::vector<std::pair<uint32_t, uint32_t>>& displaySizes)
{
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (const auto& s : standardSizes)
        sizes.emplace_back(s[0], s[1]);
    for (const auto& size : displaySizes)
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    std::vector<D3DDISPLAYMODE> modes;
    for (const auto& size : sizes)
    {
        modes.push_back(D3DDISPLAYMODE{size.first, size.second, 60, D3DFMT_R5G6B5});
        modes.push_back(D3DDISPLAYMODE{size.first, size.second, 60, D3DFMT_X8R8G8B8});
    }
    return modes;
}

// ---- Test hooks ---------------------------------------------------------------------------------------
void SetTestDisplayModes(const std::vector<D3DDISPLAYMODE>& modes)
{
    testModes = modes;
    testModesSet = true;
}

void ClearTestDisplayModes()
{
    testModes.clear();
    testModesSet = false;
}

void SetTestDeviceCaps(const D3DCAPS8& caps)
{
    testCaps = caps;
    testCapsSet = true;
}

// Only the flag drops; the stored caps stay until the next SetTestDeviceCaps overwrites them.
void ClearTestDeviceCaps()
{
    testCapsSet = false;
}

// Replaces both queues; Reset takes from its queue before checking its arguments.
void ScriptDeviceLoss(const std::vector<long>& cooperativeResults, const std::vector<long>& resetResults)
{
    scriptedCooperative.assign(cooperativeResults.begin(), cooperativeResults.end());
    scriptedReset.assign(resetResults.begin(), resetResults.end());
}

int DrawCount()
{
    return drawCounter;
}

int PresentCount()
{
    return presentCounter;
}

int ResetCount()
{
    return resetCounter;
}

} // namespace plat
