// The player's view of the map: exploration, sight counts, fog levels and attack alerts.
#include "world/C_Player.h"

#include "buildings/C_Building.h"
#include "effects/C_Particles.h"
#include "engine/C_Config.h"
#include "engine/C_Localizer.h"
#include "engine/GlobalFunc.h"
#include "platform/P_System.h"
#include "ui/C_MessageLog.h"
#include "units/C_Unit.h"
#include "world/C_RangeTable.h"

#include <array>
#include "world/C_TechTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Colour of the attack messages and minimap markers.
constexpr uint32_t Red = 0xFF0000;
// Age in ticks within which WasAttackedRecently reports an attack, for every kind of player.
constexpr int32_t RecentAttackWindow = 60000;

// A tick of 0 means "none"; a real tick that happens to be 0 is stored as 1.
uint32_t AlertTick(uint32_t tick)
{
    return tick ? tick : 1;
}

// Adds delta and saturates at 0 and 0xFFFF, e.g. 0 - 1 stays 0 and 65535 + 1 stays 65535, so a
// count never wraps.
void AddCount(uint16_t& count, int delta)
{
    int value = static_cast<int>(count) + delta;
    if (value < 0) value = 0;
    if (value > 0xFFFF) value = 0xFFFF;
    count = static_cast<uint16_t>(value);
}
} // namespace

// Wipes only the rectangle recorded in viewWritten, then resets it, and clears attackAlerts only
// when alertsWritten is set.
void CPlayer::ClearView()
{
    const TViewRect rect = viewWritten;
    if (rect.x0 <= rect.x1 && rect.y0 <= rect.y1)
    {
        // explored holds MapCornerSize corners per column, so a rectangle may reach one past the
        // last block.
        const size_t corners = static_cast<size_t>(rect.y1 - rect.y0 + 1);
        for (int x = rect.x0; x <= rect.x1; x++)
            std::memset(&explored[x * MapCornerSize + rect.y0], 0, corners);
        // The sight grids hold MapMaxSize entries per column, one fewer than the corners, so the
        // rectangle is cut to the last block before they are wiped.
        const int x1 = rect.x1 < MapMaxSize ? rect.x1 : MapMaxSize - 1;
        const int y1 = rect.y1 < MapMaxSize ? rect.y1 : MapMaxSize - 1;
        if (rect.y0 <= y1)
        {
            const size_t bytes = static_cast<size_t>(y1 - rect.y0 + 1) * sizeof(uint16_t);
            for (int x = rect.x0; x <= x1; x++)
            {
                std::memset(&unitSight[x * MapMaxSize + rect.y0], 0, bytes);
                std::memset(&buildingSight[x * MapMaxSize + rect.y0], 0, bytes);
            }
        }
    }
    // An inverted rectangle (x0 above x1), skipped by the test above until a write widens it
    // again.
    viewWritten = TViewRect{MapMaxSize + 1, MapMaxSize + 1, -1, -1};
    if (alertsWritten) std::memset(attackAlerts, 0, sizeof(attackAlerts));
    alertsWritten = false;
#if defined(__SANITIZE_ADDRESS__)
    // Checking builds: a write that did not widen the rectangle leaves something behind.
    auto check = [this](const void* grid, size_t size, const char* name)
    {
        const auto* bytes = static_cast<const uint8_t*>(grid);
        for (size_t i = 0; i < size; i++)
            if (bytes[i])
            {
                std::fprintf(stderr, "ClearView: player %d %s byte %zu written outside its rectangle\n",
                             static_cast<int>(index), name, i);
                std::abort();
            }
    };
    check(explored, sizeof(explored), "explored");
    check(unitSight, sizeof(unitSight), "unitSight");
    check(buildingSight, sizeof(buildingSight), "buildingSight");
    check(attackAlerts, sizeof(attackAlerts), "attackAlerts");
#endif
}

void CPlayer::ExploreAll()
{
    // Every corner becomes 255 and the write is recorded, so ClearView later wipes it.
    std::memset(explored, 255, sizeof(explored));
    MarkViewWritten();
}

