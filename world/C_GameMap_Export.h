// The map as a text file ("*.export") for people and other tools; nothing reads it back.
#pragma once

class CGameMap;

// Writes the export through a temporary name; false when the file cannot be written.
bool ExportMap(CGameMap& map, const char* path);
