/*
 * Turns a camera and a split number into the plane sets, bounds and matrix copies that the
 * visibility tests read. Setup derives the near and far planes from the clip matrix, has SplitRect
 * choose the screen rectangle through SplitGrid, and lets SetSplitRect make the side planes. The
 * masked and grouped planes are copies taken at the end, so a plane changed after that does not
 * reach them.
 */
#include "Runtime/Camera/Visibility/QueryFrustum.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"

// The screen is 128 x 128 units in 8 blocks of 16 a side. n splits cut it
// into the grid of X columns by Y rows (Y within two of X) that wastes the
// fewest cells, earlier grids winning ties; a split whose right neighbour
// slot is empty takes that column too, so that the splits cover the screen
// exactly once. A split's matrix maps its rectangle onto the whole clip
// range, so that its side planes bound the split; pixel positions stay
// those of the whole screen.

namespace
{
// The offset is multiplied by the w row because it is applied before the divide: after dividing by
// w it becomes a plain shift by o.
void ScaleRow(float out[4], const float row[4], float s, const float row3[4], float o)
{
    for (int i = 0; i < 4; ++i)
        out[i] = s * row[i] + o * row3[i];
}

// Start of column c of `count` columns in screen units.
int32_t GridStart(int32_t c, int32_t count)
{
    // The 8 blocks are dealt out evenly and the first 8 % count columns get one more. Three
    // columns are 3, 3 and 2 blocks wide and start at 0, 48 and 96; c = count gives 128, the right
    // edge of the last one.
    int32_t extra = 8 % count;
    return ((c < extra ? c : extra) + c * (8 / count)) * 16;
}
} // namespace

void SplitGrid(int32_t n, int32_t& columns, int32_t& rows)
{
    columns = rows = 1;
    // Starts above any waste that matters, so the first grid that fits is taken. For n = 7, 3 x 3
    // wastes 2 and is then beaten by 4 x 2, which wastes 1.
    int32_t bestWaste = n * n;
    for (int32_t x = 1; x <= 8; ++x)
        for (int32_t y = x - 2; y <= x; ++y)
        {
            if (y < 1 || x * y < n)
                continue;
            int32_t waste = x * y - n;
            if (waste < bestWaste)
            {
                bestWaste = waste;
                columns = x;
                rows = y;
                if (waste == 0)
                    return;
            }
        }
}

void SplitRect(int32_t s, int32_t n, int32_t rect[4])
{
    int32_t columns, rows;
    SplitGrid(n, columns, rows);
    int32_t column = s / rows, row = s % rows;
    // Splits are numbered column by column. Five splits use a 3 x 2 grid with slot 5 empty: split
    // 3 sits in column 1, row 1, its right neighbour would be 3 + 2 = 5, and so it spans x from 48
    // to 128.
    int32_t span = (s + rows < columns * rows && s + rows >= n) ? 2 : 1;
    rect[0] = GridStart(column, columns);
    rect[2] = GridStart(column + span, columns);
    rect[1] = GridStart(row, rows);
    rect[3] = GridStart(row + 1, rows);
}

void QueryFrustum::SetSplitRect(const int32_t rect[4])
{
    float sx = 128.0f / float(rect[2] - rect[0]);
    float sy = 128.0f / float(rect[3] - rect[1]);
    // Screen position X has clip coordinate X / 64 - 1, and the offset brings the rectangle's
    // start to -1. For 64 to 128, sx is 2 and ox is 2 - 1 - 2 = -1, so clip 0 maps to -1 and 1
    // stays 1.
    float ox = sx - 1.0f - sx * float(rect[0]) / 64.0f;
    float oy = sy - 1.0f - sy * float(rect[1]) / 64.0f;
    const float* row3 = m_ClipMatrix + 12;
    float row0[4], row1[4];
    ScaleRow(row0, m_ClipMatrix, sx, row3, ox);
    ScaleRow(row1, m_ClipMatrix + 4, sy, row3, oy);
    for (int i = 0; i < 4; ++i)
    {
        m_Planes[kQueryPlaneRight][i] = row3[i] - row0[i];
        m_Planes[kQueryPlaneLeft][i] = row3[i] + row0[i];
        m_Planes[kQueryPlaneTop][i] = row3[i] - row1[i];
        m_Planes[kQueryPlaneBottom][i] = row3[i] + row1[i];
    }
    for (int i = 0; i < 4; ++i)
        m_SplitRect[i] = rect[i];
    for (int i = 0; i < 4; i += 2)
    {
        m_SplitMin[i] = float(rect[0]);
        m_SplitMin[i + 1] = float(rect[1]);
        m_SplitMax[i] = float(rect[2]);
        m_SplitMax[i + 1] = float(rect[3]);
    }
}

