/*
 * Fills the hundred-row type table. Rows below 25 hold unit types, 25 to 38 building types and 39
 * to 99 technologies, each written by its row setter with names and messages fetched from the
 * localizer. Building the table also numbers every row and resets each player's technology
 * records, which point at the technology rows. A technology with techId t sits at row
 * FirstTechnologyRow + t, so techId 0 is row 39 and techId 60 is row 99. The producer cast of a
 * unit or technology row matches the building cast of the building row that makes it.
 */
#include "world/C_TechTree.h"

#include "engine/C_Localizer.h"
#include "world/C_Player.h"

TTechTreeItem* TechTreeItems = nullptr;

namespace
{
// Looks up a locale key; the row stores the returned pointer as its name without owning it.
const char* Text(const char* key) { return TheLocalizer.GetText(key, true); }

// Writes the row fields only; BuildTechnologyTree sets index after this returns.
void FillRows(TTechTreeItem* rows)
{
    // Units: name, rate, wood, gold, stone, hp, attack, range, sight, factors, unit cast, built in, icon
    SetUnitTypeRow(&rows[0], Text("UN_WORKER"), 0.5f, 40, 0, 0, 30, 0, 1, 6,
                   1.0f, 1.0f, 1.0f, 1, 11, 27, Text("UN_MSG_WORKER"));
    // A unit row's producer cast is the building cast that trains it: the worker's 11 belongs to
    // the keep and stronghold, the warrior's 2 to the barracks.
    SetUnitTypeRow(&rows[1], Text("UN_WARRIOR"), 0.3f, 50, 0, 0, 50, 8, 1, 8,
                   1.0f, 1.0f, 1.0f, 2, 2, 28, Text("UN_MSG_WARRIOR"));
    // Unit cast 3 is the cast ApplyTechnologyUpgrades refreshes after range and crossbow research.
    SetUnitTypeRow(&rows[2], Text("UN_ARCHER"), 0.3f, 30, 20, 0, 40, 5, 8, 10,
                   2.0f, 1.0f, 1.0f, 3, 2, 29, Text("UN_MSG_ARCHER"));
    // Trained at building cast 6, the tower row's cast, with zero attack, range, sight and factors
    // in this row.
    SetUnitTypeRow(&rows[3], Text("UN_TOWERARCHER"), 0.3f, 50, 30, 0, 40, 0, 0, 0,
                   0.0f, 0.0f, 0.0f, 8, 6, 30, Text("UN_MSG_TOWERARCHER"));
    // Unit cast 4 has its sight refreshed after TC_CAT_RANGE; it is trained at cast 1, the castle.
    SetUnitTypeRow(&rows[4], Text("UN_CATAPULT"), 0.08f, 250, 80, 0, 70, 30, 14, 16,
                   1.0f, 0.8f, 1.0f, 4, 1, 31, Text("UN_MSG_CATAPULT"));
    SetUnitTypeRow(&rows[5], Text("UN_LIGHTCAVALRY"), 0.2f, 80, 50, 0, 65, 14, 1, 11,
                   1.0f, 1.0f, 1.0f, 6, 2, 33, Text("UN_MSG_LIGHTCAVALRY"));
    // Transport ships (unit cast 7) and war galleys (cast 11) both get the ship speed and ship
    // range upgrades, and both are built at the docks, cast 13.
    SetUnitTypeRow(&rows[6], Text("UN_TRANSPORTSHIP"), 0.1f, 300, 0, 0, 120, 0, 1, 12,
                   1.0f, 0.9f, 1.0f, 7, 13, 34, Text("UN_MSG_TRANSPORTSHIP"));
    // Costs gold only and is trained at the monastery, cast 8.
    SetUnitTypeRow(&rows[7], Text("UN_PRIEST"), 0.2f, 0, 200, 0, 30, 3, 12, 14,
                   1.0f, 1.0f, 1.0f, 5, 8, 32, Text("UN_MSG_PRIEST"));
    SetUnitTypeRow(&rows[8], Text("UN_CROSSBOWMAN"), 0.25f, 60, 50, 0, 50, 6, 9, 10,
                   1.6f, 0.7f, 1.0f, 9, 2, 35, Text("UN_MSG_CROSSBOWMAN"));
    SetUnitTypeRow(&rows[9], Text("UN_KNIGHT"), 0.15f, 70, 90, 0, 70, 18, 1, 10,
                   0.8f, 0.3f, 1.0f, 10, 2, 36, Text("UN_MSG_KNIGHT"));
    SetUnitTypeRow(&rows[10], Text("UN_WARGALLEY"), 0.08f, 300, 50, 0, 400, 35, 14, 16,
                   1.0f, 0.7f, 1.0f, 11, 13, 37, Text("UN_MSG_WARGALLEY"));
    // The setter triples hit points when UnitHealthMultiply is on, so this row's 20 becomes 60.
    SetUnitTypeRow(&rows[11], Text("UN_DEMOLISHMAN"), 0.1f, 200, 100, 0, 20, 300, 1, 8,
                   1.0f, 1.0f, 1.0f, 12, 1, 38, Text("UN_MSG_DEMOLISHMAN"));
    SetUnitTypeRow(&rows[12], Text("UN_HEAVYCAVALRY"), 0.15f, 90, 120, 0, 80, 28, 1, 12,
                   0.8f, 0.6f, 1.0f, 13, 2, 39, Text("UN_MSG_HEAVYCAVALRY"));
    // Rows 13 to 15 use literal names and messages instead of locale keys. Their producer cast is
    // 0, so no building makes them.
    SetUnitTypeRow(&rows[13], "Tezko", 0.1f, 200, 100, 0, 8000, 250, 14, 16,
                   0.0f, 0.0f, 0.0f, 30, 0, 40, "-- Tezko created --");
    SetUnitTypeRow(&rows[14], "Brutok", 0.1f, 200, 100, 0, 8000, 40, 14, 16,
                   0.0f, 0.0f, 0.0f, 31, 0, 41, "-- Brutok created --");
    SetUnitTypeRow(&rows[15], "Varlock", 0.1f, 200, 100, 0, 8000, 40, 14, 16,
                   0.0f, 0.0f, 0.0f, 32, 0, 42, "-- Varlock created --");
    // The king and settler rows have no cost, rate 0 and producer cast 0.
    SetUnitTypeRow(&rows[16], Text("UN_KING"), 0.0f, 0, 0, 0, 60, 0, 1, 8,
                   1.0f, 1.0f, 1.0f, 33, 0, 43, Text("UN_MSG_KING"));
    SetUnitTypeRow(&rows[18], Text("UN_SETTLER"), 0.0f, 0, 0, 0, 120, 0, 1, 8,
                   1.0f, 1.0f, 1.0f, 34, 0, 45, Text("UN_MSG_SETTLER"));
    // Hero cavalry also has producer cast 0.
    SetUnitTypeRow(&rows[21], Text("UN_HEROCAVALRY"), 0.15f, 90, 120, 0, 120, 30, 1, 12,
                   0.7f, 0.6f, 1.0f, 35, 0, 48, Text("UN_MSG_HEROCAVALRY"));
    // Giant, demon and undead are made at cast 15, the dark altar's building cast.
    SetUnitTypeRow(&rows[22], Text("UN_GIANT"), 0.2f, 400, 300, 0, 300, 32, 1, 8,
                   0.8f, 0.9f, 1.0f, 20, 15, 49, Text("UN_MSG_GIANT"));
    SetUnitTypeRow(&rows[23], Text("UN_DEMON"), 0.2f, 100, 800, 0, 50, 30, 12, 14,
                   1.0f, 1.0f, 1.0f, 21, 15, 50, Text("UN_MSG_DEMON"));
    SetUnitTypeRow(&rows[24], Text("UN_UNDEAD"), 0.2f, 200, 100, 0, 40, 10, 1, 7,
                   0.8f, 0.6f, 1.0f, 22, 15, 51, Text("UN_MSG_UNDEAD"));
    // Buildings: name, rate, wood, gold, stone, hp, factors, building cast, icon
    SetBuildingTypeRow(&rows[25], Text("BD_HOUSE"), 3.0f, 60, 0, 0, 400, 0.4f, 0.2f,
                       1.0f, 5, 53);
    SetBuildingTypeRow(&rows[26], Text("BD_WAREHOUSE"), 6.0f, 50, 0, 0, 300, 0.4f, 0.2f,
                       1.0f, 7, 57);
    // Building rows set no attack, range or sight. Their cast indexes the player's per-cast
    // building counts in the availability checks.
    SetBuildingTypeRow(&rows[27], Text("BD_BARRACKS"), 0.8f, 200, 0, 200, 1200, 0.4f, 0.2f,
                       1.0f, 2, 54);
    SetBuildingTypeRow(&rows[28], Text("BD_BLACKSMITH"), 1.2f, 300, 0, 100, 1000, 0.4f, 0.2f,
                       1.0f, 4, 58);
    // The tower, cast 6, is also the building whose archers get refreshed sight after archer range
    // research.
    SetBuildingTypeRow(&rows[29], Text("BD_TOWER"), 1.8f, 50, 30, 160, 1000, 0.2f, 0.1f,
                       1.0f, 6, 56);
    // At rate 12.0 the wall passes 100 after 9 ticks (108).
    SetBuildingTypeRow(&rows[30], Text("BD_WALL"), 12.0f, 0, 0, 5, 1200, 0.2f, 0.1f,
                       1.0f, 9, 62);
    SetBuildingTypeRow(&rows[31], Text("BD_CASTLE"), 0.5f, 600, 0, 800, 2000, 0.2f, 0.1f,
                       1.0f, 1, 52);
    SetBuildingTypeRow(&rows[32], Text("BD_MONASTERY"), 1.6f, 200, 0, 300, 800, 0.4f, 0.2f,
                       1.0f, 8, 59);
    SetBuildingTypeRow(&rows[33], Text("BD_TRAP"), 12.0f, 50, 0, 0, 5, 1.0f, 1.0f,
                       1.0f, 12, 63);
    SetBuildingTypeRow(&rows[34], Text("BD_DOCKS"), 1.4f, 500, 0, 0, 800, 0.4f, 0.2f,
                       1.0f, 13, 64);
    // The keep and stronghold share building cast 11, which is the producer cast of the worker and
    // of techIds 0 to 10.
    SetBuildingTypeRow(&rows[35], Text("BD_KEEP"), 0.6f, 600, 0, 0, 1200, 0.4f, 0.2f,
                       1.0f, 11, 60);
    SetBuildingTypeRow(&rows[36], Text("BD_STRONGHOLD"), 0.5f, 400, 0, 600, 1600, 0.2f, 0.1f,
                       1.0f, 11, 61);
    SetBuildingTypeRow(&rows[37], Text("BD_ALCHEMY"), 0.7f, 400, 500, 600, 1200, 0.4f, 0.2f,
                       1.0f, 3, 55);
    SetBuildingTypeRow(&rows[38], Text("BD_DARKALTAR"), 0.4f, 800, 500, 1000, 1600, 0.6f, 0.2f,
                       1.0f, 15, 65);
    // Technologies: name, rate, wood, gold, stone, id, researched in, icon
    SetTechnologyRow(&rows[39], Text("TC_HARVEST_WOOD_1"), 0.5f, 100, 0, 0, 0, 11, 116);
    // techId follows the row: row r holds techId r - 39, which is how ResetTechnologies finds each
    // technology's row. Producer cast 11 puts techIds 0 to 10 in the keep.
    SetTechnologyRow(&rows[40], Text("TC_HARVEST_WOOD_2"), 0.3f, 200, 0, 0, 1, 11, 117);
    SetTechnologyRow(&rows[41], Text("TC_HARVEST_WOOD_3"), 0.1f, 500, 100, 0, 2, 11, 118);
    SetTechnologyRow(&rows[42], Text("TC_MINE_1"), 0.4f, 200, 0, 50, 3, 11, 119);
    SetTechnologyRow(&rows[43], Text("TC_MINE_2"), 0.3f, 400, 100, 50, 4, 11, 120);
    SetTechnologyRow(&rows[44], Text("TC_CARRY_1"), 0.5f, 100, 0, 0, 5, 11, 121);
    SetTechnologyRow(&rows[45], Text("TC_CARRY_2"), 0.3f, 200, 0, 0, 6, 11, 122);
    SetTechnologyRow(&rows[46], Text("TC_CARRY_3"), 0.1f, 400, 100, 0, 7, 11, 123);
    // TC_TRONGHOLD, techId 8, is a prerequisite of most technologies in the dependency table.
    SetTechnologyRow(&rows[47], Text("TC_TRONGHOLD"), 0.05f, 1000, 1000, 1500, 8, 11, 124);
    SetTechnologyRow(&rows[48], Text("TC_BUILDSPD_1"), 0.3f, 200, 0, 0, 9, 11, 125);
    SetTechnologyRow(&rows[49], Text("TC_BUILDSPD_2"), 0.2f, 300, 100, 50, 10, 11, 126);
    // Cast 4 puts techIds 11 to 29 at the blacksmith; the groups of three are tiered through the
    // dependency table.
    SetTechnologyRow(&rows[50], Text("TC_ATTACK_C_1"), 0.3f, 200, 0, 0, 11, 4, 127);
    SetTechnologyRow(&rows[51], Text("TC_ATTACK_C_2"), 0.1f, 100, 200, 0, 12, 4, 128);
    SetTechnologyRow(&rows[52], Text("TC_ATTACK_C_3"), 0.05f, 0, 600, 0, 13, 4, 129);
    SetTechnologyRow(&rows[53], Text("TC_DEFENSE_C_1"), 0.3f, 200, 0, 0, 14, 4, 130);
    SetTechnologyRow(&rows[54], Text("TC_DEFENSE_C_2"), 0.1f, 0, 500, 0, 15, 4, 131);
    SetTechnologyRow(&rows[55], Text("TC_DEFENSE_C_3"), 0.05f, 0, 800, 0, 16, 4, 132);
    SetTechnologyRow(&rows[56], Text("TC_DEFENSE_R_1"), 0.2f, 200, 0, 0, 17, 4, 133);
    SetTechnologyRow(&rows[57], Text("TC_DEFENSE_R_2"), 0.1f, 0, 300, 0, 18, 4, 134);
    SetTechnologyRow(&rows[58], Text("TC_DEFENSE_R_3"), 0.05f, 0, 800, 0, 19, 4, 135);
    SetTechnologyRow(&rows[59], Text("TC_ATTACK_R_1"), 0.2f, 200, 0, 0, 20, 4, 136);
    SetTechnologyRow(&rows[60], Text("TC_ATTACK_R_2"), 0.1f, 0, 300, 0, 21, 4, 137);
    SetTechnologyRow(&rows[61], Text("TC_ATTACK_R_3"), 0.05f, 0, 500, 0, 22, 4, 138);
    SetTechnologyRow(&rows[62], Text("TC_RANGE_1"), 0.2f, 200, 0, 0, 23, 4, 139);
    SetTechnologyRow(&rows[63], Text("TC_RANGE_2"), 0.1f, 0, 300, 0, 24, 4, 140);
    SetTechnologyRow(&rows[64], Text("TC_RANGE_3"), 0.05f, 0, 500, 0, 25, 4, 141);
    SetTechnologyRow(&rows[65], Text("TC_ATTACK_M_1"), 0.2f, 200, 0, 0, 26, 4, 142);
    SetTechnologyRow(&rows[66], Text("TC_ATTACK_M_2"), 0.1f, 0, 300, 0, 27, 4, 143);
    SetTechnologyRow(&rows[67], Text("TC_ATTACK_M_3"), 0.05f, 0, 500, 0, 28, 4, 144);
    // techId 29 is the extra prerequisite of each third tier.
    SetTechnologyRow(&rows[68], Text("TC_IRONWORK"), 0.05f, 200, 1000, 0, 29, 4, 145);
    // Cast 2, the barracks, researches techIds 30 and 31.
    SetTechnologyRow(&rows[69], Text("TC_HORSERIDE"), 0.2f, 200, 300, 0, 30, 2, 146);
    SetTechnologyRow(&rows[70], Text("TC_CROSSBOW"), 0.2f, 300, 500, 0, 31, 2, 147);
    // Cast 13, the docks, researches techIds 32 to 38.
    SetTechnologyRow(&rows[71], Text("TC_WARGALLEY"), 0.2f, 0, 300, 0, 32, 13, 148);
    SetTechnologyRow(&rows[72], Text("TC_SHIPSPD_1"), 0.1f, 0, 600, 0, 33, 13, 149);
    SetTechnologyRow(&rows[73], Text("TC_SHIPSPD_2"), 0.05f, 300, 500, 0, 34, 13, 150);
    SetTechnologyRow(&rows[74], Text("TC_SHIP_ATT_1"), 0.5f, 100, 800, 0, 35, 13, 151);
    // At rate 0.02, about 5000 ticks are needed to reach 100.
    SetTechnologyRow(&rows[75], Text("TC_SHIP_ATT_2"), 0.02f, 500, 2000, 0, 36, 13, 152);
    SetTechnologyRow(&rows[76], Text("TC_SHIP_RNG_1"), 0.1f, 0, 1200, 0, 37, 13, 153);
    SetTechnologyRow(&rows[77], Text("TC_SHIP_RNG_2"), 0.05f, 0, 2500, 0, 38, 13, 154);
    // Cast 1, the castle, researches techIds 39 to 48.
    SetTechnologyRow(&rows[78], Text("TC_MACINE_D_1"), 0.3f, 400, 0, 0, 39, 1, 155);
    SetTechnologyRow(&rows[79], Text("TC_MACINE_D_2"), 0.1f, 800, 200, 0, 40, 1, 156);
    SetTechnologyRow(&rows[80], Text("TC_MACINE_D_3"), 0.05f, 500, 800, 0, 41, 1, 157);
    SetTechnologyRow(&rows[81], Text("TC_CAT_ATT_1"), 0.1f, 100, 1000, 0, 42, 1, 158);
    SetTechnologyRow(&rows[82], Text("TC_CAT_ATT_2"), 0.05f, 500, 2000, 0, 43, 1, 159);
    SetTechnologyRow(&rows[83], Text("TC_MERC_FORCE"), 0.2f, 0, 1000, 0, 44, 1, 160);
    SetTechnologyRow(&rows[84], Text("TC_CAT_RANGE"), 0.2f, 0, 700, 0, 45, 1, 161);
    SetTechnologyRow(&rows[85], Text("TC_BUILD_D_1"), 0.2f, 0, 500, 200, 46, 1, 162);
    SetTechnologyRow(&rows[86], Text("TC_BUILD_D_2"), 0.1f, 0, 800, 300, 47, 1, 163);
    SetTechnologyRow(&rows[87], Text("TC_FF_WALL"), 0.2f, 0, 100, 600, 48, 1, 164);
    // Cast 8, the monastery, researches techIds 49 to 52.
    SetTechnologyRow(&rows[88], Text("TC_PRIEST_DEF"), 0.3f, 0, 500, 0, 49, 8, 165);
    SetTechnologyRow(&rows[89], Text("TC_PRIEST_ATT_1"), 0.2f, 0, 600, 0, 50, 8, 166);
    SetTechnologyRow(&rows[90], Text("TC_AO_GOD"), 0.02f, 0, 2000, 0, 51, 8, 167);
    SetTechnologyRow(&rows[91], Text("TC_RAIN_HELL"), 0.1f, 0, 2000, 0, 52, 8, 168);
    // Cast 3, the alchemy building, researches techIds 53 to 60.
    SetTechnologyRow(&rows[92], Text("TC_ADV_BUILD"), 0.1f, 500, 800, 200, 53, 3, 169);
    SetTechnologyRow(&rows[93], Text("TC_PYRO"), 0.2f, 0, 800, 0, 54, 3, 170);
    SetTechnologyRow(&rows[94], Text("TC_EXPLSIVE"), 0.05f, 0, 1200, 0, 55, 3, 171);
    SetTechnologyRow(&rows[95], Text("TC_BALLISTIC"), 0.1f, 0, 600, 0, 56, 3, 172);
    SetTechnologyRow(&rows[96], Text("TC_CURVESHOT"), 0.1f, 200, 800, 0, 57, 3, 173);
    SetTechnologyRow(&rows[97], Text("TC_FLAMEARROW"), 0.1f, 500, 1500, 0, 58, 3, 174);
    SetTechnologyRow(&rows[98], Text("TC_HIDEOUT"), 0.2f, 0, 1000, 0, 59, 3, 175);
    SetTechnologyRow(&rows[99], Text("TC_BLOODBATH"), 0.1f, 0, 1500, 0, 60, 3, 176);
}
} // namespace

