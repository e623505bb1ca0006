/*
 * Draws the bordered window the main menu builds its pages into. Create loads the three border
 * pictures, and Destroy frees them. Create calls Destroy first, so creating again replaces the old
 * pictures, and the destructor calls Destroy too. Render1Frame draws a translucent dark body and a
 * green header band, tiles the edge pictures along the frame and under the header, puts corners on
 * top and then draws the controls.
 */
#include "frontend/F_MenuPage.h"

#include "engine/C_2DImage.h"

namespace
{
C2DImage* LoadBorder(const char* path)
{
    C2DImage* image = new C2DImage;
    image->alpha = 255;
    image->colorKey = 0xFF0000;
    image->tint = 0xEBFFCC;
    image->Load(path);
    return image;
}
} // namespace

FMenuPage::~FMenuPage()
{
    Destroy();
}

void FMenuPage::Create()
{
    GUIInterface::Create();
    Destroy();
    borderHorizontal = LoadBorder("MainMenu\\GUI\\border_horizontal.tga");
    borderVertical = LoadBorder("MainMenu\\GUI\\border_vertical.tga");
    borderCorner = LoadBorder("MainMenu\\GUI\\border_corner.tga");
}

void FMenuPage::Destroy()
{
    delete borderHorizontal;
    delete borderVertical;
    delete borderCorner;
    borderHorizontal = borderVertical = borderCorner = nullptr;
}

void FMenuPage::Render1Frame()
{
    if (!visible)
        return;
    const int ax = GetAbsX(), ay = GetAbsY();
    // The fills sit 12 pixels inside the frame, leaving room for the border pictures.
    DrawBox(ax + 12, ay + 12, ax + w - 13, ay + h - 13, 0x000000, 96);
    DrawBox(ax + 12, ay + 12, ax + w - 13, ay + 90, 0x002000, 96);
    if (borderHorizontal && borderHorizontal->width > 0)
    {
        const int tw = borderHorizontal->width;
        // The tile count is w / tw - 1: w 640 with tw 64 gives 9 tiles, leaving the last stretch
        // to the corner picture. Each tile is drawn on the top edge, the bottom edge and the
        // header divider.
        for (int i = 0; i <= w / tw - 2; ++i)
            for (int row : {ay + 6, ay + h - 19, ay + 86})
                borderHorizontal->Render(ax + i * tw, row);
    }
    if (borderVertical && borderVertical->height > 0)
    {
        const int th = borderVertical->height;
        for (int j = 0; j <= h / th - 2; ++j)
        {
            borderVertical->Render(ax + 6, ay + j * th);
            borderVertical->Render(ax + w - 19, ay + j * th);
        }
    }
    if (borderCorner)
    {
        // Six corner positions: the four frame corners and both ends of the header divider at 80.
        const int corners[6][2] = {{ax, ay},          {ax + w - 25, ay},      {ax, ay + h - 25},
                                   {ax + w - 25, ay + h - 25}, {ax, ay + 80}, {ax + w - 25, ay + 80}};
        for (const auto& c : corners)
            borderCorner->Render(c[0], c[1]);
    }
    RenderControls();
}
