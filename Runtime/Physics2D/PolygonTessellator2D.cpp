#include "Runtime/Physics2D/PolygonTessellator2D.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include <GL/glu.h>

namespace
{
// What the tessellator's callbacks collect: the corners of each triangle (the
// vertex data pointers, one per mesh vertex, so shared corners are one
// pointer) and the vertices made where contours cross.
struct TriangleOutput
{
    std::vector<const double*> corners;
    std::deque<std::array<double, 3>> combined;
    bool failed = false;
};

void TessVertex(void* vertex, void* user)
{
    static_cast<TriangleOutput*>(user)->corners.push_back(static_cast<const double*>(vertex));
}

void TessCombine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weights*/[4], void** out, void* user)
{
    TriangleOutput& output = *static_cast<TriangleOutput*>(user);
    output.combined.push_back({coords[0], coords[1], coords[2]});
    *out = output.combined.back().data();
}

void TessError(GLenum, void* user)
{
    static_cast<TriangleOutput*>(user)->failed = true;
}

// With an edge-flag callback the tessellator gives independent triangles only.
void TessEdgeFlag(GLboolean, void*) {}
void TessBegin(GLenum, void*) {}
void TessEnd(void*) {}

// Twice the signed area of (u, v, w): not negative for a left turn or a
// straight line.
bool TurnsLeftOrStraight(const Vector2f& u, const Vector2f& v, const Vector2f& w)
{
    const double area = double(u.x) * (double(v.y) - double(w.y)) + double(v.x) * (double(w.y) - double(u.y)) +
                        double(w.x) * (double(u.y) - double(v.y));
    return area >= 0.0;
}

uint64_t EdgeKey(int from, int to)
{
    return (uint64_t(uint32_t(from)) << 32) | uint32_t(to);
}

// The convex merge over the triangles: pieces are rings of vertex indices,
// `stride` slots each; the owner of every directed edge is looked up to find
// the piece across an edge.
class ConvexMerge
{
public:
    ConvexMerge(const std::vector<Vector2f>& vertices, int maxVertices)
        : m_Vertices(vertices), m_Stride(maxVertices)
    {
    }

    void AddTriangle(int a, int b, int c)
    {
        const int piece = int(m_Counts.size());
        m_Rings.insert(m_Rings.end(), {a, b, c});
        m_Rings.resize(m_Rings.size() + size_t(m_Stride - 3), PolygonTessellator2D::kUndefinedIndex);
        m_Counts.push_back(3);
        m_EdgeOwners[EdgeKey(a, b)] = piece;
        m_EdgeOwners[EdgeKey(b, c)] = piece;
        m_EdgeOwners[EdgeKey(c, a)] = piece;
    }

    void Reserve(size_t triangles)
    {
        m_Rings.reserve(triangles * size_t(m_Stride));
        m_Counts.reserve(triangles);
        m_EdgeOwners.reserve(triangles * 3);
    }

    void MergeAll()
    {
        for (int piece = 0; piece < int(m_Counts.size()); ++piece)
        {
            for (int i = 0; i < m_Counts[size_t(piece)];)
                i = TryMergeAcross(piece, i) ? 0 : i + 1;
        }
    }

    // The live pieces, each `stride` indices.
    void Write(std::vector<int>& elements, int& count) const
    {
        elements.clear();
        count = 0;
        for (size_t piece = 0; piece < m_Counts.size(); ++piece)
        {
            if (m_Counts[piece] == 0)
                continue;
            const int* ring = &m_Rings[piece * size_t(m_Stride)];
            elements.insert(elements.end(), ring, ring + m_Stride);
            ++count;
        }
    }

private:
    int* Ring(int piece) { return &m_Rings[size_t(piece) * size_t(m_Stride)]; }

