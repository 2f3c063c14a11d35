// The kit's shared geometry: cooking triangle and convex meshes into the
// kit's stream format (PhysicsKitCooking.md), reading them back into meshes
// for shapes (Bullet's BVH over the triangles, Bullet's convex hull over the
// computed hull), height fields over their 4-byte samples, and the skeletons
// of continuous collision.

#include "PlatformLayers/PhysicsKit/PhysicsKitInternal.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <atomic>
#include <cfloat>

namespace PhysicsKit
{
namespace
{
// The stream format's words: "KTRI" and "KCVX" in the stream's byte order.
const uint32_t kTriangleMeshMagic = 0x4952544Bu;
const uint32_t kConvexMeshMagic = 0x5856434Bu;
const uint32_t kFormatVersion = 1;
// What a stream may describe: Bullet's quantized tree numbers at most 2^21
// triangles; hulls and vertices are bounded alike so that a count read
// from a stream never asks for more than the stream could hold.
const uint32_t kMaxTriangles = 1u << 21;
// Together these limits keep every size handed to Bullet inside an int: 2^21 triangles make
// 6,291,456 indices, and 2^22 vertices of 12 bytes take 50,331,648 bytes.
const uint32_t kMaxVertices = 1u << 22;
const uint32_t kMaxHullVertices = 1u << 16;
// Bullet's convex margin: the hull moves inwards by it (by at most a
// quarter of its thinnest half) and Bullet adds it back.
const float kConvexMargin = 0.04f;
const float kConvexShrinkClamp = 0.25f;
// The margin of a hull that could not be shrunk. Its points stay where they are, so Bullet's
// margin thickens it by this much.
const float kFlatHullMargin = 0.0001f;

// The output is borrowed and never deleted here, so it must stay alive while cooking can still
// report to it.
std::atomic<OutputStream*> s_CookingOutput {nullptr};
std::atomic<bool> s_CookingReady {false};

void CookingError(const char* message)
{
    // Loaded once, so that the test and the call see the same pointer even if CloseCooking clears
    // it in between. With no output the message is dropped.
    if (OutputStream* output = s_CookingOutput.load())
        output->ReportError(kErrorInvalidParameter, message, __FILE__, __LINE__);
}

Vec3 PointAt(const void* points, uint32_t stride, uint32_t index)
{
    float p[3];
    // Copied bytewise because the caller's stride need not keep the floats aligned. The offset is
    // widened first: index 4,000,000 at a stride of 1,200 would overflow 32 bits.
    std::memcpy(p, static_cast<const char*>(points) + size_t(index) * stride, sizeof(p));
    return Vec3 {p[0], p[1], p[2]};
}

// One corner of a triangle, widened to 32 bits whichever width the caller uses. The result is not
// range-checked here; callers compare it with the vertex count before using it.
uint32_t IndexAt(const void* triangles, uint32_t stride, uint32_t triangle, int corner, bool sixteen)
{
    const char* at = static_cast<const char*>(triangles) + size_t(triangle) * stride;
    if (sixteen)
    {
        uint16_t value;
        std::memcpy(&value, at + corner * 2, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, at + corner * 4, 4);
    return value;
}

bool ReadDwordFrom(Stream& stream, uint32_t& value)
{
    return stream.ReadBuffer(&value, sizeof(value));
}

// `count` elements read in blocks, so that a count the stream cannot back
// costs no more memory than the bytes it holds.
template <class T>
bool ReadArray(Stream& stream, KitVector<T>& out, size_t count)
{
    // 10,000 elements arrive as blocks of 4,096, 4,096 and 1,808. The elements are filled as raw
    // bytes, so T must be a plain type. On failure `out` keeps what was sized so far, and the
    // callers drop it.
    const size_t block = 4096;
    out.clear();
    while (out.size() < count)
    {
        const size_t take = std::min(block, count - out.size());
        const size_t at = out.size();
        out.resize(at + take);
        if (!stream.ReadBuffer(out.data() + at, take * sizeof(T)))
            return false;
    }
    return true;
}

// Mass properties of a closed hull at unit density from its faces as a fan
// of tetrahedra about the mean vertex.
void HullMassProperties(const btConvexHullComputer& hull, ConvexMesh::Impl& m)
{
    // The mean vertex lies within the hull, so the tetrahedra of all faces share one sign and the
    // products stay small even for a hull far from the origin. The caller has already refused
    // hulls of fewer than three vertices, so the division has a divisor.
    btVector3 reference(0, 0, 0);
    for (int i = 0; i < hull.vertices.size(); ++i)
        reference += hull.vertices[i];
    reference /= btScalar(hull.vertices.size());
    double volume = 0.0;
    double centre[3] = {0, 0, 0};
    // The second moments sum x_i x_j dV about the reference point.
    double moments[3][3] = {};
    for (int face = 0; face < hull.faces.size(); ++face)
    {
        // A face is named by one of its edges. For corners v0 v1 v2 v3 the first edge is v0-v1,
        // and the walk starts at v1-v2: it yields (v0, v1, v2) and (v0, v2, v3), then stops at
        // v3-v0, whose target is v0 again.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[face]];
        const btVector3 a = hull.vertices[first->getSourceVertex()] - reference;
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        while (edge->getTargetVertex() != first->getSourceVertex())
        {
            const btVector3 b = hull.vertices[edge->getSourceVertex()] - reference;
            const btVector3 c = hull.vertices[edge->getTargetVertex()] - reference;
            // Six times the tetrahedron's signed volume. For the three unit axes det is 1: the
            // volume grows by 1/6, and each centre sum by 1/24, which is the volume times the mean
            // of the four corners, the reference counting as zero.
            const double det = double(a.dot(b.cross(c)));
            volume += det / 6.0;
            for (int k = 0; k < 3; ++k)
                centre[k] += det / 24.0 * (double(a[k]) + b[k] + c[k]);
            // The integral of x_i x_j over the tetrahedron (0, a, b, c).
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    moments[i][j] += det / 120.0 *
                                     (2.0 * (double(a[i]) * a[j] + double(b[i]) * b[j] + double(c[i]) * c[j]) +
                                      double(a[i]) * b[j] + double(b[i]) * a[j] + double(a[i]) * c[j] +
                                      double(c[i]) * a[j] + double(b[i]) * c[j] + double(c[i]) * b[j]);
            edge = edge->getNextEdgeOfFace();
        }
    }
    // The faces' winding decides the sign of every sum alike.
    if (volume < 0.0)
    {
        // The volume, first and second moments are all linear in det, so they must change sign
        // together; turning only the volume would mirror the centre and spoil the inertia.
        volume = -volume;
        for (int i = 0; i < 3; ++i)
        {
            centre[i] = -centre[i];
            for (int j = 0; j < 3; ++j)
                moments[i][j] = -moments[i][j];
        }
    }
    // Written as a negated comparison so that a NaN volume also ends here. A flat hull gets volume
    // 0 and its mean vertex as centre, and unitInertia is not written, so the volume has to be
    // looked at before the inertia is used.
    if (!(volume > 1e-12))
    {
        m.volume = 0.0f;
        m.centre = reference;
        return;
    }
    // The centre of mass relative to the reference point, not yet in the mesh's coordinates.
    const double d[3] = {centre[0] / volume, centre[1] / volume, centre[2] / volume};
    // Moving the second moments from the reference point to the centre of mass subtracts volume *
    // d_i * d_j; dividing by the volume then makes them independent of the hull's mass.
    double covariance[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            covariance[i][j] = (moments[i][j] - volume * d[i] * d[j]) / volume;
    // Inertia is the trace on the diagonal minus the covariance. A cube of side 1 has 1/12 on each
    // diagonal entry and a trace of 1/4, which gives 1/4 - 1/12 = 1/6. The result is per unit of
    // mass and about the centre of mass.
    const double trace = covariance[0][0] + covariance[1][1] + covariance[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.unitInertia[i][j] = btScalar((i == j ? trace : 0.0) - covariance[i][j]);
    m.volume = float(volume);
    m.centre = reference + btVector3(btScalar(d[0]), btScalar(d[1]), btScalar(d[2]));
}

// Takes every entry equal to the pointer out of the list and keeps the order of the rest. The
// object itself is not deleted, and a pointer that is not listed changes nothing.
template <class T>
void Erase(KitVector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

// Descriptors ------------------------------------------------------------------

bool TriangleMeshDesc::IsValid() const
{
    // A triangle is three indices, so its stride must be at least 6 bytes with 16-bit indices and
    // 12 with 32-bit ones. Points need 12 bytes for three floats; larger strides let other data
    // sit between them.
    const uint32_t indexBytes = (flags & kMesh16BitIndices) ? 2u : 4u;
    return numVertices > 0 && numTriangles > 0 && points && triangles && pointStrideBytes >= 12 &&
           triangleStrideBytes >= 3 * indexBytes;
}

// Checks only the layout. Whether the points span a hull is known once CookConvexMesh has computed
// it.
bool ConvexMeshDesc::IsValid() const
{
    return numVertices > 0 && points && pointStrideBytes >= 12;
}

// Two rows and two columns are the least that form a cell. The product is taken in 64 bits because
// 65,536 by 65,536 would wrap to 0 in 32; the limit of 2^26 samples amounts to 256 MiB.
bool HeightFieldDesc::IsValid() const
{
    return rows >= 2 && columns >= 2 && format == kHeightFieldS16TM && sampleStride >= 4 && samples &&
           uint64_t(rows) * columns <= (1ull << 26) && std::isfinite(thickness) && std::isfinite(convexEdgeThreshold);
}

// There is no flag for the index width here: triangles are read as three 32-bit indices, hence the
// fixed 12 bytes.
bool SimpleTriangleMesh::IsValid() const
{
    return numVertices > 0 && numTriangles > 0 && points && triangles && pointStrideBytes >= 12 &&
           triangleStrideBytes >= 12;
}

// Cooking ------------------------------------------------------------------------

bool IsCookingStarted()
{
    return s_CookingReady.load();
}

// Gives code outside this file's unnamed namespace the same route to the cooking output.
void ReportCookingError(const char* message)
{
    CookingError(message);
}

bool InitCooking(OutputStream* output)
{
    // The output is stored before the flag and cleared after it in CloseCooking, so a thread that
    // sees cooking become ready also finds the output in place. Calling this again replaces the
    // output.
    s_CookingOutput.store(output);
    s_CookingReady.store(true);
    return true;
}

void CloseCooking()
{
    s_CookingReady.store(false);
    s_CookingOutput.store(nullptr);
}

// Checks and converts the whole mesh in memory before the first word is stored, so a refused
// descriptor leaves nothing in the stream. The result has packed vertices and 32-bit indices
// whatever the input's strides and index width.
bool CookTriangleMesh(const TriangleMeshDesc& desc, Stream& stream)
{
    // Before InitCooking or after CloseCooking this fails without a message, as the output is only
    // set between the two.
    if (!s_CookingReady.load())
        return false;
    if (!desc.IsValid())
    {
        CookingError("CookTriangleMesh: the descriptor has no vertices, no triangles or strides too small");
        return false;
    }
    if (desc.numVertices > kMaxVertices || desc.numTriangles > kMaxTriangles)
    {
        CookingError("CookTriangleMesh: too many vertices or triangles");
        return false;
    }
    KitVector<Vec3> vertices(desc.numVertices);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        vertices[i] = PointAt(desc.points, desc.pointStrideBytes, i);
        if (!IsFinite(vertices[i]))
        {
            CookingError("CookTriangleMesh: a vertex is not finite");
            return false;
        }
    }
    const bool sixteen = (desc.flags & kMesh16BitIndices) != 0;
    const bool flip = (desc.flags & kMeshFlipNormals) != 0;
    KitVector<uint32_t> indices(size_t(desc.numTriangles) * 3);
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
        for (int corner = 0; corner < 3; ++corner)
        {
            const uint32_t index = IndexAt(desc.triangles, desc.triangleStrideBytes, t, corner, sixteen);
            if (index >= desc.numVertices)
            {
                CookingError("CookTriangleMesh: a triangle names a vertex the mesh does not have");
                return false;
            }
            // A flipped triangle keeps its first corner and swaps the others.
            const int slot = flip && corner > 0 ? 3 - corner : corner;
            // With the flip flag the corners (7, 8, 9) are stored as (7, 9, 8), which reverses the
            // winding and with it the normal.
            indices[size_t(t) * 3 + size_t(slot)] = index;
        }
    stream.StoreDword(kTriangleMeshMagic);
    stream.StoreDword(kFormatVersion);
    // The flags are a record of the input only. The indices that follow are already flipped and
    // widened, so a reader must not apply either flag again.
    stream.StoreDword(desc.flags & (kMeshFlipNormals | kMesh16BitIndices));
    stream.StoreDword(desc.numVertices);
    // SDK::CreateTriangleMesh reads these words in this same order, so both sides and the format
    // version have to change together. For 4 vertices and 2 triangles it takes 28 bytes of header,
    // 48 of vertices and 24 of indices.
    stream.StoreDword(desc.numTriangles);
    stream.StoreFloat(desc.convexEdgeThreshold);
    stream.StoreDword(desc.heightFieldVerticalAxis);
    stream.StoreBuffer(vertices.data(), vertices.size() * sizeof(Vec3));
    stream.StoreBuffer(indices.data(), indices.size() * sizeof(uint32_t));
    return true;
}

bool CookConvexMesh(const ConvexMeshDesc& desc, Stream& stream)
{
    if (!s_CookingReady.load())
        return false;
    if (!desc.IsValid())
    {
        CookingError("CookConvexMesh: the descriptor has no points or a stride too small");
        return false;
    }
    if (desc.numVertices > kMaxVertices)
    {
        CookingError("CookConvexMesh: too many points");
        return false;
    }
    KitVector<float> points(size_t(desc.numVertices) * 3);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        const Vec3 p = PointAt(desc.points, desc.pointStrideBytes, i);
        if (!IsFinite(p))
        {
            CookingError("CookConvexMesh: a point is not finite");
            return false;
        }
        points[size_t(i) * 3] = p.x;
        points[size_t(i) * 3 + 1] = p.y;
        points[size_t(i) * 3 + 2] = p.z;
    }
    btConvexHullComputer hull;
    // No shrinking at cooking time: the stream carries the true hull, and CreateConvexMesh applies
    // the collision margin when it loads it.
    hull.compute(points.data(), int(3 * sizeof(float)), int(desc.numVertices), 0.0f, 0.0f);
    // Points inside the hull are gone by now: the eight corners of a cube and its centre leave
    // eight vertices. Points that all lie on one spot or one line leave fewer than three.
    const uint32_t count = uint32_t(hull.vertices.size());
    if (count < 3 || count > kMaxHullVertices)
    {
        CookingError(count < 3 ? "CookConvexMesh: the points span no area" : "CookConvexMesh: the hull has too many vertices");
        return false;
    }
    // Only the vertices are stored, not the faces; CreateConvexMesh computes the hull again to get
    // them.
    stream.StoreDword(kConvexMeshMagic);
    stream.StoreDword(kFormatVersion);
    stream.StoreDword(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const btVector3& v = hull.vertices[int(i)];
        stream.StoreFloat(v.x()).StoreFloat(v.y()).StoreFloat(v.z());
    }
    return true;
}

// Meshes from streams -----------------------------------------------------------

TriangleMesh* SDK::CreateTriangleMesh(Stream& stream)
{
    // A stream is checked as strictly as a descriptor, and nothing is allocated for the mesh until
    // all checks have passed. A refusal does not rewind the stream.
    uint32_t magic = 0, version = 0, flags = 0, vertexCount = 0, triangleCount = 0, axis = 0;
    float edgeThreshold = 0.0f;
    if (!ReadDwordFrom(stream, magic) || !ReadDwordFrom(stream, version) || magic != kTriangleMeshMagic ||
        version != kFormatVersion)
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createTriangleMesh: the stream holds no cooked triangle mesh");
        return nullptr;
    }
    // The counts are checked before any array is sized from them. The threshold and the axis are
    // not kept in the mesh but must be read, since the vertices start right after them.
    if (!ReadDwordFrom(stream, flags) || !ReadDwordFrom(stream, vertexCount) || !ReadDwordFrom(stream, triangleCount) ||
        !stream.ReadBuffer(&edgeThreshold, sizeof(edgeThreshold)) || !ReadDwordFrom(stream, axis) ||
        vertexCount == 0 || vertexCount > kMaxVertices || triangleCount == 0 || triangleCount > kMaxTriangles)
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createTriangleMesh: the cooked mesh's counts are out of range");
        return nullptr;
    }
    KitVector<Vec3> vertices;
    KitVector<uint32_t> triangles;
    if (!ReadArray(stream, vertices, vertexCount) || !ReadArray(stream, triangles, size_t(triangleCount) * 3))
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createTriangleMesh: the stream ends inside the cooked mesh");
        return nullptr;
    }
    for (const Vec3& v : vertices)
        if (!IsFinite(v))
        {
            KIT_ERROR(kErrorInvalidParameter, "SDK::createTriangleMesh: a cooked vertex is not finite");
            return nullptr;
        }
    // Bullet looks vertices up by these indices without checking them, so an index past the end
    // has to be stopped here.
    for (uint32_t index : triangles)
        if (index >= vertexCount)
        {
            KIT_ERROR(kErrorInvalidParameter, "SDK::createTriangleMesh: a cooked triangle names a missing vertex");
            return nullptr;
        }
    TriangleMesh* mesh = KitNew<TriangleMesh>();
    TriangleMesh::Impl* m = KitNew<TriangleMesh::Impl>();
    mesh->m_Impl = m;
    // The arrays move into the Impl before their addresses are taken below. Bullet's vertex array
    // keeps those addresses and copies nothing, so neither array may be resized or replaced while
    // the BVH shape exists.
    m->vertices.swap(vertices);
    m->triangles.swap(triangles);
    m->flags = flags;
    // Bullet reads the vertices in place as btScalar, so a build with double-precision scalars has
    // to fail here rather than misread them.
    static_assert(sizeof(Vec3) == 3 * sizeof(btScalar), "vertices are packed floats");
    m->array = new btTriangleIndexVertexArray(int(triangleCount), reinterpret_cast<int*>(m->triangles.data()),
                                              int(3 * sizeof(uint32_t)), int(vertexCount),
                                              reinterpret_cast<btScalar*>(m->vertices.data()), int(sizeof(Vec3)));
    // The two flags ask for the quantized tree, the source of the triangle limit, and for building
    // it now.
    m->bvh = new btBvhTriangleMeshShape(m->array, true, true);
    // Listing the mesh hands it to the SDK: ReleaseTriangleMesh accepts only listed meshes, and
    // KitAccess::ReleaseGeometry deletes those still listed at the end.
    m_Impl->triangleMeshes.push_back(mesh);
    return mesh;
}

ConvexMesh* SDK::CreateConvexMesh(Stream& stream)
{
    uint32_t magic = 0, version = 0, count = 0;
    if (!ReadDwordFrom(stream, magic) || !ReadDwordFrom(stream, version) || magic != kConvexMeshMagic ||
        version != kFormatVersion)
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createConvexMesh: the stream holds no cooked convex mesh");
        return nullptr;
    }
    if (!ReadDwordFrom(stream, count) || count < 3 || count > kMaxHullVertices)
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createConvexMesh: the cooked hull's vertex count is out of range");
        return nullptr;
    }
    KitVector<Vec3> vertices;
    if (!ReadArray(stream, vertices, count))
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createConvexMesh: the stream ends inside the cooked hull");
        return nullptr;
    }
    for (const Vec3& v : vertices)
        if (!IsFinite(v))
        {
            KIT_ERROR(kErrorInvalidParameter, "SDK::createConvexMesh: a cooked vertex is not finite");
            return nullptr;
        }
    // Still used after the vertices are swapped into the Impl below, which relies on swap
    // exchanging the buffers and leaving the elements where they are.
    const float* coordinates = reinterpret_cast<const float*>(vertices.data());
    btConvexHullComputer hull;
    // This first hull is unshrunk. It supplies the faces for the mass properties and stands in
    // when the shrunk hull cannot be used.
    hull.compute(coordinates, int(sizeof(Vec3)), int(count), 0.0f, 0.0f);
    if (hull.vertices.size() < 3)
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createConvexMesh: the cooked points span no area");
        return nullptr;
    }
    ConvexMesh* mesh = KitNew<ConvexMesh>();
    ConvexMesh::Impl* m = KitNew<ConvexMesh::Impl>();
    mesh->m_Impl = m;
    // Taken from the true hull, since the shrunk one would give too small a volume.
    HullMassProperties(hull, *m);
    m->vertices.swap(vertices);
    btConvexHullComputer shrunk;
    // A cube with half-width 1 moves in by the full 0.04. One with half-width 0.1 is held to 0.25
    // * 0.1 = 0.025, so its faces end at 0.075 and a margin of 0.025 brings them back to 0.1.
    const btScalar shrink = shrunk.compute(coordinates, int(sizeof(Vec3)), int(count), kConvexMargin, kConvexShrinkClamp);
    // Bullet returns how far the faces really moved. For a flat hull that is not above zero, and
    // the unshrunk points are used instead.
    const btConvexHullComputer& used = shrink > 0.0f ? shrunk : hull;
    for (int i = 0; i < used.vertices.size(); ++i)
        m->bulletPoints.push_back(used.vertices[i]);
    // The margin must equal the distance actually moved, not the one asked for, or the collision
    // surface would no longer match the mesh.
    m->margin = shrink > 0.0f ? float(shrink) : kFlatHullMargin;
    m_Impl->convexMeshes.push_back(mesh);
    return mesh;
}

