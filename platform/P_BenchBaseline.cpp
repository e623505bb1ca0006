// Renders benchmark baseline frames with plain SDL and OpenGL, apart from the game's device.
// BaselineOpen builds a private window, context and 64 x 64 checker texture in file-level state.
// BaselineUse and BaselineDone switch that context in and back out around each baseline frame, and
// BaselineEmptyFrame and BaselineTriangleFrame draw into it and swap. The triangle frame's shader
// and vertex buffer are built on its first call, and BaselineClose releases everything.
// BaselineBareProgram stands alone: it starts SDL and ends with SDL_Quit, which shuts down every
// subsystem the other functions rely on.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/P_BenchBaseline.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace plat
{
namespace
{
// Null until BaselineOpen succeeds; BaselineUse skips the switch while either of these handles is
// null.
SDL_Window* baseWindow = nullptr;
SDL_GLContext baseContext = nullptr;
// Checker texture made by BaselineOpen, bound to unit 0 by the triangle frame.
GLuint baseTexture = 0;
int baseW = 0, baseH = 0;
// The triangle frame's vertex buffer and program, made on first use.
GLuint baseBuffer = 0, baseProgram = 0;
// Address of the vertex array last sent to baseBuffer. BaselineTriangleFrame uploads again only
// when a different address arrives, and BaselineClose resets this to null so a reopened baseline
// uploads again.
const void* baseUploaded = nullptr;
// Looked up after linking; each is -1 when the linked program has no such name.
GLint baseMatrix = -1, baseSampler = -1;
GLint basePosition = -1, baseColour = -1, baseUv = -1;

// Compiles one stage without checking its status, so a failed compile shows up only as a failed
// link in MakeProgram.
GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Builds the textured, vertex-coloured program and caches its uniform and attribute locations in
// the globals above. Returns whether the link succeeded; baseProgram is set either way.
bool MakeProgram()
{
    // GLSL 1.20 attributes and varyings, which a legacy-compatible context accepts.
    static const char* vertex = "#version 120\n"
                                "uniform mat4 projection;\n"
                                "attribute vec3 position; attribute vec4 colour; attribute vec2 uv;\n"
                                "varying vec4 shade; varying vec2 texel;\n"
                                "void main() { shade = colour; texel = uv;\n"
                                "  gl_Position = projection * vec4(position, 1.0); }\n";
    static const char* fragment = "#version 120\n"
                                  "uniform sampler2D picture;\n"
                                  "varying vec4 shade; varying vec2 texel;\n"
                                  "void main() { gl_FragColor = shade * texture2D(picture, texel); }\n";
    baseProgram = glCreateProgram();
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(baseProgram, vs);
    glAttachShader(baseProgram, fs);
    glLinkProgram(baseProgram);
    // Deleting after attaching only flags the shaders; they are freed together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(baseProgram, GL_LINK_STATUS, &linked);
    baseMatrix = glGetUniformLocation(baseProgram, "projection");
    baseSampler = glGetUniformLocation(baseProgram, "picture");
    basePosition = glGetAttribLocation(baseProgram, "position");
    baseColour = glGetAttribLocation(baseProgram, "colour");
    baseUv = glGetAttribLocation(baseProgram, "uv");
    return linked != 0;
}
} // namespace

// Returns false when video cannot start or the window or context cannot be made. On a false return
// the window may already exist; BaselineClose releases whatever was made.
bool BaselineOpen(int width, int height)
{
    // Video is started only if nothing has started it yet, so an SDL the game already opened is
    // shared rather than initialised again.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // The depth request applies to windows created while it is set; it goes back to 0 right after,
    // so windows made later do not inherit the 24-bit depth request.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    baseWindow = SDL_CreateWindow("baseline", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    if (!baseWindow)
        return false;
    baseContext = SDL_GL_CreateContext(baseWindow);
    if (!baseContext)
        return false;
    // Leaves the baseline context current on return; callers drawing with another context switch
    // through BaselineUse and BaselineDone.
    SDL_GL_MakeCurrent(baseWindow, baseContext);
    // Swap interval 0, so swaps are not held to the display's refresh.
    SDL_GL_SetSwapInterval(0);
    baseW = width;
    baseH = height;
    glViewport(0, 0, width, height);
    // Index i = y * 64 + x. Bit 3 of i ^ (i >> 6) is bit 3 of x xor bit 3 of y, giving 8 x 8
    // squares of opaque white and opaque grey: texel (8, 0) is white and (8, 8) is grey.
    std::vector<uint32_t> texels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        texels[i] = ((i ^ (i >> 6)) & 8) ? 0xFFFFFFFFu : 0xFF808080u;
    glGenTextures(1, &baseTexture);
    glBindTexture(GL_TEXTURE_2D, baseTexture);
    // GL_BGRA with byte components reads each little-endian uint32 as B, G, R, A, so the top byte
    // is alpha.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    // Nearest filtering with no mipmap levels; leaving the min filter at its mipmap default would
    // make this one-level texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// Each handle is released only when set and then cleared, so closing after a failed open or
// closing twice does nothing more.
void BaselineClose()
{
    // GL objects are deleted only while the context exists, before the context itself is
    // destroyed.
    if (baseContext)
    {
        if (baseBuffer)
            glDeleteBuffers(1, &baseBuffer);
        if (baseProgram)
            glDeleteProgram(baseProgram);
        baseBuffer = baseProgram = 0;
        baseUploaded = nullptr;
        glDeleteTextures(1, &baseTexture);
        SDL_GL_DeleteContext(baseContext);
    }
    if (baseWindow)
        SDL_DestroyWindow(baseWindow);
    baseContext = nullptr;
    baseWindow = nullptr;
}

namespace
{
SDL_Window* savedWindow = nullptr;
SDL_GLContext savedContext = nullptr;
} // namespace

void BaselineUse()
{
    savedWindow = SDL_GL_GetCurrentWindow();
    savedContext = SDL_GL_GetCurrentContext();
    if (baseWindow && baseContext)
        SDL_GL_MakeCurrent(baseWindow, baseContext);
}

void BaselineDone()
{
    if (savedWindow && savedContext)
        SDL_GL_MakeCurrent(savedWindow, savedContext);
    savedWindow = nullptr;
    savedContext = nullptr;
}

// Clears colour to transparent black and depth to 1, then swaps. The baseline context must be
// current (BaselineUse).
void BaselineEmptyFrame()
{
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(baseWindow);
}

// count is the number of triangles: count * 3 vertices of 24 bytes are uploaded and drawn, so
// count 2 sends 144 bytes and draws 6 vertices.
void BaselineTriangleFrame(const void* vertices, int count)
{
    // The program is built on the first call; if it does not link, the call returns without
    // drawing or swapping.
    if (!baseProgram && !MakeProgram())
        return;
    if (!baseBuffer)
        glGenBuffers(1, &baseBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, baseBuffer);
    if (baseUploaded != vertices)
    {
        // Only the array's address decides whether to upload again, so the buffer keeps what the
        // array held when that address first arrived.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * 3 * 24, vertices, GL_STATIC_DRAW);
        baseUploaded = vertices;
    }
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The same projection as the game's: clip = (1.4x, 1.6y, z - 1, z), depth 0..1.
    const GLfloat projection[16] = {1.4f, 0, 0, 0, 0, 1.6f, 0, 0, 0, 0, 1, 1, 0, 0, -2, 0};
    glUseProgram(baseProgram);
    // Uploaded untransposed, so each group of four values in projection is one column.
    glUniformMatrix4fv(baseMatrix, 1, GL_FALSE, projection);
    glUniform1i(baseSampler, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, baseTexture);
    // Each 24-byte vertex holds three position floats at 0, four colour bytes at 12 and two uv
    // floats at 16.
    glEnableVertexAttribArray(static_cast<GLuint>(basePosition));
    glEnableVertexAttribArray(static_cast<GLuint>(baseColour));
    glEnableVertexAttribArray(static_cast<GLuint>(baseUv));
    glVertexAttribPointer(static_cast<GLuint>(basePosition), 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    // Size GL_BGRA with normalised unsigned bytes reads the colour in B, G, R, A order and scales
    // each byte to 0..1.
    glVertexAttribPointer(static_cast<GLuint>(baseColour), GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24,
                          reinterpret_cast<const void*>(12));
    glVertexAttribPointer(static_cast<GLuint>(baseUv), 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
    glDrawArrays(GL_TRIANGLES, 0, count * 3);
    // The attributes are disabled and the program and buffer unbound, so no state from this frame
    // carries into the next.
    glDisableVertexAttribArray(static_cast<GLuint>(basePosition));
    glDisableVertexAttribArray(static_cast<GLuint>(baseColour));
    glDisableVertexAttribArray(static_cast<GLuint>(baseUv));
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    SDL_GL_SwapWindow(baseWindow);
}

// Returns 1 when SDL cannot start, the window or context cannot be made, or the file cannot be
// opened or fully read; even after a failed read the cleared frame is still drawn and presented.
int BaselineBareProgram(const char* kitPath, int width, int height)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    const char* driver = SDL_GetCurrentVideoDriver();
    // Under the offscreen or dummy video drivers the window keeps its given size; otherwise it
    // fills the desktop.
    const bool headless = driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN |
                                              (headless ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP));
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    int result = context ? 0 : 1;
    if (context)
    {
        SDL_GL_SetSwapInterval(0);
        // The whole file is loaded into memory, its size taken from ftell after seeking to the
        // end.
        std::vector<char> bytes;
        if (FILE* file = std::fopen(kitPath, "rb"))
        {
            std::fseek(file, 0, SEEK_END);
            bytes.resize(static_cast<size_t>(std::ftell(file)));
            std::fseek(file, 0, SEEK_SET);
            if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
                result = 1;
            std::fclose(file);
        }
        else
            result = 1;
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        // Waits until the clear and swap have completed before the context is deleted.
        glFinish();
        SDL_GL_DeleteContext(context);
    }
    if (window)
        SDL_DestroyWindow(window);
    // Shuts down every SDL subsystem, including any video that BaselineOpen shares.
    SDL_Quit();
    return result;
}

// Acts on whichever context is current when called.
void BenchFinish()
{
    glFinish();
}

} // namespace plat
