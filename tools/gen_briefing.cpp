// Writes the campaign screens' media into the kit folder given: the briefing's table scene (mesh,
// three lighting variants with their colour files and lightmaps, textures), the flags, the map
// pictures, the flag position table made by the game's own routine, and the cutscene pictures.
#include "engine/C_3DObject.h"
#include "engine/C_File.h"
#include "engine/C_TGA.h"
#include "frontend/C_BriefingScene.h"
#include "frontend/C_SceneFiles.h"
#include "tools/tool_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Kit folder from the command line; every saved path is appended to it after a slash.
std::string Out;
// Cleared by any failed write. The remaining files are still written, and main returns 1 at the
// end.
bool Ok = true;
constexpr float Pi = 3.14159265f;

// Hands the picture to WriteKitFile with a callback that saves it to the path it is given; a
// failure only clears Ok.
void Save(const CTGA& canvas, const std::string& name)
{
    if (!WriteKitFile("gen_briefing", Out + "/" + name, [&](const char* path) { return canvas.Save(path); }))
        Ok = false;
}

void SaveBytes(const std::vector<uint8_t>& bytes, const std::string& name)
{
    if (!WriteKitFile("gen_briefing", Out + "/" + name,
                      [&](const char* path) { return WriteWholeFile(path, bytes.data(), bytes.size()); }))
        Ok = false;
}

// Blends the low 24 bits of a and b channel by channel, rounding to nearest, and forces alpha to
// 0xFF. t is clamped, so callers may pass weights above 1. Mix(0x000000, 0xFFE8C0, 0.5) gives
// 0xFF807460, since 255 × 0.5 + 0.5 = 128, 232 → 116 and 192 → 96.
uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8)
    {
        const float ca = static_cast<float>((a >> s) & 255), cb = static_cast<float>((b >> s) & 255);
        out |= static_cast<uint32_t>(ca + (cb - ca) * t + 0.5f) << s;
    }
    return out;
}

// ---- The table scene --------------------------------------------------------------------------
// Raw scene units: the table lies in x-z at height 0 (height is -y), the map over x -88..88,
// z -66..66, its top edge at the far side (z 66).
constexpr float MapHalfW = 88.0f, MapHalfH = 66.0f;
// The table spans x -170..170 and z -130..130, with the candle at x 140, z 20, beyond the map's
// edge at x 88.
constexpr float TableHalfW = 170.0f, TableHalfH = 130.0f;
constexpr float CandleX = 140.0f, CandleZ = 20.0f;

// Gentle hills of the map surface (raw height, negative y).
float MapHeight(float u, float v)
{
    // u and v run 0..1 over the map. The base of 2.8 plus waves of at most 1.0 and 0.6 keeps the
    // surface between 1.2 and 4.4 units above the table.
    return -(2.8f + 1.0f * std::sin(u * 7.0f) * std::sin(v * 5.0f) + 0.6f * std::sin(u * 13.0f + v * 3.0f));
}

