// A data folder for the random map tests: themes with the kit's texture names, the kit's random
// map presets, small mountain templates, the range tables and a log.
#pragma once

#include <string>

#ifdef VORNK_SOURCE_DIR
#define RANDOMMAP_TEST_SOURCE VORNK_SOURCE_DIR
#define RANDOMMAP_TEST_BINARY VORNK_BINARY_DIR
#else
#define RANDOMMAP_TEST_SOURCE "."
#define RANDOMMAP_TEST_BINARY "."
#endif

// Makes and mounts the folder (trailing '/'), turns logging on into folder + "test.log".
std::string OpenRandomMapWorld(const char* name, bool presets = true, bool templates = true,
                               const char* sourceDir = RANDOMMAP_TEST_SOURCE);
// Frees the map, the range tables and the folder; logging off.
void CloseRandomMapWorld(const std::string& folder);
// The range discs, and the full-map table from the built kit; false when the kit has none.
bool BuildRandomMapRanges(const char* binaryDir = RANDOMMAP_TEST_BINARY);