namespace
{
// Draws corner (x, y), on the map, at the player's fog level.
void RecolourCorner(const CPlayer& player, int x, int y)
{
    // explored and the map's corner arrays share the MapCornerSize stride.
    const int i = x * MapCornerSize + y;
    TheMap.cornerColour[i] = GlobalFunc::ScaleColor(TheMap.CornerShade[i], player.GetFogOfWarLevel(x, y));
}

// Draws corners x0..x1, y0..y1 (on the map) at the local player's fog level.
void RecolourCorners(const CPlayer& player, int x0, int y0, int x1, int y1)
{
    // Corners run 0..width and 0..height inclusive, one more than the blocks.
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > TheMap.width ? TheMap.width : x1;
    y1 = y1 > TheMap.height ? TheMap.height : y1;
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++)
            RecolourCorner(player, x, y);
}

// The last corner that reads row (or column) n of the grids: the corners past the last block
// read the last block's.
int LastReader(int n, int size)
{
    // GetFogOfWarLevel clamps x and y to the last block, so the corner past it reads that block
    // too; e.g. with size 64, n = 63 gives 64 while n = 10 gives 10.
    return n >= size - 1 ? size : n;
}

// Raises one explored corner, recolouring what its level draws for the local player.
void RaiseCorner(CPlayer& player, int x, int y, int level)
{
    // Corners up to and including width and height are valid.
    if (x < 0 || y < 0 || x > TheMap.width || y > TheMap.height) return;
    const int i = x * MapCornerSize + y;
    // Exploration only rises; an equal or lower level leaves the corner, the written rectangle and
    // the colours unchanged.
    if (player.explored[i] >= level) return;
    player.explored[i] = static_cast<uint8_t>(level);
    player.MarkViewWritten(x, y, x, y);
    if (player.index == LocalPlayerIndex)
        RecolourCorners(player, x, y, LastReader(x, TheMap.width), LastReader(y, TheMap.height));
}

// Whether some unit or building of the player sees block i.
bool Seen(const CPlayer& player, int i)
{
    return (player.unitSight[i] | player.buildingSight[i]) != 0;
}

// Recolours the corners whose fog level reads the seen flag of block (x, y), once it changed.
void RecolourAroundBlock(const CPlayer& player, int x, int y)
{
    // In fog modes 1 and 2 a corner's level reads the seen flags of the neighbouring blocks, so
    // the corners from x - 1 to x + 1 are redrawn.
    RecolourCorners(player, x - 1, y - 1, LastReader(x + 1, TheMap.width), LastReader(y + 1, TheMap.height));
}

// Raises the corners at the blocks of the building standing on (x, y).
void RaiseFootprint(CPlayer& player, int x, int y, int level)
{
    // The whole footprint is explored at the same level, measured from the building's own x and y
    // rather than from the block that was reached.
    CBuilding* building = TheMap.Block(x, y).building;
    if (!building) return;
    const int width = building->GetWidth(), height = building->GetHeight();
    for (int i = 0; i < width; i++)
        for (int j = 0; j < height; j++)
            RaiseCorner(player, building->x + i, building->y + j, level);
}
} // namespace

void CPlayer::ExploreArea(int x, int y, const CRangeTable* table)
{
    // Each table entry gives an offset from (x, y) and the level to raise to.
    if (!table) return;
    const int width = TheMap.width, height = TheMap.height;
    for (int n = 0; n < table->count; n++)
    {
        const TRangeEntry& entry = table->entries[n];
        const int px = x + entry.dx, py = y + entry.dy;
        if (px < 0 || py < 0) continue;
        // Only blocks not yet fully explored look for a building, so a footprint at 255 is not
        // walked again.
        if (px < width && py < height && explored[px * MapCornerSize + py] <= 254)
            RaiseFootprint(*this, px, py, entry.intensity);
        // Corners on the map's far edges (px equal to width or py equal to height) have no block
        // but are still raised.
        if (px <= width && py <= height) RaiseCorner(*this, px, py, entry.intensity);
    }
}

