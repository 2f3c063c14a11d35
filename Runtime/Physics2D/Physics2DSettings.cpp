/*
 * Keeps the global 2D physics values and passes them on to Box2D. Gravity goes to the world, while
 * the solver values go to global variables of the library, with angles converted from degrees to
 * radians. Changes through the solver setter are clamped and passed on at once; loaded values are
 * passed on by AwakeAfterLoad. The layer matrix stays here as one 32-bit row per layer, where a
 * set bit means that the two layers collide. Each pair is stored in both rows, and edits must keep
 * the two in agreement.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DMath.h"
#include "Runtime/Physics2D/Physics2DModule.h"

namespace
{
using Physics2DMath::kDegreesToRadians;
// The limits for all solver values. The lower one is above zero, so none of them can be zero or
// negative after clamping.
const float kSolverMinimum = 0.0001f;
const float kSolverMaximum = 1000000.0f;
// A row with every bit set: the layer collides with all 32 layers.
const uint32_t kAllLayers = 0xFFFFFFFFu;
const int kHighestLayer = 31;

float ClampSolverValue(float value)
{
    // NaN compares false both ways and ends at the minimum.
    return value >= kSolverMinimum ? std::min(value, kSolverMaximum) : kSolverMinimum;
}

// Guards both uses of a layer number: as an index into the matrix and as a shift count in a 32-bit
// row.
bool IsLayer(int layer)
{
    return layer >= 0 && layer <= kHighestLayer;
}
} // namespace

// The same defaults stand again in Reset, so a changed default has to be changed in both places.
// The constructor only fills the fields and passes nothing to Box2D.
Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode creationMode)
    : GlobalGameManager(label, creationMode), m_Gravity(0.0f, -9.81f), m_VelocityIterations(8), m_PositionIterations(3),
      m_VelocityThreshold(1.0f), m_MaxLinearCorrection(0.2f), m_MaxAngularCorrection(8.0f),
      m_MaxTranslationSpeed(100.0f), m_MaxRotationSpeed(360.0f), m_BaumgarteScale(0.2f),
      m_BaumgarteTimeOfImpactScale(0.75f), m_TimeToSleep(0.5f), m_LinearSleepTolerance(0.01f),
      m_AngularSleepTolerance(2.0f), m_RaycastsHitTriggers(true)
{
    // The layer functions index rows without checking the size, so the rows must exist before the
    // first lookup.
    FillLayerMatrix();
}

void Physics2DSettings::Reset()
{
    GlobalGameManager::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_RaycastsHitTriggers = true;
    // Must follow the assignments, since it copies the current fields into the library.
    ApplySolverSettings();
    FillLayerMatrix();
}

// The point at which stored values take effect: until this runs, loaded gravity and solver values
// are only in the fields.
void Physics2DSettings::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    ApplyGravity();
    ApplySolverSettings();
}

// Brings the fields into the ranges that the setters also enforce: at least one iteration of each
// kind, and solver values within the clamp limits. It changes only the fields; ApplySolverSettings
// carries them to the library.
void Physics2DSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    // The loop runs over pointers so that the fields themselves are corrected and not copies of
    // them.
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
                         &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                         &m_LinearSleepTolerance, &m_AngularSleepTolerance})
        *value = ClampSolverValue(*value);
}

// Only adds missing rows at the end; rows that exist keep their bits. Calling it again on a full
// matrix changes nothing.
void Physics2DSettings::FillLayerMatrix()
{
    if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
        m_LayerCollisionMatrix.resize(size_t(kLayerCount), kAllLayers);
}

// One function serves both reading and writing, so a field added here is handled in both
// directions. Gravity and the solver values are taken as they come; CheckConsistency is what
// limits the solver values.
template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    // The lookups read 32 entries: a shorter stored matrix (an older or a
    // damaged file) was read past its end. The missing layers collide with
    // all, as a new matrix's do; entries beyond 32 are kept and never read.
    if (transfer.IsReading())
        FillLayerMatrix();
}

// The body of the template is in this source file, so its instantiations have to be made here as
// well.
KAVIO_INSTANTIATE_TRANSFER(Physics2DSettings)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Physics2DSettings)

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    m_Gravity = gravity;
    ApplyGravity();
}

// Without a world the value stays in m_Gravity, and a later call can apply it.
void Physics2DSettings::ApplyGravity()
{
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // Without gravity nothing pulls on a resting body, so sleeping bodies are left asleep.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // The library does not move sleeping bodies, so they would hang in place under the new gravity
    // until something else woke them. Static and kinematic bodies and those with a gravity scale
    // of 0 do not respond to gravity and are passed over.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            Box2DAdapter::Wake(body);
    }
}

// These are globals of the library, so they hold for every world in the process. All of them are
// written on each call, whichever field changed.
void Physics2DSettings::ApplySolverSettings() const
{
    b2_velocityThreshold = m_VelocityThreshold;
    b2_maxLinearCorrection = m_MaxLinearCorrection;
    // The field is in degrees: the default of 8 becomes about 0.14 radians.
    b2_maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    b2_maxTranslation = m_MaxTranslationSpeed;
    // The library keeps the square as a separate value, so both must be written together: 100 goes
    // with 10000. The rotation below follows the same rule, squared after the conversion to
    // radians.
    b2_maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    const float maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    b2_maxRotation = maxRotation;
    b2_maxRotationSquared = maxRotation * maxRotation;
    b2_baumgarte = m_BaumgarteScale;
    b2_toiBaugarte = m_BaumgarteTimeOfImpactScale;
    b2_timeToSleep = m_TimeToSleep;
    b2_linearSleepTolerance = m_LinearSleepTolerance;
    b2_angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

// Zero, negative numbers and 1 all become 1. The count stays in this object and is not among the
// values copied to the library's globals.
void Physics2DSettings::SetVelocityIterations(int iterations)
{
    m_VelocityIterations = iterations < 2 ? 1 : iterations;
}

void Physics2DSettings::SetPositionIterations(int iterations)
{
    m_PositionIterations = iterations < 2 ? 1 : iterations;
}

// The field must be one of this object's solver members, since ApplySolverSettings reads the
// members and not the value passed in.
void Physics2DSettings::SetSolverValue(float& field, float value)
{
    field = ClampSolverValue(value);
    ApplySolverSettings();
}

void Physics2DSettings::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    // Both numbers are checked before either row is touched, so a bad call changes nothing.
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        ErrorString(Format("Failed IgnoreLayerCollision : layer numbers must be between 0 and %d", kHighestLayer));
        return;
    }
    // Both rows change, so a lookup gives the same answer in either order. Ignoring layers 3 and 5
    // clears bit 5 in row 3 and bit 3 in row 5. For a layer with itself both references name the
    // same row, and the second step repeats the first.
    uint32_t& first = m_LayerCollisionMatrix[size_t(layer1)];
    uint32_t& second = m_LayerCollisionMatrix[size_t(layer2)];
    if (ignore)
    {
        first &= ~(1u << layer2);
        second &= ~(1u << layer1);
    }
    else
    {
        first |= 1u << layer2;
        second |= 1u << layer1;
    }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        ErrorString(Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kHighestLayer));
        // An invalid layer is logged and answered as not ignored.
        return false;
    }
    return !LayersCollide(layer1, layer2);
}

// Gives null when the slot is empty or holds another type, so callers have to check the result, as
// QueryFilter does.
Physics2DSettings* GetPhysics2DSettings()
{
    // A placeholder of the class (a build without this module) is no Physics2DSettings.
    return dynamic_cast<Physics2DSettings*>(GetGameManagerAt(kPhysics2DSettingsSlot));
}

void RegisterClass_Physics2DSettings()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(Physics2DSettings::kClassID, ClassID::GlobalGameManager, "Physics2DSettings",
                          sizeof(Physics2DSettings), ProduceObjectOfClass<Physics2DSettings>, false);
}
