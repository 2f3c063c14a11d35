/*
 * Places newly emitted particles on a shape and turns their velocity along it. Start picks the
 * shape once, draws a point and a direction per particle from the module's own random generator,
 * and hands both to ApplySample, which offsets the position and re-aims the speed already set.
 * Mesh shapes draw from a cache of vertices and area-sorted triangles that AwakeFromLoad builds
 * from the resolved mesh, so it must run before particles are started. GetBounds describes the
 * same shapes as boxes and direction ranges, so a change to a shape in Start needs its counterpart
 * there.
 */
#include "Runtime/Particles/ShapeModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// NaN fails the first comparison and so becomes low; testing v < low first would let it through.
inline float ClampShapeValue(float v, float low, float high)
{
    return v >= low ? (v > high ? high : v) : low;
}
inline float ShapeAtLeast(float v, float low)
{
    return v >= low ? v : low;
}

const Vector3f kUnitZ(0.0f, 0.0f, 1.0f);

// Element i of a present channel as up to three floats (the rest 0).
Vector3f ReadChannelVector(const VertexData& data, int channel, const StridedData& begin, uint32_t i)
{
    const ChannelInfo& info = data.GetChannel(channel);
    // Four slots because the component count is capped at 4, not 3: a fourth component is read and
    // then dropped, while missing ones stay 0.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ReadVertexComponents(info.format, begin.At(i), std::min<int>(info.dimension, 4), values);
    return Vector3f(values[0], values[1], values[2]);
}

// The component-wise product, its corners ordered again (a mirrored scale
// swaps them).
void ScaleBox(Vector3f& low, Vector3f& high, const Vector3f& scale)
{
    // On one axis, low -1 and high 2 under scale -3 give 3 and -6, which the min and max turn back
    // into -6 and 3.
    const Vector3f a = Scale(low, scale), b = Scale(high, scale);
    low = MinVector3f(a, b);
    high = MaxVector3f(a, b);
}

inline void Encapsulate(Vector3f& min, Vector3f& max, const Vector3f& p)
{
    min = MinVector3f(min, p);
    max = MaxVector3f(max, p);
}
} // namespace

// Brings settings into the ranges the rest of the module counts on: a type the switches know, a
// positive radius, and lengths and box sizes that are not negative.
void ShapeModule::CheckConsistency()
{
    m_Type = m_Type < 0 ? 0 : (m_Type > kTypeCount - 1 ? kTypeCount - 1 : m_Type);
    m_Radius = ShapeAtLeast(m_Radius, 0.01f);
    // Up to 90 degrees the cone's cosine does not drop below zero (rounding aside), which is why
    // GetBounds can use 0 as the cone's lowest z direction.
    m_Angle = ClampShapeValue(m_Angle, 0.0f, 90.0f);
    m_Length = ShapeAtLeast(m_Length, 0.0f);
    m_BoxX = ShapeAtLeast(m_BoxX, 0.0f);
    m_BoxY = ShapeAtLeast(m_BoxY, 0.0f);
    m_BoxZ = ShapeAtLeast(m_BoxZ, 0.0f);
    m_PlacementMode = m_PlacementMode < 0 ? 0 : (m_PlacementMode > 2 ? 2 : m_PlacementMode);
}

// Stores the sizes as given; the floor of 0 is applied by CheckConsistency.
void ShapeModule::SetBoxSize(const Vector3f& size)
{
    m_BoxX = size.x;
    m_BoxY = size.y;
    m_BoxZ = size.z;
}

// --- The mesh cache ------------------------------------------------------------------------------

void ShapeModule::AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState)
{
    // The node leaves its present list before it gets a new user and joins the new mesh's list, so
    // a repeated load does not leave it registered with the former mesh.
    m_MeshUser.RemoveFromList();
    m_MeshUser.SetUser(system);
    m_MeshPointer = m_Mesh.Resolve();
    if (m_MeshPointer && system)
        m_MeshPointer->AddObjectUser(m_MeshUser);
    // Needs m_MeshPointer from the lines above; with a null mesh it just empties the cache.
    BuildMeshCache();
    SeedFromState(roState);
}

