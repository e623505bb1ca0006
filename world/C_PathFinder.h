// Routes on the block grid: the general best-first search, the breadth-first searches for the
// nearest thing of a kind, the nearest free block and the region flood fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CUnit;
class CBuilding;
struct TNearestWork;
// Frees the work of the nearest-building searches (defined beside them).
struct TNearestWorkDelete
{
    void operator()(TNearestWork* work) const;
};

// A caller-owned buffer of direction codes 0..7: element 0 is the last step into the end block,
// element count - 1 the first step from the start. A route longer than the capacity keeps its
// steps nearest the start.
struct TPathDirections
{
    TPathDirections() = default;
    TPathDirections(uint8_t* buffer, int size) : steps(buffer), capacity(size) {}
    template <size_t N> TPathDirections(uint8_t (&buffer)[N]) : steps(buffer), capacity(static_cast<int>(N)) {}

    uint8_t* steps = nullptr;
    int capacity = 0;
};

// Direction codes: 0 = (x, y-1), 1 = (x+1, y-1), 2 = (x+1, y), ... 7 = (x-1, y-1).
extern const int PathDirectionX[8];
extern const int PathDirectionY[8];

// An open list entry: the heap's links are implicit (children of i at 2i + 1 and 2i + 2).
struct TPathNode
{
    uint8_t x;
    uint8_t y;
    int32_t cost;
};

// What a search knows of a block; valid only while stamp is the search's stamp. The parent is the
// block one step back against direction.
struct TPathRecord
{
    int32_t cost;
    uint16_t stamp;
    uint8_t direction;
    uint8_t flags; // PathRecord* bits
};

// Record flags: the neighbours were offered at the current cost; and, for single-block routes, the
// cell and occupied tests of the block, worked out once per search.
constexpr uint8_t PathRecordExpanded = 1;
constexpr uint8_t PathRecordPassKnown = 2;
constexpr uint8_t PathRecordPasses = 4;
constexpr uint8_t PathRecordOccupiedKnown = 8;
constexpr uint8_t PathRecordOccupied = 16;
// The block has its entry in the route search's open list.
constexpr uint8_t PathRecordOpen = 32;

// A block's cell byte for single-block routes: the cell test and the occupied test, and whether
// the search has written the block's record (only then is the record read).
constexpr uint8_t PathCellPasses = 1;
constexpr uint8_t PathCellOccupied = 2;
constexpr uint8_t PathCellReached = 4;
// The probe of the goal's pocket (once a search) has looked at the block.
constexpr uint8_t PathCellProbed = 8;
// Cell bytes are worked out per search for runs of this many blocks of one column.
constexpr int PathCellChunk = 32;
// Cell bytes kept before and after the grid, so that a block's eight neighbours can be read
// without bounds checks (what they hold there is masked off).
constexpr int PathCellPad = 257;

constexpr int PathOpenListSize = 20000;
// The blocks a best-first search may take before it ends as a failed one, so that the work of one
// search stays within the units' action budget: more than the open blocks of a maze filling the
// map, fewer than the blocks of open ground.
constexpr int PathExpandLimit = 40000;
// The open list's places: a full heap's deepest level complete, so that the pops from the top can
// read both children of any place above it.
constexpr int PathOpenListRoom = 32768;
// The key of an empty place of the open list: above every key a search pushes.
constexpr int32_t PathOpenEmpty = INT32_MAX;
// Route search keys: the sum of cost and estimate above the floor in the high bits (a route on a
// 256 x 256 map stays below the limit), the estimate in the low ones, so that of two equal sums
// the block nearer the goal leaves the open list first.
constexpr int RouteKeyTieBits = 11;
constexpr int64_t RouteKeySumLimit = (int64_t{1} << (31 - RouteKeyTieBits)) - 2;
constexpr int32_t PathCostBase = 2000000000;
constexpr int32_t PathGenerationSpan = 20000;

class CPathFinder
{
  public:
    CPathFinder();
    CPathFinder(const CPathFinder&) = delete;
    CPathFinder& operator=(const CPathFinder&) = delete;

    // Binds the searching player and unit (may be null) before a search.
    void SetUnit(int player, CUnit* unit);
    void ResetCostGrid();
    void NextSearch();

