// The built kit as a running game without a window: start-up on "vornk.med", a headless drawing
// device for the media, the game media loaded; kit maps load through the game's own loader, and a
// frame of the map is drawn where the camera is posed.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/TestFiles.h"

class CBuilding;
class CUnit;
struct TRandomGameSettings;

// False (and nothing opened) when the kit is not built or no display can be made.
bool OpenKitGame(const char* name, const char* binaryDir = TestBinaryDir());
// Loads "Maps\<file>" as a game (scripts compiled) after seeding the generator.
bool LoadKitMap(const char* file, unsigned seed);
// A random game started as the menu's Begin starts it: the map generated from the settings after
// seeding, written, and read back by the game's start. False when no map came of it.
bool StartRandomGame(const TRandomGameSettings& settings, unsigned seed);
void CloseKitGame();
// The players as start-up makes them: constructed, given their technologies, never initialised by a
// game (what a fresh program has before its first map).
void ResetPlayersAsAtStartUp();

// Free ground for a w x h footprint with one free block round it (no unit, building, blocked mark
// or water), searched ring by ring out to radius blocks from (x, y). False when there is none.
bool FindFreeArea(int x, int y, int w, int h, int radius, int* atX, int* atY);
// The nearest resource of the kind (2 wood, 3 stone, 4 gold) with something left to (x, y), or null.
CBuilding* NearestResource(int kind, int x, int y);
// The player's right click on a resource with the one worker selected: the worker's harvest order.
// False when the selection offers no harvest there.
bool OrderHarvest(CUnit* worker, CBuilding* resource);
// The local player explores and watches around block (x, y), as a unit placed there would.
void ExploreAround(int x, int y);
// The camera looks down on map point (x, y) from distance, turned to yaw degrees.
void PoseCamera(float x, float y, int yaw = 90, float distance = 300);
// One frame of the map with the pointer at (cursorX, cursorY), read back as 0xRRGGBB, rows top first.
std::vector<uint32_t> DrawMapFrame(int cursorX = 0, int cursorY = 0);
