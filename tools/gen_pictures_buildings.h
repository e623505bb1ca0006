// The portraits of buildings, trees and mines: the panel's build buttons, the selected building's
// details and the hover box show them. Each building type has a picture of its own that tells it
// apart without a letter. Included by gen_pictures.cpp inside its namespace, after
// gen_pictures_paint.h.

constexpr uint32_t Roof = 0xB83828, Banner = 0x3050C0, Plaster = 0xE0D0A8, Door = 0x3A2414, Glass = 0x90C8F0;

// Sky over a strip of grass, in a dark frame.
void Landscape(CTGA& c, uint32_t sky = 0x6C90B8)
{
    // The sky fills the button face, then rows 31 to 37 inside the two-pixel frame become grass;
    // FillRect takes inclusive corners, as the 0 to 39 fill of a 40-pixel image in TreeOrMine
    // shows.
    ButtonFace(c, sky);
    c.FillRect(2, 31, 37, 37, 0x507040);
    // A one-pixel row of lighter green on the grass's top edge, drawn after the strip so the strip
    // does not cover it.
    c.FillRect(2, 31, 37, 31, 0x608A48);
}

// A triangular roof whose eaves run 2 units past each wall, with the ridge over the middle:
// Gable(p, 10, 30, 20, 7) gives the points (8, 20), (20, 7) and (32, 20).
void Gable(TPaint& p, float x0, float x1, float eaves, float ridge, uint32_t colour)
{
    p.Polygon({x0 - 2, eaves, (x0 + x1) / 2, ridge, x1 + 2, eaves}, colour);
}

// A pole 10 units long hanging down from top, with a pennant 5 units high that reaches 9 units to
// the right of it.
void Flag(TPaint& p, float x, float top, uint32_t colour)
{
    p.Line(x, top, x, top + 10, 0.7f, WoodDark);
    p.Polygon({x + 0.5f, top, x + 9, top + 2.5f, x + 0.5f, top + 5}, colour);
}

void BuildHouse(TPaint& p)
{
    p.Rect(10, 19, 30, 33, Plaster);
    Gable(p, 10, 30, 20, 7, Roof);
    p.Rect(17.5f, 25, 22.5f, 33, Door);
    p.Rect(11.5f, 22, 15.5f, 26, Glass);
    p.Rect(24.5f, 22, 28.5f, 26, Glass);
}

void BuildStorage(TPaint& p)
{
    p.Rect(4, 17, 32, 33, WoodLight);
    p.Polygon({2, 18, 8, 9, 28, 9, 34, 18}, 0x7A5030);
    p.Rect(12, 21, 24, 33, Door);
    p.Line(12.5f, 21.5f, 23.5f, 32.5f, 0.6f, WoodLight);
    p.Line(23.5f, 21.5f, 12.5f, 32.5f, 0.6f, WoodLight);
    p.Ellipse(31, 29, 5, 4.5f, 0xC8A870); // a sack and a log by the door
    p.Rect(26, 33, 37, 36, WoodDark);
}

void BuildBarracks(TPaint& p)
{
    p.Rect(4, 18, 36, 33, StoneDark);
    p.Polygon({2, 19, 8, 10, 32, 10, 38, 19}, Roof);
    p.Rect(17, 25, 23, 33, Door);
    p.Line(8, 29, 15, 21, 0.9f, Steel); // crossed swords on the wall
    p.Line(15, 29, 8, 21, 0.9f, Steel);
    p.Line(25, 29, 32, 21, 0.9f, Steel);
    p.Line(32, 29, 25, 21, 0.9f, Steel);
}

void BuildBlacksmith(TPaint& p)
{
    p.Disc(27, 6, 3.0f, 0xD0D0D0); // smoke
    p.Disc(31, 3, 2.2f, 0xD0D0D0);
    p.Rect(23, 8, 28, 17, StoneDark);
    p.Rect(4, 18, 28, 33, 0x8A8070);
    p.Polygon({2, 19, 7, 12, 25, 12, 30, 19}, 0x4A4A50);
    p.Rect(10, 23, 18, 33, 0x301808);
    p.Fill(Flame,
           [](float x, float y) { return x >= 11 && x <= 17 && y >= 29 && y <= 33; }); // the forge's glow
    p.Polygon({28, 26, 38, 26, 38, 28, 35, 29, 36, 33, 30, 33, 31, 29, 28, 28}, Iron); // the anvil
}

