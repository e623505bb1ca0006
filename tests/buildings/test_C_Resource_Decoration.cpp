/*
 * Tests the resource and decoration objects: what the factory makes, the order of random draws in
 * constructors, how harvesting steps a gold mine, rock and tree to their end, gate and lever
 * animation, particle emitters, save and load of class data, and pooled allocation. Each test
 * starts from the fixture's flat 16×16 map, a 300-slot particle pool and a fixed seed. Place marks
 * footprints as the map loader does, so harvest and destroy paths find their blocks. Tests that
 * read model frame counts swap Objects3D for a local zeroed model array and put the saved pointer
 * back at the end.
 */
#include "buildings/C_Decoration.h"
#include "buildings/C_Resource.h"
#include "effects/C_Particles.h"
#include "engine/C_3DObject.h"
#include "engine/C_Startup.h"
#include "engine/GlobalFunc.h"
#include "engine/GlobalFunc_Random.h"
#include "world/C_GameMap.h"
#include "world/C_Player.h"
#include "world/C_SaveGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_C_Resource_Decoration
{
// Each test starts on an empty flat map: no water, units, buildings or blocked blocks, and
// decorationObject -1 as the "none" value that the tree test later sees replaced by 254.
class ResourceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TheMap.width = TheMap.height = 16;
        TheMap.theme = 0;
        for (int& c : TheMap.CornerHeight)
            c = 0;
        for (TMapBlock& b : TheMap.Blocks)
        {
            b.waterLevel = 0;
            b.unit = nullptr;
            b.building = nullptr;
            b.blocked = 0;
            b.decorationObject = -1;
        }
        // The rock, torch and fountain tests count particles in this pool, so it must exist before
        // any object starts effects; Shutdown in TearDown releases it.
        Particles.InitPool(300);
        // A fixed seed makes the angles and variants that constructors draw repeat from run to
        // run.
        SeedRandom(7);
    }
    void TearDown() override
    {
        Particles.Shutdown();
        TheMap.width = TheMap.height = 0;
    }
    // Places the object's footprint blocks the way the map loader does.
    static void Place(CBuilding* b, int x, int y)
    {
        // x and y are stored on the object because Blocked and the destroy path read the area back
        // from b->x and b->y.
        b->x = x;
        b->y = y;
        // Only cells set in the footprint mask are marked, so a cell left out of the mask stays
        // free and keeps no building pointer.
        for (int i = 0; i < b->GetWidth(); i++)
            for (int j = 0; j < b->GetHeight(); j++)
                if (b->IsFootprintBlockSet(i, j))
                {
                    TheMap.Block(x + i, y + j).building = b;
                    TheMap.Block(x + i, y + j).blocked = 1;
                }
    }
    // Unlike Place, this checks the whole width × height rectangle whether or not the mask covers
    // a cell, and is true if any one block is blocked.
    static bool Blocked(CBuilding* b)
    {
        bool any = false;
        for (int i = 0; i < b->GetWidth(); i++)
            for (int j = 0; j < b->GetHeight(); j++)
                any |= TheMap.Block(b->x + i, b->y + j).blocked != 0;
        return any;
    }
};

