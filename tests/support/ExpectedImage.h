// Frames compared with small expected images: 16 x 16 block averages of the 1024 x 768 frame, kept as
// 64 x 48 TGA files in tests/data/expected. VORNK_REGENERATE_EXPECTED=1 rewrites them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the last test frame back and compares its block averages with "<folder><name>.tga" (tolerance per
// channel); an empty answer means it matches (or was rewritten), otherwise what differs. A failing
// frame is saved beside the temporary folder for a look.
std::string CompareFrameWithExpected(const std::string& folder, const std::string& name, int tolerance = 12);
// The same for a 1024 x 768 picture given as 0xRRGGBB pixels, rows top first.
std::string ComparePixelsWithExpected(const std::string& folder, const std::string& name,
                                      const std::vector<uint32_t>& pixels, int tolerance = 12);