// Leaves the cached vertices and triangles in place. Start and GetBounds test the pointer first,
// so the old data is not used until AwakeFromLoad rebuilds it.
void ShapeModule::ForgetMesh()
{
    m_MeshPointer = nullptr;
    m_MeshUser.RemoveFromList();
}

void ShapeModule::ClearMeshCache()
{
    m_Vertices.clear();
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    m_MeshMin = m_MeshMax = Vector3f::zero;
}

// Clears first, so each early return below leaves an empty cache, which Start treats as nothing to
// place.
void ShapeModule::BuildMeshCache()
{
    ClearMeshCache();
    const Mesh* mesh = m_MeshPointer;
    if (!mesh || mesh->GetSubMeshCount() < 1)
        return;
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    if (subMesh.topology != kTopologyTriangles && subMesh.topology != kTopologyTriangleStrip)
        return;
    const VertexData& data = mesh->GetVertexData();
    const StridedData positions = mesh->GetVertexBegin();
    const uint32_t vertexCount = mesh->GetVertexCount();
    const uint16_t* stored = mesh->GetSubMeshIndexPointer(0);
    if (!positions.pointer || vertexCount == 0 || !stored)
        return;

    // Only whole indices inside the buffer count (stored ranges are not
    // trusted), and only triangles whose three vertices exist.
    const size_t available = (mesh->GetIndexBuffer().size() - subMesh.firstByte) / 2;
    const size_t indexCount = std::min<size_t>(subMesh.indexCount, available);
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    if (subMesh.topology == kTopologyTriangleStrip)
        AppendStripAsTriangleList(stored, indexCount, triangles);
    else
        triangles.assign(stored, stored + indexCount / 3 * 3);
    // Compacts the list in place. kept never passes t, so a write cannot overtake a triangle still
    // to be read. With three triangles and a bad second one, entries 6 to 8 move to 3 to 5 and
    // kept ends at 6; what lies beyond is stale and must not be read.
    size_t kept = 0;
    for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
    {
        if (triangles[t] >= vertexCount || triangles[t + 1] >= vertexCount || triangles[t + 2] >= vertexCount)
            continue;
        for (int k = 0; k < 3; ++k)
            triangles[kept + size_t(k)] = triangles[t + size_t(k)];
        kept += 3;
    }
    // Without a usable triangle the vertices are not cached either, so vertex placement also
    // yields nothing.
    if (kept == 0)
        return;

    // All of the mesh's vertices are copied, not just those the triangles use, so the stored
    // indices stay valid without remapping. Vertex placement can therefore also pick vertices
    // outside submesh 0. The memory starts uninitialized: the loop must write each field.
    m_Vertices.resize_uninitialized(vertexCount);
    const StridedData normals = mesh->GetNormalBegin();
    const StridedData colors = mesh->GetColorBegin();
    // Only the packed four-byte colour format is copied; absent or differently stored colours stay
    // opaque white.
    const bool byteColors = colors.pointer && data.GetChannel(kChannelColor).format == kChannelFormatColor;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        ShapeMeshVertex& vertex = m_Vertices[i];
        vertex.position = ReadChannelVector(data, kChannelVertex, positions, i);
        vertex.normal = normals.pointer ? ReadChannelVector(data, kChannelNormal, normals, i) : Vector3f::zero;
        vertex.color = PackedColorRGBA(255, 255, 255, 255);
        if (byteColors)
        {
            std::memcpy(&vertex.color, colors.At(i), 4);
            // Swizzled colours hold red and blue exchanged; swapping here lets the sampling code
            // ignore how the mesh stores them.
            if (mesh->GetVertexColorsSwizzled())
                std::swap(vertex.color.r, vertex.color.b);
        }
    }

    const size_t count = kept / 3;
    m_Triangles.resize_uninitialized(count);
    m_TotalArea = TriangleAreaTable(count, m_Triangles.data(), reinterpret_cast<const uint8_t*>(&m_Vertices[0].position),
                                    sizeof(ShapeMeshVertex), triangles.data());
    // Largest first, so that PickMeshTriangle's linear scan ends early: areas 1, 2, 5 cost 2.5
    // steps on average in that order, but 1.5 as 5, 2, 1. Each record carries its own indices, so
    // reordering breaks no link, and the stable sort keeps mesh order among equal areas.
    std::stable_sort(m_Triangles.begin(), m_Triangles.end(),
                     [](const ShapeMeshTriangle& a, const ShapeMeshTriangle& b) { return a.area > b.area; });
    // These are the bounds of the whole mesh, not of submesh 0 alone.
    m_MeshMin = mesh->GetBounds().GetMin();
    m_MeshMax = mesh->GetBounds().GetMax();
}

