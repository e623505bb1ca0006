// A data folder for the random map tests: themes with the kit's texture names, the kit's random
// map presets, small mountain templates, the range tables and a log.
#pragma once

#include <string>

#include "tests/support/TestFiles.h"


// Makes and mounts the folder (trailing '/'), turns logging on into folder + "test.log".
std::string OpenRandomMapWorld(const char* name, bool presets = true, bool templates = true,
                               const char* sourceDir = TestSourceDir());
// Frees the map, the range tables and the folder; logging off.
void CloseRandomMapWorld(const std::string& folder);
// The range discs, and the full-map table from the built kit; false when the kit has none.
bool BuildRandomMapRanges(const char* binaryDir = TestBinaryDir());