void BuildTower(TPaint& p)
{
    PaintTower(p, 13, 27, 7, 34, Stone);
    p.Rect(17.5f, 27, 22.5f, 34, Door);
    Flag(p, 20, 0, Banner);
}

void BuildWall(TPaint& p)
{
    p.Shape(Stone,
            [](float x, float y)
            {
                // Nothing is painted outside the wall's box, x 3 to 37 and y 14 to 34.
                if (x < 3 || x > 37 || y > 34 || y < 14) return false;
                // Below y 19 the wall is solid. Above it, x is cut into bands 4.86 wide and only
                // even bands rise, which makes merlons. For x = 10, (10 - 3) / 4.86 is 1.44, band
                // 1, so it is a gap; x = 5 is in band 0 and is stone. The 34-unit span holds just
                // under 7 bands, so bands 0, 2, 4 and 6 stand up and both ends rise.
                return y >= 19 || ((int)((x - 3) / 4.86f)) % 2 == 0;
            });
    // The rim is set to 0 for the mortar lines and put back after them, so later drawing with p
    // sees the caller's value.
    const uint32_t rim = p.rim;
    p.rim = 0;
    for (int row = 0; row < 3; ++row)
    {
        // There are three mortar courses, at y 23, 27 and 31, and each row's vertical joints fill
        // the 4 units above its line.
        const float y = 23 + row * 4;
        p.Rect(4, y, 36, y + 0.8f, StoneDark);
        for (int k = 0; k < 6; ++k)
        {
            // Odd rows shift their joints 3 units so they fall between those of the rows around
            // them. Row 0 gives x 6 to 36 and row 1 gives x 9 to 39. The x < 36 test drops the
            // last joint of each row, which would land on or past the wall's right end.
            const float x = 6 + k * 6 + (row % 2) * 3;
            if (x < 36) p.Rect(x, y - 4, x + 0.8f, y, StoneDark);
        }
    }
    p.rim = rim;
}

void BuildCastle(TPaint& p)
{
    p.Rect(10, 16, 30, 34, Stone);
    PaintTower(p, 3, 12, 12, 34, Stone);
    PaintTower(p, 28, 37, 12, 34, Stone);
    p.Polygon({2, 12, 7.5f, 3, 13, 12}, Banner);
    p.Polygon({27, 12, 32.5f, 3, 38, 12}, Banner);
    p.Arc(20, 28, 0, 4.5f, 180, 360, Door);
    p.Rect(15.5f, 28, 24.5f, 34, Door);
    Flag(p, 20, 5, Gold);
}

void BuildMonastery(TPaint& p)
{
    p.Rect(4, 20, 25, 33, White);
    Gable(p, 4, 25, 21, 12, 0x3070A8);
    p.Rect(24, 13, 34, 33, White);
    p.Polygon({23, 14, 29, 4, 35, 14}, 0x3070A8);
    p.Line(29, 0, 29, 5, 0.6f, Gold);
    p.Line(27, 2, 31, 2, 0.6f, Gold);
    p.Disc(29, 19, 2.5f, 0x303030);    // the bell window
    p.Disc(14.5f, 24, 2.2f, 0xD04040); // the rose window
    p.Rect(12, 27, 17, 33, Door);
}

void BuildKeep(TPaint& p)
{
    PaintTower(p, 9, 31, 12, 34, Stone);
    p.Arc(20, 27, 0, 3.5f, 180, 360, Door);
    p.Rect(16.5f, 27, 23.5f, 34, Door);
    Flag(p, 20, 2, Banner);
}