// Fills one record per triangle and returns the summed area. The caller must supply three indices
// per triangle, each naming an existing position; BuildMeshCache has filtered them by then. The
// area is half the cross product's length: perpendicular sides of 3 and 4 give 12 / 2 = 6.
float TriangleAreaTable(size_t triangleCount, ShapeMeshTriangle* out, const uint8_t* positions, size_t stride,
                        const uint16_t* indices)
{
    const auto at = [positions, stride](uint16_t i) {
        Vector3f p;
        // Copying bytes lets positions sit at any stride inside a larger record, whatever their
        // alignment.
        std::memcpy(&p, positions + size_t(i) * stride, sizeof(Vector3f));
        return p;
    };
    float total = 0.0f;
    for (size_t t = 0; t < triangleCount; ++t)
    {
        const uint16_t* triangle = indices + 3 * t;
        const Vector3f p0 = at(triangle[0]), p1 = at(triangle[1]), p2 = at(triangle[2]);
        ShapeMeshTriangle& record = out[t];
        record.area = Magnitude(Cross(p1 - p0, p2 - p0)) * 0.5f;
        record.index[0] = triangle[0];
        record.index[1] = triangle[1];
        record.index[2] = triangle[2];
        total += record.area;
    }
    return total;
}

// --- Sampling ------------------------------------------------------------------------------------

ShapeMeshVertex SampleMeshVertex(const ShapeMeshVertex* vertices, size_t vertexCount, XorshiftRandom& random)
{
    // Requires at least one vertex, which Start checks. Each vertex is meant to be equally likely
    // whatever the size of its triangles, so densely tessellated parts receive more particles.
    return vertices[size_t(random.RangeInt(0, int(vertexCount)))];
}

// Chooses a triangle with a probability proportional to its area by walking the running sum until
// it reaches a random x. For areas 5, 2, 1 and x = 6 the sums are 5, then 7, so index 1 is
// returned. totalArea must be the sum of these same records.
size_t PickMeshTriangle(const ShapeMeshTriangle* triangles, size_t count, float totalArea, XorshiftRandom& random)
{
    const float x = random.Range(0.0f, totalArea);
    float sum = 0.0f;
    for (size_t t = 0; t < count; ++t)
    {
        sum += triangles[t].area;
        if (sum >= x)
            return t;
    }
    // Reached when rounding leaves the sum just short of x: the total was added up before sorting,
    // in another order. Index 0 is then the largest triangle.
    return 0;
}

