// The editor panel. Its ground helpers level and paint the global map for the editor tools,
// building placement, the computer players and the random map generator.
#pragma once

#include <cstdint>

class CBuilding;

class CEditorPanel
{
  public:
    // Corners x..x+w, y..y+h (clipped to the map) take (min + max) / 2 of their heights.
    static void LevelGround(int x, int y, int w, int h);
    // The same over a decoration's footprint, writing only corners that touch a mask block.
    static void LevelGroundUnderBuilding(CBuilding* building);
    // Paints corner (x, y) with the map's default texture, which becomes the current texture.
    static void PaintCurrentTexture(int x, int y);
    // Paints corner (x, y) with the texture, which becomes the current texture.
    static void PaintTexture(int x, int y, int texture);
    // Paints the corners x..x+w, y..y+h in the current texture and rebuilds the ground mix around.
    static void PaintTextureArea(int x, int y, int w, int h);

    // The current terrain texture, shared by every panel.
    static int32_t currentTexture;
};
