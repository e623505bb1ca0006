// Where a form's visible controls stand on the screen, texts measured in the loaded game fonts:
// labels by their text (and its shadow), buttons and the rest by their rectangles.
#pragma once

#include <string>

class GUIInterface;

// Every pair of visible controls whose places meet, and every button caption wider than its
// button, one per line; empty when all fit.
std::string FormOverlaps(const GUIInterface& form);
