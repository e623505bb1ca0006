/*
 * Checks building, resource and decoration drawing with a vertex buffer that records each batch
 * instead of drawing it. SetUp builds a flat 16 by 16 map with an identity view, and swaps the
 * global model array for blank models. Model 129, the one every Box uses, gets 10 texture slots;
 * SetUp also turns on batch capture and turns hardware transform off. Shadows do not go into the
 * captured list: they gather in pending batches, one per shadow texture, until
 * RenderBuildingShadows runs, and with no device that call only empties them. TearDown puts the
 * original model array back.
 */
#include "buildings/C_BuildingRender.h"
#include "buildings/C_Decoration.h"
#include "buildings/C_Resource.h"
#include "engine/C_3DObject.h"
#include "engine/C_Config.h"
#include "engine/C_Startup.h"
#include "engine/C_Texture.h"
#include "engine/C_VXBuffer.h"
#include "ui/C_CtrlGame.h"
#include "world/C_GameMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Any footprint with model 129, so shadow and outline shapes can be tested without a real building
// class.
class Box : public CBuilding
{
  public:
    Box(int x, int y, int w, int h) : CBuilding(x, y, 0), w(w), h(h) { model = 129; }
    int GetWidth() override { return w; }
    int GetHeight() override { return h; }
    int w, h;
};

class BuildingRenderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TheMap.width = TheMap.height = 16;
        TheMap.theme = 0;
        TheMap.centreX = TheMap.centreY = 0;
        for (float& v : TheMap.viewRotation)
            v = 0;
        // Elements 0, 4 and 8 are the diagonal of a 3 by 3 matrix, which makes the view rotation
        // the identity.
        TheMap.viewRotation[0] = TheMap.viewRotation[4] = TheMap.viewRotation[8] = 1;
        for (float& v : TheMap.viewOffset)
            v = 0;
        for (int& c : TheMap.CornerHeight)
            c = 0;
        for (TMapBlock& b : TheMap.Blocks)
        {
            b.waterLevel = 0;
            b.splitDiagonal = 0;
            b.building = nullptr;
        }
        savedObjects = Objects3D;
        // Every slot starts blank; a test that needs textures for a model sets them up itself.
        models.reset(new C3DObject[ModelSlotCount]);
        Objects3D = models.get();
        C3DObject& building = models[129];
        building.textures = new CTexture[10];
        building.slotCount = 10;
        // With capture on, each batch is recorded in captured, and its vertices stay at the start
        // of vertices3d.
        TheVXBuffer.Init(12288);
        TheVXBuffer.capture = true;
        TheVXBuffer.captured.clear();
        Config.UseHWTnL = 0;
    }
    void TearDown() override
    {
        TheVXBuffer.capture = false;
        TheVXBuffer.Release();
        Objects3D = savedObjects;
        TheMap.width = TheMap.height = 0;
    }
    // Vertices of the last 3D batch drawn.
    std::vector<TVertex3D> LastBatch(int verticesPerPrimitive, int extra = 0)
    {
        EXPECT_FALSE(TheVXBuffer.captured.empty());
        if (TheVXBuffer.captured.empty()) return {};
        const int n = TheVXBuffer.captured.back().count * verticesPerPrimitive + extra;
        return std::vector<TVertex3D>(TheVXBuffer.vertices3d, TheVXBuffer.vertices3d + n);
    }
    std::unique_ptr<C3DObject[]> models;
    C3DObject* savedObjects = nullptr;
};

// The cells one building lays: the only batch pending after its RenderShadow.
std::vector<TVertex3D> ShadowCellsOf(CBuilding& b)
{
    // The first call empties batches left by earlier drawing, so the single pending batch
    // afterwards belongs to b.
    RenderBuildingShadows(); // no device: empties what is pending
    b.RenderShadow();
    const std::vector<TShadowBatch>& pending = PendingShadowBatches();
    EXPECT_EQ(pending.size(), 1u);
    if (pending.empty()) return {};
    std::vector<TVertex3D> cells = pending[0].vertices;
    RenderBuildingShadows();
    return cells;
}