// Height fields --------------------------------------------------------------------

namespace
{
// Expects a descriptor that passed IsValid. The samples are copied out of the caller's stride into
// a tight array, so the descriptor's memory is not needed afterwards.
bool FillSamples(HeightField::Impl& f, const HeightFieldDesc& desc)
{
    f.rows = desc.rows;
    f.columns = desc.columns;
    f.samples.resize(size_t(desc.rows) * desc.columns);
    for (size_t i = 0; i < f.samples.size(); ++i)
        std::memcpy(&f.samples[i], static_cast<const char*>(desc.samples) + i * desc.sampleStride, 4);
    f.thickness = desc.thickness;
    f.convexEdgeThreshold = desc.convexEdgeThreshold;
    f.flags = desc.flags;
    return true;
}
} // namespace

HeightField* SDK::CreateHeightField(const HeightFieldDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createHeightField: the descriptor is invalid");
        return nullptr;
    }
    HeightField* field = KitNew<HeightField>();
    field->m_Impl = KitNew<HeightField::Impl>();
    FillSamples(*field->m_Impl, desc);
    m_Impl->heightFields.push_back(field);
    return field;
}

uint32_t HeightField::GetRows() const
{
    return m_Impl->rows;
}

uint32_t HeightField::GetColumns() const
{
    return m_Impl->columns;
}

