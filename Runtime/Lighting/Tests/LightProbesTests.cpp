// LightProbes: the stored form typed by hand, the tetrahedral walk against
// long-double oracles (inner weights by inversion, outer-cell t by
// bisection of the plane condition), the cubic solver, and the data the
// asset refuses.

#include <cmath>
#include <cstring>
#include <random>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Tests/LightingTestFixture.h"
#include "Runtime/Lighting/Tests/ProbeCloud.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace lightingtest;
using namespace HandTypedBytes;
using probecloud::Real;
using probecloud::V3;

namespace
{
// The value rises by 0.1 per probe and 0.001 per coefficient. The coefficient part ends at 0.026,
// below one probe step, so no two (probe, k) pairs share a value and a mixed-up corner or index
// shows in the blend. Probe 2, k 5 gives 0.3 + 0.005 = 0.305.
float Coefficient(int probe, int k)
{
    return 0.1f * float(probe + 1) + 0.001f * float(k);
}

// Five probes: a triangle in z = 0 with an apex above and one below; two
// tetrahedra share the triangle. Each lists its apex first and A last, so
// that the apex's weight on the shared face is exactly 0.
probecloud::Cloud Bipyramid()
{
    const std::vector<Vector3f> probes = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                          Vector3f(0.3f, 0.3f, 1), Vector3f(0.3f, 0.3f, -1)};
    // The two tetrahedra become cells 0 (upper apex, probe 3) and 1 (lower apex, probe 4).
    // BuildCloud adds the outer cells after them, from index 2 on; the tests rely on this
    // numbering.
    return probecloud::BuildCloud(probes, {{3, 1, 2, 0}, {4, 1, 2, 0}}, Coefficient, probecloud::kRaysFromCentroid);
}

LightProbes& NewProbes()
{
    return *static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
}

LightProbes& NewProbes(const probecloud::Cloud& cloud)
{
    LightProbes& probes = NewProbes();
    // This check does not stop the test: refused data is reported as a failure here, and the
    // caller still gets the asset back.
    EXPECT_TRUE(probes.SetData(cloud.positions, cloud.coefficients, cloud.cells, cloud.rays));
    return probes;
}

