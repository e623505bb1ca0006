// The command panel's own buttons: the orders (40 x 40), the stances, the highlight frames, the
// minimap and menu switches (24 x 24 on the colour key) and the hint's unit-statistics marks.
// Included by gen_pictures.cpp inside its namespace, after gen_pictures_paint.h.

constexpr uint32_t CommandFace = 0x485868, StanceFace = 0x684840, Go = 0x40E040, Stop = 0xD82020;

// A thick arrow from (x0, y0) to its point (x1, y1).
void PaintPointer(TPaint& p, float x0, float y0, float x1, float y1, uint32_t colour)
{
    // The unit vector (ux, uy) places the head: the shaft stops 5 units short of the tip, and the
    // head is a triangle whose base lies 7 units back with corners 5 units to either side. From
    // (8, 14) to (32, 14), ux is 1 and uy is 0, so the shaft ends at x 27 and the base runs from
    // (25, 9) to (25, 19). The two points must differ, because len is a divisor.
    const float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy), ux = dx / len, uy = dy / len;
    p.Shape(colour,
            [=](float x, float y)
            {
                return TPaint::NearSegment(x, y, x0, y0, x1 - ux * 5, y1 - uy * 5, 1.8f) ||
                       TPaint::InPolygon({x1, y1, x1 - ux * 7 - uy * 5, y1 - uy * 7 + ux * 5,
                                          x1 - ux * 7 + uy * 5, y1 - uy * 7 - ux * 5},
                                         x, y);
            });
}

void PaintHouse(TPaint& p, uint32_t body)
{
    p.Rect(12, 19, 30, 33, body);
    Gable(p, 12, 30, 20, 8, Roof);
    p.Rect(18.5f, 25, 23.5f, 33, Door);
}

void CmdCancel(TPaint& p)
{
    // Two strokes 3.2 thick run corner to corner across the box from 10 to 30 and make an X.
    p.Shape(Stop,
            [](float x, float y)
            {
                return TPaint::NearSegment(x, y, 10, 10, 30, 30, 3.2f) ||
                       TPaint::NearSegment(x, y, 30, 10, 10, 30, 3.2f);
            });
}

void CmdStop(TPaint& p)
{
    std::vector<float> octagon;
    for (int k = 0; k < 8; ++k)
    {
        // 0.7854 is a quarter of pi, or 45 degrees. The half step starts the corners at 22.5
        // degrees, so the octagon of radius 14 around (20, 20) has a flat top, bottom and sides.
        const float a = (k + 0.5f) * 0.7854f;
        octagon.push_back(20 + 14 * std::cos(a));
        octagon.push_back(20 + 14 * std::sin(a));
    }
    p.Polygon(octagon, Stop);
    // A white bar 18 wide and 5 high runs across the middle of the octagon.
    p.Rect(11, 17.5f, 29, 22.5f, White);
}

void CmdBuild(TPaint& p)
{
    p.Rect(4, 29, 16, 35, 0xB86040); // a brick
    PaintHammer(p, 12, 34);
}

void CmdBuildAdvanced(TPaint& p)
{
    PaintHammer(p, 8, 36);
    std::vector<float> star;
    for (int k = 0; k < 10; ++k)
    {
        // Ten points at 36-degree steps (0.6283 radians), starting straight up (minus 1.5708),
        // alternate between radius 8.5 and 3.5 and so give a five-pointed star centred at (29,
        // 28).
        const float a = k * 0.6283f - 1.5708f, r = k % 2 ? 3.5f : 8.5f;
        star.push_back(29 + r * std::cos(a));
        star.push_back(28 + r * std::sin(a));
    }
    p.Polygon(star, Gold);
}

void CmdRepair(TPaint& p)
{
    PaintHammer(p, 6, 35);
    // Two crossing bars, 12 by 4 each, make a green plus centred at (30, 30).
    p.Rect(24, 28, 36, 32, Go);
    p.Rect(28, 24, 32, 36, Go);
}

void CmdHarvest(TPaint& p)
{
    p.Line(9, 34, 29, 10, 1.6f, WoodDark); // the pickaxe
    p.Arc(27, 21, 12, 15, 220, 320, SteelDark);
    p.Line(31, 34, 12, 10, 1.6f, WoodLight); // the axe
    p.Polygon({8, 13, 10, 4, 18, 7, 15, 14}, Steel);
}

void CmdAttack(TPaint& p)
{
    PaintSword(p, 9, 31, 32, 8);
}

