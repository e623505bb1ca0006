// Building, resource and decoration meshes of the kit, included by gen_meshes.cpp inside its
// namespace (uses TBuilder, SaveMesh and SaveTexture). Buildings and decorations stand on their
// footprint from the origin along +x and -z (32 units a block: map y runs along -z); trees, rocks,
// ground decorations and the flags are centred on the origin.

// Texture squares of the 64 x 64 pictures: 0 wall, 1 owner colour, 2 wood or roof, 3 dark.
const float Sq[4][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};

// The mesh being built: stages cut every part at a height and leave the roofs out; winter meshes
// keep only a snow cap over each top.
float Cut = 1e9f;
// True only while a shape is traced for its winter snow mesh; callers set it, trace the shape and
// clear it again, since every later shape reads it.
bool Winter = false;

// True while Cut is at its untouched 1e9; any stage cut (a few hundred at most) makes it false,
// and roofs are then skipped.
bool Finished() { return Cut > 1e8f; }

// A box in block coordinates (x0..x1 by y0..y1) between two heights.
void BoxB(TBuilder& b, float x0, float y0, float x1, float y1, float h0, float h1, int sq)
{
    // The winter check comes before the Cut test. In winter a box becomes only a 3-unit slab on
    // its top, 1 unit wider on each side and always textured with square 0.
    if (Winter)
    {
        b.Box({x0 * 32 - 1, h1, -y1 * 32 - 1}, {x1 * 32 + 1, h1 + 3, -y0 * 32 + 1}, Same, Sq[0][0], Sq[0][1],
              Sq[0][2], Sq[0][3]);
        return;
    }
    // Parts starting at or above the cut are left out.
    if (h0 >= Cut) return;
    // A part that crosses the cut is clipped to it. With Cut = 24, a wall from 0 to 45 keeps 0 to
    // 24, while a chimney from 30 to 82 is dropped.
    h1 = std::min(h1, Cut);
    // Block coordinates map to world x = 32x and z = -32y, so y1 gives the lower z and the box's
    // lo and hi stay ordered.
    b.Box({x0 * 32, h0, -y1 * 32}, {x1 * 32, h1, -y0 * 32}, Same, Sq[sq][0], Sq[sq][1], Sq[sq][2], Sq[sq][3]);
}

// A four-sided roof rising from h0 to an apex at h1.
void PyramidB(TBuilder& b, float x0, float y0, float x1, float y1, float h0, float h1, int sq)
{
    // No roof in any construction stage.
    if (!Finished()) return;
    // In winter the roof is raised 1.5 units and widened 1 unit at each eave, so the snow lies
    // just over the summer roof.
    const float lift = Winter ? 1.5f : 0.0f, grow = Winter ? 1.0f : 0.0f;
    TVec c0 = {x0 * 32 - grow, h0 + lift, -y0 * 32 + grow}, c1 = {x1 * 32 + grow, h0 + lift, -y0 * 32 + grow};
    TVec c2 = {x1 * 32 + grow, h0 + lift, -y1 * 32 - grow}, c3 = {x0 * 32 - grow, h0 + lift, -y1 * 32 - grow};
    // The apex is above the centre of the base: (x0 + x1) / 2 blocks is (x0 + x1) * 16 units.
    TVec top = {(x0 + x1) * 16, h1 + lift, -(y0 + y1) * 16};
    const int s = Winter ? 0 : sq;
    const TVec corners[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i)
    {
        TVec a = corners[i], d = corners[(i + 1) % 4];
        TVec mid = {(a.x + d.x) / 2, (a.y + d.y) / 2, (a.z + d.z) / 2};
        // The outward vector runs from the apex's ground point to the edge's midpoint, with its y
        // set to 8, so the normal tilts up as a roof face should.
        TVec out = mid - TVec{top.x, h0, top.z};
        out.y = 8;
        // Each face is a triangle written as a quad with the apex twice; the v range is passed
        // from high to low.
        b.Quad(a, d, top, top, out, Sq[s][0], Sq[s][3], Sq[s][2], Sq[s][1]);
    }
}

// A ridge roof along x (alongX) or along y over the rectangle, eaves at h0 and ridge at h1.
void RidgeB(TBuilder& b, float x0, float y0, float x1, float y1, float h0, float h1, bool alongX, int sq)
{
    // Like PyramidB, skipped in every construction stage.
    if (!Finished()) return;
    const float lift = Winter ? 1.5f : 0.0f;
    h0 += lift;
    h1 += lift;
    const int s = Winter ? 0 : sq;
    const float* q = Sq[s];
    // Along x, the ridge runs at the middle of y. There are two sloping sides facing +z and -z
    // (their outward has y = 8), and two triangular gable ends at x0 and x1 that always use wall
    // square 0.
    if (alongX)
    {
        const float ym = (y0 + y1) / 2;
        TVec a0 = {x0 * 32, h0, -y0 * 32}, a1 = {x1 * 32, h0, -y0 * 32}, b0 = {x0 * 32, h0, -y1 * 32},
             b1 = {x1 * 32, h0, -y1 * 32}, k0 = {x0 * 32, h1, -ym * 32}, k1 = {x1 * 32, h1, -ym * 32};
        b.Quad(a0, a1, k1, k0, {0, 8, 1}, q[0], q[3], q[2], q[1]);
        b.Quad(b0, b1, k1, k0, {0, 8, -1}, q[0], q[3], q[2], q[1]);
        b.Quad(a0, b0, k0, k0, {-1, 0, 0}, Sq[0][0], Sq[0][3], Sq[0][2], Sq[0][1]);
        b.Quad(a1, b1, k1, k1, {1, 0, 0}, Sq[0][0], Sq[0][3], Sq[0][2], Sq[0][1]);
    }
    else
    {
        // Along y it is the same shape turned: the ridge sits at the middle of x, the slopes face
        // -x and +x, and the gables are at the y0 and y1 edges.
        const float xm = (x0 + x1) / 2;
        TVec a0 = {x0 * 32, h0, -y0 * 32}, a1 = {x0 * 32, h0, -y1 * 32}, b0 = {x1 * 32, h0, -y0 * 32},
             b1 = {x1 * 32, h0, -y1 * 32}, k0 = {xm * 32, h1, -y0 * 32}, k1 = {xm * 32, h1, -y1 * 32};
        b.Quad(a0, a1, k1, k0, {-1, 8, 0}, q[0], q[3], q[2], q[1]);
        b.Quad(b0, b1, k1, k0, {1, 8, 0}, q[0], q[3], q[2], q[1]);
        b.Quad(a0, b0, k0, k0, {0, 0, 1}, Sq[0][0], Sq[0][3], Sq[0][2], Sq[0][1]);
        b.Quad(a1, b1, k1, k1, {0, 0, -1}, Sq[0][0], Sq[0][3], Sq[0][2], Sq[0][1]);
    }
}

// Merlons along the top edge of a box.
void Crenels(TBuilder& b, float x0, float y0, float x1, float y1, float h, int sq)
{
    // Each merlon is a quarter block (8 units) square and 8 units tall, with a quarter-block gap
    // between merlons.
    const float s = 0.25f;
    // The front and back rows at y0 and y1 place merlons at x0, x0 + 0.5 and so on, while the
    // merlon still ends within x1. The 0.01 absorbs float drift from the repeated adds.
    for (float x = x0; x + s <= x1 + 0.01f; x += 2 * s)
    {
        BoxB(b, x, y0, x + s, y0 + s, h, h + 8, sq);
        BoxB(b, x, y1 - s, x + s, y1, h, h + 8, sq);
    }
    // The side rows start half a block in and stop a quarter block early, so they miss the corners
    // that the front and back rows already cover.
    for (float y = y0 + 2 * s; y + s <= y1 - s + 0.01f; y += 2 * s)
    {
        BoxB(b, x0, y, x0 + s, y + s, h, h + 8, sq);
        BoxB(b, x1 - s, y, x1, y + s, h, h + 8, sq);
    }
}

// Texture of four squares; the owner's square is drawn in mask pixels (red = blue, no green).
void SaveFourSquares(const std::string& name, uint32_t wall, uint32_t wood, uint32_t dark, bool owner,
                     uint32_t ownerColour = 0xB0B0B0)
{
    CTGA t;
    t.Create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // Quadrant index: 0 top left, 1 top right, 2 bottom left, 3 bottom right, matching Sq.
            const int sq = (y / 32) * 2 + x / 32;
            uint32_t c = sq == 0 ? wall : sq == 2 ? wood : sq == 3 ? dark : ownerColour;
            // The owner value 176 + ((x + y) & 7) * 6 (176 to 218) goes into red and blue with
            // green zero. For x + y = 2 that is 188, giving 0xBC00BC.
            if (sq == 1 && owner) c = ((uint32_t)(176 + ((x + y) & 7) * 6) * 0x010001u) & 0xFF00FF;
            // Courses and planks so the sides read as masonry or timber.
            if (sq == 0 && (y % 8 == 7 || ((y / 8) % 2 == 0 ? x % 16 == 0 : x % 16 == 8))) c = (c >> 1) & 0x7F7F7F;
            // Every sixth row of the wood square is halved, drawing planks.
            if (sq == 2 && y % 6 == 5) c = (c >> 1) & 0x7F7F7F;
            t.SetPixel(x, y, c);
        }
    SaveTexture(t, name);
}