// Looks at direct children only and returns the first with that name, or null.
const TypeTree* Child(const TypeTree& tree, const std::string& name)
{
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// The element node of a stored vector ("Array" -> "data").
const TypeTree* Element(const TypeTree& vector)
{
    const TypeTree* array = Child(vector, "Array");
    return array ? Child(*array, "data") : nullptr;
}

// The least renderer that can be instantiated. The walk tests need it for the last-cell index that
// BaseRenderer remembers, so it draws nothing and has no materials.
struct WalkRenderer : BaseRenderer
{
    WalkRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const VertexChannelBindings&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

// The SH a cell's weights blend from its corners, in long double.
void ExpectBlend(const probecloud::Cloud& cloud, int cellIndex, const std::array<Real, 4>& w, const float sh[27],
                 float tolerance)
{
    const Tetrahedron& cell = cloud.cells[size_t(cellIndex)];
    // A negative fourth index marks an outer cell, which has three probes on the hull and no
    // fourth corner to blend. Using it as an index would read out of bounds.
    const int corners = cell.indices[3] >= 0 ? 4 : 3;
    for (int k = 0; k < 27; ++k)
    {
        Real expected = 0;
        for (int i = 0; i < corners; ++i)
            expected += w[size_t(i)] * Real(Coefficient(cell.indices[i], k));
        EXPECT_NEAR(sh[k], float(expected), tolerance) << "coefficient " << k << " of cell " << cellIndex;
    }
}

// Fibonacci directions on the unit sphere.
std::vector<V3> Directions(int count)
{
    std::vector<V3> out;
    // The golden angle, about 2.4 radians. Successive points turn by it, so they do not line up in
    // columns.
    const Real golden = 3.14159265358979323846L * (3 - std::sqrt(5.0L));
    for (int i = 0; i < count; ++i)
    {
        // The half step keeps the points off the poles: for 60 directions y runs from 1 - 1/60 =
        // 0.983 down to -0.983, so the radius below stays above zero.
        const Real y = 1 - 2 * (Real(i) + 0.5L) / Real(count);
        const Real r = std::sqrt(1 - y * y);
        out.push_back(V3(std::cos(golden * i) * r, y, std::sin(golden * i) * r));
    }
    return out;
}
} // namespace

// Builds the asset's bytes field by field, reads them, checks samples of each array and writes
// them back. The second half checks the names, types and flags the type tree reports for the same
// fields.
TEST_F(LightingTest, LightProbesStoredFormTypedByHandInBothByteOrders)
{
    // One tetrahedron and its four outer cells. Cell c's matrix element
    // (r, k) is typed as 100 c + 10 r + k, row by row.
    for (bool big : {false, true})
    {
        // The element count comes first: one inner and four outer cells.
        Bytes tetrahedra = I32(5, big);
        // Four corner indices, then four neighbour indices. In the outer rows below, the fourth
        // corner is the negative tag and the fourth neighbour is inner cell 0. Corners stay below
        // 4 and neighbours below 5, so the check on load accepts them.
        const int inner[8] = {0, 1, 2, 3, 1, 2, 3, 4};
        const int outer[4][8] = {{1, 3, 2, -1, 3, 4, 2, 0},
                                 {0, 2, 3, -1, 4, 3, 1, 0},
                                 {0, 3, 1, -2, 2, 4, 1, 0},
                                 {0, 1, 2, -1, 3, 2, 1, 0}};
        for (int c = 0; c < 5; ++c)
        {
            const int* words = c == 0 ? inner : outer[c - 1];
            for (int i = 0; i < 8; ++i)
                tetrahedra = Join({tetrahedra, I32(words[i], big)});
            // Rows are the outer loop because the stored order is row by row, unlike the order in
            // memory checked further down. The values are small whole numbers, which a float holds
            // exactly, so equality can be tested without a tolerance.
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 4; ++k)
                    tetrahedra = Join({tetrahedra, F32(float(100 * c + 10 * r + k), big)});
        }
        // One set of 27 per probe. Steps of 1/32 are exact in binary, so the values compare equal
        // after reading: probe 2, k 5 is 2 + 5/32 = 2.15625.
        Bytes coefficients = I32(4, big);
        for (int p = 0; p < 4; ++p)
            for (int k = 0; k < 27; ++k)
                coefficients = Join({coefficients, F32(float(p) + float(k) / 32.0f, big)});
        const Bytes bytes = Join({
            Text("Probes", big),                                                   // m_Name
            I32(4, big), Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, big),        // bakedPositions
            coefficients,                                                          // bakedCoefficients
            tetrahedra,                                                            // tetrahedra
            I32(4, big), Floats({-1, -1, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1.5f}, big),  // hullRays
        });
        LightProbes& probes = NewProbes();
        // The returned size must equal the input size: a field read too short or too long would
        // show here even if the values looked right.
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, probes) : ReadFromBytes<false>(bytes, probes), bytes.size());
        // Runs before the getters because the asset checks its data in this step and empties
        // itself if an index is out of range.
        probes.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        EXPECT_STREQ(probes.GetName(), "Probes");
        ASSERT_EQ(probes.GetProbeCount(), 4);
        ASSERT_EQ(probes.GetCellCount(), 5);
        EXPECT_EQ(probes.GetBakedPositions()[3], Vector3f(0, 0, 1));
        EXPECT_EQ(probes.GetBakedCoefficients()[2].sh[5], 2.0f + 5.0f / 32.0f);
        EXPECT_EQ(probes.GetHullRays()[3], Vector3f(0, 0, 1.5f));
        // Cell 3 is the third outer row, {0, 3, 1, -2, 2, 4, 1, 0}, the only one tagged -2.
        const Tetrahedron& cell = probes.GetTetrahedra()[3];
        EXPECT_EQ(cell.indices[3], -2);
        EXPECT_EQ(cell.neighbors[1], 4);
        // Column-major: e12 (row 1, column 2) is float 7, e03 float 9.
        EXPECT_EQ(cell.matrix.m_Data[7], 312.0f);
        EXPECT_EQ(cell.matrix.m_Data[9], 303.0f);
        // Element (r, k) sits at r + 3k, so index 1 is row 1, column 0: 300 + 10 + 0 = 310. A
        // matrix copied without reordering would hold 301 here.
        EXPECT_EQ(cell.matrix.m_Data[1], 310.0f);
        // Writing in the same byte order must give back the typed bytes exactly, which covers the
        // elements not sampled above.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(probes) : WriteToBytesInOrder<false>(probes), bytes);
    }

    TypeTree tree;
    // The asset is empty, so the tree has to describe the element types without any element to
    // look at.
    BuildTypeTree(NewProbes(), tree);
    const char* const vectors[4] = {"bakedPositions", "bakedCoefficients", "tetrahedra", "hullRays"};
    const char* const elements[4] = {"Vector3f", "LightmapData", "Tetrahedron", "Vector3f"};
    const uint32_t metaFlags[4] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        const TypeTree* vector = Child(tree, vectors[i]);
        ASSERT_NE(vector, nullptr) << vectors[i];
        EXPECT_EQ(vector->m_Type, "vector");
        // Only bit 0 is compared; other flags may be set without failing the test. It must be
        // clear for bakedCoefficients and set for the other three.
        EXPECT_EQ(vector->m_MetaFlag & 1u, metaFlags[i]) << vectors[i];
        const TypeTree* element = Element(*vector);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->m_Type, elements[i]);
    }
    // The loop above asserted that each vector and its element node exist, so these lookups do not
    // dereference null.
    const TypeTree& sh = *Element(*Child(tree, "bakedCoefficients"));
    ASSERT_EQ(sh.m_Children.size(), 27u);
    EXPECT_EQ(sh.m_Children.front().m_Name, "sh[0]");
    EXPECT_EQ(sh.m_Children.back().m_Name, "sh[26]");
    EXPECT_EQ(sh.m_Children.back().m_Type, "float");
    const TypeTree& tetrahedron = *Element(*Child(tree, "tetrahedra"));
    std::vector<std::string> names;
    for (const TypeTree& child : tetrahedron.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(names, (std::vector<std::string> {"indices[0]:int", "indices[1]:int", "indices[2]:int", "indices[3]:int",
                                                "neighbors[0]:int", "neighbors[1]:int", "neighbors[2]:int",
                                                "neighbors[3]:int", "matrix:Matrix3x4f"}));
    names.clear();
    for (const TypeTree& child : Child(tetrahedron, "matrix")->m_Children)
        names.push_back(child.m_Name);
    // The stored names run along the rows, e00 to e03 first, although memory is column-major.
    // Listing them in memory order would change the stored form.
    EXPECT_EQ(names, (std::vector<std::string> {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21",
                                                "e22", "e23"}));
}

