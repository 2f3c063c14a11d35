/*
 * Generates the light volumes from small constant tables. Both round volumes start from the same
 * unit icosahedron and finish with a uniform scale that pushes their faces out to the unit sphere;
 * the icosphere subdivides in between. The pyramid is written out directly and needs no scaling.
 */
#include "Runtime/Meshes/LightVolumeGeometry.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace
{
// The unit icosahedron (vertices on the unit sphere).
LightVolumeGeometry UnitIcosahedron()
{
    // The golden ratio, about 1.618. The raw corners have length about 1.902 before Normalize
    // brings them to 1.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    LightVolumeGeometry g;
    const float raw[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const auto& v : raw)
        g.vertices.push_back(Normalize(Vector3f(v[0], v[1], v[2])));
    const uint32_t faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                   {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                   {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                   {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (const auto& f : faces)
        g.indices.insert(g.indices.end(), {f[0], f[1], f[2]});
    return g;
}

// Scales the vertices so that every face's plane lies at least at distance
// 1 from the centre.
void CircumscribeUnitSphere(LightVolumeGeometry& g)
{
    // Starting at 1 means the division below can enlarge the shape but never shrink it. For the
    // icosahedron the nearest plane is at about 0.795, so its corners move out to about 1.258.
    float nearest = 1.0f;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
    {
        const Vector3f& a = g.vertices[g.indices[i]];
        const Vector3f& b = g.vertices[g.indices[i + 1]];
        const Vector3f& c = g.vertices[g.indices[i + 2]];
        const Vector3f n = Normalize(Cross(b - a, c - a));
        // With a unit normal, the dot product with any corner is the plane's distance from the
        // origin; fabs makes the winding irrelevant here.
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    for (Vector3f& v : g.vertices)
        v = v / nearest;
}
} // namespace

LightVolumeGeometry MakeIcosahedronVolume()
{
    LightVolumeGeometry g = UnitIcosahedron();
    CircumscribeUnitSphere(g);
    return g;
}

// Each of the 20 faces becomes 4, giving 80 triangles over 12 corners and 30 edge midpoints, 42
// vertices in all.
LightVolumeGeometry MakeIcosphereVolume()
{
    const LightVolumeGeometry base = UnitIcosahedron();
    LightVolumeGeometry g;
    g.vertices = base.vertices;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
    auto midpoint = [&](uint32_t a, uint32_t b) {
        // Neighbouring faces walk their shared edge in opposite directions; ordering the pair lets
        // both find the same midpoint instead of adding a duplicate.
        const auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        auto found = midpoints.find(key);
        if (found != midpoints.end())
            return found->second;
        // Moved out onto the sphere; left on the edge, the four small triangles would stay flat in
        // the parent face.
        g.vertices.push_back(Normalize((g.vertices[a] + g.vertices[b]) * 0.5f));
        const uint32_t index = uint32_t(g.vertices.size() - 1);
        midpoints.emplace(key, index);
        return index;
    };
    for (size_t i = 0; i + 2 < base.indices.size(); i += 3)
    {
        const uint32_t a = base.indices[i], b = base.indices[i + 1], c = base.indices[i + 2];
        const uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        // Three corner triangles and the middle one, all keeping the parent's winding.
        g.indices.insert(g.indices.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
    // Must follow the subdivision, since the scale depends on the final faces.
    CircumscribeUnitSphere(g);
    return g;
}

LightVolumeGeometry MakePyramidVolume()
{
    LightVolumeGeometry g;
    // Vertex 0 is the apex and 1 to 4 run round the base. Side (0, 2, 1) has the normal (0, -2,
    // -2), pointing out through -y.
    g.vertices = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    // Sides, then the base (facing +z).
    g.indices = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
    return g;
}

// The name must not be null and is matched exactly, case included; for another name the output is
// left untouched.
bool MakeLightVolumeByName(const char* name, LightVolumeGeometry& out)
{
    if (!std::strcmp(name, "icosahedron.fbx"))
        out = MakeIcosahedronVolume();
    else if (!std::strcmp(name, "icosphere.fbx"))
        out = MakeIcosphereVolume();
    else if (!std::strcmp(name, "pyramid.fbx"))
        out = MakePyramidVolume();
    else
        return false;
    return true;
}
