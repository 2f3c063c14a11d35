/*
 * Turns particles into textured quads for one camera. The tile table and the depth sort are
 * separate steps that come before the quad builder: it takes the tiles through a borrowed pointer,
 * which must stay valid during the call, and writes quads in array order, so sorting has to happen
 * first to affect drawing. The sort reorders the particle array itself. Corners and texture
 * coordinates share one order, so a change to one needs the same change to the other.
 */
#include "Runtime/Particles/Legacy/LegacyParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
struct Corners
{
    Vector3f c[4];
};

Vector3f Offset(const Vector3f& p, float dx, float dy)
{
    return Vector3f(p.x + dx, p.y + dy, p.z);
}

// A float truncated to an int, held at the int's ends (NaN gives 0): stored
// cycle counts and energies can be anything.
int SaturatedInt(float value)
{
    // NaN is the one value that differs from itself.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31. Converting a greater value to int would be
    // undefined, and infinity is caught here too.
    if (value >= 2147483520.0f)
        return 2147483520;
    if (value <= -2147483520.0f)
        return -2147483520;
    return int(value);
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f::zero;
}
} // namespace

void BuildLegacyUVTiles(int& xTile, int& yTile, std::vector<Rectf>& tiles)
{
    // Both counts are written back to the caller, and a value of at least 1 also keeps the
    // divisions below from dividing by zero.
    xTile = std::max(xTile, 1);
    yTile = std::max(yTile, 1);
    tiles.clear();
    // A table whose bytes a 32-bit size cannot count stays empty, as a copied
    // one does: stored tile counts may ask for billions.
    const int64_t total = int64_t(xTile) * int64_t(yTile);
    if (total == 1 || total * int64_t(sizeof(Rectf)) > int64_t(INT32_MAX))
        return;
    const int n = int(total);
    tiles.resize(size_t(n));
    // With 4 by 2 tiles, i = 5 is column 1 of the second row: x = 0.25, y = 1 - 0.5 - 0.5 = 0,
    // width 0.25, height 0.5.
    for (int i = 0; i < n; ++i)
        tiles[size_t(i)] = Rectf(float(i % xTile) / float(xTile), 1.0f - 1.0f / float(yTile) - float(i / xTile) / float(yTile),
                                 1.0f / float(xTile), 1.0f / float(yTile));
}

void SortLegacyParticlesBackToFront(LegacyParticleArray& particles, const Matrix4x4f& modelView,
                                    std::vector<float>& depths)
{
    const size_t count = particles.size();
    // The vector may be longer than the particle count after an earlier call, so entries from
    // count onwards are stale and the code below goes by count.
    if (depths.size() < count)
        depths.resize(count);
    // The z row of the matrix without its translation: that constant would shift every depth
    // equally and leave the order unchanged.
    const Vector3f row(modelView.Get(2, 0), modelView.Get(2, 1), modelView.Get(2, 2));
    for (size_t i = 0; i < count; ++i)
        depths[i] = Dot(row, particles[i].position);
    // The exchange sort that swaps neighbours only when the later one is
    // strictly nearer the back is stable: a stable sort by depth gives its
    // order without its quadratic cost. Already sorted arrays (the common
    // case from frame to frame) cost one pass.
    bool sorted = true;
    for (size_t i = 0; i + 1 < count && sorted; ++i)
        sorted = !(depths[i + 1] < depths[i]);
    if (sorted)
        return;
    // Static scratch keeps its capacity between calls, which also means two calls must not
    // overlap.
    static std::vector<uint32_t> s_Order;
    static std::vector<LegacyParticle> s_Copy;
    s_Order.resize(count);
    for (size_t i = 0; i < count; ++i)
        s_Order[i] = uint32_t(i);
    std::stable_sort(s_Order.begin(), s_Order.end(), [&](uint32_t a, uint32_t b) { return depths[a] < depths[b]; });
    // The particles are rewritten in place below, so their old values are read from a copy.
    s_Copy.assign(particles.begin(), particles.end());
    static std::vector<float> s_SortedDepths;
    std::vector<float>& sortedDepths = s_SortedDepths;
    sortedDepths.resize(count);
    // s_Order[i] is the old place of the particle that moves to i: depths -2, -8, -5 give the
    // order 1, 2, 0 and the depths -8, -5, -2.
    for (size_t i = 0; i < count; ++i)
    {
        particles[i] = s_Copy[s_Order[i]];
        sortedDepths[i] = depths[s_Order[i]];
    }
    std::copy(sortedDepths.begin(), sortedDepths.begin() + std::ptrdiff_t(count), depths.begin());
}