void CPlayer::ExploreRectangle(int x0, int y0, int x1, int y1, int level)
{
    const int width = TheMap.width, height = TheMap.height;
    for (int px = x0 < 0 ? 0 : x0; px <= x1 && px <= width; px++)
        for (int py = y0 < 0 ? 0 : y0; py <= y1 && py <= height; py++)
        {
            if (px < width && py < height && explored[px * MapCornerSize + py] < 255)
                RaiseFootprint(*this, px, py, level);
            RaiseCorner(*this, px, py, level);
        }
}

// Entries are walked from the last one. Unless whole is set, the walk stops at the first entry
// more than 40 distance units nearer than the last. With the last at distance 100, only entries
// from 60 up are recoloured, which relies on the entries rising in distance.
void CPlayer::RefreshFogColours(int x, int y, const CRangeTable* table, bool whole)
{
    if (index != LocalPlayerIndex || !table || table->count <= 0) return;
    const int last = table->entries[table->count - 1].distance;
    for (int n = table->count - 1; n >= 0; n--)
    {
        const TRangeEntry& entry = table->entries[n];
        if (!whole && entry.distance < last - 40) break;
        const int cx = x + entry.dx, cy = y + entry.dy;
        if (cx < 0 || cy < 0 || cx > TheMap.width || cy > TheMap.height) continue;
        RecolourCorner(*this, cx, cy);
    }
}

// Sight that comes to a block or leaves it recolours the corners around it, for the local player
// under the fog; counts that only rise or fall past 1 change nothing drawn.
void CPlayer::AddUnitSight(int x, int y, const CRangeTable* table, int delta)
{
    if (!table) return;
    // Colours are redrawn only when this is the local player and fog of war is on; the counts
    // change for every player.
    const bool drawn = index == LocalPlayerIndex && Config.FogOfWar;
    TViewArea written;
    for (int n = 0; n < table->count; n++)
    {
        const int bx = x + table->entries[n].dx, by = y + table->entries[n].dy;
        if (!TheMap.IsOnMap(bx, by)) continue;
        const int i = bx * MapMaxSize + by;
        // Only a change between seen and unseen redraws, not a count moving, e.g., from 2 to 3.
        const bool was = Seen(*this, i);
        AddCount(unitSight[i], delta);
        if (drawn && Seen(*this, i) != was) RecolourAroundBlock(*this, bx, by);
        written.Add(bx, by);
    }
    // The written area is recorded once, after every entry was added.
    MarkViewWritten(written);
}

// Adds delta to the building sight of every footprint block from x0..x1 by y0..y1 and of a
// surround taken from FalloffRanges[5]. It redraws the blocks whose seen flag changed and records
// the area written.
void CPlayer::AddBuildingSight(int x0, int y0, int x1, int y1, int delta)
{
    const bool drawn = index == LocalPlayerIndex && Config.FogOfWar;
    TViewArea written;
    auto add = [&](int bx, int by)
    {
        if (!TheMap.IsOnMap(bx, by)) return;
        const int i = bx * MapMaxSize + by;
        const bool was = Seen(*this, i);
        AddCount(buildingSight[i], delta);
        if (drawn && Seen(*this, i) != was) RecolourAroundBlock(*this, bx, by);
        written.Add(bx, by);
    };
    for (int bx = x0; bx <= x1; bx++)
        for (int by = y0; by <= y1; by++)
            add(bx, by);
    if (!FalloffRanges)
    {
        MarkViewWritten(written);
        return;
    }
    const CRangeTable& surround = FalloffRanges[5];
    for (int n = 0; n < surround.count; n++)
    {
        const int dx = surround.entries[n].dx, dy = surround.entries[n].dy;
        // The centre entry is skipped: the footprint loop above already counted it.
        if (dx == 0 && dy == 0) continue;
        // Offsets are measured from the nearer footprint edge: negative ones from x0 or y0,
        // positive ones from x1 or y1. For a footprint 10..12, dx = 2 lands on column 14.
        const int sx = dx < 0 ? x0 + dx : x1 + dx;
        const int sy = dy < 0 ? y0 + dy : y1 + dy;
        // An offset of 0 on one axis stands for the whole footprint side, so the entry is applied
        // along every row or column of it.
        if (dx == 0)
            for (int bx = x0; bx <= x1; bx++)
                add(bx, sy);
        else if (dy == 0)
            for (int by = y0; by <= y1; by++)
                add(sx, by);
        else
            add(sx, sy);
    }
    MarkViewWritten(written);
}