// The oracle does not search for a cell itself. It takes the cell the walk returned and computes
// that cell's weights independently; if none is negative, the point belongs there.
TEST_F(LightingTest, LightProbeWalkSettlesInTheCellTheOracleFindsAndBlendsItsCorners)
{
    const probecloud::Cloud cloud = Bipyramid();
    ASSERT_EQ(cloud.cells.size(), 8u); // two tetrahedra, six hull triangles
    const LightProbes& probes = NewProbes(cloud);

    // One point in the lower tetrahedron and two in the upper. The loop adds 60 directions at
    // three radii, 183 points in all.
    std::vector<V3> points = {V3(0.2L, 0.2L, 0.3L), V3(0.2L, 0.2L, -0.3L), V3(0.1L, 0.6L, 0.05L)};
    for (const V3& d : Directions(60))
        for (Real radius : {0.8L, 2.0L, 6.0L})
            points.push_back(V3(0.26L, 0.26L, 0) + d * radius);
    int outerHits = 0;
    for (const V3& x : points)
    {
        const Vector3f position(float(x.x), float(x.y), float(x.z));
        int cell = 0, steps = 0;
        Vector4f w;
        float t = 0.0f;
        // The cell is both input and output: the walk starts from the value passed, here 0, and
        // leaves the cell it ended in.
        probes.FindLightProbeTetrahedron(position, cell, w, t, steps);
        SCOPED_TRACE(::testing::Message() << "point " << position.x << ", " << position.y << ", " << position.z
                                          << " in cell " << cell);
        Real oracleT = 0;
        const std::array<Real, 4> oracle = probecloud::OracleWeights(cloud, cell, x, oracleT);
        for (int i = 0; i < 4; ++i)
        {
            // The small negative margin allows for the point being rounded to float before the
            // walk while the oracle uses the long double one.
            EXPECT_GE(float(oracle[size_t(i)]), -1e-4f) << "the oracle puts the point outside weight " << i;
            // The tolerance grows with the weight: 2e-4 near 0, 4e-4 at 1.
            EXPECT_NEAR(w[i], float(oracle[size_t(i)]), 2e-4f * (1.0f + std::fabs(float(oracle[size_t(i)]))))
                << "weight " << i;
        }
        if (cloud.cells[size_t(cell)].indices[3] < 0)
        {
            ++outerHits;
            // An outer cell blends three probes, so the fourth weight must be exactly zero, not
            // merely small.
            EXPECT_EQ(w.w, 0.0f);
            EXPECT_NEAR(t, float(oracleT), 2e-4f * (1.0f + float(oracleT)));
        }
        float sh[27];
        int lookupCell = -1;
        // The lookup gets no valid cell and no renderer, so it also starts at cell 0 and has to
        // end where the direct walk did.
        probes.GetInterpolatedLightProbe(position, nullptr, sh, lookupCell, w, t);
        EXPECT_EQ(lookupCell, cell);
        ExpectBlend(cloud, cell, oracle, sh, 2e-4f);
    }
    // Keeps the outer-cell checks from passing for want of points. No vertex lies farther than
    // about 1.002 from the centre used, so all 120 points at radii 2 and 6 are outside the hull.
    EXPECT_GT(outerHits, 100);
}