// One frame; the hit boxes are optional.
void SaveBuilt(const TBuilder& b, const std::string& name, const std::vector<THitBox>& boxes = {})
{
    TMeshFile mesh;
    mesh.vertices = b.vertices;
    mesh.faces = b.faces;
    mesh.boxes = boxes;
    SaveMesh(mesh, name);
}

// Arrows shot at a building come down to this height above the ground at its target point, so
// every model a shot may be aimed at (a site at each stage, a trap, a broken wall) has a hit box
// reaching at least this high.
constexpr float ShotHeight = 40.0f;

// A hit box over the footprint up to the height, and never below the shots' height.
THitBox FootprintBox(TBuilder& b, int w, int h, float height)
{
    // Covers x from 0 to w blocks and z from -h blocks to 0, up to the larger of `height` and
    // ShotHeight.
    return b.HitBox({0, 0, -h * 32.0f}, {w * 32.0f, std::max(height, ShotHeight), 0});
}

using TShape = void (*)(TBuilder&);

// The four construction stages, the finished building and its winter cover: stages cut the shape
// at a growing height over a foundation, with scaffold poles at the corners that stand above the
// shots' height from the first stage on; the hit box reaches the poles' tops.
void SaveBuildingStages(const std::string& folder, const std::string& winterName, int w, int h, float height,
                        TShape shape)
{
    // The stage cut heights as fractions of the full height.
    const float fractions[4] = {0.0f, 0.3f, 0.55f, 0.85f};
    const char* names[4] = {"build0", "build25", "build50", "build75"};
    for (int s = 0; s < 4; ++s)
    {
        TBuilder b;
        // Stage 0 cuts at 4, the foundation's height, so only the lowest part of each wall shows.
        Cut = s == 0 ? 4.0f : height * fractions[s];
        // The foundation slab is 4 high, set 2 units inside the footprint, in the dark square. It
        // is added before the shape, so the cut leaves it alone.
        b.Box({2, 0, -h * 32.0f + 2}, {w * 32.0f - 2, 4, -2}, Same, Sq[3][0], Sq[3][1], Sq[3][2], Sq[3][3]);
        shape(b);
        // The pole height is the cut plus 10, but at least ShotHeight + 4. For height 80 at
        // build50, the cut is 44 and the poles are max(54, 44) = 54; at build0 they are 44.
        const float poles = std::max(height * fractions[s] + 10, ShotHeight + 4);
        // Reset before the poles, so the poles are never cut or clipped.
        Cut = 1e9f;
        for (int c = 0; c < 4; ++c)
        {
            const float px = (c & 1) ? w - 0.15f : 0.05f, py = (c & 2) ? h - 0.15f : 0.05f;
            // One tenth-block pole just inside each footprint corner, in the wood square.
            BoxB(b, px, py, px + 0.1f, py + 0.1f, 0, poles, 2);
        }
        std::vector<THitBox> boxes{FootprintBox(b, w, h, poles)};
        SaveBuilt(b, folder + names[s] + ".qjx", boxes);
    }
    // Reset again so the finished shape gets its full height and roofs.
    Cut = 1e9f;
    TBuilder b;
    shape(b);
    std::vector<THitBox> boxes{FootprintBox(b, w, h, height)};
    SaveBuilt(b, folder + "finished.qjx", boxes);
    // Shapes with an empty winter name get no snow mesh; a snow mesh has no hit box.
    if (!winterName.empty())
    {
        TBuilder snow;
        Winter = true;
        shape(snow);
        // Cleared at once so the next shape traced is a normal one.
        Winter = false;
        SaveBuilt(snow, "Objects/Buildings/!Winter!/" + winterName + ".qjx");
    }
}

// ---- Player buildings ----------------------------------------------------------------------------

void CastleShape(TBuilder& b)
{
    // The keep body with merlons and a roof, four corner towers with roofs, then curtain walls on
    // all four sides and a dark gate at the front.
    BoxB(b, 1.5f, 1.5f, 5.5f, 5.5f, 0, 90, 0);
    Crenels(b, 1.5f, 1.5f, 5.5f, 5.5f, 90, 0);
    PyramidB(b, 2.2f, 2.2f, 4.8f, 4.8f, 90, 135, 1);
    for (int c = 0; c < 4; ++c)
    {
        const float x = (c & 1) ? 5.6f : 0.2f, y = (c & 2) ? 5.6f : 0.2f;
        BoxB(b, x, y, x + 1.2f, y + 1.2f, 0, 110, 0);
        PyramidB(b, x - 0.1f, y - 0.1f, x + 1.3f, y + 1.3f, 110, 150, 1);
    }
    BoxB(b, 1.4f, 0.4f, 5.6f, 0.9f, 0, 60, 0);
    BoxB(b, 1.4f, 6.1f, 5.6f, 6.6f, 0, 60, 0);
    BoxB(b, 0.4f, 1.4f, 0.9f, 5.6f, 0, 60, 0);
    BoxB(b, 6.1f, 1.4f, 6.6f, 5.6f, 0, 60, 0);
    BoxB(b, 3.0f, 0.3f, 4.0f, 0.45f, 0, 40, 3); // gate
}

void BarracksShape(TBuilder& b)
{
    BoxB(b, 0.5f, 0.5f, 4.5f, 5.5f, 0, 45, 0);
    RidgeB(b, 0.3f, 0.3f, 4.7f, 5.7f, 45, 80, false, 1);
    BoxB(b, 2.0f, 0.35f, 3.0f, 0.5f, 0, 30, 3);
    BoxB(b, 0.6f, 0.1f, 0.75f, 0.25f, 0, 95, 2); // banner pole
    BoxB(b, 0.75f, 0.12f, 1.5f, 0.2f, 70, 92, 1);
}

void AlchemyShape(TBuilder& b)
{
    BoxB(b, 1.0f, 1.0f, 4.0f, 4.0f, 0, 50, 0);
    PyramidB(b, 0.8f, 0.8f, 4.2f, 4.2f, 50, 95, 1);
    BoxB(b, 0.5f, 3.2f, 1.4f, 4.1f, 0, 30, 3); // furnace
    BoxB(b, 3.3f, 1.2f, 3.7f, 1.6f, 40, 85, 3); // chimney
    BoxB(b, 4.1f, 2.2f, 4.5f, 2.8f, 0, 20, 2);
    BoxB(b, 0.36f, 4.9f, 0.48f, 5.0f, 0, 96, 2); // the vane's mast
}

void BlacksmithShape(TBuilder& b)
{
    BoxB(b, 0.5f, 0.5f, 3.5f, 3.5f, 0, 35, 0);
    RidgeB(b, 0.3f, 0.3f, 3.7f, 3.7f, 35, 62, true, 1);
    BoxB(b, 2.8f, 2.8f, 3.3f, 3.3f, 30, 82, 3); // chimney
    BoxB(b, 1.0f, 0.1f, 1.6f, 0.4f, 0, 10, 3);  // anvil
    BoxB(b, 1.1f, 0.15f, 1.5f, 0.35f, 10, 14, 3);
}

void HouseShape(TBuilder& b)
{
    BoxB(b, 0.2f, 0.25f, 2.8f, 1.75f, 0, 28, 0);
    RidgeB(b, 0.1f, 0.1f, 2.9f, 1.9f, 28, 52, true, 1);
    BoxB(b, 1.3f, 0.18f, 1.7f, 0.25f, 0, 18, 3); // door
    BoxB(b, 2.2f, 0.8f, 2.5f, 1.1f, 30, 60, 3);  // chimney
}

void TowerShape(TBuilder& b)
{
    BoxB(b, 0.3f, 0.3f, 1.7f, 1.7f, 0, 130, 0);
    BoxB(b, 0.15f, 0.15f, 1.85f, 1.85f, 120, 132, 0);
    Crenels(b, 0.15f, 0.15f, 1.85f, 1.85f, 132, 0);
    PyramidB(b, 0.5f, 0.5f, 1.5f, 1.5f, 140, 175, 1);
    BoxB(b, 0.8f, 0.25f, 1.2f, 0.3f, 0, 20, 3);
}

void StorageShape(TBuilder& b)
{
    BoxB(b, 0.2f, 0.3f, 1.8f, 1.8f, 0, 34, 2);
    RidgeB(b, 0.1f, 0.2f, 1.9f, 1.9f, 34, 54, true, 1);
    BoxB(b, 0.3f, 0.05f, 0.7f, 0.3f, 0, 12, 2); // crates
    BoxB(b, 1.2f, 0.05f, 1.6f, 0.3f, 0, 10, 2);
}

void MonasteryShape(TBuilder& b)
{
    BoxB(b, 0.5f, 1.5f, 3.5f, 4.6f, 0, 50, 0);
    RidgeB(b, 0.3f, 1.4f, 3.7f, 4.8f, 50, 80, false, 1);
    BoxB(b, 1.4f, 0.3f, 2.6f, 1.5f, 0, 100, 0);
    PyramidB(b, 1.3f, 0.2f, 2.7f, 1.6f, 100, 140, 1);
    BoxB(b, 1.8f, 0.2f, 2.2f, 0.3f, 0, 24, 3);
}

void KeepShape(TBuilder& b)
{
    BoxB(b, 0.5f, 0.5f, 3.5f, 3.5f, 0, 80, 0);
    Crenels(b, 0.5f, 0.5f, 3.5f, 3.5f, 80, 0);
    PyramidB(b, 1.0f, 1.0f, 3.0f, 3.0f, 80, 120, 1);
    BoxB(b, 1.6f, 0.4f, 2.4f, 0.5f, 0, 30, 3);
}