// Outside the field this returns 0, which is also a possible sample, so the result alone does not
// tell the two apart.
uint32_t HeightField::GetSample(uint32_t row, uint32_t column) const
{
    if (row >= m_Impl->rows || column >= m_Impl->columns)
        return 0;
    return m_Impl->Sample(row, column);
}

// An invalid descriptor leaves the field and its shapes as they were.
bool HeightField::LoadFromDesc(const HeightFieldDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "HeightField::loadFromDesc: the descriptor is invalid");
        return false;
    }
    FillSamples(*m_Impl, desc);
    // The shapes' Bullet shapes know the field's size: made again.
    const KitVector<Shape*> users = m_Impl->users;
    // The loop runs over a copy of the users, so it stays valid if remaking a shape unlinks it and
    // links it again.
    for (Shape* shape : users)
        KitAccess::RemakeShape(*shape);
    return true;
}

bool HeightField::ModifySamples(uint32_t startRow, uint32_t startColumn, uint32_t rows, uint32_t columns,
                                uint32_t rowStrideBytes, const void* samples)
{
    Impl& f = *m_Impl;
    // The sums are taken in 64 bits so that a start near 2^32 cannot wrap round and pass. In a
    // field 5 columns wide, a block starting at row 2, column 1 writes its second row from sample
    // (2 + 1) * 5 + 1 = 16.
    if (!samples || uint64_t(startRow) + rows > f.rows || uint64_t(startColumn) + columns > f.columns ||
        uint64_t(rowStrideBytes) < uint64_t(columns) * 4)
    {
        KIT_ERROR(kErrorInvalidParameter, "HeightField::modifySamples: the block leaves the field");
        return false;
    }
    // Rewritten where they are: the shapes read the samples as they collide.
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(&f.samples[size_t(startRow + r) * f.columns + startColumn],
                    static_cast<const char*>(samples) + size_t(r) * rowStrideBytes, size_t(columns) * 4);
    return true;
}

