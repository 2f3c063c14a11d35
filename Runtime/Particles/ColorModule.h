#pragma once

// The colour modules' settings: ColorModule tints particles by a colour at
// their normalized age, ColorBySpeedModule by one at their speed mapped into
// a range. Stored after the module base: "gradient" (MinMaxGradient), then
// for the by-speed module "range" (Vector2f). Both disabled by default.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleModule.h"

class ColorModule : public ParticleModule
{
public:
    ColorModule() : ParticleModule(false) {}

    static const char* GetTypeString() { return "ColorModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Gradient, "gradient");
    }

    MinMaxGradient& GetGradient() { return m_Gradient; }

private:
    MinMaxGradient m_Gradient;
};

class ColorBySpeedModule : public ParticleModule
{
public:
    ColorBySpeedModule() : ParticleModule(false), m_Range(0.0f, 1.0f) {}

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Gradient, "gradient");
        transfer.Transfer(m_Range, "range");
    }

    // range.x at most range.y - 0.001.
    void CheckConsistency()
    {
        const float high = m_Range.y - 0.001f;
        if (!(m_Range.x <= high))
            m_Range.x = high;
    }

    MinMaxGradient& GetGradient() { return m_Gradient; }
    const Vector2f& GetRange() const { return m_Range; }

private:
    MinMaxGradient m_Gradient;
    Vector2f m_Range;
};
