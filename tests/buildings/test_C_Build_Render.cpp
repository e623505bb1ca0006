// Drawing the players' buildings: which meshes, frames, textures, brightness and positions they hand
// to the device, the winter covers, flags, tilted walls and the trap's patch, and picking.
#include "tests/units/UnitWorld.h"

#include "buildings/C_Build_Keep.h"
#include "buildings/C_Build_Wall.h"
#include "buildings/C_BuildingRender.h"
#include "engine/C_3DObject.h"
#include "engine/C_Startup.h"
#include "engine/C_VXBuffer.h"
#include "ui/C_CtrlGame.h"
#include "world/C_Technology.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace test_C_Build_Render
{
// One captured draw call. slot is the mesh's index in the fixture's model array; the other fields
// are copied from TModelDraw as drawn.
struct TDrawn
{
    int slot;
    int frame;
    float position[3];
    bool rotated;
    float shearA, shearB;
    int texture;
    float brightness;
};

// ModelDrawHook is a plain function, so Record reaches the fixture's list and model array through
// these globals. SetUp points them at the fixture and TearDown clears them.
std::vector<TDrawn>* Drawn = nullptr;
C3DObject* Slots = nullptr;

void Record(const TModelDraw& d)
{
    // The slot is the pointer distance from Slots, so a draw of Slots + 233 records 233. This
    // holds only while Objects3D is the fixture's array.
    Drawn->push_back(TDrawn{static_cast<int>(d.object - Slots), d.frame, {d.position[0], d.position[1], d.position[2]},
                            d.rotated, d.shearA, d.shearB, d.textureSlot, d.brightness});
}

class BuildRenderTest : public UnitWorld
{
  protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        // No winter theme, the view centred at the origin with an identity rotation (entries 0, 4
        // and 8 of the 3 by 3 matrix), no offset and flat ground. Drawn positions therefore come
        // out as map coordinates times 32, with z negated.
        TheMap.theme = 0;
        TheMap.centreX = TheMap.centreY = 0;
        for (float& v : TheMap.viewRotation)
            v = 0;
        TheMap.viewRotation[0] = TheMap.viewRotation[4] = TheMap.viewRotation[8] = 1;
        for (float& v : TheMap.viewOffset)
            v = 0;
        for (int& c : TheMap.CornerHeight)
            c = 0;
        // Objects3D is swapped for a fresh array of ModelSlotCount meshes; TearDown puts the saved
        // pointer back.
        savedObjects = Objects3D;
        models.reset(new C3DObject[ModelSlotCount]);
        Objects3D = models.get();
        Slots = models.get();
        // Every slot a one-face mesh of four frames; the flag has eight.
        for (int i = 0; i < ModelSlotCount; i++)
        {
            models[i].faceCount = 1;
            models[i].frameCount = 4;
        }
        // Slot 233 gets eight frames, and the flag frames checked below wrap by that count.
        models[233].frameCount = 8;
        Drawn = &drawn;
        ModelDrawHook = Record;
        // With scheme (i + 5) % 8, each body texture follows from its owner: owner 0 gives 5,
        // owner 1 gives 6, owner 2 gives 7, and owner 3 wraps to 0.
        for (int i = 0; i < PlayerCount; i++)
            Players[i].colourScheme = (i + 5) % 8;
        // The pulse value 0.625 is the brightness a blocked ghost is drawn with in the table
        // below.
        PulseValue.store(0.625f);
        TheVXBuffer.Init(1024);
        // Vertex batches are captured so the trap's patch can be read back from the buffer.
        TheVXBuffer.capture = true;
        TheVXBuffer.captured.clear();
    }
    void TearDown() override
    {
        // The hook is cleared before Drawn becomes null, so no later draw can write through it.
        ModelDrawHook = nullptr;
        Drawn = nullptr;
        TheVXBuffer.capture = false;
        TheVXBuffer.Release();
        Objects3D = savedObjects;
        TheMap.theme = 0;
        UnitWorld::TearDown();
    }
    // An unplaced building at (x, y): complete, or a ghost at its first progress.
    CBuilding* Make(int cast, int owner, int x, int y, bool complete)
    {
        // Owners of 8 and up are built through player 0's factory and only then given their owner.
        // complete sets progress to 100 without finishing or placing the building.
        CBuilding* b = Players[owner < 8 ? owner : 0].CreateBuilding(cast, 0, 0, 0);
        buildings.push_back(b);
        b->owner = owner;
        b->x = x;
        b->y = y;
        if (complete) b->buildProgress = 100.0f;
        return b;
    }
    // Slots in draw order, so whole sequences can be compared.
    std::vector<int> Slots_() const
    {
        std::vector<int> s;
        for (const TDrawn& d : drawn) s.push_back(d.slot);
        return s;
    }
    std::unique_ptr<C3DObject[]> models;
    C3DObject* savedObjects = nullptr;
    std::vector<TDrawn> drawn;
};
} // namespace test_C_Build_Render
using namespace test_C_Build_Render;

