// The internal calls of Vector3, Quaternion, Matrix4x4, Bounds, Mathf.
//
// Pure functions over values: no receiver object, no engine state. Records
// arrive by pointer in the engine's own layouts (the managed structs are laid
// out field for field like Vector3f, Quaternionf, Matrix4x4f and AABB) and
// structured results are written through the trailing out pointer. Nothing
// here raises; degenerate input gets the documented fallbacks.

#include <cmath>
#include <cstdint>

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h" // NormalizeSafe (quaternion)
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/ColorSpace.h" // LinearToGammaSpace

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineMathBindings
{
// The 64-byte matrix as the runtime hands it back by value: a plain record,
// so the native calling convention for struct results applies unchanged.
struct MatrixRecord
{
    float m[16];
};
// ToRecord copies sixteen floats and callers receive the record in place of the matrix, so the
// build stops if Matrix4x4f ever gains padding or an extra member.
static_assert(sizeof(MatrixRecord) == sizeof(Matrix4x4f), "a matrix crosses as 16 floats");
// The managed structs are read through AABB and Ray pointers with no conversion, so a size other
// than 24 bytes would shift or cut off the values a script passes.
static_assert(sizeof(AABB) == 24 && sizeof(Ray) == 24, "bounds and rays cross as six floats");

// Copies element by element in storage order, so index i of the record is index i of m_Data and
// nothing is transposed on the way out.
MatrixRecord ToRecord(const Matrix4x4f& matrix)
{
    MatrixRecord record;
    for (int i = 0; i < 16; ++i)
        record.m[i] = matrix.m_Data[i];
    return record;
}

float Clamp01(float t)
{
    return ClampFloat(t, 0.0f, 1.0f);
}

// ---- Vector3 --------------------------------------------------------------------

void Vector3_Slerp(const Vector3f* a, const Vector3f* b, float t, Vector3f* result)
{
    *result = SlerpVector3f(*a, *b, Clamp01(t));
}

// Works in place: both vectors are input and output, so the caller's originals are replaced and
// there is no separate result pointer.
void Vector3_OrthoNormalize2(Vector3f* a, Vector3f* b)
{
    OrthoNormalize(a, b);
}

void Vector3_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    OrthoNormalize3(a, b, c);
}

// The turn limit is in radians and the length limit in vector units; both go on as given, with no
// clamping or conversion here.
void Vector3_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                           float maxMagnitudeDelta, Vector3f* result)
{
    *result = RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

// ---- Quaternion -------------------------------------------------------------------

// Used by AngleAxis and AxisAngle: the axis need not be unit length; a
// vanishing axis gives identity.
Quaternionf AxisAngleToQuaternionSafe(const Vector3f& axis, float angle)
{
    // The length is used twice: to reject a vanishing axis and to scale the rest to unit length.
    const float length = Magnitude(axis);
    // Written as a negated comparison so that a NaN length also ends in identity; "length <=
    // 0.000001f" would be false for NaN and let it through.
    if (!(length > 0.000001f))
        return Quaternionf::identity();
    // Dividing the sine by the length normalises the axis in the same step. Axis (0, 2, 0) with an
    // angle of pi has length 2, so s is 1 / 2, y becomes 2 * 0.5 = 1 and w is cos(pi / 2), about
    // 0: a unit quaternion.
    const float s = std::sin(angle * 0.5f) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

void Quaternion_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* result)
{
    *result = FromToRotationQuaternion(*from, *to);
}

void Quaternion_Slerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = Slerp(*a, *b, Clamp01(t));
}

// The counterpart of Quaternion_Slerp without Clamp01: a t outside 0 to 1 reaches Slerp unchanged.
void Quaternion_UnclampedSlerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = Slerp(*a, *b, t);
}

void Quaternion_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = QuaternionLerp(*a, *b, Clamp01(t));
}

// The conjugate: scripts pass unit quaternions, and the division by the
// squared length is left out on purpose.
void Quaternion_Inverse(const Quaternionf* q, Quaternionf* result)
{
    *result = Conjugate(*q);
}

void Quaternion_FromEulerRad(const Vector3f* euler, Quaternionf* result)
{
    *result = EulerToQuaternion(*euler);
}

