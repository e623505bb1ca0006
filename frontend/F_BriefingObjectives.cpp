/*
 * Shows the chosen scenario's story and objectives over the darkened scene. SetScenario copies the
 * two texts for the next Create. Create picks the background, adds Back and wraps both texts into
 * a single line list, recording where each section starts and how many lines it has. Render1Frame
 * prints the two sections from those offsets. Back, Enter and Escape all set closeRequest.
 */
#include "frontend/F_BriefingObjectives.h"

#include "engine/C_2DFont.h"
#include "engine/C_2DImage.h"
#include "engine/GlobalFunc_Screen.h"
#include "frontend/C_Campaign.h"
#include "ui/C_GUI_Forms.h"
#include "ui/C_GUI_Widgets.h"

FBriefingObjectives BriefingObjectives;

namespace
{
void PrintShadow(int font, int px, int py, const char* text, uint32_t colour)
{
    // The top byte of the colour is forced opaque, so callers pass plain RGB.
    GameFonts[font].PrintShadow(px, py, text, 0xFF000000u | colour, 0);
}
} // namespace

FBriefingObjectives::~FBriefingObjectives()
{
    lines.Clear();
}

void FBriefingObjectives::SetScenario(const CCampaignScenario* row)
{
    // A null row gives empty texts, and Create then shows neither section.
    story = row ? row->story : CStr("");
    objectives = row ? row->objectives : CStr("");
}

void FBriefingObjectives::Create()
{
    GUIInterface::Create();
    OpenFormPicture(*this,
                    story.Length() == 0 ? "InGame\\Menus\\message_dialog_2.tga" : "InGame\\Menus\\options.tga", 740,
                    560);
    Init(1);
    backButton = AddButton(600, h - 80, 100, 40, LocaleText("BRF_BTN_BACK"), &FormButtonLook());
    enterControl = escapeControl = backButton;
    lines.Clear();
    // Keeps the wrap width at least 1 on a very narrow form.
    const int width = w - 80 > 1 ? w - 80 : 1;
    CStrList wrapped;
    GlobalFunc::SplitTextToLines(4, width, story.c_str(), wrapped);
    storyFirst = 0;
    // An empty story gets 0 lines, whatever the splitter returned, so its heading is not drawn.
    storyCount = story.Length() ? wrapped.count : 0;
    for (int i = 0; i < storyCount; ++i)
        lines.Add(wrapped.items[i]->c_str());
    CStrList goals;
    GlobalFunc::SplitTextToLines(4, width, objectives.c_str(), goals);
    // The objective lines follow the story lines in the same list.
    objectivesFirst = lines.count;
    objectivesCount = objectives.Length() ? goals.count : 0;
    for (int i = 0; i < objectivesCount; ++i)
        lines.Add(goals.items[i]->c_str());
}

void FBriefingObjectives::Destroy()
{
    Clear();
    ReleaseFormPicture(*this);
    lines.Clear();
}

void FBriefingObjectives::Render1Frame()
{
    // The scene shows through, darkened.
    DrawBox(-1, -1, 1024, 768, 0x000000u, 144);
    Render();
    const int lineHeight = GameFonts[4].lineHeight;
    int row = y + 70;
    // Headings use font 0 and body lines font 4, and each advances the row by its own font's line
    // height. A 20-pixel gap separates the sections.
    if (storyCount > 0)
    {
        PrintShadow(0, x + 30, row, LocaleText("BRF_F_STORY"), 0xFFFFFF);
        row += GameFonts[0].lineHeight;
        for (int i = 0; i < storyCount; ++i, row += lineHeight)
            PrintShadow(4, x + 50, row, lines.items[storyFirst + i]->c_str(), 0xFFFF00);
        row += 20;
    }
    if (objectivesCount > 0)
    {
        PrintShadow(0, x + 30, row, LocaleText("BRF_F_OBJECTIVES"), 0xFFFFFF);
        row += GameFonts[0].lineHeight;
        for (int i = 0; i < objectivesCount; ++i, row += lineHeight)
            PrintShadow(4, x + 50, row, lines.items[objectivesFirst + i]->c_str(), 0xFFFF00);
    }
}

void FBriefingObjectives::OnControlClicked(int index)
{
    // The close request is only flagged here; the form is not destroyed in this call.
    if (index == backButton) closeRequest = 1;
}

// Enter and Escape press Back, as in the game's forms.
void FBriefingObjectives::OnKey(int code)
{
    if (code == 13 || code == 27)
        OnControlClicked(backButton);
    else
        GUIInterface::OnKey(code);
}