// Returns the corner's explored level, halved when its block is unseen. In fog modes 1 and 2 it
// returns halfway between full and halved when a neighbour is unseen: the four straight neighbours
// in mode 1, the diagonal ones too in mode 2. With level 200 the results are 100, 150 and 200.
int CPlayer::GetFogOfWarLevel(int x, int y) const
{
    const int width = TheMap.width, height = TheMap.height;
    // Corners past the last block read the last block's level and sight.
    if (x > width - 1) x = width - 1;
    if (y > height - 1) y = height - 1;
    if (x < 0 || y < 0) return 0;
    const int level = explored[x * MapCornerSize + y];
    if (!Config.FogOfWar) return level;
    auto unseen = [this](int bx, int by)
    {
        const int i = bx * MapMaxSize + by;
        return unitSight[i] == 0 && buildingSight[i] == 0;
    };
    if (unseen(x, y)) return level * 50 / 100;
    const int mode = Config.SpareValue; // fog mode, 2 by default
    if (mode == 0) return level;
    const int half = (level + level * 50 / 100) / 2;
    // Neighbours off the map are skipped, so a map edge never dims a block.
    if ((x > 0 && unseen(x - 1, y)) || (y > 0 && unseen(x, y - 1)) || (x < width - 1 && unseen(x + 1, y)) ||
        (y < height - 1 && unseen(x, y + 1)))
        return half;
    if (mode != 2) return level;
    if (x > 0 && y > 0 && unseen(x - 1, y - 1)) return half;
    if (x > 0 && y < height - 1 && unseen(x - 1, y + 1)) return half;
    if (x < width - 1)
    {
        if (y > 0 && unseen(x + 1, y - 1)) return half;
        if (y < height - 1 && unseen(x + 1, y + 1)) return half;
    }
    return level;
}

namespace
{
// Seen flags of rows from .. to of a block column (1 = some unit or building sees it) at
// seen[y + 1]; the places for rows -1 and height, off the map, are kept seen, so that blocks off
// the map never count as unseen.
void SeenColumn(const uint16_t* units, const uint16_t* buildings, int height, int from, int to, uint8_t* seen)
{
    seen[0] = 1;
    for (int y = from; y <= to; y++)
        seen[y + 1] = (units[y] | buildings[y]) != 0;
    seen[height + 1] = 1;
}

// GetFogOfWarLevel of blocks 0 .. count - 1 of a column from its explored levels and the seen
// flags of its own and its neighbour columns (padded as SeenColumn makes them).
__attribute__((target_clones("avx2", "default"))) void FogColumn(const uint8_t* levels, const uint8_t* left,
                                                                const uint8_t* centre, const uint8_t* right,
                                                                int count, int mode, uint8_t* out)
{
    for (int y = 0; y < count; y++)
    {
        const int level = levels[y];
        // For the levels 0..255 held in explored, level / 2 equals the level * 50 / 100 used in
        // GetFogOfWarLevel.
        const int dim = level / 2;
        const int half = (level + dim) / 2;
        const int c = y + 1;
        // Flags are 0 or 1: a neighbour unseen leaves a 0 in the product.
        const int straight = (left[c] & centre[c - 1] & right[c] & centre[c + 1]) ^ 1;
        const int diagonal = (left[c - 1] & left[c + 1] & right[c - 1] & right[c + 1]) ^ 1;
        // Mode 0 never dims for neighbours, mode 1 only for straight ones, and mode 2 for straight
        // or diagonal ones.
        const int edged = (mode != 0) & (straight | ((mode == 2) & diagonal));
        const int seen = edged ? half : level;
        // An unseen centre is dimmed whatever its neighbours are.
        out[y] = static_cast<uint8_t>(centre[c] ? seen : dim);
    }
}
} // namespace

