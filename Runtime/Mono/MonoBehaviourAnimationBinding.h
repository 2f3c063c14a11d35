#pragma once

// The animated enabled flag of script behaviours: the custom animation
// binding for class 114 with binding type 24. An animation clip's value
// curve of the attribute "m_Enabled" on a script behaviour switches it on
// and off through Behaviour::SetEnabled, so OnEnable and OnDisable follow
// the curve.
//
// The handler is made when MonoBehaviour's class is set up and freed at its
// clean-up; the animation clips' binding registry takes it from
// GetMonoBehaviourAnimationBinding when it registers its custom bindings.
// Its operations are in the registry's table order. Main thread only.

#include <string>

class MonoBehaviour;

class MonoBehaviourAnimationBinding
{
public:
    static constexpr int kClassID = 114;
    static constexpr int kBindingType = 24;
    // The value kind of a boolean curve.
    static constexpr int kValueKindBool = 100001;

    // 1 when the behaviour is enabled, else 0.
    float GetFloatValue(const MonoBehaviour& behaviour) const;
    // Enables the behaviour for values beyond 0.001 either side of 0, else
    // disables it.
    void SetFloatValue(MonoBehaviour& behaviour, float value) const;
    // The object-reference operations: nothing to bind.
    void SetPPtrValue() const {}
    int GetPPtrValue() const { return 0; }
    // Only "m_Enabled", and only for value curves.
    bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve) const;
    int BindValue() const { return kValueKindBool; }
    std::string SerializedPropertyPathToCurveAttribute() const { return std::string(); }
    std::string CurveAttributeToSerializedPath() const { return std::string(); }
};

// Null outside the span between MonoBehaviour's class set-up and clean-up.
MonoBehaviourAnimationBinding* GetMonoBehaviourAnimationBinding();
// MonoBehaviour's class set-up and clean-up.
void CreateMonoBehaviourAnimationBinding();
void DestroyMonoBehaviourAnimationBinding();