void StrongholdShape(TBuilder& b)
{
    BoxB(b, 0.6f, 0.6f, 3.4f, 3.4f, 0, 100, 0);
    Crenels(b, 0.6f, 0.6f, 3.4f, 3.4f, 100, 0);
    PyramidB(b, 1.1f, 1.1f, 2.9f, 2.9f, 100, 145, 1);
    for (int c = 0; c < 4; ++c)
    {
        const float x = (c & 1) ? 3.0f : 0.1f, y = (c & 2) ? 3.0f : 0.1f;
        BoxB(b, x, y, x + 0.9f, y + 0.9f, 0, 115, 0);
        PyramidB(b, x - 0.05f, y - 0.05f, x + 0.95f, y + 0.95f, 115, 145, 1);
    }
    BoxB(b, 1.6f, 0.5f, 2.4f, 0.6f, 0, 34, 3);
}

void KeepUpgradeShape(TBuilder& b)
{
    KeepShape(b);
    for (int c = 0; c < 4; ++c) // scaffolds of the works
    {
        const float x = (c & 1) ? 3.4f : 0.3f, y = (c & 2) ? 3.4f : 0.3f;
        BoxB(b, x, y, x + 0.1f, y + 0.1f, 0, 110, 2);
    }
    BoxB(b, 0.3f, 0.3f, 3.5f, 0.4f, 60, 63, 2);
    BoxB(b, 0.3f, 3.4f, 3.5f, 3.5f, 60, 63, 2);
}

void DocksShape(TBuilder& b)
{
    // The deck stands from 0 to 14; a 4 x 4 grid of piles goes from -20 up to 0, below the ground.
    BoxB(b, 0.2f, 0.2f, 5.8f, 5.8f, 0, 14, 2); // the deck on its piles
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            BoxB(b, 0.4f + i * 1.6f, 0.4f + j * 1.6f, 0.6f + i * 1.6f, 0.6f + j * 1.6f, -20, 0, 2);
    BoxB(b, 1.0f, 1.0f, 3.0f, 3.5f, 14, 60, 0); // the shed
    RidgeB(b, 0.9f, 0.9f, 3.1f, 3.6f, 60, 82, true, 1);
    BoxB(b, 4.4f, 4.4f, 4.7f, 4.7f, 14, 95, 2); // the crane
    BoxB(b, 3.3f, 4.45f, 4.7f, 4.65f, 90, 95, 2);
}

void DarkAltarShape(TBuilder& b)
{
    BoxB(b, 0.3f, 0.3f, 3.7f, 4.7f, 0, 8, 3);
    BoxB(b, 1.2f, 1.6f, 2.8f, 3.4f, 8, 30, 3); // the altar
    BoxB(b, 1.4f, 1.8f, 2.6f, 3.2f, 30, 34, 1);
    for (int c = 0; c < 4; ++c)
    {
        const float x = (c & 1) ? 3.0f : 0.5f, y = (c & 2) ? 4.0f : 0.5f;
        BoxB(b, x, y, x + 0.5f, y + 0.5f, 8, 60, 3);
        PyramidB(b, x, y, x + 0.5f, y + 0.5f, 60, 80, 1);
    }
}

void WallCornerShape(TBuilder& b)
{
    BoxB(b, 0.15f, 0.15f, 0.85f, 0.85f, 0, 60, 0);
    Crenels(b, 0.15f, 0.15f, 0.85f, 0.85f, 60, 1);
}

void WallHorizontalShape(TBuilder& b)
{
    BoxB(b, 0.0f, 0.3f, 1.0f, 0.7f, 0, 50, 0);
    Crenels(b, 0.0f, 0.3f, 1.0f, 0.7f, 50, 1);
}

void WallVerticalShape(TBuilder& b)
{
    BoxB(b, 0.3f, 0.0f, 0.7f, 1.0f, 0, 50, 0);
    Crenels(b, 0.3f, 0.0f, 0.7f, 1.0f, 50, 1);
}

// Moves every vertex (hit box corners too) by whole block fractions: x along +x, y along -z.
void ShiftBlocks(TBuilder& b, float dx, float dy)
{
    // Every record is moved, hit box corners included, so hit boxes taken before the move still
    // index the moved corners.
    for (size_t k = 0; k + 5 < b.vertices.size(); k += 6)
    {
        b.vertices[k] += dx * 32.0f;
        // The block y moves along -z, hence the subtraction.
        b.vertices[k + 2] -= dy * 32.0f;
    }
}

// A wall piece: build0 a low course, finished, and rumble1 broken down with rubble. The game draws
// a joined piece from the middle of its first edge (ox, oy in blocks), so its mesh starts there.
void SaveWall(const std::string& folder, const std::string& winter, TShape shape, float ox = 0.0f, float oy = 0.0f)
{
    TBuilder low, whole, broken;
    // build0 cuts the shape at 16.
    Cut = 16;
    shape(low);
    Cut = 1e9f;
    // Added after the cut is reset, so the builders' pole reaches ShotHeight + 4 whatever the
    // stage.
    BoxB(low, 0.45f, 0.45f, 0.55f, 0.55f, 0, ShotHeight + 4, 2); // the builders' pole
    shape(whole);
    // The broken piece is cut at 22 and then gets two low rubble boxes.
    Cut = 22;
    shape(broken);
    Cut = 1e9f;
    BoxB(broken, 0.1f, 0.1f, 0.4f, 0.35f, 0, 8, 0);
    BoxB(broken, 0.6f, 0.6f, 0.9f, 0.85f, 0, 6, 0);
    // The hit boxes are taken before the move; their corners move with the rest in ShiftBlocks.
    // Their heights follow each piece: pole height, the wall's full 60, and 22.
    const THitBox boxes[3] = {FootprintBox(low, 1, 1, ShotHeight + 4), FootprintBox(whole, 1, 1, 60),
                              FootprintBox(broken, 1, 1, 22)};
    // The snow cover is traced with Winter set, then cleared at once.
    TBuilder snow;
    Winter = true;
    shape(snow);
    Winter = false;
    // All four meshes move by (-ox, -oy) blocks. For the horizontal piece with oy = 0.5, z gains
    // 16, so its span from -22.4 to -9.6 becomes -6.4 to 6.4, centred on the origin.
    for (TBuilder* b : {&low, &whole, &broken, &snow})
        ShiftBlocks(*b, -ox, -oy);
    SaveBuilt(low, folder + "build0.qjx", {boxes[0]});
    SaveBuilt(whole, folder + "finished.qjx", {boxes[1]});
    SaveBuilt(broken, folder + "rumble1.qjx", {boxes[2]});
    SaveBuilt(snow, "Objects/Buildings/!Winter!/" + winter + ".qjx");
}

// A mesh of several frames: the builder callback draws frame f of n.
template <class Draw> void SaveFrames(const std::string& name, int n, Draw draw, std::vector<THitBox> boxes = {})
{
    TMeshFile mesh;
    for (int f = 0; f < n; ++f)
    {
        TBuilder b;
        // Faces come from frame 0 only, so `draw` must add the same vertex count in the same order
        // for every f.
        b.buildFaces = f == 0;
        draw(b, f);
        if (f == 0)
        {
            mesh.vertices = b.vertices;
            mesh.faces = b.faces;
        }
        mesh.frames.push_back(b.vertices);
    }
    // The same hit boxes serve every frame; their indices point into each frame's vertex list.
    mesh.boxes = boxes;
    SaveMesh(mesh, name);
}

// The trap: a frame with spikes that rise when it springs; its hit box (the last eight vertices
// of every frame) covers the block up to the shots' height.
void MakeTrap()
{
    // Filled by `draw` from its last call; it is only read through the copies passed to
    // SaveFrames.
    THitBox box{};
    auto draw = [&box](TBuilder& b, int f) {
        BoxB(b, 0.1f, 0.1f, 0.9f, 0.9f, 0, 3, 2);
        // The spikes rise from 3 at frame 0 to 3 + 14 = 17 at frame 5.
        const float rise = 3 + 14.0f * (float)f / 5.0f;
        // A 3 x 3 grid of spikes starting at height 1; those on the diagonal (i equal to j) use
        // the owner square.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                BoxB(b, 0.2f + i * 0.25f, 0.2f + j * 0.25f, 0.3f + i * 0.25f, 0.3f + j * 0.25f, 1, rise, i == j ? 1 : 3);
        // Added last in every frame, so the box's corners are that frame's final eight vertices
        // and the index set is the same in each frame.
        box = FootprintBox(b, 1, 1, ShotHeight);
    };
    // Frame 0 is drawn once beforehand so that `box` already holds its indices when {box} is
    // copied into the arguments below.
    TBuilder probe;
    draw(probe, 0);
    SaveFrames("Objects/Buildings/Trap/finished.qjx", 1, [&](TBuilder& b, int) { draw(b, 0); }, {box});
    // Six frames, f = 0 to 5, which is the range the rise formula divides by.
    SaveFrames("Objects/Buildings/Trap/attack.qjx", 6, draw, {box});
    SaveFourSquares("Objects/Buildings/Trap/finished.tga", 0x808080, 0x6A4A2A, 0x505058, true);
}

