// The technology buttons: a picture of what each research improves, on the colour of the building
// that researches it, with studs for the level of a series. Included by gen_pictures.cpp inside its
// namespace, after gen_pictures_paint.h.

constexpr uint32_t AtKeep = 0x4A6A3A, AtBlacksmith = 0x586070, AtBarracks = 0x7A3A30, AtDocks = 0x2E5A80,
                   AtCastle = 0x6A5A48, AtMonastery = 0x5A4080, AtAlchemy = 0x7A5020;

// Draws the technology buttons from a table: each row pairs a file name with a button colour, a
// level and a drawing function. MakeTechnologyIcons takes the rows in order, paints a 40 x 40
// button face in the row's colour, hands a TPaint with the default dark rim to the row's function,
// adds level studs when the level is nonzero and saves the picture. Inside each function, later
// shapes cover earlier ones, rims included, so the order of the calls sets the layering. Functions
// that need unrimmed fills set p.rim to 0 and put the old value back before returning.
void TechAxe(TPaint& p)
{
    p.Rect(6, 27, 26, 34, WoodLight); // a log
    // The pale ellipse is the log's cut end; drawn after the rectangle, it covers the rectangle's
    // right end.
    p.Ellipse(26, 30.5f, 3, 3.5f, 0xD8B080);
    p.Line(10, 30, 25, 8, 1.7f, WoodDark);
    p.Polygon({21, 9, 29, 4, 34, 13, 26, 15}, Steel);
}

void TechPick(TPaint& p)
{
    p.Line(9, 34, 25, 12, 1.7f, WoodDark);
    // With 0 along +x and 90 down, 215 to 325 degrees is the top of the ring, centred on 270
    // (straight up), so the head's middle sits near (24, 9.5), at the handle's top end.
    p.Arc(24, 25, 14, 17, 215, 325, SteelDark);
    p.Disc(31, 31, 4.0f, Gold);
    p.Disc(25, 33, 3.2f, StoneDark);
}

void TechSack(TPaint& p)
{
    p.Ellipse(20, 26, 11, 9, 0xC8A870);
    // The neck goes over the body, and the flared mouth over the neck; the band at 472 is drawn
    // last as the tie.
    p.Polygon({15, 19, 25, 19, 23, 12, 17, 12}, 0xC8A870);
    p.Polygon({14, 9, 26, 9, 23, 13, 17, 13}, 0xC8A870);
    p.Rect(15.5f, 15, 24.5f, 17.5f, WoodDark);
    p.Disc(20, 27, 3.5f, Gold);
}

void TechStronghold(TPaint& p)
{
    // Merlon width is (31 - 9) / 5 = 4.4, so the merlons stand at x 9 to 13.4, 17.8 to 22.2 and
    // 26.6 to 31.
    PaintTower(p, 9, 31, 14, 34, Stone);
    p.Rect(17, 26, 23, 34, Iron);
    p.Line(20, 3, 20, 14, 0.8f, WoodDark);
    p.Polygon({20.5f, 3, 30, 6, 20.5f, 9}, Gold);
    // The bases of both blue points lie on y 14, the tower's top.
    p.Polygon({5, 14, 9, 6, 13, 14}, 0x3050C0);
    p.Polygon({27, 14, 31, 6, 35, 14}, 0x3050C0);
}

void TechBuildSpeed(TPaint& p)
{
    PaintHammer(p, 14, 34);
    // The speed lines sit at y 16, 22 and 28 and end at x 11, 10 and 9.
    for (int k = 0; k < 3; ++k)
        p.Line(5, 16 + k * 6, 11 - k, 16 + k * 6, 0.9f, White);
}

void TechLance(TPaint& p)
{
    p.Line(7, 34, 30, 9, 1.6f, WoodLight);
    p.Polygon({29, 5, 35, 4, 34, 10, 29, 12}, Steel);
    p.Polygon({24, 14, 28, 18, 21, 24, 18, 21}, 0xD02020); // the pennant
    p.Polygon({8, 28, 13, 33, 10, 36, 5, 31}, SteelDark);  // the hand guard
}

