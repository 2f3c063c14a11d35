#pragma once

// Legacy curve binding, by text: each curve of a clip (path, class,
// attribute, script) becomes a BoundCurve pointing at the value it drives,
// found once, so that playback writes through a resolved address.
//
// - The path is walked below the animated root (empty: the root itself).
// - Class 1 binds the game object, class 21 (material curves) the game
//   object's renderer, any other class the component of that class (a script
//   behaviour: the one whose script class is the curve's script's class or
//   derives from it).
// - The attribute becomes a kind and a target: a transform's local position,
//   rotation or scale; a blend-shape channel ("blendShape." and the channel
//   name); the game object's active flag; a material property ("[i]." for
//   material i, then the name and a component suffix); else a float, bool,
//   material or sprite reference field found by its "."-separated path in the
//   target's type tree (type trees of native classes are made once and
//   kept, a script behaviour's each time).
//
// Binding never reports: a missing transform, component, field or channel
// leaves the curve unbound (kind 0), and playback skips it. Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/CurveID.h"

class Object;
class Transform;
class TypeTree;

enum BoundCurveKind
{
    kUnbound = 0,
    kBindTransformPositionCurve = 1,
    kBindTransformRotationCurve = 2,
    kBindTransformScaleCurve = 3,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindBlendShape = 7,
    kBindGameObjectActive = 8,
    kBindMaterialReference = 9,
    kBindSpriteReference = 10,
    kBindMaterialFloat = 11,
    kBindMaterialColor = 12,
    kBindMaterialScaleAndOffset = 13
};

// The type word: bits 0-3 the kind; for blend shapes bits 4-31 the channel;
// for material properties bits 4-27 the property id and 28-31 the component.
inline int GetBoundCurveKind(uint32_t typeWord)
{
    return int(typeWord & 0xF);
}

struct BoundCurve
{
    int targetInstanceID = 0;
    // The value's address; for material properties the material index.
    void* targetPtr = nullptr;
    uint32_t targetType = 0;
    // The owner's own word per curve; binding never writes it.
    uint32_t customBinding = 0;
    // The transform, component or game object written.
    Object* targetObject = nullptr;

    int GetKind() const { return GetBoundCurveKind(targetType); }
    int GetMaterialIndex() const { return int(reinterpret_cast<intptr_t>(targetPtr)); }
};

class AnimationBinder
{
public:
    AnimationBinder() {}
    ~AnimationBinder();
    AnimationBinder(const AnimationBinder&) = delete;
    AnimationBinder& operator=(const AnimationBinder&) = delete;

    // The target and type word of an attribute on a target of the class.
    bool BindCurveAttribute(int classID, Object& target, const std::string& attribute, void*& outTarget,
                            uint32_t& outType);
    // One curve below the root; false (the record unbound) on any miss.
    bool BindCurve(const CurveID& curve, BoundCurve& bound, Transform& root);
    // Every entry of the map into the array (sized to the map, indexed by
    // curve index). `animatedTransforms` receives the topmost transforms
    // with a bound transform curve, in hierarchy order; `transformChangeMask`
    // the change bits those curves touch (1 position, 2 rotation, 8 scale).
    void BindCurves(const CurveIDLookup& curves, Transform& root, std::vector<BoundCurve>& bound,
                    std::vector<Transform*>& animatedTransforms, int& transformChangeMask);

private:
    const TypeTree* GetNativeTypeTree(Object& target);
    bool BindFieldAttribute(Object& target, const std::string& attribute, void*& outTarget, uint32_t& outType);

    std::map<int, TypeTree*> m_NativeTypeTrees;
};

// The process's binder; null outside its start-up and clean-up.
AnimationBinder* GetAnimationBinder();
void CreateAnimationBinder();
void DestroyAnimationBinder();

// Writes one value by kind: floats and bools into their fields (a bool is 1
// beyond 0.001 either side of 0), blend-shape weights, the game object's
// active flag, material properties (false, nothing written, when the
// material index is not one of the renderer's). Transform curves are written
// by their owners: false for them, as for unbound curves and references.
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value);
// After values were written into a component's or script's fields: the
// target's AwakeAfterLoad with the animation mode (float and bool kinds).
void BoundCurveDidModify(const BoundCurve& bound);
