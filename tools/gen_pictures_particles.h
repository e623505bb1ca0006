// The particle textures: smoke, flames, marks, snow, blood and the arrows' shadows. Included by
// gen_pictures.cpp inside its namespace (uses Save and CreateKeyed).

// Sprites whose alpha comes from their brightness are drawn as light shapes on black; tinted ones in
// white; the blood and glow pictures carry their own alpha.

uint32_t Grey(float v)
{
    const int g = std::clamp((int)(v * 255.0f + 0.5f), 0, 255);
    return 0xFF000000u | (uint32_t)(g << 16) | (uint32_t)(g << 8) | (uint32_t)g;
}

uint32_t Rgb(float r, float g, float b)
{
    auto c = [](float v) { return (uint32_t)std::clamp((int)(v * 255.0f + 0.5f), 0, 255); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A square picture from a function of the point (-1..1 on both axes, y down).
template <class Shade> void SavePicture(const std::string& name, int side, Shade shade)
{
    CTGA c;
    c.Create(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const float u = (x + 0.5f) / side * 2 - 1, v = (y + 0.5f) / side * 2 - 1;
            c.SetPixel(x, y, shade(u, v));
        }
    Save(c, name);
}

float Smooth(float edge0, float edge1, float v)
{
    const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

void MakeParticlePictures()
{
    const float pi = 3.14159265f;
    // A soft puff with a few lumps.
    SavePicture("Particles/smoke.tga", 64, [&](float u, float v) {
        const float r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
        return Grey((1 - Smooth(0.45f, 0.95f, r * (1 + 0.12f * std::sin(5 * a)))) * 0.9f);
    });
    SavePicture("Particles/shothitwaterwave.tga", 64, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        return Grey(1 - Smooth(0.0f, 0.12f, std::fabs(r - 0.8f)));
    });
    SavePicture("Particles/explosion_mark.tga", 64, [&](float u, float v) {
        const float r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
        return Grey(1 - Smooth(0.5f, 0.95f, r * (1 + 0.2f * std::sin(7 * a))));
    });
    SavePicture("Particles/waterflash.tga", 32, [](float u, float v) {
        const float cross = std::max(1 - Smooth(0, 0.12f, std::fabs(u)), 1 - Smooth(0, 0.12f, std::fabs(v)));
        const float r = std::sqrt(u * u + v * v);
        return Grey(cross * (1 - Smooth(0.3f, 1.0f, r)) + (1 - Smooth(0, 0.3f, r)));
    });
    SavePicture("Particles/shipwave2.tga", 64, [](float u, float v) {
        // A bow wave: a V opening backwards.
        const float d = std::fabs(std::fabs(u) * 0.8f - (v + 0.6f) * 0.5f);
        return Grey((1 - Smooth(0.0f, 0.12f, d)) * (v > -0.7f ? 1.0f : 0.0f) * (1 - Smooth(0.6f, 1.0f, v)));
    });
    auto flame = [](float r, float g, float b) {
        return [=](float u, float v) {
            // A teardrop, round at the bottom, pointed at the top.
            const float w = 0.55f * std::sqrt(std::max(0.0f, (v + 1) / 2));
            const float in = (1 - Smooth(w * 0.6f, w, std::fabs(u))) * (1 - Smooth(0.5f, 0.9f, v));
            return Rgb(in * r, in * g * (1 - 0.5f * (v + 1) / 2), in * b);
        };
    };
    SavePicture("Particles/flame1-new.tga", 64, flame(1.0f, 0.8f, 0.2f));
    SavePicture("Particles/flame2.tga", 64, flame(1.0f, 0.4f, 0.1f));
    SavePicture("Particles/flare1.tga", 64, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        const float k = 1 - Smooth(0.0f, 1.0f, r);
        return Rgb(k, k * 0.9f, k * 0.6f);
    });
    SavePicture("Particles/heal.tga", 32, [](float u, float v) {
        const bool plus = (std::fabs(u) < 0.22f && std::fabs(v) < 0.8f) || (std::fabs(v) < 0.22f && std::fabs(u) < 0.8f);
        return Grey(plus ? 1.0f : 0.0f);
    });
    SavePicture("Particles/minimap_marker.tga", 32, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        return Grey(1 - Smooth(0.0f, 0.15f, std::fabs(r - 0.75f)));
    });
    for (int k = 0; k < 4; ++k)
        SavePicture("Particles/snow" + std::to_string(k + 1) + ".tga", 16, [&](float u, float v) {
            const float r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
            const float arms = std::fabs(std::cos((3 + k % 2) * a));
            return Grey((1 - Smooth(0.3f + 0.4f * arms * (k < 2), 0.9f, r)) * (0.7f + 0.1f * k));
        });
    for (int k = 0; k < 4; ++k)
        SavePicture("Particles/blood-ground-" + std::to_string(k + 1) + ".tga", 64, [&](float u, float v) {
            const float r = std::sqrt(u * u + v * v), a = std::atan2(v, u) + k * pi / 2;
            const float blot = 1 - Smooth(0.4f, 0.8f, r * (1 + 0.25f * std::sin(3 * a) + 0.1f * std::sin(7 * a)));
            const uint32_t alpha = (uint32_t)(blot * 200);
            return (alpha << 24) | 0x800000u;
        });
    SavePicture("Particles/glow.tga", 32, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        return ((uint32_t)((1 - Smooth(0.0f, 1.0f, r)) * 255) << 24) | 0xFFFFFFu;
    });
    SavePicture("Particles/magiccast.tga", 32, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        return Rgb(0.5f * (1 - r), 0.4f * (1 - r), 1 - Smooth(0.2f, 1.0f, r));
    });
    // Arrow shadows: file k shows an arrow heading (k - 1) x 10 degrees (0 along +z, 90 along +x),
    // grey on the pure red key.
    for (int k = 1; k <= 36; ++k)
    {
        CTGA c;
        CreateKeyed(c, 32, 32);
        const float a = (k - 1) * 10.0f * pi / 180.0f;
        const float dx = std::sin(a), dy = -std::cos(a);
        c.DrawThickLine((int)(16 - 12 * dx), (int)(16 - 12 * dy), (int)(16 + 12 * dx), (int)(16 + 12 * dy), 2, 0xFF808080);
        Save(c, "Particles/ArrowShadows/" + std::to_string(k) + ".tga");
    }
}
