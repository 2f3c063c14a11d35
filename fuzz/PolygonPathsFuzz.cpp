// Turns arbitrary bytes into polygon paths and runs them through the polygon
// collider's whole build: the path mapping, the tessellation into convex
// pieces, the piece validation and the fixtures. The first byte holds the
// path count (low 3 bits) and whether the collider sits on a rigid body
// (bit 3) or is scaled by a matrix from the next bytes (bit 4); a first byte
// of 0xFF instead makes one path of a million points. Each path starts with
// a 16-bit point count (its low 10 bits); the points beyond the input's
// bytes follow a circle with eight bumps. A point is two 16-bit coordinates:
// 0xFFFF is NaN, 0xFFFE a point 2000000 out, 0xFFFD infinity, others
// (v - 32768) / 64. Whatever comes in: every piece has 3 to 8 corners that
// index the tessellator's vertices, every fixture is a polygon the library
// accepts, and the engine's heaps stay whole.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PolygonShape2D.h"
#include "Runtime/Physics2D/PolygonTessellator2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct Physics2DStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterPhysics2DModule();
    }
};

class ByteCursor
{
public:
    ByteCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Has(size_t n) const { return m_Position + n <= m_Size; }
    uint16_t Word()
    {
        if (!Has(2))
        {
            m_Position = m_Size;
            return 0;
        }
        const uint16_t value = uint16_t(m_Data[m_Position] | (m_Data[m_Position + 1] << 8));
        m_Position += 2;
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

float Coordinate(uint16_t value)
{
    switch (value)
    {
        case 0xFFFF: return NAN;
        case 0xFFFE: return 2000000.0f;
        case 0xFFFD: return INFINITY;
        default: return (float(value) - 32768.0f) / 64.0f;
    }
}

const size_t kMillion = 1000000;

Polygon2D::Path ReadPath(ByteCursor& cursor, size_t count)
{
    Polygon2D::Path path(kMemDefault);
    path.resize_uninitialized(count);
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (cursor.Has(4))
        {
            const float x = Coordinate(cursor.Word());
            path[i] = Vector2f(x, Coordinate(cursor.Word()));
        }
        else
        {
            const double angle = 2.0 * M_PI * double(i) / double(path.size());
            // Small enough that the mapping's weld keeps a few tens of
            // thousands of a million points.
            const double r = 20.0 + 2.0 * std::sin(8.0 * angle);
            path[i] = Vector2f(float(r * std::cos(angle)), float(r * std::sin(angle)));
        }
    }
    return path;
}

void CheckTessellation(const std::vector<Polygon2D::Path>& paths, const Matrix4x4f& matrix)
{
    PolygonTessellator2D tessellator;
    for (const Polygon2D::Path& path : paths)
    {
        std::vector<Vector2f> mapped(path.size());
        const int count = TransformPolygonPath(path, matrix, mapped.data());
        FUZZ_CHECK(count >= 0 && size_t(count) <= path.size());
        for (int i = 0; i < count; ++i)
            FUZZ_CHECK(std::isfinite(mapped[size_t(i)].x) && std::isfinite(mapped[size_t(i)].y));
        tessellator.AddContour(mapped.data(), count);
    }
    const int elements = tessellator.Tessellate(8);
    for (int e = 0; e < elements; ++e)
    {
        Vector2f corners[8];
        int n = 0;
        for (int k = 0; k < 8; ++k)
        {
            const int index = tessellator.GetElements()[e * 8 + k];
            if (index == PolygonTessellator2D::kUndefinedIndex)
                break;
            FUZZ_CHECK(index >= 0 && index < tessellator.GetVertexCount());
            corners[n++] = tessellator.GetVertices()[index];
        }
        FUZZ_CHECK(n >= 3);
        IsValidPolygonShape2D(corners, n);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    Physics2DStartup startup;
    RunClassStartup(startup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ByteCursor cursor(data + 1, size - 1);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if ((mode & 0x10) && mode != 0xFF)
    {
        scale.x = Coordinate(cursor.Word());
        scale.y = Coordinate(cursor.Word());
        matrix.Get(0, 0) = scale.x;
        matrix.Get(1, 1) = scale.y;
        matrix.Get(0, 1) = Coordinate(cursor.Word());
        matrix.Get(2, 3) = Coordinate(cursor.Word());
    }
    std::vector<Polygon2D::Path> paths;
    if (mode == 0xFF)
        paths.push_back(ReadPath(cursor, kMillion));
    else
        for (int p = 0; p < (mode & 7); ++p)
            paths.push_back(ReadPath(cursor, cursor.Word() & 0x03FF));
    if (mode != 0xFF)
        CheckTessellation(paths, matrix);

    Kavio::GameObject* go = CreateGameObject("Polygon", "Transform", nullptr);
    if ((mode & 0x10) && mode != 0xFF)
        go->QueryTransform()->SetLocalScale(scale);
    if ((mode & 8) && mode != 0xFF)
        AddComponent(*go, int(ClassID::Rigidbody2D));
    PolygonCollider2D* polygon = static_cast<PolygonCollider2D*>(AddComponent(*go, int(ClassID::PolygonCollider2D)));
    FUZZ_CHECK(polygon);
    polygon->SetPathCount(int(paths.size()));
    for (size_t p = 0; p < paths.size(); ++p)
        polygon->SetPath(int(p), paths[p]);
    for (int i = 0; i < polygon->GetShapeCount(); ++i)
    {
        const b2Shape* shape = polygon->GetShape(i)->GetShape();
        FUZZ_CHECK(shape->GetType() == b2Shape::e_polygon);
        const b2PolygonShape& piece = *static_cast<const b2PolygonShape*>(shape);
        FUZZ_CHECK(piece.m_count >= 3 && piece.m_count <= b2_maxPolygonVertices);
        b2MassData mass;
        piece.ComputeMass(&mass, 1.0f);
        FUZZ_CHECK(std::isfinite(mass.mass) && mass.mass > 0.0f);
    }
    polygon->OverlapPoint(Vector2f(0.0f, 0.0f));
    DestroyGameObjectHierarchy(*go);
    for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
        FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
    return 0;
}