// Each cell is two triangles, or 6 vertices. A 1 by 1 box at (5, 5) covers columns 5 to 7 and rows
// 3 to 5: 9 cells, 54 vertices. A 7 by 7 box covers 81 cells, 486 vertices. At y = 0 only row 0 is
// on the map (18 vertices); at x = 15 only column 15 is (18).
TEST_F(BuildingRenderTest, ShadowGridCoversTwoBlocksAroundAndSkipsCellsOffTheMap)
{
    const struct
    {
        int x, y, w, h, vertices;
    } rows[] = {
        {5, 5, 1, 1, 54},  // 3 x 3 cells
        {5, 5, 7, 7, 486}, // a castle: 9 x 9
        {5, 0, 1, 1, 18},  // rows above the map skipped
        {5, 1, 1, 1, 36},
        {15, 5, 1, 1, 18}, // columns past the last skipped
        {14, 5, 1, 1, 36},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        Box b(r.x, r.y, r.w, r.h);
        const std::vector<TVertex3D> cells = ShadowCellsOf(b);
        EXPECT_EQ(static_cast<int>(cells.size()), r.vertices);
        for (const TVertex3D& v : cells)
            EXPECT_EQ(v.color, 0x00000000u);
    }
    // Shadows go only into the pending batches, so nothing is captured.
    EXPECT_TRUE(TheVXBuffer.captured.empty()); // shadows skip the immediate batch
}

// Batches are keyed by the model's texture slot 8 and appear in the order first met. Hut, castle
// and hut2 share model 129 (54 + 486 + 54 vertices), other uses model 130, and plain's one-slot
// model adds no batch.
TEST_F(BuildingRenderTest, ShadowsGatherPerShadowTextureUntilDrawn)
{
    models[130].textures = new CTexture[10];
    models[130].slotCount = 10;
    models[131].textures = new CTexture[1]; // no shadow texture: lays nothing
    models[131].slotCount = 1;
    Box hut(5, 5, 1, 1), castle(2, 8, 7, 7), other(10, 5, 1, 1), plain(12, 5, 1, 1), hut2(8, 5, 1, 1);
    other.model = 130;
    plain.model = 131;
    for (CBuilding* b : {static_cast<CBuilding*>(&hut), static_cast<CBuilding*>(&other),
                         static_cast<CBuilding*>(&castle), static_cast<CBuilding*>(&plain),
                         static_cast<CBuilding*>(&hut2)})
        b->RenderShadow();
    const std::vector<TShadowBatch>& pending = PendingShadowBatches();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].texture, &models[129].textures[8]);
    EXPECT_EQ(pending[1].texture, &models[130].textures[8]);
    ASSERT_EQ(pending[0].vertices.size(), 54u + 486u + 54u);
    EXPECT_EQ(pending[1].vertices.size(), 54u);
    // Each building's cells follow the previous one's, in drawing order.
    const std::vector<TVertex3D> alone = ShadowCellsOf(hut2);
    ASSERT_EQ(PendingShadowBatches().size(), 0u);
    hut.RenderShadow();
    castle.RenderShadow();
    hut2.RenderShadow();
    const std::vector<TVertex3D>& again = PendingShadowBatches()[0].vertices;
    ASSERT_EQ(again.size(), 594u);
    for (size_t i = 0; i < alone.size(); i++)
    {
        EXPECT_EQ(again[540 + i].x, alone[i].x);
        EXPECT_EQ(again[540 + i].z, alone[i].z);
        EXPECT_EQ(again[540 + i].u, alone[i].u);
    }
    RenderBuildingShadows();
    EXPECT_TRUE(PendingShadowBatches().empty());
}

