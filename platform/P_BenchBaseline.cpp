#include "platform/P_BenchBaseline.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <vector>

namespace plat
{
namespace
{
SDL_Window* baseWindow = nullptr;
SDL_GLContext baseContext = nullptr;
GLuint baseTexture = 0;
int baseW = 0, baseH = 0;
} // namespace

bool BaselineOpen(int width, int height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    baseWindow = SDL_CreateWindow("baseline", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    if (!baseWindow)
        return false;
    baseContext = SDL_GL_CreateContext(baseWindow);
    if (!baseContext)
        return false;
    SDL_GL_MakeCurrent(baseWindow, baseContext);
    SDL_GL_SetSwapInterval(0);
    baseW = width;
    baseH = height;
    glViewport(0, 0, width, height);
    std::vector<uint32_t> texels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        texels[i] = ((i ^ (i >> 6)) & 8) ? 0xFFFFFFFFu : 0xFF808080u;
    glGenTextures(1, &baseTexture);
    glBindTexture(GL_TEXTURE_2D, baseTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void BaselineClose()
{
    if (baseContext)
    {
        glDeleteTextures(1, &baseTexture);
        SDL_GL_DeleteContext(baseContext);
    }
    if (baseWindow)
        SDL_DestroyWindow(baseWindow);
    baseContext = nullptr;
    baseWindow = nullptr;
}

void BaselineEmptyFrame()
{
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(baseWindow);
}

void BaselineTriangleFrame(const void* vertices, int count)
{
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The same projection as the game's: clip = (1.4x, 1.6y, z - 1, z), depth 0..1.
    const GLfloat projection[16] = {1.4f, 0, 0, 0, 0, 1.6f, 0, 0, 0, 0, 1, 1, 0, 0, -2, 0};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, baseTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const char* p = static_cast<const char*>(vertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 24, p);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 24, p + 12);
    glTexCoordPointer(2, GL_FLOAT, 24, p + 16);
    glDrawArrays(GL_TRIANGLES, 0, count * 3);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    SDL_GL_SwapWindow(baseWindow);
}

void BenchFinish()
{
    glFinish();
}

} // namespace plat
