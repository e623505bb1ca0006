// The type table: fixed numbers of every unit type, building type and technology.
#pragma once

#include "engine/C_Str.h"

#include <cstdint>

struct TTechTreeItem
{
    TTechTreeItem() = default;
    TTechTreeItem(const TTechTreeItem&) = delete;
    TTechTreeItem& operator=(const TTechTreeItem&) = delete;

    uint32_t index = 0;         // row 0-99, written last
    const char* name = nullptr; // localised display name (not owned)
    uint32_t wood = 0;
    uint32_t gold = 0;
    uint32_t stone = 0;
    CStr message;               // unit created / technology researched text
    float rate = 0.0f;          // progress per game tick, complete at 100.0
    uint32_t icon = 0;
    uint32_t hitPoints = 0;
    uint32_t attack = 0;
    uint32_t attackRange = 0;
    uint32_t sightRange = 0;
    uint32_t unitCast = 0;      // TENUMUNITCAST
    uint32_t producerCast = 0;  // building cast that trains or researches it, 0 = none
    uint32_t buildingCast = 0;  // TENUMBUILDCAST
    int32_t techId = -1;        // 0-60 for technologies, -1 otherwise
    float factor[3] = {0.0f, 0.0f, 0.0f};
};

constexpr int TechTreeRowCount = 100;
constexpr int FirstBuildingRow = 25;
constexpr int FirstTechnologyRow = 39;

// Allocated at start-up (100 rows); null before.
extern TTechTreeItem* TechTreeItems;

// Fills every row, numbers them and resets the eight players' technology records.
void BuildTechnologyTree();

// Row setters; the unit setter applies the UNITHEALTHMULTIPLY switch as it stands now.
void SetUnitTypeRow(TTechTreeItem* row, const char* name, float rate, uint32_t wood, uint32_t gold,
                    uint32_t stone, uint32_t hitPoints, uint32_t attack, uint32_t attackRange,
                    uint32_t sightRange, float factor1, float factor2, float factor3, uint32_t unitCast,
                    uint32_t producerCast, uint32_t icon, const char* message);
void SetBuildingTypeRow(TTechTreeItem* row, const char* name, float rate, uint32_t wood, uint32_t gold,
                        uint32_t stone, uint32_t hitPoints, float factor1, float factor2, float factor3,
                        uint32_t buildingCast, uint32_t icon);
void SetTechnologyRow(TTechTreeItem* row, const char* name, float rate, uint32_t wood, uint32_t gold,
                      uint32_t stone, int32_t techId, uint32_t producerCast, uint32_t icon);

// Copy of text with its first "%s" replaced by value (the rest is left as it stands).
CStr ReplaceFirstPercentS(const char* text, const char* value);