// Accumulates a TSceneFiles: vertices as flat x, y, z triples, and faces with their lightmap data.
// Grids never share vertices, so every Grid call adds its own corners.
struct TSceneBuilder
{
    TSceneFiles scene;
    int32_t AddVertex(float x, float y, float z)
    {
        scene.vertices.insert(scene.vertices.end(), {x, y, z});
        return scene.VertexCount() - 1;
    }
    // Faces must be added after their vertices, since the light UVs are read from scene.vertices.
    // Every face uses lightmap 0 and its own mesh vertices as light vertices.
    void AddFace(int32_t a, int32_t b, int32_t c, const float* uv, int32_t material)
    {
        TSceneFace f{};
        f.vertex[0] = a;
        f.vertex[1] = b;
        f.vertex[2] = c;
        std::copy(uv, uv + 6, f.uv);
        f.material = material;
        f.lightmap = 0;
        f.lightVertex[0] = a;
        f.lightVertex[1] = b;
        f.lightVertex[2] = c;
        // The lightmap spans the whole table.
        for (int k = 0; k < 3; ++k)
        {
            const float* p = &scene.vertices[static_cast<size_t>(f.vertex[k]) * 3];
            // x -170..170 maps to u 0..1 and z 130..-130 to v 0..1, so the far edge is v 0. The
            // table centre lands at 0.5, 0.5 and the candle at about 0.91, 0.42.
            f.lightUV[k * 2] = (p[0] + TableHalfW) / (2 * TableHalfW);
            f.lightUV[k * 2 + 1] = (TableHalfH - p[2]) / (2 * TableHalfH);
        }
        scene.faces.push_back(f);
    }
    // A w x h grid of quads from corner function at(i, j) -> {x, y, z, u, v}.
    template <class At> void Grid(int w, int h, int32_t material, At at)
    {
        // Corners are stored row by row, (w + 1) × (h + 1) of them, and id(i, j) = j × (w + 1) + i
        // finds one; with w 4, corner (1, 2) is 11.
        std::vector<int32_t> index;
        std::vector<float> uvs;
        for (int j = 0; j <= h; ++j)
            for (int i = 0; i <= w; ++i)
            {
                float p[5];
                at(i, j, p);
                index.push_back(AddVertex(p[0], p[1], p[2]));
                uvs.push_back(p[3]);
                uvs.push_back(p[4]);
            }
        const auto id = [w](int i, int j) { return static_cast<size_t>(j * (w + 1) + i); };
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                // Each quad is split into c0-c1-c2 and c0-c2-c3, so a grid adds 2 × w × h faces.
                const size_t c[4] = {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)};
                const size_t tris[2][3] = {{c[0], c[1], c[2]}, {c[0], c[2], c[3]}};
                for (const auto& t : tris)
                {
                    const float uv[6] = {uvs[t[0] * 2], uvs[t[0] * 2 + 1], uvs[t[1] * 2],
                                         uvs[t[1] * 2 + 1], uvs[t[2] * 2], uvs[t[2] * 2 + 1]};
                    AddFace(index[t[0]], index[t[1]], index[t[2]], uv, material);
                }
            }
    }
    // A box standing on the table: its four sides and its top.
    void Box(float x0, float z0, float x1, float z1, float height, int32_t material)
    {
        // Each side runs from the table (j 1, y 0) up to the top (j 0, y -height) between two base
        // corners listed in order round the box. The top is one quad whose UVs span only 0..0.2.
        const float y = -height;
        const float sides[4][4] = {{x0, z0, x1, z0}, {x1, z0, x1, z1}, {x1, z1, x0, z1}, {x0, z1, x0, z0}};
        for (const auto& s : sides)
            Grid(1, 1, material, [&](int i, int j, float* p) {
                p[0] = i ? s[2] : s[0];
                p[2] = i ? s[3] : s[1];
                p[1] = j ? 0.0f : y;
                p[3] = static_cast<float>(i);
                p[4] = static_cast<float>(j);
            });
        Grid(1, 1, material, [&](int i, int j, float* p) {
            p[0] = i ? x1 : x0;
            p[2] = j ? z0 : z1;
            p[1] = y;
            p[3] = static_cast<float>(i) * 0.2f;
            p[4] = static_cast<float>(j) * 0.2f;
        });
    }
};