    // end receives two ints: the block where the route ends.
    int FindPath(int startX, int startY, int goalX, int goalY, int size, int layer, int innerRadius,
                 int arriveRadius, CUnit* targetUnit, CBuilding* targetBuilding, int offsetX, int offsetY,
                 TPathDirections directions, int* end);
    int FindResource(int startX, int startY, int resourceKind, bool onlyExplored, int costLimit,
                     TPathDirections directions, int* end);
    int FindStorage(int startX, int startY, TPathDirections directions, int* end);
    int FindGarrisonKeep(int startX, int startY, TPathDirections directions, int* end);
    int FindBDToBuild(int startX, int startY, int costLimit, TPathDirections directions, int* end);
    int FindUngarrisonCoast(int startX, int startY, int size, int costLimit, TPathDirections directions, int* end);
    // 1 when a place was found (written to end), else 0.
    int FindUngarrUnitPos(int startX, int startY, int size, int costLimit, int* end);
    bool SmartAI_FindBuildingPlace(int startX, int startY, CBuilding* building, int threatLimit, int costLimit,
                                   int value, int* end);
    int SmartAI_FindPath(int startX, int startY, int goalX, int goalY, int threatPlayer, int size, int landWeight,
                         int waterWeight, int threatWeight, int wallWeight, TPathDirections directions, int* end);
    // Moves a and then b to the nearest blocks where a unit of the size may stand.
    void FindNearestFreeCells(int& ax, int& ay, int& bx, int& by, int size, int layer);

    // One step of the island and sea labelling: relabels (x, y) from fromId to toId and queues it on
    // the ring when it is on the map, carries fromId and is of the fill's kind.
    void FloodRegionLand(int x, int y, int fromId, int toId);
    void FloodRegionWater(int x, int y, int fromId, int toId);
    // The ring of the breadth-first searches and the flood fill.
    void ResetRing();
    bool PushRing(int x, int y);
    bool PopRing(int& x, int& y);

    void PopNode(int index);
    bool InsertNode(int x, int y, int cost);

    int32_t owner;
    int32_t base;
    int32_t floor;
    int32_t goalX;
    int32_t goalY;
    int32_t layer;
    int32_t bestCost;
    int32_t bestX;
    int32_t bestY;
    int32_t bestDistance;
    int32_t size;
    int32_t searchRadius;
    TPathNode openList[PathOpenListRoom];
    int32_t openCount;
    int32_t ringHead;
    int32_t ringTail;
    CBuilding* foundObject;
    int32_t resourceKind;
    int32_t onlyExplored;
    int32_t costLimit;
    int32_t threatLimit;
    int32_t islandId;
    int32_t threatPlayer;
    int32_t landWeight;
    int32_t waterWeight;
    int32_t threatWeight;
    int32_t wallWeight;
    CUnit* targetUnit;
    CBuilding* targetBuilding;
    int32_t innerRadius;
    int32_t arriveRadius;
    CUnit* unit;
    int32_t rangeBase;
    int32_t rangeBonus;
    int32_t searches;
    int32_t failures;
    // The blocks the last route search took.
    int32_t taken;

    // A cost counts only when written by the current search.
    TPathRecord records[256 * 256];
    uint16_t stamp;