// With rays from the hull faces' normals the bipyramid's outer cells leave
// a gap high above its apex: the walk cannot settle there. It stops within
// the cell count, and the weights it returns are those of the cell it
// returns (never the weights of the cell it stood on one step before).
TEST_F(LightingTest, LightProbeWalkThatCannotSettleReturnsTheWeightsOfItsLastCell)
{
    // The same probes and tetrahedra as Bipyramid(); only the way the hull rays are built differs.
    const probecloud::Cloud cloud = probecloud::BuildCloud(
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0.3f, 0.3f, 1), Vector3f(0.3f, 0.3f, -1)},
        {{3, 1, 2, 0}, {4, 1, 2, 0}}, Coefficient, probecloud::kRaysFromFaceNormals);
    const LightProbes& probes = NewProbes(cloud);
    int unsettled = 0;
    for (const V3& d : Directions(60))
    {
        const V3 x = V3(0.26L, 0.26L, 0) + d * 6.0L;
        const Vector3f position(float(x.x), float(x.y), float(x.z));
        int cell = 0, steps = 0;
        Vector4f w;
        float t = 0.0f;
        probes.FindLightProbeTetrahedron(position, cell, w, t, steps);
        EXPECT_LE(steps, probes.GetCellCount());
        // Four non-negative weights mean the walk settled; only the other points matter here.
        if (w.x >= 0 && w.y >= 0 && w.z >= 0 && w.w >= 0)
            continue;
        ++unsettled;
        Vector4f own;
        float ownT = 0.0f;
        // Computes the weights of the returned cell afresh. The comparison is exact because the
        // same cell and position must give the same floats; weights left from an earlier cell
        // would differ.
        probes.GetCellWeights(cell, position, own, ownT);
        EXPECT_EQ(own, w) << "cell " << cell;
        // The blend still uses them, as they are.
        float sh[27];
        int lookup = 0;
        probes.GetInterpolatedLightProbe(position, nullptr, sh, lookup, w, t);
        EXPECT_EQ(lookup, cell);
    }
    // Without at least one unsettled point the loop would have tested nothing.
    EXPECT_GT(unsettled, 0);
}

