/*
 * Loads a vertex-animated mesh from a little-endian binary file into per-frame position and normal
 * arrays, faces and hit boxes, then prepares it for drawing along two paths. On the software path
 * a Set*Transform call rotates the chosen frame into transformed and shades colors, and Render
 * then builds back-face-culled triangles from them. On the hardware path a SetHWTNL* call sets the
 * device world matrix, transforms only hit-box corners for picking and shades colors, and
 * RenderVXBuffer submits the untransformed frame. GetScreenRect and HitTest read transformed, so a
 * transform call should come first; both draw calls reset brightness to 1 afterwards.
 */
#include "engine/C_3DObject.h"

#include "engine/C_Config.h"
#include "engine/C_D3D8Game.h"
#include "engine/C_File.h"
#include "engine/C_Log.h"
#include "engine/C_Str.h"
#include "engine/C_Texture.h"
#include "engine/GlobalFunc.h"

#include <cmath>
#include <cstring>

using namespace plat;

// Filled by FillShadeRamp on every Load. An index below 256 gives that grey in each of the three
// low bytes, e.g. 128 gives 0x808080, and every index from 256 up gives white.
uint32_t ShadeRamp[512];

namespace
{
void FillShadeRamp()
{
    for (int i = 0; i < 512; ++i)
        ShadeRamp[i] = i < 256 ? (uint32_t)i * 0x010101u : 0xFFFFFFu;
}

// Maps a shade value to a ramp colour, so every value from 255 up gives white: 300.7 reads index
// 300, and any negative value reads index 0.
uint32_t RampAt(float s)
{
    // Clamped as a float: NaN and out-of-range values never reach the conversion.
    if (!(s > 0.0f))
        s = 0.0f;
    if (s > 511.0f)
        s = 511.0f;
    return ShadeRamp[(int)s];
}

// C = m . r, rows times r.
void Multiply3x3(const float* m, const float* r, float* c)
{
    // Both matrices are row-major nine-float arrays; c must not be the same array as m or r,
    // because each entry reads a whole row of m and column of r while c is being written.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i * 3 + j] = m[i * 3 + 0] * r[0 * 3 + j] + m[i * 3 + 1] * r[1 * 3 + j] + m[i * 3 + 2] * r[2 * 3 + j];
}

// Little-endian fields from a byte image, bounds checked by the caller's size check.
struct TReader
{
    // Read position, moved on four bytes per field; the caller must have checked that every field
    // it reads lies inside the buffer.
    const uint8_t* p;
    int32_t Int()
    {
        // Assembled byte by byte so the result does not depend on the host's byte order: bytes 01
        // 00 00 00 give 1.
        uint32_t v = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
        p += 4;
        return (int32_t)v;
    }
    float Float()
    {
        uint32_t v = (uint32_t)Int();
        float f;
        // memcpy reinterprets the bit pattern as a float without breaking the aliasing rules.
        memcpy(&f, &v, 4);
        return f;
    }
};

// Appends fields in the same little-endian layout TReader reads, so WriteMeshFile output loads
// back through Load.
struct TWriter
{
    std::vector<uint8_t>& out;
    void Int(int32_t value)
    {
        uint32_t v = (uint32_t)value;
        // Lowest byte first: 1 is written as 01 00 00 00.
        for (int i = 0; i < 4; ++i)
            out.push_back((uint8_t)(v >> (8 * i)));
    }
    void Float(float f)
    {
        int32_t v;
        memcpy(&v, &f, 4);
        Int(v);
    }
};
} // namespace

C3DObject::C3DObject()
{
    // Each live object counts once in the global reference count, matched by the decrement in the
    // destructor.
    GlobalFunc::Add3DObjectReferences(1);
    // One empty frame is kept so positions[0] and normals[0] exist for ClampFrame users even
    // before a Load.
    positions.resize(1);
    normals.resize(1);
}

C3DObject::~C3DObject()
{
    GlobalFunc::Add3DObjectReferences(-1);
    Release();
}

