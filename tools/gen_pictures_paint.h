// Soft-edged drawing for the panel's button pictures, and the small things the pictures are made of
// (blades, shields, tools, flames, ships). Included by gen_pictures.cpp inside its namespace (uses
// Key). Coordinates are pixels with (0, 0) the top left corner of the picture.

// Paints shapes sampled 4 x 4 times a pixel, each with a dark rim unless rim is 0. On a keyed
// picture a key pixel takes the shape's colour only where the shape covers it half or more.
struct TPaint
{
    CTGA& c;
    uint32_t rim = 0x141414;
    float rimWidth = 1.0f;

    template <class Inside> void Fill(uint32_t colour, Inside inside)
    {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                int n = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        n += inside(x + (sx + 0.5f) * 0.25f, y + (sy + 0.5f) * 0.25f) ? 1 : 0;
                if (n) Blend(x, y, colour, n * 255 / 16);
            }
    }

    void Blend(int x, int y, uint32_t colour, int k)
    {
        const uint32_t d = c.GetPixel(x, y);
        if ((d & 0xFFFFFF) == Key)
        {
            if (k >= 128) c.SetPixel(x, y, colour & 0xFFFFFF);
            return;
        }
        uint32_t out = d & 0xFF000000;
        for (int s = 0; s < 24; s += 8)
        {
            const int dv = (int)((d >> s) & 0xFF), sv = (int)((colour >> s) & 0xFF);
            out |= (uint32_t)((dv * (255 - k) + sv * k) / 255) << s;
        }
        c.SetPixel(x, y, out);
    }

    // The shape with its rim: first the shape grown by the rim width in the rim colour.
    template <class Inside> void Shape(uint32_t colour, Inside inside)
    {
        if (rim)
        {
            const float w = rimWidth, d = rimWidth * 0.7071f;
            Fill(rim,
                 [&](float x, float y)
                 {
                     return inside(x, y) || inside(x - w, y) || inside(x + w, y) || inside(x, y - w) ||
                            inside(x, y + w) || inside(x - d, y - d) || inside(x + d, y - d) ||
                            inside(x - d, y + d) || inside(x + d, y + d);
                 });
        }
        Fill(colour, inside);
    }

    void Disc(float cx, float cy, float r, uint32_t colour)
    {
        Shape(colour, [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
    }
    void Ellipse(float cx, float cy, float rx, float ry, uint32_t colour)
    {
        Shape(colour,
              [=](float x, float y)
              {
                  const float u = (x - cx) / rx, v = (y - cy) / ry;
                  return u * u + v * v <= 1.0f;
              });
    }
    // A ring between radii r0 and r1, from angle a0 to a1 in degrees (0 along +x, 90 down).
    void Arc(float cx, float cy, float r0, float r1, float a0, float a1, uint32_t colour)
    {
        Shape(colour,
              [=](float x, float y)
              {
                  const float dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
                  if (d2 < r0 * r0 || d2 > r1 * r1) return false;
                  float a = std::atan2(dy, dx) * 57.29578f;
                  while (a < a0)
                      a += 360.0f;
                  return a <= a1;
              });
    }
    void Ring(float cx, float cy, float r0, float r1, uint32_t colour)
    {
        Arc(cx, cy, r0, r1, 0, 360, colour);
    }
    void Rect(float x0, float y0, float x1, float y1, uint32_t colour)
    {
        Shape(colour, [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; });
    }
    // A segment r thick on each side, with round ends.
    void Line(float x0, float y0, float x1, float y1, float r, uint32_t colour)
    {
        Shape(colour, [=](float x, float y) { return NearSegment(x, y, x0, y0, x1, y1, r); });
    }
    void Polygon(std::vector<float> p, uint32_t colour)
    {
        Shape(colour, [p = std::move(p)](float x, float y) { return InPolygon(p, x, y); });
    }

    static bool NearSegment(float x, float y, float x0, float y0, float x1, float y1, float r)
    {
        const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        const float t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
        const float ex = x - x0 - t * dx, ey = y - y0 - t * dy;
        return ex * ex + ey * ey <= r * r;
    }
    static bool InPolygon(const std::vector<float>& p, float x, float y)
    {
        const size_t n = p.size() / 2;
        bool in = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++)
        {
            const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    }
};

// ---- Colours -------------------------------------------------------------------------------------------
constexpr uint32_t Steel = 0xD8DCE4, SteelDark = 0x7C8290, Iron = 0x3A3C44, WoodDark = 0x6A4424,
                   WoodLight = 0xB07A40, Gold = 0xF0C830, GoldDark = 0xB08818, Blood = 0xC81818,
                   Flame = 0xF07818, FlameCore = 0xF8E040, White = 0xF4F4F0, Stone = 0xB8B0A0,
                   StoneDark = 0x8A8478, Water = 0x3078C0;

// A 40 x 40 button face: a dark frame, a light bevel and a vertical shade of the given colour.
void ButtonFace(CTGA& c, uint32_t colour)
{
    c.FillRect(0, 0, c.width - 1, c.height - 1, 0x181818);
    for (int y = 2; y < c.height - 2; ++y)
    {
        const int k = 290 - y * 90 / c.height; // lighter at the top
        const uint32_t r = std::min(255u, ((colour >> 16) & 0xFF) * (uint32_t)k / 255),
                       g = std::min(255u, ((colour >> 8) & 0xFF) * (uint32_t)k / 255),
                       b = std::min(255u, (colour & 0xFF) * (uint32_t)k / 255);
        c.FillRect(2, y, c.width - 3, y, (r << 16) | (g << 8) | b);
    }
    c.FillRect(2, 2, c.width - 3, 2, 0x909090);
    c.FillRect(2, 2, 2, c.height - 3, 0x808080);
}

// ---- Things the pictures are made of -------------------------------------------------------------------
// A sword from the pommel (x0, y0) to the tip (x1, y1).
void PaintSword(TPaint& p, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy), ux = dx / len, uy = dy / len;
    const float gx = x0 + ux * len * 0.28f, gy = y0 + uy * len * 0.28f; // the guard
    p.Polygon({gx - uy * 2.6f, gy + ux * 2.6f, x1 - ux * 4 - uy * 2.6f, y1 - uy * 4 + ux * 2.6f, x1, y1,
               x1 - ux * 4 + uy * 2.6f, y1 - uy * 4 - ux * 2.6f, gx + uy * 2.6f, gy - ux * 2.6f},
              Steel);
    p.Line(gx, gy, x1 - ux * 5, y1 - uy * 5, 0.6f, 0xA0A6B4);
    p.Line(x0, y0, gx, gy, 1.8f, WoodDark);
    p.Line(gx - uy * 6, gy + ux * 6, gx + uy * 6, gy - ux * 6, 1.7f, Gold);
    p.Disc(x0, y0, 2.4f, Gold);
}

