/*
 * Keeps a polygon's closed paths in one list; resetting, setting points and tracing a sprite
 * discard the old paths first, while setting a single path replaces only its slot.
 */
#include "Runtime/Meshes/Sprites/Polygon2D.h"

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Meshes/Sprites/Sprite.h"

Polygon2D::Polygon2D()
{
    Reset();
}

void Polygon2D::Reset()
{
    m_Paths.clear();
    m_Paths.emplace_back(kMemDefault);
    Path& path = m_Paths.back();
    path.push_back(Vector2f(-1.0f, -1.0f));
    path.push_back(Vector2f(-1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, -1.0f));
}

void Polygon2D::SetPathCount(int count)
{
    // A negative count is taken as 0; paths below the new count keep their points.
    m_Paths.resize(size_t(count < 0 ? 0 : count), Path(kMemDefault));
}

void Polygon2D::SetPath(int index, const Path& points)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.emplace_back(kMemDefault);
    if (index < 0 || index >= int(m_Paths.size()))
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    m_Paths[size_t(index)] = points;
}

void Polygon2D::SetPoints(const Vector2f* points, int count)
{
    m_Paths.clear();
    m_Paths.emplace_back(kMemDefault);
    m_Paths.back().assign(points, points + count);
}

int Polygon2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const Path& path : m_Paths)
        total += path.size();
    return int(total);
}

void Polygon2D::GenerateFromSprite(Sprite* sprite, const Vector2f& offset, float detail, unsigned char alphaTolerance,
                                   bool holeDetection)
{
    m_Paths.clear();
    // Without a sprite the polygon is left with no paths at all, not with the default square.
    if (!sprite)
        return;
    // Passing 0 rather than a negative extrude keeps the sprite's own extrusion out of the
    // collider outline.
    sprite->GenerateOutline(detail, alphaTolerance, holeDetection, *this, 0);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Path& path : m_Paths)
        for (Vector2f& p : path)
            p = Vector2f(p.x + offset.x, p.y + offset.y);
}