TEST_F(ResourceTest, FactoryMakesEachClassWithItsModelFootprintAndNoOwner)
{
    // The first four columns are the CreateBuilding arguments; the rest are the expected name,
    // model slot, size and resource kind. Cast 10 rows are resources, with tree casts outside 1..8
    // (0 and 9) giving model 0; cast 18 rows are decorations chosen by subtype.
    struct Row
    {
        int cast, kind, treeCast, subtype;
        const char* name;
        uint32_t model;
        int width, height, resourceKind;
    } rows[] = {
        {10, 1, 0, 0, "Default", 230, 4, 5, 4},
        {10, 4, 0, 0, "Default", 230, 4, 5, 4},
        {10, 2, 1, 0, "Default", 210, 1, 1, 2},
        {10, 2, 8, 0, "Default", 224, 1, 1, 2},
        {10, 2, 0, 0, "Default", 0, 1, 1, 2},
        {10, 2, 9, 0, "Default", 0, 1, 1, 2},
        {10, 3, 0, 0, "Default", 226, 1, 1, 3},
        {18, 0, 0, 1, "Mill", 266, 5, 6, 0},
        {18, 0, 0, 2, "Decoration", 268, 1, 1, 0},
        {18, 0, 0, 7, "Branch", 273, 3, 2, 0},
        {18, 0, 0, 11, "Ruins", 277, 5, 6, 0},
        {18, 0, 0, 21, "Statue", 287, 2, 5, 0},
        {18, 0, 0, 27, "Grave", 332, 1, 2, 0},
        {18, 0, 0, 31, "Decoration", 290, 1, 1, 0},
        {18, 0, 0, 33, "Torch", 292, 2, 2, 0},
        {18, 0, 0, 79, "Torch", 345, 1, 1, 0},
        {18, 0, 0, 37, "Gate", 296, 5, 1, 0},
        {18, 0, 0, 38, "Gate", 298, 1, 5, 0},
        {18, 0, 0, 40, "Cave entrance", 302, 1, 4, 0},
        {18, 0, 0, 69, "CaveWall", 331, 3, 2, 0},
        {18, 0, 0, 70, "Fountain", 336, 2, 2, 0},
        {18, 0, 0, 71, "Decoration", 337, 1, 1, 0},
        {18, 0, 0, 73, "Column", 339, 2, 2, 0},
        {18, 0, 0, 75, "Ally", 341, 2, 6, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::string(r.name) + " subtype " + std::to_string(r.subtype) + " kind " + std::to_string(r.kind));
        // Player 3 creates the object, yet owner must stay -1 and x -1, so the factory leaves
        // placement and ownership to the caller.
        std::unique_ptr<CBuilding> b(Players[3].CreateBuilding(r.cast, r.kind, r.treeCast, r.subtype));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->owner, -1);
        EXPECT_EQ(b->x, -1);
        EXPECT_EQ(b->animFrame, 0.0f);
        EXPECT_STREQ(b->GetName(), r.name);
        EXPECT_EQ(b->model, r.model);
        EXPECT_EQ(b->GetWidth(), r.width);
        EXPECT_EQ(b->GetHeight(), r.height);
        EXPECT_EQ(b->GetBuildingCast(), r.cast);
        EXPECT_EQ(b->GetResourceKind(), r.resourceKind);
        EXPECT_TRUE(b->IsComplete());
        // For decorations the footprint mask holds one character per block, so a 3×2 branch has a
        // mask of length 6.
        if (auto* d = dynamic_cast<CDecoration*>(b.get())) {
            EXPECT_EQ(std::strlen(d->GetFootprintMask()), static_cast<size_t>(r.width * r.height));
        }
    }
    // These subtypes, and resource kind 5, have no class, so the factory must return null rather
    // than a default object.
    for (int subtype : {0, 24, 25, 26, 80})
        EXPECT_EQ(Players[0].CreateBuilding(18, 0, 0, subtype), nullptr) << subtype;
    EXPECT_EQ(Players[0].CreateBuilding(10, 5, 0, 0), nullptr);
}

// Draws are taken for the tree first (angle 0..359, then variant 0..3) and then for the rock (one
// of 8 steps of 45°). Reseeding and building in the same order must give the same values, so any
// reordering of draws in a constructor shows up here.
TEST_F(ResourceTest, RandomDrawsFollowTheWrittenOrder)
{
    SeedRandom(11);
    const int angle = RandomInt(360), variant = RandomInt(4), rockAngle = RandomInt(8) * 45;
    SeedRandom(11);
    CResourceTree tree(3);
    CResourceRock rock;
    EXPECT_EQ(tree.angle, static_cast<float>(angle));
    EXPECT_EQ(tree.variant, variant);
    EXPECT_EQ(rock.angle, static_cast<float>(rockAngle));
}

