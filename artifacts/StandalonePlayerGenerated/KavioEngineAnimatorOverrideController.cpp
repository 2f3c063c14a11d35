// The internal calls of AnimatorOverrideController: the animation module's
// second unit, registered with the first. Controllers and clips arrive as
// wrappers; references the calls only store are taken by instance id.

#include <string>
#include <vector>

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorOverrideController.h"

namespace KavioEngineAnimatorOverrideControllerBindings
{
void AnimatorOverrideController_CUSTOM_Internal_CreateAnimationSet(MonoObject* self)
{
    Scripting::CreateObjectForWrapper<AnimatorOverrideController>(self, AwakeFromLoadMode::kInstantiateOrCreate);
}

MonoObject* AnimatorOverrideController_Get_Custom_PropRuntimeAnimatorController(MonoObject* self)
{
    AnimatorOverrideController* controller = Scripting::GetReceiver<AnimatorOverrideController>(self);
    return controller ? Scripting::ScriptingWrapperFor(controller->GetRuntimeAnimatorController().Resolve()) : nullptr;
}

void AnimatorOverrideController_Set_Custom_PropRuntimeAnimatorController(MonoObject* self, MonoObject* value)
{
    if (AnimatorOverrideController* controller = Scripting::GetReceiver<AnimatorOverrideController>(self))
        controller->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(Scripting::GetReferenceArgument(value)));
}

MonoObject* AnimatorOverrideController_CUSTOM_Internal_GetClipByName(MonoObject* self, MonoString* name, bool effective)
{
    AnimatorOverrideController* controller = Scripting::GetReceiver<AnimatorOverrideController>(self);
    return controller ? Scripting::ScriptingWrapperFor(controller->GetClipByName(Scripting::ToStdString(name), effective))
                      : nullptr;
}

void AnimatorOverrideController_CUSTOM_Internal_SetClipByName(MonoObject* self, MonoString* name, MonoObject* clip)
{
    if (AnimatorOverrideController* controller = Scripting::GetReceiver<AnimatorOverrideController>(self))
        controller->SetClipByName(Scripting::ToStdString(name), PPtr<AnimationClip>(Scripting::GetReferenceArgument(clip)));
}

MonoObject* AnimatorOverrideController_CUSTOM_Internal_GetClip(MonoObject* self, MonoObject* original, bool effective)
{
    AnimatorOverrideController* controller = Scripting::GetReceiver<AnimatorOverrideController>(self);
    return controller ? Scripting::ScriptingWrapperFor(controller->GetClip(
                            PPtr<AnimationClip>(Scripting::GetReferenceArgument(original)), effective))
                      : nullptr;
}

void AnimatorOverrideController_CUSTOM_Internal_SetClip(MonoObject* self, MonoObject* original, MonoObject* clip)
{
    if (AnimatorOverrideController* controller = Scripting::GetReceiver<AnimatorOverrideController>(self))
        controller->SetClip(PPtr<AnimationClip>(Scripting::GetReferenceArgument(original)),
                            PPtr<AnimationClip>(Scripting::GetReferenceArgument(clip)));
}

MonoArray* ClipArray(const AnimationClipVector& clips)
{
    std::vector<int> ids;
    for (const PPtr<AnimationClip>& clip : clips)
        ids.push_back(clip.GetInstanceID());
    MonoArray* array = Scripting::NewArray(Scripting::ClassForClassID(int(ClassID::AnimationClip)), int(ids.size()));
    Scripting::FillArrayFromInstanceIDs(array, ids);
    return array;
}

MonoArray* AnimatorOverrideController_CUSTOM_GetOriginalClips(MonoObject* self)
{
    AnimationClipVector clips;
    if (AnimatorOverrideController* controller = Scripting::GetReceiver<AnimatorOverrideController>(self))
        controller->GetOriginalClips(clips);
    return ClipArray(clips);
}

MonoArray* AnimatorOverrideController_CUSTOM_GetOverrideClips(MonoObject* self)
{
    AnimationClipVector clips;
    if (AnimatorOverrideController* controller = Scripting::GetReceiver<AnimatorOverrideController>(self))
        controller->GetOverrideClips(clips);
    return ClipArray(clips);
}

#define KAVIO_OVERRIDE_CALLS(X)                                                                                        \
    X("KavioEngine.AnimatorOverrideController::Internal_CreateAnimationSet",                                          \
      AnimatorOverrideController_CUSTOM_Internal_CreateAnimationSet)                                                   \
    X("KavioEngine.AnimatorOverrideController::get_runtimeAnimatorController",                                        \
      AnimatorOverrideController_Get_Custom_PropRuntimeAnimatorController)                                             \
    X("KavioEngine.AnimatorOverrideController::set_runtimeAnimatorController",                                        \
      AnimatorOverrideController_Set_Custom_PropRuntimeAnimatorController)                                             \
    X("KavioEngine.AnimatorOverrideController::Internal_GetClipByName",                                               \
      AnimatorOverrideController_CUSTOM_Internal_GetClipByName)                                                        \
    X("KavioEngine.AnimatorOverrideController::Internal_SetClipByName",                                               \
      AnimatorOverrideController_CUSTOM_Internal_SetClipByName)                                                        \
    X("KavioEngine.AnimatorOverrideController::Internal_GetClip", AnimatorOverrideController_CUSTOM_Internal_GetClip) \
    X("KavioEngine.AnimatorOverrideController::Internal_SetClip", AnimatorOverrideController_CUSTOM_Internal_SetClip) \
    X("KavioEngine.AnimatorOverrideController::GetOriginalClips", AnimatorOverrideController_CUSTOM_GetOriginalClips) \
    X("KavioEngine.AnimatorOverrideController::GetOverrideClips", AnimatorOverrideController_CUSTOM_GetOverrideClips)

#define KAVIO_OVERRIDE_CALL(name, function) name,
const char* const kNames[] = {KAVIO_OVERRIDE_CALLS(KAVIO_OVERRIDE_CALL) nullptr};
#undef KAVIO_OVERRIDE_CALL
#define KAVIO_OVERRIDE_CALL(name, function) reinterpret_cast<const void*>(&function),
const void* const kFunctions[] = {KAVIO_OVERRIDE_CALLS(KAVIO_OVERRIDE_CALL) nullptr};
#undef KAVIO_OVERRIDE_CALL
#undef KAVIO_OVERRIDE_CALLS

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineAnimatorOverrideControllerBindings

void RegisterBindingUnit_KavioEngineAnimatorOverrideController()
{
    RegisterBindingUnit(KavioEngineAnimatorOverrideControllerBindings::kNames,
                        KavioEngineAnimatorOverrideControllerBindings::kFunctions);
}