// Writes GetFogOfWarLevel of rows y0..y1 of column x into out[y0..y1], indexed by absolute row.
// kept caches the seen flags of up to three columns for one row span, so a caller stepping through
// neighbouring columns reuses two of the three.
void CPlayer::GetFogOfWarColumn(int x, int y0, int y1, uint8_t* out, TFogSeenColumns* kept) const
{
    const int width = TheMap.width, height = TheMap.height;
    if (x > width - 1) x = width - 1;
    // Bad arguments or an unusual map height fall back to the per-corner function; rows below 0
    // are left unwritten.
    if (x < 0 || y0 < 0 || y1 < y0 || height < 1 || height > MapMaxSize)
    {
        for (int y = y0; y <= y1; y++)
            if (y >= 0) out[y] = static_cast<uint8_t>(GetFogOfWarLevel(x, y));
        return;
    }
    const uint8_t* levels = &explored[x * MapCornerSize];
    // Corners past the last block row take its level.
    const int last = y1 < height - 1 ? y1 : height - 1;
    if (!Config.FogOfWar)
    {
        for (int y = y0; y <= y1; y++)
            out[y] = levels[y < last ? y : last];
        return;
    }
    static const auto allSeen = [] {
        std::array<uint8_t, MapMaxSize + 2> flags;
        flags.fill(1);
        return flags;
    }();
    // The rows read: y0 - 1 .. last + 1, within the map.
    const int from = y0 > 0 ? y0 - 1 : 0, to = last + 1 < height ? last + 1 : height - 1;
    TFogSeenColumns local;
    TFogSeenColumns& seen = kept ? *kept : local;
    // Flags cached for another row span are useless, so all three places are marked empty.
    if (seen.rowFrom != from || seen.rowTo != to)
    {
        seen.column[0] = seen.column[1] = seen.column[2] = -1;
        seen.rowFrom = from;
        seen.rowTo = to;
    }
    auto flags = [&](int c) {
        // The columns x - 1, x and x + 1 always take three different places, so building one never
        // evicts another needed for the same column.
        const int place = c % 3;
        if (seen.column[place] != c)
        {
            SeenColumn(&unitSight[c * MapMaxSize], &buildingSight[c * MapMaxSize], height, from, to, seen.seen[place]);
            seen.column[place] = c;
        }
        return static_cast<const uint8_t*>(seen.seen[place]);
    };
    const uint8_t* centre = flags(x);
    const uint8_t* left = x > 0 ? flags(x - 1) : allSeen.data();
    const uint8_t* right = x < width - 1 ? flags(x + 1) : allSeen.data();
    // Passing the arrays offset by y0 lines up entry c of each flag array with row y0 + c - 1, as
    // FogColumn expects.
    if (y0 <= last)
        FogColumn(levels + y0, left + y0, centre + y0, right + y0, last - y0 + 1, Config.SpareValue, out + y0);
    // Corners past the last block row go through GetFogOfWarLevel, which clamps them to that row.
    for (int y = last + 1 > y0 ? last + 1 : y0; y <= y1; y++)
        out[y] = static_cast<uint8_t>(GetFogOfWarLevel(x, y));
}

bool CPlayer::IsBlockVisible(int x, int y) const
{
    // The bounds are those of the grids, not of the current map.
    if (x < 0 || y < 0 || x >= MapMaxSize || y >= MapMaxSize) return false;
    // Without fog of war any explored corner counts as visible.
    if (!Config.FogOfWar) return explored[x * MapCornerSize + y] != 0;
    const int i = x * MapMaxSize + y;
    return unitSight[i] > 0 || buildingSight[i] > 0;
}

bool CPlayer::IsBlockExploredAndVisible(int x, int y) const
{
    if (x < 0 || y < 0 || x >= MapMaxSize || y >= MapMaxSize) return false;
    if (explored[x * MapCornerSize + y] == 0) return false;
    const int i = x * MapMaxSize + y;
    return !Config.FogOfWar || unitSight[i] > 0 || buildingSight[i] > 0;
}