// A run of draws taken at once for a row of resources gives each the numbers its own draws would,
// and leaves the generator where making them one by one does.
TEST_F(ResourceTest, ARunOfDrawsMakesTheSameResources)
{
    // Kind 1 makes neither a tree nor a rock, so it stands as -1 in the looks list yet still
    // counts its draws.
    const int kinds[] = {2, 3, 4, 2, 1, 3, 3, 2, 2, 4, 2};
    // Both runs reseed with 29. One takes all draws up front as a CRandomRun sized by the summed
    // ResourceCreationDraws; the other lets each constructor draw from the generator.
    auto make = [&](bool run)
    {
        SeedRandom(29);
        uint32_t count = 0;
        for (int kind : kinds)
            count += static_cast<uint32_t>(ResourceCreationDraws(kind));
        std::optional<CRandomRun> draws;
        if (run) draws.emplace(count);
        std::vector<float> looks;
        for (int kind : kinds)
        {
            std::unique_ptr<CBuilding> made(CreateResource(kind, 5, false, run ? &*draws : nullptr));
            if (auto* tree = dynamic_cast<CResourceTree*>(made.get()))
                looks.insert(looks.end(), {tree->angle, static_cast<float>(tree->variant)});
            else if (auto* rock = dynamic_cast<CResourceRock*>(made.get()))
                looks.push_back(rock->angle);
            else
                looks.push_back(-1.0f);
        }
        // One more draw after the row shows the generator ended at the same place both ways, so
        // the run consumed exactly as many draws as the one-by-one path.
        looks.push_back(static_cast<float>(RandomInt(1 << 15)));
        return looks;
    };
    EXPECT_EQ(make(true), make(false));
}

TEST_F(ResourceTest, GoldMineClosesAtItsLastStepAndThenGivesNothing)
{
    // Each of the 100 harvests yields 1, and the model stays 230 until the 100th switches it to
    // 231. After that a harvest yields 0 and the kind reads 1 instead of the 4 the factory gives.
    // The mine stays on its block, unlike the rock and the tree.
    CResourceGoldMine mine;
    Place(&mine, 2, 2);
    for (int i = 1; i <= 100; i++)
    {
        ASSERT_EQ(mine.Harvest(), 1) << i;
        EXPECT_EQ(mine.model, i < 100 ? 230u : 231u) << i;
    }
    EXPECT_EQ(mine.GetResourceKind(), 1);
    EXPECT_EQ(mine.Harvest(), 0);
    EXPECT_EQ(mine.amount, 0);
    EXPECT_EQ(TheMap.Block(2, 2).building, &mine);
}

TEST_F(ResourceTest, RockChangesModelAtEachFifthAndIsDestroyedAtTheLastStep)
{
    // Allocated with new and never deleted here, because the last harvest destroys the rock and,
    // per the comment below, leaves it owned by a ruin.
    auto* rock = new CResourceRock();
    Place(rock, 5, 5);
    std::vector<std::pair<int, uint32_t>> changes;
    uint32_t last = rock->model;
    // 799 harvests change the model only at steps 200, 400 and 600 (to 227, 228, 229); the 800th
    // is the last step.
    for (int i = 1; i < 800; i++)
    {
        ASSERT_EQ(rock->Harvest(), 1);
        if (rock->model != last) changes.push_back({i, last = rock->model});
    }
    EXPECT_EQ(changes, (std::vector<std::pair<int, uint32_t>>{{200, 227}, {400, 228}, {600, 229}}));
    EXPECT_EQ(TheMap.Block(5, 5).building, rock);
    // Destruction adds exactly one particle object and frees the block's building pointer and
    // blocked flag.
    const int before = Particles.ParticleCount();
    EXPECT_EQ(rock->Harvest(), 1); // the ruin now owns the rock
    EXPECT_EQ(Particles.ParticleCount(), before + 1);
    EXPECT_EQ(TheMap.Block(5, 5).building, nullptr);
    EXPECT_EQ(TheMap.Block(5, 5).blocked, 0);
}

