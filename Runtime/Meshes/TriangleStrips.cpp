#include "Runtime/Meshes/TriangleStrips.h"

#include <algorithm>
#include <cstring>

// The strip builder is a greedy stripifier over a face adjacency table.
//
// Adjacency: every face contributes its three edges (smaller vertex, larger
// vertex, face); a stable radix sort orders them by (larger, smaller, face),
// so the two faces that share an edge end up next to each other. A face's
// link across an edge is the neighbour's index with the neighbour's own edge
// index in the top two bits; an edge shared by three faces fails the build.
//
// Strips: faces with the fewest neighbours start strips first. From a start
// face each of its three edges is tried: the strip is grown forward, reversed,
// and grown backward from the start face again, and the longest of the three
// trials wins (the earlier on a tie). A trial may not take faces an earlier
// strip took nor faces it took itself; instead of copying the shared tags for
// every trial, a trial stamps the faces it takes with its own number, which
// gives the same answers at the cost of the trial's own length. A winning
// trial whose forward part had an odd length is turned around (or, short,
// has its second and third indices swapped) so that its first triangle keeps
// the input's winding. The strips are joined into one with degenerate
// triangles, padded so that every strip starts on an even position.

namespace
{
template <class Index>
inline bool IsDegenerate(Index a, Index b, Index c)
{
    return a == b || a == c || b == c;
}

template <class Index>
int CountTriangles(const Index* strip, size_t count)
{
    int triangles = 0;
    for (size_t i = 0; i + 2 < count; ++i)
        if (!IsDegenerate(strip[i], strip[i + 1], strip[i + 2]))
            ++triangles;
    return triangles;
}

template <class In, class Out>
Out* ConvertStrip(const In* strip, size_t count, Out* out)
{
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const In a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (IsDegenerate(a, b, c))
            continue;
        if (i & 1)
        {
            *out++ = Out(b);
            *out++ = Out(a);
        }
        else
        {
            *out++ = Out(a);
            *out++ = Out(b);
        }
        *out++ = Out(c);
    }
    return out;
}

struct StripFace
{
    uint32_t index[3];
    int32_t link[3];
};

const int32_t kNoLink = -1;
const uint32_t kFaceMask = 0x3FFFFFFFu;

// Edge k of a face: (i0, i1), (i0, i2), (i1, i2).
inline void FaceEdge(const StripFace& face, int k, uint32_t& a, uint32_t& b)
{
    static const int kFirst[3] = {0, 0, 1};
    static const int kSecond[3] = {1, 2, 2};
    a = face.index[kFirst[k]];
    b = face.index[kSecond[k]];
}

inline int FindEdge(const StripFace& face, uint32_t a, uint32_t b)
{
    for (int k = 0; k < 3; ++k)
    {
        uint32_t x, y;
        FaceEdge(face, k, x, y);
        if ((x == a && y == b) || (x == b && y == a))
            return k;
    }
    return -1;
}

// An edge of a face, filed under its smaller vertex: the larger vertex and
// the face with its edge index, as a link holds them.
struct EdgeEntry
{
    uint32_t larger;
    uint32_t faceAndEdge;
};
const uint32_t kPairedEntry = UINT32_MAX;

// Links two faces across their shared edge (smaller, larger).
inline void LinkPair(uint32_t a, uint32_t b, uint32_t smaller, uint32_t larger, dynamic_array<StripFace>& faces)
{
    const uint32_t f0 = a & kFaceMask, f1 = b & kFaceMask;
    if (f0 == f1)
    {
        // A degenerate face holding the pair twice: both ends are its first
        // edge of the pair.
        const uint32_t k = uint32_t(FindEdge(faces[f0], smaller, larger));
        a = b = f0 | (k << 30);
    }
    faces[f0].link[a >> 30] = int32_t(b);
    faces[f1].link[b >> 30] = int32_t(a);
}

// Links the faces of every pair of entries with the same larger vertex among
// the entries of one smaller vertex (in face order). False for three or more.
inline bool LinkGroup(EdgeEntry* entries, size_t count, uint32_t smaller, dynamic_array<StripFace>& faces)
{
    // A vertex has a handful of edges; a fan centre may have thousands, which
    // are sorted by their larger vertex first (stably: face order stays).
    const bool sorted = count > 16;
    if (sorted)
        std::stable_sort(entries, entries + count,
                         [](const EdgeEntry& x, const EdgeEntry& y) { return x.larger < y.larger; });
    for (size_t i = 0; i < count; ++i)
    {
        if (entries[i].faceAndEdge == kPairedEntry)
            continue;
        size_t partner = count;
        for (size_t j = i + 1; j < count; ++j)
        {
            if (entries[j].larger != entries[i].larger)
            {
                if (sorted)
                    break;
                continue;
            }
            if (partner != count)
                return false; // an edge shared by more than two faces
            partner = j;
        }
        if (partner == count)
            continue;
        LinkPair(entries[i].faceAndEdge, entries[partner].faceAndEdge, smaller, entries[i].larger, faces);
        entries[partner].faceAndEdge = kPairedEntry;
    }
    return true;
}