// Equal rays push the triangle without changing its shape, so the t^3 term of the plane condition
// vanishes. The fourth index -2 tags such a cell, -1 one with a cubic.
TEST_F(LightingTest, LightProbeOuterCellsOfParallelRaysSolveTheQuadratic)
{
    // Every ray straight down: below the base the pushed triangle is the
    // base itself, and the weights are the point's (x, y) barycentrics.
    probecloud::Cloud cloud = probecloud::BuildCloud({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0.3f, 0.3f, 1)},
                                   {{3, 1, 2, 0}}, Coefficient);
    // This leaves the matrices from BuildCloud out of step with the rays. Only the base cell's
    // matrix is rebuilt, so the test asks for that cell's weights directly and does not walk.
    for (Vector3f& ray : cloud.rays)
        ray = Vector3f(0, 0, -1);
    // The base's outer cell, its matrix derived again for the new rays.
    int base = -1;
    for (size_t i = 0; i < cloud.cells.size(); ++i)
    {
        Tetrahedron& cell = cloud.cells[i];
        // Picks the one hull triangle whose three corners all lie at z = 0; the other three
        // contain the apex at z = 1.
        if (cell.indices[3] >= 0 || cloud.positions[size_t(cell.indices[0])].z != 0 ||
            cloud.positions[size_t(cell.indices[1])].z != 0 || cloud.positions[size_t(cell.indices[2])].z != 0)
            continue;
        base = int(i);
        V3 p[3], r[3];
        for (int k = 0; k < 3; ++k)
        {
            p[k] = V3(cloud.positions[size_t(cell.indices[k])]);
            r[k] = V3(cloud.rays[size_t(cell.indices[k])]);
        }
        const probecloud::OuterPolynomial poly = probecloud::DeriveOuterPolynomial(p[0], p[1], p[2], r[0], r[1], r[2]);
        // The rays are identical, so their differences are exactly zero and the comparison needs
        // no tolerance.
        ASSERT_EQ(poly.k3, 0.0L);
        cell.indices[3] = -2;
        for (int row = 0; row < 3; ++row)
        {
            // The order is reversed: row 0 takes u[2] and row 2 takes u[0], with v in the last
            // column.
            cell.matrix.Get(row, 0) = float(poly.u[2 - row].x);
            cell.matrix.Get(row, 1) = float(poly.u[2 - row].y);
            cell.matrix.Get(row, 2) = float(poly.u[2 - row].z);
            cell.matrix.Get(row, 3) = float(poly.v[2 - row]);
        }
    }
    ASSERT_GE(base, 0);
    const LightProbes& probes = NewProbes(cloud);
    const Vector3f points[] = {Vector3f(0.2f, 0.3f, -2.0f), Vector3f(0.6f, 0.1f, -0.5f), Vector3f(0.05f, 0.9f, -7.0f)};
    for (const Vector3f& p : points)
    {
        Vector4f w;
        float t = 0.0f;
        probes.GetCellWeights(base, p, w, t);
        // The rays have length 1 and point down from z = 0, so t is the depth: the point at z = -2
        // gives t = 2.
        EXPECT_NEAR(t, -p.z, 1e-5f);
        float expected[3];
        const int* corners = probes.GetTetrahedra()[size_t(base)].indices;
        for (int k = 0; k < 3; ++k)
        {
            // Barycentrics of (x, y) in the unit right triangle.
            const Vector3f& c = cloud.positions[size_t(corners[k])];
            // The corner at x = 1 weighs x, the one at y = 1 weighs y and the origin takes the
            // rest. For (0.2, 0.3) that is 0.2, 0.3 and 0.5.
            expected[k] = c.x == 1 ? p.x : c.y == 1 ? p.y : 1.0f - p.x - p.y;
        }
        EXPECT_NEAR(w.x, expected[0], 1e-5f);
        EXPECT_NEAR(w.y, expected[1], 1e-5f);
        EXPECT_NEAR(w.z, expected[2], 1e-5f);
        EXPECT_EQ(w.w, 0.0f);
    }
}

TEST_F(LightingTest, LightProbeWalkEdgeCases)
{
    const probecloud::Cloud cloud = Bipyramid();
    const LightProbes& probes = NewProbes(cloud);

    // A point on the shared triangle: the apex weight is exactly 0 in both
    // tetrahedra, and the walk keeps whichever cell it starts in.
    for (int start : {0, 1})
    {
        int cell = start, steps = -1;
        Vector4f w;
        float t;
        probes.FindLightProbeTetrahedron(Vector3f(0.25f, 0.25f, 0.0f), cell, w, t, steps);
        EXPECT_EQ(cell, start);
        // A weight of exactly 0 counts as inside. If it did not, the walk would cross the shared
        // face, and from the other tetrahedron it would cross back.
        EXPECT_EQ(steps, 0);
        EXPECT_EQ(w.x, 0.0f);
    }

    // Far above the upper apex: an outer cell, three probes, w3 = 0.
    {
        float sh[27];
        int cell = -1;
        Vector4f w;
        float t = 0.0f;
        probes.GetInterpolatedLightProbe(Vector3f(0.3f, 0.3f, 40.0f), nullptr, sh, cell, w, t);
        // Cells 0 and 1 are the tetrahedra, so an outer cell has index 2 or more.
        ASSERT_GE(cell, 2);
        EXPECT_LT(cloud.cells[size_t(cell)].indices[3], 0);
        EXPECT_EQ(w.w, 0.0f);
        EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-5f);
        EXPECT_GT(t, 10.0f);
        ExpectBlend(cloud, cell, {w.x, w.y, w.z, 0}, sh, 1e-5f);
    }

    // No valid start: cell 0 without a renderer, the renderer's last cell
    // with one; the renderer keeps the cell found.
    const Vector3f below(0.2f, 0.2f, -0.3f);
    int fromZero = 0, stepsFromZero = 0;
    Vector4f w;
    float t;
    probes.FindLightProbeTetrahedron(below, fromZero, w, t, stepsFromZero);
    EXPECT_EQ(fromZero, 1);
    // One index below the range, the first past the eight cells and one far past. Equal step
    // counts show that the walk really began at cell 0, not just that it ended in the same place.
    for (int start : {-1, 8, 1000})
    {
        int cell = start, steps = 0;
        probes.FindLightProbeTetrahedron(below, cell, w, t, steps);
        EXPECT_EQ(cell, fromZero);
        EXPECT_EQ(steps, stepsFromZero);
    }
    WalkRenderer renderer;
    EXPECT_EQ(renderer.GetLastLightProbeTetIndex(), -1);
    float sh[27];
    int cell = -1;
    // Neither the argument nor the new renderer holds a valid cell, so the walk falls back to cell
    // 0, ends in cell 1 and stores that in the renderer.
    probes.GetInterpolatedLightProbe(below, &renderer, sh, cell, w, t);
    EXPECT_EQ(cell, 1);
    EXPECT_EQ(renderer.GetLastLightProbeTetIndex(), 1);
    // A renderer whose last cell is an outer one walks from there.
    renderer.SetLastLightProbeTetIndex(5);
    cell = -1;
    probes.GetInterpolatedLightProbe(Vector3f(0.2f, 0.2f, 0.3f), &renderer, sh, cell, w, t);
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(renderer.GetLastLightProbeTetIndex(), 0);
    // A valid index given wins over the renderer's.
    renderer.SetLastLightProbeTetIndex(0);
    int steps = 0;
    cell = 1;
    probes.FindLightProbeTetrahedron(Vector3f(0.2f, 0.2f, 0.3f), cell, w, t, steps);
    // From cell 1 the point in cell 0 is one step away, across the shared face; a start at cell 0
    // would have taken none.
    EXPECT_EQ(steps, 1);

    // No probes: zeros, cell -1.
    LightProbes& empty = NewProbes();
    // The outputs are filled with other values first, so the zeros checked below must have been
    // written by the call.
    for (float& v : sh)
        v = 7.0f;
    cell = 3;
    w = Vector4f(1, 1, 1, 1);
    empty.GetInterpolatedLightProbe(below, &renderer, sh, cell, w, t);
    EXPECT_EQ(cell, -1);
    EXPECT_EQ(w, Vector4f(0, 0, 0, 0));
    for (float v : sh)
        EXPECT_EQ(v, 0.0f);
}