TEST_F(BuildingRenderTest, ShadowCellsSplitAlongTheBlockDiagonal)
{
    Box b(5, 5, 1, 1);
    std::vector<TVertex3D> plain = ShadowCellsOf(b);
    ASSERT_EQ(plain.size(), 54u);
    // First cell A (5, 3), B (6, 3), C (6, 4), D (5, 4): A, B, C and A, C, D.
    const float w = CVXBuffer::WorldScale, ax = 160 * w, az = -96 * w, cx = 192 * w, cz = -128 * w;
    EXPECT_FLOAT_EQ(plain[0].x, ax);
    EXPECT_FLOAT_EQ(plain[0].z, az);
    EXPECT_FLOAT_EQ(plain[2].x, cx);
    EXPECT_FLOAT_EQ(plain[2].z, cz);
    EXPECT_FLOAT_EQ(plain[0].u, 0.0f);
    EXPECT_FLOAT_EQ(plain[2].u, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(plain[2].v, 1.0f / 3.0f);
    // Setting the flag on the first cell's block switches its split. Vertex 2 becomes D (160,
    // −128) and vertex 3 becomes B (192, −96).
    TheMap.Block(5, 3).splitDiagonal = 1;
    std::vector<TVertex3D> split = ShadowCellsOf(b);
    ASSERT_EQ(split.size(), 54u);
    // A, B, D and B, C, D.
    EXPECT_FLOAT_EQ(split[2].x, ax);
    EXPECT_FLOAT_EQ(split[2].z, cz);
    EXPECT_FLOAT_EQ(split[3].x, cx);
    EXPECT_FLOAT_EQ(split[3].z, az);
}

TEST_F(BuildingRenderTest, OutlineRunsRoundTheFootprintOneAboveTheSurface)
{
    Box b(4, 4, 2, 3);
    // A 2 by 3 box at (4, 4) is traced block edge by block edge round its border, back to the
    // start: 10 segments. The whole outline sits one WorldScale above flat ground.
    b.RenderSelectionFrame(5);
    ASSERT_EQ(TheVXBuffer.captured.size(), 1u);
    EXPECT_EQ(TheVXBuffer.captured[0].count, 10); // a strip of 11 vertices
    std::vector<TVertex3D> v = LastBatch(1, 1);
    const int corners[11][2] = {{4, 4}, {5, 4}, {6, 4}, {6, 5}, {6, 6}, {6, 7}, {5, 7}, {4, 7}, {4, 6}, {4, 5}, {4, 4}};
    for (int i = 0; i < 11; i++)
    {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0] * 32.0f * CVXBuffer::WorldScale) << i;
        EXPECT_FLOAT_EQ(v[i].z, corners[i][1] * -32.0f * CVXBuffer::WorldScale) << i;
        EXPECT_FLOAT_EQ(v[i].y, CVXBuffer::WorldScale) << i;
        EXPECT_EQ(v[i].color, 0x000005u);
    }
    const struct
    {
        int code;
        uint32_t colour;
    } codes[] = {{1, 0xFFFFFF}, {2, 0xFFFF00}, {3, 0x00FF00}, {4, 0xFF0000}, {0x00FF00FF, 0xFF00FF}};
    Box one(2, 2, 1, 1);
    for (const auto& c : codes)
    {
        TheVXBuffer.captured.clear();
        one.RenderSelectionFrame(c.code);
        // A 1 by 1 outline has 4 segments.
        ASSERT_EQ(TheVXBuffer.captured[0].count, 4);
        EXPECT_EQ(TheVXBuffer.vertices3d[0].color, c.colour) << c.code;
    }
}