  private:
    int Cost(int index) const;
    void SetCost(int index, int cost, int direction);
    void NextStamp();
    bool CellTest(int x, int y) const;
    bool StandingUnitPasses(const CUnit* standing, bool land) const;
    bool IsCellPassable(int x, int y) const;
    bool IsCellOccupied(int x, int y) const;
    bool IsDiagonalBlocked(int fromX, int fromY, int direction) const;
    bool StartSearch(int startX, int startY);
    bool SmartAI_AddNeighbour(int fromX, int fromY, int x, int y, int cost, int step, int direction);
    void MoveToNearestFree(int& x, int& y, int fromX, int fromY);
    template <class Neighbour> bool BreadthFirst(int startX, int startY, Neighbour&& addNeighbour);
    // The cost that blocks above the floor reach; 0 for no limit.
    int64_t LimitCost(int blocks) const;
    // The tests every breadth-first search makes before it looks at a neighbour.
    bool OpenNeighbour(int fromX, int fromY, int x, int y, int cost, int direction, int64_t refuse, int maxX,
                       int maxY, const char* underrunMessage);
    // candidate (building) tells which buildings match may accept. listed (0 or more, one number per
    // kind of search) says every building match accepts is a live player building that candidate
    // accepts, so that their footprints bound the search; -1 when they are not listed, and then
    // anyCandidate () tells whether any building could be accepted at all. Under a cost limit,
    // prune (x, y, cost) tells that a block reached at that cost can lead to no answer.
    template <class Skip, class Prune, class Match, class Candidate, class Any>
    int FindNearestBuilding(int startX, int startY, int costLimit, const char* underrunMessage, Skip&& skip,
                            Prune&& prune, Match&& match, Candidate&& candidate, int listed, Any&& anyCandidate,
                            TPathDirections directions, int* end);
    void FillBreadthCells(int chunk);
    void FillBreadthAround(int x, int y);
    uint32_t BreadthSteps(int x, int y) const;
    bool BreadthRoute(int toX, int toY);
    template <class Steps, class Test> bool RouteOver(int toX, int toY, Steps&& steps, Test&& passes);
    bool IsStorageOf(CBuilding* building) const;
    bool IsFreeKeepOf(CBuilding* building) const;
    void FloodRegion(int x, int y, int fromId, int toId, bool water);
    int RefuseStart(TPathDirections directions, int* end);
    template <class Expand>
    int BestFirst(int startX, int startY, int distance, TPathDirections directions, int* end, Expand&& expandNode);
    // The route search's frame: the open list holds each block once (OfferBlock, OpenBlock, CloseTop).
    template <class Expand>
    int RouteSearch(int startX, int startY, int distance, TPathDirections directions, int* end,
                    Expand&& expandNode);
    // A failed search: the route ends at the best block so far.
    void EndAtBest();
    int FinishSearch(TPathDirections directions, int* end);
    int WritePath(TPathDirections directions, int* end);
    bool ExpandRoute(int x, int y, int g);
    bool ExpandSingle(int x, int y, int g);
    bool ExpandPlain(int x, int y, int g);
    void FillCells(int chunk);
    void FillCellsBeside(int chunk);
    void FillCellsAround(int from, int y);
    uint32_t CellSteps(int from, int x, int y, uint32_t& passes, uint32_t& occupied, uint32_t& reached) const;
    bool GoalInClosedPocket(int start);
    void PopTop();
    bool PushNode(int x, int y, int cost);
    void OpenBlock(TPathRecord& record, int x, int y, int key);
    void OfferBlock(TPathRecord& record, int x, int y, int key);
    void CloseTop();
    // Empties the heap: every place it wrote gets the empty key back.
    void EmptyOpenList();
    TPathRecord& Touch(int index);
    bool SinglePasses(int index) const;
    bool Passes(TPathRecord& record, int index) const;
    int RouteKey(int nx, int ny, int cost) const;
    bool OpenStep(TPathRecord& record, int nx, int ny, int cost, int d);
    bool Occupied(TPathRecord& record, int index) const;
    void Underrun(const char* message, int cost);

    // Cell bytes of the current search (PathCell* bits), valid for a chunk while its stamp is the
    // search's stamp; one more byte at the end for the last block's four-byte read.
    uint8_t cells[PathCellPad + 256 * 256 + PathCellPad + 1];
    uint16_t cellStamps[256 * 256 / PathCellChunk];
    // A chunk whose stamp is the search's has the chunks beside it in the next columns filled too.
    uint16_t besideStamps[256 * 256 / PathCellChunk];

    // Places of the open list pushed to since it was last emptied; the places from openCount on
    // hold the empty key.
    int32_t openHigh;
    // The route search's open list place of block (x, y) at x | y << 8, while it is open.
    uint16_t openPlaces[256 * 256];
    // The block the route search takes next without the open list (-1 for none), and its key.
    int32_t heldIndex;
    int32_t heldKey;
    int32_t startX;
    int32_t startY;
    int32_t endX;
    int32_t endY;
    // The nearest-building searches' bound search and what they know of unreachable candidates.
    std::unique_ptr<TNearestWork, TNearestWorkDelete> nearest;
};

extern CPathFinder ThePathFinder;