TSceneFiles BuildScene()
{
    TSceneBuilder b;
    // Material 0 is the wood table, 1 to 4 are the map quarters flagged isMap, 5 is the candle and
    // 6 is the scroll.
    b.scene.materials.resize(7);
    const char* names[7] = {"wood.tga", "MAP1", "MAP2", "MAP3", "MAP4", "candle.tga", "parchment.tga"};
    for (int m = 0; m < 7; ++m)
    {
        b.scene.materials[static_cast<size_t>(m)].name = names[m];
        b.scene.materials[static_cast<size_t>(m)].isMap = m >= 1 && m <= 4;
    }
    // Records the face run of material m, from the count taken before its faces to the last face.
    // It must be called straight after each material's faces are added.
    auto range = [&b](int32_t m, size_t before) {
        b.scene.materials[static_cast<size_t>(m)].firstFace = static_cast<int32_t>(before);
        b.scene.materials[static_cast<size_t>(m)].lastFace = static_cast<int32_t>(b.scene.faces.size()) - 1;
    };
    // Material order: the faces of each are one run.
    size_t before = b.scene.faces.size();
    // Table: 4 × 4 quads at height 0, giving faces 0 to 31; UVs run 0..6, so the wood repeats six
    // times across.
    b.Grid(4, 4, 0, [](int i, int j, float* p) {
        p[0] = -TableHalfW + 2 * TableHalfW * static_cast<float>(i) / 4;
        p[2] = TableHalfH - 2 * TableHalfH * static_cast<float>(j) / 4;
        p[1] = 0.0f;
        p[3] = static_cast<float>(i) * 1.5f;
        p[4] = static_cast<float>(j) * 1.5f;
    });
    range(0, before);
    for (int q = 0; q < 4; ++q)
    {
        before = b.scene.faces.size();
        // Quarter q takes column q % 2 and row q / 2 of the map, so quarter 0 covers x -88..0, z
        // 66..0 and quarter 3 covers x 0..88, z 0..-66. Each quarter has its own texture from 0 to
        // 1 and 128 faces, giving runs 32-159, 160-287, 288-415 and 416-543.
        const int qx = q % 2, qy = q / 2;
        b.Grid(8, 8, 1 + q, [qx, qy](int i, int j, float* p) {
            const float u = static_cast<float>(i) / 8, v = static_cast<float>(j) / 8;
            const float gu = (qx + u) / 2, gv = (qy + v) / 2; // over the whole map
            p[0] = -MapHalfW + 2 * MapHalfW * gu;
            p[2] = MapHalfH - 2 * MapHalfH * gv;
            p[1] = MapHeight(gu, gv);
            p[3] = u;
            p[4] = v;
        });
        range(1 + q, before);
    }
    before = b.scene.faces.size();
    // A 10 × 10 box 34 units tall. Its five quads give faces 544 to 553, and the scroll's give 554
    // to 563.
    b.Box(CandleX - 5, CandleZ - 5, CandleX + 5, CandleZ + 5, 34.0f, 5);
    range(5, before);
    // A rolled scroll beside the map.
    before = b.scene.faces.size();
    b.Box(-150, -100, -100, -88, 6.0f, 6);
    range(6, before);
    // One lightmap covers all faces, and light vertices reuse the mesh indices, so their count
    // equals the vertex count.
    b.scene.lightmaps = {TSceneLightmap{0, static_cast<int32_t>(b.scene.faces.size()) - 1}};
    b.scene.lightVertexCount = b.scene.VertexCount();
    return b.scene;
}

// The candle's light over the table, its flame a little off for each variant.
CTGA* Lightmap(int variant)
{
    // Each texel's centre is mapped back to table coordinates, the inverse of the face light UVs.
    // Light falls from 1 at the flame toward 0.55; the corner at x -170, z -130 is about 344 units
    // away, giving 0.55 + 0.45 × e^-2.15 ≈ 0.60. variant must be 0, 1 or 2, and the caller deletes
    // the result.
    CTGA* map = new CTGA;
    map->Create(128, 128);
    const float dx[3] = {0.0f, 2.5f, -2.0f}, dz[3] = {0.0f, 1.5f, -2.5f};
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const float px = -TableHalfW + 2 * TableHalfW * (x + 0.5f) / 128;
            const float pz = TableHalfH - 2 * TableHalfH * (y + 0.5f) / 128;
            const float d = std::hypot(px - (CandleX + dx[variant]), pz - (CandleZ + dz[variant]));
            const float light = 0.55f + 0.45f * std::exp(-d / 160.0f);
            map->SetPixel(x, y, Mix(0x000000, 0xFFE8C0, light));
        }
    return map;
}

void MakeScene()
{
    const TSceneFiles scene = BuildScene();
    SaveBytes(WriteSceneMesh(scene), "Frontend/Briefing/Scene/mesh.qjx");
    // 12 bytes per face, all 0xFF.
    std::vector<uint8_t> colours(scene.faces.size() * 12, 0xFF);
    for (int v = 0; v < 3; ++v)
    {
        const std::string n = std::to_string(v + 1);
        // The lights file's arguments do not depend on v, so between variants only the file names
        // and the lightmap's flame position change.
        SaveBytes(WriteSceneLights(scene, scene.vertices), "Frontend/Briefing/Scene/lights-" + n + ".lmp");
        SaveBytes(colours, "Frontend/Briefing/Scene/mesh-" + n + ".color");
        CTGA* lightmap = Lightmap(v);
        Save(*lightmap, "Frontend/Briefing/Scene/lmp-" + n + "/lightmap0.tga");
        delete lightmap;
    }
    // The flag positions, by the routine the game uses when the file is missing.
    std::vector<float> table;
    ComputeFlagPositions(scene, &table);
    SaveBytes(FlagPositionBytes(table), "Frontend/Briefing/flagpos.pos");

    CTGA wood, candle, parchment;
    wood.Create(128, 128);
    candle.Create(32, 32);
    parchment.Create(64, 64);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            // Grain bands follow y, bent by a slow sine over x, between dark and light brown.
            const float grain = 0.5f + 0.5f * std::sin(y * 0.35f + 3.0f * std::sin(x * 0.05f));
            wood.SetPixel(x, y, Mix(0x5A3418, 0x8A5A30, grain));
        }
    candle.FillRect(0, 0, 31, 31, 0xFFF0E6C8u);
    candle.FillRect(14, 0, 17, 5, 0xFFFFB030u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            parchment.SetPixel(x, y, Mix(0xD8C090, 0xB89860, static_cast<float>((x * 7 + y * 13) % 17) / 17.0f));
    Save(wood, "Frontend/Briefing/Texture/wood.tga");
    Save(candle, "Frontend/Briefing/Texture/candle.tga");
    Save(parchment, "Frontend/Briefing/Texture/parchment.tga");
}

