/*
 * Reads and writes the two binary scene files, the mesh and its lights. TSceneReader walks a byte
 * buffer with bounds checks and keeps the first failure's reason; after a failure, every later
 * read returns false. ReadMesh fills the vertices, faces and materials. ReadLights then checks its
 * face count against the faces already read and fills their lightmap fields, so the mesh must be
 * read first. Any failure goes through Refuse, which empties the scene and builds the error text.
 * The writers emit the same layout, turning indices back to 1-based and writing zeros in the
 * fields the reader skips.
 */
#include "frontend/C_SceneFiles.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/C_File.h"
#include "engine/C_Log.h"

namespace
{
// Bounded little-endian reader; the first failure keeps its reason.
struct TSceneReader
{
    // The buffer is only borrowed, and it must outlive the reader.
    const uint8_t* data;
    size_t size;
    // Read cursor; it never passes size, because Bytes checks n against Left first.
    size_t at = 0;
    // Empty means no failure so far.
    std::string reason = {};

    bool Fail(const std::string& why)
    {
        // Only the first reason is kept, so the message names the fault that started the chain
        // rather than a later consequence.
        if (reason.empty()) reason = why;
        return false;
    }
    size_t Left() const { return size - at; }
    bool Bytes(void* out, size_t n, const char* what)
    {
        // Once a read has failed, every later read refuses. A chain of reads can therefore be
        // checked once at its end.
        if (!reason.empty()) return false;
        // Comparing n with the bytes left, rather than at + n with size, cannot overflow.
        if (n > Left()) return Fail(std::string("truncated ") + what);
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
    bool Int(int32_t* out, const char* what)
    {
        uint8_t b[4];
        // Bytes are put together little-endian whatever the host order: 01 00 00 00 gives 1, and
        // FF FF FF FF gives -1.
        if (!Bytes(b, 4, what)) return false;
        *out = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                    static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    bool Byte(uint8_t* out, const char* what) { return Bytes(out, 1, what); }
    bool Float(float* out, const char* what)
    {
        int32_t bits;
        if (!Int(&bits, what)) return false;
        // The bits are taken as an IEEE float, and NaN or infinity is refused.
        std::memcpy(out, &bits, 4);
        if (!std::isfinite(*out)) return Fail(std::string("non-finite ") + what);
        return true;
    }
    // A count of records taking at least minBytes each: not negative, within the limit and the
    // bytes left.
    bool Count(int32_t* out, int32_t limit, size_t minBytes, const char* what)
    {
        if (!Int(out, what)) return false;
        if (*out < 0) return Fail(std::string("negative ") + what);
        if (*out > limit) return Fail(std::string("too many ") + what);
        // The product cannot overflow, because the count is already within the limit. For example,
        // 131072 vertices at 12 bytes each need 1572864 bytes left.
        if (static_cast<size_t>(*out) * minBytes > Left()) return Fail(std::string(what) + " past the end");
        return true;
    }
    // A 1-based index into a table of count rows (0 allowed when zeroIsNone), stored 0-based.
    bool Index(int32_t* out, int32_t count, bool zeroIsNone, const char* what)
    {
        int32_t v;
        if (!Int(&v, what)) return false;
        // When zeroIsNone is set, a stored 0 becomes -1; otherwise 0 falls below 1 and is refused.
        if (zeroIsNone && v == 0)
        {
            *out = -1;
            return true;
        }
        if (v < 1 || v > count) return Fail(std::string(what) + " out of range");
        *out = v - 1;
        return true;
    }
    bool Range(int32_t* first, int32_t* last, int32_t faceCount, const char* what)
    {
        // Both ends are 1-based face numbers, and a range of one face has first == last.
        if (!Index(first, faceCount, false, what) || !Index(last, faceCount, false, what)) return false;
        if (*first > *last) return Fail(std::string(what) + " out of range");
        return true;
    }
    // An int32 length counting its zero, then the bytes.
    bool Name(CStr* out, const char* what)
    {
        int32_t length;
        if (!Int(&length, what)) return false;
        // The length includes the terminating zero, so 1 is an empty name and MaxNameLength fits
        // the buffer exactly.
        if (length < 1 || length > TSceneFiles::MaxNameLength) return Fail(std::string("bad ") + what + " length");
        char buffer[TSceneFiles::MaxNameLength];
        if (!Bytes(buffer, static_cast<size_t>(length), what)) return false;
        // There must be exactly one zero, and it must be the last byte; an earlier zero would
        // silently shorten the name in the CStr.
        if (buffer[length - 1] != 0 || std::memchr(buffer, 0, static_cast<size_t>(length)) != buffer + length - 1)
            return Fail(std::string(what) + " without its zero");
        *out = buffer;
        return true;
    }
};

bool Refuse(const char* name, const std::string& reason, TSceneFiles* scene, CStr* error)
{
    scene->Clear();
    // A null name gives an empty name in the message.
    if (error) *error = (std::string("Damaged file: ") + (name ? name : "") + " (" + reason + ")").c_str();
    return false;
}

bool ReadMesh(TSceneReader& r, TSceneFiles* scene)
{
    int32_t vertexCount, faceCount, materialCount;
    // Smallest records: a vertex 12 bytes, a face 45, a material 14 (kind, length, one byte, range).
    if (!r.Count(&vertexCount, TSceneFiles::MaxVertices, 12, "vertex count")) return false;
    // The face and material counts are checked only against their limits here. The combined check
    // below covers the bytes for all three counts before any vector is resized, so inflated counts
    // cannot force a large allocation.
    if (!r.Int(&faceCount, "face count") || !r.Int(&materialCount, "material count")) return false;
    if (faceCount < 0) return r.Fail("negative face count");
    if (faceCount > TSceneFiles::MaxFaces) return r.Fail("too many face count");
    if (materialCount < 0) return r.Fail("negative material count");
    if (materialCount > TSceneFiles::MaxMaterials) return r.Fail("too many material count");
    const size_t needed = static_cast<size_t>(vertexCount) * 12 + static_cast<size_t>(faceCount) * 45 +
                          static_cast<size_t>(materialCount) * 14;
    if (needed > r.Left()) return r.Fail("counts past the end");

    scene->vertices.resize(static_cast<size_t>(vertexCount) * 3);
    for (float& f : scene->vertices)
        if (!r.Float(&f, "vertex")) return false;
    scene->faces.resize(static_cast<size_t>(faceCount));
    for (TSceneFace& face : scene->faces)
    {
        // The lightmap fields stay as zeros, with lightmap -1, until ReadLights fills them.
        face = TSceneFace{};
        face.lightmap = -1;
        for (int32_t& v : face.vertex)
            if (!r.Index(&v, vertexCount, false, "vertex index")) return false;
        for (float& f : face.uv)
            if (!r.Float(&f, "texture coordinate")) return false;
        uint8_t flag;
        int32_t extra;
        // The per-face flag byte and trailing int are read only to move past them; the writer
        // stores zeros there.
        if (!r.Index(&face.material, materialCount, false, "material index") || !r.Byte(&flag, "face") ||
            !r.Int(&extra, "face"))
            return false;
    }
    scene->materials.resize(static_cast<size_t>(materialCount));
    int mapMaterials = 0;
    for (TSceneMaterial& m : scene->materials)
    {
        if (!r.Byte(&m.kind, "material") || !r.Name(&m.name, "material name")) return false;
        const char* n = m.name.c_str();
        // Clearing bit 0x20 folds ASCII lower case onto upper case for the letters tested, so
        // "map", "Map" and "MAP…" all match.
        m.isMap = std::strlen(n) >= 3 && (n[0] & ~0x20) == 'M' && (n[1] & ~0x20) == 'A' && (n[2] & ~0x20) == 'P';
        if (m.isMap && ++mapMaterials > TSceneFiles::MaxMapMaterials) return r.Fail("too many map materials");
    }
    // Face ranges follow all the material names in the file, hence a second pass over the
    // materials.
    for (TSceneMaterial& m : scene->materials)
        if (!r.Range(&m.firstFace, &m.lastFace, faceCount, "material faces")) return false;
    return true;
}

bool ReadLights(TSceneReader& r, TSceneFiles* scene)
{
    int32_t faceCount, lightVertexCount, lightmapCount;
    if (!r.Int(&faceCount, "face count")) return false;
    // The lights file must describe exactly the faces the mesh gave, which is why ReadMesh has to
    // have filled scene->faces first.
    if (faceCount != static_cast<int32_t>(scene->faces.size())) return r.Fail("face count differs from the mesh");
    // Smallest records: a lightmap vertex 1 byte, a lightmap 8, a face 44.
    if (!r.Count(&lightVertexCount, TSceneFiles::MaxVertices, 1, "lightmap vertex count")) return false;
    if (!r.Count(&lightmapCount, TSceneFiles::MaxLightmaps, 8, "lightmap count")) return false;
    // Each lightmap vertex takes at least its flag byte, so the combined minimum is checked before
    // anything is resized.
    if (static_cast<size_t>(lightVertexCount) + static_cast<size_t>(lightmapCount) * 8 +
            static_cast<size_t>(faceCount) * 44 >
        r.Left())
        return r.Fail("counts past the end");
    scene->lightVertexCount = lightVertexCount;
    for (int32_t i = 0; i < lightVertexCount; ++i)
    {
        uint8_t flag;
        if (!r.Byte(&flag, "lightmap vertex")) return false;
        // Only flag 1 carries a position. The position is read to advance the cursor and is not
        // kept; only the count is stored.
        if (flag == 1)
        {
            float p[3];
            for (float& f : p)
                if (!r.Float(&f, "lightmap vertex")) return false;
        }
    }
    scene->lightmaps.resize(static_cast<size_t>(lightmapCount));
    for (TSceneLightmap& l : scene->lightmaps)
        if (!r.Range(&l.firstFace, &l.lastFace, faceCount, "lightmap faces")) return false;
    for (TSceneFace& face : scene->faces)
    {
        for (int32_t& v : face.lightVertex)
            if (!r.Index(&v, lightVertexCount, false, "lightmap vertex index")) return false;
        int32_t extra;
        // A lightmap index of 0 means the face has no lightmap and is stored as -1.
        if (!r.Index(&face.lightmap, lightmapCount, true, "lightmap index")) return false;
        for (float& f : face.lightUV)
            if (!r.Float(&f, "lightmap coordinate")) return false;
        if (!r.Int(&extra, "face")) return false;
    }
    return true;
}

bool ReadAll(const char* path, std::vector<uint8_t>* out)
{
    CFile file;
    if (!file.Open(path)) return false;
    const int size = file.GetSize();
    if (size < 0) return false;
    out->resize(static_cast<size_t>(size));
    // An empty file gives an empty vector and success without calling Read.
    const bool ok = size == 0 || file.Read(out->data(), size) == size;
    file.Close();
    return ok;
}

void PutInt(std::vector<uint8_t>& out, int32_t v)
{
    // Little-endian, matching TSceneReader::Int, so writing and reading back returns the same
    // value.
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& out, float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    PutInt(out, bits);
}
} // namespace

void TSceneFiles::Clear()
{
    vertices.clear();
    faces.clear();
    materials.clear();
    lightmaps.clear();
    lightVertexCount = 0;
}

bool ParseSceneFiles(const char* meshName, const uint8_t* mesh, size_t meshSize, const char* lightsName,
                     const uint8_t* lights, size_t lightsSize, TSceneFiles* scene, CStr* error)
{
    // Cleared first, so a scene left from an earlier read cannot take part in the face-count
    // comparison or survive a failure.
    scene->Clear();
    TSceneReader m{mesh, meshSize};
    if (!ReadMesh(m, scene)) return Refuse(meshName, m.reason, scene, error);
    TSceneReader l{lights, lightsSize};
    if (!ReadLights(l, scene)) return Refuse(lightsName, l.reason, scene, error);
    // On success, the error is emptied rather than left holding an earlier message.
    if (error) *error = "";
    return true;
}

bool ReadSceneFiles(const char* meshFile, const char* lightsFile, TSceneFiles* scene, CStr* error)
{
    std::vector<uint8_t> mesh, lights;
    // Both files are loaded before parsing starts, and the first missing one ends the call.
    for (const char* name : {meshFile, lightsFile})
    {
        if (!ReadAll(name, name == meshFile ? &mesh : &lights))
        {
            scene->Clear();
            if (error) *error = (std::string("File not found: ") + name).c_str();
            return false;
        }
    }
    return ParseSceneFiles(meshFile, mesh.data(), mesh.size(), lightsFile, lights.data(), lights.size(), scene,
                           error);
}

bool ReadSceneColours(const char* file, int32_t faceCount, std::vector<uint8_t>* colours)
{
    colours->clear();
    std::vector<uint8_t> bytes;
    if (!ReadAll(file, &bytes))
    {
        TheLog.Write((std::string("File not found: ") + file).c_str());
        return false;
    }
    // Exactly 12 bytes per face are required; for example, 100 faces need a 1200-byte file.
    if (faceCount < 0 || bytes.size() != static_cast<size_t>(faceCount) * 12)
    {
        TheLog.Write((std::string("Damaged file: ") + file + " (size differs from the faces)").c_str());
        return false;
    }
    // The swap hands over the loaded bytes without copying them.
    colours->swap(bytes);
    return true;
}

std::vector<uint8_t> WriteSceneMesh(const TSceneFiles& scene)
{
    std::vector<uint8_t> out;
    PutInt(out, scene.VertexCount());
    PutInt(out, static_cast<int32_t>(scene.faces.size()));
    PutInt(out, static_cast<int32_t>(scene.materials.size()));
    for (float f : scene.vertices)
        PutFloat(out, f);
    for (const TSceneFace& face : scene.faces)
    {
        for (int32_t v : face.vertex)
            PutInt(out, v + 1);
        for (float f : face.uv)
            PutFloat(out, f);
        PutInt(out, face.material + 1);
        // Zero flag byte and zero trailing int, which ReadMesh reads and drops.
        out.push_back(0);
        PutInt(out, 0);
    }
    for (const TSceneMaterial& m : scene.materials)
    {
        out.push_back(m.kind);
        // The length counts the terminating zero, and the insert copies it too, as Name requires.
        PutInt(out, m.name.Length() + 1);
        out.insert(out.end(), m.name.c_str(), m.name.c_str() + m.name.Length() + 1);
    }
    for (const TSceneMaterial& m : scene.materials)
    {
        PutInt(out, m.firstFace + 1);
        PutInt(out, m.lastFace + 1);
    }
    return out;
}

std::vector<uint8_t> WriteSceneLights(const TSceneFiles& scene, const std::vector<float>& lightPositions)
{
    std::vector<uint8_t> out;
    PutInt(out, static_cast<int32_t>(scene.faces.size()));
    PutInt(out, scene.lightVertexCount);
    PutInt(out, static_cast<int32_t>(scene.lightmaps.size()));
    for (int32_t i = 0; i < scene.lightVertexCount; ++i)
    {
        // Every vertex is flagged 1, so the reader consumes the three floats that follow.
        out.push_back(1);
        for (int k = 0; k < 3; ++k)
        {
            const size_t at = static_cast<size_t>(i) * 3 + static_cast<size_t>(k);
            // Positions beyond the given list are written as 0.0.
            PutFloat(out, at < lightPositions.size() ? lightPositions[at] : 0.0f);
        }
    }
    for (const TSceneLightmap& l : scene.lightmaps)
    {
        PutInt(out, l.firstFace + 1);
        PutInt(out, l.lastFace + 1);
    }
    for (const TSceneFace& face : scene.faces)
    {
        for (int32_t v : face.lightVertex)
            PutInt(out, v + 1);
        // A face without a lightmap (-1) is written as 0, which ReadLights reads back as -1.
        PutInt(out, face.lightmap + 1);
        for (float f : face.lightUV)
            PutFloat(out, f);
        PutInt(out, 0);
    }
    return out;
}