void BuildStronghold(TPaint& p)
{
    p.Rect(2, 24, 38, 34, StoneDark);
    PaintTower(p, 11, 29, 9, 34, 0xA8A098);
    p.Polygon({1, 24, 5, 15, 9, 24}, Gold);
    p.Rect(2, 24, 8, 34, 0xA8A098);
    p.Polygon({31, 24, 35, 15, 39, 24}, Gold);
    p.Rect(32, 24, 38, 34, 0xA8A098);
    p.Arc(20, 28, 0, 3.5f, 180, 360, Door);
    p.Rect(16.5f, 28, 23.5f, 34, Door);
    Flag(p, 20, 0, Gold);
}

void BuildAlchemy(TPaint& p)
{
    p.Rect(11, 18, 29, 34, 0xA8B8C8);
    p.Arc(20, 18, 0, 9, 180, 360, 0x6040A0);
    p.Line(20, 5, 20, 10, 0.7f, Iron);
    p.Polygon({20, 5, 8, 3, 8, 7}, WoodLight); // the propeller
    p.Polygon({20, 5, 32, 3, 32, 7}, WoodLight);
    p.Disc(20, 27, 4, 0x40D060); // a flask's glow in the window
    p.Rect(18.5f, 20, 21.5f, 24, 0x40D060);
}

void BuildTrap(TPaint& p)
{
    p.Ellipse(20, 31, 16, 3.5f, Iron);
    for (int side = 0; side < 2; ++side)
    {
        // The left jaw starts at x 5 and the right one at 21.5. Each is 13.5 wide, so 3 units lie
        // between them, where the gold disc of radius 2 sits.
        const float x0 = side ? 21.5f : 5.0f;
        p.Polygon({x0, 30, x0 + 13.5f, 30, x0 + 13.5f, 26, x0, 26}, SteelDark);
        // Four teeth, each 3.4 wide with its tip 6.5 above the jaw, stand side by side across the
        // jaw (4 × 3.4 = 13.6).
        for (int k = 0; k < 4; ++k)
            p.Polygon({x0 + k * 3.4f, 26.5f, x0 + 1.7f + k * 3.4f, 20, x0 + 3.4f + k * 3.4f, 26.5f}, Steel);
    }
    p.Disc(20, 29, 2, Gold);
}

void BuildDocks(TPaint& p)
{
    PaintWater(p, 27);
    // Four pilings 2 wide stand at x 4, 12, 20 and 28 below the deck, which runs from y 21 to 25.
    for (int k = 0; k < 4; ++k)
        p.Rect(4.0f + k * 8, 24, 6.0f + k * 8, 35, WoodDark);
    p.Rect(2, 21, 31, 25, WoodLight);
    p.Rect(5, 12, 15, 21, Plaster);
    Gable(p, 5, 15, 13, 6, Roof);
    p.Line(26, 21, 26, 4, 1.0f, WoodDark); // a crane with its load
    p.Line(26, 5, 35, 5, 0.9f, WoodDark);
    p.Line(35, 5, 35, 13, 0.4f, 0xE0E0E0);
    p.Rect(32.5f, 13, 37.5f, 17, 0xC8A870);
}

void BuildDarkAltar(TPaint& p)
{
    p.Rect(5, 29, 35, 34, 0x2A2A34);
    p.Rect(9, 23, 31, 29, 0x3A3A48);
    p.Rect(13, 18, 27, 23, 0x4A4A5A);
    p.Shape(0xA030D0, [](float x, float y) { return InFlame(x, y, 20, 18, 5, 16); });
    p.Fill(0xF0A0FF, [](float x, float y) { return InFlame(x, y, 20, 17, 2.5f, 8); });
    p.Disc(10, 26, 1.6f, 0xE02020); // glowing eyes in the stone
    p.Disc(30, 26, 1.6f, 0xE02020);
}