int HeightField::GetReferenceCount() const
{
    return int(m_Impl->users.size());
}

// The Bullet shape of a height field ----------------------------------------------

namespace
{
// Bullet's constructor wants a pointer to height data. The heights really come from
// getRawHeightFieldValue, which never reads this value.
const short kNoRawHeights = 0;

// The height is the low 16 bits taken as signed: 0xFFFE is -2 and 0x8000 is -32768. The cast
// through int16_t does the sign extension.
float SampleHeight(uint32_t sample)
{
    return float(int16_t(uint16_t(sample & 0xFFFFu)));
}
} // namespace

// Keeps a pointer to the field's Impl, which therefore has to outlive the shape. Bullet fixes rows
// and columns here, which is why LoadFromDesc remakes the shapes. With a height scale of 0.01 the
// bounds run from -327.68 to 327.67.
KitHeightFieldShape::KitHeightFieldShape(const HeightField::Impl& field, float heightScale, uint16_t highBits,
                                         uint16_t holeMaterial)
    // Bounds over every height a sample can hold, so that blocks rewritten in
    // place never leave them.
    : btHeightfieldTerrainShape(int(field.rows), int(field.columns), &kNoRawHeights, 1.0f, -32768.0f * heightScale,
                                32767.0f * heightScale, 1, true),
      m_Field(&field), m_SampleHeightScale(heightScale), m_HighBits(highBits), m_HoleMaterial(holeMaterial)
{
}