void MakePlayerBuildings()
{
    struct TType
    {
        const char* folder;
        const char* winter;
        int w, h;
        float height;
        TShape shape;
        uint32_t wall, wood, dark;
        std::vector<const char*> textures;
    };
    // The winter name feeds SaveBuildingStages. Each entry in `textures` becomes a separate
    // picture in the same colours, named after a stage or "finished".
    const TType types[] = {
        {"Castle", "castle", 7, 7, 150, CastleShape, 0xC8C0B0, 0x7A5A3A, 0x404048, {"finished"}},
        {"Barracks", "barracks", 5, 6, 80, BarracksShape, 0xB8A888, 0x6A4A2A, 0x3A3028, {"finished"}},
        {"Alchemy", "alchemy", 5, 5, 95, AlchemyShape, 0xA8B8C8, 0x705030, 0x303040, {"finished"}},
        {"Blacksmith", "blacksmith", 4, 4, 82, BlacksmithShape, 0x989088, 0x5A4028, 0x282828, {"build50", "finished"}},
        {"House", "house", 3, 2, 60, HouseShape, 0xD8C090, 0x907050, 0x5A3A20, {"finished", "build25"}},
        {"Tower", "tower", 2, 2, 175, TowerShape, 0xB0B0A8, 0x6A4A2A, 0x383838, {"finished"}},
        {"Storage", "storage", 2, 2, 54, StorageShape, 0xC0A070, 0x8A6A40, 0x4A3A2A, {"finished"}},
        {"Monastery", "monastery", 4, 5, 140, MonasteryShape, 0xE0E0D8, 0x806040, 0x484860, {"build75", "finished"}},
        {"Keep", "keep", 4, 4, 120, KeepShape, 0xB8B0A0, 0x6A4A2A, 0x383840, {"finished"}},
        {"Stronghold", "stronghold", 4, 4, 145, StrongholdShape, 0xA8A098, 0x5A3A2A, 0x303038, {"finished"}},
        {"Docks", "docks", 6, 6, 95, DocksShape, 0xB09870, 0x7A5A38, 0x3A3028, {"finished"}},
        {"DarkAltar", "darkaltar", 4, 5, 80, DarkAltarShape, 0x505060, 0x403040, 0x202028, {"finished"}},
    };
    for (const TType& t : types)
    {
        const std::string folder = std::string("Objects/Buildings/") + t.folder + "/";
        SaveBuildingStages(folder, t.winter, t.w, t.h, t.height, t.shape);
        for (const char* name : t.textures)
            SaveFourSquares(folder + name + ".tga", t.wall, t.wood, t.dark, true);
    }
    TBuilder upgrade;
    KeepUpgradeShape(upgrade);
    // The upgrade mesh has no stages; its hit box uses the keep's footprint and height.
    SaveBuilt(upgrade, "Objects/Buildings/Keep/upgrade.qjx", {FootprintBox(upgrade, 4, 4, 120)});
    // The corner piece keeps its block origin; the straight pieces are moved so the middle of
    // their first edge lands at the origin.
    SaveWall("Objects/Buildings/Wall/Corner/", "wall_corner", WallCornerShape);
    SaveWall("Objects/Buildings/Wall/Horizontal/", "wall_horizontal", WallHorizontalShape, 0.0f, 0.5f);
    SaveWall("Objects/Buildings/Wall/Vertical/", "wall_vertical", WallVerticalShape, 0.5f, 0.0f);
    SaveFourSquares("Objects/Buildings/Wall/finished.tga", 0xB0A898, 0x6A4A2A, 0x404040, true);
    // Snow: white with a blue shade; no pure red, which the winter models key out.
    SaveFourSquares("Objects/Buildings/!Winter!/texture.tga", 0xF4F8FF, 0xE0E8F8, 0xD0DCF0, false, 0xFFFFFF);
    // The trap writes its own meshes and texture.
    MakeTrap();
    // The alchemy's turning vane: four arms round the hub.
    TBuilder vane;
    // A hub 4 units wide at the origin with two crossed 48-unit arms in the wood square.
    vane.Box({-2, -2, -2}, {2, 2, 2}, Same, Sq[3][0], Sq[3][1], Sq[3][2], Sq[3][3]);
    vane.Box({-24, -1, -0.5f}, {24, 1, 0.5f}, Same, Sq[2][0], Sq[2][1], Sq[2][2], Sq[2][3]);
    vane.Box({-0.5f, -1, -24}, {0.5f, 1, 24}, Same, Sq[2][0], Sq[2][1], Sq[2][2], Sq[2][3]);
    SaveBuilt(vane, "Objects/Buildings/Alchemy/propeller.qjx");
}

// A flag on a pole, its cloth waving over the frames (owner colour square).
void FlagFrames(TBuilder& b, int f, int n, float height)
{
    // The pole is 1.6 units square and rises from the ground to the given height.
    b.Box({-0.8f, 0, -0.8f}, {0.8f, height, 0.8f}, Same, Sq[2][0], Sq[2][1], Sq[2][2], Sq[2][3]);
    // The phase makes one full wave cycle over the n frames.
    const float phase = 2.0f * 3.14159265f * (float)f / (float)n;
    for (int k = 0; k < 4; ++k)
    {
        const float x0 = 0.8f + k * 5.0f, x1 = x0 + 5.0f;
        // Four 5-unit strips of cloth, each moved along z by 2 sin(phase + 0.9k). The growing lag
        // along the cloth makes the wave travel outward from the pole.
        const float z = 2.0f * std::sin(phase + k * 0.9f);
        b.Box({x0, height - 14, z - 0.3f}, {x1, height - 2, z + 0.3f}, Same, Sq[1][0], Sq[1][1], Sq[1][2], Sq[1][3]);
    }
}

void MakeFlags()
{
    // Both flags use 8 frames and differ only in pole height.
    SaveFrames("Objects/Misc/flag.qjx", 8, [](TBuilder& b, int f) { FlagFrames(b, f, 8, 60); });
    SaveFourSquares("Objects/Misc/flag.tga", 0xC0C0C0, 0x7A5A3A, 0x404040, true);
    SaveFrames("Objects/Misc/rallypoint.qjx", 8, [](TBuilder& b, int f) { FlagFrames(b, f, 8, 36); });
    SaveFourSquares("Objects/Misc/rallypoint.tga", 0xC0C0C0, 0x7A5A3A, 0x404040, true);
}

// ---- Trees, rocks and the gold mine --------------------------------------------------------------

// A tree shape around the origin; kinds: 0 pine, 1 tall pine, 2 oak, 3 broad oak, 4 palm, 5 dead,
// 6 plane, 7 swamp.
void TreeShape(TBuilder& b, int kind, float fall)
{
    // Every box is turned about the root at the origin by `fall` degrees, so the tree tips over on
    // its base.
    auto place = [fall](TVec p) { return SwingX(p, TVec{0, 0, 0}, fall); };
    auto box = [&](TVec lo, TVec hi, int sq) { b.Box(lo, hi, place, Sq[sq][0], Sq[sq][1], Sq[sq][2], Sq[sq][3]); };
    switch (kind)
    {
    case 0:
    case 1:
    {
        // The tall pine scales every size and height by 1.25.
        const float scale = kind == 0 ? 1.0f : 1.25f;
        box({-2, 0, -2}, {2, 20 * scale, 2}, 0);
        for (int i = 0; i < 3; ++i)
        {
            // Tiers narrow and climb. At scale 1: radius 13 at 14, radius 9 at 28, radius 5 at 42,
            // each 16 tall.
            const float r = (13 - i * 4) * scale, y = (14 + i * 14) * scale;
            box({-r, y, -r}, {r, y + 16 * scale, r}, 1);
        }
        break;
    }
    case 2:
    case 3:
    {
        // The broad oak has a crown radius of 18 against 14; the upper crown is 0.6 of that.
        const float r = kind == 2 ? 14.0f : 18.0f;
        box({-2.5f, 0, -2.5f}, {2.5f, 30, 2.5f}, 0);
        box({-r, 26, -r}, {r, 50, r}, 1);
        box({-r * 0.6f, 50, -r * 0.6f}, {r * 0.6f, 60, r * 0.6f}, 1);
        break;
    }
    case 4:
        box({-1.5f, 0, -1.5f}, {1.5f, 55, 1.5f}, 0);
        box({-18, 53, -2}, {18, 56, 2}, 1);
        box({-2, 53, -18}, {2, 56, 18}, 1);
        break;
    case 5:
        box({-2, 0, -2}, {2, 45, 2}, 0);
        box({2, 25, -1}, {14, 28, 1}, 0);
        box({-12, 34, -1}, {-2, 37, 1}, 0);
        break;
    case 6:
        box({-2, 0, -2}, {2, 35, 2}, 0);
        box({-20, 30, -20}, {20, 48, 20}, 1);
        break;
    // Kind 7, and any kind outside 0 to 6, gets the swamp shape.
    default:
        box({-2.5f, 0, -2.5f}, {2.5f, 22, 2.5f}, 0);
        box({-16, 18, -16}, {16, 32, 16}, 1);
        box({-18, 10, -3}, {-14, 18, 3}, 1);
        box({14, 10, -3}, {18, 18, 3}, 1);
        break;
    }
}