// Normalises first, so a quaternion that has drifted from unit length is converted as the rotation
// it stands for. The conversion works in radians and no change to degrees happens here.
void Quaternion_ToEulerRad(const Quaternionf* q, Vector3f* result)
{
    *result = QuaternionToEuler(NormalizeSafe(*q));
}

void Quaternion_ToAxisAngleRad(const Quaternionf* q, Vector3f* axis, float* angle)
{
    // For a unit quaternion w is the cosine of half the angle, which is what the acos and the
    // square root below rely on; without the normalising step w could lie well outside acos's
    // range.
    const Quaternionf n = NormalizeSafe(*q);
    *angle = 2.0f * std::acos(n.w);
    // With no rotation w is 1 and the scale below would be 1 / 0. The axis is arbitrary then, so X
    // is reported, and the angle already written stays.
    if (std::fabs(*angle) < 0.000001f)
    {
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
        return;
    }
    // The square root of 1 - w * w is the sine of half the angle, so this scale brings the vector
    // part back to unit length. For a quarter turn about Y, w and y are both about 0.7071: the
    // angle is about 1.5708, s about 1.4142 and the axis (0, 1, 0).
    const float s = 1.0f / std::sqrt(1.0f - n.w * n.w);
    *axis = Vector3f(n.x * s, n.y * s, n.z * s);
}

// The degrees become radians before the shared helper: 90 / 360 * 2 * pi is about 1.5708.
// Quaternion_AxisAngle takes radians and its arguments in the opposite order.
void Quaternion_AngleAxis(float degrees, const Vector3f* axis, Quaternionf* result)
{
    *result = AxisAngleToQuaternionSafe(*axis, degrees / 360.0f * 2.0f * 3.1415927f);
}

void Quaternion_AxisAngle(const Vector3f* axis, float radians, Quaternionf* result)
{
    *result = AxisAngleToQuaternionSafe(*axis, radians);
}

// Tries three steps in turn: a full look rotation from both vectors, then a turn that ignores
// upwards, then identity. The result is written on each path, so the caller always gets a value.
void Quaternion_LookRotation(const Vector3f* forward, const Vector3f* upwards, Quaternionf* result)
{
    Matrix3x3f rotation;
    if (LookRotationToMatrix3x3(*forward, *upwards, &rotation))
    {
        *result = MatrixToQuaternion(rotation);
        return;
    }
    // Forward parallel to upwards: the shortest turn of +Z onto forward.
    const float length = Magnitude(*forward);
    // Separates a usable direction that merely lacks a matching up vector from a forward too short
    // to give any direction.
    if (length > 0.00001f)
    {
        // Forward is scaled to unit length first. For forward (0, 5, 0) the length is 5, so +Z is
        // turned onto (0, 1, 0), a quarter turn; the roll about forward is not controlled by
        // upwards on this path.
        rotation.SetFromToRotation(Vector3f::zAxis, *forward / length);
        *result = MatrixToQuaternion(rotation);
        return;
    }
    // Only a message is logged, no exception is raised, so the script goes on with the identity
    // rotation.
    LogString("Look rotation viewing vector is zero");
    *result = Quaternionf::identity();
}

// ---- Matrix4x4 --------------------------------------------------------------------

void Matrix4x4_Inverse(const Matrix4x4f* matrix, Matrix4x4f* result)
{
    // The inversion writes into a local, so a failed attempt leaves no partial values in the
    // result; the caller then gets the input matrix back and no sign of the failure.
    Matrix4x4f inverse = *matrix;
    if (InvertMatrix4x4Full(matrix->m_Data, inverse.m_Data))
        *result = inverse;
    else
        *result = *matrix;
}

bool Matrix4x4_Invert(const Matrix4x4f* matrix, Matrix4x4f* result)
{
    // In contrast to Matrix4x4_Inverse, the inversion writes straight into the caller's matrix and
    // the success flag is returned. Callers have to test the flag, since no fallback is copied in.
    return InvertMatrix4x4Full(matrix->m_Data, result->m_Data);
}

void Matrix4x4_Transpose(const Matrix4x4f* matrix, Matrix4x4f* result)
{
    // Transpose works in place, so it runs on a copy: the source is const, and the result may even
    // be the same matrix.
    Matrix4x4f transposed = *matrix;
    transposed.Transpose();
    *result = transposed;
}