void CmdAttackGround(TPaint& p)
{
    // The ground strip is painted with rim 0, then the saved rim is put back for the target and
    // the sword.
    const uint32_t rim = p.rim;
    p.rim = 0;
    p.Rect(2, 29, 37, 37, 0x6A7A3A);
    p.rim = rim;
    // A red ellipse with a smaller ellipse in ground colour over it leaves a red ring on the
    // ground.
    p.Ellipse(20, 32, 12, 3.5f, Stop);
    p.Ellipse(20, 32, 8, 2, 0x6A7A3A);
    PaintSword(p, 30, 6, 20, 31);
}

void CmdAttackPriest(TPaint& p)
{
    // Three strokes fan out to the left of the fireball, from (6, 30), (6, 25) and (6, 20) to (16,
    // 24), (16, 20) and (16, 16).
    for (int k = 0; k < 3; ++k)
        p.Line(6, 30 - k * 5.0f, 16, 24 - k * 4.0f, 1.1f, Flame);
    p.Disc(24, 16, 8, Flame);
    p.Disc(25, 15, 4.5f, FlameCore);
}

void CmdPatrol(TPaint& p)
{
    // Two arrows, one to the right along y 14 and one back to the left along y 26, show the way
    // out and the way back.
    PaintPointer(p, 8, 14, 32, 14, White);
    PaintPointer(p, 32, 26, 8, 26, White);
}

void CmdDefend(TPaint& p)
{
    PaintShield(p, 20, 20, 22, 28, 0x3060C0);
    p.Rect(18.5f, 8, 21.5f, 31, Gold);
    p.Rect(10, 14.5f, 30, 17.5f, Gold);
}

void CmdUngarrisonShip(TPaint& p)
{
    PaintWater(p, 27);
    PaintHull(p, 4, 26, 26, WoodDark);
    p.Line(15, 6, 15, 20, 0.8f, WoodDark);
    p.Rect(16, 8, 24, 17, White);
    PaintPointer(p, 20, 32, 37, 32, Go);
}

void CmdRallyPoint(TPaint& p)
{
    p.Line(13, 7, 13, 34, 1.2f, WoodDark);
    p.Polygon({14, 7, 31, 11, 14, 19}, Stop);
    p.Ellipse(13, 34, 6, 2, 0x505050);
}

void CmdHeal(TPaint& p)
{
    p.Disc(20, 20, 13, White);
    // As in CmdAttackGround, the red cross is drawn with rim 0 and the caller's rim is restored
    // after it.
    const uint32_t rim = p.rim;
    p.rim = 0;
    p.Rect(17, 10, 23, 30, Stop);
    p.Rect(10, 17, 30, 23, Stop);
    p.rim = rim;
}

void CmdGarrison(TPaint& p)
{
    PaintHouse(p, Plaster);
    // The green arrow runs from x 2 to x 16, so its head ends over the house's left wall at x 12.
    PaintPointer(p, 2, 30, 16, 30, Go);
}

// The stances: charge, guard, hold.
void StanceAggressive(TPaint& p)
{
    PaintSword(p, 8, 32, 32, 8);
    PaintSword(p, 32, 32, 8, 8);
}

void StanceDefensive(TPaint& p)
{
    PaintSword(p, 10, 33, 33, 9);
    PaintShield(p, 17, 20, 20, 25, 0x40A040);
    p.Rect(15.5f, 11, 18.5f, 28, White);
}

void StanceStandGround(TPaint& p)
{
    PaintSword(p, 20, 4, 20, 30);
    p.Polygon({7, 36, 11, 28, 20, 25, 29, 28, 33, 36}, StoneDark);
}

// A light frame on black: the brightness is the image's alpha.
void SaveFrame(const std::string& name, int side, int width, uint32_t colour, bool keyedInside)
{
    CTGA c;
    c.Create(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // edge is the pixel's distance to the nearest border, so the frame is every pixel
            // whose edge is below width.
            const int edge = std::min(std::min(x, y), std::min(side - 1 - x, side - 1 - y));
            // keyedInside fills the middle with the colour key, as the 24 × 24 switch frame needs,
            // while the larger frames keep black.
            uint32_t pixel = keyedInside ? Key : 0x000000;
            if (edge < width)
                pixel = colour;
            else if (edge < width + 3) // a short glow inwards
            {
                // The three rings inside the frame get the colour scaled by 110, 75 and 40 out of
                // 255, fading inwards. For 0xFFF4C0 the first ring is 0x6E6952: 255, 244 and 192
                // each times 110 / 255, rounded down.
                const int k = 110 - (edge - width) * 35;
                pixel = (((colour >> 16) & 0xFF) * (uint32_t)k / 255) << 16 |
                        (((colour >> 8) & 0xFF) * (uint32_t)k / 255) << 8 |
                        ((colour & 0xFF) * (uint32_t)k / 255);
            }
            c.SetPixel(x, y, pixel);
        }
    Save(c, name);
}