void TechHorseShield(TPaint& p)
{
    PaintShield(p, 20, 21, 24, 28, Steel);
    // 180 to 360 degrees is the upper half. The rectangles below match the ring's 4.5 to 7.5 width
    // on each side, so the legs carry the shoe down to y 26.
    p.Arc(20, 21, 4.5f, 7.5f, 180, 360, Iron); // a horseshoe on it
    p.Rect(12.5f, 21, 15.5f, 26, Iron);
    p.Rect(24.5f, 21, 27.5f, 26, Iron);
}

void TechArrowShield(TPaint& p)
{
    PaintShield(p, 18, 22, 22, 26, 0x8A5A30);
    p.Ring(18, 20, 3, 5.5f, SteelDark);
    // The point ends at (21, 18), beside the boss ring at (18, 20).
    PaintArrow(p, 34, 5, 21, 18);
}

void TechArrow(TPaint& p)
{
    PaintArrow(p, 7, 33, 33, 7);
}

void TechBowRange(TPaint& p)
{
    // Here r = 13, so the arc's centre is at x 17.7 and its back reaches x 4.7; the string is at x
    // 9.
    PaintBow(p, 6, 8, 34);
    p.Line(8, 21, 16, 21, 0.9f, WoodLight);
    // The dots at x 20, 24.5, 29 and 33.5 climb one pixel each, drawing the flight.
    for (int k = 0; k < 4; ++k)
        p.Disc(20.0f + k * 4.5f, 21 - k * 1.0f, 1.4f, White);
}

void TechSword(TPaint& p)
{
    PaintSword(p, 8, 32, 33, 7);
}

void TechAnvil(TPaint& p)
{
    p.Polygon({6, 18, 32, 18, 32, 22, 26, 24, 26, 28, 31, 34, 9, 34, 14, 28, 14, 24, 9, 22, 3, 19}, Iron);
    p.Line(8, 13, 28, 6, 1.6f, WoodLight);
    p.Polygon({24, 2, 30, 1, 32, 12, 26, 13}, SteelDark);
    // Sparks at (18, 14), (23, 12) and (28, 14).
    for (int k = 0; k < 3; ++k)
        p.Disc(18.0f + k * 5, 14.0f - (k % 2) * 2, 1.2f, FlameCore);
}

void TechHorseshoe(TPaint& p)
{
    // Radii 9 to 14 put the arc's ends at x 6 to 11 and 29 to 34, the same spans as the legs
    // below.
    p.Arc(20, 18, 9, 14, 180, 360, Steel);
    p.Rect(6, 18, 11, 33, Steel);
    p.Rect(29, 18, 34, 33, Steel);
    for (float y : {20.0f, 27.0f})
    {
        // The nail holes are centred on the legs: 8.5 lies midway between 6 and 11.
        p.Disc(8.5f, y, 1.0f, Iron);
        p.Disc(31.5f, y, 1.0f, Iron);
    }
}

void TechCrossbow(TPaint& p)
{
    p.Line(20, 12, 20, 35, 2.2f, WoodDark);
    // The 200 degree end falls near (7.8, 17.5), where the left string starts.
    p.Arc(20, 22, 12, 14.5f, 200, 340, SteelDark);
    p.Line(7, 17, 20, 24, 0.5f, White);
    p.Line(33, 17, 20, 24, 0.5f, White);
    PaintArrow(p, 20, 26, 20, 4, Steel);
}

void TechSiegeArmour(TPaint& p)
{
    PaintWheel(p, 17, 18, 13);
    PaintShield(p, 28, 27, 14, 16, Steel);
}

void TechBoulder(TPaint& p)
{
    for (int k = 0; k < 3; ++k)
        p.Line(5, 22 + k * 5, 16, 17 + k * 5, 1.0f, White);
    p.Disc(25, 15, 9, StoneDark);
    p.Disc(22, 12, 2.5f, Stone);
}