// Bullet's x runs along the rows, its y along the columns.
btScalar KitHeightFieldShape::getRawHeightFieldValue(int x, int y) const
{
    // The scale is applied here because the base class was given a height scale of 1.
    return SampleHeight(m_Field->Sample(uint32_t(x), uint32_t(y))) * m_SampleHeightScale;
}

uint16_t KitHeightFieldShape::TriangleMaterial(int part, int index) const
{
    // Bullet's part holds the row and which of the cell's two triangles is meant, and its index
    // the column. Part 7 with index 4 is row 3, column 4, second triangle.
    const uint32_t row = uint32_t(part / 2), column = uint32_t(index);
    // The last row and column start no cell, so a field of 5 rows has cells in rows 0 to 3.
    // Anything outside gets material 0.
    if (part < 0 || index < 0 || row + 1 >= m_Field->rows || column + 1 >= m_Field->columns)
        return 0;
    const uint32_t sample = m_Field->Sample(row, column);
    // Each triangle of the cell has 7 bits of its own: bits 16 to 22 for the even part, bits 24 to
    // 30 for the odd one.
    const uint32_t low = (part & 1) ? (sample >> 24) & 0x7Fu : (sample >> 16) & 0x7Fu;
    // The shape supplies the bits above the sample's seven: high bits 3 with low bits 5 give 3 *
    // 128 + 5 = 389.
    return uint16_t((uint32_t(m_HighBits) << 7) | low);
}

