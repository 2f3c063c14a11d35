#pragma once

// The rotation modules' settings: RotationModule (an angular velocity over
// the particle's normalized age) and RotationBySpeedModule (one over its
// speed mapped into a range). SizeModule and SizeBySpeedModule (SizeModule.h)
// share these two stored layouts, so one set of transfer functions serves
// all four:
//   curve layout:          module base, "curve" (MinMaxCurve)
//   curve-by-speed layout: module base, "curve", "range" (Vector2f, no
//                          alignment after)
// Every one is disabled by default.

#include <cstddef>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModule.h"

class CurveModuleLayout : public ParticleModule
{
public:
    CurveModuleLayout() : ParticleModule(false) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Curve, "curve");
    }

    MinMaxCurve& GetCurve() { return m_Curve; }
    const MinMaxCurve& GetCurve() const { return m_Curve; }

protected:
    MinMaxCurve m_Curve;
};

class CurveBySpeedModuleLayout : public ParticleModule
{
public:
    CurveBySpeedModuleLayout() : ParticleModule(false), m_Range(0.0f, 1.0f) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Curve, "curve");
        transfer.Transfer(m_Range, "range");
    }

    MinMaxCurve& GetCurve() { return m_Curve; }
    const MinMaxCurve& GetCurve() const { return m_Curve; }
    const Vector2f& GetRange() const { return m_Range; }
    void SetRange(const Vector2f& range) { m_Range = range; }

protected:
    MinMaxCurve m_Curve;
    // The speeds mapped to 0 and 1.
    Vector2f m_Range;
};

class ParticleSystemParticles;

class RotationModule : public CurveModuleLayout
{
public:
    static const char* GetTypeString() { return "RotationModule"; }
    // Adds the curve at each particle's normalized age to its rotational
    // speed; nothing for particles without that channel.
    void Update(ParticleSystemParticles& ps, size_t first, size_t end);
    // The procedural mode's closed form: every particle's rotation grows by
    // its start lifetime times the curve integrated up to its age.
    void IntegrateElapsed(ParticleSystemParticles& ps) const;
};

class RotationBySpeedModule : public CurveBySpeedModuleLayout
{
public:
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    // range.y at least range.x + 0.001.
    void CheckConsistency()
    {
        const float low = m_Range.x + 0.001f;
        if (!(m_Range.y >= low))
            m_Range.y = low;
    }
    // Adds the curve at each particle's speed mapped through the range to
    // its rotational speed; nothing for particles without that channel.
    void Update(ParticleSystemParticles& ps, size_t first, size_t end);
};
