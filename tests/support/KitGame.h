// The built kit as a running game without a window: start-up on a copy of "vornk.med", a headless
// drawing device for the media, the game media loaded; kit maps load through the game's own loader.
#pragma once

#ifdef VORNK_BINARY_DIR
#define KITGAME_BINARY_DIR VORNK_BINARY_DIR
#else
#define KITGAME_BINARY_DIR "."
#endif

// False (and nothing opened) when the kit is not built or no display can be made.
bool OpenKitGame(const char* name, const char* binaryDir = KITGAME_BINARY_DIR);
// Loads "Maps\<file>" as a game (scripts compiled) after seeding the generator.
bool LoadKitMap(const char* file, unsigned seed);
void CloseKitGame();
