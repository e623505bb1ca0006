// Writes the kit's meshes in the ".qjx" format with their textures: a figure posed for every unit
// kind's animations, with a hit box, every building, resource and decoration, the target mark and the
// particle meshes.
#include "engine/C_3DObject.h"
#include "engine/C_TGA.h"
#include "tools/tool_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Root folder taken from the first argument; SaveMesh and SaveTexture write each kit-relative name
// under it, joined with a slash.
std::string Out;
// Cleared by any failed write and never set back, so one failure anywhere makes main return 1
// while every later file is still written.
bool Ok = true;

struct TVec
{
    float x, y, z;
};
TVec operator+(TVec a, TVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TVec operator-(TVec a, TVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Right-handed cross product; Quad and HitBox use the sign of its dot with an outward vector to
// decide winding.
TVec Cross(TVec a, TVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(TVec a, TVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Rotation about the x axis (a limb swinging forward and back) around a pivot.
TVec SwingX(TVec p, TVec pivot, float degrees)
{
    // Degrees to radians, then a turn in the y-z plane about the pivot: a positive angle turns +y
    // toward +z, so (0, 1, 0) at 90 degrees about the origin lands on (0, 0, 1).
    float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    TVec d = p - pivot;
    return pivot + TVec{d.x, d.y * c - d.z * s, d.y * s + d.z * c};
}

// One frame's vertex records and the shared faces, built part by part.
struct TBuilder
{
    // Six floats per vertex, so vertex n starts at offset 6n; every index in faces and hit boxes
    // counts records, not floats.
    std::vector<float> vertices; // x, y, z, nx, ny, nz
    std::vector<TMeshFace> faces;
    // When false, Quad still adds its four vertices but no faces. Later animation frames rely on
    // this: they reuse frame 0's faces, so every frame must add the same vertices in the same
    // order.
    bool buildFaces = true;

    // Appends one record and returns its index, the record count minus one (the first vertex gets
    // 0).
    int Add(TVec p, TVec n)
    {
        float rec[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
        vertices.insert(vertices.end(), rec, rec + 6);
        return (int)(vertices.size() / 6) - 1;
    }
    // A quad with its own four vertices, wound so that (p1 - p0) x (p2 - p0) points along `outward`.
    void Quad(TVec p0, TVec p1, TVec p2, TVec p3, TVec outward, float u0, float v0, float u1, float v1)
    {
        // The normal the given order produces; its sign against `outward` tells whether the order
        // has to be reversed.
        TVec c = Cross(p1 - p0, p2 - p0);
        float len = std::sqrt(Dot(outward, outward));
        TVec n = {outward.x / len, outward.y / len, outward.z / len};
        // Corner texture coordinates: p0 (u0, v0), p1 (u1, v0), p2 (u1, v1), p3 (u0, v1).
        float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
        TVec p[4] = {p0, p1, p2, p3};
        // Swapping p1 with p3 reverses the winding while each corner keeps its own u and v. The
        // diagonal p0-p2 used for the split stays the same.
        if (Dot(c, outward) < 0)
        {
            std::swap(p[1], p[3]);
            std::swap(us[1], us[3]);
            std::swap(vs[1], vs[3]);
        }
        // Each quad gets four new vertices with one flat normal, so neighbouring sides never share
        // a vertex and each keeps its own normal and texture corners.
        int base = Add(p[0], n);
        for (int i = 1; i < 4; ++i)
            Add(p[i], n);
        if (!buildFaces)
            return;
        // Two triangles split along the p0-p2 diagonal, with indices offset from the quad's first
        // vertex.
        const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& t : tri)
        {
            TMeshFace f{};
            f.a = base + t[0];
            f.b = base + t[1];
            f.c = base + t[2];
            for (int k = 0; k < 3; ++k)
            {
                f.u[k] = us[t[k]];
                f.v[k] = vs[t[k]];
            }
            faces.push_back(f);
        }
    }
    // A box from lo to hi, every corner passed through `place`; one texture square for all sides.
    template <class Place> void Box(TVec lo, TVec hi, Place place, float u0, float v0, float u1, float v1)
    {
        auto P = [&](float x, float y, float z) { return place(TVec{x, y, z}); };
        // The centre goes through `place` too, so after a swing or turn each side's outward vector
        // still points away from the moved box.
        TVec c = place(TVec{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2});
        auto side = [&](TVec a, TVec b, TVec d, TVec e) {
            TVec mid = {(a.x + b.x + d.x + e.x) / 4, (a.y + b.y + d.y + e.y) / 4, (a.z + b.z + d.z + e.z) / 4};
            // The outward direction is the side's centre minus the box's centre, so it is correct
            // whatever order the four corners arrive in.
            Quad(a, b, d, e, mid - c, u0, v0, u1, v1);
        };
        // Sides in order: low z, high z, low x, high x, high y, low y.
        side(P(lo.x, lo.y, lo.z), P(hi.x, lo.y, lo.z), P(hi.x, hi.y, lo.z), P(lo.x, hi.y, lo.z));
        side(P(lo.x, lo.y, hi.z), P(hi.x, lo.y, hi.z), P(hi.x, hi.y, hi.z), P(lo.x, hi.y, hi.z));
        side(P(lo.x, lo.y, lo.z), P(lo.x, hi.y, lo.z), P(lo.x, hi.y, hi.z), P(lo.x, lo.y, hi.z));
        side(P(hi.x, lo.y, lo.z), P(hi.x, hi.y, lo.z), P(hi.x, hi.y, hi.z), P(hi.x, lo.y, hi.z));
        side(P(lo.x, hi.y, lo.z), P(hi.x, hi.y, lo.z), P(hi.x, hi.y, hi.z), P(lo.x, hi.y, hi.z));
        side(P(lo.x, lo.y, lo.z), P(hi.x, lo.y, lo.z), P(hi.x, lo.y, hi.z), P(lo.x, lo.y, hi.z));
    }
    // A hit box: eight consecutive corner vertices and six sides wound outward.
    THitBox HitBox(TVec lo, TVec hi)
    {
        THitBox b{};
        // Index the first corner will get; the eight corners follow as k to k + 7.
        int k = (int)(vertices.size() / 6);
        for (int i = 0; i < 8; ++i)
        {
            // Bit 0 picks x, bit 1 picks y and bit 2 picks z, so corner 5 (binary 101) is (hi.x,
            // lo.y, hi.z).
            TVec p = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
            // The normal is fixed at (0, 1, 0) for every corner.
            Add(p, TVec{0, 1, 0});
            b.corner[i] = k + i;
        }
        // Each row lists one side's corners going round it; row 0 holds the four corners with bit
        // 2 clear (low z), matching outward[0] = -z.
        const int sides[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}, {2, 3, 7, 6}, {0, 1, 5, 4}};
        const TVec outward[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        auto corner = [&](int i) {
            return TVec{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        };
        for (int s = 0; s < 6; ++s)
        {
            int idx[4] = {sides[s][0], sides[s][1], sides[s][2], sides[s][3]};
            // The same winding test Quad uses, on the recomputed corner positions; a swap of the
            // second and fourth index turns the side outward.
            if (Dot(Cross(corner(idx[1]) - corner(idx[0]), corner(idx[2]) - corner(idx[0])), outward[s]) < 0)
                std::swap(idx[1], idx[3]);
            for (int i = 0; i < 4; ++i)
                b.side[s][i] = k + idx[i];
        }
        return b;
    }
};

// The figure at one pose: leg swing, arm swing and a body lift, feet on y = 0, facing -z.
void BuildFigure(TBuilder& b, float leg, float arm, float lift, std::vector<THitBox>* boxes)
{
    // Texture squares of the 64 x 64 picture: skin, tunic (player colour), legs, weapon.
    const float skin[4] = {0, 0, 0.5f, 0.5f}, tunic[4] = {0.5f, 0, 1, 0.5f}, legs[4] = {0, 0.5f, 0.5f, 1},
                metal[4] = {0.5f, 0.5f, 1, 1};
    // Lifts a point by `lift` for the body parts that do not swing.
    auto still = [&](TVec p) { return TVec{p.x, p.y + lift, p.z}; };
    // Both the point and the pivot are lifted, so a limb turns about its joint at the body's
    // current height, not the unlifted one.
    auto swing = [&](TVec pivot, float deg) { return [=](TVec p) { return SwingX(TVec{p.x, p.y + lift, p.z}, TVec{pivot.x, pivot.y + lift, pivot.z}, deg); }; };
    // Legs pivot at hip height 11 and swing by opposite angles, so one goes forward while the
    // other goes back.
    b.Box({-3, 0, -2}, {-0.5f, 11, 2}, swing({0, 11, 0}, leg), legs[0], legs[1], legs[2], legs[3]);
    b.Box({0.5f, 0, -2}, {3, 11, 2}, swing({0, 11, 0}, -leg), legs[0], legs[1], legs[2], legs[3]);
    b.Box({-4, 11, -2.5f}, {4, 21, 2.5f}, still, tunic[0], tunic[1], tunic[2], tunic[3]);
    b.Box({-2.5f, 21, -2.5f}, {2.5f, 26, 2.5f}, still, skin[0], skin[1], skin[2], skin[3]);
    // Arms pivot at shoulder height 20 and swing opposite to each other; the sword uses the right
    // arm's swing so it moves with the hand.
    b.Box({-6.5f, 12, -1.5f}, {-4, 21, 1.5f}, swing({0, 20, 0}, -arm), skin[0], skin[1], skin[2], skin[3]);
    b.Box({4, 12, -1.5f}, {6.5f, 21, 1.5f}, swing({0, 20, 0}, arm), skin[0], skin[1], skin[2], skin[3]);
    // A sword held forward in the right hand.
    b.Box({4.75f, 11, -12}, {5.75f, 12.5f, -1}, swing({0, 20, 0}, arm), metal[0], metal[1], metal[2], metal[3]);
    // The hit box is added after every part, so its corners are the frame's last eight vertices
    // and share the pose's later fall and scale.
    THitBox box = b.HitBox({-7, 0, -4}, {7, 27, 4});
    if (boxes)
        boxes->push_back(box);
}

void SaveMesh(const TMeshFile& mesh, const std::string& name)
{
    // WriteKitFile gets the tool's name, the full path and a writer callback; a false result
    // clears Ok.
    if (!WriteKitFile("gen_meshes", Out + "/" + name, [&](const char* path) { return WriteMeshFile(path, mesh); }))
        Ok = false;
}

void SaveTexture(const CTGA& c, const std::string& name)
{
    if (!WriteKitFile("gen_meshes", Out + "/" + name, [&](const char* path) { return c.Save(path); }))
        Ok = false;
}

// The figure turned back by `fall` degrees about its feet and grown by `scale`.
void FallAndScale(std::vector<float>& v, float fall, float scale)
{
    // Walks whole six-float records; the i + 5 bound stops a trailing partial record from being
    // read.
    for (size_t i = 0; i + 5 < v.size(); i += 6)
    {
        // The turn is about the origin, the point between the feet on the ground, so the feet stay
        // in place. With fall = -90, a point at (0, 1, 0) goes to (0, 0, -1).
        TVec p = SwingX(TVec{v[i], v[i + 1], v[i + 2]}, TVec{0, 0, 0}, fall);
        TVec n = SwingX(TVec{v[i + 3], v[i + 4], v[i + 5]}, TVec{0, 0, 0}, fall);
        // Only positions are scaled; the normals are turned with the body but keep their length.
        v[i] = p.x * scale;
        v[i + 1] = p.y * scale;
        v[i + 2] = p.z * scale;
        v[i + 3] = n.x;
        v[i + 4] = n.y;
        v[i + 5] = n.z;
    }
}

// Frames of one animation: limbs swing by the amplitudes; a falling animation tips the figure over
// from 0 to `fallTo` degrees.
void MakeAnimation(const std::string& name, int frames, float legAmp, float armAmp, float liftAmp, float fallTo = 0,
                   float scale = 1.0f)
{
    TMeshFile mesh;
    for (int f = 0; f < frames; ++f)
    {
        // One full sine cycle over the animation: frame f sits at 2 pi f / frames and never
        // reaches 2 pi, so with 8 frames the steps are 45 degrees and the last frame leads back
        // into the first.
        float t = 2.0f * 3.14159265f * (float)f / (float)frames;
        TBuilder b;
        // Only frame 0 builds faces; all frames share them.
        b.buildFaces = f == 0;
        std::vector<THitBox> boxes;
        // Legs and arms follow sin(t); the lift follows |sin(t)| and so rises twice per cycle,
        // once on each stride.
        BuildFigure(b, legAmp * std::sin(t), armAmp * std::sin(t), liftAmp * std::fabs(std::sin(t)), &boxes);
        // The fall grows linearly from 0 at the first frame to fallTo at the last. With 10 frames
        // and -90, frame 3 is at -30 and frame 9 at -90. A single-frame mesh such as a corpse
        // takes fallTo at once.
        const float fall = frames > 1 ? fallTo * (float)f / (float)(frames - 1) : fallTo;
        FallAndScale(b.vertices, fall, scale);
        // Frame 0 also serves as the base vertex set that the faces and hit boxes index.
        if (f == 0)
        {
            mesh.vertices = b.vertices;
            mesh.faces = b.faces;
            mesh.boxes = boxes;
        }
        mesh.frames.push_back(b.vertices);
    }
    SaveMesh(mesh, name);
}

// A 64 x 64 figure texture: skin, tunic in player-colour mask pixels, legs and the kind's weapon
// colour; a corpse texture is the same picture darkened.
void MakeFigureTexture(const std::string& name, uint32_t weapon, bool dark)
{
    CTGA t;
    // Four 32 x 32 quadrants.
    t.Create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint32_t c;
            // Top row: skin on the left and the tunic on the right. The tunic value v = 200 + ((x
            // + y) & 7) * 4 goes into both red and blue through the 0x010001 multiply, and the
            // mask clears green. For x + y = 3, v = 212, giving 0xD400D4.
            if (y < 32)
                // Skin, and the tunic in player-colour mask pixels (red equals blue, no green).
                c = x < 32 ? 0xE0B088 : (((uint32_t)(200 + ((x + y) & 7) * 4) * 0x010001u) & 0xFF00FF);
            else
                c = x < 32 ? 0x604828 : weapon;
            // Pixels on a quadrant's edge are halved in each channel: the shift halves every byte,
            // and the 0x7F7F7F mask drops the bit that falls in from the byte above. For example
            // 0xE0B088 becomes 0x705844.
            if (x % 32 == 0 || y % 32 == 0 || x % 32 == 31 || y % 32 == 31)
                c = (c >> 1) & 0x7F7F7F;
            // A corpse texture halves every pixel once more, so an edge pixel ends at a quarter of
            // its colour.
            if (dark)
                c = (c >> 1) & 0x7F7F7F;
            t.SetPixel(x, y, c);
        }
    SaveTexture(t, name);
}

// Every unit kind's models: one figure, posed per animation, in the kind's folder.
void MakeUnits()
{
    // Frame counts the classes' timings need: (folder, mesh, frames).
    struct TFrames
    {
        const char* folder;
        const char* mesh;
        int frames;
    };
    // Meshes whose frame count differs from the standard one; any (folder, mesh) pair that is not
    // listed gets the default passed to framesOf.
    const TFrames longer[] = {
        {"Objects/Units/Warrior/", "attack", 20},      {"Objects/Units/Archer/", "attack", 12},
        {"Objects/Units/Priest/", "attack", 24},       {"Objects/Units/LightCavalry/", "attack", 24},
        {"Objects/Units/LightCavalry/", "die", 32},    {"Objects/Units/HeavyCavalry/", "attack", 24},
        {"Objects/Units/HeavyCavalry/", "die", 32},    {"Objects/Units/Knight/", "attack", 20},
        {"Objects/Units/Knight/", "die", 20},          {"Objects/UniqueUnits/Hero-Cavalry/", "attack", 24},
        {"Objects/UniqueUnits/Hero-Cavalry/", "die", 32},
    };
    // A linear search on both the folder and the mesh name; the first match wins.
    auto framesOf = [&](const std::string& folder, const std::string& mesh, int standard) {
        for (const TFrames& f : longer)
            if (folder == f.folder && mesh == f.mesh) return f.frames;
        return standard;
    };
    struct TKind
    {
        const char* folder;
        float scale;
        uint32_t weapon;
        std::vector<const char*> meshes;
    };
    const TKind kinds[] = {
        {"Objects/Units/Worker/", 0.9f, 0xA07040,
         {"stand", "walk", "stand-wood", "walk-wood", "stand-stone", "walk-stone", "stand-gold", "walk-gold",
          "chop-tree", "mine", "build-repair", "die", "corpse"}},
        {"Objects/Units/Warrior/", 1.0f, 0xC8C8D0, {"stand", "walk", "attack", "die", "corpse"}},
        {"Objects/Units/Catapult/", 1.6f, 0x806040, {"stand", "go", "attack", "reload", "die"}},
        {"Objects/Units/Archer/", 1.0f, 0x40A040, {"stand", "walk", "die", "attack", "corpse"}},
        {"Objects/Units/LightCavalry/", 1.5f, 0xC0A020, {"stand", "walk", "attack", "die", "corpse"}},
        {"Objects/Units/Priest/", 1.0f, 0xF0F0FF, {"stand", "walk", "spell", "attack", "die", "corpse"}},
        {"Objects/Units/Crossbowman/", 1.0f, 0x208060, {"stand", "walk", "attack", "die", "corpse"}},
        {"Objects/Units/Knight/", 1.05f, 0x8090B0, {"stand", "walk", "attack", "die", "corpse"}},
        {"Objects/Units/DemolishMan/", 0.95f, 0x303030, {"stand", "walk", "attack"}},
        {"Objects/Units/HeavyCavalry/", 1.6f, 0x705090, {"stand", "walk", "attack", "die", "corpse"}},
    };
    for (const TKind& kind : kinds)
    {
        const std::string folder = kind.folder;
        bool corpse = false;
        for (const char* mesh : kind.meshes)
        {
            const std::string name = mesh, path = folder + name + ".qjx";
            // Mesh names pick the motion. "die" falls to -90 while the limbs move. "corpse" is one
            // frame already lying down. Names equal to or starting with "stand-" bob gently.
            // Walking names stride. Any other name is an arm-swinging action.
            if (name == "die")
                MakeAnimation(path, framesOf(folder, name, 10), 10.0f, 20.0f, 0.0f, -90.0f, kind.scale);
            else if (name == "corpse")
            {
                MakeAnimation(path, 1, 0.0f, 0.0f, 0.0f, -90.0f, kind.scale);
                // Remembered so that the darkened corpse texture is written only for kinds that
                // have a corpse mesh.
                corpse = true;
            }
            else if (name == "stand" || name.rfind("stand-", 0) == 0)
                MakeAnimation(path, 4, 0.0f, 4.0f, 0.4f, 0.0f, kind.scale);
            else if (name == "walk" || name == "go" || name.rfind("walk-", 0) == 0)
                MakeAnimation(path, 8, 30.0f, 25.0f, 1.0f, 0.0f, kind.scale);
            else
                MakeAnimation(path, framesOf(folder, name, 10), 5.0f, 60.0f, 0.5f, 0.0f, kind.scale);
        }
        // Written once per kind, after all of its meshes.
        MakeFigureTexture(folder + "texture.tga", kind.weapon, false);
        if (corpse) MakeFigureTexture(folder + "corpse.tga", kind.weapon, true);
    }
}

// The ships and the second roster: frame counts fit their timings (the giant's blows at 8 and 15, the
// undead's at 8, the demon's throw at 24, the mounted hero's strike loop from 17 and fall sounds at 23
// and 28, a ship's sinking).
void MakeRosterUnits()
{
    struct TMesh
    {
        const char* name;
        int frames;
        float fallTo;
    };
    struct TKind
    {
        const char* folder;
        float scale;
        uint32_t weapon;
        std::vector<TMesh> meshes;
    };
    const TKind kinds[] = {
        {"Objects/Units/TransportShip/", 3.0f, 0x805830, {{"sail", 8, 0}, {"sink", 20, -60}}},
        {"Objects/Units/WarGalley/", 4.0f, 0x603818, {{"sail", 8, 0}, {"sink", 20, -60}}},
        {"Objects/UniqueUnits/King/", 1.0f, 0xF0D020, {{"stand", 4, 0}, {"walk", 8, 0}, {"die", 10, -90}, {"corpse", 1, -90}}},
        {"Objects/Units/Settler/", 1.6f, 0x906030, {{"stand", 1, 0}, {"walk", 8, 0}, {"die", 10, -90}}},
        {"Objects/UniqueUnits/Hero-Cavalry/", 1.7f, 0xE0C040,
         {{"stand", 4, 0}, {"walk", 8, 0}, {"attack", 24, 0}, {"die", 30, -90}, {"corpse", 1, -90}}},
        {"Objects/UniqueUnits/Tezko/", 1.0f, 0x40E0FF, {{"stand", 4, 0}, {"walk", 8, 0}, {"attack", 10, 0}}},
        {"Objects/UniqueUnits/Brutok/", 1.1f, 0xFF8020, {{"stand", 4, 0}, {"walk", 8, 0}, {"attack", 10, 0}}},
        {"Objects/UniqueUnits/Varlock/", 1.0f, 0xA040FF, {{"stand", 4, 0}, {"walk", 8, 0}, {"attack", 10, 0}}},
        {"Objects/UniqueUnits/Giant/", 2.0f, 0x706050,
         {{"stand", 4, 0}, {"walk", 8, 0}, {"attack", 20, 0}, {"die", 20, -90}, {"corpse", 1, -90}}},
        {"Objects/UniqueUnits/Demon/", 1.3f, 0xE02010, {{"stand", 4, 0}, {"attack", 30, 0}, {"spell", 20, 0}}},
        {"Objects/UniqueUnits/Undead/", 1.0f, 0xB0B0A0, {{"stand", 4, 0}, {"walk", 8, 0}, {"attack", 12, 0}, {"die", 10, -90}}},
    };
    for (const TKind& kind : kinds)
    {
        for (const TMesh& mesh : kind.meshes)
        {
            const std::string name = mesh.name, path = std::string(kind.folder) + name + ".qjx";
            // Here each mesh's frame count and fall come from the table instead of from name
            // rules; only the amplitudes follow the name.
            const bool swings = name == "attack" || name == "spell";
            const bool walks = name == "walk" || name == "sail";
            // Walking and sailing: legs 30, arms 25, lift 1. Attack and spell: legs 5, arms 60,
            // lift 0.4. Anything else: legs 5, arms 4, lift 0.4.
            MakeAnimation(path, mesh.frames, walks ? 30.0f : 5.0f, swings ? 60.0f : (walks ? 25.0f : 4.0f),
                          walks ? 1.0f : 0.4f, mesh.fallTo, kind.scale);
        }
        // Both the normal and the corpse texture are written for every kind in this table, whether
        // or not it has a corpse mesh.
        MakeFigureTexture(std::string(kind.folder) + "texture.tga", kind.weapon, false);
        MakeFigureTexture(std::string(kind.folder) + "corpse.tga", kind.weapon, true);
    }
}

// The order marker on the ground: a flat ring facing up (the particle system scales it by 2). Its
// frames narrow the ring; the frame count is the marker's life.
void MakeTargetMark()
{
    TMeshFile mesh;
    // 24 segments around the ring; 20 frames.
    const int segments = 24, frames = 20;
    for (int f = 0; f < frames; ++f)
    {
        TBuilder b;
        b.buildFaces = f == 0;
        // The inner radius grows from 10 at frame 0 to 12.85 at frame 19, while the outer radius
        // stays at 14, so the band narrows from 4 units to 1.15.
        const float inner = 10.0f + 3.0f * (float)f / (float)frames;
        for (int i = 0; i < segments; ++i)
        {
            float a0 = 2.0f * 3.14159265f * (float)i / segments, a1 = 2.0f * 3.14159265f * (float)(i + 1) / segments;
            // The ring sits at y = 0.5.
            TVec p0 = {inner * std::cos(a0), 0.5f, inner * std::sin(a0)}, p1 = {14 * std::cos(a0), 0.5f, 14 * std::sin(a0)};
            TVec p2 = {14 * std::cos(a1), 0.5f, 14 * std::sin(a1)}, p3 = {inner * std::cos(a1), 0.5f, inner * std::sin(a1)};
            float u0 = (float)i / segments, u1 = (float)(i + 1) / segments;
            // With outward (0, 1, 0) the quad is wound to face up whichever way the angle runs; u
            // spans the segment's share of the circle.
            b.Quad(p0, p1, p2, p3, {0, 1, 0}, u0, 0, u1, 1);
        }
        if (f == 0)
        {
            mesh.vertices = b.vertices;
            mesh.faces = b.faces;
        }
        mesh.frames.push_back(b.vertices);
    }
    SaveMesh(mesh, "Particles/targetmark.qjx");
    CTGA t;
    // A 32 x 8 strip of stripes 4 pixels wide in two alternating colours, 8 stripes in all.
    t.Create(32, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            t.SetPixel(x, y, (x / 4) % 2 ? 0x30E030 : 0xA0FFA0);
    SaveTexture(t, "Particles/targetmark.tga");
}

// ---- Particle meshes -----------------------------------------------------------------------------

TVec Same(TVec p) { return p; }

// One box mesh (or several boxes) with one texture square.
void SaveBoxes(const std::string& name, const std::vector<std::pair<TVec, TVec>>& boxes, const float* uv)
{
    // A single frame with no hit boxes; every box in the list uses the same texture square.
    TMeshFile mesh;
    TBuilder b;
    for (const auto& box : boxes)
        b.Box(box.first, box.second, Same, uv[0], uv[1], uv[2], uv[3]);
    mesh.vertices = b.vertices;
    mesh.faces = b.faces;
    SaveMesh(mesh, name);
}

// A texture of four squares in the given colours, a darker border on each.
void SaveSquares(const std::string& name, const uint32_t* colours)
{
    CTGA t;
    t.Create(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // colours[i] fills the 16 x 16 quadrant at column i % 2 and row i / 2; quadrant edges
            // are halved as in the figure texture.
            uint32_t c = colours[(y / 16) * 2 + x / 16];
            if (x % 16 == 0 || y % 16 == 0 || x % 16 == 15 || y % 16 == 15)
                c = (c >> 1) & 0x7F7F7F;
            t.SetPixel(x, y, c);
        }
    SaveTexture(t, name);
}

void MakeParticleMeshes()
{
    // The four half-by-half texture squares, in the same order as SaveSquares' colours.
    const float q[4][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
    // Catapult stones: grey, burning, exploding.
    SaveBoxes("Particles/catapultstone-normal.qjx", {{{-3, -3, -3}, {3, 3, 3}}}, q[0]);
    // The burning and exploding stones add a second box to the same cube, using a different
    // square.
    SaveBoxes("Particles/catapultstone-fire.qjx", {{{-3, -3, -3}, {3, 3, 3}}, {{-2, 3, -2}, {2, 6, 2}}}, q[1]);
    SaveBoxes("Particles/catapultstone-exploding.qjx", {{{-3, -3, -3}, {3, 3, 3}}, {{-1, -5, -1}, {1, 5, 1}}}, q[2]);
    const uint32_t stone[4] = {0x808080, 0xE06010, 0x402020, 0xC0C0C0};
    SaveSquares("Particles/catapultstone.tga", stone);
    SaveBoxes("Particles/cannonball.qjx", {{{-2, -2, -2}, {2, 2, 2}}}, q[0]);
    // The arrow lies along +z: shaft, head and feathers.
    SaveBoxes("Particles/arrow.qjx",
              {{{-0.4f, -0.4f, -8}, {0.4f, 0.4f, 6}}, {{-1, -0.5f, 6}, {1, 0.5f, 9}}, {{-1.2f, -0.2f, -8}, {1.2f, 0.2f, -5}}},
              q[0]);
    const uint32_t arrow[4] = {0x8B5A2B, 0xC0C0C0, 0xFFFFFF, 0x8B5A2B};
    SaveSquares("Particles/arrow.tga", arrow);
    // Debris: stone, wood, tree.
    SaveBoxes("Particles/smash-stone.qjx", {{{-1.5f, -1, -1}, {1.5f, 1, 1.2f}}}, q[0]);
    SaveBoxes("Particles/smash-wood.qjx", {{{-0.5f, -0.5f, -3}, {0.5f, 0.5f, 3}}}, q[1]);
    SaveBoxes("Particles/smash-tree.qjx", {{{-0.4f, -2, -0.4f}, {0.4f, 2, 0.4f}}, {{-2, 2, -2}, {2, 4, 2}}}, q[2]);
    const uint32_t smash[4] = {0x909090, 0x9A6B3C, 0x2E8B2E, 0x5A3A1A};
    SaveSquares("Particles/smash.tga", smash);
    // Splash of a shot in water: a column and a crown.
    SaveBoxes("Particles/shothitwater.qjx",
              {{{-0.6f, 0, -0.6f}, {0.6f, 10, 0.6f}}, {{-2, 0, -0.3f}, {2, 3, 0.3f}}, {{-0.3f, 0, -2}, {0.3f, 3, 2}}}, q[0]);
    const uint32_t water[4] = {0xB0E0FF, 0xFFFFFF, 0x80C0F0, 0xB0E0FF};
    SaveSquares("Particles/shothitwater.tga", water);
    SaveBoxes("Particles/raindrip.qjx", {{{-0.15f, 0, -0.15f}, {0.15f, 6, 0.15f}}}, q[0]);
    const uint32_t rain[4] = {0xA0C8FF, 0xA0C8FF, 0xA0C8FF, 0xA0C8FF};
    SaveSquares("Particles/raindrip.tga", rain);
    SaveBoxes("Particles/magiccast.qjx", {{{-4, 0, -0.5f}, {4, 1, 0.5f}}, {{-0.5f, 0, -4}, {0.5f, 1, 4}}}, q[0]);
    // Body parts and weapons: flesh, cloth, horse and metal squares.
    const char* parts[12] = {"head", "arm",      "leg",   "torso",       "meatscrap",    "horsehead",
                             "horseleg", "horsebody", "sword", "shield-wood", "shield-steel", "axe"};
    const std::vector<std::pair<TVec, TVec>> shapes[12] = {
        {{{-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}}}, {{{-0.6f, -3, -0.6f}, {0.6f, 3, 0.6f}}},
        {{{-0.8f, -4, -0.8f}, {0.8f, 4, 0.8f}}},       {{{-2, -3, -1.2f}, {2, 3, 1.2f}}},
        {{{-1, -0.5f, -1}, {1, 0.5f, 1}}},             {{{-1.5f, -1.5f, -3}, {1.5f, 1.5f, 3}}},
        {{{-0.8f, -5, -0.8f}, {0.8f, 5, 0.8f}}},       {{{-3, -3, -6}, {3, 3, 6}}},
        {{{-0.3f, -0.2f, -6}, {0.3f, 0.2f, 6}}},       {{{-3, -3, -0.4f}, {3, 3, 0.4f}}},
        {{{-3, -3, -0.4f}, {3, 3, 0.4f}}},             {{{-0.3f, -0.3f, -5}, {0.3f, 0.3f, 5}}, {{-0.3f, -2, 3}, {0.3f, 2, 5}}}};
    // The texture square for each part, by position in `parts`.
    const int square[12] = {0, 0, 0, 1, 0, 2, 2, 2, 3, 1, 3, 3};
    for (int i = 0; i < 12; ++i)
        SaveBoxes(std::string("Particles/BodyParts/") + parts[i] + ".qjx", shapes[i], q[square[i]]);
    const uint32_t body[4] = {0xD09070, 0x8B5A2B, 0x6B4226, 0xB0B0C0};
    SaveSquares("Particles/BodyParts/texture.tga", body);
    // Fountain water: a flat disc whose texture repeats twice and scrolls.
    TMeshFile mesh;
    TBuilder b;
    const int segments = 16;
    // A disc of 16 wedges, radius 20, at height 8.
    for (int i = 0; i < segments; ++i)
    {
        float a0 = 2.0f * 3.14159265f * (float)i / segments, a1 = 2.0f * 3.14159265f * (float)(i + 1) / segments;
        TVec c = {0, 8, 0}, p1 = {20 * std::cos(a0), 8, 20 * std::sin(a0)}, p2 = {20 * std::cos(a1), 8, 20 * std::sin(a1)};
        // Each wedge is a triangle written as a quad whose fourth corner repeats the centre; u and
        // v run 0 to 2, so the texture repeats twice across each wedge.
        b.Quad(c, p1, p2, c, {0, 1, 0}, 0, 0, 2, 2);
    }
    mesh.vertices = b.vertices;
    mesh.faces = b.faces;
    SaveMesh(mesh, "Objects/Buildings/Decoration/fountain-1-water.qjx");
    // Two water pictures; the second moves the ripple rows down by 8 and has a different base
    // colour.
    for (int k = 0; k < 2; ++k)
    {
        CTGA t;
        t.Create(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // A row is a ripple where the sine-bent row number, taken modulo 16, is below 3: 3
                // rows out of every 16.
                const bool ripple = ((y + (k ? 8 : 0) + (int)(3 * std::sin(x * 0.4f))) % 16) < 3;
                t.SetPixel(x, y, ripple ? 0xD0F0FF : (k ? 0x3070C0 : 0x2060B0));
            }
        SaveTexture(t, std::string("Objects/Buildings/Decoration/fountain-water-") + (k ? "2" : "1") + ".tga");
    }
}
#include "tools/gen_meshes_buildings.h"
} // namespace

int main(int argc, char** argv)
{
    // Without a kit folder nothing is written and the exit code is 2.
    if (argc < 2)
    {
        fprintf(stderr, "usage: gen_meshes <kit folder>\n");
        return 2;
    }
    Out = argv[1];
    // The groups run in this order, each writing its own files under Out; none reads another's
    // output.
    MakeUnits();
    MakeRosterUnits();
    MakeBuildingMeshes();
    MakeTargetMark();
    MakeParticleMeshes();
    // 0 when every write succeeded, 1 when any failed.
    return Ok ? 0 : 1;
}