TEST_F(ResourceTest, TreeFallsOnTheFifthStepAndIsDestroyedOnTheHundredth)
{
    // Also left undeleted, since the 100th harvest takes it off the map. Harvests 1..4 keep it
    // standing (model 210, block blocked); the 5th fells it.
    auto* tree = new CResourceTree(1);
    Place(tree, 3, 4);
    EXPECT_TRUE(tree->CastsShadow());
    for (int i = 1; i <= 4; i++)
        tree->Harvest();
    EXPECT_EQ(tree->model, 210u);
    EXPECT_EQ(TheMap.Block(3, 4).blocked, 1);
    tree->Harvest();
    EXPECT_EQ(tree->model, 211u);
    EXPECT_EQ(TheMap.Block(3, 4).blocked, 0);
    // A fallen tree frees its block and leaves decoration object 254 in its place.
    EXPECT_EQ(TheMap.Block(3, 4).decorationObject, 254);
    EXPECT_FALSE(tree->CastsShadow());
    for (int i = 6; i <= 99; i++)
        tree->Harvest();
    EXPECT_EQ(TheMap.Block(3, 4).building, tree);
    tree->Harvest();
    EXPECT_EQ(TheMap.Block(3, 4).building, nullptr);
}

// Casts 4, 5 and 6 never cast a shadow; every other cast does, and lowering amount to 96 does not
// change the answer.
TEST_F(ResourceTest, StandingTreesCastShadowsButWinterOaksPalmsAndDeadTrees)
{
    for (int cast = 1; cast <= 8; cast++)
    {
        CResourceTree tree(cast);
        EXPECT_EQ(tree.CastsShadow(), cast != 4 && cast != 5 && cast != 6) << cast;
        tree.amount = 96;
        EXPECT_EQ(tree.CastsShadow(), cast != 4 && cast != 5 && cast != 6) << cast;
    }
}

TEST_F(ResourceTest, GateActivationsSetBlocksModelAndFrame)
{
    // A gate model of six frames so that "last frame" is 5.
    std::vector<C3DObject> models(ModelSlotCount);
    // The local model vector gives gate slots 296..299 six frames, so the last frame is 5; the
    // saved pointer is restored at the end.
    C3DObject* saved = Objects3D;
    Objects3D = models.data();
    for (int slot = 296; slot <= 299; slot++)
    {
        models[slot].frameCount = 6;
        models[slot].faceCount = 1;
    }
    struct Row
    {
        int subtype, state, gateState;
        uint32_t model;
        float frame;
        uint8_t blocked;
    } rows[] = {
        {37, 1, 1, 297, 0, 0}, {37, 2, 2, 297, 5, 1}, {37, 3, 0, 297, 5, 0}, {37, 4, 0, 296, 0, 1},
        {38, 1, 1, 299, 0, 0}, {38, 2, 2, 299, 5, 1}, {38, 3, 0, 299, 5, 0}, {38, 4, 0, 298, 0, 1},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::to_string(r.subtype) + " state " + std::to_string(r.state));
        CDecorationGate gate(r.subtype);
        Place(&gate, 4, 4);
        gate.Activate(r.state);
        EXPECT_EQ(gate.gateState, r.gateState);
        EXPECT_EQ(gate.model, r.model);
        EXPECT_EQ(gate.animFrame, r.frame);
        for (int i = 0; i < gate.GetWidth(); i++)
            for (int j = 0; j < gate.GetHeight(); j++)
                EXPECT_EQ(TheMap.Block(4 + i, 4 + j).blocked, r.blocked);
        // Clearing the full 5×5 area covers both the 5×1 and the 1×5 gate, so the next row starts
        // with free blocks.
        for (int i = 0; i < 5; i++)
            for (int j = 0; j < 5; j++)
            {
                TheMap.Block(4 + i, 4 + j).building = nullptr;
                TheMap.Block(4 + i, 4 + j).blocked = 0;
            }
    }
    // Opening runs to the last frame and stops; closing runs back to frame 0.
    CDecorationGate gate(37);
    Place(&gate, 4, 4);
    gate.Activate(1);
    // Starting from frame 0, three steps reach frame 3 with the gate still moving; the next three
    // are held at frame 5, and gateState drops to 0.
    gate.Animate(3);
    EXPECT_EQ(gate.gateState, 1);
    gate.Animate(3);
    EXPECT_EQ(gate.gateState, 0);
    EXPECT_EQ(gate.animFrame, 5.0f);
    // Closing starts at frame 5 and runs back to 0 on the open model 297, and the gate ends
    // blocked.
    gate.Activate(2);
    gate.Animate(10);
    EXPECT_EQ(gate.animFrame, 0.0f);
    EXPECT_EQ(gate.model, 297u);
    EXPECT_FALSE(Blocked(&gate) == false);
    Objects3D = saved;
}

