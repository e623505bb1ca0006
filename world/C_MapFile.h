// Map files ("*.world"): the binary layout, reading with validation, writing and the preview.
#pragma once

#include <cstdint>

class CGameMap;
class CMemoryBlock;
class CStr;
class CTexture;

// Camera angles 315 and 315, distance 500; view offset 50, 50, 500.
void ResetView(CGameMap& map);

// Partial shading passes while a load frees the old map and places the new objects leave to the
// load's whole-map pass what it writes again (true); false runs them whole (tests compare).
extern bool DeferLoadShading;

// In a network game, this machine's slot (-1 otherwise). A game map read outside the editor makes
// that slot Local and every other Local or Multiplayer slot Multiplayer, so that each machine
// commands its own slot. A slot the map gives to the computer or disables stays as the map says.
extern int NetworkOwnSlot;

// Reads the file and sets up the map and the players; a missing or damaged file gives a new
// 64 x 64 map with the current theme, false, and the reason in *error.
bool LoadMapFile(CGameMap& map, const char* path, bool editor, CStr* error = nullptr);
// Parses the stream from its start. The whole stream is checked first: a damaged one (false, the
// reason in *reason) changes nothing.
bool ReadMapFile(CGameMap& map, CMemoryBlock& stream, bool editor, const char** reason = nullptr);
// Appends the map's layout to the stream.
void WriteMapFileTo(CGameMap& map, CMemoryBlock* stream);
// The eight slot types of a map file (TENUMPLAYERTYPE). False when the file is missing or damaged.
bool ReadMapSlotTypes(const char* path, uint32_t types[8]);
// Only the size and the preview, into the texture (left unset when the file is missing or damaged).
void LoadMinimapPreview(const char* path, CTexture* out);
