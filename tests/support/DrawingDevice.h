// A real headless display device for drawing tests (offscreen video driver, 32-bit frame).
#pragma once

#include <cstdint>
#include <string>

// Opens the window and the device at w x h, sets the configured resolution, the standing render
// states and a 12288-vertex batch. False when no display can be made.
bool OpenDrawingDevice(int w, int h);
void CloseDrawingDevice();
// Clears the frame (colour 0xRRGGBB) and the depth buffer and begins a scene.
void BeginTestFrame(uint32_t color = 0);
// Ends the scene and reads the frame back; ReadFramePixel gives 0xRRGGBB of a frame pixel.
void EndTestFrame();
uint32_t ReadFramePixel(int x, int y);
// Writes the last frame read as a binary PPM (for looking at failures).
void SaveFramePpm(const std::string& path);
// A fresh folder for test files; mounts it as the loose data folder.
std::string MakeTestDataFolder(const char* name);
// Opens the device at 1024 x 768 on the built kit's loose data (kit-src) with the locale texts and
// the game's fonts loaded. Empty when ready; otherwise why not (kit file `probe` missing, no display,
// locale texts unreadable), with nothing left open.
std::string OpenKitScreen(const std::string& probe);
// Releases the fonts, the locale texts and the cursors, closes the device and unmounts the kit.
void CloseKitScreen();