TEST_F(ResourceTest, DestroyedTorchesAndFountainsLeaveNoEmitter)
{
    const int before = Particles.ParticleCount();
    // Torch subtypes and fountain 70 each add one emitter particle; a second StartEffects keeps
    // the count, so the old emitter is replaced rather than added to. Reset empties the pool for
    // the next subtype.
    for (int subtype : {32, 33, 34, 35, 36, 76, 79, 70})
    {
        SCOPED_TRACE(subtype);
        CBuilding* b = CreateDecoration(subtype, false);
        Place(b, 6, 6);
        b->StartEffects();
        EXPECT_EQ(Particles.ParticleCount(), before + 1);
        b->StartEffects(); // starting again replaces the emitter
        EXPECT_EQ(Particles.ParticleCount(), before + 1);
        b->Destroy();
        // Only the ruin holding the object is left.
        EXPECT_EQ(Particles.ParticleCount(), before + 1);
        Particles.Reset();
    }
}

TEST_F(ResourceTest, DecorationsTakeNoDamageAndAnimateToTheirLastFrame)
{
    std::vector<C3DObject> models(ModelSlotCount);
    C3DObject* saved = Objects3D;
    Objects3D = models.data();
    models[337].frameCount = 4;
    models[337].faceCount = 1;
    // Decoration 71 uses model 337, given 4 frames here, so its last frame is 3.
    std::unique_ptr<CBuilding> lever(CreateDecoration(71, false));
    for (int kind = 1; kind <= 9; kind++)
        EXPECT_EQ(lever->GetDamageFactor(kind), 0.0f);
    // Before Activate the speed is 0, so even 10 steps leave frame 0.
    lever->Animate(10);
    EXPECT_EQ(lever->animFrame, 0.0f); // speed 0 stands still
    lever->Activate(1);
    lever->Animate(3);
    EXPECT_EQ(lever->animFrame, 3.0f);
    lever->Animate(3);
    EXPECT_EQ(lever->animFrame, 3.0f); // stopped at the last frame
    lever->Animate(3);
    EXPECT_EQ(lever->animFrame, 3.0f);
    // The mill runs at half a frame per step: 7 steps give 3.5.
    CDecorationMill mill;
    mill.Animate(7);
    EXPECT_EQ(mill.animFrame, 3.5f);
    Objects3D = saved;
}

// Saves with no file behind the CSaveGame and returns only the bytes written, from body up to
// position.
std::vector<unsigned char> SaveClass(CBuilding* b)
{
    CSaveGame out;
    out.OpenForSave(nullptr);
    b->SaveClassData(&out);
    return std::vector<unsigned char>(out.body, out.body + out.position);
}

// Reads bytes back in mode 1. The buffer is one byte larger, so even an empty input gets an
// allocation. Success needs no error and every byte consumed; a failed read must report
// StatusReadError.
bool LoadClass(CBuilding* b, const std::vector<unsigned char>& bytes)
{
    CSaveGame in;
    in.mode = 1;
    in.body = new unsigned char[bytes.size() + 1];
    if (!bytes.empty()) std::memcpy(in.body, bytes.data(), bytes.size());
    in.size = static_cast<int>(bytes.size());
    b->LoadClassData(&in);
    if (in.error) { EXPECT_STREQ(in.status, CSaveGame::StatusReadError); }
    return !in.error && in.position == in.size;
}

