#include "Runtime/Terrain/TreeImposters.h"

#include <algorithm>
#include <cmath>

namespace TreeImposters
{
void LayoutStrips(const std::vector<float>& ratios, int& width, std::vector<Rectf>& strips)
{
    float total = 0.0f;
    for (float ratio : ratios)
        total += float(kStripHeight) * std::min(ratio, 1.0f) + 1.0f;
    const int t = int(total + 0.5f);
    int p2 = 1;
    while (p2 < t)
        p2 *= 2;
    const int p1 = p2 / 2;
    width = std::min(t - p1 >= p2 - t ? p2 : p1, int(kMaxWidth));
    const float w = float(width);
    strips.clear();
    float x = 0.0f;
    for (float ratio : ratios)
    {
        const float share = float(kStripHeight) * std::min(ratio, 1.0f) / total;
        strips.push_back(Rectf(x + 1.0f / w, 0.0f, share - 2.0f / w, 1.0f));
        x += share;
    }
}

namespace
{
// A difference of angles brought into (-pi, pi].
float Wrapped(float difference)
{
    const float pi = 3.14159265f;
    float d = std::fmod(difference, 2.0f * pi);
    if (d > pi)
        d -= 2.0f * pi;
    else if (d <= -pi)
        d += 2.0f * pi;
    return d;
}
} // namespace

bool NeedsRerender(float lastPitch, float lastYaw, float pitch, float yaw)
{
    if (!std::isfinite(lastPitch) || !std::isfinite(lastYaw))
        return true;
    return !(std::fabs(Wrapped(lastPitch - pitch)) < kRerenderAngle &&
             std::fabs(Wrapped(lastYaw - yaw)) < kRerenderAngle);
}

void BillboardParams(float lastPitch, float& offsetFactor, float& blendFactor)
{
    float a = lastPitch * 0.5f / 3.14159265f * 360.0f;
    if (a > 90.0f)
        a -= 360.0f;
    offsetFactor = 1.0f - std::cos(a * 3.14159265f / 180.0f);
    const float b = std::fabs(a);
    float blend = 0.0f;
    if (b >= 40.0f)
    {
        const float t = std::clamp((b - 40.0f) / 50.0f, 0.0f, 1.0f);
        blend = 3.0f * t * t - 2.0f * t * t * t;
    }
    blendFactor = std::max(blend, 0.1f);
}
} // namespace TreeImposters
