/*
 * Collects vertices into three arrays sized by Init and hands them to the Direct3D device through
 * the private Draw, which uses DrawPrimitiveUP. A batch calls Begin2d or Begin3d to rewind its
 * counter, then Add calls to fill it, then one Show call that turns the counter into a primitive
 * count. The 3D and two-texture arrays share count3d. Show3d, Show3dFan and the 3D line calls read
 * vertices3d, while Show3dMultiTex reads vertices3d2Tex up to the same count.
 */
#include "engine/C_VXBuffer.h"

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"

#include <cstdlib>

using namespace plat;

CVXBuffer TheVXBuffer;

bool Use2DFiltering()
{
    return Config.ScreenWidth != 1024;
}

void CVXBuffer::Init(int n)
{
    // Release runs first so a second Init frees the earlier arrays. Each array gets n + 1 entries
    // while capacity stays n, and a negative n gives batches that drop every Add.
    Release();
    if (n < 0)
        n = 0;
    vertices3d = static_cast<TVertex3D*>(calloc((size_t)n + 1, sizeof(TVertex3D)));
    vertices3d2Tex = static_cast<TVertex3D2Tex*>(calloc((size_t)n + 1, sizeof(TVertex3D2Tex)));
    vertices2d = static_cast<TVertex2D*>(calloc((size_t)n + 1, sizeof(TVertex2D)));
    capacity = n;
    count2d = count3d = 0;
}

void CVXBuffer::Release()
{
    free(vertices3d);
    free(vertices3d2Tex);
    free(vertices2d);
    vertices3d = nullptr;
    vertices3d2Tex = nullptr;
    vertices2d = nullptr;
    capacity = 0;
    count2d = count3d = 0;
}

void CVXBuffer::Begin3d(int n)
{
    // Only the counter rewinds, so the next Add overwrites from index 0; n is only stored in
    // announced3d.
    count3d = 0;
    announced3d = n;
}

void CVXBuffer::Begin2d(int n)
{
    count2d = 0;
    announced2d = n;
}

void CVXBuffer::Add3dVertex(float x, float y, float z, uint32_t color, float u, float v)
{
    if (count3d < 0 || count3d >= capacity)
        return;
    // Positions are multiplied by WorldScale, so x 100 is stored as 2.
    vertices3d[count3d++] = TVertex3D{x * WorldScale, y * WorldScale, z * WorldScale, color, u, v};
}

void CVXBuffer::Add3dVertex2Tex(float x, float y, float z, uint32_t color, float u0, float v0, float u1, float v1)
{
    if (count3d < 0 || count3d >= capacity)
        return;
    vertices3d2Tex[count3d++] = TVertex3D2Tex{x * WorldScale, y * WorldScale, z * WorldScale, color, u0, v0, u1, v1};
}

void CVXBuffer::Add2dVertex(float x, float y, uint32_t color, float u, float v)
{
    if (count2d < 0 || count2d >= capacity)
        return;
    // Scales virtual coordinates by the configured resolution: with ScreenWidth 800, x 512 becomes
    // 512 * 0.0009765625 * 800 = 400.
    vertices2d[count2d++] = TVertex2D{x * 0.0009765625f * (float)Config.ScreenWidth,
                                      y * 0.0013020834f * (float)Config.ScreenHeight, 0.0f, 1.0f, color, u, v};
}

void CVXBuffer::Add2dVertexScreen(float x, float y, uint32_t color, float u, float v)
{
    if (count2d < 0 || count2d >= capacity)
        return;
    // Coordinates are taken as pixels, with no scaling.
    vertices2d[count2d++] = TVertex2D{x, y, 0.0f, 1.0f, color, u, v};
}

void CVXBuffer::Draw(uint32_t primitive, int count, uint32_t fvf, const void* data, uint32_t stride)
{
    // Recording comes before the device check, so a test without a device still sees every draw.
    if (capture)
        captured.push_back(TVXDraw{primitive, count, fvf});
    if (!D3DDevice || !data)
        return;
    ReportFatalD3DError("CVXBuffer::Show3d()/2", D3DDevice->SetVertexShader(fvf));
    ReportFatalD3DError("CVXBuffer::Show3d()/3", D3DDevice->SetStreamSource(0, nullptr, stride));
    ReportFatalD3DError("CVXBuffer::Show3d()/4", D3DDevice->DrawPrimitiveUP(primitive, (uint32_t)count, data, stride));
}

void CVXBuffer::Show3d()
{
    // Only whole triangles are drawn: 7 vertices give 7 / 3 = 2 triangles, and the seventh vertex
    // is ignored.
    int n = count3d / 3;
    if (n <= 0)
        return;
    Draw(D3DPT_TRIANGLELIST, n, FVF_3D, vertices3d, sizeof(TVertex3D));
    triangleCount += n;
}

void CVXBuffer::Show2d()
{
    // A fan needs three vertices; fewer draw nothing.
    int n = count2d - 2;
    if (n <= 0)
        return;
    Draw(D3DPT_TRIANGLEFAN, n, FVF_2D, vertices2d, sizeof(TVertex2D));
    triangleCount += n;
}

void CVXBuffer::Show2dList()
{
    int n = count2d / 3;
    if (n <= 0)
        return;
    Draw(D3DPT_TRIANGLELIST, n, FVF_2D, vertices2d, sizeof(TVertex2D));
    triangleCount += n;
}

void CVXBuffer::Show3dFan()
{
    // A fan of k vertices has k - 2 triangles, so 5 vertices give 3.
    int n = count3d - 2;
    if (n <= 0)
        return;
    Draw(D3DPT_TRIANGLEFAN, n, FVF_3D, vertices3d, sizeof(TVertex3D));
    triangleCount += n;
}

void CVXBuffer::Show3dMultiTex()
{
    int n = count3d - 2;
    if (n <= 0)
        return;
    Draw(D3DPT_TRIANGLEFAN, n, FVF_3D2TEX, vertices3d2Tex, sizeof(TVertex3D2Tex));
    triangleCount += n;
}

void CVXBuffer::Show3dLines()
{
    // Unbinds texture stage 0 so the strip is drawn untextured.
    if (D3DDevice)
        ReportFatalD3DError("CVXBuffer::Show3dLines()/4", D3DDevice->SetTexture(0, nullptr));
    Show3dTexturedLines();
}

void CVXBuffer::Show3dTexturedLines()
{
    // A strip of k vertices has k - 1 segments; the line calls leave triangleCount unchanged.
    int n = count3d - 1;
    if (n <= 0)
        return;
    Draw(D3DPT_LINESTRIP, n, FVF_3D, vertices3d, sizeof(TVertex3D));
}

void CVXBuffer::Show2dLines()
{
    if (D3DDevice)
        ReportFatalD3DError("CVXBuffer::Show2dLines()/4", D3DDevice->SetTexture(0, nullptr));
    int n = count2d - 1;
    if (n <= 0)
        return;
    Draw(D3DPT_LINESTRIP, n, FVF_2D, vertices2d, sizeof(TVertex2D));
}