// ---- Switches over the minimap (24 x 24 on the key) ----------------------------------------------------
void SwitchFace(CTGA& c, uint32_t face)
{
    // Each switch starts as a 24 × 24 keyed image, and its face is drawn with the rim value
    // 0x101010.
    CreateKeyed(c, 24, 24);
    TPaint p{c};
    p.rim = 0x101010;
    p.Shape(face,
            [](float x, float y)
            {
                // dx and dy are how far the point lies outside a square of half-side 7.5 around
                // (12, 12). Points within 3.5 of that square are kept, which rounds the corners;
                // (12, 1) is just inside, with dy = 3.5.
                const float dx = std::max(std::fabs(x - 12) - 7.5f, 0.0f),
                            dy = std::max(std::fabs(y - 12) - 7.5f, 0.0f);
                return dx * dx + dy * dy <= 3.5f * 3.5f;
            });
}

void SwitchSun(TPaint& p)
{
    for (int k = 0; k < 8; ++k)
    {
        // Eight rays at 45-degree steps run from radius 5 to 8.5, and the disc of radius 4.5 drawn
        // after them covers their inner ends.
        const float a = k * 0.7854f;
        p.Line(12 + std::cos(a) * 5, 12 + std::sin(a) * 5, 12 + std::cos(a) * 8.5f, 12 + std::sin(a) * 8.5f,
               0.8f, FlameCore);
    }
    p.Disc(12, 12, 4.5f, FlameCore);
}

void SwitchMoon(TPaint& p)
{
    p.Shape(0xE8E8C8,
            [](float x, float y)
            {
                // A disc of radius 7, minus a disc of radius about 5.5 (squared 30) set up and to
                // the right, leaves a crescent that opens toward the upper right.
                return (x - 12) * (x - 12) + (y - 12) * (y - 12) <= 49 &&
                       (x - 15) * (x - 15) + (y - 10) * (y - 10) > 30;
            });
}

void SwitchAll(TPaint& p)
{
    p.Rect(5, 10, 12, 17, Plaster);
    p.Polygon({4, 10.5f, 8.5f, 5, 13, 10.5f}, Roof);
    p.Disc(16, 9, 2, 0x40A0FF);
    p.Disc(17, 16, 2, 0x40A0FF);
}

void SwitchUnits(TPaint& p)
{
    p.Disc(7, 9, 2, 0x40A0FF);
    p.Disc(16, 8, 2, 0x40A0FF);
    p.Disc(11, 15, 2, 0x40A0FF);
    p.Disc(18, 16, 2, 0x40A0FF);
}

void SwitchActionsShown(TPaint& p)
{
    p.Rect(6, 6, 17, 17, 0x40A0FF);
    PaintPointer(p, 8, 12, 16, 12, 0x101010);
}

void SwitchActionsHidden(TPaint& p)
{
    p.Rect(6, 6, 17, 17, 0x607080);
    p.Line(5, 18, 18, 5, 1.2f, Stop);
}