ShapeMeshVertex SampleMeshTriangle(const ShapeMeshVertex* vertices, const ShapeMeshTriangle* triangles, size_t count,
                                   float totalArea, XorshiftRandom& random, bool onEdge)
{
    const ShapeMeshTriangle& triangle = triangles[PickMeshTriangle(triangles, count, totalArea, random)];
    // The triangle is drawn before the point within it; swapping the two would change the results
    // for a given seed. The weights blend position, normal and colour alike.
    const Vector3f w = onEdge ? RandomPointOnTriangleEdge(random) : RandomBarycentric(random);
    const ShapeMeshVertex& a = vertices[triangle.index[0]];
    const ShapeMeshVertex& b = vertices[triangle.index[1]];
    const ShapeMeshVertex& c = vertices[triangle.index[2]];
    ShapeMeshVertex sample;
    sample.position = a.position * w.x + b.position * w.y + c.position * w.z;
    // The blended normal is generally shorter than 1; ApplySample normalizes it.
    sample.normal = a.normal * w.x + b.normal * w.y + c.normal * w.z;
    const auto channel = [&w](uint8_t x, uint8_t y, uint8_t z) {
        return NormalizedFloatToByte(w.x * (x / 255.0f) + w.y * (y / 255.0f) + w.z * (z / 255.0f));
    };
    sample.color = PackedColorRGBA(channel(a.color.r, b.color.r, c.color.r), channel(a.color.g, b.color.g, c.color.g),
                                   channel(a.color.b, b.color.b, c.color.b), channel(a.color.a, b.color.a, c.color.a));
    return sample;
}

// --- Placing the particles -----------------------------------------------------------------------

namespace
{
// The sample applied in line in the per-shape loops (a call a particle cost
// them a fifth of their time).
__attribute__((always_inline)) inline void ApplySample(const Matrix4x4f& m, const Vector3f& scale,
                                                       ParticleSystemParticles& ps, size_t i, const Vector3f& p,
                                                       const Vector3f& d, XorshiftRandom& random, bool randomDirection)
{
    // Draws from the generator only when the option is on, so switching it also shifts the numbers
    // later particles get.
    const Vector3f direction = randomDirection ? RandomUnitVector(random) : d;
    const Vector3f n = NormalizeSafeInLoop(direction);
    // The emitter scale stretches the position only; the direction is used unscaled.
    const Vector3f offset = m.MultiplyVector3(Scale(p, scale));
    // Keeps the length of the velocity set earlier and discards its direction: (0, 0, 5) with n =
    // (1, 0, 0) and an identity matrix becomes (5, 0, 0). A particle at rest stays at rest.
    ps.velocity[i] = m.MultiplyVector3(n * Magnitude(ps.velocity[i]));
    ps.position[i] += offset;
    if (ps.usesAxisOfRotation)
    {
        // The axis is perpendicular to both the direction and z. For a unit n the squared length
        // is the squared sine of its angle to z, so 0.01 rejects directions within about 5.7
        // degrees of that axis. The offset is tried next, then plain y, so Normalize does not get
        // a near-zero vector.
        Vector3f a = Cross(-n, kUnitZ);
        if (SqrMagnitude(a) <= 0.01f)
            a = Cross(-offset, kUnitZ);
        if (SqrMagnitude(a) <= 0.01f)
            a = Vector3f(0.0f, 1.0f, 0.0f);
        ps.axisOfRotation[i] = Normalize(a);
    }
}
} // namespace

// The out-of-line form of ApplySample, through which ApplyMeshSample goes.
void ShapeModule::ApplyShapeSample(const Matrix4x4f& m, const Vector3f& scale, ParticleSystemParticles& ps, size_t i,
                                   const Vector3f& p, const Vector3f& d, XorshiftRandom& random, bool randomDirection)
{
    ApplySample(m, scale, ps, i, p, d, random, randomDirection);
}

// Uses the normal as the direction, then multiplies the sampled colour into the particle's own
// instead of replacing it.
void ShapeModule::ApplyMeshSample(const Matrix4x4f& m, const Vector3f& scale, ParticleSystemParticles& ps, size_t i,
                                  const ShapeMeshVertex& sample, XorshiftRandom& random, bool randomDirection)
{
    ApplyShapeSample(m, scale, ps, i, sample.position, sample.normal, random, randomDirection);
    ps.color[i] = MultiplyPackedColors(ps.color[i], sample.color);
}