TEST_F(BuildRenderTest, ModelTextureBrightnessAndCoversPerCase)
{
    const struct
    {
        const char* name;
        int cast, owner;
        bool complete;
        int theme;
        float animFrame;
        float brightness; // set before the call, as the map view does
        std::vector<int> slots;
        int texture;      // of the body
        float bodyLight;  // of the body when drawn
        int frame;        // of the body
    } cases[] = {
        // A blocked castle ghost: the red mark texture, blinking; no cover, no flags.
        {"castle ghost", 1, 9, false, 1, 0.0f, 0.9f, {108}, 9, 0.625f, 0},
        // A complete house in winter: its cover 134 at the brightness read first.
        {"winter house", 5, 2, true, 1, 0.0f, 0.4f, {129, 134}, 7, 0.4f, 0},
        {"house under construction in winter", 5, 2, false, 1, 0.0f, 0.4f, {129}, 7, 0.4f, 0},
        {"backward frame", 5, 0, true, 0, -0.5f, 1.0f, {129}, 5, 1.0f, 0},
        {"frame modulo", 5, 0, true, 0, 9.7f, 1.0f, {129}, 5, 1.0f, 1},
        // Castles, barracks, towers and keeps wave flags.
        {"castle", 1, 1, true, 0, 2.0f, 0.8f, {108, 233, 233}, 6, 0.8f, 2},
        {"barracks", 2, 1, true, 0, 0.0f, 1.0f, {115, 233, 233}, 6, 1.0f, 0},
        {"tower", 6, 1, true, 1, 0.0f, 1.0f, {136, 141, 233}, 6, 1.0f, 0},
        {"keep", 11, 1, true, 1, 0.0f, 1.0f, {164, 169, 233}, 6, 1.0f, 0},
        {"warehouse", 7, 1, true, 1, 0.0f, 1.0f, {143, 148}, 6, 1.0f, 0},
        {"alchemy", 3, 1, true, 1, 0.0f, 1.0f, {122, 127, 235}, 6, 1.0f, 0},
        {"docks", 13, 1, true, 1, 0.0f, 1.0f, {203, 208}, 6, 1.0f, 0},
        {"dark altar", 15, 1, true, 1, 0.0f, 1.0f, {179, 184}, 6, 1.0f, 0},
        {"monastery", 8, 1, true, 1, 0.0f, 1.0f, {157, 162}, 6, 1.0f, 0},
        {"blacksmith", 4, 1, true, 1, 0.0f, 1.0f, {150, 155}, 6, 1.0f, 0},
        {"castle in winter", 1, 1, true, 1, 0.0f, 1.0f, {108, 113, 233, 233}, 6, 1.0f, 0},
        {"trap", 12, 0, true, 1, 0.0f, 1.0f, {201}, 5, 1.0f, 0},
    };
    // Each case sets the theme and animation frame, gives the body mesh the case's brightness,
    // renders at 0, and checks the draw order plus the body's texture, brightness and frame. Every
    // winter cover in the table is the body slot plus 5, e.g. 129 and 134. The ghost draws at the
    // pulse 0.625 instead of 0.9. Frames wrap by four: 9.7 gives 1 and -0.5 gives 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        drawn.clear();
        TheMap.theme = c.theme;
        CBuilding* b = Make(c.cast, c.owner, 4, 5, c.complete);
        b->animFrame = c.animFrame;
        models[b->model].brightness = c.brightness;
        for (int s : c.slots)
            if (s != static_cast<int>(b->model)) models[s].brightness = 1.0f;
        b->Render(0.0f);
        ASSERT_EQ(Slots_(), c.slots);
        EXPECT_EQ(drawn[0].texture, c.texture);
        EXPECT_FLOAT_EQ(drawn[0].brightness, c.bodyLight);
        EXPECT_EQ(drawn[0].frame, c.frame);
        EXPECT_FALSE(drawn[0].rotated);
        // The body stands on its footprint corner; covers where the body is, at the light read first.
        EXPECT_FLOAT_EQ(b->position[0], 4 * 32.0f);
        EXPECT_FLOAT_EQ(b->position[2], -5 * 32.0f);
        for (const TDrawn& d : drawn)
        {
            // Flags and the vane have their own offsets, so only the body and its covers share the
            // body's position.
            if (d.slot == 233 || d.slot == 235) continue;
            EXPECT_FLOAT_EQ(d.position[0], b->position[0]);
            EXPECT_FLOAT_EQ(d.position[2], b->position[2]);
            if (d.slot != static_cast<int>(b->model))
            {
                EXPECT_FLOAT_EQ(d.brightness, c.brightness) << d.slot;
            }
        }
    }
}