void QueryFrustum::Setup(OcclusionCamera& camera, float margin, int32_t splitIndex, int32_t splitCount)
{
    Reset();
    if (camera.m_PerspectivePending != 0)
        ResolvePerspectiveForm(camera);
    memcpy(m_ClipMatrix, camera.m_WorldToClip, sizeof(m_ClipMatrix));
    memcpy(m_CameraPosition, camera.m_Position, sizeof(m_CameraPosition));
    m_DepthKind = camera.m_DepthKind;
    for (int i = 0; i < 3; ++i)
        m_Margin[i] = margin;
    m_Margin[3] = 0.0f;
    m_HasMargin = margin != 0.0f ? 1 : 0;
    int32_t extra = camera.m_PlaneCount < 0 ? 0 : (camera.m_PlaneCount > int32_t(kMaxExtraPlanes) ? int32_t(kMaxExtraPlanes) : camera.m_PlaneCount);
    m_PlaneCount = 6 + uint32_t(extra);
    m_Mirrored = Determinant(m_ClipMatrix) < 0.0f ? 1 : 0;

    const float* row2 = m_ClipMatrix + 8;
    const float* row3 = m_ClipMatrix + 12;
    float* nearPlane = m_Planes[kQueryPlaneNear];
    float* farPlane = m_Planes[kQueryPlaneFar];
    float nearLength = std::sqrt(Dot3(row2, row2));
    for (int i = 0; i < 4; ++i)
    {
        nearPlane[i] = nearLength != 0.0f ? row2[i] / nearLength : row2[i];
        farPlane[i] = row3[i] - row2[i];
    }
    float farLength = std::sqrt(Dot3(farPlane, farPlane));
    // The far plane counts only if it has a normal and faces against the near plane; a projection
    // without a finite far plane fails this. With opposed unit normals the two offsets add up to
    // the distance: -1 and 100 give 99.
    bool farValid = farLength > 0.0f && Dot3(nearPlane, farPlane) < 0.0f;
    m_NearFarDistance = kVisibilityFloatMax;
    if (farValid)
    {
        for (int i = 0; i < 4; ++i)
            farPlane[i] /= farLength;
        m_NearFarDistance = std::fabs(farPlane[3] + nearPlane[3]);
    }
    m_CameraPlane[0] = nearPlane[0];
    m_CameraPlane[1] = nearPlane[1];
    m_CameraPlane[2] = nearPlane[2];
    m_CameraPlane[3] = -Dot3(nearPlane, m_CameraPosition);
    memcpy(m_Planes[6], camera.m_Planes, size_t(extra) * sizeof(m_Planes[0]));

    int32_t rect[4];
    SplitRect(splitIndex, splitCount, rect);
    SetSplitRect(rect);

    // The corners know nothing of the margin, so a query with one gets unlimited bounds, as does
    // one without a valid far plane.
    if (m_HasMargin == 0 && farValid)
    {
        for (int i = 0; i < 3; ++i)
        {
            m_BoundsMin[i] = kVisibilityFloatMax;
            m_BoundsMax[i] = -kVisibilityFloatMax;
        }
        for (int k = 0; k < 8; ++k)
        {
            float corner[3];
            FrustumCorner(*this, k, corner);
            for (int i = 0; i < 3; ++i)
            {
                m_BoundsMin[i] = corner[i] < m_BoundsMin[i] ? corner[i] : m_BoundsMin[i];
                m_BoundsMax[i] = corner[i] > m_BoundsMax[i] ? corner[i] : m_BoundsMax[i];
            }
        }
    }
    else
        for (int i = 0; i < 3; ++i)
        {
            m_BoundsMin[i] = -kVisibilityFloatMax;
            m_BoundsMax[i] = kVisibilityFloatMax;
        }

    for (uint32_t p = 0; p < m_PlaneCount; ++p)
    {
        MakeMaskedPlane(m_MaskedPlanes[p], m_Planes[p]);
        m_PlaneList.m_Indices[p] = int32_t(p);
    }
    m_PlaneList.m_Count = m_PlaneCount;
    for (uint32_t p = 0; p < 6; ++p)
        for (int i = 0; i < 4; ++i)
        {
            m_GroupPlanes[i][p] = m_MaskedPlanes[p].m_Plane[i];
            if (i < 3)
                m_GroupMasks[i][p] = m_MaskedPlanes[p].m_Mask[i];
        }
    m_GroupedPlanes = 6;
    // The minimum on each axis where the near plane's normal is positive.
    const float* n = m_Planes[kQueryPlaneNear];
    // A component of 0 picks the maximum. A near normal of (0, 0, 1) gives 1 + 2 + 0 = 3: maximum
    // x, maximum y, minimum z.
    m_NearestCorner = (n[0] > 0.0f ? 0u : 1u) | (n[1] > 0.0f ? 0u : 2u) | (n[2] > 0.0f ? 0u : 4u);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            m_Rows[r][c] = m_ClipMatrix[4 * r + c];
            m_Columns[c][r] = m_ClipMatrix[4 * r + c];
        }
}
