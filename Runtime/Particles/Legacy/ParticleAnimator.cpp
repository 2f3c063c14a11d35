/*
 * Ages, colours and moves an emitter's particles in place, once per frame after emission, and
 * removes the spent ones. Update works on the array and the PrivateParticleInfo it is handed, and
 * leaves there the bounds and the largest size that the renderer reads later. The autodestruct
 * state goes from armed to "has had particles" during Update, and ShouldAutoDestruct combines it
 * with the emitter's flags to decide when an empty system ends its game object.
 */
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Serialize/SerializeMath.h"

namespace
{
// Blends two packed colours by w/256 per channel, two channels at a time.
uint32_t BlendPacked(uint32_t a, uint32_t b, uint32_t w)
{
    // The mask leaves a free byte above each channel for the product, and borrows from a falling
    // channel are masked off. The high pair needs no shift back, as times 256 is already its
    // place. From 180 to 255 with w = 128: 180 + (75 * 128 >> 8) = 217. As w stops at 255, b
    // itself is not quite reached: 0 to 255 ends at 254.
    const uint32_t m = 0x00FF00FFu;
    const uint32_t low = (((((b & m) - (a & m)) * w) >> 8) + (a & m)) & m;
    const uint32_t high = ((((b >> 8) & m) - ((a & 0xFF00FF00u) >> 8)) * w + (a & 0xFF00FF00u)) & 0xFF00FF00u;
    return high | low;
}
} // namespace

ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode creationMode) : Component(label, creationMode)
{
    const uint8_t alphas[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = PackedColorRGBA(255, 255, 255, alphas[i]);
}

template <class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    const TransferMetaFlags shown = TransferMetaFlags(0x800);
    transfer.Transfer(doesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kColorNames[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                               "colorAnimation[3]", "colorAnimation[4]"};
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(m_ColorAnimation[i], kColorNames[i], shown);
    transfer.Transfer(worldRotationAxis, "worldRotationAxis");
    transfer.Transfer(localRotationAxis, "localRotationAxis");
    transfer.Transfer(sizeGrow, "sizeGrow", shown);
    transfer.Transfer(rndForce, "rndForce", shown);
    transfer.Transfer(force, "force", shown);
    transfer.Transfer(damping, "damping", shown);
    transfer.Transfer(stopSimulation, "stopSimulation", kMetaHidden);
    // The stored form is a plain bool, so the difference between states 1 and 2 is not saved.
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
    {
        // A read true keeps a state that has already seen particles.
        if (!autodestruct)
            m_Autodestruct = 0;
        else if (m_Autodestruct == 0)
            m_Autodestruct = 1;
        damping = damping > 1.0f ? 1.0f : (damping >= 0.0f ? damping : 0.0f);
    }
}

KAVIO_INSTANTIATE_TRANSFER(ParticleAnimator)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ParticleAnimator)

bool ParticleAnimator::ShouldAutoDestruct(const PrivateParticleInfo& info) const
{
    // State 2 is enough by itself, even while emission is on; the emitter relies on this to hold
    // back a second burst of a one-shot system. State 1 needs an emitter that was on and is now
    // off.
    return m_Autodestruct != 0 && IsApplicationPlaying() &&
           (m_Autodestruct == 2 || (info.hadEverEmitted && !info.isEmitting));
}