// Owner 3's scheme is (3 + 5) % 8 = 0. At animation frame 6.4 the first flag shows frame 6, and
// the second is three frames ahead: (6 + 3) % 8 = 1.
TEST_F(BuildRenderTest, FlagsWaveApartAndTakeTheOwnersColours)
{
    CBuilding* castle = Make(1, 3, 2, 2, true);
    castle->animFrame = 6.4f;
    models[108].brightness = 0.5f;
    castle->Render(0.0f);
    ASSERT_EQ(Slots_(), (std::vector<int>{108, 233, 233}));
    EXPECT_EQ(drawn[1].frame, 6);
    EXPECT_EQ(drawn[2].frame, (6 + 3) % 8);
    for (int k : {1, 2})
    {
        EXPECT_EQ(drawn[k].texture, 0) << "owner 3's scheme";
        EXPECT_FLOAT_EQ(drawn[k].brightness, 0.5f);
        // Both flags hang at height 101 on row 2 + 5.9 at the body's brightness 0.5. The first is
        // at x 2 + 0.8, the second 5.3 blocks further at 2 + 6.1.
        EXPECT_FLOAT_EQ(drawn[k].position[1], 101.0f);
        EXPECT_FLOAT_EQ(drawn[k].position[2], -(2 + 5.9f) * 32.0f);
    }
    EXPECT_FLOAT_EQ(drawn[1].position[0], (2 + 0.8f) * 32.0f);
    EXPECT_FLOAT_EQ(drawn[2].position[0], (2 + 6.1f) * 32.0f);
}

// A nonzero Render argument draws the body alone, lowered by its depth times that argument; the
// castle's 350 at 0.2 gives -70.
TEST_F(BuildRenderTest, SinkingBuildingsGoDownByTheirDepthWithoutFlags)
{
    const struct
    {
        int cast;
        float depth;
    } cases[] = {{1, 350}, {2, 250}, {6, 300}, {13, 200}, {11, 350}};
    for (const auto& c : cases)
    {
        drawn.clear();
        CBuilding* b = Make(c.cast, 1, 3, 3, true);
        b->Render(0.2f);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.size(), 1u) << "no flags while sinking: cast " << c.cast;
        EXPECT_NEAR(drawn[0].position[1], -c.depth * 0.2f, 1e-3f) << c.cast;
        // The sideways shift is the same for every cast at this call.
        EXPECT_NEAR(drawn[0].position[0], (3 + 0.02f * std::sin(100.0f)) * 32.0f, 1e-3f);
        EXPECT_NEAR(drawn[0].position[2], -(3 + 0.02f * std::cos(100.0f)) * 32.0f, 1e-3f);
    }
    // A sprung trap is not drawn while its ruin sinks.
    drawn.clear();
    // A trap rendered with a nonzero argument issues no draw at all.
    Make(12, 0, 3, 3, true)->Render(0.1f);
    EXPECT_TRUE(drawn.empty());
}

