#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace TreeRendering
{
float Fade(float billboardDistance, float crossFade, float squaredDistance)
{
    if (std::fabs(crossFade) <= 0.000001f)
        return 1.0f;
    const float t = std::clamp(((billboardDistance + crossFade) - std::sqrt(squaredDistance)) / crossFade, 0.0f, 1.0f);
    return 3.0f * t * t - 2.0f * t * t * t;
}

Matrix4x4f TreeBend(const Vector4f& wind, float bendFactor, float fade, const Vector3f& centre, float time)
{
    const float bend = bendFactor * fade;
    float length = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    Vector3f axis;
    if (length <= 0.00001f)
    {
        length = 0.0f;
        axis = Vector3f(wind.z, 0.0f, 1.0f);
    }
    else
        axis = Normalize(Vector3f(wind.z, 0.0f, -wind.x));
    const float sz = (PerlinNoise2D(centre.z * 0.22f - time * 4.3f, centre.z * 9.005f) + 0.69f) / 1.483f;
    const float sx = 0.7f * (PerlinNoise2D(centre.x * 0.22f - time * 4.7f, centre.x * 9.005f) + 0.69f) / 1.483f;
    const float g = bend * 0.017453292f * wind.w;
    const Quaternionf sway = EulerToQuaternion(Vector3f(g * sx, 0.0f, g * sz / 2.0f));
    const float a = bend * 7.0f * 0.017453292f * length / 2.0f;
    Quaternionf rotation(axis.x * std::sin(a), axis.y * std::sin(a), axis.z * std::sin(a), std::cos(a));
    rotation *= sway;
    Matrix4x4f matrix;
    QuaternionToMatrix(rotation, matrix);
    return matrix;
}

int CameraZone(const AABB& box, const Vector3f& camera)
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    const int column = camera.x <= lo.x ? 0 : camera.x > hi.x ? 2 : 1;
    const int row = camera.z > hi.z ? 0 : camera.z <= lo.z ? 2 : 1;
    return column + 3 * row;
}
} // namespace TreeRendering
