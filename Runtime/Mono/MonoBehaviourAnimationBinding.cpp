/*
 * Reads and writes a script behaviour's enabled flag as a float, through one shared handler that
 * the create function allocates and the destroy function frees.
 */
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"

#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
MonoBehaviourAnimationBinding* s_Binding = nullptr;
constexpr float kEnabledThreshold = 0.001f;
} // namespace

float MonoBehaviourAnimationBinding::GetFloatValue(const MonoBehaviour& behaviour) const
{
    return behaviour.GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourAnimationBinding::SetFloatValue(MonoBehaviour& behaviour, float value) const
{
    // Both bounds are exclusive: 0.001 and -0.0005 disable, 0.5 and -1 enable. NaN fails both
    // comparisons and so disables.
    behaviour.SetEnabled(value > kEnabledThreshold || value < -kEnabledThreshold);
}

bool MonoBehaviourAnimationBinding::GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve) const
{
    return !isObjectReferenceCurve && attribute == "m_Enabled";
}

MonoBehaviourAnimationBinding* GetMonoBehaviourAnimationBinding() { return s_Binding; }

void CreateMonoBehaviourAnimationBinding()
{
    if (!s_Binding)
        s_Binding = new MonoBehaviourAnimationBinding;
}

void DestroyMonoBehaviourAnimationBinding()
{
    delete s_Binding;
    s_Binding = nullptr;
}