// Handles the particles from first to the end of the arrays. Their positions and velocities must
// be set beforehand, because the shape adds to the one and takes the speed from the other.
void ShapeModule::Start(const ParticleSystemState& state, ParticleSystemParticles& ps, const Matrix4x4f& m,
                        size_t first)
{
    const size_t end = ps.array_size();
    if (end <= first)
        return;
    const Vector3f& scale = state.emitterScale;
    // A reference, so the draws advance the module's generator; a copy would repeat the same
    // sequence on each call.
    XorshiftRandom& random = m_Random;
    const float r = m_Radius;
    const float angle = m_Angle / 360.0f * 6.2831855f;
    const float sinA = std::sin(angle), cosA = std::cos(angle);
    const bool randomDirection = m_RandomDirection;
    switch (m_Type)
    {
    case kSphere:
    case kSphereShell:
    case kHemiSphere:
    case kHemiSphereShell:
    {
        const bool shell = m_Type == kSphereShell || m_Type == kHemiSphereShell;
        const bool half = m_Type == kHemiSphere || m_Type == kHemiSphereShell;
        for (size_t i = first; i < end; ++i)
        {
            Vector3f p = (shell ? RandomUnitVector(random) : RandomPointInUnitSphere(random)) * r;
            // Folds the lower half onto the upper one: z = -0.5 becomes 0.5, with no draw
            // rejected.
            if (half)
                p.z = std::fabs(p.z);
            // The point doubles as the direction, so particles leave straight away from the
            // centre.
            ApplySample(m, scale, ps, i, p, p, random, randomDirection);
        }
        break;
    }
    case kCone:
    case kConeShell:
    case kConeVolume:
    case kConeVolumeShell:
    {
        const bool rim = m_Type == kConeShell || m_Type == kConeVolumeShell;
        const bool volume = m_Type == kConeVolume || m_Type == kConeVolumeShell;
        for (size_t i = first; i < end; ++i)
        {
            const Vector2f c = rim ? NormalizeSafeVector2f(RandomUnitCircle(random)) : RandomPointInCircle(random);
            Vector3f p(c.x * r, c.y * r, 0.0f);
            if (volume)
            {
                // The tilt grows with the distance from the axis. At 30 degrees c = (1, 0) gives
                // (0.5, 0, 0.866), the full angle, c = (0.5, 0) gives (0.25, 0, 0.866), about 16
                // degrees, and the centre points straight along z.
                const Vector3f d(c.x * sinA, c.y * sinA, cosA);
                // Away from the rim d is shorter than 1, so it is normalized before being
                // multiplied by a random part of the length.
                p += NormalizeSafeInLoop(d) * (random.GetFloat() * m_Length);
                ApplySample(m, scale, ps, i, p, d, random, randomDirection);
            }
            else
            {
                // The cone's own random direction: an independent spread.
                const Vector2f e = randomDirection ? RandomPointInCircle(random) : c;
                const Vector3f d(e.x * sinA, e.y * sinA, cosA);
                // Passes false because e already holds the random spread; passing the option on
                // would replace it with a direction over the whole sphere.
                ApplySample(m, scale, ps, i, p, d, random, false);
            }
        }
        break;
    }
    case kBox:
    {
        const Vector3f extents = Vector3f(m_BoxX, m_BoxY, m_BoxZ) * 0.5f;
        for (size_t i = first; i < end; ++i)
        {
            const Vector3f p = RandomPointInBox(random, extents);
            ApplySample(m, scale, ps, i, p, kUnitZ, random, randomDirection);
        }
        break;
    }
    case kMesh:
    {
        // The pointer is tested as well as the arrays, since ForgetMesh clears only the pointer.
        if (!m_MeshPointer || m_Vertices.empty() || m_Triangles.empty())
            break;
        for (size_t i = first; i < end; ++i)
        {
            const ShapeMeshVertex sample =
                m_PlacementMode == kPlaceVertex
                    ? SampleMeshVertex(m_Vertices.data(), m_Vertices.size(), random)
                    : SampleMeshTriangle(m_Vertices.data(), m_Triangles.data(), m_Triangles.size(), m_TotalArea,
                                         random, m_PlacementMode == kPlaceEdge);
            ApplyMeshSample(m, scale, ps, i, sample, random, randomDirection);
        }
        break;
    }
    default:
        break;
    }
}