// Models an object that moves a little each frame: the cell kept from the previous lookup should
// make the next one short.
TEST_F(LightingTest, LightProbeWalkFromTheLastCellTakesAtMostTwoStepsForASmallMove)
{
    const probecloud::Cloud cloud = probecloud::BuildGridCloud(8, 1.0f, Coefficient);
    const LightProbes& probes = NewProbes(cloud);
    std::mt19937 random(69);
    std::uniform_real_distribution<float> coordinate(-1.0f, 8.0f), direction(-1.0f, 1.0f);
    int maxSteps = 0;
    for (int i = 0; i < 300; ++i)
    {
        const Vector3f start(coordinate(random), coordinate(random), coordinate(random));
        int cell = 0, steps = 0;
        Vector4f w;
        float t;
        probes.FindLightProbeTetrahedron(start, cell, w, t, steps);
        // Stops the test if the first walk did not settle, since the step count of the second
        // means something only from the right cell.
        ASSERT_TRUE(w.x >= -1e-4f && w.y >= -1e-4f && w.z >= -1e-4f && w.w >= -1e-4f) << i;
        Vector3f move(direction(random), direction(random), direction(random));
        // Scales the random direction to a length of 0.01.
        move = move * (0.01f / Magnitude(move));
        probes.FindLightProbeTetrahedron(start + move, cell, w, t, steps);
        EXPECT_LE(steps, 2) << "from " << start.x << ", " << start.y << ", " << start.z;
        maxSteps = std::max(maxSteps, steps);
    }
    // At least one of the 300 moves has to cross into another cell; otherwise the limit of two
    // steps would be met without any walking.
    EXPECT_GE(maxSteps, 1);
}