    // Joins the piece across edge i of `piece` (from corner i to i + 1) when
    // the union stays convex and small enough.
    bool TryMergeAcross(int piece, int i)
    {
        const int n = m_Counts[size_t(piece)];
        int* p = Ring(piece);
        const int a = p[i];
        const int b = p[(i + 1) % n];
        const auto across = m_EdgeOwners.find(EdgeKey(b, a));
        if (across == m_EdgeOwners.end())
            return false;
        const int other = across->second;
        const int m = m_Counts[size_t(other)];
        if (other == piece || m == 0 || n + m - 2 > m_Stride)
            return false;
        int* q = Ring(other);
        int j = 0;
        while (j < m && !(q[j] == b && q[(j + 1) % m] == a))
            ++j;
        if (j == m)
            return false;
        const Vector2f& va = m_Vertices[size_t(a)];
        const Vector2f& vb = m_Vertices[size_t(b)];
        if (!TurnsLeftOrStraight(m_Vertices[size_t(p[(i + n - 1) % n])], va, m_Vertices[size_t(q[(j + 2) % m])]) ||
            !TurnsLeftOrStraight(m_Vertices[size_t(q[(j + m - 1) % m])], vb, m_Vertices[size_t(p[(i + 2) % n])]))
            return false;

        // From b around this piece to a, then the other piece's corners
        // between a and b.
        int merged[64];
        int count = 0;
        for (int k = 1; k <= n; ++k)
            merged[count++] = p[(i + k) % n];
        for (int k = 2; k < m; ++k)
            merged[count++] = q[(j + k) % m];
        m_EdgeOwners.erase(EdgeKey(a, b));
        m_EdgeOwners.erase(EdgeKey(b, a));
        for (int k = 0; k < count; ++k)
        {
            p[k] = merged[k];
            const int next = merged[(k + 1) % count];
            m_EdgeOwners[EdgeKey(merged[k], next)] = piece;
        }
        for (int k = count; k < m_Stride; ++k)
            p[k] = PolygonTessellator2D::kUndefinedIndex;
        m_Counts[size_t(piece)] = count;
        m_Counts[size_t(other)] = 0;
        return true;
    }

    const std::vector<Vector2f>& m_Vertices;
    const int m_Stride;
    std::vector<int> m_Rings;
    std::vector<int> m_Counts; // 0: merged into another piece
    std::unordered_map<uint64_t, int> m_EdgeOwners;
};
} // namespace

void PolygonTessellator2D::AddContour(const Vector2f* points, int count)
{
    if (!points || count < 3)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            continue;
        m_Coordinates.insert(m_Coordinates.end(), {double(points[i].x), double(points[i].y), 0.0});
    }
    m_ContourEnds.push_back(m_Coordinates.size() / 3);
}

int PolygonTessellator2D::Tessellate(int maxVertices)
{
    m_Vertices.clear();
    m_Elements.clear();
    m_ElementCount = 0;
    // The merge keeps a ring on the stack.
    if (maxVertices < 3 || maxVertices > 64 || m_ContourEnds.empty())
    {
        m_Coordinates.clear();
        m_ContourEnds.clear();
        return 0;
    }

    TriangleOutput output;
    if (GLUtesselator* tess = gluNewTess())
    {
        typedef void (*Callback)();
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(TessBegin));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(TessVertex));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(TessEdgeFlag));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(TessCombine));
        gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(TessEnd));
        gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(TessError));
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        gluTessNormal(tess, 0.0, 0.0, 1.0);
        gluTessBeginPolygon(tess, &output);
        size_t begin = 0;
        for (size_t end : m_ContourEnds)
        {
            if (end - begin >= 3)
            {
                gluTessBeginContour(tess);
                for (size_t i = begin; i < end; ++i)
                    gluTessVertex(tess, &m_Coordinates[i * 3], &m_Coordinates[i * 3]);
                gluTessEndContour(tess);
            }
            begin = end;
        }
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
    }
    else
        output.failed = true;

    if (!output.failed)
    {
        // One vertex per mesh vertex (data pointer), in order of first use.
        std::unordered_map<const double*, int> indices;
        const size_t triangles = output.corners.size() / 3;
        indices.reserve(triangles + 2);
        std::vector<int> corners(triangles * 3);
        for (size_t c = 0; c < corners.size(); ++c)
        {
            const double* vertex = output.corners[c];
            auto [found, added] = indices.emplace(vertex, int(m_Vertices.size()));
            if (added)
                m_Vertices.push_back(Vector2f(float(vertex[0]), float(vertex[1])));
            corners[c] = found->second;
        }
        ConvexMerge merge(m_Vertices, maxVertices);
        merge.Reserve(triangles);
        for (size_t t = 0; t < triangles; ++t)
        {
            const int a = corners[t * 3], b = corners[t * 3 + 1], c = corners[t * 3 + 2];
            // The normal makes the triangles counter-clockwise; a flat one may
            // come either way and is kept as it came.
            if (TurnsLeftOrStraight(m_Vertices[size_t(a)], m_Vertices[size_t(b)], m_Vertices[size_t(c)]))
                merge.AddTriangle(a, b, c);
            else
                merge.AddTriangle(a, c, b);
        }
        merge.MergeAll();
        merge.Write(m_Elements, m_ElementCount);
    }
    else
        m_Vertices.clear();

    m_Coordinates.clear();
    m_ContourEnds.clear();
    return m_ElementCount;
}
