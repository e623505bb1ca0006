// The bordered window the main menu builds its pages into.
#pragma once

#include "ui/C_GUI_Control.h"

class C2DImage;

class FMenuPage : public GUIInterface
{
  public:
    ~FMenuPage() override;
    // Loads the three border pictures.
    void Create() override;
    void Destroy() override;
    void Render1Frame() override;

    C2DImage* borderHorizontal = nullptr;
    C2DImage* borderVertical = nullptr;
    C2DImage* borderCorner = nullptr;
};
