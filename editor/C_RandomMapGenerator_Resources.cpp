// Resources, cleared routes between players and to their sites, and the trees.
#include "editor/C_RandomMapGenerator.h"

#include "buildings/C_Building.h"
#include "editor/C_EditorPanel.h"
#include "engine/C_Config.h"
#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"
#include "units/C_Unit.h"
#include "world/C_GameMap.h"
#include "world/C_PathFinder.h"
#include "world/C_Player.h"
#include "world/C_RangeTable.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Decides where trees may grow, clears tree-free corridors and places every resource on the map.
// PlaceResourcesAndRoutes fills each block's treeDensity from what already stands on the map, then
// lowers it along paths between players, across bridges, around everything the players see and in
// random clearings. It then places each player's gold mine and rock groups.
// PlantExtraResourcesAndTrees adds shared gold sites and then turns densities into trees using a
// noise field and the theme preset's tree casts. Clearing only ever lowers treeDensity, so all
// clearing must happen before the trees are planted. Routes start from each player's first unit,
// so the players' units must already be placed.
constexpr int RouteBufferSize = 65536;
// Resource kind codes passed to CreateBuilding and AddResource.
constexpr int ResourceTree = 2;
constexpr int ResourceRock = 3;
constexpr int ResourceGold = 4;
constexpr const char* Source = "C_RandomMapGenerator_Resources";
} // namespace

// Density is only ever lowered, never raised, so overlapping clearings keep the lowest value;
// blocks off the map are ignored. With radius 0 or no range tables, only the centre block is
// cleared. Otherwise the disc at index min(radius, RangeDiscCount) - 1 is used.
void CRandomMapGenerator::ClearTrees(int x, int y, int radius)
{
    auto lower = [&](int bx, int by, int v) {
        if (bx < 0 || by < 0 || bx >= params.width || by >= params.height)
            return;
        int32_t& density = Block(bx, by).treeDensity;
        density = std::min(density, v);
    };
    if (radius <= 0 || !RangeDiscs)
    {
        lower(x, y, 0);
        return;
    }
    const CRangeTable& disc = RangeDiscs[std::min(radius, RangeDiscCount) - 1];
    for (int e = 0; e < disc.count; ++e)
    {
        const TRangeEntry& entry = disc.entries[e];
        // 40 from 0.75 r outward (tenths: 7.5 r), else 0.
        lower(x + entry.dx, y + entry.dy, entry.distance * 2 >= 15 * radius ? 40 : 0);
    }
}

// Finds a path from the unit's block toward the goal and clears trees of radius base +
// RandomInt(range) at every block along it. The path finder writes step directions into a 64 KiB
// buffer and the block where the path ended into end. The goal counts as reached when that end
// lies within a DistanceX10 of 100 of it. A path that stops short still gets cleared but returns
// false, which lets callers retry from the other side.
bool CRandomMapGenerator::ClearRoute(int player, CUnit* from, int goalX, int goalY, int base, int range)
{
    if (!from)
    {
        // No unit was placed for the player: its routes are skipped.
        LogAssert("#DEBUG: Cannot find route to enemy player", __LINE__, Source);
        return false;
    }
    std::unique_ptr<uint8_t[]> steps(new uint8_t[RouteBufferSize]);
    ThePathFinder.SetUnit(player, from);
    int end[2] = {from->blockX, from->blockY};
    const int count = ThePathFinder.FindPath(from->blockX, from->blockY, goalX, goalY, 1, 1, 0, 0, nullptr, nullptr, 0,
                                             0, TPathDirections(steps.get(), RouteBufferSize), end);
    const bool reached = DistanceX10(end[0], end[1], goalX, goalY) < 101;
    // Only when there is no step at all and the end is still far away does nothing get cleared.
    if (count <= 0 && !reached)
    {
        LogAssert("#DEBUG: Cannot find route to enemy player", __LINE__, Source);
        return false;
    }
    int x = end[0], y = end[1];
    ClearTrees(x, y, base + RandomInt(range));
    // The step count is capped at the buffer size so a longer reported path cannot read past the
    // buffer.
    for (int k = 0; k < std::min(count, RouteBufferSize); ++k)
    {
        // Each step's direction is subtracted, so the walk runs from the path's end back toward
        // the unit.
        x -= PathDirectionX[steps[k]];
        y -= PathDirectionY[steps[k]];
        ClearTrees(x, y, base + RandomInt(range));
    }
    return reached;
}