bool KitHeightFieldShape::IsHole(int part, int index) const
{
    // Hole material 0 means the shape has no holes. Without that test, triangles of material 0
    // would all count as holes.
    return m_HoleMaterial != 0 && TriangleMaterial(part, index) == m_HoleMaterial;
}

btVector3 KitHeightFieldShape::SampleOrigin() const
{
    return btVector3(-0.5f * m_width * m_localScaling.x(), -m_localOrigin.y(), -0.5f * m_length * m_localScaling.z());
}

void KitHeightFieldShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                              const btVector3& aabbMax) const
{
    // Without holes the caller's callback goes straight to Bullet, which saves a material lookup
    // for each triangle.
    if (m_HoleMaterial == 0)
    {
        btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
        return;
    }
    struct HoleFilter : btTriangleCallback
    {
        const KitHeightFieldShape* shape;
        btTriangleCallback* inner;
        void processTriangle(btVector3* triangle, int part, int index) override
        {
            // Part and index are passed on unchanged, so the inner callback can still find the
            // triangle's material with them.
            if (!shape->IsHole(part, index))
                inner->processTriangle(triangle, part, index);
        }
    } filter;
    // The filter lives on the stack, which is enough because Bullet calls it only during the call
    // below.
    filter.shape = this;
    filter.inner = callback;
    btHeightfieldTerrainShape::processAllTriangles(&filter, aabbMin, aabbMax);
}

