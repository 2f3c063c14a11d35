/*
 * Keeps the list of placed trees valid and tells the terrain's users when it changes. Positions
 * are fractions of the terrain size, and each tree names its prototype by index. Edits change
 * m_Instances first and then go through UpdateTreeInstances, which validates before it notifies,
 * so users don't see an index without a prototype.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"

void TreeDatabase::Dimensions::SetBounds(const AABB& meshBounds)
{
    bounds = meshBounds;
    const Vector3f lo = meshBounds.GetMin(), hi = meshBounds.GetMax();
    treeHeight = 2.0f * meshBounds.GetExtent().y;
    treeTop = hi.y;
    // Measured from the pivot, not the box centre, because a billboard turns about the pivot: x
    // from -1 to 3 with a smaller z gives 1.9 * 3 = 5.7.
    treeWidth = 1.9f * std::max({std::fabs(lo.x), std::fabs(hi.x), std::fabs(lo.z), std::fabs(hi.z)});
    widthToHeightRatio = treeWidth / treeHeight;
}

void TreeDatabase::ValidateTrees()
{
    const int prototypes = int(m_TreePrototypes.size());
    // A set, so a hundred trees with the same bad index give one error, not a hundred.
    std::set<int> removed;
    std::vector<TreeInstance> kept;
    kept.reserve(m_Instances.size());
    for (TreeInstance tree : m_Instances)
    {
        tree.position.x = std::clamp(tree.position.x, 0.0f, 1.0f);
        tree.position.y = std::clamp(tree.position.y, 0.0f, 1.0f);
        tree.position.z = std::clamp(tree.position.z, 0.0f, 1.0f);
        if (tree.index < 0 || tree.index >= prototypes)
            removed.insert(tree.index);
        else
            kept.push_back(tree);
    }
    m_Instances.swap(kept);
    for (int index : removed)
        ErrorString(Format("Tree removed: invalid prototype index %d", index));
}

void TreeDatabase::UpdateTreeInstances()
{
    ValidateTrees();
    if (m_Owner)
        m_Owner->UpdateUsers(kTreeInstancesChanged);
}

// Height as a fraction of the terrain's, the unit of position.y. A terrain of zero height, or no
// owner, gives 0 instead of a division by zero.
float TreeDatabase::NormalizedGroundHeight(float x, float z) const
{
    if (!m_Owner)
        return 0.0f;
    const Heightmap& heightmap = m_Owner->GetHeightmap();
    const float height = heightmap.GetSize().y;
    return height != 0.0f ? heightmap.GetInterpolatedHeight(x, z) / height : 0.0f;
}

bool TreeDatabase::AddTree(const TreeInstance& tree)
{
    if (tree.index < 0 || tree.index >= int(m_TreePrototypes.size()))
    {
        ErrorString(Format("Cannot add tree instance: invalid prototype index %d", tree.index));
        return false;
    }
    m_Instances.push_back(tree);
    m_Instances.back().position.y = NormalizedGroundHeight(tree.position.x, tree.position.z);
    UpdateTreeInstances();
    return true;
}

int TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int prototype)
{
    std::vector<TreeInstance> kept;
    kept.reserve(m_Instances.size());
    for (const TreeInstance& tree : m_Instances)
    {
        // The circle lies in the ground plane, so position.y is compared with the tree's z. Radius
        // is in normalized terrain units, and a tree exactly on the circle is removed.
        const float dx = tree.position.x - position.x, dz = tree.position.z - position.y;
        const bool ofPrototype = prototype == -1 || prototype == tree.index;
        if (!(ofPrototype && dx * dx + dz * dz <= radius * radius))
            kept.push_back(tree);
    }
    const int removed = int(m_Instances.size() - kept.size());
    if (removed == 0)
        return 0;
    m_Instances.swap(kept);
    UpdateTreeInstances();
    return removed;
}

void TreeDatabase::RecalculateTreePositions()
{
    for (TreeInstance& tree : m_Instances)
        tree.position.y = NormalizedGroundHeight(tree.position.x, tree.position.z);
    UpdateTreeInstances();
}

void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_TreePrototypes = prototypes;
    // Trees are checked against the new prototype count before RefreshPrototypes makes the users
    // rebuild.
    ValidateTrees();
    RefreshPrototypes();
}