namespace
{
// Cell of a block coordinate, clamped into the grid.
int AlertCell(int block)
{
    int cell = block / AlertCellSize;
    return cell < 0 ? 0 : (cell >= AlertGridSize ? AlertGridSize - 1 : cell);
}

// Records an attack in the cell of (bx, by); true when the alarm rings (the cell was quiet).
bool RecordAttack(CPlayer& player, int bx, int by, int32_t window, TAttackAlert** cellOut)
{
    // Sets alertsWritten so that ClearView wipes the grid. Returns true for a never-stamped cell
    // or one older than window. The signed difference stays correct when the tick counter wraps;
    // e.g. with a 60000 window, a cell stamped 10000 ticks ago stays silent.
    const int cx = AlertCell(bx), cy = AlertCell(by);
    TAttackAlert& cell = player.attackAlerts[cx * AlertGridSize + cy];
    player.alertsWritten = true;
    const uint32_t now = plat::GetTickCount();
    *cellOut = &cell;
    return cell.tick == 0 || static_cast<int32_t>(now - cell.tick) > window;
}

// Stamps the cell with now and primes its neighbours half a window back.
void PrimeNeighbours(CPlayer& player, TAttackAlert& cell, int32_t window)
{
    // Copies the cell, with its unit, building and attacker pointers, into the up to eight
    // neighbours. Each copy is stamped half a window back, so a neighbour stays silent for the
    // rest of that half. Only neighbours inside the whole cells given by width / AlertCellSize are
    // primed.
    const uint32_t now = plat::GetTickCount();
    cell.tick = AlertTick(now);
    const int index = static_cast<int>(&cell - player.attackAlerts);
    const int cx = index / AlertGridSize, cy = index % AlertGridSize;
    const int cellsX = TheMap.width / AlertCellSize, cellsY = TheMap.height / AlertCellSize;
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
        {
            const int nx = cx + dx, ny = cy + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= cellsX || ny >= cellsY) continue;
            TAttackAlert& neighbour = player.attackAlerts[nx * AlertGridSize + ny];
            neighbour = cell;
            neighbour.tick = AlertTick(now - static_cast<uint32_t>(window / 2));
        }
}

const char* OwnerName(CUnit* attacker)
{
    // A missing attacker or an owner outside the player range gives an empty name.
    if (!attacker || attacker->owner < 0 || attacker->owner >= PlayerCount) return "";
    return Players[attacker->owner].name.c_str();
}
} // namespace

void CPlayer::OnUnitAttacked(CUnit* unit, CUnit* attacker, bool notify)
{
    if (!unit) return;
    // A dying attacker (a blast's own bomber) is forgotten everywhere already: nothing may hold it.
    if (attacker && !attacker->IsAlive()) attacker = nullptr;
    // Computer players get a 5000-tick window, every other kind 60000.
    const int32_t window = kind == PLAYER_COMPUTER ? 5000 : 60000;
    TAttackAlert* cell = nullptr;
    if (RecordAttack(*this, unit->blockX, unit->blockY, window, &cell))
    {
        // Only the local player sees the message and marker, and only for an attacker of another
        // owner; a null attacker rings the cell silently.
        if (index == LocalPlayerIndex && attacker && attacker->owner != LocalPlayerIndex)
        {
            cell->unit = unit;
            cell->attacker = attacker;
            const char* text = TheLocalizer.GetText("MSG_BEINGATTACKED", true);
            MessageLog.Add(ReplaceFirstPercentS(text, OwnerName(attacker)).c_str(), Red);
            Particles.AddMinimapMarker(unit->blockX, unit->blockY, Red);
        }
        if (notify && kind == PLAYER_COMPUTER && attacker && attacker->owner != index)
            computerAI.OnBeingAttacked(unit, nullptr, attacker);
    }
    // The cell is restamped even when the alarm did not ring, so steady attacks on one area keep
    // it silent.
    PrimeNeighbours(*this, *cell, window);
    // Soldiers are called toward the unit's centre block.
    const int half = unit->GetSize() / 2;
    CallIdleSoldiers(unit->blockX + half, unit->blockY + half, attacker);
}