// With the body's face count at 0, only the winter cover 134 is drawn, and picking by point or by
// rectangle finds nothing.
TEST_F(BuildRenderTest, EmptyModelsDrawNothingAndAreNotPicked)
{
    CBuilding* house = Make(5, 0, 4, 4, true);
    TheMap.theme = 1;
    models[129].faceCount = 0;
    house->Render(0.0f);
    EXPECT_EQ(Slots_(), (std::vector<int>{134}));
    EXPECT_EQ(house->HitTestScreen(10, 10), -1.0f);
    EXPECT_FALSE(house->IntersectsScreenRect(-1000, -1000, 1000, 1000));
    // With a null Objects3D, Render draws nothing.
    Objects3D = nullptr; // before the loader ran
    drawn.clear();
    house->Render(0.0f);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(BuildRenderTest, WallPiecesTiltAlongTheirRunWithTheirShapesWinterMesh)
{
    TheMap.theme = 1;
    // Ground rising by 16 along x at the piece's middle row, by 8 along y at its middle column.
    TheMap.CornerHeight[6 * MapCornerSize + 5] = 16;
    TheMap.CornerHeight[6 * MapCornerSize + 6] = 16;
    TheMap.CornerHeight[5 * MapCornerSize + 6] = 8;
    TheMap.CornerHeight[6 * MapCornerSize + 6] = 24;
    // hx and hy are read back through GetHeight, so the expected shear follows the map's own
    // interpolation. Both must be nonzero for the shear checks to tell the shapes apart.
    const float hx = TheMap.GetHeight(6.0f, 5.5f) - TheMap.GetHeight(5.0f, 5.5f);
    const float hy = TheMap.GetHeight(5.5f, 6.0f) - TheMap.GetHeight(5.5f, 5.0f);
    ASSERT_NE(hx, 0.0f);
    ASSERT_NE(hy, 0.0f);
    const struct
    {
        int shape;
        int body, winter;
        float ox, oy, a, b;
    } cases[] = {
        {0, 196, 198, 0.0f, 0.0f, 0.0f, 0.0f},
        {1, 186, 188, 0.0f, 0.5f, hx / 32, 0.0f},
        {2, 191, 193, 0.5f, 0.0f, 0.0f, hy / 32},
    };
    // Shape 0 draws body 196 and cover 198 unsheared at the block corner. Shape 1 moves the origin
    // half a block along y and shears by hx / 32. Shape 2 moves it half a block along x and shears
    // by hy / 32. Each cover is the body slot plus 2.
    for (const auto& c : cases)
    {
        drawn.clear();
        auto* wall = static_cast<CBuildingWall*>(Make(9, 0, 5, 5, true));
        wall->SetWallShape(c.shape);
        wall->Render(0.0f);
        ASSERT_EQ(Slots_(), (std::vector<int>{c.body, c.winter})) << c.shape;
        float origin[3];
        TheMap.MapToScreen(5 + c.ox, 5 + c.oy, 0.0f, origin);
        for (const TDrawn& d : drawn)
        {
            EXPECT_FLOAT_EQ(d.shearA, c.a) << c.shape;
            EXPECT_FLOAT_EQ(d.shearB, c.b) << c.shape;
            for (int k = 0; k < 3; k++)
                EXPECT_FLOAT_EQ(d.position[k], origin[k]) << c.shape;
        }
        // tilt holds the shear that applies to the shape: zero, a or b.
        EXPECT_FLOAT_EQ(wall->tilt, c.shape == 0 ? 0.0f : (c.shape == 1 ? c.a : c.b));
        // A damaged piece keeps its shape's cover.
        drawn.clear();
        // Lowering health and calling onHealthChanged must leave the shape's winter cover in
        // place.
        wall->health = 40.0f;
        wall->onHealthChanged();
        wall->Render(0.0f);
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[1].slot, c.winter);
    }
}