// Returns the object to its constructed state: one empty frame, zero counts, frameCount 1 and the
// texture array deleted, so slot calls do nothing until the next Load.
void C3DObject::Release()
{
    positions.clear();
    normals.clear();
    transformed.clear();
    colors.clear();
    boxes.clear();
    faces.clear();
    corners.clear();
    delete[] textures;
    textures = nullptr;
    slotCount = 0;
    vertexCount = faceCount = boxCount = 0;
    frameCount = 1;
    positions.resize(1);
    normals.resize(1);
    extents[0] = extents[1] = extents[2] = 0.0f;
}

bool C3DObject::Load(const char* path, int slots)
{
    if (vertexCount > 0 || faceCount > 0)
        TheLog.Write("#DEBUG: C3DObject ReLoaded");
    // The old mesh goes first; a missing or damaged file leaves the mesh empty.
    Release();
    TheLog.Write(CStr("Loading 3DObject:") + path);
    FillShadeRamp();
    // A negative slot count is treated as zero, yet a one-element array is still allocated, so
    // textures is not null after Load even with no slots.
    if (slots < 0)
        slots = 0;
    slotCount = slots;
    textures = new CTexture[slots > 0 ? slots : 1];
    CFile file;
    if (!file.Open(path))
    {
        TheLog.Write("Object file not found");
        return false;
    }
    std::vector<uint8_t> bytes;
    int size = file.GetSize();
    if (size > 0)
    {
        bytes.resize((size_t)size);
        int got = file.Read(bytes.data(), size);
        // A short read keeps only the bytes actually read; a failed read leaves the buffer empty,
        // which the size check below treats as a damaged file.
        bytes.resize(got > 0 ? (size_t)got : 0);
    }
    file.Close();
    // Clears the mesh as Release does but keeps the new texture array and slot count, so textures
    // can still be put into slots after a failed mesh load.
    auto damaged = [&]() {
        TheLog.Write(CStr("Damaged file: ") + path);
        int keepSlots = slotCount;
        CTexture* keep = textures;
        textures = nullptr;
        Release();
        textures = keep;
        slotCount = keepSlots;
        return false;
    };
    // The header is six 32-bit fields, 24 bytes: vertex count, a skipped field, face count, a
    // skipped field, box count and frame count.
    if (bytes.size() < 24)
        return damaged();
    TReader in{bytes.data()};
    int32_t v = in.Int();
    in.Int();
    int32_t f = in.Int();
    in.Int();
    int32_t b = in.Int();
    int32_t n = in.Int();
    // A frame count of zero is read as one frame, so such a file loads as a single-frame mesh.
    if (n == 0)
        n = 1;
    // Several frames with no vertices are refused because each frame would then take zero bytes
    // and the frame check below would divide by that size.
    if (v < 0 || f < 0 || b < 0 || n < 0 || (n > 1 && v == 0))
        return damaged();
    // Each section checked against what is left before it is multiplied out: no product can wrap.
    uint64_t left = bytes.size() - 24;
    // Reserves count records of each bytes from what is left, comparing with left / each instead
    // of multiplying first. Example: 100 bytes left and 5 vertices of 24 bytes: 100 / 24 is 4, 5
    // is more, so the file is damaged.
    auto take = [&left](uint64_t count, uint64_t each) {
        if (count > left / each)
            return false;
        left -= count * each;
        return true;
    };
    // Record sizes: a vertex is six floats (24 bytes); a face is three indices, six texture
    // floats, four skipped bytes and one slot byte (41); a box is 24 side indices and 8 corner
    // indices (128). Extra frames follow only when n > 1, v times 24 bytes each. Bytes left after
    // all sections are ignored.
    if (!take((uint64_t)v, 24) || !take((uint64_t)f, 41) || !take((uint64_t)b, 128))
        return damaged();
    if (n > 1 && !take((uint64_t)n, 24 * (uint64_t)v))
        return damaged();

    // The vertex block is read as frame 0 data; with several frames it only feeds the hit-box
    // bounds and the first transformed copy, and the frames themselves come later in the file.
    std::vector<float> seedPos((size_t)v * 3), seedNormal((size_t)v * 3);
    for (int i = 0; i < v; ++i)
    {
        for (int k = 0; k < 3; ++k)
            seedPos[(size_t)i * 3 + k] = in.Float();
        for (int k = 0; k < 3; ++k)
            seedNormal[(size_t)i * 3 + k] = in.Float();
    }
    std::vector<TMeshFace> readFaces((size_t)f);
    for (TMeshFace& face : readFaces)
    {
        face.a = in.Int();
        face.b = in.Int();
        face.c = in.Int();
        for (int k = 0; k < 3; ++k)
        {
            face.u[k] = in.Float();
            face.v[k] = in.Float();
        }
        in.p += 4;
        face.slot = *in.p++;
        // Indices are checked here so Render and RenderVXBuffer can index transformed, positions
        // and colors without further checks.
        if (face.a < 0 || face.a >= v || face.b < 0 || face.b >= v || face.c < 0 || face.c >= v)
            return damaged();
    }
    std::vector<THitBox> readBoxes((size_t)b);
    for (THitBox& box : readBoxes)
    {
        for (auto& side : box.side)
            for (int32_t& e : side)
                e = in.Int();
        for (int32_t& e : box.corner)
            e = in.Int();
        // A box's corners must be the eight consecutive vertices first to first + 7, and every
        // side index must fall in that run; TransformVertices, TransformBoxCorners and
        // GetScreenRect rely on this when they walk corner[0] + i. The 64-bit sum keeps first + 7
        // from overflowing.
        const int32_t first = box.corner[0];
        if (first < 0 || (int64_t)first + 7 >= v)
            return damaged();
        for (auto& side : box.side)
            for (int32_t e : side)
                if (e < first || e > first + 7)
                    return damaged();
        for (int k = 0; k < 3; ++k)
        {
            // Bounds come from the frame 0 block; starting max at 0 means a box lying wholly below
            // 0 on an axis still gets max 0 there.
            box.min[k] = 1000000.0f;
            box.max[k] = 0.0f;
        }
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 3; ++k)
            {
                float value = seedPos[(size_t)(first + c) * 3 + k];
                if (value < box.min[k])
                    box.min[k] = value;
                if (value > box.max[k])
                    box.max[k] = value;
            }
    }
    // n empty frames first; with one frame the vertex block is copied in, with more each frame is
    // read from its own block after the boxes.
    positions.assign((size_t)n, {});
    normals.assign((size_t)n, {});
    if (n > 1)
    {
        for (int fr = 0; fr < n; ++fr)
        {
            positions[(size_t)fr].resize((size_t)v * 3);
            normals[(size_t)fr].resize((size_t)v * 3);
            for (int i = 0; i < v; ++i)
            {
                for (int k = 0; k < 3; ++k)
                    positions[(size_t)fr][(size_t)i * 3 + k] = in.Float();
                for (int k = 0; k < 3; ++k)
                    normals[(size_t)fr][(size_t)i * 3 + k] = in.Float();
            }
        }
    }
    else
    {
        positions[0] = seedPos;
        normals[0] = seedNormal;
    }
    // Counts are set only after every section has passed, so a damaged file never leaves counts
    // that disagree with the arrays.
    vertexCount = v;
    faceCount = f;
    boxCount = b;
    frameCount = n;
    faces = std::move(readFaces);
    boxes = std::move(readBoxes);
    // Until the first transform call, transformed holds the untransformed frame 0 block; colours
    // start as white with a zero top byte.
    transformed = seedPos;
    colors.assign((size_t)v, 0x00FFFFFFu);
    // Fills extents from frame 0; the returned radius is not kept.
    CalcBounds(0, extents);
    return true;
}

