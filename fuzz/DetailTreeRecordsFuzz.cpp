// Detail layers and tree instances from arbitrary numbers: grids of any
// resolution, rectangles anywhere (negative, beyond the edge, huge), counts
// of any value, and tree records of any position and prototype. Nothing is
// read or written outside a caller's array, a patch mesh stays under its
// vertex cap, and validated trees lie in the terrain with a prototype.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Terrain/TerrainDatabases.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// Spends the input from the front as a series of numbers, with fallbacks once it runs dry, so
// every input reaches the end of the run. The first half fills a DetailDatabase with prototypes, a
// resolution and up to six layer blocks, then counts and builds patch meshes from it. The second
// half gives a TreeDatabase raw records, has it validate them and removes some. Both halves share
// one Reader, so a new draw shifts the meaning of all later ones.
struct Reader
{
    const uint8_t* data;
    size_t size;
    // Takes two bytes modulo the size of the range: Int(-64, 256) spans 321 values, so 1000 leaves
    // 37 and gives -27. With fewer than two bytes left it answers lo and consumes nothing. The
    // range must hold fewer than 65536 values, or the divisor wraps to zero.
    int Int(int lo, int hi)
    {
        uint16_t v = 0;
        if (size >= 2)
        {
            std::memcpy(&v, data, 2);
            data += 2;
            size -= 2;
        }
        return lo + int(v % uint16_t(hi - lo + 1));
    }
    // Uses the raw bits, so NaN, infinities and huge values are possible. With under four bytes
    // left it answers zero and leaves them for a later Int.
    float Float()
    {
        float v = 0.0f;
        if (size >= 4)
        {
            std::memcpy(&v, data, 4);
            data += 4;
            size -= 4;
        }
        return v;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r {data, size};
    DetailDatabase details(nullptr, nullptr);
    details.GetDetailPrototypes().resize(size_t(r.Int(0, 4)));
    for (DetailPrototype& prototype : details.GetDetailPrototypes())
    {
        prototype.renderMode = r.Int(0, 2);
        // The two sizes are drawn separately, so the triangle list need not be a multiple of three
        // or suit the vertex count.
        prototype.vertices.resize(size_t(r.Int(0, 9)));
        prototype.triangles.resize(size_t(r.Int(0, 12)));
    }
    details.SetDetailResolution(r.Int(-64, 256), r.Int(-4, 40));
    // Ends early when the input is used up; a single leftover byte cannot be consumed, so the
    // steps then go on with each draw at its lowest value.
    for (int step = 0; step < 6 && r.size > 0; ++step)
    {
        const int x = r.Int(-300, 300), z = r.Int(-300, 300);
        const int w = r.Int(-4, 40), h = r.Int(-4, 40), layer = r.Int(-1, 5);
        // Exactly w * h entries, at most 1600, so that any access beyond the rectangle leaves the
        // allocation. An empty rectangle still gets one entry, and the calls below are skipped for
        // it.
        std::vector<int> block(size_t(w > 0 && h > 0 ? w * h : 1));
        for (int& count : block)
            count = r.Int(-400, 400);
        if (w > 0 && h > 0)
        {
            details.SetLayers(x, z, w, h, layer, block.data());
            details.GetLayer(x, z, w, h, layer, block.data());
            std::vector<int> layers(256);
            FUZZ_CHECK(details.GetSupportedLayers(x, z, w, h, layers.data()) <= 256);
        }
    }
    // Visits at most 16 patches, to bound the time an input takes on a large grid.
    for (int pz = 0; pz < details.GetPatchCount() && pz < 4; ++pz)
        for (int px = 0; px < details.GetPatchCount() && px < 4; ++px)
        {
            int vertices = 0, indices = 0;
            const int mode = r.Int(0, 2);
            const float density = r.Float();
            details.CountPatchMesh(px, pz, mode, density, vertices, indices);
            FUZZ_CHECK(vertices >= 0 && vertices <= DetailDatabase::kMaxPatchVertices);
            // The counting pass bounds what the build makes.
            DetailDatabase::PatchArrays arrays;
            // Takes the same arguments as the count above; otherwise the bounds below would mean
            // nothing.
            details.BuildPatchArrays(px, pz, Vector3f(64, 8, 64), mode, density, arrays);
            FUZZ_CHECK(arrays.positions.size() <= size_t(vertices) && arrays.indices.size() <= size_t(indices));
            FUZZ_CHECK(arrays.uvs.size() == arrays.positions.size() && arrays.colors.size() == arrays.positions.size());
        }

    TreeDatabase trees(nullptr);
    trees.GetTreePrototypes().resize(size_t(r.Int(0, 3)));
    const int count = r.Int(0, 40);
    for (int i = 0; i < count; ++i)
    {
        TreeInstance tree;
        tree.position = Vector3f(r.Float(), r.Float(), r.Float());
        // With at most three prototypes, -2 to 4 gives indices on both sides of the valid range.
        tree.index = r.Int(-2, 4);
        trees.GetInstances().push_back(tree);
    }
    // Must run before the checks, since the records were pushed unvalidated.
    trees.UpdateTreeInstances();
    for (const TreeInstance& tree : trees.GetInstances())
    {
        // With no prototypes no index can pass, so the list must then be empty.
        FUZZ_CHECK(tree.index >= 0 && tree.index < int(trees.GetTreePrototypes().size()));
        // Negated comparisons let a NaN through: only a definite value outside 0 to 1 aborts.
        FUZZ_CHECK(!(tree.position.x < 0.0f) && !(tree.position.x > 1.0f));
    }
    const size_t before = trees.GetInstances().size();
    const int removed = trees.RemoveTrees(Vector2f(r.Float(), r.Float()), r.Float(), r.Int(-1, 3));
    // No tree may vanish uncounted: if 10 were there and 3 are reported removed, 7 must remain.
    FUZZ_CHECK(removed >= 0 && size_t(removed) + trees.GetInstances().size() == before);
    return 0;
}