// Calls visit(smaller vertex, larger vertex, face | edge index << 30) for
// every edge of every face in face order.
template <class Visit>
void ForEachEdge(const dynamic_array<StripFace>& faces, Visit visit)
{
    for (size_t f = 0; f < faces.size(); ++f)
    {
        const uint32_t* v = faces[f].index;
        const uint32_t face = uint32_t(f);
        visit(std::min(v[0], v[1]), std::max(v[0], v[1]), face);
        visit(std::min(v[0], v[2]), std::max(v[0], v[2]), face | (1u << 30));
        visit(std::min(v[1], v[2]), std::max(v[1], v[2]), face | (2u << 30));
    }
}

// The adjacency table: the edges grouped by vertex pair, and the two faces
// of a pair of two linked across it. The order of the groups does not matter
// (a link depends only on which faces share an edge), so the edges are
// filed under their smaller vertex: by a counting sort when the vertex
// numbers are dense, else by a stable radix sort of the smaller vertex
// (8-bit digits, skipping digits every edge shares).
bool BuildAdjacency(const uint32_t* indices, size_t faceCount, dynamic_array<StripFace>& faces)
{
    faces.resize_uninitialized(faceCount);
    const size_t edgeCount = faceCount * 3;
    uint32_t largestIndex = 0;
    for (size_t i = 0; i < edgeCount; ++i)
        largestIndex = std::max(largestIndex, indices[i]);
    for (size_t f = 0; f < faceCount; ++f)
    {
        StripFace& face = faces[f];
        face.index[0] = indices[3 * f];
        face.index[1] = indices[3 * f + 1];
        face.index[2] = indices[3 * f + 2];
        face.link[0] = face.link[1] = face.link[2] = kNoLink;
    }
    dynamic_array<EdgeEntry> entries(kMemTempAlloc);
    entries.resize_uninitialized(edgeCount);

    if (uint64_t(largestIndex) < 4 * uint64_t(edgeCount) + 1024)
    {
        // ends[v]: one past the last entry of vertex v once filed.
        dynamic_array<uint32_t> ends(kMemTempAlloc);
        ends.resize_initialized(size_t(largestIndex) + 2, 0);
        ForEachEdge(faces, [&](uint32_t smaller, uint32_t, uint32_t) { ++ends[smaller + 1]; });
        for (size_t v = 1; v < ends.size(); ++v)
            ends[v] += ends[v - 1];
        ForEachEdge(faces, [&](uint32_t smaller, uint32_t larger, uint32_t faceAndEdge)
                    { entries[ends[smaller]++] = {larger, faceAndEdge}; });
        // Per larger vertex, the smaller vertex it was last met with (+1)
        // and that entry, or kPairedEntry once its pair is linked.
        struct Seen
        {
            uint32_t smallerPlusOne;
            uint32_t entry;
        };
        dynamic_array<Seen> seen(kMemTempAlloc);
        seen.resize_initialized(size_t(largestIndex) + 1, Seen {0, 0});
        uint32_t begin = 0;
        for (uint32_t v = 0; v <= largestIndex; ++v)
        {
            for (uint32_t e = begin; e < ends[v]; ++e)
            {
                Seen& met = seen[entries[e].larger];
                if (met.smallerPlusOne != v + 1)
                    met = Seen {v + 1, e};
                else if (met.entry == kPairedEntry)
                    return false; // an edge shared by more than two faces
                else
                {
                    LinkPair(entries[met.entry].faceAndEdge, entries[e].faceAndEdge, v, entries[e].larger, faces);
                    met.entry = kPairedEntry;
                }
            }
            begin = ends[v];
        }
        return true;
    }

    dynamic_array<uint32_t> smallers(kMemTempAlloc), sortedSmallers(kMemTempAlloc);
    dynamic_array<EdgeEntry> sorted(kMemTempAlloc);
    smallers.resize_uninitialized(edgeCount);
    sortedSmallers.resize_uninitialized(edgeCount);
    sorted.resize_uninitialized(edgeCount);
    size_t e = 0;
    uint32_t histograms[4][256] = {};
    ForEachEdge(faces, [&](uint32_t smaller, uint32_t larger, uint32_t faceAndEdge)
                {
                    smallers[e] = smaller;
                    entries[e++] = {larger, faceAndEdge};
                    for (int d = 0; d < 4; ++d)
                        ++histograms[d][(smaller >> (8 * d)) & 0xFF];
                });
    for (int d = 0; d < 4; ++d)
    {
        uint32_t* slots = histograms[d];
        if (slots[(smallers[0] >> (8 * d)) & 0xFF] == edgeCount)
            continue;
        uint32_t sum = 0;
        for (int b = 0; b < 256; ++b)
        {
            const uint32_t c = slots[b];
            slots[b] = sum;
            sum += c;
        }
        for (size_t i = 0; i < edgeCount; ++i)
        {
            const uint32_t slot = slots[(smallers[i] >> (8 * d)) & 0xFF]++;
            sorted[slot] = entries[i];
            sortedSmallers[slot] = smallers[i];
        }
        entries.swap(sorted);
        smallers.swap(sortedSmallers);
    }
    for (size_t begin = 0, end; begin < edgeCount; begin = end)
    {
        for (end = begin + 1; end < edgeCount && smallers[end] == smallers[begin];)
            ++end;
        if (!LinkGroup(entries.data() + begin, end - begin, smallers[begin], faces))
            return false;
    }
    return true;
}