// The texture in a slot, given this object's texture flags; null for a slot out of range.
CTexture* C3DObject::PrepareTextureSlot(int slot)
{
    if (slot < 0 || slot >= slotCount || !textures)
        return nullptr;
    // The object's alpha, colour key and player colour at the time of the call are copied into the
    // slot, along with the code CTexture::ChooseCode picks from alpha and colour key.
    CTexture& t = textures[slot];
    t.code = CTexture::ChooseCode(alpha, colorKey);
    t.alpha = alpha;
    t.colorKey = colorKey;
    t.playerColor = playerColor;
    return &t;
}

void C3DObject::LoadTexture(int slot, const char* path)
{
    if (CTexture* t = PrepareTextureSlot(slot))
        t->Load(path);
}

void C3DObject::CreateTexture(int slot, int w, int h, const uint32_t* pixels)
{
    if (CTexture* t = PrepareTextureSlot(slot))
        t->CreateFromMem(w, h, pixels);
}

int C3DObject::ClampFrame(int frame) const
{
    // Out-of-range frames pick the nearest end: with frameCount 4, frame 7 gives 3 and -2 gives 0.
    if (frame < 0)
        return 0;
    return frame >= frameCount ? frameCount - 1 : frame;
}

uint32_t C3DObject::ShadeOf(const float* l, const float* n) const
{
    // For unit l and n the dot product lies in -1..1, so t runs from 0 (facing away) to 256
    // (facing the light). Example: a dot of 0 gives 128, which at brightness 1 reads ramp index
    // 128, 0x808080.
    float t = (l[0] * n[0] + l[1] * n[1] + l[2] * n[2] + 1.0f) * 128.0f;
    if (!(t == t))
        t = 0.0f;
    if (t > 1048576.0f)
        t = 1048576.0f;
    if (t < 0.0f)
        t = 0.0f; // a damaged normal (1e33) must not overflow the conversion either way
    int s = (int)t;
    // The floor of 96 keeps surfaces facing away from the light at grey 0x606060 rather than
    // black; brightness then scales the index, e.g. brightness 2 turns 200 into 400, which the
    // ramp gives as white.
    if (s < 96)
        s = 96;
    return RampAt((float)s * brightness);
}

