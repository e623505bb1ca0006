/*
 * Implements the unit and building row setters and the single-placeholder substitution that builds
 * technology messages.
 */
#include "engine/C_Config.h"
#include "world/C_TechTree.h"

#include <cstring>

void SetUnitTypeRow(TTechTreeItem* row, const char* name, float rate, uint32_t wood, uint32_t gold,
                    uint32_t stone, uint32_t hitPoints, uint32_t attack, uint32_t attackRange,
                    uint32_t sightRange, float factor1, float factor2, float factor3, uint32_t unitCast,
                    uint32_t producerCast, uint32_t icon, const char* message)
{
    row->name = name;
    row->rate = rate;
    row->wood = wood;
    row->gold = gold;
    row->stone = stone;
    // Read from the config when the row is filled, so a change to UnitHealthMultiply takes effect
    // only on the next rebuild; 50 hit points become 150.
    row->hitPoints = Config.UnitHealthMultiply ? hitPoints * 3 : hitPoints;
    row->attack = attack;
    row->attackRange = attackRange;
    row->sightRange = sightRange;
    row->factor[0] = factor1;
    row->factor[1] = factor2;
    row->factor[2] = factor3;
    row->unitCast = unitCast;
    row->producerCast = producerCast;
    row->icon = icon;
    // A null message becomes an empty string.
    row->message = message ? message : "";
}

void SetBuildingTypeRow(TTechTreeItem* row, const char* name, float rate, uint32_t wood, uint32_t gold,
                        uint32_t stone, uint32_t hitPoints, float factor1, float factor2, float factor3,
                        uint32_t buildingCast, uint32_t icon)
{
    row->name = name;
    row->rate = rate;
    row->wood = wood;
    row->gold = gold;
    row->stone = stone;
    row->hitPoints = hitPoints;
    row->factor[0] = factor1;
    row->factor[1] = factor2;
    row->factor[2] = factor3;
    row->buildingCast = buildingCast;
    row->icon = icon;
}

CStr ReplaceFirstPercentS(const char* text, const char* value)
{
    // Null text gives an empty string; text with no "%s" is copied whole.
    if (!text)
        return CStr("");
    const char* at = std::strstr(text, "%s");
    if (!at)
        return CStr(text);
    size_t head = static_cast<size_t>(at - text);
    // A null value just removes the "%s".
    size_t valueLength = value ? std::strlen(value) : 0;
    size_t tail = std::strlen(at + 2);
    // Example: text "%s ready" with value "Mine" gives head 0, value length 4 and tail 6. The
    // buffer is 11 bytes and the result is "Mine ready".
    char* joined = new char[head + valueLength + tail + 1];
    std::memcpy(joined, text, head);
    if (valueLength)
        std::memcpy(joined + head, value, valueLength);
    // Copying tail + 1 bytes takes the terminator along.
    std::memcpy(joined + head + valueLength, at + 2, tail + 1);
    CStr result(joined);
    delete[] joined;
    return result;
}