class Stripifier
{
public:
    explicit Stripifier(dynamic_array<StripFace>& faces) : m_Faces(faces)
    {
        m_TrialStamp.resize_initialized(faces.size(), 0);
        for (int t = 0; t < 3; ++t)
        {
            m_TrialStrip[t].resize_uninitialized(faces.size() + 2);
            m_TrialFaces[t].resize_uninitialized(faces.size() + 1);
        }
    }

    void Run(dynamic_array<uint32_t>& out)
    {
        const size_t faceCount = m_Faces.size();
        // Faces in order of their neighbour count (0-3), then of their index.
        dynamic_array<uint32_t> order(kMemTempAlloc);
        order.resize_uninitialized(faceCount);
        size_t start[5] = {0, 0, 0, 0, 0};
        for (const StripFace& face : m_Faces)
            ++start[NeighbourCount(face) + 1];
        for (int n = 1; n < 5; ++n)
            start[n] += start[n - 1];
        for (size_t f = 0; f < faceCount; ++f)
            order[start[NeighbourCount(m_Faces[f])]++] = uint32_t(f);

        size_t done = 0;
        for (size_t i = 0; i < faceCount && done < faceCount; ++i)
        {
            if (m_TrialStamp[order[i]] == kTaken)
                continue;
            done += ComputeBestStrip(order[i], out);
        }
    }

private:
    static int NeighbourCount(const StripFace& face)
    {
        return (face.link[0] != kNoLink) + (face.link[1] != kNoLink) + (face.link[2] != kNoLink);
    }
    // A face's stamp: the last trial that put it in its strip, or kTaken once
    // it belongs to a kept strip.
    static constexpr uint32_t kTaken = UINT32_MAX;
    bool IsTaken(uint32_t face) const
    {
        const uint32_t stamp = m_TrialStamp[face];
        return stamp == m_Trial || stamp == kTaken;
    }

    // Grows a strip from (a, b) over `face`; answers the indices written at
    // `strip` (2 plus the faces, recorded at `faces`).
    size_t TrackStrip(uint32_t face, uint32_t a, uint32_t b, uint32_t* strip, uint32_t* faces, bool parity)
    {
        strip[0] = a;
        strip[1] = b;
        size_t length = 2;
        size_t faceCount = 0;
        bool flip = parity;
        for (;;)
        {
            const StripFace& current = m_Faces[face];
            const uint32_t* v = current.index;
            const int cAt = (v[0] != a && v[0] != b) ? 0 : (v[1] != a && v[1] != b) ? 1 : 2;
            const uint32_t c = v[cAt];
            strip[length++] = c;
            faces[faceCount++] = face;
            m_TrialStamp[face] = m_Trial;

            // Edge (b, c): positions p < q give edge p + q - 1 ((0, 1) 0,
            // (0, 2) 1, (1, 2) 2); a face with b twice or without b has none.
            const int bAt = v[0] == b ? 0 : v[1] == b ? 1 : v[2] == b ? 2 : -1;
            const int k = (bAt < 0 || bAt == cAt) ? FindEdge(current, b, c) : bAt + cAt - 1;
            const int32_t next = k < 0 ? kNoLink : current.link[k];
            flip = !flip;
            if (next == kNoLink)
                break;
            const uint32_t nextFace = uint32_t(next) & kFaceMask;
            const uint32_t from = flip ? c : b, to = flip ? b : c;
            const StripFace& candidate = m_Faces[nextFace];
            const uint32_t* w = candidate.index;
            const bool hasDirectedEdge = (w[0] == from && w[1] == to) || (w[2] == from && w[0] == to) ||
                                         (w[1] == from && w[2] == to);
            if (!hasDirectedEdge || IsTaken(nextFace))
                break;
            a = b;
            b = c;
            face = nextFace;
        }
        return length;
    }