// A probe building of the resource kind is created only to learn the footprint and test spots with
// CanPlace. It is freed before the real resource is added through AddResource. Spots are centred
// on (x, y) by subtracting half the footprint. The search stops at the first spot CanPlace
// accepts, and sx and sy keep that spot.
CBuilding* CRandomMapGenerator::PlaceResourceSite(int player, int resourceKind, int amount, int x, int y, bool route,
                                                  const char* noPlaceMessage, const char* noProbeMessage)
{
    CPlayer& owner = Players[player];
    std::unique_ptr<CBuilding> probe(owner.CreateBuilding(10, resourceKind, 0, 0));
    if (!probe)
    {
        LogAssert(noProbeMessage, __LINE__, Source);
        return nullptr;
    }
    const int w = probe->GetWidth(), h = probe->GetHeight();
    const CRangeTable* disc = RangeDiscs ? &RangeDiscs[RangeDiscCount - 1] : nullptr;
    bool found = false;
    int sx = 0, sy = 0;
    for (int e = 0; disc && e < disc->count && !found; ++e)
    {
        sx = x + disc->entries[e].dx - w / 2;
        sy = y + disc->entries[e].dy - h / 2;
        if (sx < 0 || sy < 0 || sx + w > params.width || sy + h > params.height)
            continue;
        // Only gold needs shore above 6 at its middle; rock may sit closer to water.
        if ((resourceKind == ResourceGold && Block(sx + w / 2, sy + h / 2).shore <= 6) || !IsFootprintFree(sx, sy, w, h))
            continue;
        probe->x = sx;
        probe->y = sy;
        found = probe->CanPlace(LocalPlayerIndex + 1, 1, false, true);
    }
    probe.reset();
    if (!found)
    {
        LogAssert(noPlaceMessage, __LINE__, Source);
        return nullptr;
    }
    CBuilding* resource = owner.AddResource(resourceKind, sx, sy, amount, 0);
    // Only gold is levelled and, when asked, joined to the owner's first unit by a narrow route
    // (base 2, range 3).
    if (resource && resourceKind == ResourceGold)
    {
        // The amount the map file keeps, as the map reader sets it.
        resource->SetResourceAmount(amount);
        CEditorPanel::LevelGround(sx, sy, w, h);
        if (route)
            ClearRoute(player, FirstUnit(player), sx + w / 2, sy + h / 2, 2, 3);
    }
    return resource;
}