// Continuous-collision skeletons ---------------------------------------------------

CCDSkeleton* SDK::CreateCCDSkeleton(const SimpleTriangleMesh& mesh)
{
    if (!mesh.IsValid() || mesh.numVertices > kMaxVertices || mesh.numTriangles > kMaxTriangles)
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createCCDSkeleton: the mesh is invalid");
        return nullptr;
    }
    KitVector<Vec3> points(mesh.numVertices);
    for (uint32_t i = 0; i < mesh.numVertices; ++i)
    {
        points[i] = PointAt(mesh.points, mesh.pointStrideBytes, i);
        if (!IsFinite(points[i]))
        {
            KIT_ERROR(kErrorInvalidParameter, "SDK::createCCDSkeleton: a point is not finite");
            return nullptr;
        }
    }
    KitVector<uint32_t> triangles(size_t(mesh.numTriangles) * 3);
    // FLT_MAX stands for no triangle measured yet. The radius ends as the smallest distance from
    // the origin to any triangle's plane: a box around the origin with half-widths 1, 2 and 3
    // gives 1.
    float radius = FLT_MAX;
    for (uint32_t t = 0; t < mesh.numTriangles; ++t)
    {
        for (int corner = 0; corner < 3; ++corner)
        {
            const uint32_t index = IndexAt(mesh.triangles, mesh.triangleStrideBytes, t, corner, false);
            if (index >= mesh.numVertices)
            {
                KIT_ERROR(kErrorInvalidParameter, "SDK::createCCDSkeleton: a triangle names a missing point");
                return nullptr;
            }
            triangles[size_t(t) * 3 + size_t(corner)] = index;
        }
        // All three indices have been checked by the loop above, so the points can be looked up.
        const btVector3 a = ToBt(points[triangles[size_t(t) * 3]]);
        const btVector3 b = ToBt(points[triangles[size_t(t) * 3 + 1]]);
        const btVector3 c = ToBt(points[triangles[size_t(t) * 3 + 2]]);
        const btVector3 normal = (b - a).cross(c - a);
        const float length = normal.length();
        // A triangle without area has no usable normal; dividing by its length would yield a
        // meaningless distance, so it stays in the skeleton but does not affect the radius.
        if (length > 1e-12f)
            radius = std::min(radius, std::fabs(normal.dot(a)) / length);
    }
    CCDSkeleton* skeleton = KitNew<CCDSkeleton>();
    skeleton->m_Impl = KitNew<CCDSkeleton::Impl>();
    skeleton->m_Impl->points.swap(points);
    skeleton->m_Impl->triangles.swap(triangles);
    // If no triangle had an area, the radius becomes 0 instead of the huge starting value.
    skeleton->m_Impl->radius = radius == FLT_MAX ? 0.0f : radius;
    m_Impl->skeletons.push_back(skeleton);
    return skeleton;
}

int CCDSkeleton::GetReferenceCount() const
{
    return int(m_Impl->users.size());
}

// Meshes' accessors and releases ---------------------------------------------------

uint32_t TriangleMesh::GetVertexCount() const
{
    return uint32_t(m_Impl->vertices.size());
}
uint32_t TriangleMesh::GetTriangleCount() const
{
    return uint32_t(m_Impl->triangles.size() / 3);
}
const Vec3* TriangleMesh::GetVertices() const
{
    // Points into the mesh's own storage, so it must not be used after the mesh is released.
    return m_Impl->vertices.data();
}
const uint32_t* TriangleMesh::GetTriangles() const
{
    // Three indices per triangle, in the winding the cooked stream gave them.
    return m_Impl->triangles.data();
}
int TriangleMesh::GetReferenceCount() const
{
    return int(m_Impl->users.size());
}
uint32_t ConvexMesh::GetVertexCount() const
{
    return uint32_t(m_Impl->vertices.size());
}
const Vec3* ConvexMesh::GetVertices() const
{
    // The hull's vertices as cooked, not the inward-moved points that Bullet collides with.
    return m_Impl->vertices.data();
}
int ConvexMesh::GetReferenceCount() const
{
    return int(m_Impl->users.size());
}