// --- Bounds --------------------------------------------------------------------------------------

void ShapeModule::GetBounds(Vector3f& min, Vector3f& max, const Vector3f& scale, float speedMin, float speedMax) const
{
    // Widens the caller's min and max, which must already hold a valid range. No matrix is
    // applied, so the box is in the shape's own space, and speeds multiply directions directly as
    // distances.
    const float r = m_Radius;
    const float angle = m_Angle / 360.0f * 6.2831855f;
    const float sinA = std::sin(angle), cosA = std::cos(angle);
    Vector3f low = Vector3f::zero, high = Vector3f::zero;
    Vector3f directionLow(-1.0f, -1.0f, -1.0f), directionHigh(1.0f, 1.0f, 1.0f);
    switch (m_Type)
    {
    case kSphere:
    case kSphereShell:
        low = Vector3f(-r, -r, -r);
        high = Vector3f(r, r, r);
        break;
    case kHemiSphere:
    case kHemiSphereShell:
        low = Vector3f(-r, -r, 0.0f);
        high = Vector3f(r, r, r);
        directionLow.z = 0.0f;
        break;
    case kCone:
    case kConeShell:
        low = Vector3f(-r, -r, 0.0f);
        high = Vector3f(r, r, 0.0f);
        directionLow = Vector3f(-sinA, -sinA, 0.0f);
        directionHigh = Vector3f(sinA, sinA, 1.0f);
        break;
    case kConeVolume:
    case kConeVolumeShell:
    {
        // The farthest sideways point: the radius plus the sideways part of the length. Radius 1,
        // angle 30 and length 2 give 0.5 * 2 + 1 = 2.
        const float reach = sinA * m_Length + r;
        low = Vector3f(-reach, -reach, 0.0f);
        high = Vector3f(reach, reach, cosA * m_Length);
        directionLow = Vector3f(-sinA, -sinA, 0.0f);
        directionHigh = Vector3f(sinA, sinA, 1.0f);
        break;
    }
    case kBox:
        high = Vector3f(m_BoxX, m_BoxY, m_BoxZ) * 0.5f;
        low = -high;
        directionLow = Vector3f::zero;
        directionHigh = kUnitZ;
        break;
    case kMesh:
        // A forgotten mesh leaves both corners at the origin instead of using the old bounds.
        if (m_MeshPointer)
        {
            low = m_MeshMin;
            high = m_MeshMax;
        }
        break;
    default:
        break;
    }
    // Scaled before any travel is added, as in ApplySample, where the scale affects positions
    // only.
    ScaleBox(low, high, scale);
    // Flat cones are left out because Start keeps their random directions within the cone's angle;
    // the other shapes may send particles anywhere.
    if (m_RandomDirection && m_Type != kCone && m_Type != kConeShell)
    {
        directionLow = Vector3f(-1.0f, -1.0f, -1.0f);
        directionHigh = Vector3f(1.0f, 1.0f, 1.0f);
        speedMin = std::fabs(speedMin);
        speedMax = std::fabs(speedMax);
    }
    Encapsulate(min, max, low + directionLow * speedMax);
    Encapsulate(min, max, high + directionHigh * speedMax);
    Encapsulate(min, max, directionLow * speedMin);
    Encapsulate(min, max, directionHigh * speedMin);
}