// ---- Flags -----------------------------------------------------------------------------------------
// A pole and a cloth that waves over the frames; texture: the pole on the left eighth, the cloth
// on the rest. Eight extra vertices are the hit box's corners.
TMeshFile FlagMesh(float scale, int frames)
{
    TMeshFile mesh;
    const int cw = 4, ch = 2;
    const float poleH = 14.0f * scale, clothW = 9.0f * scale, clothH = 5.0f * scale, pole = 0.6f * scale;
    // Each frame holds, in order, 8 pole vertices (0-7), a 5 × 3 cloth grid (8-22) and 8 hit box
    // corners (23-30). Each vertex is six floats: the position, then 0, 0, -1.
    const auto build = [&](float phase, std::vector<float>& v) {
        v.clear();
        const auto add = [&v](float x, float y, float z) { v.insert(v.end(), {x, y, z, 0.0f, 0.0f, -1.0f}); };
        // Pole: two crossed quads.
        add(-pole, 0, 0);
        add(pole, 0, 0);
        add(pole, poleH, 0);
        add(-pole, poleH, 0);
        add(0, 0, -pole);
        add(0, 0, pole);
        add(0, poleH, pole);
        add(0, poleH, -pole);
        // Cloth grid.
        for (int j = 0; j <= ch; ++j)
            for (int i = 0; i <= cw; ++i)
            {
                const float x = clothW * static_cast<float>(i) / cw;
                // The wave grows with i, so the cloth column at the pole (i 0) stays still.
                const float wave = std::sin(phase + static_cast<float>(i) * 1.2f) * 0.9f * scale * static_cast<float>(i) / cw;
                add(x, poleH - clothH * static_cast<float>(j) / ch, wave);
            }
        // Hit box corners.
        for (int c = 0; c < 8; ++c)
            add((c & 1) ? clothW : -pole, (c & 2) ? poleH : 0.0f, (c & 4) ? 1.5f * scale : -1.5f * scale);
    };
    std::vector<float> first;
    for (int f = 0; f < frames; ++f)
    {
        std::vector<float> v;
        // The phase steps by 2π / frames, so the last frame leads back into the first; with 8
        // frames each step is π/4.
        build(2 * Pi * static_cast<float>(f) / static_cast<float>(frames), v);
        if (f == 0) first = v;
        mesh.frames.push_back(v);
    }
    mesh.vertices = first;
    const auto face = [&mesh](int a, int b, int c, float ua, float va, float ub, float vb, float uc, float vc) {
        TMeshFace f{};
        f.a = a;
        f.b = b;
        f.c = c;
        f.u[0] = ua;
        f.v[0] = va;
        f.u[1] = ub;
        f.v[1] = vb;
        f.u[2] = uc;
        f.v[2] = vc;
        f.slot = 0;
        mesh.faces.push_back(f);
    };
    for (int q = 0; q < 2; ++q)
    {
        const int b = q * 4;
        face(b, b + 1, b + 2, 0.0f, 1.0f, 0.1f, 1.0f, 0.1f, 0.0f);
        face(b, b + 2, b + 3, 0.0f, 1.0f, 0.1f, 0.0f, 0.0f, 0.0f);
    }
    const int c0 = 8;
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
        {
            // a is the quad's top-left cloth vertex, b the next in its row, c the one below b and
            // d the one below a; for j 1, i 2 they are 15, 16, 21, 20. Cloth u runs from 0.15 to 1
            // in steps of 0.2125.
            const int a = c0 + j * (cw + 1) + i, b = a + 1, c = a + cw + 2, d = a + cw + 1;
            const float u0 = 0.15f + 0.85f * i / cw, u1 = 0.15f + 0.85f * (i + 1) / cw;
            const float v0 = static_cast<float>(j) / ch, v1 = static_cast<float>(j + 1) / ch;
            face(a, b, c, u0, v0, u1, v0, u1, v1);
            face(a, c, d, u0, v0, u1, v1, u0, v1);
        }
    THitBox box{};
    const int base = c0 + (cw + 1) * (ch + 1);
    for (int c = 0; c < 8; ++c)
        box.corner[c] = base + c;
    // Corner c has x clothW when bit 1 is set, y poleH when bit 2 is set and z +1.5 × scale when
    // bit 4 is set. Each side lists four corners that agree on one bit; for example {0, 1, 3, 2}
    // all lack bit 4 and form the -z side. base 23 places the corners after the pole and cloth
    // vertices.
    const int sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    for (int s = 0; s < 6; ++s)
        for (int k = 0; k < 4; ++k)
            box.side[s][k] = base + sides[s][k];
    mesh.boxes.push_back(box);
    return mesh;
}