void TechCatapultRange(TPaint& p)
{
    p.Rect(4, 30, 20, 33, WoodDark);
    PaintWheel(p, 8, 33, 3.5f);
    PaintWheel(p, 17, 33, 3.5f);
    p.Line(11, 29, 7, 14, 1.3f, WoodLight);
    p.Disc(7, 12, 2.5f, StoneDark);
    for (int k = 0; k < 5; ++k)
    {
        const float t = (k + 1) / 6.0f;
        // At t = 0.5 this gives (22, 12). At t = 5/6 it gives about (30.7, 21.3), so the path
        // rises a little, then falls to the right.
        p.Disc(9 + t * 26, 12 - std::sin(t * 3.1416f) * 8 + t * 16, 1.3f, White);
    }
}

void TechMercenaries(TPaint& p)
{
    PaintSword(p, 7, 33, 30, 6);
    // The coins are drawn from the bottom up, at y 33, 29.5, 26 and 22.5, so each one overlaps the
    // one below.
    for (int k = 0; k < 4; ++k)
        p.Ellipse(27, 33 - k * 3.5f, 7, 2.6f, k % 2 ? Gold : GoldDark);
}

void TechSturdyWalls(TPaint& p)
{
    PaintTower(p, 6, 24, 8, 34, Stone);
    PaintShield(p, 28, 26, 14, 16, 0x3060C0);
}

void TechFortifiedWall(TPaint& p)
{
    p.Shape(StoneDark,
            [](float x, float y)
            {
                if (x < 4 || x > 36 || y > 34 || y < 10) return false;
                // Thirty-two pixels split into 6.4-wide slots. The even slots 0, 2 and 4 make
                // three merlons; x 36 falls in slot 5 and stays empty.
                return y >= 15 || ((int)((x - 4) / 6.4f)) % 2 == 0;
            });
    const uint32_t rim = p.rim;
    // Mortar lines are drawn without a rim; the rim is restored before the iron footing.
    p.rim = 0;
    for (int row = 0; row < 4; ++row) // mortar lines
    {
        const float y = 19 + row * 4.5f;
        p.Rect(5, y, 35, y + 0.8f, 0x585048);
        for (int k = 0; k < 5; ++k)
        {
            // The joints shift 3.5 pixels on odd rows. The fifth joint lands at 35 or 38.5 and is
            // skipped, leaving four per course.
            const float x = 7 + k * 7 + (row % 2) * 3.5f;
            // Each joint runs up from its mortar line through the course above it.
            if (x < 35) p.Rect(x, y - 4.5f, x + 0.8f, y, 0x585048);
        }
    }
    p.rim = rim;
    p.Rect(4, 33, 36, 35, Iron);
}

void TechBlessing(TPaint& p)
{
    p.Ring(20, 10, 5, 7.5f, Gold);
    p.Rect(17.5f, 15, 22.5f, 36, White);
    p.Rect(11, 20, 29, 25, White);
}

void TechHolyWrath(TPaint& p)
{
    p.Line(14, 36, 22, 12, 1.6f, WoodLight);
    for (int k = 0; k < 8; ++k)
    {
        const float a = k * 0.7854f;
        p.Line(23 + std::cos(a) * 6, 9 + std::sin(a) * 6, 23 + std::cos(a) * 10, 9 + std::sin(a) * 10, 0.8f,
               FlameCore);
    }
    p.Disc(23, 9, 4.5f, 0xA0F0FF);
}

void TechArmyOfGods(TPaint& p)
{
    PaintCloud(p, 20, 11, 0xE8E8F0);
    // The bolt starts at y 16, inside the cloud's flat bottom (down to y 17), and is drawn over
    // it.
    PaintBolt(p, 17, 16, 20);
}

void TechRainOfFire(TPaint& p)
{
    PaintCloud(p, 20, 10, 0x505058);
    PaintDrop(p, 11, 19, 2.6f, Flame);
    PaintDrop(p, 21, 23, 2.6f, 0xE03010);
    PaintDrop(p, 30, 19, 2.6f, Flame);
}