void ParticleAnimator::GetColorAnimation(ColorRGBA out[5]) const
{
    for (int i = 0; i < 5; ++i)
    {
        const PackedColorRGBA& c = m_ColorAnimation[i];
        out[i] = ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

void ParticleAnimator::SetColorAnimation(const ColorRGBA in[5])
{
    for (int i = 0; i < 5; ++i)
        m_ColorAnimation[i] = PackedColorRGBA(LegacyColorByte(in[i].r), LegacyColorByte(in[i].g),
                                              LegacyColorByte(in[i].b), LegacyColorByte(in[i].a));
}

void ParticleAnimator::Update(LegacyParticleArray& particles, PrivateParticleInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        if (ShouldAutoDestruct(info))
            Scripting::DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Comes before the stopSimulation test, so a frozen system also records that it has had
    // particles.
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    if (stopSimulation)
        return;

    // Rebuilt from the survivors below; if every particle dies in this step the box stays empty.
    info.aabb.Reset();
    const Vector3f forceStep = force * deltaTime;
    const Vector3f rndForceStep = rndForce * deltaTime;
    Kavio::GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? go->QueryTransform() : nullptr;
    Matrix3x3f rotation;
    rotation.SetIdentity();
    if (transform)
        QuaternionToMatrix3x3(transform->GetRotation(), rotation);
    // Both axes are brought into the space the particles live in: the local axis is turned into
    // world space, or the world axis into local space by the transpose, which is the inverse of a
    // rotation.
    const Vector3f axis = info.useWorldSpace
                              ? worldRotationAxis + rotation.MultiplyVector3(localRotationAxis)
                              : rotation.MultiplyVector3Transpose(worldRotationAxis) + localRotationAxis;
    const Vector3f axisStep = axis * deltaTime;
    // Damping and growth are rates per second, so the power makes them independent of the frame
    // rate: damping 0.5 over two steps of 0.5 s gives 0.7071 * 0.7071 = 0.5.
    const float dampFactor = std::pow(damping, deltaTime);
    const float growFactor = std::pow(1.0f + sizeGrow, deltaTime);
    // Reversed because energy runs down: a new particle has a ratio near 4 and shows colour 0, a
    // dying one nears 0 and shows colour 4.
    const uint32_t keys[5] = {m_ColorAnimation[4].GetUInt32(), m_ColorAnimation[3].GetUInt32(),
                              m_ColorAnimation[2].GetUInt32(), m_ColorAnimation[1].GetUInt32(),
                              m_ColorAnimation[0].GetUInt32()};
    XorshiftRandom& random = LegacyRandom::Animator();

    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        p.energy -= deltaTime;
        // The last particle fills the gap and i stays, so the moved one is still updated in this
        // step. Array order is therefore not kept. The negated test also removes a NaN energy.
        if (!(p.energy > 0.0f))
        {
            p = particles.back();
            particles.resize_uninitialized(particles.size() - 1);
            continue;
        }
        if (doesAnimateColor)
        {
            // A NaN or negative ratio (a script's startEnergy) would index
            // past the keys: such a particle shows the first key.
            float t = 4.0f * p.energy / p.startEnergy;
            if (!(t >= 0.0f))
                t = 0.0f;
            // Fresh particles can exceed 4, as their energy starts above startEnergy. Staying
            // below 4 keeps n at 3 or less and keys[n + 1] inside the array. Energy 1.125 of 3
            // gives t = 1.5, so n = 1 and w = 128: halfway between colours 3 and 2.
            if (t > 4.0f - 0.00001f)
                t = 4.0f - 0.00001f;
            const int n = int(t);
            const uint32_t w = uint32_t((t - float(n)) * 255.0f + 0.5f);
            p.color = PackedColorRGBA::FromUInt32(BlendPacked(keys[n], keys[n + 1], w));
        }
        p.velocity = p.velocity * dampFactor + forceStep + LegacyRandom::PointInsideBox(random, rndForceStep);
        // A first-order turn about the axis, accurate for small angles per step. The position then
        // uses the already updated velocity.
        p.velocity += Cross(axisStep, p.velocity);
        p.position += p.velocity * deltaTime;
        p.size *= growFactor;
        info.aabb.Encapsulate(p.position);
        p.rotation += deltaTime * p.angularVelocity;
        ++i;
    }

    // An upper limit for the bounds, not a measured size: start size 0.1, sizeGrow 1 and energy 3
    // give 0.1 * 2^3 = 0.8. Shrinking particles are largest at birth.
    info.maxParticleSize = sizeGrow >= 0.0f
                               ? info.maxEmitterParticleSize * std::pow(1.0f + sizeGrow, info.maxEnergy)
                               : info.maxEmitterParticleSize;
}