// Trees and mines keep the simple look of the map's own models.
void TreeOrMine(CTGA& c, uint32_t body, uint32_t top, bool tree)
{
    // These pictures are drawn with whole-pixel FillRect calls straight on the CTGA: a frame over
    // 0 to 39, sky over 2 to 37 and grass from row 30 down.
    c.FillRect(0, 0, 39, 39, 0x202830);
    c.FillRect(2, 2, 37, 37, 0x6080A0);
    c.FillRect(2, 30, 37, 37, 0x507040);
    // A mine is a heap of 10 rows, from y 32 up to y 23, each one pixel narrower on each side than
    // the row below it: x 8 to 31 at the base and 17 to 22 at the top. Rows 0, 3, 6 and 9 take the
    // top colour and the rest take the body colour, which streaks the heap.
    if (tree)
    {
        c.FillRect(18, 22, 21, 33, body);
        // The crown has 16 rows, from y 6 to y 21, and widens by one pixel on each side every
        // second row: row 0 spans x 17 to 22 and row 15 spans x 10 to 29, which gives a triangle
        // over the trunk.
        for (int i = 0; i < 16; ++i)
            c.FillRect(19 - i / 2 - 2, 6 + i, 20 + i / 2 + 2, 6 + i, top);
    }
    else
        for (int i = 0; i < 10; ++i)
            c.FillRect(8 + i, 32 - i, 31 - i, 32 - i, i % 3 ? body : top);
}

void MakeBuildingIcons()
{
    // Each entry gives the folder name, the function that draws the building and the sky behind
    // it. Only Stronghold and DarkAltar have a sky of their own.
    const struct
    {
        const char* file;
        void (*draw)(TPaint&);
        uint32_t sky;
    } buildings[] = {
        {"Castle", BuildCastle, 0x6C90B8},
        {"House", BuildHouse, 0x6C90B8},
        {"Barracks", BuildBarracks, 0x6C90B8},
        {"Alchemy", BuildAlchemy, 0x6C90B8},
        {"Tower", BuildTower, 0x6C90B8},
        {"Storage", BuildStorage, 0x6C90B8},
        {"Blacksmith", BuildBlacksmith, 0x6C90B8},
        {"Monastery", BuildMonastery, 0x6C90B8},
        {"Keep", BuildKeep, 0x6C90B8},
        {"Stronghold", BuildStronghold, 0x8A7CA0},
        {"Wall", BuildWall, 0x6C90B8},
        {"Trap", BuildTrap, 0x6C90B8},
        {"Docks", BuildDocks, 0x6C90B8},
        {"DarkAltar", BuildDarkAltar, 0x403050},
    };
    for (const auto& b : buildings)
    {
        CTGA c;
        c.Create(40, 40);
        Landscape(c, b.sky);
        TPaint p{c};
        b.draw(p);
        Save(c, std::string("Objects/Buildings/") + b.file + "/icon.tga");
    }
    // Tree and mine entries hold their full paths. A tree uses body for its trunk and top for its
    // crown, while a mine uses both colours for its streaks. dead1 gives both the same colour, so
    // its crown matches its trunk.
    const struct
    {
        const char* file;
        uint32_t body, top;
        bool tree;
    } others[] = {
        {"Objects/Tree/pine1-icon.tga", 0x6A4A2A, 0x1E6A2E, true},
        {"Objects/Tree/pine2-icon.tga", 0x6A4A2A, 0x226E36, true},
        {"Objects/Tree/oak1-icon.tga", 0x5A3A1A, 0x3A8A2A, true},
        {"Objects/Tree/oak2-icon.tga", 0x5A3A1A, 0xE8F0F8, true},
        {"Objects/Tree/palm1-icon.tga", 0x8A6A3A, 0x3AAA3A, true},
        {"Objects/Tree/dead1-icon.tga", 0x4A3A2A, 0x4A3A2A, true},
        {"Objects/Tree/plane1-icon.tga", 0x7A6A50, 0x4A9A3A, true},
        {"Objects/Tree/swamp1-icon.tga", 0x3A3A2A, 0x4A6A2A, true},
        {"Objects/StoneMine/icon.tga", 0x909098, 0x707078, false},
        {"Objects/GoldMine/icon.tga", 0x8A7A68, 0xF0C030, false},
    };
    // No landscape is drawn here, because TreeOrMine paints the whole 40 × 40 image itself.
    for (const auto& o : others)
    {
        CTGA c;
        c.Create(40, 40);
        TreeOrMine(c, o.body, o.top, o.tree);
        Save(c, o.file);
    }
}