    size_t ComputeBestStrip(uint32_t face, dynamic_array<uint32_t>& out)
    {
        const StripFace& start = m_Faces[face];
        const uint32_t edges[3][2] = {{start.index[0], start.index[1]},
                                      {start.index[2], start.index[0]},
                                      {start.index[1], start.index[2]}};
        size_t lengths[3], forward[3];
        int best = 0;
        for (int t = 0; t < 3; ++t)
        {
            ++m_Trial;
            uint32_t* strip = m_TrialStrip[t].data();
            uint32_t* faces = m_TrialFaces[t].data();
            const size_t m = TrackStrip(face, edges[t][0], edges[t][1], strip, faces, false);
            std::reverse(strip, strip + m);
            if (m != 2 && m != 3)
                std::reverse(faces, faces + (m - 2));
            const size_t back = TrackStrip(face, strip[m - 3], strip[m - 2], strip + (m - 3), faces + (m - 3), true);
            lengths[t] = back + m - 3;
            forward[t] = m;
            if (lengths[t] > lengths[best])
                best = t;
        }

        const size_t length = lengths[best];
        uint32_t* strip = m_TrialStrip[best].data();
        const uint32_t* faces = m_TrialFaces[best].data();
        for (size_t i = 0; i + 2 < length; ++i)
            m_TrialStamp[faces[i]] = kTaken;

        // Winding: the first triangle must keep the input's orientation.
        bool shifted = false;
        if (forward[best] & 1)
        {
            if (length == 3 || length == 4)
                std::swap(strip[1], strip[2]);
            else
            {
                std::reverse(strip, strip + length);
                shifted = ((length - forward[best]) & 1) != 0;
            }
        }
        AppendStrip(strip, length, shifted, out);
        return length - 2;
    }

    // Joins one strip onto the output with degenerate triangles.
    void AppendStrip(const uint32_t* strip, size_t length, bool duplicateFirst, dynamic_array<uint32_t>& out)
    {
        const uint32_t first = strip[0];
        const size_t total = duplicateFirst ? length + 1 : length;
        auto at = [&](size_t i) { return duplicateFirst ? (i == 0 ? first : strip[i - 1]) : strip[i]; };
        size_t begin = 0;
        if (!out.empty())
        {
            const uint32_t last = out.back();
            out.push_back(last);
            out.push_back(at(0));
            if (out.size() & 1)
            {
                if (total > 1 && at(0) == at(1))
                    begin = 1;
                else
                    out.push_back(at(0));
            }
        }
        for (size_t i = begin; i < total; ++i)
            out.push_back(at(i));
    }

    dynamic_array<StripFace>& m_Faces;
    dynamic_array<uint32_t> m_TrialStamp = dynamic_array<uint32_t>(kMemTempAlloc);
    dynamic_array<uint32_t> m_TrialStrip[3] = {dynamic_array<uint32_t>(kMemTempAlloc),
                                               dynamic_array<uint32_t>(kMemTempAlloc),
                                               dynamic_array<uint32_t>(kMemTempAlloc)};
    dynamic_array<uint32_t> m_TrialFaces[3] = {dynamic_array<uint32_t>(kMemTempAlloc),
                                               dynamic_array<uint32_t>(kMemTempAlloc),
                                               dynamic_array<uint32_t>(kMemTempAlloc)};
    uint32_t m_Trial = 0;
};
} // namespace

int CountTrianglesInStrip(const uint16_t* strip, size_t count)
{
    return CountTriangles(strip, count);
}
int CountTrianglesInStrip(const uint32_t* strip, size_t count)
{
    return CountTriangles(strip, count);
}

uint16_t* ConvertStripToTriangleList(const uint16_t* strip, size_t count, uint16_t* out)
{
    return ConvertStrip(strip, count, out);
}
uint32_t* ConvertStripToTriangleList(const uint16_t* strip, size_t count, uint32_t* out)
{
    return ConvertStrip(strip, count, out);
}
uint32_t* ConvertStripToTriangleList(const uint32_t* strip, size_t count, uint32_t* out)
{
    return ConvertStrip(strip, count, out);
}

bool BuildTriangleStrips(const uint32_t* indices, size_t indexCount, dynamic_array<uint32_t>& out)
{
    out.clear();
    const size_t faceCount = indexCount / 3;
    // Links hold face numbers in 30 bits.
    if (indexCount == 0 || !indices || faceCount > kFaceMask)
    {
        out.shrink_to_fit();
        return false;
    }
    dynamic_array<StripFace> faces(kMemTempAlloc);
    if (!BuildAdjacency(indices, faceCount, faces))
    {
        out.shrink_to_fit();
        return false;
    }
    Stripifier stripifier(faces);
    stripifier.Run(out);
    out.shrink_to_fit();
    return true;
}
