// Free helpers: angles, distances, random numbers, paths, text and the live-object counters.
#pragma once

namespace GlobalFunc
{
void AddUnitReferences(int delta);
void AddBuildingReferences(int delta);
void AddTextureReferences(int delta);
void Add3DObjectReferences(int delta);
void AddStringReferences(int delta);
} // namespace GlobalFunc