// Little-endian 32-bit store: 70000 (0x00011170) becomes bytes 70 11 01 00, and -1 becomes FF FF
// FF FF.
void PutI32(std::vector<unsigned char>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST_F(ResourceTest, ClassDataSavesAndLoadsBackAndRefusesDamage)
{
    CResourceTree tree(3);
    tree.amount = 42;
    std::vector<unsigned char> bytes = SaveClass(&tree);
    // A tree's class data is 16 bytes; the damage table below puts amount at 0, variant at 8 and
    // cast at 12.
    ASSERT_EQ(bytes.size(), 16u);
    // Built with cast 1 so that reading back 3 proves the cast comes from the data.
    CResourceTree loaded(1);
    ASSERT_TRUE(LoadClass(&loaded, bytes));
    EXPECT_EQ(loaded.amount, 42);
    EXPECT_EQ(loaded.angle, tree.angle);
    EXPECT_EQ(loaded.variant, tree.variant);
    EXPECT_EQ(loaded.treeCast, 3);

    CDecorationGate gate(38);
    gate.gateState = 2;
    CDecorationGate gate2(38);
    ASSERT_TRUE(LoadClass(&gate2, SaveClass(&gate)));
    EXPECT_EQ(gate2.gateState, 2);

    struct Damage
    {
        const char* what;
        std::function<CBuilding*()> make;
        size_t at;
        int32_t value;
    };
    // Each row holds an offset and a value the loader must refuse: negative amounts, tree variant
    // 4 (draws are 0..3), tree cast 9, gate state 3, subtype 38 into a gate built as 37, and
    // out-of-range particle numbers.
    const Damage damages[] = {
        {"tree amount", [] { return new CResourceTree(3); }, 0, -1},
        {"tree variant", [] { return new CResourceTree(3); }, 8, 4},
        {"tree cast", [] { return new CResourceTree(3); }, 12, 9},
        {"rock amount", [] { return new CResourceRock(); }, 0, -1},
        {"gold amount", [] { return new CResourceGoldMine(); }, 0, -5},
        {"gate state", [] { return new CDecorationGate(37); }, 4, 3},
        {"gate subtype", [] { return new CDecorationGate(37); }, 0, 38},
        {"torch particle", [] { return new CDecorationTorch(32); }, 4, 70000},
        {"fountain particle", [] { return new CDecorationFountain(); }, 0, -2},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.what);
        std::unique_ptr<CBuilding> b(d.make());
        std::vector<unsigned char> saved = SaveClass(b.get());
        // The unaltered bytes must load first, so a later failure comes from the one changed field
        // alone.
        ASSERT_TRUE(LoadClass(b.get(), saved));
        PutI32(saved, d.at, d.value);
        EXPECT_FALSE(LoadClass(b.get(), saved));
    }
}
} // namespace test_C_Resource_Decoration
using namespace test_C_Resource_Decoration;

// Resources in pooled slots: many at once (past one chunk), freed in mixed order and made again,
// some made on another thread and freed here; each keeps its own values.
TEST_F(ResourceTest, PooledResourcesKeepTheirOwnValues)
{
    // Types rotate by i % 3: mine, rock, tree, whose kinds read 4, 3 and 2. Each gets x = i and
    // amount 1000 + i so a mixed-up slot shows.
    std::vector<std::unique_ptr<CBuilding>> all;
    auto make = [](int i) -> CBuilding* {
        CResource* r = i % 3 == 0 ? static_cast<CResource*>(new CResourceGoldMine())
                                  : i % 3 == 1 ? static_cast<CResource*>(new CResourceRock())
                                               : static_cast<CResource*>(new CResourceTree(2));
        r->x = i;
        r->amount = 1000 + i;
        return r;
    };
    for (int i = 0; i < 700; i++)
        all.emplace_back(make(i));
    // Every even slot is freed (0, 2, 4, ...). The other thread remakes 0, 4, 8, ... and this
    // thread remakes 2, 6, 10, ..., so objects made on one thread and freed on another share the
    // pool.
    for (size_t i = 0; i < all.size(); i += 2)
        all[i].reset();
    // The join comes before this thread touches the vector again, so the two threads never use it
    // at once.
    std::thread([&] {
        for (size_t i = 0; i < all.size(); i += 4)
            all[i].reset(make(static_cast<int>(i)));
    }).join();
    for (size_t i = 2; i < all.size(); i += 4)
        all[i].reset(make(static_cast<int>(i)));
    for (size_t i = 0; i < all.size(); i++)
    {
        ASSERT_NE(all[i], nullptr);
        EXPECT_EQ(all[i]->x, static_cast<int>(i));
        EXPECT_EQ(all[i]->GetResourceAmount(), 1000 + static_cast<int>(i));
        EXPECT_EQ(all[i]->GetResourceKind(), i % 3 == 0 ? 4 : (i % 3 == 1 ? 3 : 2)) << i;
    }
}