// A heater shield centred on (cx, cy), w wide and h high.
std::vector<float> ShieldOutline(float cx, float cy, float w, float h)
{
    std::vector<float> pts = {cx - w / 2, cy - h / 2, cx + w / 2, cy - h / 2};
    for (int i = 0; i <= 8; ++i) // the right side curving down to the point, then the left side up
    {
        const float t = i / 8.0f;
        pts.push_back(cx + w / 2 * std::cos(t * 1.5708f));
        pts.push_back(cy - h / 2 + h * 0.35f + h * 0.65f * std::sin(t * 1.5708f));
    }
    for (int i = 7; i >= 0; --i)
    {
        const float t = i / 8.0f;
        pts.push_back(cx - w / 2 * std::cos(t * 1.5708f));
        pts.push_back(cy - h / 2 + h * 0.35f + h * 0.65f * std::sin(t * 1.5708f));
    }
    return pts;
}

void PaintShield(TPaint& p, float cx, float cy, float w, float h, uint32_t face)
{
    p.Polygon(ShieldOutline(cx, cy, w, h), face);
}

// An arrow from the nock (x0, y0) to the point (x1, y1).
void PaintArrow(TPaint& p, float x0, float y0, float x1, float y1, uint32_t head = SteelDark)
{
    const float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy), ux = dx / len, uy = dy / len;
    p.Line(x0, y0, x1 - ux * 4, y1 - uy * 4, 1.0f, WoodLight);
    p.Polygon({x1, y1, x1 - ux * 7 - uy * 3.5f, y1 - uy * 7 + ux * 3.5f, x1 - ux * 5, y1 - uy * 5,
               x1 - ux * 7 + uy * 3.5f, y1 - uy * 7 - ux * 3.5f},
              head);
    for (int k = 0; k < 2; ++k) // the feathers
    {
        const float fx = x0 + ux * (1 + k * 3), fy = y0 + uy * (1 + k * 3);
        p.Polygon({fx, fy, fx - ux * 3 - uy * 3.5f, fy - uy * 3 + ux * 3.5f, fx + ux * 2, fy + uy * 2,
                   fx - ux * 3 + uy * 3.5f, fy - uy * 3 - ux * 3.5f},
                  0xE8E0D0);
    }
}

// A bow standing at x, its back bulging left, from y0 to y1.
void PaintBow(TPaint& p, float x, float y0, float y1)
{
    const float r = (y1 - y0) / 2;
    p.Line(x + 3, y0 + 1, x + 3, y1 - 1, 0.45f, 0xE8E0D0);
    p.Arc(x + r * 0.9f, (y0 + y1) / 2, r - 2.0f, r, 125, 235, WoodLight);
}