void TechGalley(TPaint& p)
{
    PaintWater(p, 29);
    for (int k = 0; k < 4; ++k)
        p.Line(10 + k * 6, 27, 7 + k * 6, 34, 0.7f, WoodLight);
    PaintHull(p, 4, 36, 28, WoodDark);
    p.Line(20, 5, 20, 22, 0.9f, WoodDark);
    p.Rect(12, 7, 28, 18, White);
    p.Rect(12, 11, 28, 14, 0xC02020);
}

void TechShipSpeed(TPaint& p)
{
    PaintWater(p, 30);
    PaintHull(p, 9, 35, 29, WoodDark);
    p.Line(22, 4, 22, 24, 0.9f, WoodDark);
    p.Shape(White, [](float x, float y)
            { return y >= 6 && y <= 22 && x >= 23 && x <= 23 + 9 * std::sin((y - 6) / 16 * 3.1416f); });
    for (int k = 0; k < 3; ++k)
        p.Line(4, 9 + k * 6, 14, 9 + k * 6, 0.8f, 0xC0E0FF);
}

void TechSpyglass(TPaint& p)
{
    p.Polygon({6, 31, 10, 35, 33, 12, 27, 6}, GoldDark);
    p.Polygon({26, 5, 35, 14, 33, 16, 24, 7}, Gold);
    p.Line(15, 20, 20, 25, 1.2f, WoodDark);
    p.Disc(7, 34, 2.2f, Iron);
}

void TechCannon(TPaint& p)
{
    // The smoke goes down first so that the barrel covers it.
    p.Disc(34, 11, 3.5f, 0xD8D8D8); // smoke at the muzzle
    p.Line(8, 24, 30, 14, 4.0f, Iron);
    p.Disc(30, 14, 2.0f, 0x101010);
    p.Polygon({6, 26, 24, 26, 22, 32, 8, 32}, WoodDark);
    PaintWheel(p, 12, 31, 5);
    PaintWheel(p, 21, 31, 5);
}

void TechBlueprint(TPaint& p)
{
    p.Rect(6, 7, 34, 33, 0x2A5AA8);
    const uint32_t rim = p.rim;
    p.rim = 0;
    // Grid lines at y 9, 15, 21, 27, 33 and x 8, 14, 20, 26, 32. The rim stays off through the
    // house lines too.
    for (int k = 0; k < 5; ++k)
    {
        p.Rect(7, 9 + k * 6.0f, 33, 9.5f + k * 6.0f, 0x4A7AC0);
        p.Rect(8 + k * 6.0f, 8, 8.5f + k * 6.0f, 32, 0x4A7AC0);
    }
    p.Line(11, 30, 29, 30, 0.7f, White);
    p.Line(12, 30, 12, 20, 0.7f, White);
    p.Line(28, 30, 28, 20, 0.7f, White);
    p.Line(10, 21, 20, 12, 0.7f, White);
    p.Line(30, 21, 20, 12, 0.7f, White);
    p.Line(18, 30, 18, 24, 0.7f, White);
    p.Line(22, 30, 22, 24, 0.7f, White);
    p.Line(18, 24, 22, 24, 0.7f, White);
    p.rim = rim;
}

void TechPyrotechnics(TPaint& p)
{
    // Base 35 with w 9 puts the round bottom's centre at y 26 and the tip at y 5.
    PaintFlame(p, 20, 35, 9, 30);
}

void TechBomb(TPaint& p)
{
    p.Disc(17, 24, 11, 0x26262C);
    p.Disc(13, 20, 2.8f, 0x60606C);
    p.Rect(22, 9, 27, 15, SteelDark);
    p.Line(25, 9, 29, 5, 0.8f, WoodLight);
    for (int k = 0; k < 6; ++k)
    {
        const float a = k * 1.0472f;
        // Six rays at 60 degree steps around (31, 4), the far end of the fuse.
        p.Line(31, 4, 31 + std::cos(a) * 4.5f, 4 + std::sin(a) * 4.5f, 0.8f, FlameCore);
    }
}