TEST_F(LightingTest, SolveCubicOnBothBranchesFindsABisectionRoot)
{
    struct Case
    {
        float a, b, c;
        const char* branch;
    } cases[] = {
        {-1.0f, 1.0f, -1.0f, "one real root, s > 0"},     // (t - 1)(t^2 + 1)
        {0.0f, -3.0f, 4.0f, "one real root, s <= 0"},      // t^3 - 3t + 4
        {0.0f, -7.0f, 6.0f, "three real roots"},           // (t - 1)(t - 2)(t + 3)
        {-6.0f, 11.0f, -6.0f, "three real roots"},         // (t - 1)(t - 2)(t - 3)
        {2.5f, -0.75f, 0.125f, "three real roots"},
    };
    for (const Case& c : cases)
    {
        // The leading coefficient is 1 and a, b, c follow in falling powers: t^3 + a t^2 + b t +
        // c, evaluated in long double.
        const auto f = [&](Real t) { return ((t + c.a) * t + c.b) * t + c.c; };
        std::vector<Real> roots;
        // Scans from -20 to 20 in steps of 0.01 and bisects each interval where the sign changes.
        // Counting zero as negative means a root that falls exactly on a step is still bracketed.
        for (Real lo = -20; lo < 20; lo += 0.01L)
            if ((f(lo) <= 0) != (f(lo + 0.01L) <= 0))
                roots.push_back(probecloud::Bisect(f, lo, lo + 0.01L));
        ASSERT_FALSE(roots.empty()) << c.branch;
        const float root = SolveCubic(c.a, c.b, c.c);
        Real nearest = roots[0];
        for (Real r : roots)
            if (std::fabs(r - root) < std::fabs(nearest - root))
                nearest = r;
        // The solver may return any real root. For t^3 - 7t + 6 the answers 1, 2 and -3 all pass,
        // which is why the nearest one is the reference.
        EXPECT_NEAR(root, float(nearest), 1e-4f) << c.branch;
    }
}