TEST_F(BuildingRenderTest, FramesFollowTheAnimationInsideTheModel)
{
    C3DObject object;
    object.frameCount = 4;
    object.faceCount = 1;
    const struct
    {
        float anim;
        int frame;
    } rows[] = {{0, 0}, {3.9f, 3}, {4, 0}, {9.5f, 1}, {-0.5f, 0}, {-1.5f, 0}, {-5, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(ModelFrame(&object, r.anim), r.frame) << r.anim;
    object.faceCount = 0; // a missing mesh draws nothing
    // A model with no faces or no frames returns -1 and is not drawn.
    EXPECT_EQ(ModelFrame(&object, 2), -1);
    object.faceCount = 1;
    object.frameCount = 0;
    EXPECT_EQ(ModelFrame(&object, 2), -1);
}

TEST_F(BuildingRenderTest, ResourcesAndDecorationsPickTextureSinkAndBrightness)
{
    // Trees draw their variant's texture; rocks and trees only at sink 0.0; mines and decorations
    // ignore the sink; a decoration ghost whose model has no red mark blinks with the pulse in its
    // own colours.
    CResourceTree tree(1);
    // Variant 3 selects slot 3 of model 210. The tree is placed at its block's centre, 3.5 × 32.
    tree.variant = 3;
    tree.x = tree.y = 3;
    tree.Render(0.0f);
    EXPECT_EQ(models[210].currentSlot, 3);
    EXPECT_FLOAT_EQ(tree.position[0], 3.5f * 32);

    CResourceRock rock;
    rock.x = rock.y = 6;
    // At sink 0.25 the rock is not placed at all, so its position stays at 0.
    rock.Render(0.25f);
    EXPECT_FLOAT_EQ(rock.position[0], 0.0f);
    rock.Render(0.0f);
    EXPECT_FLOAT_EQ(rock.position[0], 6.5f * 32);

    CResourceGoldMine mine;
    mine.x = mine.y = 8;
    models[230].brightness = 0.4f;
    models[232].brightness = 1.0f;
    TheMap.theme = 1;
    mine.model = 231; // closed mines keep the winter cover too
    models[231].brightness = 0.4f;
    // The mine is placed at its block corner, 8 × 32, whatever the sink. With theme 1, model 232
    // takes the brightness of the mine's own model, 231.
    mine.Render(0.3f);
    EXPECT_FLOAT_EQ(mine.position[0], 8.0f * 32);
    EXPECT_FLOAT_EQ(models[232].brightness, 0.4f);

    std::unique_ptr<CBuilding> statue(CreateDecoration(19, false));
    statue->owner = 9;
    models[285].currentSlot = 5;
    PulseValue.store(0.625f);
    // Owner 9 marks this statue as a ghost. Model 285's slot count is left as set up, so the ghost
    // shows slot 0 and its brightness follows PulseValue.
    statue->Render(0.5f);
    EXPECT_EQ(models[285].currentSlot, 0);
    EXPECT_FLOAT_EQ(models[285].brightness, 0.625f);
}

// Owner 9 marks a placement ghost that cannot stand: a gold mine or decoration then pulses and shows
// its model's red mark (slot 9) where the model has one; any other owner shows slot 0.
TEST_F(BuildingRenderTest, AGhostThatCannotStandShowsItsModelsRedMark)
{
    PulseValue.store(0.625f);
    CResourceGoldMine mine;
    std::unique_ptr<CBuilding> statue(CreateDecoration(19, false)), mill(CreateDecoration(1, false));
    const struct
    {
        const char* name;
        CBuilding* building;
        int model;
    } cases[] = {{"gold mine", &mine, 230}, {"statue", statue.get(), 285}, {"mill", mill.get(), 266}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        C3DObject& model = models[c.model];
        // Each model is drawn with 10 slots and with 1, for owner 9 and owner -1. Only owner 9
        // with 10 slots shows slot 9. The brightness changes to the pulse only for owner 9;
        // otherwise it stays 0.4.
        for (int slots : {10, 1})
            for (int owner : {9, -1})
            {
                model.slotCount = slots;
                model.currentSlot = 5;
                model.brightness = 0.4f;
                c.building->owner = owner;
                c.building->Render(0.0f);
                EXPECT_EQ(model.currentSlot, owner == 9 && slots == 10 ? 9 : 0)
                    << slots << " slots, owner " << owner;
                EXPECT_FLOAT_EQ(model.brightness, owner == 9 ? 0.625f : 0.4f)
                    << slots << " slots, owner " << owner;
            }
        // Resets the model's slot count, so the next case's models start the same way.
        model.slotCount = 0;
    }
}
} // namespace