// A flame from a base at (cx, base) up to a tip h above it, w wide at its round bottom.
bool InFlame(float x, float y, float cx, float base, float w, float h)
{
    const float by = base - w; // the bottom circle's centre
    if ((x - cx) * (x - cx) + (y - by) * (y - by) <= w * w) return true;
    const float top = base - h;
    if (y < top || y > by) return false;
    const float t = (y - top) / (by - top);
    return std::fabs(x - cx - (1 - t) * w * 0.35f) <= w * std::pow(t, 0.7f);
}

void PaintFlame(TPaint& p, float cx, float base, float w, float h)
{
    p.Shape(Flame, [=](float x, float y) { return InFlame(x, y, cx, base, w, h); });
    p.Fill(FlameCore, [=](float x, float y) { return InFlame(x, y, cx, base - 1, w * 0.55f, h * 0.55f); });
}

// A drop of liquid hanging from its tip (cx, top), r wide at its round bottom.
void PaintDrop(TPaint& p, float cx, float top, float r, uint32_t colour)
{
    p.Shape(colour,
            [=](float x, float y)
            {
                const float by = top + r * 2.6f; // the bottom circle's centre
                if ((x - cx) * (x - cx) + (y - by) * (y - by) <= r * r) return true;
                if (y < top || y > by) return false;
                return std::fabs(x - cx) <= r * (y - top) / (by - top);
            });
}

// A cloud: three puffs on a flat bottom.
void PaintCloud(TPaint& p, float cx, float cy, uint32_t colour)
{
    p.Shape(colour,
            [=](float x, float y)
            {
                auto in = [&](float px, float py, float r)
                { return (x - px) * (x - px) + (y - py) * (y - py) <= r * r; };
                return (in(cx - 7, cy + 1, 5) || in(cx, cy - 2, 7) || in(cx + 7, cy + 1, 5) ||
                        (y >= cy && y <= cy + 6 && x >= cx - 7 && x <= cx + 7));
            });
}

// A lightning bolt from (x, y) down h pixels.
void PaintBolt(TPaint& p, float x, float y, float h)
{
    p.Polygon({x + 2, y, x + 8, y, x + 3, y + h * 0.42f, x + 8, y + h * 0.42f, x - 4, y + h, x, y + h * 0.55f,
               x - 5, y + h * 0.55f},
              FlameCore);
}

// A tower with three merlons on a footing from x0 to x1 and from top down to bottom.
void PaintTower(TPaint& p, float x0, float x1, float top, float bottom, uint32_t body)
{
    const float w = (x1 - x0) / 5;
    p.Shape(body,
            [=](float x, float y)
            {
                if (x < x0 || x > x1 || y > bottom) return false;
                if (y >= top + 4) return true;
                if (y < top) return false;
                const int k = (int)((x - x0) / w);
                return k % 2 == 0;
            });
    p.Rect((x0 + x1) / 2 - 1.5f, top + 8, (x0 + x1) / 2 + 1.5f, top + 13, Iron); // a loophole
}

// A hull floating on the water line y, from x0 to x1.
void PaintHull(TPaint& p, float x0, float x1, float y, uint32_t wood)
{
    p.Polygon({x0, y - 6, x1, y - 6, x1 - 5, y + 1, x0 + 4, y + 1}, wood);
}

void PaintWater(TPaint& p, float y)
{
    const uint32_t rim = p.rim;
    p.rim = 0;
    p.Rect(2, y, 37, 37, Water);
    p.rim = rim;
}

// A hammer with its handle's end at (x, y), leaning right.
void PaintHammer(TPaint& p, float x, float y)
{
    p.Line(x, y, x + 13, y - 16, 1.7f, WoodLight);
    p.Polygon({x + 6, y - 22, x + 12, y - 27, x + 23, y - 14, x + 17, y - 9}, SteelDark);
}

// The wheel of a cart or a machine.
void PaintWheel(TPaint& p, float cx, float cy, float r)
{
    p.Ring(cx, cy, r - 3, r, WoodDark);
    for (int k = 0; k < 6; ++k)
    {
        const float a = k * 1.0472f;
        p.Line(cx, cy, cx + std::cos(a) * (r - 2.5f), cy + std::sin(a) * (r - 2.5f), 1.0f, WoodLight);
    }
    p.Disc(cx, cy, r * 0.25f, Iron);
}

// A research level: n gold studs on a dark badge in the top left corner.
void PaintLevel(TPaint& p, int n)
{
    const uint32_t rim = p.rim;
    p.rim = 0;
    p.Rect(3, 3, 5.5f + n * 6.0f, 10.5f, 0x181818);
    p.rim = rim;
    for (int k = 0; k < n; ++k)
        p.Disc(7.5f + k * 6.0f, 7, 2.4f, Gold);
}