// Fills only the fields a technology uses; hit points, attack, ranges and the other casts keep the
// values the row already had.
void SetTechnologyRow(TTechTreeItem* row, const char* name, float rate, uint32_t wood, uint32_t gold,
                      uint32_t stone, int32_t techId, uint32_t producerCast, uint32_t icon)
{
    row->name = name;
    row->rate = rate;
    row->wood = wood;
    row->gold = gold;
    row->stone = stone;
    row->techId = techId;
    row->producerCast = producerCast;
    row->icon = icon;
    // The locale text is a template, never a format: only its first "%s" takes the name.
    row->message = ReplaceFirstPercentS(Text("TC_TECHNOLOGY_RESEARCHED"), name);
}

// Does nothing until the table is allocated. Rows are numbered after filling and the change
// counter is bumped. Players are reset last, because ResetTechnologies points each record at a row
// and enables every technology.
void BuildTechnologyTree()
{
    if (!TechTreeItems)
        return;
    FillRows(TechTreeItems);
    // index mirrors the row position, 0 to 99.
    for (int i = 0; i < TechTreeRowCount; i++)
        TechTreeItems[i].index = static_cast<uint32_t>(i);
    // Adds one on every rebuild.
    TechnologyChanges++;
    // Each player's records get that player's slot as owner, the value StartResearch and
    // UpdateResearch compare with the researching building's owner.
    for (int i = 0; i < PlayerCount; i++)
        Players[i].ResetTechnologies(i);
}