// Four variant pictures of a tree: bark and foliage in turning shades (never pure red).
void SaveTreeTextures(const std::string& base, uint32_t bark, const uint32_t* leaves, int variants)
{
    // Writes files "-1" to "-variants"; variant v takes leaves[v], so variants must not exceed 4.
    for (int v = 0; v < variants; ++v)
    {
        CTGA t;
        t.Create(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // Square 1 is foliage; the other three squares are bark.
                const int sq = (y / 32) * 2 + x / 32;
                uint32_t c = sq == 1 ? leaves[v] : bark;
                // Pixels where (7x + 13y) % 11 == 0 are halved, a scattered speckle.
                if (((x * 7 + y * 13) % 11) == 0) c = (c >> 1) & 0x7F7F7F;
                t.SetPixel(x, y, c);
            }
        SaveTexture(t, base + "-" + std::to_string(v + 1) + ".tga");
    }
}

void MakeTrees()
{
    struct TTree
    {
        const char* name;
        int kind;
        uint32_t bark;
        uint32_t leaves[4];
        int variants;
    } trees[] = {
        {"pine1", 0, 0x6A4A2A, {0x1E6A2E, 0x2A7A34, 0x1A5A2A, 0x307A40}, 4},
        {"pine2", 1, 0x6A4A2A, {0x226E36, 0x1C6230, 0x2C7C3C, 0x185428}, 4},
        {"oak1", 2, 0x5A3A1A, {0x3A8A2A, 0x4A9A30, 0x5A8A28, 0x8A8A20}, 4},
        {"oak2", 3, 0x5A3A1A, {0xE8F0F8, 0, 0, 0}, 1},
        {"palm1", 4, 0x8A6A3A, {0x3AAA3A, 0x4AB040, 0x34A030, 0x50B850}, 4},
        {"dead1", 5, 0x4A3A2A, {0x4A3A2A, 0, 0, 0}, 1},
        {"plane1", 6, 0x7A6A50, {0x4A9A3A, 0x58A040, 0x409030, 0x68A848}, 4},
        {"swamp1", 7, 0x3A3A2A, {0x4A6A2A, 0x506A30, 0x44602A, 0x587238}, 4},
    };
    for (const TTree& t : trees)
    {
        const std::string base = std::string("Objects/Tree/") + t.name;
        TBuilder standing;
        TreeShape(standing, t.kind, 0);
        // The standing hit box is a fixed 24 x 24 by 60 for every kind.
        SaveBuilt(standing, base + ".qjx", {standing.HitBox({-12, 0, -12}, {12, 60, 12})});
        // 12 frames, the angle dropping by 8.8 degrees a frame from 0, so frame 10 reaches -88.
        // The falling mesh has no hit box.
        SaveFrames(base + "-fall.qjx", 12, [&](TBuilder& b, int f) { TreeShape(b, t.kind, -88.0f * (float)f / 10.0f); });
        SaveTreeTextures(base, t.bark, t.leaves, t.variants);
    }
    TBuilder stump;
    stump.Box({-2.5f, 0, -2.5f}, {2.5f, 4, 2.5f}, Same, Sq[0][0], Sq[0][1], Sq[0][2], Sq[0][3]);
    // A single low box, saved under the first pine's name only.
    SaveBuilt(stump, "Objects/Tree/pine1-chopped.qjx");
}

void MakeMines()
{
    // Stone: a heap of blocks that shrinks as it is quarried.
    const char* stages[4] = {"stone-100", "stone-75", "stone-50", "stone-25"};
    for (int s = 0; s < 4; ++s)
    {
        TBuilder b;
        // The heap has 6, 5, 4, then 3 blocks, one fewer at each stage.
        const int blocks = 6 - s;
        for (int i = 0; i < blocks; ++i)
        {
            // Block i sits at angle 1.1i, at radius 5, 8 or 11, with half-size 6 to 9. Block 0: at
            // (5, 0), half-size 6.
            const float a = (float)i * 1.1f, r = 5.0f + (float)(i % 3) * 3.0f, size = 6.0f + (float)((i * 5) % 4);
            // Heights scale by 1.6, 1.35, 1.1, then 0.85 over the stages, so block 0 stands 9.6
            // tall at first and 5.1 at the last stage.
            const float cx = r * std::cos(a), cz = r * std::sin(a), top = size * (1.6f - 0.25f * s);
            // Odd blocks use square 0, even blocks square 3.
            b.Box({cx - size, 0, cz - size}, {cx + size, top, cz + size}, Same, Sq[i % 2 ? 0 : 3][0], Sq[i % 2 ? 0 : 3][1],
                  Sq[i % 2 ? 0 : 3][2], Sq[i % 2 ? 0 : 3][3]);
        }
        // A fixed hit box, the same at every stage.
        SaveBuilt(b, std::string("Objects/StoneMine/") + stages[s] + ".qjx", {b.HitBox({-14, 0, -14}, {14, 24, 14})});
    }
    SaveFourSquares("Objects/StoneMine/texture.tga", 0x909098, 0x787070, 0x606068, false);
    // Gold mine: a rocky hill with a timbered mouth; closed, its mouth boarded up.
    auto hill = [](TBuilder& b, bool closed) {
        // Three stacked, narrowing tiers in block coordinates over a 4 x 5 footprint.
        BoxB(b, 0.2f, 0.3f, 3.8f, 4.8f, 0, 30, 0);
        BoxB(b, 0.6f, 1.0f, 3.4f, 4.4f, 30, 55, 0);
        BoxB(b, 1.2f, 1.8f, 2.8f, 3.8f, 55, 72, 0);
        BoxB(b, 1.2f, 0.1f, 1.45f, 0.35f, 0, 36, 2); // posts and lintel
        BoxB(b, 2.55f, 0.1f, 2.8f, 0.35f, 0, 36, 2);
        BoxB(b, 1.2f, 0.1f, 2.8f, 0.35f, 36, 42, 2);
        // The board across the mouth uses the wood square when closed and the dark square when
        // open.
        BoxB(b, 1.45f, 0.28f, 2.55f, 0.32f, 0, 36, closed ? 2 : 3);
        if (!closed)
            for (int i = 0; i < 3; ++i) // gold at the mouth
                BoxB(b, 0.5f + i * 0.25f, 0.05f, 0.65f + i * 0.25f, 0.2f, 0, 5, 1);
    };
    TBuilder open, closed, snow;
    hill(open, false);
    hill(closed, true);
    SaveBuilt(open, "Objects/GoldMine/goldmine.qjx", {FootprintBox(open, 4, 5, 72)});
    SaveBuilt(closed, "Objects/GoldMine/goldmine-closed.qjx", {FootprintBox(closed, 4, 5, 72)});
    // The winter cover follows the closed hill, and BoxB reduces every part to a cap.
    Winter = true;
    hill(snow, true);
    Winter = false;
    SaveBuilt(snow, "Objects/Buildings/!Winter!/goldmine.qjx");
    SaveFourSquares("Objects/GoldMine/texture.tga", 0x8A7A68, 0x6A4A2A, 0x201810, false, 0xF0C030);
}

// ---- Decorations ---------------------------------------------------------------------------------

