// Screen tags, minimap signs and the debug page.
#include "script/C_Script.h"

#include "engine/C_2DFont.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_Log.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "engine/GlobalFunc_Screen.h"
#include "platform/P_Device.h"
#include "platform/P_System.h"

#include <cmath>
#include <string>

// Draws a script's on-screen output: a column of text tags, spinning coloured signs on the
// minimap, and a debug page of table sizes and timers. Each draw method returns at once while
// owner is negative. RenderScreenTags builds each tag's text through GetScreenTagText. All minimap
// signs share the texture in ScriptSignTexture, and while that is null, texture stage 0 is set to
// no texture.
CTexture* ScriptSignTexture = nullptr;

// Leaves out empty for an invalid index. For kind 1, only the first "%n" becomes the tag's value,
// so "Score %n of %n" with value 7 gives "Score 7 of %n".
void CScript::GetScreenTagText(int i, CStr& out) const
{
    out = "";
    if (!screenTags.IsValidIndex(i)) return;
    std::string text = GetString(screenTags[i].text);
    if (screenTags[i].kind == 1)
    {
        const size_t at = text.find("%n");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(screenTags[i].value));
    }
    out = text.c_str();
}

void CScript::RenderScreenTags()
{
    if (owner < 0) return;
    CStr text;
    // Tags stack from y 40 in steps of 20, so tag 2 prints at y 80; x stays at 1020.
    for (int i = 0; i < screenTags.count; i++)
    {
        GetScreenTagText(i, text);
        GameFonts[0].PrintShadow(1020, 40 + 20 * i, text, screenTags[i].colour, 1);
    }
}

void CScript::RenderMinimapSigns()
{
    if (owner < 0 || minimapSigns.count == 0 || !D3DDevice) return;
    // Blending is turned on and depth writes off for the sign quads; both are set back after the
    // loop.
    ReportFatalD3DError("CScript::RenderMinimapSigns/1",
                        D3DDevice->SetTexture(0, ScriptSignTexture ? ScriptSignTexture->texture : nullptr));
    ReportFatalD3DError("CScript::RenderMinimapSigns/2",
                        D3DDevice->SetRenderState(plat::D3DRS_ALPHABLENDENABLE, 1));
    ReportFatalD3DError("CScript::RenderMinimapSigns/3",
                        D3DDevice->SetRenderState(plat::D3DRS_ZWRITEENABLE, 0));
    // Rotation in degrees starts at 225 and grows by 0.025 per tick, so after 1000 ticks the signs
    // have turned 25 degrees further.
    const float angle = static_cast<float>(plat::GetTickCount()) * 0.025f + 225.0f;
    constexpr float Rad = 3.14159265358979f / 180.0f;
    static const float Corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const TMinimapSign& sign : minimapSigns)
    {
        float point[2] = {0, 0};
        GlobalFunc::MapToMinimap(static_cast<float>(sign.x), static_cast<float>(sign.y), point);
        TheVXBuffer.Begin2d(4);
        // Corners sit 90 degrees apart on a circle of radius 20 around the sign; at angle 225,
        // corner 0 lies about (-14.1, -14.1) from it. The top byte is forced to 0xFF, so the alpha
        // in sign.colour has no effect.
        for (int k = 0; k < 4; k++)
        {
            const float a = (angle - 90.0f * k) * Rad;
            TheVXBuffer.Add2dVertex(point[0] + 20.0f * std::sin(a), point[1] + 20.0f * std::cos(a),
                                    0xFF000000u | sign.colour, Corners[k][0], Corners[k][1]);
        }
        TheVXBuffer.Show2d();
    }
    ReportFatalD3DError("CScript::RenderMinimapSigns/4",
                        D3DDevice->SetRenderState(plat::D3DRS_ZWRITEENABLE, 1));
    D3DDevice->SetRenderState(plat::D3DRS_ALPHABLENDENABLE, 0);
}

void CScript::DrawDebugInfo()
{
    if (owner < 0) return;
    C2DFont& font = GameFonts[0];
    font.Print(270, 0, "---===( General )===---", 0xFFFFFF, 0);
    const char* const labels[10] = {
        "Predefined commands:", "Identifiers:",  "Rules:",     "Timers:",
        "Conditions:",          "Instructions:", "Processes:", "String constants:",
        "Screen tags:",         "Executed rule:"};
    const int values[10] = {keywords.count,   identifiers.count,  rules.count,     timers.count,
                            conditions.count, instructions.count, processes.count, strings.count,
                            screenTags.count, ruleCursor};
    // Labels and values pair by index, one row every 20 pixels from y 20, with the rule cursor
    // last.
    for (int i = 0; i < 10; i++)
        font.Print(270, 20 + 20 * i, (std::string(labels[i]) + std::to_string(values[i])).c_str(), 0xFFFFFF,
                   0);
    font.Print(600, 0, "---===( Timers )===---", 0xFFFFFF, 0);
    for (int i = 0; i < timers.count; i++)
        font.Print(600, 20 + 20 * i,
                   ("Id=" + std::to_string(timers[i].id) + "    Time=" + std::to_string(timers[i].remaining))
                       .c_str(),
                   0xFFFFFF, 0);
}