void TechBallistics(TPaint& p)
{
    // With an inner radius of 0 no point fails the inner test, and 0 to 360 covers every angle, so
    // this is a solid disc.
    p.Ring(31, 29, 0, 6, White);
    p.Ring(31, 29, 2.5f, 4.2f, 0xD02020);
    p.Disc(31, 29, 1.2f, 0xD02020);
    for (int k = 0; k < 6; ++k)
    {
        const float t = k / 6.0f;
        // k runs 0 to 5, so t stops at 5/6: the top dot is (18, 9) and the last one is (26, 20).
        p.Disc(6 + t * 24, 31 - std::sin(t * 3.1416f) * 22, 1.4f, White);
    }
    // The stone is drawn last and covers the first dot at (6, 31).
    p.Disc(6, 31, 3, StoneDark);
}

void TechCurvedShot(TPaint& p)
{
    // The 330 degree end lands near (32.7, 22.3), under the arrowhead, and the 190 degree end near
    // (7.7, 26.7), by the feathers.
    p.Arc(21, 29, 12, 15, 190, 330, WoodLight);
    p.Polygon({33, 23, 36, 32, 28, 28}, SteelDark);
    for (int k = 0; k < 2; ++k)
        p.Polygon({6.0f + k * 2, 28, 4.0f + k * 2, 34, 9.0f + k * 2, 30}, 0xE8E0D0);
}

void TechFlameArrow(TPaint& p)
{
    PaintArrow(p, 6, 34, 28, 12);
    PaintFlame(p, 29, 14, 4.5f, 13);
}

void TechHideout(TPaint& p)
{
    p.Shape(White,
            [](float x, float y)
            {
                // The eye's half height is 8 × (1 − u²): 8 at x 20, shrinking to 0 at x 5 and 35.
                const float u = (x - 20) / 15, v = (y - 20) / 8;
                return std::fabs(v) <= 1 - u * u;
            });
    p.Disc(20, 20, 5.5f, 0x3A6A9A);
    p.Disc(20, 20, 2.5f, 0x101010);
    p.Line(7, 33, 33, 7, 1.6f, 0xD02020);
}

void TechBloodbath(TPaint& p)
{
    PaintDrop(p, 18, 6, 7, Blood);
    PaintDrop(p, 31, 19, 3.5f, Blood);
    PaintDrop(p, 8, 24, 3, Blood);
}

struct TTechnologyPicture
{
    // Name of the saved file, without folder or extension.
    const char* name;
    // Background colour handed to ButtonFace.
    uint32_t face;
    // Number of studs; 0 draws no badge.
    int level;
    // Paints the picture itself onto the face.
    void (*draw)(TPaint&);
};