// Rotates one frame into transformed with the 3x3 matrix c, after shearing y by shearA x - shearB
// z. With all false only the eight corners of each hit box are transformed, enough for
// GetScreenRect and HitTest.
void C3DObject::TransformVertices(int frame, const float* c, bool all, float shearA, float shearB)
{
    const std::vector<float>& p = positions[(size_t)ClampFrame(frame)];
    // Writes nothing when the frame or transformed holds fewer than vertexCount vertices, as after
    // a failed Load.
    if (p.size() < (size_t)vertexCount * 3 || transformed.size() < (size_t)vertexCount * 3)
        return;
    auto one = [&](int k) {
        float x = p[(size_t)k * 3], y = p[(size_t)k * 3 + 1], z = p[(size_t)k * 3 + 2];
        y += shearA * x - shearB * z;
        TransformByMatrix3x3(x, y, z, c, &transformed[(size_t)k * 3]);
    };
    if (all)
    {
        for (int k = 0; k < vertexCount; ++k)
            one(k);
        return;
    }
    for (const THitBox& box : boxes)
        for (int i = 0; i < 8; ++i)
            one(box.corner[0] + i);
}

void C3DObject::TransformBoxCorners(const float* c)
{
    // Picking on the hardware path: the corners of frame 0.
    const std::vector<float>& p = positions[0];
    if (p.size() < (size_t)vertexCount * 3)
        return;
    for (const THitBox& box : boxes)
        for (int i = 0; i < 8; ++i)
        {
            size_t k = (size_t)(box.corner[0] + i);
            TransformByMatrix3x3(p[k * 3], p[k * 3 + 1], p[k * 3 + 2], c, &transformed[k * 3]);
        }
}

void C3DObject::ShadeLit(int frame, const float* l, bool damage, bool fade)
{
    const std::vector<float>& n = normals[(size_t)ClampFrame(frame)];
    if (n.size() < (size_t)vertexCount * 3)
        return;
    // With fade set and fadeAlpha 0 or more, its low byte goes into the top byte of every colour,
    // e.g. 128 ORs in 0x80000000; otherwise the top byte is 0.
    const uint32_t top = fade && fadeAlpha >= 0 ? ((uint32_t)(fadeAlpha & 0xFF) << 24) : 0;
    for (int k = 0; k < vertexCount; ++k)
        colors[(size_t)k] = ShadeOf(l, &n[(size_t)k * 3]) | top;
    // Every damageStep-th vertex, starting at vertex 0, loses the top three bits of its two lowest
    // colour bytes: 0xFFFFFF becomes 0xFF1F1F.
    if (damage && damageStep > 0 && Config.UnitDamage)
        for (int k = 0; k < vertexCount; k += damageStep)
            colors[(size_t)k] &= ~0xE0E0u;
}