namespace
{
void DeleteTriangleMesh(TriangleMesh* mesh)
{
    // Deleted from user to used: the BVH shape refers to the array, and the array to the vectors
    // inside the Impl.
    delete mesh->m_Impl->bvh;
    delete mesh->m_Impl->array;
    KitDelete(mesh->m_Impl);
    KitDelete(mesh);
}
void DeleteConvexMesh(ConvexMesh* mesh)
{
    KitDelete(mesh->m_Impl);
    KitDelete(mesh);
}
void DeleteHeightField(HeightField* field)
{
    KitDelete(field->m_Impl);
    KitDelete(field);
}
void DeleteSkeleton(CCDSkeleton* skeleton)
{
    KitDelete(skeleton->m_Impl);
    KitDelete(skeleton);
}

// The common test before a release. Both refusals share one message, and the error code tells them
// apart: invalid parameter for an object not in the list, invalid operation for one still in use.
template <class T>
bool ReleasableBy(const KitVector<T*>& list, T& item, const char* refusal)
{
    // The search compares addresses only and comes first, so the object's Impl is not read until
    // the SDK is known to own it.
    if (std::find(list.begin(), list.end(), &item) == list.end())
    {
        KIT_ERROR(kErrorInvalidParameter, refusal);
        return false;
    }
    if (!item.m_Impl->users.empty())
    {
        KIT_ERROR(kErrorInvalidOperation, refusal);
        return false;
    }
    return true;
}
} // namespace

void SDK::ReleaseTriangleMesh(TriangleMesh& mesh)
{
    if (!ReleasableBy(m_Impl->triangleMeshes, mesh, "SDK::releaseTriangleMesh: not this SDK's, or a shape uses it"))
        return;
    // Unlisted before it is deleted, so the SDK's list does not hold a dangling pointer.
    Erase(m_Impl->triangleMeshes, &mesh);
    DeleteTriangleMesh(&mesh);
}

void SDK::ReleaseConvexMesh(ConvexMesh& mesh)
{
    if (!ReleasableBy(m_Impl->convexMeshes, mesh, "SDK::releaseConvexMesh: not this SDK's, or a shape uses it"))
        return;
    Erase(m_Impl->convexMeshes, &mesh);
    DeleteConvexMesh(&mesh);
}

void SDK::ReleaseHeightField(HeightField& field)
{
    if (!ReleasableBy(m_Impl->heightFields, field, "SDK::releaseHeightField: not this SDK's, or a shape uses it"))
        return;
    Erase(m_Impl->heightFields, &field);
    DeleteHeightField(&field);
}

void SDK::ReleaseCCDSkeleton(CCDSkeleton& skeleton)
{
    if (!ReleasableBy(m_Impl->skeletons, skeleton, "SDK::releaseCCDSkeleton: not this SDK's, or a shape uses it"))
        return;
    Erase(m_Impl->skeletons, &skeleton);
    DeleteSkeleton(&skeleton);
}

int SDK::GetTriangleMeshCount() const
{
    return int(m_Impl->triangleMeshes.size());
}
int SDK::GetConvexMeshCount() const
{
    return int(m_Impl->convexMeshes.size());
}
int SDK::GetHeightFieldCount() const
{
    return int(m_Impl->heightFields.size());
}

// Deletes everything still listed without looking at the users. The shapes must be gone or
// unlinked before this, since Unlink reaches into the geometry's Impl.
void KitAccess::ReleaseGeometry(SDK& sdk)
{
    SDK::Impl& s = *sdk.m_Impl;
    for (TriangleMesh* mesh : s.triangleMeshes)
        DeleteTriangleMesh(mesh);
    for (ConvexMesh* mesh : s.convexMeshes)
        DeleteConvexMesh(mesh);
    for (HeightField* field : s.heightFields)
        DeleteHeightField(field);
    for (CCDSkeleton* skeleton : s.skeletons)
        DeleteSkeleton(skeleton);
    // With the lists emptied, a second call finds nothing to delete.
    s.triangleMeshes.clear();
    s.convexMeshes.clear();
    s.heightFields.clear();
    s.skeletons.clear();
}

// A shape's uses of the geometry -----------------------------------------------------

void Shape::Impl::Link()
{
    // Each entry in a users list blocks the release of that geometry, and for a height field also
    // names a shape to remake. Link once per use: a second call would count the shape twice.
    if (convexMesh)
        KitAccess::Of(*convexMesh).users.push_back(self);
    if (triangleMesh)
        KitAccess::Of(*triangleMesh).users.push_back(self);
    if (heightField)
        KitAccess::Of(*heightField).users.push_back(self);
    if (ccdSkeleton)
        KitAccess::Of(*ccdSkeleton).users.push_back(self);
}

void Shape::Impl::Unlink()
{
    // Has to run while the geometry pointers are still those given to Link; otherwise the old
    // geometry would keep a stale shape pointer and could not be released.
    if (convexMesh)
        Erase(KitAccess::Of(*convexMesh).users, self);
    if (triangleMesh)
        Erase(KitAccess::Of(*triangleMesh).users, self);
    if (heightField)
        Erase(KitAccess::Of(*heightField).users, self);
    if (ccdSkeleton)
        Erase(KitAccess::Of(*ccdSkeleton).users, self);
}
} // namespace PhysicsKit