void MakeFlags()
{
    for (const auto& [name, scale] : {std::pair{"flag.qjx", 1.0f}, std::pair{"flag-big.qjx", 1.4f}})
    {
        const TMeshFile mesh = FlagMesh(scale, 8);
        if (!WriteKitFile("gen_briefing", Out + "/Frontend/Briefing/Objects/" + name,
                          [&](const char* path) { return WriteMeshFile(path, mesh); }))
            Ok = false;
    }
    const std::pair<const char*, uint32_t> colours[4] = {{"flag-disabled.tga", 0x808080},
                                                         {"flag-white.tga", 0xF4F4F4},
                                                         {"flag-green.tga", 0x30C040},
                                                         {"flag-red.tga", 0xE03020}};
    for (const auto& [name, colour] : colours)
    {
        CTGA t;
        t.Create(64, 64);
        // The colour with alpha forced on, then a brown pole strip over columns 0 to 7 and a
        // darker line every eight rows; Mix(colour, 0, 0.15) turns a 0xF4 channel into 0xCF.
        t.FillRect(0, 0, 63, 63, 0xFF000000u | colour);
        t.FillRect(0, 0, 7, 63, 0xFF6A4020u);
        for (int y = 0; y < 64; y += 8)
            t.FillRect(10, y, 63, y, Mix(colour, 0x000000, 0.15f));
        Save(t, std::string("Frontend/Briefing/Objects/") + name);
    }
}