void CRandomMapGenerator::PlaceResourcesAndRoutes()
{
    // Starts every block at density 100, then caps it: 0 if anything stands on it, 10 if the AI
    // tilt map marks it, and 50 if any active player's unit sight covers it.
    const int w = params.width, h = params.height;
    // Tree density: nothing on taken, tilted, watched or wet blocks.
    const int wet = std::max(themePreset.largestCoast, 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            const TMapBlock& block = TheMap.Block(x, y);
            int density = 100;
            if (block.building || block.unit || block.decorationObject != NoDecorationObject)
                density = 0;
            if (TheMap.AITiltMap[x * MapMaxSize + y] != 0)
                density = std::min(density, 10);
            for (int p = 0; p < params.players; ++p)
                if (Players[p].unitSight[x * MapMaxSize + y] != 0)
                    density = std::min(density, 50);
            // For example, with largestCoast 3 a land block at shore 2 gets no trees. Without a
            // loaded preset the limit is 1, so only water (shore 0 or below) stays bare.
            if (Block(x, y).shore < (presetLoaded ? wet : 1))
                density = 0;
            Block(x, y).treeDensity = density;
        }

    // Paths between the players.
    bool joined[8][8] = {};
    // Players without connection points are joined to their one or two nearest unjoined neighbours
    // by start distance; stable_sort keeps the lower index first on ties. Players with connection
    // points, such as island or river maps, clear a route to each of their points instead.
    for (int i = 0; i < params.players; ++i)
    {
        CUnit* first = FirstUnit(i);
        if (playerRecords[i].connectionCount == 0)
        {
            std::vector<std::pair<int, int>> others;
            for (int j = 0; j < params.players; ++j)
                if (j != i && !joined[i][j])
                    others.emplace_back(DistanceX10(starts[i].x, starts[i].y, starts[j].x, starts[j].y), j);
            std::stable_sort(others.begin(), others.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Clamped to the number of candidates: once all pairs are joined, a player may get no
            // new route.
            const int wanted = std::min(RandomInt(2) + 1, static_cast<int>(others.size()));
            for (int k = 0; k < wanted; ++k)
            {
                const int j = others[k].second;
                // No unit or no way from here: try it the other way round.
                if (!ClearRoute(i, first, starts[j].x, starts[j].y, 3, 6))
                    ClearRoute(j, FirstUnit(j), starts[i].x, starts[i].y, 3, 6);
                // The pair is marked joined even if both directions failed, so it is never
                // retried.
                joined[i][j] = joined[j][i] = true;
            }
        }
        else
            for (int k = 0; k < playerRecords[i].connectionCount; ++k)
            {
                const TRandomMapPoint& point = playerRecords[i].connections[k];
                if (!ClearRoute(i, first, point.x, point.y, 3, 6))
                    LogAssert("#DEBUG: Invalid player connection point", __LINE__, Source);
            }
    }
    // Across each bridge once.
    for (const TRandomMapBridge& bridge : bridges)
    {
        // The owner is the last player with a connection point at the bridge's start, or player 0
        // if none has one. A temporary unit standing at that start serves as the path's origin.
        int owner = 0;
        for (int p = 0; p < params.players; ++p)
            for (int k = 0; k < playerRecords[p].connectionCount; ++k)
                if (playerRecords[p].connections[k].x == bridge.start.x &&
                    playerRecords[p].connections[k].y == bridge.start.y)
                    owner = p;
        CUnit probe(bridge.start.x, bridge.start.y, owner);
        if (!ClearRoute(owner, &probe, bridge.end.x, bridge.end.y, 3, 6))
            LogAssert("#DEBUG: Invalid player connection point", __LINE__, Source);
    }

    // Open ground around what the players see.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            for (int p = 0; p < params.players; ++p)
                if (Players[p].unitSight[x * MapMaxSize + y] != 0 || Players[p].buildingSight[x * MapMaxSize + y] != 0)
                {
                    // A radius of 7 + RandomInt(4) is cleared around each block seen by any
                    // player's units or buildings; break stops a block shared by several players
                    // from being cleared twice.
                    ClearTrees(x, y, 7 + RandomInt(4));
                    break;
                }

    // Clearings.
    {
        // Fixed circles of radius w/8 keep the clearings away from the starts. riverCount random
        // circles of radius w/16 are pushed apart from them, and each then gets three clearings of
        // radius w/16 within 3 blocks of its centre. For example, at w = 128 these are 16 and 8.
        CPushCircles set;
        set.Init(w, h);
        const float fw = static_cast<float>(w);
        for (int i = 0; i < params.players; ++i)
            set.AddFixed(static_cast<float>(starts[i].x), static_cast<float>(starts[i].y), fw * 0.125f,
                         fw * 0.125f + 3.0f, 100.0f, 0.0f);
        // Only circles added after the fixed ones are read back, starting at this index.
        const int first = set.circles.Count();
        for (int k = 0; k < params.riverCount; ++k)
        {
            const int cx = RandomInt(w);
            const int cy = RandomInt(h);
            set.Add(static_cast<float>(cx), static_cast<float>(cy), fw * 0.0625f, fw * 0.0625f + 2.0f, 10.0f, 0.0f);
        }
        set.Relax(100);
        for (int k = first; k < set.circles.Count(); ++k)
        {
            const int cx = static_cast<int>(set.circles[k].x), cy = static_cast<int>(set.circles[k].y);
            for (int n = 0; n < 3; ++n)
            {
                const int ox = cx - 3 + RandomInt(6);
                const int oy = cy - 3 + RandomInt(6);
                ClearTrees(ox, oy, w / 16);
            }
        }
    }

    // Each player's gold mine and rock groups.
    for (int i = 0; i < params.players; ++i)
    {
        // The mine's circle starts at the player's start, and its index from AddFixed is read
        // after relaxing. sitesPerPlayer is cut into groups of at most largestGroup sites, each
        // with a circle weighted 4 per site. For example, 5 sites with largestGroup 3 can give
        // groups of 3 and 2.
        CPushCircles set;
        set.Init(w, h);
        const float sx = static_cast<float>(starts[i].x), sy = static_cast<float>(starts[i].y);
        set.AddFixed(sx, sy, 12.0f, 16.0f, 100.0f, 0.0f);
        const int mine = set.AddFixed(sx, sy, 5.0f, 7.0f, 20.0f, 2.0f);
        std::vector<int> groupSizes;
        for (int left = params.sitesPerPlayer; left > 0;)
        {
            const int size = std::min(RandomInt(params.largestGroup) + 1, left);
            groupSizes.push_back(size);
            set.Add(sx, sy, 3.0f, 6.0f, 4.0f * static_cast<float>(size), 1.0f);
            left -= size;
        }
        set.Relax(200);
        const TPushCircle& gold = set.circles[mine];
        PlaceResourceSite(i, ResourceGold, params.siteAmount, static_cast<int>(gold.x), static_cast<int>(gold.y), true,
                          "#DEBUG: Unable to find place for player resource", "#DEBUG: Error creating resource");
        for (size_t g = 0; g < groupSizes.size(); ++g)
        {
            // The group circles were added right after the mine, so group g is at index mine + 1 +
            // g.
            const TPushCircle& c = set.circles[mine + 1 + static_cast<int>(g)];
            const int cx = static_cast<int>(c.x), cy = static_cast<int>(c.y);
            for (int k = 0; k < groupSizes[g]; ++k)
                PlaceResourceSite(i, ResourceRock, 0, cx, cy, false, "#DEBUG: Unable to find place for player resource",
                                  "#DEBUG: Error creating resource");
            // Each rock group gets a thin route of base 0 from the player's first unit.
            ClearRoute(i, FirstUnit(i), cx, cy, 0, 2);
        }
    }
}

void CRandomMapGenerator::PlantExtraResourcesAndTrees()
{
    const int w = params.width, h = params.height;
    const float fw = static_cast<float>(w);
    {
        // Fixed circles of w/4 to w/2 around every start push the extraSites circles, which all
        // start at the map centre, away from the players. Each extra site is placed as player 0's
        // gold.
        CPushCircles set;
        set.Init(w, h);
        for (int i = 0; i < params.players; ++i)
            set.AddFixed(static_cast<float>(starts[i].x), static_cast<float>(starts[i].y), fw * 0.25f, fw * 0.5f,
                         100.0f, 0.0f);
        const int first = set.circles.Count();
        for (int k = 0; k < params.extraSites; ++k)
            set.Add(static_cast<float>(w / 2), static_cast<float>(h / 2), fw * 0.25f, fw * 0.5f, 50.0f, 5.0f);
        set.Relax(200);
        for (int k = first; k < set.circles.Count(); ++k)
        {
            // The random part is rounded down to whole thousands. For example, with extraMin 5000
            // and a draw of 2499, (2499 + 1) / 1000 * 1000 = 2000 gives an amount of 7000.
            const int amount = params.extraMin + ((RandomInt(params.extraMax - params.extraMin) + 1) / 1000) * 1000;
            PlaceResourceSite(0, ResourceGold, amount, static_cast<int>(set.circles[k].x),
                              static_cast<int>(set.circles[k].y), false,
                              "#DEBUG: Unable to find place for custom resource",
                              "#DEBUG: Error creating custom resource");
        }
    }

    TNoiseField field;
    const int lows[3] = {-100, -50, 0};
    // resourcesLevel 0, 1 or 2 raises the field's low end from -100 to 0, which makes positive
    // cells, and so trees, more common.
    field.Make(w, lows[std::clamp(params.resourcesLevel, 0, 2)], 300, w / 16);
    const bool groups = presetLoaded && baseGroup >= 0 && baseGroup < themePreset.groups.Count();
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            int v = field.Get(x, y);
            if (v > 0)
                v = std::min(std::min(v, 100) * Block(x, y).treeDensity / 100, 80);
            const TMapBlock& block = TheMap.Block(x, y);
            if (!(RandomInt(100) < v && v > 10) || block.building || block.unit || block.blocked ||
                block.decorationObject != NoDecorationObject)
                continue;
            // One draw serves all four corners: a preset adds its casts only if its treeAmount
            // exceeds the draw and its texture matches that corner.
            const int draw = RandomInt(100);
            int casts[4 * 64 * MaxTreeCasts];
            int count = 0;
            if (groups)
            {
                const TPresetGroup group = themePreset.groups[baseGroup];
                for (int c = 0; c < 4; ++c)
                {
                    // c runs through the corners (x, y), (x, y+1), (x+1, y) and (x+1, y+1). A
                    // texture on several corners adds its casts several times and so is chosen
                    // more often.
                    const int texture = TheMap.CornerTexture[(x + c / 2) * MapCornerSize + y + c % 2];
                    for (int p = group.first; p <= group.last; ++p)
                    {
                        const TTexturePreset& preset = themePreset.presets[p];
                        if (preset.textureId != texture || preset.treeAmount <= draw)
                            continue;
                        for (int t = 0; t < preset.treeCastCount; ++t)
                            if (preset.treeCasts[t] != TREECAST_NONE && count < static_cast<int>(std::size(casts)))
                                casts[count++] = preset.treeCasts[t];
                    }
                }
            }
            // Without a loaded preset and a valid baseGroup no casts are collected, and no tree is
            // placed.
            if (count > 0)
                Players[0].AddResource(ResourceTree, x, y, 100, casts[RandomInt(count)]);
        }
}