void BuildLegacyParticleQuads(const LegacyParticleArray& particles, const LegacyQuadSettings& s, LegacyParticleVertex* out)
{
    const Matrix4x4f& mv = s.modelView;
    // Points in front of the camera have negative view z, so -z is their distance: z = -10 with a
    // limitScale of 0.05 allows a size of 0.5.
    auto limit = [&](float z) { return s.perspective ? -z * s.limitScale : s.limitScale; };
    // Axes for mode 4: the quad lies flat in the xz plane.
    Vector3f right(1.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    int mode = s.mode == 2 ? 0 : s.mode;
    // Mode 5 is mode 4 with an upright quad turned about y towards the camera. When the camera
    // looks straight along y the cross product is zero and the quad has no width.
    if (s.mode == 5)
    {
        up = Vector3f(0.0f, 1.0f, 0.0f);
        right = NormalizeOrZero(Cross(up, s.cameraForward));
        mode = 4;
    }
    // Frames shown over a whole life: 2 cycles of 8 tiles make 16.
    const int frames = SaturatedInt(s.cycles * float(s.tileCount));
    bool rotated = false;

    for (size_t i = 0; i < particles.size(); ++i)
    {
        const LegacyParticle& p = particles[i];
        // A rotated particle switches this and every later particle of
        // the draw to the rotated forms (streaks ignore rotation).
        if (p.rotation != 0.0f && mode != 1 && mode != 3)
            rotated = true;
        Corners q {};
        float size = p.size;
        if (!rotated && mode == 0)
        {
            const Vector3f c = mv.MultiplyPoint3(p.position);
            size = std::min(size, limit(c.z));
            const float h = size * 0.5f;
            q = {{Offset(c, -h, h), Offset(c, h, h), Offset(c, h, -h), Offset(c, -h, -h)}};
        }
        else if (mode == 1 || mode == 3)
        {
            const Vector3f v = p.velocity - s.cameraVelocity * s.cameraVelocityScale;
            const float speed2 = SqrMagnitude(v);
            // The factor turns velocity into a streak of length lengthScale * size + velocityScale
            // * speed. Size 0.5, scales 2 and 0.1 and speed 4 give k = 0.35 and a length of 1.4.
            // Near zero speed k is 0, which avoids the division.
            const float k = speed2 <= 0.00001f ? 0.0f : s.lengthScale * p.size / std::sqrt(speed2) + s.velocityScale;
            const Vector3f p0 = mv.MultiplyPoint3(p.position);
            const Vector3f p1 = mv.MultiplyPoint3(mode == 1 ? p.position + v * k : p.position - v * k);
            size = std::min(size, limit(p1.z));
            const float h = size * 0.5f;
            Vector3f n;
            if (mode == 1)
            {
                float dx = p1.x - p0.x, dy = p1.y - p0.y;
                if (dx * dx + dy * dy < 0.00001f)
                    dx = 1.0f, dy = 0.0f;
                const float length = std::sqrt(dx * dx + dy * dy);
                n = Vector3f(-dy * h / length, dx * h / length, 0.0f);
            }
            else
            {
                // The side is the cross product of p0 and d without its z part, so the width is at
                // right angles to both the streak and the line of sight.
                const Vector3f d = p0 - p1;
                const Vector3f side(p0.y * d.z - d.y * p0.z, d.x * p0.z - d.z * p0.x, 0.0f);
                const float length = Magnitude(side);
                n = length > 0.0f ? side * (h / length) : Vector3f::zero;
            }
            q = {{p0 + n, p1 + n, p1 - n, p0 - n}};
        }
        else if (mode == 4)
        {
            const Vector3f c = mv.MultiplyPoint3(p.position);
            // Without rotation the limit is taken half a diagonal farther away than the centre: a
            // quad of size 2 is measured about 1.41 units deeper.
            size = std::min(size, rotated ? limit(c.z) : limit(c.z - size * 0.70710677f));
            const float h = size * 0.5f;
            const Vector3f a = right * h, b = up * h;
            if (!rotated)
                q = {{p.position - a + b, p.position + a + b, p.position + a - b, p.position - a - b}};
            else
            {
                const float sn = std::sin(p.rotation), cs = std::cos(p.rotation);
                q = {{p.position + a * cs + b * sn, p.position + b * cs - a * sn, p.position - a * cs - b * sn,
                      p.position - b * cs + a * sn}};
            }
            // Mode 4 corners are built in the particles' own space so the quad keeps its
            // orientation there; this brings them into view space.
            for (Vector3f& corner : q.c)
                corner = mv.MultiplyPoint3(corner);
        }
        else if (rotated)
        {
            const Vector3f c = mv.MultiplyPoint3(p.position);
            size = std::min(size, limit(c.z));
            const float h = size * 0.5f;
            const float sn = std::sin(p.rotation), cs = std::cos(p.rotation);
            // With rotation 0 this gives the same corners as the unrotated form, so particles
            // without rotation look the same after the switch. Positive angles turn clockwise on
            // screen.
            q = {{Offset(c, h * sn - h * cs, h * sn + h * cs), Offset(c, h * cs + h * sn, h * cs - h * sn),
                  Offset(c, h * cs - h * sn, -h * sn - h * cs), Offset(c, -h * cs - h * sn, h * sn - h * cs)}};
        }
        // Any other mode without rotation: the corners stay at the origin.

        Rectf r(0.0f, 0.0f, 1.0f, 1.0f);
        if (s.tileCount >= 1 && s.tiles)
        {
            float life = p.energy / p.startEnergy;
            // Also settles a zero startEnergy: 0 / 0 is NaN, fails both tests and becomes 0.
            life = life > 1.0f ? 1.0f : (life >= 0.0f ? life : 0.0f);
            // Frames advance as energy runs out: with 16 frames and 8 tiles, a life of 0.25 gives
            // frame 12 and tile 4. At life 0, frame 16 wraps to tile 0.
            const unsigned frame = unsigned(SaturatedInt((1.0f - life) * float(frames)));
            r = s.tiles[frame % unsigned(s.tileCount)];
        }
        const Vector2f uv[4] = {Vector2f(r.x, r.y + r.height), Vector2f(r.x + r.width, r.y + r.height),
                                Vector2f(r.x + r.width, r.y), Vector2f(r.x, r.y)};
        PackedColorRGBA color = p.color;
        if (s.swapRedBlue)
            std::swap(color.r, color.b);
        for (int k = 0; k < 4; ++k)
            out[4 * i + size_t(k)] = LegacyParticleVertex {q.c[k], Vector3f(0.0f, 0.0f, 1.0f), color, uv[k]};
    }
}