// The first render draws keep 164 with cover 169 and a flag. Once TC_TRONGHOLD reaches 100, the
// render itself switches to 172 and 177 and frees the flame. The second pass shows the flame is
// freed only once, with the count staying one below.
TEST_F(BuildRenderTest, KeepTurnsStrongholdWhenDrawnAndFreesItsFlameOnce)
{
    TheMap.theme = 1;
    auto* keep = static_cast<CBuildingKeep*>(Make(11, 0, 8, 8, true));
    keep->flameParticle = Particles.AddFlameEmitter(0, 9.0f, 6.0f, 9.0f, 1.0f);
    ASSERT_NE(keep->flameParticle, -1);
    const int before = Particles.ParticleCount();
    keep->Render(0.0f);
    EXPECT_EQ(Slots_(), (std::vector<int>{164, 169, 233}));
    Players[0].technologies[TC_TRONGHOLD].progress = 100.0f;
    for (int k = 0; k < 2; k++)
    {
        drawn.clear();
        keep->Render(0.0f);
        EXPECT_EQ(Slots_(), (std::vector<int>{172, 177, 233}));
        EXPECT_EQ(keep->flameParticle, -1);
        EXPECT_EQ(Particles.ParticleCount(), before - 1);
    }
}

// At animation frame 30 the vane, slot 235, is drawn rotated at the body's brightness 0.7. It sits
// over the roof at x 2 + 0.42, height 97.81 and row 3 + 5.03.
TEST_F(BuildRenderTest, AlchemyVaneTurnsWithTheAnimationOverTheRoof)
{
    CBuilding* alchemy = Make(3, 0, 2, 3, true);
    alchemy->animFrame = 30.0f;
    models[122].brightness = 0.7f;
    alchemy->Render(0.0f);
    ASSERT_EQ(Slots_(), (std::vector<int>{122, 235}));
    EXPECT_TRUE(drawn[1].rotated);
    EXPECT_FLOAT_EQ(drawn[1].brightness, 0.7f);
    EXPECT_FLOAT_EQ(drawn[1].position[0], (2 + 0.42f) * 32.0f);
    EXPECT_FLOAT_EQ(drawn[1].position[1], 97.81f);
    EXPECT_FLOAT_EQ(drawn[1].position[2], -(3 + 5.03f) * 32.0f);
    drawn.clear();
    // A ghost alchemy draws its body only.
    Make(3, 0, 2, 3, false)->Render(0.0f);
    EXPECT_EQ(Slots_(), (std::vector<int>{122})) << "no vane on a ghost";
}

// For both diagonal settings the trap writes one batch of two triangles. Across the patch u spans
// 0 to 0.61 and v reaches 0.64, and the first vertex sits at the block corner scaled by
// WorldScale.
TEST_F(BuildRenderTest, TrapLaysTheGridPatchOverItsBlock)
{
    for (int split : {0, 1})
    {
        TheVXBuffer.captured.clear();
        TheMap.Block(7, 7).splitDiagonal = static_cast<uint8_t>(split);
        CBuilding* trap = Make(12, 0, 7, 7, true);
        trap->Render(0.0f);
        ASSERT_EQ(TheVXBuffer.captured.size(), 1u);
        EXPECT_EQ(TheVXBuffer.captured[0].count, 2);
        const TVertex3D* v = TheVXBuffer.vertices3d;
        // Plain: A, B, C and A, C, D; split: A, B, D and B, C, D.
        EXPECT_FLOAT_EQ(v[0].u, 0.0f);
        EXPECT_FLOAT_EQ(v[1].u, 0.61f);
        EXPECT_FLOAT_EQ(v[2].u, split ? 0.0f : 0.61f);
        EXPECT_FLOAT_EQ(v[2].v, 0.64f);
        EXPECT_FLOAT_EQ(v[3].u, split ? 0.61f : 0.0f);
        EXPECT_FLOAT_EQ(v[0].x, 7 * 32.0f * CVXBuffer::WorldScale);
        EXPECT_FLOAT_EQ(v[0].z, -7 * 32.0f * CVXBuffer::WorldScale);
    }
}