// In the order of the interface images 116 to 176.
const TTechnologyPicture TechnologyPictures[] = {
    {"harvest_wood_1", AtKeep, 1, TechAxe},
    {"harvest_wood_2", AtKeep, 2, TechAxe},
    {"harvest_wood_3", AtKeep, 3, TechAxe},
    {"harvest_stone_gold_1", AtKeep, 1, TechPick},
    {"harvest_stone_gold_2", AtKeep, 2, TechPick},
    {"carry_resources_1", AtKeep, 1, TechSack},
    {"carry_resources_2", AtKeep, 2, TechSack},
    {"carry_resources_3", AtKeep, 3, TechSack},
    {"stronghold", AtKeep, 0, TechStronghold},
    {"build_speed_1", AtKeep, 1, TechBuildSpeed},
    {"build_speed_2", AtKeep, 2, TechBuildSpeed},
    {"close_attack_1", AtBlacksmith, 1, TechLance},
    {"close_attack_2", AtBlacksmith, 2, TechLance},
    {"close_attack_3", AtBlacksmith, 3, TechLance},
    {"close_defense_1", AtBlacksmith, 1, TechHorseShield},
    {"close_defense_2", AtBlacksmith, 2, TechHorseShield},
    {"close_defense_3", AtBlacksmith, 3, TechHorseShield},
    {"range_defense_1", AtBlacksmith, 1, TechArrowShield},
    {"range_defense_2", AtBlacksmith, 2, TechArrowShield},
    {"range_defense_3", AtBlacksmith, 3, TechArrowShield},
    {"arrow_attack_1", AtBlacksmith, 1, TechArrow},
    {"arrow_attack_2", AtBlacksmith, 2, TechArrow},
    {"arrow_attack_3", AtBlacksmith, 3, TechArrow},
    {"archer_range_1", AtBlacksmith, 1, TechBowRange},
    {"archer_range_2", AtBlacksmith, 2, TechBowRange},
    {"archer_range_3", AtBlacksmith, 3, TechBowRange},
    {"club_attack_1", AtBlacksmith, 1, TechSword},
    {"club_attack_2", AtBlacksmith, 2, TechSword},
    {"club_attack_3", AtBlacksmith, 3, TechSword},
    {"advanced_ironwork", AtBlacksmith, 0, TechAnvil},
    {"horse_riding", AtBarracks, 0, TechHorseshoe},
    {"crossbow", AtBarracks, 0, TechCrossbow},
    {"machine_defense_1", AtCastle, 1, TechSiegeArmour},
    {"machine_defense_2", AtCastle, 2, TechSiegeArmour},
    {"machine_defense_3", AtCastle, 3, TechSiegeArmour},
    {"catapult_attack_1", AtCastle, 1, TechBoulder},
    {"catapult_attack_2", AtCastle, 2, TechBoulder},
    {"catapult_range_1", AtCastle, 0, TechCatapultRange},
    {"mercenary_force", AtCastle, 0, TechMercenaries},
    {"building_defense_1", AtCastle, 1, TechSturdyWalls},
    {"building_defense_2", AtCastle, 2, TechSturdyWalls},
    {"fortified_wall", AtCastle, 0, TechFortifiedWall},
    {"advanced_build", AtAlchemy, 0, TechBlueprint},
    {"ballistics", AtAlchemy, 0, TechBallistics},
    {"curved_shoot", AtAlchemy, 0, TechCurvedShot},
    {"pyrotechnics", AtAlchemy, 0, TechPyrotechnics},
    {"explosives", AtAlchemy, 0, TechBomb},
    {"flamearrow", AtAlchemy, 0, TechFlameArrow},
    {"hideout", AtAlchemy, 0, TechHideout},
    {"bloodlust", AtAlchemy, 0, TechBloodbath},
    {"priest_defense_1", AtMonastery, 0, TechBlessing},
    {"priest_attack_1", AtMonastery, 0, TechHolyWrath},
    {"anger_of_god", AtMonastery, 0, TechArmyOfGods},
    {"magic_firerain", AtMonastery, 0, TechRainOfFire},
    {"wargalley", AtDocks, 0, TechGalley},
    {"ship_speed_1", AtDocks, 1, TechShipSpeed},
    {"ship_speed_2", AtDocks, 2, TechShipSpeed},
    {"ship_range_1", AtDocks, 1, TechSpyglass},
    {"ship_range_2", AtDocks, 2, TechSpyglass},
    {"ship_attack_1", AtDocks, 1, TechCannon},
    {"ship_attack_2", AtDocks, 2, TechCannon},
};

void MakeTechnologyIcons()
{
    for (const TTechnologyPicture& t : TechnologyPictures)
    {
        CTGA c;
        c.Create(40, 40);
        ButtonFace(c, t.face);
        // A new TPaint for each row starts from the default rim colour and width.
        TPaint p{c};
        t.draw(p);
        // Studs are drawn last, so they sit above the picture. Level 3 gives a badge from x 3 to
        // 23.5.
        if (t.level) PaintLevel(p, t.level);
        Save(c, std::string("InGame/TechnologyIcons/") + t.name + ".tga");
    }
}
// Images 116 to 176 make 61 rows, so adding or removing a row means changing this count too.
static_assert(sizeof(TechnologyPictures) / sizeof(TechnologyPictures[0]) == 61, "one picture a technology");
