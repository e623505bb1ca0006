#include "ui/C_InterfaceTextures.h"

#include "engine/C_2DImage.h"
#include "engine/C_Startup.h"

namespace
{
struct TInterfaceImage
{
    int entry;
    const char* path;
};

const TInterfaceImage InterfaceTextures[] = {
    {112, "InGame\\Interface\\checkbox.tga"},
    {113, "InGame\\Interface\\checkbox_x.tga"},
    {114, "InGame\\Interface\\slider.tga"},
    {115, "InGame\\Menus\\pause.tga"},
};
} // namespace

// Opaque pictures keyed on pure red; nothing to load before the 2D images exist.
void LoadInterfaceTextures()
{
    if (!Images2D)
        return;
    for (const TInterfaceImage& t : InterfaceTextures)
    {
        C2DImage& image = Images2D[t.entry];
        image.alpha = 255;
        image.colorKey = 0xFF0000;
        image.Load(t.path);
    }
}