TEST_F(LightingTest, LightProbesRefuseDataThatBreaksTheirInvariantsAndLightNothing)
{
    const probecloud::Cloud good = Bipyramid();
    // Each case breaks one rule. With five probes and eight cells, corner 5 and neighbour 8 are
    // the first indices out of range. A negative value is allowed only in a cell's fourth corner,
    // where it tags an outer cell.
    struct Case
    {
        const char* what;
        void (*breakIt)(probecloud::Cloud&);
    } cases[] = {
        {"corner past the probes", [](probecloud::Cloud& c) { c.cells[1].indices[2] = 5; }},
        {"negative hull corner", [](probecloud::Cloud& c) { c.cells[4].indices[0] = -1; }},
        {"neighbour past the cells", [](probecloud::Cloud& c) { c.cells[0].neighbors[3] = 8; }},
        {"negative neighbour", [](probecloud::Cloud& c) { c.cells[6].neighbors[1] = -1; }},
        {"too few coefficient sets", [](probecloud::Cloud& c) { c.coefficients.pop_back(); }},
        {"too many hull rays", [](probecloud::Cloud& c) { c.rays.push_back(Vector3f(0, 0, 1)); }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy each time, so that one case's damage does not carry over to the next.
        probecloud::Cloud cloud = good;
        c.breakIt(cloud);
        LightProbes& probes = NewProbes();
        const size_t before = Logged("are corrupt");
        EXPECT_FALSE(probes.SetData(cloud.positions, cloud.coefficients, cloud.cells, cloud.rays)) << c.what;
        // Messages pile up over the loop, so the count is compared with the one taken before the
        // call: a refusal logs exactly one.
        EXPECT_EQ(Logged("are corrupt"), before + 1) << c.what;
        // Refused data leaves no part behind: both probes and cells are gone, and a lookup then
        // reports cell -1.
        EXPECT_EQ(probes.GetProbeCount(), 0);
        EXPECT_EQ(probes.GetCellCount(), 0);
        float sh[27];
        int cell = 0;
        Vector4f w;
        float t;
        probes.GetInterpolatedLightProbe(Vector3f(0.2f, 0.2f, 0.2f), nullptr, sh, cell, w, t);
        EXPECT_EQ(cell, -1);
    }

    // The same check runs on load.
    probecloud::Cloud cloud = good;
    cloud.cells[0].neighbors[0] = 99;
    LightProbes& stored = NewProbes();
    // SetData would refuse the bad neighbour, so the good cells are stored and the bytes are
    // changed afterwards.
    stored.SetData(cloud.positions, cloud.coefficients, good.cells, cloud.rays);
    const std::vector<UInt8> bytes = [&] {
        std::vector<UInt8> b = WriteToBytes(stored);
        // Patch the neighbour in place: it follows the name, the positions,
        // the coefficients and cell 0's four indices.
        const size_t offset = 4 + 4 + 5 * 12 + 4 + 5 * 27 * 4 + 4 + 4 * 4;
        const int32_t bad = 99;
        // The offset adds up to 632: 8 + 60 + 4 + 540 + 4 + 16. The copy uses the host's byte
        // order, which has to match the little-endian read below.
        std::memcpy(&b[offset], &bad, 4);
        return b;
    }();
    LightProbes& loaded = NewProbes();
    ASSERT_EQ(ReadFromBytes<false>(bytes, loaded), bytes.size());
    // Reading alone does not check the indices, so the bad neighbour is still there;
    // AwakeAfterLoad finds it and empties the asset.
    EXPECT_EQ(loaded.GetTetrahedra()[0].neighbors[0], 99);
    loaded.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_EQ(loaded.GetCellCount(), 0);
    EXPECT_EQ(Logged("names neighbour 99 of 8 cells"), 1u);
}

TEST_F(LightingTest, DegenerateOuterCellEndsTheWalkWithZeroSH)
{
    probecloud::Cloud cloud = Bipyramid();
    // An outer cell whose cubic is t^3 = 0 everywhere: d = e = g = 0, so
    // the solver's e / l is 0 / 0.
    const int cellIndex = 2;
    ASSERT_LT(cloud.cells[cellIndex].indices[3], 0);
    std::fill(std::begin(cloud.cells[cellIndex].matrix.m_Data), std::end(cloud.cells[cellIndex].matrix.m_Data), 0.0f);
    cloud.cells[cellIndex].indices[3] = -1;
    // Confirms the premise: for these coefficients the solver gives a value that is not finite,
    // which the lookup must not pass on.
    EXPECT_FALSE(std::isfinite(SolveCubic(0.0f, 0.0f, 0.0f)));
    const LightProbes& probes = NewProbes(cloud);
    // A point on the cell's outer side.
    const Tetrahedron& cell = cloud.cells[cellIndex];
    const V3 p0(cloud.positions[size_t(cell.indices[0])]), p1(cloud.positions[size_t(cell.indices[1])]),
        p2(cloud.positions[size_t(cell.indices[2])]);
    // Half a unit from the triangle's centre along the normal that points away from the hull.
    const V3 out = (p0 + p1 + p2) * (1.0L / 3) + probecloud::Normalized(probecloud::Cross(p2 - p0, p1 - p0)) * 0.5L;
    float sh[27];
    // Starts in the degenerate cell itself, so the walk meets it at once.
    int found = cellIndex;
    Vector4f w;
    float t = 0.0f;
    probes.GetInterpolatedLightProbe(Vector3f(float(out.x), float(out.y), float(out.z)), nullptr, sh, found, w, t);
    EXPECT_EQ(found, cellIndex);
    // Zeros in place of the non-finite weights keep the bad cell from spreading into the lighting.
    for (float v : sh)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(w, Vector4f(0, 0, 0, 0));
}

TEST_F(LightingTest, SetBakedCoefficientsNeedsOneSetPerProbe)
{
    const probecloud::Cloud cloud = probecloud::BuildGridCloud(3, 1.0f, Coefficient); // 27 probes
    dynamic_array<Vector3f> positions(cloud.positions), rays(cloud.rays);
    dynamic_array<LightProbeCoefficients> coefficients(cloud.coefficients);
    positions.resize_uninitialized(9);
    rays.resize_uninitialized(9);
    coefficients.resize_uninitialized(9);
    LightProbes& probes = NewProbes();
    // Probes without any cells are accepted: the arrays agree in length, nine each, and there are
    // no indices to check.
    ASSERT_TRUE(probes.SetData(positions, coefficients, dynamic_array<Tetrahedron>(), rays));

    std::vector<float> sets(28 * 27, 5.0f);
    // The count is in floats, not sets: 28 * 27 = 756 floats, which the message reports as 28
    // sets.
    probes.SetBakedCoefficients(sets.data(), int(sets.size()));
    EXPECT_EQ(Logged("Number of coefficient sets (28) has to be equal to current light probe count (9)."), 1u);
    // A null pointer is refused even with the right count, and the message is the same, hence the
    // matching nines.
    probes.SetBakedCoefficients(nullptr, 9 * 27);
    EXPECT_EQ(Logged("Number of coefficient sets (9) has to be equal to current light probe count (9)."), 1u);
    // Both refused calls left the old values: probe 8, k 26 is still 0.9 + 0.026 = 0.926.
    EXPECT_EQ(probes.GetBakedCoefficients()[8].sh[26], Coefficient(8, 26));

    // Takes just the first nine sets of the larger buffer, which matches the nine probes.
    probes.SetBakedCoefficients(sets.data(), 9 * 27);
    ASSERT_EQ(probes.GetBakedCoefficients().size(), 9u);
    EXPECT_EQ(probes.GetBakedCoefficients()[8].sh[26], 5.0f);
}