void CPlayer::CallIdleSoldiers(int x, int y, CUnit* attacker)
{
    // Nothing happens for a missing, dead or friendly attacker.
    if (!attacker || !attacker->IsAlive() || attacker->IsFriendlyTo(index) || !unitList) return;
    for (int i = 0; i < unitCount; i++)
    {
        CUnit* unit = unitList[i];
        // A soldier answers only when placed, military, alive, not standing its ground, without a
        // command or attacker of its own, and standing idle.
        if (unit == attacker || !unit->placed || !unit->IsMilitary() || !unit->IsAlive()) continue;
        if (unit->stance == STANCE_STANDGROUND || unit->command != CMD_NONE || unit->attacker) continue;
        if (unit->animation != ANIM_STAND) continue;
        const int half = unit->GetSize() / 2;
        // DistanceX10 is scaled by 10, so 57 becomes 5 blocks and is compared with the sight range
        // in blocks.
        if (DistanceX10(unit->blockX + half, unit->blockY + half, x, y) / 10 > unit->GetSightRange()) continue;
        unit->onAttacked(attacker, nullptr);
    }
}

void CPlayer::OnBuildingAttacked(CBuilding* building, CUnit* attacker, bool notify)
{
    if (!building) return;
    if (attacker && !attacker->IsAlive()) attacker = nullptr;
    const int32_t window = kind == PLAYER_COMPUTER ? 5000 : 60000;
    // The alert cell and the call to soldiers use the footprint's centre block.
    const int cx = building->x + building->GetWidth() / 2, cy = building->y + building->GetHeight() / 2;
    TAttackAlert* cell = nullptr;
    if (RecordAttack(*this, cx, cy, window, &cell))
    {
        if (index == LocalPlayerIndex && attacker && attacker->owner != LocalPlayerIndex)
        {
            cell->building = building;
            cell->attacker = attacker;
            const char* text = TheLocalizer.GetText("MSG_BEINGATTACKED", true);
            MessageLog.Add(ReplaceFirstPercentS(text, OwnerName(attacker)).c_str(), Red);
            Particles.AddMinimapMarker(cx, cy, Red);
        }
        if (notify && kind == PLAYER_COMPUTER && attacker && attacker->owner != index)
            computerAI.OnBeingAttacked(nullptr, building, attacker);
    }
    PrimeNeighbours(*this, *cell, window);
    CallIdleSoldiers(cx, cy, attacker);
}

bool CPlayer::WasAttackedRecently(int x, int y) const
{
    if (x < 0 || y < 0 || x >= MapMaxSize || y >= MapMaxSize) return false;
    // The cell is indexed directly rather than through AlertCell.
    const uint32_t tick = attackAlerts[(x / AlertCellSize) * AlertGridSize + y / AlertCellSize].tick;
    if (tick == 0) return false;
    return static_cast<int32_t>(plat::GetTickCount() - tick) <= RecentAttackWindow;
}

// Attackers are stored in their victims' cells, so every player's cells are searched.
void CPlayer::ClearAlertsOf(const void* object)
{
    if (!object) return;
    auto clear = [object](CPlayer& player)
    {
        for (TAttackAlert& cell : player.attackAlerts)
        {
            // A match on the unit or the attacker clears both and the tick.
            if (cell.unit == object || cell.attacker == object)
            {
                cell.unit = nullptr;
                cell.attacker = nullptr;
                cell.tick = 0;
            }
            // A match on the building clears it and the tick but leaves any unit or attacker in
            // place.
            if (cell.building == object)
            {
                cell.building = nullptr;
                cell.tick = 0;
            }
        }
    };
    bool listed = false;
    for (CPlayer& player : Players)
    {
        clear(player);
        // When this player is not among Players, it is cleared after the loop as well.
        listed = listed || &player == this;
    }
    if (!listed) clear(*this);
}