void SwitchFogOn(TPaint& p)
{
    p.Shape(0xE0E4EC,
            [](float x, float y)
            {
                auto in = [&](float cx, float cy, float r)
                { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
                // Three overlapping puffs and a flat box from y 13 to 16.5 under them make a cloud
                // with a level base.
                return in(8, 13, 3.5f) || in(12, 10, 4.5f) || in(16, 13, 3.5f) ||
                       (y >= 13 && y <= 16.5f && x >= 8 && x <= 16);
            });
}

void SwitchFogOff(TPaint& p)
{
    // The cloud is crossed out with the same red slash that SwitchActionsHidden uses.
    SwitchFogOn(p);
    p.Line(5, 18, 18, 5, 1.2f, Stop);
}

void SwitchMenu(TPaint& p)
{
    // Three bars, each 2 high and 4.5 apart, start at y 6.5.
    for (int k = 0; k < 3; ++k)
        p.Rect(6, 6.5f + k * 4.5f, 17, 8.5f + k * 4.5f, White);
}

void MakeCommandIcons()
{
    // Each order is drawn on a 40 × 40 face of CommandFace and saved as
    // InGame/CommandIcons/<name>.tga.
    const struct
    {
        const char* name;
        void (*draw)(TPaint&);
    } commands[] = {
        {"cancel", CmdCancel},
        {"build", CmdBuild},
        {"build-advanced", CmdBuildAdvanced},
        {"repair", CmdRepair},
        {"harvest", CmdHarvest},
        {"attack", CmdAttack},
        {"attack-ground", CmdAttackGround},
        {"attack-priest", CmdAttackPriest},
        {"patrol", CmdPatrol},
        {"defend", CmdDefend},
        {"ungarrison-ship", CmdUngarrisonShip},
        {"rallypoint", CmdRallyPoint},
        {"heal", CmdHeal},
        {"stop", CmdStop},
        {"garrison-building", CmdGarrison},
    };
    for (const auto& k : commands)
    {
        CTGA c;
        c.Create(40, 40);
        ButtonFace(c, CommandFace);
        TPaint p{c};
        k.draw(p);
        Save(c, std::string("InGame/CommandIcons/") + k.name + ".tga");
    }
    const struct
    {
        const char* name;
        void (*draw)(TPaint&);
    } stances[] = {{"stance_agressive", StanceAggressive},
                   {"stance_defensive", StanceDefensive},
                   {"stance_standground", StanceStandGround}};
    // Stances use their own face colour and are saved directly under InGame/.
    for (const auto& s : stances)
    {
        CTGA c;
        c.Create(40, 40);
        ButtonFace(c, StanceFace);
        TPaint p{c};
        s.draw(p);
        Save(c, std::string("InGame/") + s.name + ".tga");
    }
    // The hover highlight over a 40 x 40 button, the mark around the chosen one (drawn 5 pixels
    // out), and the hover frame of a 24 x 24 switch.
    SaveFrame("InGame/CommandIcons/icon-hoover.tga", 40, 2, 0xFFF4C0, false);
    SaveFrame("InGame/CommandIcons/icon-marker.tga", 50, 3, 0x60F060, false);
    SaveFrame("InGame/CommandIcons/minimap-hoover.tga", 24, 2, 0xFFF4C0, true);

    // Each switch has its own face colour. game-menu and game-menu-hoover share SwitchMenu and
    // differ only in face, so the hover state shows as a lighter button.
    const struct
    {
        const char* name;
        uint32_t face;
        void (*draw)(TPaint&);
    } switches[] = {
        {"minimap-bright", 0x3868A8, SwitchSun},
        {"minimap-dark", 0x202840, SwitchMoon},
        {"minimap-all", 0x486038, SwitchAll},
        {"minimap-onlyunits", 0x486038, SwitchUnits},
        {"unitcommand-show", 0x485868, SwitchActionsShown},
        {"unitcommand-hide", 0x485868, SwitchActionsHidden},
        {"minimap-onlyfow-on", 0x586878, SwitchFogOn},
        {"minimap-onlyfow-off", 0x586878, SwitchFogOff},
        {"game-menu", 0x6A5030, SwitchMenu},
        {"game-menu-hoover", 0xA07838, SwitchMenu},
    };
    for (const auto& s : switches)
    {
        CTGA c;
        SwitchFace(c, s.face);
        TPaint p{c};
        s.draw(p);
        Save(c, std::string("InGame/CommandIcons/") + s.name + ".tga");
    }
}

// The marks before the hit points, attack, range and armour in a hint (16 x 16 on the key).
void MakeArmyIcons()
{
    // Lambdas that capture nothing convert to plain function pointers, so they fit the same draw
    // field that holds named functions in the other tables.
    const struct
    {
        const char* name;
        void (*draw)(TPaint&);
    } marks[] = {
        {"armyicon_hp",
         [](TPaint& p)
         {
             p.Shape(0xE02828,
                     [](float x, float y)
                     {
                         // The heart has two lobes of radius about 3.5 (squared 12.5) at (5, 6)
                         // and (11, 6). Below y 6 it has a point whose half-width is (14 - y) ×
                         // 0.85: 6.8 at y 6, shrinking to nothing at y 14.
                         const bool lobes = (x - 5) * (x - 5) + (y - 6) * (y - 6) <= 12.5f ||
                                            (x - 11) * (x - 11) + (y - 6) * (y - 6) <= 12.5f;
                         return lobes || (y >= 6 && std::fabs(x - 8) <= (14 - y) * 0.85f);
                     });
         }},
        {"armyicon_attack",
         [](TPaint& p)
         {
             // A steel blade, a gold crossguard at right angles to it and a handle running on to
             // the lower left.
             p.Line(5, 11, 13.5f, 2.5f, 1.2f, Steel);
             p.Line(2.5f, 8.5f, 7.5f, 13.5f, 0.9f, Gold);
             p.Line(2, 14, 5, 11, 1.0f, WoodDark);
         }},
        {"armyicon_range", [](TPaint& p) { PaintArrow(p, 2, 14, 14, 2); }},
        {"armyicon_defense", [](TPaint& p) { PaintShield(p, 8, 8, 12, 13, 0x3060C0); }},
    };
    // Each mark is a 16 × 16 keyed image saved as InGame/<name>.tga.
    for (const auto& m : marks)
    {
        CTGA c;
        CreateKeyed(c, 16, 16);
        TPaint p{c};
        m.draw(p);
        Save(c, std::string("InGame/") + m.name + ".tga");
    }
}