void C3DObject::ShadeUniform(bool fade)
{
    const uint32_t top = fade && fadeAlpha >= 0 ? ((uint32_t)(fadeAlpha & 0xFF) << 24) : 0;
    // One colour for every vertex: brightness 1 gives ramp index 255, white; 0.5 gives 127,
    // 0x7F7F7F.
    const uint32_t c = RampAt(brightness * 255.0f) | top;
    for (uint32_t& color : colors)
        color = c;
}

void C3DObject::SetTransform(int frame, const float* m, const float* r)
{
    float c[9];
    Multiply3x3(m, r, c);
    // With hardware T&L on, only box corners are transformed here, because the device draws the
    // mesh and only picking needs them.
    TransformVertices(frame, c, !Config.UseHWTnL, 0, 0);
    // l = (-light) x transpose(m)
    float l[3];
    // The light is moved into model space so ShadeOf can use the stored normals without rotating
    // them.
    for (int j = 0; j < 3; ++j)
        l[j] = -(light[0] * m[j * 3] + light[1] * m[j * 3 + 1] + light[2] * m[j * 3 + 2]);
    ShadeLit(frame, l, true, false);
}

void C3DObject::SetTransformNoShade(int frame, const float* m, const float* r)
{
    float c[9];
    Multiply3x3(m, r, c);
    TransformVertices(frame, c, !Config.UseHWTnL, 0, 0);
    ShadeUniform(false);
}

void C3DObject::SetSimpleTransform(int frame, const float* s)
{
    // The simple variants take one ready matrix and use the light as given, and never add damage
    // marks.
    TransformVertices(frame, s, !Config.UseHWTnL, 0, 0);
    const float l[3] = {-light[0], -light[1], -light[2]};
    ShadeLit(frame, l, false, false);
}

void C3DObject::SetSimpleTransformNoShade(int frame, const float* s)
{
    TransformVertices(frame, s, !Config.UseHWTnL, 0, 0);
    ShadeUniform(false);
}

void C3DObject::SetSimpleTransformSheared(int frame, const float* s, float a, float b)
{
    // Always transforms every vertex, even with hardware T&L, because the shear exists only in
    // this per-vertex code.
    TransformVertices(frame, s, true, a, b);
    const float l[3] = {-light[0], -light[1], -light[2]};
    ShadeLit(frame, l, false, false);
}

void C3DObject::BeginDrawStates()
{
    Device* d = D3DDevice;
    // Must be paired with EndDrawStates after the draw. A colour key turns on the GREATER alpha
    // test, and alpha below 255 or a fade turns on blending.
    if (colorKey != 0xFFFFFFFFu)
        ReportFatalD3DError("C3DObject::Render/1", d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER));
    if (alpha != 255 || fadeAlpha >= 0)
        ReportFatalD3DError("C3DObject::Render/2", d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1));
    if (fadeAlpha >= 0)
    {
        ReportFatalD3DError("C3DObject::Render/3", d->SetRenderState(D3DRS_ALPHAREF, 8));
        ReportFatalD3DError("C3DObject::Render/4", d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
        ReportFatalD3DError("C3DObject::Render/5", d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));
    }
    // An invalid currentSlot, or no texture array, binds no texture, so the mesh is drawn with its
    // vertex colours only.
    CTexture* t = textures && currentSlot >= 0 && currentSlot < slotCount ? &textures[currentSlot] : nullptr;
    ReportFatalD3DError("C3DObject::Render/6", d->SetTexture(0, t ? t->texture : nullptr));
}

void C3DObject::EndDrawStates()
{
    Device* d = D3DDevice;
    if (fadeAlpha >= 0)
    {
        // Sets fixed values (alpha ref 32, alpha op SELECTARG1, alpha func ALWAYS) rather than
        // what was there before Begin; blending is turned off even when Begin did not turn it on.
        ReportFatalD3DError("C3DObject::Render/7", d->SetRenderState(D3DRS_ALPHAREF, 32));
        ReportFatalD3DError("C3DObject::Render/8", d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1));
    }
    if (colorKey != 0xFFFFFFFFu)
        ReportFatalD3DError("C3DObject::Render/9", d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS));
    ReportFatalD3DError("C3DObject::Render/10", d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0));
}

