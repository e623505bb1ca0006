/*
 * Screen and map helpers: mouse hit tests against MousePosition, outlines and filled boxes sent
 * through the shared vertex buffer, map blocks projected onto the minimap diamond, a footprint
 * test over map blocks, and greedy word wrap measured through the replaceable MeasureTextWidth
 * pointer.
 */
#include "engine/GlobalFunc_Screen.h"

#include "engine/C_2DFont.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_VXBuffer.h"
#include "world/C_GameMap.h"

#include <string>
#include <utility>

TScreenPoint MousePosition = {0, 0};

namespace
{
// An out-of-range font measures 0 wide, so with a non-negative maxWidth no word ever forces a
// break.
int FontTextWidth(int font, const char* text)
{
    if (font < 0 || font >= GameFontCount)
        return 0;
    return GameFonts[font].GetTextWidth(text);
}
} // namespace

namespace GlobalFunc
{
int (*MeasureTextWidth)(int font, const char* text) = FontTextWidth;

bool IsMouseInRect(int x, int y, int width, int height)
{
    // Half-open: x and y count as inside, x + width and y + height do not.
    return MousePosition.x >= x && MousePosition.x < x + width && MousePosition.y >= y &&
           MousePosition.y < y + height;
}

void DrawRect(int x0, int y0, int x1, int y1, uint32_t color)
{
    CVXBuffer& vb = TheVXBuffer;
    // The fifth point repeats the first so the last edge closes.
    vb.Begin2d(5);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y0), color, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x1), static_cast<float>(y0), color, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x1), static_cast<float>(y1), color, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y1), color, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y0), color, 0.0f, 0.0f);
    vb.Show2dLines();
}

void MapToMinimap(float blockX, float blockY, float* out)
{
    // The diamond's corners on screen; the yaw, in 90-degree sectors centred on 0, 90, 180 and
    // 270, picks the corner at the map origin and the corners its x and y edges run to.
    static const float corners[4][2] = {{129, 60}, {258, 135}, {129, 210}, {0, 135}};
    const float yaw = TheMap.yaw;
    int origin, cornerX, cornerY;
    if (yaw < 45.0f || yaw >= 315.0f)
        origin = 0, cornerX = 1, cornerY = 3;
    else if (yaw < 135.0f)
        origin = 3, cornerX = 0, cornerY = 2;
    else if (yaw < 225.0f)
        origin = 2, cornerX = 3, cornerY = 1;
    else
        origin = 1, cornerX = 2, cornerY = 0;
    // An empty map dimension gives fraction 0. Example at yaw 0 for the centre block: fx = fy =
    // 0.5, x = 129 + 129*0.5 - 129*0.5 = 129, y = 60 + 75*0.5 + 75*0.5 = 135, the diamond's
    // centre.
    const float fx = TheMap.width > 0 ? blockX / static_cast<float>(TheMap.width) : 0.0f;
    const float fy = TheMap.height > 0 ? blockY / static_cast<float>(TheMap.height) : 0.0f;
    for (int k = 0; k < 2; k++)
        out[k] = corners[origin][k] + (corners[cornerX][k] - corners[origin][k]) * fx +
                 (corners[cornerY][k] - corners[origin][k]) * fy;
}

bool IsAreaFree(int x, int y, int size, int kind)
{
    if (x < 0 || y < 0)
        return false;
    if (size < 1)
        return true;
    for (int i = 0; i < size; i++)
        for (int j = 0; j < size; j++)
        {
            // Every block of the size x size square must be on the map, unblocked and free of
            // units; kind 1 also needs waterLevel at most 7 and kind 2 at least 7, so level 7
            // suits both.
            if (!TheMap.IsOnMap(x + i, y + j))
                return false;
            const TMapBlock& block = TheMap.Block(x + i, y + j);
            if (block.blocked || block.unit)
                return false;
            if (kind == 1 && block.waterLevel > 7)
                return false;
            if (kind == 2 && block.waterLevel < 7)
                return false;
        }
    return true;
}

void SplitTextToLines(int font, int maxWidth, const char* text, CStrList& lines, bool forcedBreaks)
{
    std::string source(text ? text : "");
    // The trailing space makes the loop place the last word.
    if (source.empty() || source.back() != ' ')
        source += ' ';
    std::string line, word;
    auto placeWord = [&]() {
        // The measure leaves out the joining space. An overflowing word starts a new line even if
        // it alone is too wide, and on an empty line it first pushes an empty line.
        if (MeasureTextWidth(font, (line + word).c_str()) > maxWidth)
        {
            lines.Add(line.c_str());
            line = word;
        }
        else
        {
            if (!line.empty())
                line += ' ';
            line += word;
        }
        word.clear();
    };
    for (size_t i = 0; i < source.size(); i++)
    {
        const char c = source[i];
        if (c == ' ')
            placeWord();
        else if (forcedBreaks && c == '\\' && i + 1 < source.size() && (source[i + 1] == 'n' || source[i + 1] == 'N'))
        {
            // Places the pending word, ends the line even when empty, and skips the n.
            placeWord();
            lines.Add(line.c_str());
            line.clear();
            i++;
        }
        else
            word += c;
    }
    if (!line.empty())
        lines.Add(line.c_str());
}
} // namespace GlobalFunc

void DrawBox(int x0, int y0, int x1, int y1, uint32_t color)
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    // Unbinds any texture so the colour alone fills the box; blending is switched on only for a
    // non-zero alpha byte and off again after the draw.
    if (D3DDevice)
        ReportFatalD3DError("DrawBox()", D3DDevice->SetTexture(0, nullptr));
    const bool blend = (color >> 24) != 0;
    if (blend && D3DDevice)
        ReportFatalD3DError("DrawBox/1", D3DDevice->SetRenderState(plat::D3DRS_ALPHABLENDENABLE, 1));
    CVXBuffer& vb = TheVXBuffer;
    vb.Begin2d(4);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y0), color, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x1), static_cast<float>(y0), color, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x1), static_cast<float>(y1), color, 0.0f, 0.0f);
    vb.Add2d(static_cast<float>(x0), static_cast<float>(y1), color, 0.0f, 0.0f);
    vb.Show2d();
    if (blend && D3DDevice)
        ReportFatalD3DError("DrawBox/2", D3DDevice->SetRenderState(plat::D3DRS_ALPHABLENDENABLE, 0));
}