bool Matrix4x4_get_isIdentity(const Matrix4x4f* self)
{
    // Compares with a tolerance, so a matrix that carries small rounding errors still counts as
    // identity.
    return self->IsIdentity(0.00001f);
}

void Matrix4x4_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale, Matrix4x4f* result)
{
    Matrix4x4f matrix;
    matrix.SetTRS(*position, *rotation, *scale);
    *result = matrix;
}

// Returned by value as a MatrixRecord and not through an out pointer, as is Matrix4x4_Perspective.
// Both signatures must keep this form, because the struct return is part of the calling
// convention.
MatrixRecord Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f matrix;
    matrix.SetOrtho(left, right, bottom, top, zNear, zFar);
    return ToRecord(matrix);
}

MatrixRecord Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f matrix;
    matrix.SetPerspective(fov, aspect, zNear, zFar);
    return ToRecord(matrix);
}

// ---- Bounds -------------------------------------------------------------------------

bool Bounds_Contains(const AABB* bounds, const Vector3f* point)
{
    return bounds->IsInside(*point);
}

float Bounds_SqrDistance(const AABB* bounds, const Vector3f* point)
{
    // The helper takes the point first and the box second, the reverse of this call's own order.
    // The result is a squared distance, so it must be compared with squared limits.
    return CalculateSqrDistance(*point, *bounds);
}

bool Bounds_IntersectRay(const Ray* ray, const AABB* bounds, float* distance)
{
    // The entry distance goes into a local first, so on a miss the caller's variable keeps the
    // value it had.
    float entry = 0.0f;
    if (!IntersectRayAABB(*ray, *bounds, &entry))
        return false;
    *distance = entry;
    return true;
}

// ---- Mathf ------------------------------------------------------------------------------

int Mathf_NextPowerOfTwo(int value)
{
    return int(NextPowerOfTwo(uint32_t(value)));
}

// The nearer of the powers around the value; a tie goes to the larger one.
int Mathf_ClosestPowerOfTwo(int value)
{
    const uint32_t v = uint32_t(value);
    // For 5, next is 8 and previous is 4: 5 - 4 = 1 is less than 8 - 5 = 3, so 4 is returned. For
    // 6 both gaps are 2, the strict comparison fails and 8 is returned.
    const uint32_t next = NextPowerOfTwo(v);
    const uint32_t previous = next >> 1;
    return int(v - previous < next - v ? previous : next);
}

// Unsigned, so that the lowest int (a single high bit) does not overflow.
bool Mathf_IsPowerOfTwo(int value)
{
    const uint32_t v = uint32_t(value);
    // Subtracting 1 flips the lowest set bit and the zeros below it, so the AND is zero only when
    // no higher bit is set: 8 & 7 is 0, while 6 & 5 is 4. Zero passes as well, because 0 - 1 wraps
    // to all ones and the AND is 0.
    return (v & (v - 1)) == 0;
}

float Mathf_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}

// The raw noise lies in about [-0.69, 0.79]; the scale maps it into [0, 1]
// with the constants as single-precision values evaluated in double.
float Mathf_PerlinNoise(float x, float y)
{
    const double noise = PerlinNoise2D(x, y);
    // A raw value of -0.69 gives 0, and 0.79 gives 1.48 / 1.483, about 0.998. The result is not
    // clamped, so noise beyond the stated range would land slightly outside 0 to 1.
    return float((noise + double(0.69f)) / double(1.483f));
}