// ---- Map pictures -----------------------------------------------------------------------------------
CTGA* Parchment()
{
    CTGA* map = new CTGA;
    map->Create(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
        {
            // edge rises from 0 at the border to 1 forty pixels in, darkening the rim. noise, in
            // 0..28/29, then pulls the colour up to a quarter of the way toward 0xC8B080. The
            // caller deletes the result.
            const float edge = std::min({x, y, 511 - x, 511 - y}) / 40.0f;
            const float noise = static_cast<float>((x * 31 + y * 17 + (x * y) % 23) % 29) / 29.0f;
            map->SetPixel(x, y, Mix(Mix(0x9A7A48, 0xE8D4A4, std::min(edge, 1.0f)), 0xC8B080, noise * 0.25f));
        }
    return map;
}

void MakeMaps()
{
    CTGA* plain = Parchment();
    // Twenty lines on row 200 in one colour, each wider than the last, so together they cover x
    // 199 to 313.
    for (int r = 0; r < 60; r += 3)
        plain->DrawThickLine(256 - r, 200, 256 + r, 200, 2, 0xFF806040u);
    Save(*plain, "Frontend/Briefing/Maps/map-default.tga");
    delete plain;

    // The Beacons: the green valley (left), the frost pass (right, top) and the mire (bottom);
    // roads join the three beacon sites (FLAGPOS of the campaign file).
    CTGA* map = Parchment();
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
        {
            const uint32_t p = map->GetPixel(x, y);
            // Each weight is 1 at its centre and 0 at its radius. Times 1.6 and clamped by Mix, it
            // gives solid colour out to 0.375 of the radius, which is 56 pixels for 150. Later
            // regions paint over earlier ones where they overlap.
            const float valley = 1.0f - std::hypot(x - 120.0f, y - 150.0f) / 150.0f;
            const float frost = 1.0f - std::hypot(x - 350.0f, y - 100.0f) / 140.0f;
            const float mire = 1.0f - std::hypot(x - 260.0f, y - 390.0f) / 150.0f;
            uint32_t c = p;
            if (valley > 0) c = Mix(c, 0x58A040, valley * 1.6f);
            if (frost > 0) c = Mix(c, 0xE8F0FF, frost * 1.6f);
            if (mire > 0) c = Mix(c, 0x5A6A30, mire * 1.6f);
            map->SetPixel(x, y, c);
        }
    for (int k = 0; k < 6; ++k) // peaks of the pass
    {
        // Six peaks 22 pixels apart, alternately at y 60 and 90. Each is drawn as 30 rows widening
        // by half a pixel per row, the first eight of them white.
        const int px = 300 + k * 22, py = 60 + (k % 2) * 30;
        for (int h = 0; h < 30; ++h)
            map->DrawThickLine(px - h / 2, py + h, px + h / 2, py + h, 1, h < 8 ? 0xFFFFFFFFu : 0xFF8890A0u);
    }
    const int sites[3][2] = {{120, 140}, {330, 110}, {260, 380}};
    // Two roads, from site 0 to 1 and from site 1 to 2, leaving sites 0 and 2 unjoined.
    for (int s = 0; s < 2; ++s)
        map->DrawThickLine(sites[s][0], sites[s][1], sites[s + 1][0], sites[s + 1][1], 4, 0xFF7A5030u);
    for (const auto& s : sites)
        map->DrawDot(s[0], s[1], 14, 0xFF3A2010u);
    Save(*map, "Frontend/Briefing/Maps/beacons.tga");
    delete map;
}

// ---- Cutscene pictures -------------------------------------------------------------------------------
void Scene(const std::string& name, uint32_t skyTop, uint32_t skyLow, uint32_t ground, uint32_t hills, bool tower)
{
    CTGA pic;
    pic.Create(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            // The horizon waves between y 240 and 360. Above it the sky blends from the top colour
            // to the low colour; below it the land blends from hills to ground.
            const float hill = 300 + 40 * std::sin(x * 0.012f) + 20 * std::sin(x * 0.031f + 1.0f);
            uint32_t c = y < hill ? Mix(skyTop, skyLow, y / hill) : Mix(hills, ground, (y - hill) / (480 - hill));
            pic.SetPixel(x, y, c);
        }
    if (tower)
    {
        pic.FillRect(440, 170, 480, 320, 0xFF6A6A70u);
        pic.FillRect(432, 160, 488, 172, 0xFF505058u);
        pic.DrawDot(460, 140, 28, 0xFFFFA020u);
        pic.DrawDot(460, 136, 14, 0xFFFFF080u);
    }
    Save(pic, "Cutscenes/" + name);
}

void MakeCutscenePictures()
{
    Scene("valley.tga", 0xF0A050, 0xFFE0A0, 0x305020, 0x58A040, true);
    Scene("frost.tga", 0x6080B0, 0xD0E0F0, 0xE0E8F0, 0xFFFFFF, true);
    Scene("mire.tga", 0x506040, 0xA0A870, 0x303820, 0x5A6A30, true);
    // The banner, on the key colour (alpha byte 0, as a 24-bit picture reads).
    CTGA banner;
    banner.Create(128, 160);
    banner.FillRect(0, 0, 127, 159, 0x00FF00FFu);
    banner.FillRect(16, 8, 111, 120, 0xFFA02020u);
    for (int y = 121; y < 152; ++y)
    {
        // cut grows from 0 on row 121 to 46 on row 151 ((151 - 121) × 48 / 31). This narrows the
        // left piece from 16..63 toward 16..17 and the right from 64..111 toward 110..111, cutting
        // a V notch up into the bottom.
        const int cut = (y - 121) * 48 / 31;
        banner.FillRect(16, y, 16 + 47 - cut, y, 0xFFA02020u);
        banner.FillRect(64 + cut, y, 111, y, 0xFFA02020u);
    }
    banner.DrawDot(64, 60, 40, 0xFFFFD040u);
    Save(banner, "Cutscenes/banner.tga");
}
} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the kit folder, is accepted; anything else prints usage and returns 2.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gen_briefing <kit folder>\n");
        return 2;
    }
    Out = argv[1];
    // The steps run in this order whatever fails, and Ok alone decides the exit code.
    MakeScene();
    MakeFlags();
    MakeMaps();
    MakeCutscenePictures();
    return Ok ? 0 : 1;
}