// Small centred ground objects: a few boxes per variant.
void MakeGroundDecorations()
{
    struct TGround
    {
        const char* name;
        int variants;
        uint32_t colours[4];
    } grounds[] = {
        {"mushroom", 3, {0xE8E0D0, 0xC83828, 0xA07050, 0xF0F0F0}}, {"grass", 2, {0x50A040, 0x60B048, 0x408830, 0x70B850}},
        {"waterlilly", 2, {0x3A8A3A, 0xF0E0F0, 0x2A7A2A, 0xF8D040}}, {"mace", 3, {0x5A8A3A, 0x6A4020, 0x4A7A30, 0x503018}},
        {"wheet", 3, {0xD8C060, 0xC8B050, 0xE0C870, 0xB8A040}},     {"flower", 3, {0x40A040, 0xF0E040, 0xE060C0, 0x6080F0}},
        {"weed", 2, {0x5A7A30, 0x4A6A28, 0x6A8A38, 0x3A5A20}},      {"weed2", 4, {0x6A8A30, 0x7A9A38, 0x5A7A28, 0x8AAA40}},
    };
    for (const TGround& g : grounds)
    {
        for (int v = 0; v < g.variants; ++v)
        {
            TBuilder b;
            const std::string name = g.name;
            // The water lily is one flat slab, 12 units across plus 2 per variant.
            if (name == "waterlilly")
                b.Box({-6.0f - v, 0, -6.0f - v}, {6.0f + v, 0.6f, 6.0f + v}, Same, Sq[0][0], Sq[0][1], Sq[0][2], Sq[0][3]);
            else
                for (int i = 0; i < 3 + v; ++i)
                {
                    // 3 + v stalks spiral out at angle 2.1i and radius 3 + i, each with a 3 x 3
                    // cap two units thick on top.
                    const float a = (float)i * 2.1f, r = 3.0f + (float)i, cx = r * std::cos(a), cz = r * std::sin(a);
                    // Stalk height: 3 for mushrooms, 12 for mace and wheat, 6 for the rest.
                    const float h = name == "mushroom" ? 3.0f : name == "mace" || name == "wheet" ? 12.0f : 6.0f;
                    b.Box({cx - 0.5f, 0, cz - 0.5f}, {cx + 0.5f, h, cz + 0.5f}, Same, Sq[0][0], Sq[0][1], Sq[0][2], Sq[0][3]);
                    b.Box({cx - 1.5f, h, cz - 1.5f}, {cx + 1.5f, h + 2, cz + 1.5f}, Same, Sq[1][0], Sq[1][1], Sq[1][2],
                          Sq[1][3]);
                }
            SaveBuilt(b, std::string("Objects/Decoration/") + g.name + "-" + std::to_string(v + 1) + ".qjx");
        }
        // One plain four-colour texture per kind, without the darkened edges of SaveSquares.
        CTGA t;
        t.Create(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                t.SetPixel(x, y, g.colours[(y / 16) * 2 + x / 16]);
        SaveTexture(t, std::string("Objects/Decoration/") + g.name + ".tga");
    }
    // Rubble of destroyed buildings.
    for (int v = 0; v < 7; ++v)
    {
        TBuilder b;
        // 3, 4 or 5 boxes, following v % 3; each box's height equals its half-width.
        for (int i = 0; i < 3 + v % 3; ++i)
        {
            const float a = (float)(i + v) * 1.7f, r = 4.0f + (float)((i + v) % 4) * 2.5f;
            const float cx = r * std::cos(a), cz = r * std::sin(a), s = 2.0f + (float)((i * 3 + v) % 3);
            b.Box({cx - s, 0, cz - s}, {cx + s, s, cz + s}, Same, Sq[i % 2][0], Sq[i % 2][1], Sq[i % 2][2], Sq[i % 2][3]);
        }
        SaveBuilt(b, "Objects/Buildings/!Destroy!/bdruins-" + std::to_string(v + 1) + ".qjx");
    }
    SaveFourSquares("Objects/Buildings/Decoration/ruins.tga", 0x989088, 0x5A4A3A, 0x404040, false, 0x787068);
}

// Builds a footprint-standing decoration with a hit box over its footprint.
template <class Draw> void SaveDecoration(const std::string& name, int w, int h, float height, Draw draw)
{
    // The box over the footprint reaches at least ShotHeight.
    TBuilder b;
    draw(b);
    SaveBuilt(b, "Objects/Buildings/Decoration/" + name + ".qjx", {FootprintBox(b, w, h, height)});
}

// Turns local decoration coordinates (x along, y across, block units) for the other orientation.
struct TOrient
{
    // When true, each box's along and across block coordinates are exchanged, mirroring it over
    // the x = y diagonal, so a piece laid out along x comes out along y.
    bool swap;
    void Box(TBuilder& b, float a0, float c0, float a1, float c1, float h0, float h1, int sq) const
    {
        if (swap)
            BoxB(b, c0, a0, c1, a1, h0, h1, sq);
        else
            BoxB(b, a0, c0, a1, c1, h0, h1, sq);
    }
};

void MakeDecorations()
{
    // Mill: a tower on the '1' blocks round the centre and a store; its sails are model 267.
    SaveDecoration("mill", 5, 6, 130, [](TBuilder& b) {
        // A 5 x 6 footprint: the tower, a roof in the wood square, and two low sheds at opposite
        // corners.
        BoxB(b, 1.2f, 1.2f, 3.0f, 3.4f, 0, 95, 0);
        PyramidB(b, 1.0f, 1.0f, 3.2f, 3.6f, 95, 130, 2);
        BoxB(b, 0.1f, 0.1f, 1.0f, 0.9f, 0, 25, 2);
        BoxB(b, 3.1f, 2.1f, 4.0f, 3.0f, 0, 20, 2);
    });
    {
        TBuilder b;
        // A unit vector in the ground plane, the sails' turning axis: 13.63 squared plus 11.54
        // squared is 318.9485, so dividing by its root gives length 1.
        const TVec axis = {13.63f / std::sqrt(318.9485f), 0, -11.54f / std::sqrt(318.9485f)};
        // The horizontal direction at right angles to the axis, along which the first sail lies.
        const TVec side = {-axis.z, 0, axis.x};
        // Maps local x onto `side` and local z onto `axis`; y stays up.
        auto place = [&](TVec p) { // local x along a sail, y up, z along the axis
            return TVec{side.x * p.x + axis.x * p.z, p.y, side.z * p.x + axis.z * p.z};
        };
        b.Box({-3, -3, -2}, {3, 3, 6}, place, Sq[3][0], Sq[3][1], Sq[3][2], Sq[3][3]);
        // Two crossed 120-unit sails at 2 to 3 along the axis, just ahead of the hub's centre.
        b.Box({-60, -2, 2}, {60, 2, 3}, place, Sq[2][0], Sq[2][1], Sq[2][2], Sq[2][3]);
        b.Box({-2, -60, 2}, {2, 60, 3}, place, Sq[2][0], Sq[2][1], Sq[2][2], Sq[2][3]);
        SaveBuilt(b, "Objects/Buildings/Decoration/mill-propeller.qjx");
    }
    SaveFourSquares("Objects/Buildings/Decoration/mill.tga", 0xE0D8C8, 0x8A5A3A, 0x403028, false);
    // Snowmen (subtypes 2-5).
    for (int v = 0; v < 4; ++v)
        SaveDecoration("snowman-" + std::to_string(v + 1), 1, 1, 40, [v](TBuilder& b) {
            BoxB(b, 0.25f, 0.25f, 0.75f, 0.75f, 0, 14, 0);
            BoxB(b, 0.32f, 0.32f, 0.68f, 0.68f, 14, 25, 0);
            BoxB(b, 0.38f, 0.38f, 0.62f, 0.62f, 25, 33, 0);
            BoxB(b, 0.46f, 0.30f, 0.54f, 0.38f, 28, 30, 1); // nose
            // Odd variants get a hat.
            if (v % 2) BoxB(b, 0.36f, 0.36f, 0.64f, 0.64f, 33, 40, 3); // hat
        });
    SaveFourSquares("Objects/Buildings/Decoration/snowman.tga", 0xF8FCFF, 0xF08020, 0x202020, false, 0xF08020);
    // Log piles (branch subtypes 6-8) on their masks.
    const struct
    {
        int w, h;
        const char* mask;
    } piles[3] = {{3, 1, "111"}, {3, 2, "100111"}, {2, 3, "101011"}};
    for (int v = 0; v < 3; ++v)
        SaveDecoration("logpile-" + std::to_string(v + 1), piles[v].w, piles[v].h, 16, [&, v](TBuilder& b) {
            // Masks are read row by row, index j * w + i. For "100111" with w = 3: row 0 has a
            // pile at i = 0 only, and row 1 has piles at all three blocks.
            for (int j = 0; j < piles[v].h; ++j)
                for (int i = 0; i < piles[v].w; ++i)
                    if (piles[v].mask[j * piles[v].w + i] == '1')
                    {
                        // Two logs on the ground and a third lying on them.
                        BoxB(b, i + 0.1f, j + 0.2f, i + 0.9f, j + 0.45f, 0, 8, 0);
                        BoxB(b, i + 0.1f, j + 0.55f, i + 0.9f, j + 0.8f, 0, 8, 0);
                        BoxB(b, i + 0.15f, j + 0.35f, i + 0.85f, j + 0.65f, 8, 15, 0);
                    }
        });
    SaveFourSquares("Objects/Buildings/Decoration/logpile.tga", 0x8A6038, 0xC09060, 0x5A4028, false);
    for (int v = 0; v < 2; ++v)
        SaveDecoration("table-" + std::to_string(v + 1), 1, 1, 20, [v](TBuilder& b) {
            BoxB(b, 0.15f, 0.25f, 0.85f, 0.75f, 16, 19, 0);
            for (int c = 0; c < 4; ++c)
                BoxB(b, (c & 1) ? 0.75f : 0.18f, (c & 2) ? 0.65f : 0.28f, (c & 1) ? 0.82f : 0.25f,
                     (c & 2) ? 0.72f : 0.35f, 0, 16, 0);
            // The second variant has a jug on the table.
            if (v) BoxB(b, 0.4f, 0.4f, 0.55f, 0.55f, 19, 25, 1); // a jug
        });
    SaveFourSquares("Objects/Buildings/Decoration/table.tga", 0x9A7048, 0x6080C0, 0x503020, false, 0x6080C0);
    // Ruins (subtypes 11-14): broken walls on their masks.
    const struct
    {
        int w, h;
        const char* mask;
    } ruins[4] = {{5, 6, "111110000110001111111000000011"}, {5, 4, "10001100011100100001"}, {3, 2, "100100"},
                  {5, 3, "111110000101000"}};
    for (int v = 0; v < 4; ++v)
        SaveDecoration("ruins-" + std::to_string(v + 1), ruins[v].w, ruins[v].h, 40, [&, v](TBuilder& b) {
            // Each masked block gets a wall 12, 20, 28 or 36 high, chosen by (7i + 3j) % 4.
            for (int j = 0; j < ruins[v].h; ++j)
                for (int i = 0; i < ruins[v].w; ++i)
                    if (ruins[v].mask[j * ruins[v].w + i] == '1')
                        BoxB(b, i + 0.1f, j + 0.1f, i + 0.9f, j + 0.9f, 0, 12.0f + (float)((i * 7 + j * 3) % 4) * 8, 0);
        });
    // Rocks (subtypes 15-18).
    for (int v = 0; v < 4; ++v)
        SaveDecoration("rocks-" + std::to_string(v + 1), 1, 1, 24, [v](TBuilder& b) {
            // Two overlapping rocks that grow taller with v.
            BoxB(b, 0.15f, 0.2f, 0.7f, 0.75f, 0, 12.0f + v * 3, 0);
            BoxB(b, 0.5f, 0.1f, 0.9f, 0.5f, 0, 8.0f + v * 2, 3);
        });
    SaveFourSquares("Objects/Buildings/Decoration/rocks.tga", 0x8A8A90, 0x706860, 0x5A5A60, false);
    // Statues (19-21): a pedestal and a figure; the knight's stands long.
    const char* statues[3] = {"warrior", "cavalry", "knight"};
    for (int v = 0; v < 3; ++v)
    {
        // The knight's statue stands on a 2 x 5 footprint; the others on 2 x 2.
        const int h = v == 2 ? 5 : 2;
        SaveDecoration(std::string("Statues/") + statues[v], 2, h, 80, [v, h](TBuilder& b) {
            // The long footprint moves the pedestal to y = 1.6 so the steps fit in front of it and
            // behind it.
            const float y0 = v == 2 ? 1.6f : 0.2f;
            BoxB(b, 0.2f, y0, 1.8f, y0 + 1.6f, 0, 20, 0);
            BoxB(b, 0.7f, y0 + 0.6f, 1.3f, y0 + 1.0f, 20, 50, 1);
            BoxB(b, 0.8f, y0 + 0.65f, 1.2f, y0 + 0.95f, 50, 62, 1);
            if (v == 1) BoxB(b, 0.4f, y0 + 0.4f, 1.6f, y0 + 1.2f, 20, 34, 1); // the horse
            if (v == 2)
            {
                BoxB(b, 0.3f, 0.2f, 1.7f, 1.4f, 0, 6, 0); // steps
                BoxB(b, 0.3f, 3.4f, 1.7f, 4.8f, 0, 6, 0);
            }
            (void)h;
        });
        SaveFourSquares(std::string("Objects/Buildings/Decoration/Statues/") + statues[v] + ".tga", 0xC8C8C0,
                        0x909088, 0x707070, false, 0xB0B0A8);
    }
    for (int v = 0; v < 2; ++v)
        SaveDecoration("trap-warning-" + std::to_string(v + 1), 1, 1, 30, [v](TBuilder& b) {
            BoxB(b, 0.45f, 0.45f, 0.55f, 0.55f, 0, 24, 2);
            BoxB(b, 0.2f, 0.42f, 0.8f, 0.48f, 16, 30 + v * 4.0f, 1);
        });
    SaveFourSquares("Objects/Buildings/Decoration/trap-warning.tga", 0xE0D0A0, 0x7A5A3A, 0x202020, false, 0xF0E020);
    // Chest: closed, and opening over its frames (lid swinging up at the back).
    auto chest = [](TBuilder& b, float lid) {
        // The body is 10 high; the lid is a 4-unit box on top of it.
        BoxB(b, 0.25f, 0.3f, 0.75f, 0.7f, 0, 10, 0);
        // The lid turns about its back top edge at y = 10, z = -22.4. A negative angle lifts its
        // front, so a point 12.8 in front of the hinge at -90 would sit 12.8 above it.
        auto place = [lid](TVec p) { return SwingX(p, TVec{0, 10, -0.7f * 32}, lid); };
        b.Box({0.25f * 32, 10, -0.7f * 32}, {0.75f * 32, 14, -0.3f * 32}, place, Sq[1][0], Sq[1][1], Sq[1][2], Sq[1][3]);
    };
    SaveDecoration("chest-1", 1, 1, 14, [&](TBuilder& b) { chest(b, 0); });
    // 8 frames from 0 to -100 degrees: frame f is at -100f/7.
    SaveFrames("Objects/Buildings/Decoration/chest-1-open.qjx", 8, [&](TBuilder& b, int f) { chest(b, -100.0f * f / 7.0f); });
    SaveFourSquares("Objects/Buildings/Decoration/chest-1.tga", 0x8A5A2A, 0xE0B030, 0x402010, false, 0xE0B030);
    // Torches: standing, a fire pit (2 x 2), low, short, and four wall torches.
    auto torch = [](TBuilder& b, float height) {
        // A thin pole in the wood square with a wider flame cap above it in the owner square.
        BoxB(b, 0.44f, 0.44f, 0.56f, 0.56f, 0, height, 2);
        BoxB(b, 0.38f, 0.38f, 0.62f, 0.62f, height, height + 4, 1);
    };
    SaveDecoration("torch-1", 1, 1, 78, [&](TBuilder& b) { torch(b, 72); });
    SaveDecoration("torch-2", 2, 2, 25, [](TBuilder& b) {
        for (int i = 0; i < 8; ++i)
        {
            // Eight stones in a ring of radius 0.6 blocks round the pit's centre at (1, 1), 45
            // degrees apart, around a dark bed.
            const float a = (float)i * 0.785f, cx = 1.0f + 0.6f * std::cos(a), cy = 1.0f + 0.6f * std::sin(a);
            BoxB(b, cx - 0.15f, cy - 0.15f, cx + 0.15f, cy + 0.15f, 0, 14, 0);
        }
        BoxB(b, 0.7f, 0.7f, 1.3f, 1.3f, 0, 8, 3);
    });
    SaveDecoration("torch-3", 1, 1, 44, [&](TBuilder& b) { torch(b, 40); });
    SaveDecoration("torch-4", 1, 1, 8, [&](TBuilder& b) { torch(b, 4); });
    SaveDecoration("torch-5", 1, 1, 14, [&](TBuilder& b) { torch(b, 10); });
    const char* sides[4] = {"u", "d", "l", "r"};
    for (int s = 0; s < 4; ++s)
        SaveDecoration(std::string("torch-6-") + sides[s], 1, 1, 86, [s](TBuilder& b) {
            // u, d, l and r put the torch near the low-y, high-y, low-x and high-x edge; the other
            // coordinate stays centred.
            const float x = s == 2 ? 0.1f : s == 3 ? 0.8f : 0.45f, y = s == 0 ? 0.1f : s == 1 ? 0.8f : 0.45f;
            BoxB(b, x, y, x + 0.1f, y + 0.1f, 60, 82, 2);
            BoxB(b, x - 0.03f, y - 0.03f, x + 0.13f, y + 0.13f, 82, 86, 1);
        });
    SaveFourSquares("Objects/Buildings/Decoration/torch-1.tga", 0x706860, 0x6A4A2A, 0x303030, false, 0xF0A020);
    SaveFourSquares("Objects/Buildings/Decoration/torch-2.tga", 0x808080, 0x6A4A2A, 0x202020, false, 0xF08020);
    // Gates along x (37) and y (38): posts and two leaves that swing open over the frames.
    for (int axis = 0; axis < 2; ++axis)
    {
        const TOrient o{axis == 1};
        auto gate = [o](TBuilder& b, float swing) {
            // Two posts 80 high at the ends of the 5-block span, with a lintel joining them from
            // 70 to 80.
            o.Box(b, 0.0f, 0.3f, 0.5f, 0.7f, 0, 80, 0);
            o.Box(b, 4.5f, 0.3f, 5.0f, 0.7f, 0, 80, 0);
            o.Box(b, 0.0f, 0.35f, 5.0f, 0.65f, 70, 80, 0);
            for (int leaf = 0; leaf < 2; ++leaf)
            {
                // Leaf 0 hangs on 0.5 and opens toward +x; leaf 1 hangs on 4.5 and opens toward
                // -x.
                const float hinge = leaf ? 4.5f : 0.5f, dir = leaf ? -1.0f : 1.0f;
                const float a = swing * 3.14159265f / 180.0f * dir;
                // A leaf of four planks turned about its hinge.
                for (int k = 0; k < 4; ++k)
                {
                    const float r0 = 0.5f * k, r1 = r0 + 0.5f;
                    // The planks stay square to the axes; only their centres move. A plank at
                    // distance r from the hinge moves to hinge + dir r cos(a) along the span and
                    // to 0.5 + r sin |a| across it. Both leaves therefore swing to the same side.
                    const float mid = hinge + dir * (r0 + r1) * 0.5f * std::cos(a);
                    const float across = 0.5f + (r0 + r1) * 0.5f * std::sin(std::fabs(a));
                    // Each plank is half a block wide and 0.12 thick, standing from 4 to 66.
                    o.Box(b, mid - 0.25f, across - 0.06f, mid + 0.25f, across + 0.06f, 4, 66, 2);
                }
            }
        };
        const std::string name = axis ? "gate_y" : "gate_x";
        SaveFrames("Objects/Buildings/Decoration/Gates/" + name + "_closed.qjx", 1, [&](TBuilder& b, int) { gate(b, 0); });
        // 8 frames from 0 to 85 degrees.
        SaveFrames("Objects/Buildings/Decoration/Gates/" + name + "_open.qjx", 8,
                   [&](TBuilder& b, int f) { gate(b, 85.0f * (float)f / 7.0f); });
    }
    SaveFourSquares("Objects/Buildings/Decoration/Gates/texture.tga", 0x989088, 0x7A5030, 0x303030, false);
    // Cave entrances (4 x 1 and 1 x 4): a rock arch.
    for (int v = 0; v < 2; ++v)
    {
        const TOrient o{v == 1};
        // The second entrance is the first turned by TOrient onto a 1 x 4 footprint.
        SaveDecoration("cave-entrance-" + std::to_string(v + 1), v ? 1 : 4, v ? 4 : 1, 70, [o](TBuilder& b) {
            o.Box(b, 0.0f, 0.1f, 1.0f, 0.9f, 0, 70, 0);
            o.Box(b, 3.0f, 0.1f, 4.0f, 0.9f, 0, 70, 0);
            o.Box(b, 0.0f, 0.1f, 4.0f, 0.9f, 50, 70, 0);
            // A dark back wall fills the arch's opening, set toward its far side.
            o.Box(b, 1.0f, 0.6f, 3.0f, 0.9f, 0, 50, 3);
        });
    }
    SaveFourSquares("Objects/Buildings/Decoration/cave-entrance-1.tga", 0x7A7068, 0x5A5048, 0x101010, false);
    // Cave walls: runs of rock (4 long), corners, short pieces, columns and cones.
    auto rock = [](TBuilder& b, float x0, float y0, float x1, float y1, float h) { BoxB(b, x0, y0, x1, y1, 0, h, 0); };
    const char* runs[8] = {"wall-1-u", "wall-1-d", "wall-1-l", "wall-1-r", "wall-2-u", "wall-2-d", "wall-2-l", "wall-2-r"};
    for (int i = 0; i < 8; ++i)
    {
        const bool alongY = (i % 4) >= 2;
        // "wall-1" runs are 80 high and "wall-2" runs 64; the third and fourth names of each group
        // run along y.
        const float h = i < 4 ? 80.0f : 64.0f;
        SaveDecoration(std::string("CaveWall/") + runs[i], alongY ? 1 : 4, alongY ? 4 : 1, h, [&, alongY, h](TBuilder& b) {
            // Four rock blocks along the run, every second one 10 lower.
            for (int k = 0; k < 4; ++k)
                if (alongY)
                    rock(b, 0.05f, k + 0.0f, 0.95f, k + 1.0f, h - (float)(k % 2) * 10);
                else
                    rock(b, k + 0.0f, 0.05f, k + 1.0f, 0.95f, h - (float)(k % 2) * 10);
        });
    }
    const char* singles[12] = {"wall-1-ul", "wall-1-ur", "wall-1-dl", "wall-1-dr", "wall-2-ul", "wall-2-ur",
                               "wall-2-dl", "wall-2-dr", "wall-1-u-1", "wall-1-d-1", "wall-1-l-1", "wall-1-r-1"};
    for (int i = 0; i < 12; ++i)
        SaveDecoration(std::string("CaveWall/") + singles[i], 1, 1, 76, [&, i](TBuilder& b) {
            // Each single piece is a lower rock with a taller, narrower rock in it; heights step
            // down by 4 across each group of four names.
            rock(b, 0.05f, 0.05f, 0.95f, 0.95f, 70.0f - (float)(i % 4) * 4);
            rock(b, 0.2f, 0.2f, 0.8f, 0.8f, 76.0f - (float)(i % 4) * 4);
        });
    const char* pairs[4] = {"wall-1-u-2", "wall-1-d-2", "wall-1-l-2", "wall-1-r-2"};
    for (int i = 0; i < 4; ++i)
    {
        const bool alongY = i >= 2;
        // A two-block run of a single rock, along y for the last two names.
        SaveDecoration(std::string("CaveWall/") + pairs[i], alongY ? 1 : 2, alongY ? 2 : 1, 74, [&, alongY](TBuilder& b) {
            rock(b, 0.05f, 0.05f, alongY ? 0.95f : 1.95f, alongY ? 1.95f : 0.95f, 74);
        });
    }
    for (int v = 1; v <= 3; ++v)
        SaveDecoration("CaveWall/column-" + std::to_string(v), v, v, 90, [v](TBuilder& b) {
            // A column of size v is inset by 0.15v on each side and stands on a dark base 10 high.
            BoxB(b, 0.15f * v, 0.15f * v, v - 0.15f * v, v - 0.15f * v, 0, 90, 0);
            BoxB(b, 0.05f, 0.05f, v - 0.05f, v - 0.05f, 0, 10, 3);
        });
    SaveDecoration("CaveWall/cone-1", 1, 1, 50, [](TBuilder& b) {
        BoxB(b, 0.15f, 0.15f, 0.85f, 0.85f, 0, 20, 0);
        PyramidB(b, 0.15f, 0.15f, 0.85f, 0.85f, 20, 50, 0);
    });
    // Five peaked blocks; the peak drops by 6 for each step away from block (0, 0).
    SaveDecoration("CaveWall/cone-2", 3, 2, 60, [](TBuilder& b) { // mask "111110": the last block free
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                if (!(i == 2 && j == 1))
                {
                    BoxB(b, i + 0.1f, j + 0.1f, i + 0.9f, j + 0.9f, 0, 24, 0);
                    PyramidB(b, i + 0.1f, j + 0.1f, i + 0.9f, j + 0.9f, 24, 60.0f - (float)(i + j) * 6, 0);
                }
    });
    SaveFourSquares("Objects/Buildings/Decoration/CaveWall/wall-1.tga", 0x6A625A, 0x5A524A, 0x302820, false);
    // Graves (27-30).
    const struct
    {
        int w, h;
    } graves[4] = {{1, 2}, {1, 1}, {2, 1}, {1, 2}};
    for (int v = 0; v < 4; ++v)
        SaveDecoration("grave-" + std::to_string(v + 1), graves[v].w, graves[v].h, 30, [&, v](TBuilder& b) {
            const float w = (float)graves[v].w, h = (float)graves[v].h;
            BoxB(b, 0.15f, 0.15f, w - 0.15f, h - 0.15f, 0, 4, 3);           // the mound
            // A two-block-wide grave gets a narrower stone.
            BoxB(b, 0.3f, 0.1f, w > 1 ? 0.45f : 0.7f, 0.25f, 0, 28, 0);       // the stone
            if (v == 3) BoxB(b, 0.2f, 0.15f, 0.8f, 0.2f, 18, 22, 0);          // a cross bar
        });
    // Fountain (70): a basin and a spout; the water is a particle.
    SaveDecoration("fountain-1", 2, 2, 80, [](TBuilder& b) {
        // Four rim walls 14 high, a floor in square 1, and a 72-high spout in the middle.
        BoxB(b, 0.1f, 0.1f, 1.9f, 0.3f, 0, 14, 0);
        BoxB(b, 0.1f, 1.7f, 1.9f, 1.9f, 0, 14, 0);
        BoxB(b, 0.1f, 0.3f, 0.3f, 1.7f, 0, 14, 0);
        BoxB(b, 1.7f, 0.3f, 1.9f, 1.7f, 0, 14, 0);
        BoxB(b, 0.3f, 0.3f, 1.7f, 1.7f, 0, 6, 1);
        BoxB(b, 0.85f, 0.85f, 1.15f, 1.15f, 0, 72, 0);
    });
    SaveFourSquares("Objects/Buildings/Decoration/fountain.tga", 0xC8C0B0, 0x808078, 0x404048, false, 0x4080D0);
    // Lever (71): a handle that turns over its frames.
    SaveFrames("Objects/Buildings/Decoration/lever-1.qjx", 8, [](TBuilder& b, int f) {
        BoxB(b, 0.35f, 0.35f, 0.65f, 0.65f, 0, 8, 0);
        // The handle turns about (16, 8, -16), the top of the base at the block's centre, from -60
        // at frame 0 to +60 at frame 7.
        auto place = [f](TVec p) { return SwingX(p, TVec{16, 8, -16}, -60.0f + 120.0f * (float)f / 7.0f); };
        b.Box({15, 8, -17}, {17, 28, -15}, place, Sq[2][0], Sq[2][1], Sq[2][2], Sq[2][3]);
    });
    // Columns (72-73) and the avenues of columns (74-75) on their masks.
    SaveDecoration("column-1", 1, 1, 90, [](TBuilder& b) {
        BoxB(b, 0.1f, 0.1f, 0.9f, 0.9f, 0, 8, 0);
        BoxB(b, 0.25f, 0.25f, 0.75f, 0.75f, 8, 82, 0);
        BoxB(b, 0.1f, 0.1f, 0.9f, 0.9f, 82, 90, 0);
    });
    SaveDecoration("column-2", 2, 2, 110, [](TBuilder& b) {
        BoxB(b, 0.2f, 0.2f, 1.8f, 1.8f, 0, 12, 0);
        BoxB(b, 0.5f, 0.5f, 1.5f, 1.5f, 12, 100, 0);
        BoxB(b, 0.2f, 0.2f, 1.8f, 1.8f, 100, 110, 0);
    });
    for (int v = 0; v < 2; ++v)
    {
        const int w = v ? 2 : 6, h = v ? 6 : 2;
        // ally-x (6 x 2) has a column at each end of both rows; ally-y (2 x 6) has columns in its
        // first and last rows.
        const char* mask = v ? "110000000011" : "100001100001";
        SaveDecoration(v ? "ally-y" : "ally-x", w, h, 90, [&](TBuilder& b) {
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    if (mask[j * w + i] == '1')
                    {
                        BoxB(b, i + 0.2f, j + 0.2f, i + 0.8f, j + 0.8f, 0, 80, 0);
                        BoxB(b, i + 0.1f, j + 0.1f, i + 0.9f, j + 0.9f, 80, 88, 0);
                    }
        });
    }
    SaveFourSquares("Objects/Buildings/Decoration/column.tga", 0xE8E0D0, 0xB0A898, 0x706860, false);
}

void MakeBuildingMeshes()
{
    // Each group leaves Cut and Winter at their defaults, so the order only sets the order of the
    // writes.
    MakePlayerBuildings();
    MakeFlags();
    MakeTrees();
    MakeMines();
    MakeGroundDecorations();
    MakeDecorations();
}