// Entry i here belongs to entry i of kFunctions, so a call is added, removed or moved in both
// tables at the same position. The nullptr closes the list and has to stay last.
const char* const kNames[] = {
    "KavioEngine.Vector3::INTERNAL_CALL_Slerp",
    "KavioEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
    "KavioEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3",
    "KavioEngine.Vector3::INTERNAL_CALL_RotateTowards",
    "KavioEngine.Quaternion::INTERNAL_CALL_FromToRotation",
    "KavioEngine.Quaternion::INTERNAL_CALL_Slerp",
    "KavioEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp",
    "KavioEngine.Quaternion::INTERNAL_CALL_Lerp",
    "KavioEngine.Quaternion::INTERNAL_CALL_Inverse",
    "KavioEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
    "KavioEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
    "KavioEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad",
    "KavioEngine.Quaternion::INTERNAL_CALL_AngleAxis",
    "KavioEngine.Quaternion::INTERNAL_CALL_AxisAngle",
    "KavioEngine.Quaternion::INTERNAL_CALL_LookRotation",
    "KavioEngine.Matrix4x4::INTERNAL_CALL_Inverse",
    "KavioEngine.Matrix4x4::INTERNAL_CALL_Invert",
    "KavioEngine.Matrix4x4::INTERNAL_CALL_Transpose",
    "KavioEngine.Matrix4x4::get_isIdentity",
    "KavioEngine.Matrix4x4::INTERNAL_CALL_TRS",
    "KavioEngine.Matrix4x4::Ortho",
    "KavioEngine.Matrix4x4::Perspective",
    "KavioEngine.Bounds::INTERNAL_CALL_Internal_Contains",
    "KavioEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
    "KavioEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
    "KavioEngine.Mathf::NextPowerOfTwo",
    "KavioEngine.Mathf::ClosestPowerOfTwo",
    "KavioEngine.Mathf::IsPowerOfTwo",
    "KavioEngine.Mathf::GammaToLinearSpace",
    "KavioEngine.Mathf::LinearToGammaSpace",
    "KavioEngine.Mathf::PerlinNoise",
    nullptr,
};

// The casts erase the signatures, so the compiler cannot tell whether a function fits its managed
// declaration; a changed parameter or return type has to be changed on the managed side too.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Vector3_Slerp),
    reinterpret_cast<const void*>(&Vector3_OrthoNormalize2),
    reinterpret_cast<const void*>(&Vector3_OrthoNormalize3),
    reinterpret_cast<const void*>(&Vector3_RotateTowards),
    reinterpret_cast<const void*>(&Quaternion_FromToRotation),
    reinterpret_cast<const void*>(&Quaternion_Slerp),
    reinterpret_cast<const void*>(&Quaternion_UnclampedSlerp),
    reinterpret_cast<const void*>(&Quaternion_Lerp),
    reinterpret_cast<const void*>(&Quaternion_Inverse),
    reinterpret_cast<const void*>(&Quaternion_FromEulerRad),
    reinterpret_cast<const void*>(&Quaternion_ToEulerRad),
    reinterpret_cast<const void*>(&Quaternion_ToAxisAngleRad),
    reinterpret_cast<const void*>(&Quaternion_AngleAxis),
    reinterpret_cast<const void*>(&Quaternion_AxisAngle),
    reinterpret_cast<const void*>(&Quaternion_LookRotation),
    reinterpret_cast<const void*>(&Matrix4x4_Inverse),
    reinterpret_cast<const void*>(&Matrix4x4_Invert),
    reinterpret_cast<const void*>(&Matrix4x4_Transpose),
    reinterpret_cast<const void*>(&Matrix4x4_get_isIdentity),
    reinterpret_cast<const void*>(&Matrix4x4_TRS),
    reinterpret_cast<const void*>(&Matrix4x4_Ortho),
    reinterpret_cast<const void*>(&Matrix4x4_Perspective),
    reinterpret_cast<const void*>(&Bounds_Contains),
    reinterpret_cast<const void*>(&Bounds_SqrDistance),
    reinterpret_cast<const void*>(&Bounds_IntersectRay),
    reinterpret_cast<const void*>(&Mathf_NextPowerOfTwo),
    reinterpret_cast<const void*>(&Mathf_ClosestPowerOfTwo),
    reinterpret_cast<const void*>(&Mathf_IsPowerOfTwo),
    reinterpret_cast<const void*>(&Mathf_GammaToLinearSpace),
    reinterpret_cast<const void*>(&Mathf_LinearToGammaSpace),
    reinterpret_cast<const void*>(&Mathf_PerlinNoise),
    nullptr,
};

// Catches an entry added to one table only. Two swapped entries keep the lengths equal and pass,
// so the order has to be checked by eye.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
// The extra 1 is the closing nullptr; adding a call means raising 31 as well.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 31 + 1, "the unit registers 31 calls");
} // namespace KavioEngineMathBindings

void RegisterBindingUnit_KavioEngineMath()
{
    RegisterBindingUnit(KavioEngineMathBindings::kNames, KavioEngineMathBindings::kFunctions);
}
