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

// Stable LSB radix sort of 64-bit keys carrying a 32-bit payload; a pass
// whose digit is the same for every key is skipped.
void RadixSortEdges(dynamic_array<uint64_t>& keys, dynamic_array<uint32_t>& values)
{
    const size_t n = keys.size();
    dynamic_array<uint64_t> keysOut(kMemTempAlloc);
    dynamic_array<uint32_t> valuesOut(kMemTempAlloc);
    keysOut.resize_uninitialized(n);
    valuesOut.resize_uninitialized(n);
    dynamic_array<uint32_t> counts(kMemTempAlloc);
    counts.resize_uninitialized(1u << 16);
    for (int shift = 0; shift < 64; shift += 16)
    {
        std::memset(counts.data(), 0, counts.size() * sizeof(uint32_t));
        for (size_t i = 0; i < n; ++i)
            ++counts[(keys[i] >> shift) & 0xFFFF];
        if (n == 0 || counts[(keys[0] >> shift) & 0xFFFF] == n)
            continue;
        uint32_t sum = 0;
        for (uint32_t& count : counts)
        {
            const uint32_t c = count;
            count = sum;
            sum += c;
        }
        for (size_t i = 0; i < n; ++i)
        {
            const uint32_t slot = counts[(keys[i] >> shift) & 0xFFFF]++;
            keysOut[slot] = keys[i];
            valuesOut[slot] = values[i];
        }
        keys.swap(keysOut);
        values.swap(valuesOut);
    }
}

bool BuildAdjacency(const uint32_t* indices, size_t faceCount, dynamic_array<StripFace>& faces)
{
    faces.resize_uninitialized(faceCount);
    dynamic_array<uint64_t> keys(kMemTempAlloc);
    dynamic_array<uint32_t> owners(kMemTempAlloc);
    keys.resize_uninitialized(faceCount * 3);
    owners.resize_uninitialized(faceCount * 3);
    for (size_t f = 0; f < faceCount; ++f)
    {
        StripFace& face = faces[f];
        for (int k = 0; k < 3; ++k)
        {
            face.index[k] = indices[3 * f + size_t(k)];
            face.link[k] = kNoLink;
        }
        for (int k = 0; k < 3; ++k)
        {
            uint32_t a, b;
            FaceEdge(face, k, a, b);
            keys[3 * f + size_t(k)] = (uint64_t(std::max(a, b)) << 32) | std::min(a, b);
            owners[3 * f + size_t(k)] = uint32_t(f);
        }
    }
    RadixSortEdges(keys, owners);

    for (size_t i = 0; i < keys.size();)
    {
        size_t end = i + 1;
        while (end < keys.size() && keys[end] == keys[i])
            ++end;
        if (end - i > 2)
            return false; // an edge shared by more than two faces
        if (end - i == 2)
        {
            const uint32_t smaller = uint32_t(keys[i]), larger = uint32_t(keys[i] >> 32);
            const uint32_t f0 = owners[i], f1 = owners[i + 1];
            const int k0 = FindEdge(faces[f0], smaller, larger), k1 = FindEdge(faces[f1], smaller, larger);
            if (k0 < 0 || k1 < 0)
                return false;
            faces[f0].link[k0] = int32_t(f1 | (uint32_t(k1) << 30));
            faces[f1].link[k1] = int32_t(f0 | (uint32_t(k0) << 30));
        }
        i = end;
    }
    return true;
}

class Stripifier
{
public:
    explicit Stripifier(dynamic_array<StripFace>& faces) : m_Faces(faces)
    {
        m_Taken.resize_initialized(faces.size(), 0);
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
            if (m_Taken[order[i]])
                continue;
            done += ComputeBestStrip(order[i], out);
        }
    }

private:
    static int NeighbourCount(const StripFace& face)
    {
        return (face.link[0] != kNoLink) + (face.link[1] != kNoLink) + (face.link[2] != kNoLink);
    }
    bool IsTaken(uint32_t face) const { return m_Taken[face] || m_TrialStamp[face] == m_Trial; }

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
            uint32_t c;
            if (current.index[0] != a && current.index[0] != b)
                c = current.index[0];
            else if (current.index[1] != a && current.index[1] != b)
                c = current.index[1];
            else
                c = current.index[2];
            strip[length++] = c;
            faces[faceCount++] = face;
            m_TrialStamp[face] = m_Trial;

            const int k = FindEdge(current, b, c);
            const int32_t next = k < 0 ? kNoLink : current.link[k];
            flip = !flip;
            if (next == kNoLink)
                break;
            const uint32_t nextFace = uint32_t(next) & kFaceMask;
            const uint32_t from = flip ? c : b, to = flip ? b : c;
            const StripFace& candidate = m_Faces[nextFace];
            const uint32_t* v = candidate.index;
            const bool hasDirectedEdge = (v[0] == from && v[1] == to) || (v[2] == from && v[0] == to) ||
                                         (v[1] == from && v[2] == to);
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
            m_Taken[faces[i]] = 1;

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
    dynamic_array<uint8_t> m_Taken = dynamic_array<uint8_t>(kMemTempAlloc);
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
    if (indexCount == 0 || !indices)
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