void C3DObject::DrawCorners(int count)
{
    // DrawPrimitiveUP reads count / 3 triangles straight from corners with no stream source bound;
    // fewer than three corners draws nothing.
    if (count < 3)
        return;
    Device* d = D3DDevice;
    ReportFatalD3DError("C3DObject::Render11", d->SetVertexShader(FVF_3D));
    ReportFatalD3DError("C3DObject::Render12", d->SetStreamSource(0, nullptr, sizeof(TVertex3D)));
    ReportFatalD3DError("C3DObject::Render12",
                        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (uint32_t)(count / 3), corners.data(), sizeof(TVertex3D)));
}

void C3DObject::Render(float x, float y, float z)
{
    if (D3DDevice && faceCount > 0 && transformed.size() >= (size_t)vertexCount * 3)
    {
        BeginDrawStates();
        corners.resize((size_t)faceCount * 3);
        // The fade alpha is ORed in here because the software-path transform calls shade without
        // fade.
        const uint32_t top = fadeAlpha >= 0 ? ((uint32_t)(fadeAlpha & 0xFF) << 24) : 0;
        const float s = CVXBuffer::WorldScale;
        int count = 0;
        for (const TMeshFace& face : faces)
        {
            const float* ta = &transformed[(size_t)face.a * 3];
            const float* tb = &transformed[(size_t)face.b * 3];
            const float* tc = &transformed[(size_t)face.c * 3];
            float e1[3] = {tb[0] - ta[0], tb[1] - ta[1], tb[2] - ta[2]};
            float e2[3] = {tc[0] - ta[0], tc[1] - ta[1], tc[2] - ta[2]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            float p[3] = {(ta[0] + x) * s, (ta[1] + y) * s, (ta[2] + z) * s};
            // Keeps a face only when its first corner's offset position and its edge-cross normal
            // point in opposite directions; degenerate or NaN faces fail the test and are skipped,
            // so count can be less than faceCount * 3.
            if (!(p[0] * n[0] + p[1] * n[1] + p[2] * n[2] < 0.0f))
                continue;
            const int32_t idx[3] = {face.a, face.b, face.c};
            for (int k = 0; k < 3; ++k)
            {
                const float* t = &transformed[(size_t)idx[k] * 3];
                corners[(size_t)count++] = TVertex3D{(t[0] + x) * s, (t[1] + y) * s, (t[2] + z) * s,
                                                     colors[(size_t)idx[k]] | top, face.u[k] + scrollU,
                                                     face.v[k] + scrollV};
            }
        }
        scrollU = scrollV = 0.0f;
        DrawCorners(count);
        TheVXBuffer.triangleCount += count / 3;
        EndDrawStates();
    }
    // Scroll offsets and brightness last for one Render only: they are cleared after each call,
    // whether or not anything was drawn.
    scrollU = scrollV = 0.0f;
    brightness = 1.0f;
}

void C3DObject::SetWorld(float x, float y, float z, const float* c)
{
    if (!D3DDevice)
        return;
    // Row-major world matrix with c in the upper 3x3 and the scaled position in the fourth row,
    // the Direct3D row-vector layout.
    D3DMATRIX w{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            w.m[i][j] = c[i * 3 + j];
    w.m[3][0] = x * CVXBuffer::WorldScale;
    w.m[3][1] = y * CVXBuffer::WorldScale;
    w.m[3][2] = z * CVXBuffer::WorldScale;
    w.m[3][3] = 1.0f;
    ReportFatalD3DError("C3DObject::SetHWTNLTransform/1", D3DDevice->SetTransform(D3DTS_WORLD, &w));
}

void C3DObject::SetHWTNLTransform(int frame, float x, float y, float z, const float* m, const float* r)
{
    float c[9];
    Multiply3x3(m, r, c);
    TransformBoxCorners(c);
    SetWorld(x, y, z, c);
    float l[3];
    for (int j = 0; j < 3; ++j)
        l[j] = -(light[0] * m[j * 3] + light[1] * m[j * 3 + 1] + light[2] * m[j * 3 + 2]);
    // Shades with fade so the alpha is already in colors, which RenderVXBuffer uses unchanged.
    ShadeLit(frame, l, true, true);
}

void C3DObject::SetHWTNLTransformNoShade(int frame, float x, float y, float z, const float* m, const float* r)
{
    (void)frame;
    float c[9];
    Multiply3x3(m, r, c);
    TransformBoxCorners(c);
    SetWorld(x, y, z, c);
    ShadeUniform(false);
}

void C3DObject::SetHWTNLTransformNoShadeUVScroll(int frame, float x, float y, float z, const float* m,
                                                 const float* r, float su, float sv)
{
    (void)frame;
    float c[9];
    Multiply3x3(m, r, c);
    TransformBoxCorners(c);
    SetWorld(x, y, z, c);
    // Stored for RenderVXBuffer, which does not clear them, so they stay until this method is
    // called again.
    hwScrollU = su;
    hwScrollV = sv;
    ShadeUniform(true);
}

void C3DObject::SetHWTNLSimpleTransform(int frame, float x, float y, float z, const float* s)
{
    TransformBoxCorners(s);
    SetWorld(x, y, z, s);
    const float l[3] = {-light[0], -light[1], -light[2]};
    ShadeLit(frame, l, false, true);
}

void C3DObject::SetHWTNLSimpleTransformNoShade(int frame, float x, float y, float z, const float* s)
{
    (void)frame;
    TransformBoxCorners(s);
    SetWorld(x, y, z, s);
    ShadeUniform(false);
}

// Sends the frame's model-space positions with the colours of the last shading call, letting the
// device apply the world matrix from SetWorld; no faces are culled here, so all faceCount
// triangles are counted.
void C3DObject::RenderVXBuffer(int frame)
{
    if (D3DDevice && faceCount > 0)
    {
        const std::vector<float>& p = positions[(size_t)ClampFrame(frame)];
        if (p.size() >= (size_t)vertexCount * 3)
        {
            BeginDrawStates();
            corners.resize((size_t)faceCount * 3);
            const float s = CVXBuffer::WorldScale;
            size_t n = 0;
            for (const TMeshFace& face : faces)
            {
                const int32_t idx[3] = {face.a, face.b, face.c};
                for (int k = 0; k < 3; ++k)
                {
                    const float* v = &p[(size_t)idx[k] * 3];
                    corners[n++] = TVertex3D{v[0] * s, v[1] * s, v[2] * s, colors[(size_t)idx[k]],
                                             face.u[k] + hwScrollU, face.v[k] + hwScrollV};
                }
            }
            DrawCorners((int)n);
            D3DMATRIX id{};
            for (int i = 0; i < 4; ++i)
                id.m[i][i] = 1.0f;
            // The world matrix goes back to identity so later draws are not moved by this object's
            // position.
            ReportFatalD3DError("C3DObject::RenderVXBuffer/16", D3DDevice->SetTransform(D3DTS_WORLD, &id));
            EndDrawStates();
            TheVXBuffer.triangleCount += faceCount;
        }
    }
    brightness = 1.0f;
}

void C3DObject::GetScreenRect(float x, float y, float z, int box, int* outMin, int* outMax)
{
    // A bad box index or missing transform leaves outMin and outMax untouched.
    if (box < 0 || box >= boxCount || transformed.size() < (size_t)vertexCount * 3)
        return;
    const THitBox& b = boxes[(size_t)box];
    // Start values any projected corner replaces, so the result is the bounding rectangle of the
    // eight corners.
    int lo[2] = {0x7FFFFFFF, 0x7FFFFFFF}, hi[2] = {-0x7FFFFFFF, -0x7FFFFFFF};
    for (int i = 0; i < 8; ++i)
    {
        const float* t = &transformed[(size_t)(b.corner[0] + i) * 3];
        int s[2] = {0, 0};
        ProjectToScreen(t[0] + x, t[1] + y, t[2] + z, s);
        for (int k = 0; k < 2; ++k)
        {
            if (s[k] < lo[k])
                lo[k] = s[k];
            if (s[k] > hi[k])
                hi[k] = s[k];
        }
    }
    outMin[0] = lo[0];
    outMin[1] = lo[1];
    outMax[0] = hi[0];
    outMax[1] = hi[1];
}

bool C3DObject::HitTest(float x, float y, float z, int box, int mouseX, int mouseY)
{
    if (box < 0 || box >= boxCount || transformed.size() < (size_t)vertexCount * 3)
        return false;
    const THitBox& b = boxes[(size_t)box];
    // For each of the six sides the four corners are projected; a side whose first three points
    // fail SideTestInt is skipped, and the mouse hits when it passes SideTestInt against all four
    // edges in order, the last corner wrapping back to the first.
    for (const auto& side : b.side)
    {
        int s[4][2] = {};
        for (int i = 0; i < 4; ++i)
        {
            const float* t = &transformed[(size_t)side[i] * 3];
            ProjectToScreen(t[0] + x, t[1] + y, t[2] + z, s[i]);
        }
        if (!SideTestInt(s[0][0], s[0][1], s[1][0], s[1][1], s[2][0], s[2][1]))
            continue;
        bool inside = true;
        for (int i = 0; i < 4 && inside; ++i)
            inside = SideTestInt(s[i][0], s[i][1], s[(i + 1) % 4][0], s[(i + 1) % 4][1], mouseX, mouseY);
        if (inside)
            return true;
    }
    return false;
}

float C3DObject::CalcBounds(int frame, float* outExtents) const
{
    // Per-axis largest absolute coordinate and the distance of the farthest vertex from the model
    // origin; e.g. a single vertex (3, -4, 0) gives extents 3, 4, 0 and radius 5. An empty frame
    // gives zeros.
    float e[3] = {0, 0, 0}, radius2 = 0;
    const std::vector<float>& p = positions[(size_t)ClampFrame(frame)];
    for (size_t k = 0; k + 2 < p.size() && k < (size_t)vertexCount * 3; k += 3)
    {
        float d2 = 0;
        for (int i = 0; i < 3; ++i)
        {
            float a = std::fabs(p[k + i]);
            if (a > e[i])
                e[i] = a;
            d2 += p[k + i] * p[k + i];
        }
        if (d2 > radius2)
            radius2 = d2;
    }
    if (outExtents)
        for (int i = 0; i < 3; ++i)
            outExtents[i] = e[i];
    return std::sqrt(radius2);
}

void C3DObject::Scale(float factor)
{
    // Scales every frame and the box bounds but not normals or transformed, so a transform call is
    // needed before the next draw or hit test.
    for (auto& frame : positions)
        for (float& value : frame)
            value *= factor;
    for (THitBox& box : boxes)
        for (int i = 0; i < 3; ++i)
        {
            box.min[i] *= factor;
            box.max[i] *= factor;
        }
    CalcBounds(0, extents);
}

bool WriteMeshFile(const char* path, const TMeshFile& mesh)
{
    // Writes the layout Load reads, with the skipped header fields and face bytes as 0 and box
    // min/max left out; vertices is taken in whole six-float records, so a partial record at the
    // end is dropped.
    const int v = (int)(mesh.vertices.size() / 6);
    // An empty frame list is written as frame count 1 with only the vertex block; a single entry
    // in frames is likewise not written.
    const int n = mesh.frames.empty() ? 1 : (int)mesh.frames.size();
    std::vector<uint8_t> out;
    TWriter w{out};
    w.Int(v);
    w.Int(0);
    w.Int((int32_t)mesh.faces.size());
    w.Int(0);
    w.Int((int32_t)mesh.boxes.size());
    w.Int(n);
    for (size_t i = 0; i < (size_t)v * 6; ++i)
        w.Float(mesh.vertices[i]);
    for (const TMeshFace& f : mesh.faces)
    {
        w.Int(f.a);
        w.Int(f.b);
        w.Int(f.c);
        for (int k = 0; k < 3; ++k)
        {
            w.Float(f.u[k]);
            w.Float(f.v[k]);
        }
        w.Int(0);
        out.push_back(f.slot);
    }
    for (const THitBox& b : mesh.boxes)
    {
        for (const auto& side : b.side)
            for (int32_t e : side)
                w.Int(e);
        for (int32_t e : b.corner)
            w.Int(e);
    }
    if (n > 1)
        for (const auto& frame : mesh.frames)
        {
            // Each extra frame must hold v six-float records; otherwise nothing is written and
            // false is returned.
            if (frame.size() != (size_t)v * 6)
                return false;
            for (float value : frame)
                w.Float(value);
        }
    return WriteWholeFile(path, out.data(), out.size());
}
