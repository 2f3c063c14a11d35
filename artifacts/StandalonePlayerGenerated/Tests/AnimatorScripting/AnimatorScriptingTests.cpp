// The managed Animator over the started player: exactly its calls are
// declared in "KavioEngine.dll" and each is registered once; scripts set
// and read parameters by name and by hash (failures change nothing and log
// nothing); layer and state queries; Play and CrossFade with their errors;
// a script's trigger starts a transition whose clip weights are 1 - b and b
// for the blend b that the transition's duration and the frame time give,
// and fires it once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Core/BlendTree.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tools/ClipCompiler/ClipCompiler.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const char* const kChecks = "AnimatorScriptingTests.Checks";

// Each name carries its class, and the test puts the namespace in front. The names are split at
// spaces, so the space closing each piece of the literal matters: without it two names would join
// into one. A call added here also changes the count of 103.
const std::string kCalls =
    "Animator::StringToHash AnimationInfo::ClipInstanceToScriptingObject Animator::get_isOptimizable "
    "Animator::get_isHuman Animator::get_hasRootMotion Animator::get_humanScale Animator::get_deltaPosition "
    "Animator::get_deltaRotation Animator::get_applyRootMotion Animator::set_applyRootMotion "
    "Animator::get_updateMode Animator::set_updateMode Animator::get_hasTransformHierarchy Animator::get_speed "
    "Animator::set_speed Animator::get_cullingMode Animator::set_cullingMode Animator::get_logWarnings "
    "Animator::set_logWarnings Animator::get_fireEvents Animator::set_fireEvents Animator::get_isInManagerList "
    "Animator::get_runtimeAnimatorController Animator::set_runtimeAnimatorController Animator::get_avatar "
    "Animator::set_avatar Animator::Rebind Animator::Update Animator::SetFloatString Animator::SetFloatID Animator::GetFloatString "
    "Animator::GetFloatID Animator::SetFloatStringDamp Animator::SetFloatIDDamp Animator::SetBoolString "
    "Animator::SetBoolID Animator::GetBoolString Animator::GetBoolID Animator::SetIntegerString "
    "Animator::SetIntegerID Animator::GetIntegerString Animator::GetIntegerID Animator::SetTriggerString "
    "Animator::SetTriggerID Animator::ResetTriggerString Animator::ResetTriggerID "
    "Animator::IsParameterControlledByCurveString Animator::IsParameterControlledByCurveID Animator::get_layerCount "
    "Animator::GetLayerName Animator::GetLayerWeight Animator::SetLayerWeight Animator::IsInTransition "
    "Animator::GetCurrentAnimatorStateInfo Animator::GetNextAnimatorStateInfo Animator::GetAnimatorTransitionInfo "
    "Animator::GetCurrentAnimationClipState Animator::GetNextAnimationClipState Animator::Play Animator::CrossFade "
    "Animator::StartPlayback Animator::StopPlayback Animator::StopRecording Animator::get_playbackTime "
    "Animator::set_playbackTime Animator::StartRecording Animator::get_recorderStartTime "
    "Animator::get_recorderStopTime Animator::set_recorderStartTime Animator::set_recorderStopTime "
    "Animator::INTERNAL_get_rootPosition Animator::INTERNAL_set_rootPosition Animator::INTERNAL_get_rootRotation Animator::INTERNAL_set_rootRotation Animator::INTERNAL_get_bodyPosition Animator::INTERNAL_set_bodyPosition Animator::INTERNAL_get_bodyRotation Animator::INTERNAL_set_bodyRotation Animator::GetIKPosition Animator::INTERNAL_CALL_SetIKPosition Animator::GetIKRotation Animator::INTERNAL_CALL_SetIKRotation Animator::GetIKPositionWeight Animator::SetIKPositionWeight Animator::GetIKRotationWeight Animator::SetIKRotationWeight Animator::INTERNAL_CALL_SetLookAtPosition Animator::SetLookAtWeight Animator::get_gravityWeight Animator::get_pivotWeight Animator::get_pivotPosition Animator::get_feetPivotActive Animator::set_feetPivotActive Animator::get_stabilizeFeet Animator::set_stabilizeFeet Animator::get_layersAffectMassCenter Animator::set_layersAffectMassCenter Animator::SetTarget Animator::get_targetPosition Animator::get_targetRotation Animator::INTERNAL_CALL_MatchTarget Animator::InterruptMatchTarget Animator::get_isMatchingTarget";

// Every call bound to the shared stub bodies.
const char* const kStubCalls =
    "Resources::LoadAssetAtPath Profiler::get_supported Profiler::get_logFile "
    "Profiler::get_enableBinaryLog Profiler::get_enabled Profiler::get_usedHeapSize "
    "Profiler::GetRuntimeMemorySize Profiler::GetMonoHeapSize Profiler::GetMonoUsedSize "
    "CrashReport::RemoveReport WWW::enforceWebSecurityRestrictions Caching::DeleteFromCache "
    "Application::get_streamedBytes Application::get_isEditor Application::get_webSecurityEnabled "
    "Debug::get_developerConsoleVisible AndroidJNIHelper::get_debug AndroidJNIHelper::CreateJavaProxy "
    "AndroidJNI::AttachCurrentThread AndroidJNI::DetachCurrentThread AndroidJNI::GetVersion "
    "AndroidJNI::FindClass AndroidJNI::FromReflectedMethod AndroidJNI::FromReflectedField "
    "AndroidJNI::ToReflectedMethod AndroidJNI::ToReflectedField AndroidJNI::GetSuperclass "
    "AndroidJNI::IsAssignableFrom AndroidJNI::Throw AndroidJNI::ThrowNew AndroidJNI::ExceptionOccurred "
    "AndroidJNI::PushLocalFrame AndroidJNI::PopLocalFrame AndroidJNI::NewGlobalRef "
    "AndroidJNI::NewLocalRef AndroidJNI::IsSameObject AndroidJNI::EnsureLocalCapacity "
    "AndroidJNI::AllocObject AndroidJNI::NewObject AndroidJNI::GetObjectClass AndroidJNI::IsInstanceOf "
    "AndroidJNI::GetMethodID AndroidJNI::GetFieldID AndroidJNI::GetStaticMethodID "
    "AndroidJNI::GetStaticFieldID AndroidJNI::NewStringUTF AndroidJNI::GetStringUTFLength "
    "AndroidJNI::GetStringUTFChars AndroidJNI::CallStringMethod AndroidJNI::CallObjectMethod "
    "AndroidJNI::CallIntMethod AndroidJNI::CallBooleanMethod AndroidJNI::CallShortMethod "
    "AndroidJNI::CallCharMethod AndroidJNI::GetStringField AndroidJNI::GetObjectField "
    "AndroidJNI::GetBooleanField AndroidJNI::GetCharField AndroidJNI::GetShortField "
    "AndroidJNI::GetIntField AndroidJNI::CallStaticStringMethod AndroidJNI::CallStaticObjectMethod "
    "AndroidJNI::CallStaticIntMethod AndroidJNI::CallStaticBooleanMethod "
    "AndroidJNI::CallStaticShortMethod AndroidJNI::CallStaticCharMethod AndroidJNI::GetStaticStringField "
    "AndroidJNI::GetStaticObjectField AndroidJNI::GetStaticBooleanField AndroidJNI::GetStaticCharField "
    "AndroidJNI::GetStaticShortField AndroidJNI::GetStaticIntField AndroidJNI::ToBooleanArray "
    "AndroidJNI::ToByteArray AndroidJNI::ToCharArray AndroidJNI::ToShortArray AndroidJNI::ToIntArray "
    "AndroidJNI::ToLongArray AndroidJNI::ToFloatArray AndroidJNI::ToDoubleArray "
    "AndroidJNI::ToObjectArray AndroidJNI::FromBooleanArray AndroidJNI::FromByteArray "
    "AndroidJNI::FromCharArray AndroidJNI::FromShortArray AndroidJNI::FromIntArray "
    "AndroidJNI::FromLongArray AndroidJNI::FromFloatArray AndroidJNI::FromDoubleArray "
    "AndroidJNI::FromObjectArray AndroidJNI::GetArrayLength AndroidJNI::NewBooleanArray "
    "AndroidJNI::NewByteArray AndroidJNI::NewCharArray AndroidJNI::NewShortArray AndroidJNI::NewIntArray "
    "AndroidJNI::NewLongArray AndroidJNI::NewFloatArray AndroidJNI::NewDoubleArray "
    "AndroidJNI::NewObjectArray AndroidJNI::GetBooleanArrayElement AndroidJNI::GetCharArrayElement "
    "AndroidJNI::GetShortArrayElement AndroidJNI::GetIntArrayElement AndroidJNI::GetObjectArrayElement "
    "Animator::IsControlled AndroidJNI::CallFloatMethod AndroidJNI::CallDoubleMethod "
    "AndroidJNI::GetFloatField AndroidJNI::GetDoubleField AndroidJNI::CallStaticFloatMethod "
    "AndroidJNI::CallStaticDoubleMethod AndroidJNI::GetStaticFloatField AndroidJNI::GetStaticDoubleField "
    "AndroidJNI::GetFloatArrayElement AndroidJNI::GetDoubleArrayElement "
    "Physics::get_penetrationPenaltyForce AudioChorusFilter::get_feedback AndroidJNI::CallLongMethod "
    "AndroidJNI::GetLongField AndroidJNI::CallStaticLongMethod AndroidJNI::GetStaticLongField "
    "AndroidJNI::GetLongArrayElement AndroidJNIHelper::set_debug AndroidJNI::ExceptionDescribe "
    "AndroidJNI::ExceptionClear AndroidJNI::FatalError AndroidJNI::DeleteGlobalRef "
    "AndroidJNI::DeleteLocalRef AndroidJNI::CallVoidMethod AndroidJNI::SetStringField "
    "AndroidJNI::SetObjectField AndroidJNI::SetBooleanField AndroidJNI::SetByteField "
    "AndroidJNI::SetCharField AndroidJNI::SetShortField AndroidJNI::SetIntField AndroidJNI::SetLongField "
    "AndroidJNI::SetFloatField AndroidJNI::SetDoubleField AndroidJNI::CallStaticVoidMethod "
    "AndroidJNI::SetStaticStringField AndroidJNI::SetStaticObjectField AndroidJNI::SetStaticBooleanField "
    "AndroidJNI::SetStaticByteField AndroidJNI::SetStaticCharField AndroidJNI::SetStaticShortField "
    "AndroidJNI::SetStaticIntField AndroidJNI::SetStaticLongField AndroidJNI::SetStaticFloatField "
    "AndroidJNI::SetStaticDoubleField AndroidJNI::SetBooleanArrayElement AndroidJNI::SetByteArrayElement "
    "AndroidJNI::SetCharArrayElement AndroidJNI::SetShortArrayElement AndroidJNI::SetIntArrayElement "
    "AndroidJNI::SetLongArrayElement AndroidJNI::SetFloatArrayElement AndroidJNI::SetDoubleArrayElement "
    "AndroidJNI::SetObjectArrayElement AndroidJNI::CallByteMethod AndroidJNI::GetByteField "
    "AndroidJNI::CallStaticByteMethod AndroidJNI::GetStaticByteField AndroidJNI::GetByteArrayElement ";

// Handed to ForEachScriptingBinding with a map behind the untyped pointer; a name registered twice
// ends up with a count of 2.
void CountRegistered(const char* name, const void*, void* counts)
{
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

// Animator::IsControlled is left out because it is bound to a stub and listed in kStubCalls.
// Without the exception, the first registration test would report it as an unexpected call of the
// class.
bool OfTheClasses(const std::string& name)
{
    return (name.rfind("KavioEngine.Animator::", 0) == 0 && name != "KavioEngine.Animator::IsControlled") ||
           name.rfind("KavioEngine.AnimationInfo::", 0) == 0;
}

// A function-local static is built on first use, so the list exists however early the listener
// records a message.
std::vector<std::string>& Errors()
{
    static std::vector<std::string> s_Errors;
    return s_Errors;
}

// A log listener that keeps the formatted text. The type is ignored, so warnings and plain
// messages are collected as well as errors: a test that expects an exact number of entries must
// not log anything else in between.
bool RecordError(int logType, const char* format, va_list args)
{
    (void)logType;
    {
        std::string text = VFormat(format, args);
        // Trailing newlines are cut so that the tests can compare whole messages without caring
        // how the caller ended the line.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        Errors().push_back(text);
    }
    return false;
}

// Starts a fresh recording. The static makes sure the listener is added once however many tests
// call this; added again, it would record each message twice and break the exact counts. It stays
// installed after the test, so the list keeps filling until the next clear.
void WatchErrors()
{
    static const bool s_Added = (AddLogListener(&RecordError), true);
    (void)s_Added;
    Errors().clear();
}

// States, clips, parameters and layers are all identified by this hash of their names, so a test
// can name them in text and still compare ids.
UInt32 Hash(const char* name)
{
    return CRC32OfString(name);
}

// "Part" from (from, 0, 0) to (to, 0, 0) in 1 s, linear, compiled, looping.
AnimationClip* MakeClip(const char* name, float from, float to)
{
    // Two clips of this kind make the scenes readable: "Idle" runs from 0 to 0 and so pins Part at
    // x 0, while "Walk" runs from 0 to 1 and so puts Part at the clip's own time.
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    clip->SetWrapMode(AnimationState::kWrapLoop);
    Vector3Curve curve;
    curve.path = "Part";
    KeyframeTpl<Vector3f> start(0.0f, Vector3f(from, 0, 0)), stop(1.0f, Vector3f(to, 0, 0));
    // The clip lasts 1 s, so the slope is simply the difference of the two ends; equal slopes at
    // both keys give a straight line.
    start.outSlope = stop.inSlope = Vector3f(to - from, 0, 0);
    curve.curve.AddKey(start);
    curve.curve.AddKey(stop);
    clip->GetPositionCurves().push_back(curve);
    clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    ClipCompilerSettings settings;
    settings.loopTime = true;
    std::string error;
    // The compiler receives the clip with its curve already in place. A failure is reported with
    // the compiler's message, and the clip is returned all the same.
    EXPECT_TRUE(CompileAnimationClip(*clip, settings, error)) << error;
    return clip;
}

// Builds a transition with one condition, the trigger. The records come from the allocator passed
// in, which has to be that of the controller they will belong to.
TransitionConstant* OnTrigger(UInt32 destination, UInt32 trigger, float duration, UInt32 id, BlobAllocator& a)
{
    ConditionConstant* condition = NewBlobRecord<ConditionConstant>(a);
    condition->m_ConditionMode = kConditionModeIf;
    condition->m_EventID = trigger;
    OffsetPtr<ConditionConstant>* conditions = NewBlobArray<OffsetPtr<ConditionConstant>>(a, 1);
    conditions[0].Set(condition);
    TransitionConstant* transition = NewBlobRecord<TransitionConstant>(a);
    transition->m_ConditionConstantCount = 1;
    transition->m_ConditionConstantArray.Set(conditions);
    transition->m_DestinationState = destination;
    transition->m_ID = id;
    // The user id is the id plus one, so a test can tell the two apart: the transition out of Idle
    // reports 40 and 41.
    transition->m_UserID = id + 1;
    // The duration is a fraction of the state, not seconds: 0.5 of a 1 s state lasts half a
    // second.
    transition->m_TransitionDuration = duration;
    transition->m_Atomic = true;
    return transition;
}

// Layer 0 (and, when asked, a synchronized layer 1 over the same machine):
// "Idle" (Part at 0) and "Walk" (Part 0 to 1 in 1 s), each going to the
// other on the trigger "Go" over half the state; parameters Speed (float),
// Count (int), Flag (bool), Go (trigger).
AnimatorController* MakeController(AnimationClip& idle, AnimationClip& walk, bool synchronizedLayer)
{
    AnimatorController* controller = static_cast<AnimatorController*>(
        Object::Produce(ClassID::AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    controller->Reset();
    BlobAllocator& a = controller->GetBlobAllocator();
    // One motion set per layer: the synchronized layer runs on the same states but plays the blend
    // trees of its own set.
    const UInt32 sets = synchronizedLayer ? 2 : 1;
    std::vector<StateConstant*> states;
    const char* names[] = {"Idle", "Walk"};
    AnimationClip* clips[] = {&idle, &walk};
    for (int s = 0; s < 2; ++s)
    {
        const UInt32 clipID = Hash(clips[s]->GetName());
        std::vector<BlendTreeConstant*> trees;
        // A state needs one blend tree for each set. Here the trees are alike, so both layers
        // would play the same clip for a state.
        for (UInt32 m = 0; m < sets; ++m)
            trees.push_back(CreateSingleClipBlendTree(clipID, a));
        const std::string path = std::string("Base.") + names[s];
        // The destination is the other state's index: Idle (0) goes to 1 and Walk (1) to 0.
        // Transition ids follow the same index, 40 for leaving Idle and 41 for leaving Walk. The
        // name and the full path ("Walk" and "Base.Walk") are hashed separately, since a state can
        // be asked for by either.
        states.push_back(CreateStateConstant({OnTrigger(UInt32(1 - s), Hash("Go"), 0.5f, 40u + UInt32(s), a)}, trees,
                                             Hash(names[s]), Hash(path.c_str()), Hash("Tagged"), 1.0f, 0.0f, false,
                                             true, false, a));
    }
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(a);
    OffsetPtr<LayerConstant>* layers = NewBlobArray<OffsetPtr<LayerConstant>>(a, sets);
    OffsetPtr<StateMachineConstant>* machines = NewBlobArray<OffsetPtr<StateMachineConstant>>(a, 1);
    // One machine serves both layers, so it is told the number of motion sets; the number of
    // layers is set apart from it below.
    machines[0].Set(CreateStateMachineConstant(states, {}, 0, sets, a));
    for (UInt32 l = 0; l < sets; ++l)
    {
        LayerConstant* layer = NewBlobRecord<LayerConstant>(a);
        // The weight of 0.25 differs from both 0 and 1, so a test reading it back knows that it
        // came from this record.
        layer->m_DefaultWeight = l == 0 ? 1.0f : 0.25f;
        // This index is what separates the layers: layer 0 plays set 0 of the shared machine and
        // layer 1 plays set 1.
        layer->m_StateMachineMotionSetIndex = l;
        // Just the hash is stored here; the readable name is found through the string table filled
        // further down.
        layer->m_Binding = Hash(l == 0 ? "Base" : "Synced");
        layers[l].Set(layer);
    }
    constant->m_LayerCount = sets;
    constant->m_LayerArray.Set(layers);
    constant->m_StateMachineCount = 1;
    constant->m_StateMachineArray.Set(machines);
    // Runs parallel to the names below: position p gives the type and the id of the same
    // parameter. Speed is at index 0 and is the one float, which the tests rely on when they reach
    // into the binding and the value arrays directly.
    const UInt32 types[] = {kFloatType, kInt32Type, kBoolType, kTriggerType};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 4, a);
    const char* parameters[] = {"Speed", "Count", "Flag", "Go"};
    for (int p = 0; p < 4; ++p)
        values->m_ValueArray[p].m_ID = Hash(parameters[p]);
    constant->m_Values.Set(values);
    // The defaults are shaped after the description, so they are created once the types and ids
    // are complete.
    constant->m_DefaultValues.Set(CreateValueArray(*values, a));
    controller->GetControllerMember() = constant;
    // Without these entries the hashes of the layers could not be turned back into the names that
    // scripts ask for.
    controller->GetTOS()[Hash("Base")] = "Base";
    controller->GetTOS()[Hash("Synced")] = "Synced";
    controller->GetClipList() = {PPtr<AnimationClip>(&idle), PPtr<AnimationClip>(&walk)};
    if (synchronizedLayer)
    {
        // The clip list follows the motion sets: Idle and Walk for set 0, then the same two again
        // for set 1.
        controller->GetClipList().push_back(PPtr<AnimationClip>(&idle));
        controller->GetClipList().push_back(PPtr<AnimationClip>(&walk));
    }
    // Comes last, because the controller has to wake with its constant, names and clips all in
    // place.
    controller->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    return controller;
}

// What a test needs to reach one animated object from both sides. The pointers own nothing; the
// test destroys the hierarchy through object, after which the other two must not be used.
struct Scene
{
    Kavio::GameObject* object = nullptr;
    Animator* animator = nullptr;
    MonoObject* wrapper = nullptr;
};

Scene MakeScene(const char* name, RuntimeAnimatorController* controller)
{
    Scene scene;
    scene.object = MakeGameObject(name);
    // Part is attached before the controller is set, so the clips' curve path already has a
    // transform to find when the animator binds.
    Kavio::GameObject* part = MakeGameObject("Part");
    part->QueryTransform()->SetParent(scene.object->QueryTransform());
    scene.animator = static_cast<Animator*>(AddComponent(*scene.object, int(ClassID::Animator)));
    // A null controller is allowed and gives the unbound animator whose refusals are tested below.
    if (controller)
        scene.animator->SetRuntimeAnimatorController(controller);
    scene.wrapper = Scripting::ScriptingWrapperFor(scene.animator);
    return scene;
}

// Reads a script's answer and fails the test if the method was missing or threw. These are soft
// checks: the text is returned in either case, so the comparison around the call still runs.
std::string Text(const CallResult& result)
{
    EXPECT_TRUE(result.found) << result.exceptionType;
    EXPECT_FALSE(result.Threw()) << result.exceptionType << ": " << result.exceptionMessage;
    return result.text;
}

// The written game: a Door on a legacy clip and a Hero on an animator,
// both driven by the Driver script (AnimatorScriptingChecks.cs).
// - "Swing" (1 s, clamped) lifts the Door from y 0 to 2.
// - "Still" holds Body at x 0; "Stride" (1 s, looping) moves it from 0 to 1
//   and calls Step(1) at 0.25 and Step(2) at 0.55; its curve drives the
//   parameter Lean from 0 to 2.
// - Idle goes to Walk when Speed is above 0.5, Walk to Idle on the trigger
//   Stop, both at once (duration 0).
const char kGame[] =
    "scene mainData shared sharedassets0.assets\n"
    "asset AnimationClip Swing wrap clampforever\n"
    "  curve position . 0 0 0 0  1 0 2 0\n"
    "asset AnimationClip Still compiled loop\n"
    "  curve position Body 0 0 0 0  1 0 0 0\n"
    "asset AnimationClip Stride compiled loop\n"
    "  curve position Body 0 0 0 0  1 1 0 0\n"
    "  curve float . Animator Lean 0 0  1 2\n"
    "  event 0.25 Step int 1\n"
    "  event 0.55 Step int 2\n"
    "asset AnimatorController Steps\n"
    "  parameter Speed float 0\n"
    "  parameter Stop trigger\n"
    "  parameter Lean float 0\n"
    "  layer Base\n"
    "  state Idle loop clip Still\n"
    "  state Walk loop clip Stride\n"
    "  transition Idle Walk greater Speed 0.5 duration 0\n"
    "  transition Walk Idle if Stop duration 0\n"
    "object Door position 0 0 3\n"
    "  animation Swing\n"
    "object Hero\n"
    "  animator Steps\n"
    "object Body parent Hero\n";

// The game is read while the player starts, when no test is there to report a mistake. The message
// is kept here until the game test asserts that it is empty.
std::string& GameError()
{
    static std::string s_Error;
    return s_Error;
}

// The game's objects and assets join the host's first scene (whose shared
// assets it must not have yet: the objects name them by index).
void AddGame(DataFolderDescription& description)
{
    // Starts from the default description for its general settings and drops its scenes and
    // resources, so that scenes[0] below is the game's own.
    DataFolderDescription game = DefaultDataFolderDescription();
    game.scenes.clear();
    game.resources.clear();
    if (!ReadGameDescription(kGame, ".", game, GameError()))
        return;
    SceneDescription& scene = description.scenes[0];
    if (!scene.sharedAssets.empty())
    {
        GameError() = "the host's scene has shared assets already";
        return;
    }
    scene.sharedAssetsPath = "sharedassets0.assets";
    scene.sharedAssets = game.scenes[0].sharedAssets;
    // Parents are indices into the scene's list, so they shift by the number of objects already
    // there. Hero is the game's object 1: behind five host objects it becomes number 6, and the
    // parent of Body goes from 1 to 6 with it.
    const int offset = int(scene.gameObjects.size());
    for (GameObjectDescription object : game.scenes[0].gameObjects)
    {
        // A negative parent means a root object and must stay as it is; adding the offset could
        // turn it into a valid index.
        if (object.parent >= 0)
            object.parent += offset;
        scene.gameObjects.push_back(object);
    }
}
// Sets the hook during static initialization, ahead of the first test that starts the player; the
// value true is of no interest.
const bool s_AddsGame = (SetDataFolderAddition(&AddGame), true);

// Returns the first object found with the name, or null. The names in the game must therefore not
// also be used by other objects alive at the same time.
Kavio::GameObject* SceneObject(const char* name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(int(ClassID::GameObject), &objects, false);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return static_cast<Kavio::GameObject*>(object);
    return nullptr;
}

// Relies on MakeScene, which gives the object Part as its first child.
float PartX(const Scene& scene)
{
    return scene.object->QueryTransform()->GetChild(0).GetLocalPosition().x;
}
} // namespace

// Compares three lists: the names expected here, those the managed assembly declares and those the
// native units register.
TEST(AnimatorScriptingRegistration, EveryCallIsDeclaredAndRegisteredOnce)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    // A map of counts rather than a set, because being registered twice is as much a mistake as
    // not at all.
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);
    std::set<std::string> expected;
    std::istringstream list(kCalls);
    for (std::string method; list >> method;)
        expected.insert("KavioEngine." + method);
    // Guards the list itself: a repeated name, or two names run together by a lost space, would
    // make the set smaller than 103.
    EXPECT_EQ(103u, expected.size());
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        EXPECT_EQ(1, registered[name]) << name;
    }
    // Looks the other way for the two classes, so a newly declared call has to be entered in the
    // list before this test passes again.
    for (const std::string& name : declared)
        if (OfTheClasses(name))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of the classes";
}

// The same comparison for the calls that share stub bodies. They are spread over many classes
// whose other calls are bound elsewhere, so there is no reverse check for unexpected names here.
TEST(AnimatorScriptingRegistration, EveryStubCallIsDeclaredAndRegisteredOnceAndAnswersZero)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);
    std::set<std::string> expected;
    std::istringstream list(kStubCalls);
    for (std::string method; list >> method;)
        expected.insert("KavioEngine." + method);
    // Keeps the list honest in the same way as the count of 103 in the test above.
    EXPECT_EQ(165u, expected.size());
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        EXPECT_EQ(1, registered[name]) << name;
    }
    // Being registered does not show what a stub answers, so the script calls stubs itself and
    // returns an empty text when it has nothing to report.
    EXPECT_EQ("", Text(CallStatic(kChecks, "Stubs")));
}

TEST(AnimatorScriptingParameters, StringToHashIsTheCrc32OfTheUtf8Bytes)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Values of the standard reflected CRC-32 (the check value of
    // "123456789" is 0xCBF43926).
    EXPECT_EQ(0, CallStatic(kChecks, "Hash", {nullptr}).integer);
    // Scripts receive the hash as a signed int, so the check value is cast: 0xCBF43926 arrives as
    // -873187034.
    EXPECT_EQ(int(0xCBF43926u), CallStatic(kChecks, "Hash", {"123456789"}).integer);
    // The second letter is outside ASCII and takes the two bytes C3 A4 in UTF-8, so seven bytes
    // are hashed for six characters. Hashing UTF-16 units or a narrowed string would give another
    // number.
    EXPECT_EQ(-1171849743, CallStatic(kChecks, "Hash", {"L\xC3\xA4ufer"}).integer);
    EXPECT_EQ(0, CallStatic(kChecks, "Hash", {""}).integer);
}

// Checks the status codes natively first and then lets a script use the same animator, so a
// difference between the two sides can be told from a fault in the animator itself.
TEST(AnimatorScriptingParameters, StatusesOfTheNativeOperations)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    AnimatorController* controller = MakeController(*MakeClip("Idle", 0, 0), *MakeClip("Walk", 0, 1), false);
    Scene unbound = MakeScene("Unbound", nullptr);
    // The three variables start at values other than zero, so the checks below prove that a failed
    // read writes zero instead of leaving the caller's value alone.
    float f = 7.0f;
    bool b = true;
    SInt32 i = 7;
    EXPECT_EQ(kAnimatorNotInitialized, unbound.animator->GetFloat(Hash("Speed"), f));
    EXPECT_EQ(kAnimatorNotInitialized, unbound.animator->GetBool(Hash("Flag"), b));
    EXPECT_EQ(kAnimatorNotInitialized, unbound.animator->GetInteger(Hash("Count"), i));
    EXPECT_EQ(0.0f, f);
    EXPECT_FALSE(b);
    EXPECT_EQ(0, i);
    EXPECT_EQ("", Text(CallStatic(kChecks, "Unbound", {unbound.wrapper})));

    Scene scene = MakeScene("Statuses", controller);
    Animator& a = *scene.animator;
    ASSERT_TRUE(a.IsInitialized());
    EXPECT_EQ(kParameterDone, a.SetInteger(Hash("Count"), 4));
    // Count is an int, so a float write is refused. Reading it back as 4 below shows that nothing
    // was converted or stored.
    EXPECT_EQ(kParameterTypeMismatch, a.SetFloat(Hash("Count"), 1.5f));
    EXPECT_EQ(kParameterDone, a.GetInteger(Hash("Count"), i));
    EXPECT_EQ(4, i);
    EXPECT_EQ(kParameterDoesNotExist, a.SetFloat(Hash("Nowhere"), 1.0f));
    EXPECT_EQ(kParameterDoesNotExist, a.IsParameterControlledByCurve(Hash("Nowhere")));
    EXPECT_EQ(kParameterDone, a.SetTrigger(Hash("Go")));
    // A trigger can be read as a bool: true once set, until a transition uses it up or it is
    // reset.
    EXPECT_EQ(kParameterDone, a.GetBool(Hash("Go"), b));
    EXPECT_TRUE(b);
    EXPECT_EQ(kParameterDone, a.ResetTrigger(Hash("Go")));

    // A parameter driven by a clip curve refuses writes (4) but not reads.
    ControllerBindingConstant& binding = *a.GetBindingSet().setBindings->m_Binding;
    // The binding is edited by index below, so its size is checked first.
    ASSERT_EQ(4u, binding.m_ParameterCount);
    // Marks parameter 0, Speed, as driven without needing a clip that has such a curve. Any entry
    // other than -1 would name a driving curve; here it is binding 0.
    binding.m_ParameterDrivingBinding[0] = 0;
    EXPECT_EQ(kParameterControlledByCurve, a.SetFloat(Hash("Speed"), 3.0f));
    EXPECT_EQ(kParameterControlledByCurve, a.IsParameterControlledByCurve(Hash("Speed")));
    EXPECT_EQ(kParameterDone, a.GetFloat(Hash("Speed"), f));
    // The mark is taken away again, because the script checks at the end write to the same
    // animator.
    binding.m_ParameterDrivingBinding[0] = -1;
    EXPECT_EQ(kParameterDone, a.IsParameterControlledByCurve(Hash("Speed")));

    // Playback refuses writes (5) before anything else; so does recording
    // at a negative speed.
    a.StartPlayback();
    // "Nowhere" does not exist, yet the answer is the playback refusal; this shows that playback
    // is tested before the name is looked up.
    EXPECT_EQ(kAnimatorInPlayback, a.SetFloat(Hash("Nowhere"), 1.0f));
    EXPECT_EQ(kParameterDone, a.GetFloat(Hash("Speed"), f));
    // Leaves playback, so that the script below can write parameters again.
    a.StopRecorder();
    // The numbers are the statuses themselves: 1 for a wrong type, 2 for an unknown name and 4 for
    // a curve. Statuses 3 and 5 have no text, so a caller gets an empty string for them.
    EXPECT_EQ("Parameter type 'Count' does not match.", Animator::ParameterStatusText(1, "Count"));
    EXPECT_EQ("Parameter 'Hash 5' does not exist.", Animator::ParameterStatusText(2, "Hash 5"));
    EXPECT_EQ("Parameter 'Speed' is controlled by a curve.", Animator::ParameterStatusText(4, "Speed"));
    EXPECT_EQ("", Animator::ParameterStatusText(3, "Speed"));
    EXPECT_EQ("", Animator::ParameterStatusText(5, "Speed"));

    WatchErrors();
    EXPECT_EQ("", Text(CallStatic(kChecks, "Parameters", {scene.wrapper})));
    // The message after << is evaluated only when the check fails, so the first entry is not
    // touched while the list is empty.
    EXPECT_TRUE(Errors().empty()) << "parameter failures are silent: " << Errors()[0];
    DestroyGameObjectHierarchy(*unbound.object);
    DestroyGameObjectHierarchy(*scene.object);
}

// Uses the two-layer controller, because one of the refusals concerns the synchronized layer.
TEST(AnimatorScriptingStates, PlayAndCrossFadeReportTheirErrorsAndLeaveTheLayerAlone)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    AnimatorController* controller = MakeController(*MakeClip("Idle", 0, 0), *MakeClip("Walk", 0, 1), true);
    Scene scene = MakeScene("Errors", controller);
    ASSERT_TRUE(scene.animator->IsInitialized());
    // One frame lets the animator settle in Idle before states are requested.
    RunFrames(1, 0.1);
    EXPECT_EQ("Base", Text(CallStatic(kChecks, "LayerName", {scene.wrapper, 0})));
    EXPECT_EQ("Synced", Text(CallStatic(kChecks, "LayerName", {scene.wrapper, 1})));
    // A tolerance of zero asks for the exact value, which 0.25 allows because a float can hold it.
    EXPECT_NEAR(0.25f, scene.animator->GetLayerWeight(1), 0.0f);
    EXPECT_EQ(1.0f, scene.animator->GetLayerWeight(0));

    WatchErrors();
    // Layer -1 leaves the layer to be found from the state. An unknown state gives no layer, so
    // the one call logs two messages: first the state, then the layer.
    CallStatic(kChecks, "Play", {scene.wrapper, int(Hash("Nowhere")), -1, 0.0f});
    ASSERT_EQ(2u, Errors().size());
    EXPECT_EQ("Animator.GotoState: State could not be found", Errors()[0]);
    EXPECT_EQ("Invalid Layer Index", Errors()[1]);

    Errors().clear();
    // The state exists, but layer 1 follows the machine of layer 0 and cannot be sent anywhere by
    // itself.
    CallStatic(kChecks, "CrossFade", {scene.wrapper, int(Hash("Walk")), 0.2f, 1, 0.0f});
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ("Calling Animator.GotoState on Synchronize layer", Errors()[0]);

    // The playing state at minus infinity: no request.
    Errors().clear();
    // As a start time, minus infinity stands for "no time given": the playing state then goes on
    // undisturbed, and a different state starts from its beginning.
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    CallStatic(kChecks, "Play", {scene.wrapper, int(Hash("Idle")), 0, minusInfinity});
    EXPECT_TRUE(Errors().empty());
    RunFrames(1, 0.1);
    EXPECT_FALSE(scene.animator->IsInTransition(0));
    EXPECT_EQ("0 0 0 0 0 0", Text(CallStatic(kChecks, "State", {scene.wrapper, 0, false})))
        << "outside a transition the next state's record stays zeroed";
    // The transition record is zeroed in the same way when there is no transition to describe.
    EXPECT_EQ("0 0 0", Text(CallStatic(kChecks, "Transition", {scene.wrapper, 0})));

    // Another state at minus infinity starts it at time 0.
    CallStatic(kChecks, "Play", {scene.wrapper, int(Hash("Base.Walk")), 0, minusInfinity});
    RunFrames(1, 0.1);
    // Walk is requested by its full path, and the answer holds both of its ids, the short name
    // first. The script's text continues with other fields, so the comparison stops after these
    // two.
    const std::string walk = std::to_string(int(Hash("Walk"))) + " " + std::to_string(int(Hash("Base.Walk")));
    EXPECT_EQ(walk, Text(CallStatic(kChecks, "State", {scene.wrapper, 0, true})).substr(0, walk.size()));
    // Layer 7 is past the two that exist. Earlier entries may still be in the list, so the last
    // one is compared.
    CallStatic(kChecks, "Play", {scene.wrapper, 0, 7, 0.0f});
    EXPECT_EQ("Invalid Layer Index", Errors().back());
    DestroyGameObjectHierarchy(*scene.object);
}

TEST(AnimatorScriptingStates, AScriptsTriggerFiresItsTransitionOnceWithClipWeightsOfTheBlend)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    AnimationClip* idle = MakeClip("Idle", 0, 0);
    AnimationClip* walk = MakeClip("Walk", 0, 1);
    Scene scene = MakeScene("Trigger", MakeController(*idle, *walk, false));
    // The first frames bring Idle into play, so that the trigger set below finds a running state
    // to leave.
    RunFrames(2, 0.1);
    // The script writes each clip as its name and weight. A state playing alone has its clip at
    // full weight, and there is no next state to list.
    EXPECT_EQ("Idle 1", Text(CallStatic(kChecks, "Clips", {scene.wrapper, 0, true})));
    EXPECT_EQ("", Text(CallStatic(kChecks, "Clips", {scene.wrapper, 0, false})));

    CallStatic(kChecks, "SetTrigger", {scene.wrapper, "Go"});
    RunFrames(1, 0.1);
    ASSERT_TRUE(CallStatic(kChecks, "InTransition", {scene.wrapper, 0}).Bool());
    CallStatic(kChecks, "Match", {scene.wrapper, 0.2f, 0.5f});
    EXPECT_FALSE(scene.animator->IsMatchingTarget()) << "no match starts during a transition";
    // The blend after one frame: 0.1 s of a 1 s state over a transition of
    // half the state, 0.2.
    const float b = 0.1f / 1.0f / 0.5f;
    AnimatorTransitionInfo transition;
    ASSERT_TRUE(scene.animator->GetAnimatorTransitionInfo(0, transition));
    // The id of Idle's transition as MakeController numbers it; the way back from Walk would
    // report 41 and 42.
    EXPECT_EQ(40, transition.m_ID);
    EXPECT_EQ(41, transition.m_UserID);
    EXPECT_NEAR(b, transition.m_NormalizedTime, 1e-6f);
    std::vector<AnimatorClipWeight> current, next;
    ASSERT_TRUE(scene.animator->GetAnimationClipState(0, true, current));
    ASSERT_TRUE(scene.animator->GetAnimationClipState(0, false, next));
    // Each state plays a single clip, so one entry on each side is expected before the entries are
    // read.
    ASSERT_EQ(1u, current.size());
    ASSERT_EQ(1u, next.size());
    EXPECT_EQ(idle, current[0].clip);
    EXPECT_EQ(walk, next[0].clip);
    // The two weights add up to 1. With the blend at 0.2, Idle still counts 0.8 and Walk 0.2.
    EXPECT_NEAR(1.0f - b, current[0].weight, 1e-6f);
    EXPECT_NEAR(b, next[0].weight, 1e-6f);
    AnimatorStateInfo nextState;
    ASSERT_TRUE(scene.animator->GetAnimatorStateInfo(0, false, nextState));
    EXPECT_EQ(int(Hash("Walk")), nextState.m_NameID);
    // Both states carry the same tag, so this shows that the tag is passed on, while the name id
    // above tells which state it is.
    EXPECT_EQ(int(Hash("Tagged")), nextState.m_TagID);
    EXPECT_EQ(1, nextState.m_Loop);
    EXPECT_NEAR(1.0f, nextState.m_Length, 1e-6f);

    // Four more frames complete it (5 x 0.2); the trigger is spent, so the
    // way back on the same trigger is never taken.
    RunFrames(4, 0.1);
    EXPECT_FALSE(scene.animator->IsInTransition(0));
    // Starts as true, so the false expected below has to come from the read itself.
    bool go = true;
    EXPECT_EQ(kParameterDone, scene.animator->GetBool(Hash("Go"), go));
    EXPECT_FALSE(go);
    // Five more frames are as long as a whole transition, enough for a trigger left standing to
    // have started the way back.
    RunFrames(5, 0.1);
    EXPECT_FALSE(scene.animator->IsInTransition(0));
    AnimatorStateInfo playing;
    ASSERT_TRUE(scene.animator->GetAnimatorStateInfo(0, true, playing));
    EXPECT_EQ(int(Hash("Walk")), playing.m_NameID);
    // Walk alone plays: Part is at Walk's time in its 1 s lap.
    const float lap = playing.m_NormalizedTime - std::floor(playing.m_NormalizedTime);
    // Walk moves Part from 0 to 1 over its lap, so x equals the fraction of the normalized time:
    // at 1.3 laps Part is at 0.3. Any weight still left on Idle would pull it lower.
    EXPECT_NEAR(lap, PartX(scene), 1e-4f);
    DestroyGameObjectHierarchy(*scene.object);
}

// No frames are run here at all: the Play request, the evaluation and the written transform all
// have to come from the Update calls.
TEST(AnimatorScriptingStates, UpdateEvaluatesAndWritesTheAnimatorAtOnce)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Scene scene = MakeScene("Updated", MakeController(*MakeClip("Idle", 0, 0), *MakeClip("Walk", 0, 1), false));
    CallStatic(kChecks, "Play", {scene.wrapper, int(Hash("Walk")), 0, 0.0f});
    CallStatic(kChecks, "Update", {scene.wrapper, 0.25f});
    AnimatorStateInfo walk;
    ASSERT_TRUE(scene.animator->GetAnimatorStateInfo(0, true, walk));
    EXPECT_EQ(int(Hash("Walk")), walk.m_NameID);
    // Read after the first Update, so that the second one can be measured as a difference and the
    // test does not depend on where the first one ended.
    const float before = PartX(scene);
    // Walk moves Part 1 a second: a quarter second more moves it 0.25.
    CallStatic(kChecks, "Update", {scene.wrapper, 0.25f});
    EXPECT_NEAR(before + 0.25f, PartX(scene), 1e-5f);
    // Looks straight into the memory of state 1, Walk, to show that the state's clock moved by the
    // same quarter as the transform. The clip is 1 s long, so seconds and normalized time are the
    // same here.
    EXPECT_NEAR(walk.m_NormalizedTime + 0.25f, scene.animator->GetBindingSet().controllerMemory->m_StateMachineMemory[0]
                                                   ->m_StateMemoryArray[1]->m_PreviousTime, 1e-5f);
    DestroyGameObjectHierarchy(*scene.object);
}

TEST(AnimatorScriptingBody, GoalsLookAtAndTargetMatchingFromScripts)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Scene scene = MakeScene("Body", MakeController(*MakeClip("Idle", 0, 0), *MakeClip("Walk", 0, 1), false));
    Animator& a = *scene.animator;
    ASSERT_TRUE(a.IsInitialized());
    CallStatic(kChecks, "LookAt", {scene.wrapper});
    // Three of the components are set to one half by the script and the last stays 0; all are
    // values a float holds exactly, so they are compared without tolerance.
    const Vector4f look = a.GetLookAtWeight();
    EXPECT_EQ(0.5f, look.x);
    EXPECT_EQ(0.5f, look.y);
    EXPECT_EQ(0.5f, look.z);
    EXPECT_EQ(0.0f, look.w);
    EXPECT_EQ("", Text(CallStatic(kChecks, "Body", {scene.wrapper})));

    WatchErrors();
    // Goal 4 and target 6 are outside the accepted ranges. Each is expected to log one message of
    // its own, and the count of two shows that nothing else was reported.
    CallStatic(kChecks, "Goal", {scene.wrapper, 4});
    CallStatic(kChecks, "Target", {scene.wrapper, 6});
    ASSERT_EQ(2u, Errors().size());
    EXPECT_EQ("Invalid Goal Index", Errors()[0]);
    EXPECT_EQ("Invalid Target Index", Errors()[1]);

    // Past the window of this loop (fraction 0.7 of 1.7 beyond 0.5): the
    // match is the next loop's, 2.2 to 2.5.
    CallStatic(kChecks, "Play", {scene.wrapper, int(Hash("Walk")), 0, 1.6f});
    // One frame of 0.1 s takes the state from its start at 1.6 to the 1.7 asserted below, on which
    // the expected match times rest.
    RunFrames(1, 0.1);
    AnimatorStateInfo walk;
    ASSERT_TRUE(a.GetAnimatorStateInfo(0, true, walk));
    ASSERT_NEAR(1.7f, walk.m_NormalizedTime, 1e-5f);
    Errors().clear();
    CallStatic(kChecks, "Match", {scene.wrapper, 0.2f, 0.5f});
    // The match has to be running before its times mean anything, and the refusal of a new target
    // further down depends on it as well.
    ASSERT_TRUE(CallStatic(kChecks, "Matching", {scene.wrapper}).Bool());
    // The window 0.2 to 0.5 is given within a lap. At 1.7 the current lap is past 0.5, so the
    // window moves to lap 2: 2 + 0.2 and 2 + 0.5.
    EXPECT_NEAR(2.2f, a.GetMatchStartTime(), 1e-5f);
    EXPECT_NEAR(2.5f, a.GetMatchTargetTime(), 1e-5f);
    // Target 1 was not refused for its index: the running match is what makes the call
    // ineffective, and the message says so.
    CallStatic(kChecks, "Target", {scene.wrapper, 1});
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ("Calling Animator::SetTarget while already Matching Target does not have any effect", Errors()[0]);
    a.InterruptMatchTarget(false);
    EXPECT_FALSE(a.IsMatchingTarget());
    DestroyGameObjectHierarchy(*scene.object);
}

// Runs the same scene twice, once with a script that merely moves the object and once with a
// script that also has OnAnimatorMove, and expects the object to end at the same place.
TEST(AnimatorScriptingBody, AScriptWithOnAnimatorMoveIsCalledEachFrameAndTheObjectStaysWhereScriptsPutIt)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    AnimatorController* controller = MakeController(*MakeClip("Idle", 0, 0), *MakeClip("Walk", 0, 1), false);
    // Without animated root motion the animator's root follows the object
    // (a moved transform feeds it), so built-in root motion keeps the
    // script's moves; a script with OnAnimatorMove gets the call once a
    // frame and nothing else places the object.
    const char* scripts[] = {"AnimatorScriptingTests.Pusher", "AnimatorScriptingTests.PusherWithMove"};
    float moved[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
    {
        // Each pass gets an object of its own, so the second starts from the origin again; the
        // controller is shared by both.
        Scene scene = MakeScene(k == 0 ? "Pushed" : "PushedWithMove", controller);
        // Root motion is set up and confirmed before the mover script is added, so all three
        // frames run under the same conditions.
        CallStatic("AnimatorScriptingTests.Pusher", "GiveRootMotion", {scene.wrapper});
        ASSERT_TRUE(CallStatic("AnimatorScriptingTests.Pusher", "HasRootMotion", {scene.wrapper}).Bool());
        ASSERT_NE(nullptr, AddScript(*scene.object, scripts[k]));
        RunFrames(3, 0.1);
        const AvatarConstant* bound = scene.animator->GetBindingSet().avatarConstant;
        ASSERT_NE(nullptr, bound);
        // The index is cast to int so that "no bone" can be written as -1. With no root-motion
        // bone, the test would pass without exercising root motion.
        EXPECT_NE(-1, int(bound->m_RootMotionBoneIndex)) << "the bound avatar has a root-motion bone";
        EXPECT_TRUE(scene.animator->GetApplyRootMotion());
        // Read before the hierarchy is destroyed, because the transform goes with it.
        moved[k] = scene.object->QueryTransform()->GetPosition().x;
        DestroyGameObjectHierarchy(*scene.object);
    }
    // One unit for each of the three frames. Less would mean that root motion pulled the object
    // back, more that a move was applied twice.
    EXPECT_NEAR(3.0f, moved[0], 1e-5f);
    EXPECT_NEAR(3.0f, moved[1], 1e-5f);
    // Three frames and three calls: the callback comes exactly once a frame.
    EXPECT_EQ(3, CallStatic("AnimatorScriptingTests.PusherWithMove", "Moves").Int());
}

TEST(AnimatorScriptingRecording, TheRingKeepsTheNewestFramesAndPlaybackShowsTheFrameOfATime)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Scene scene = MakeScene("Recorded", MakeController(*MakeClip("Idle", 0, 0), *MakeClip("Walk", 0, 1), false));
    Animator& a = *scene.animator;
    ASSERT_TRUE(a.IsInitialized());

    WatchErrors();
    // A recorder on its own, not the animator's, so that its failures do not disturb the recording
    // tested below.
    AnimatorRecorder never;
    never.RecordFrame(0.1f, a.GetBindingSet());
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ("Could not record Animator. Frame allocation has failed.", Errors()[0]);
    // The failed frame leaves the index at -1, the sign that nothing has been recorded.
    EXPECT_EQ(-1, never.GetCurrentIndex());
    Errors().clear();
    // More frames than the recorder grants: it takes 10000, says so in the log and goes on with
    // that capacity.
    never.Start(20000);
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.",
              Errors()[0]);
    EXPECT_EQ(10000, never.GetCapacity());

    // A ring of 3 over five frames (0, 0.1 .. 0.4 s) keeps the third to the
    // fifth.
    CallStatic(kChecks, "Record", {scene.wrapper, 3});
    // Mode 2 is recording.
    EXPECT_EQ(2, a.GetRecorderMode());
    RunFrames(5, 0.1);
    const AnimatorRecorder& recorder = a.GetRecorder();
    EXPECT_EQ(3, recorder.GetCapacity());
    // The five frames go to slots 0, 1, 2, 0, 1. The oldest one kept, from 0.2 s, is therefore in
    // slot 2, and the newest, from 0.4 s, in slot 1, so the start index is greater than the stop
    // index.
    EXPECT_EQ(2, recorder.GetStartIndex());
    EXPECT_EQ(1, recorder.GetStopIndex());
    EXPECT_NEAR(0.2f, recorder.GetStartTime(), 1e-5f);
    EXPECT_NEAR(0.4f, recorder.GetStopTime(), 1e-5f);

    // Unbounded: frames at 0, 0.1, 0.2; Idle's time at each is remembered.
    CallStatic(kChecks, "Record", {scene.wrapper, 0});
    std::vector<float> idle;
    AnimatorStateInfo info;
    for (int f = 0; f < 3; ++f)
    {
        RunFrames(1, 0.1);
        ASSERT_TRUE(a.GetAnimatorStateInfo(0, true, info));
        // Kept as it was right after each recorded frame, to be compared with what playback shows
        // later.
        idle.push_back(info.m_NormalizedTime);
    }
    // The same recorder was restarted: the first new frame is at time 0 again, so the third is at
    // 0.2 s.
    EXPECT_NEAR(0.2f, recorder.GetStopTime(), 1e-5f);
    CallStatic(kChecks, "StopRecording", {scene.wrapper});
    CallStatic(kChecks, "StartPlayback", {scene.wrapper});
    CallStatic(kChecks, "SetPlaybackTime", {scene.wrapper, 0.15f});
    // 0.15 s lies between two frames. The earlier one, at 0.1 s, is chosen, and the 0.05 s left
    // over are kept as the remainder.
    EXPECT_NEAR(0.1f, recorder.GetCurrentTime(), 1e-5f);
    EXPECT_NEAR(0.05f, a.GetPlaybackRemainder(), 1e-5f);
    ASSERT_TRUE(a.GetAnimatorStateInfo(0, true, info));
    // Compared exactly, because the frame is a stored copy and not a new evaluation.
    EXPECT_EQ(idle[1], info.m_NormalizedTime) << "the frame of 0.1 s is shown";
    EXPECT_EQ(kAnimatorInPlayback, a.SetFloat(Hash("Speed"), 1.0f));
    // The next evaluation covers the 0.05 s past the frame, later ones none.
    RunFrames(1, 0.1);
    ASSERT_TRUE(a.GetAnimatorStateInfo(0, true, info));
    EXPECT_NEAR(idle[1] + 0.05f, info.m_NormalizedTime, 1e-5f);
    // A second frame must change nothing: the remainder was used up by the frame before, and time
    // does not run on by itself in playback.
    RunFrames(1, 0.1);
    ASSERT_TRUE(a.GetAnimatorStateInfo(0, true, info));
    EXPECT_NEAR(idle[1] + 0.05f, info.m_NormalizedTime, 1e-5f);
    // A time that is not finite shows the first frame.
    a.SetPlaybackTime(std::numeric_limits<float>::quiet_NaN());
    // Without this rule a NaN, which compares false with every frame time, would have no defined
    // frame to show.
    EXPECT_EQ(0.0f, recorder.GetCurrentTime());
    ASSERT_TRUE(a.GetAnimatorStateInfo(0, true, info));
    EXPECT_EQ(idle[0], info.m_NormalizedTime);
    CallStatic(kChecks, "StopPlayback", {scene.wrapper});

    // Recording at speed -1 walks back a frame time per frame; writes are
    // refused meanwhile.
    CallStatic(kChecks, "Record", {scene.wrapper, 0});
    // Leaves frames at 0, 0.1 and 0.2 s, and so two steps to walk back through.
    RunFrames(3, 0.1);
    a.SetSpeed(-1.0f);
    // Refused with the playback status although playback was not started: a recording animator at
    // negative speed shows stored frames, and a write would not belong to them.
    EXPECT_EQ(kAnimatorInPlayback, a.SetFloat(Hash("Speed"), 1.0f));
    RunFrames(1, 0.1);
    // From 0.2 s one frame time back gives 0.1, and the next frame reaches the first one at 0.
    EXPECT_NEAR(0.1f, recorder.GetCurrentTime(), 1e-5f);
    RunFrames(1, 0.1);
    EXPECT_NEAR(0.0f, recorder.GetCurrentTime(), 1e-5f);
    a.SetSpeed(1.0f);
    // Back at a positive speed the recording takes writes again, with no other call needed.
    EXPECT_EQ(kParameterDone, a.SetFloat(Hash("Speed"), 1.0f));
    DestroyGameObjectHierarchy(*scene.object);
}

// Recording depends on these rules: frames are copies of the controller's memory, and a block can
// be reused for a later frame only if all copies need the same space.
TEST(AnimatorScriptingRecording, CopiesOfAMemoryHaveOneSizeAndABlockOfThatSizeTakesOne)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Scene scene = MakeScene("Copied", MakeController(*MakeClip("Idle", 0, 0), *MakeClip("Walk", 0, 1), true));
    Animator& a = *scene.animator;
    ASSERT_TRUE(a.IsInitialized());
    RunFrames(2, 0.1);
    // A value to recognise in the copy, different from the default that an untouched memory would
    // hold.
    ASSERT_EQ(kParameterDone, a.SetFloat(Hash("Speed"), 0.75f));
    const AnimatorBindingSet& set = a.GetBindingSet();
    // Holds both copies for the length of the test; they are released with it and not one by one.
    ChainedBlockAllocator chain;
    uint32_t size = 0, again = 0;
    ControllerMemory* copy =
        CopyControllerMemory(*set.controllerMemory, *set.controllerConstant, *set.setBindings->m_Binding, chain, size);
    ASSERT_NE(nullptr, copy);
    EXPECT_GT(size, 0u);
    // Speed is the only float among the parameters, so it is at index 0 of the float values.
    EXPECT_EQ(0.75f, copy->m_Values->m_FloatValues[0]);
    // The synchronized layer's default weight, which shows that per-layer data is copied too and
    // not just the parameters.
    EXPECT_EQ(0.25f, copy->m_LayerWeights[1]);
    EXPECT_EQ(set.controllerMemory->m_StateMachineMemory[0]->m_StateMemoryArray[0]->m_PreviousTime,
              copy->m_StateMachineMemory[0]->m_StateMemoryArray[0]->m_PreviousTime);
    // Copying the copy gives the same size, so the size follows from the constants and not from
    // how the source happened to be allocated.
    ControllerMemory* copyOfCopy =
        CopyControllerMemory(*copy, *set.controllerConstant, *set.setBindings->m_Binding, chain, again);
    ASSERT_NE(nullptr, copyOfCopy);
    EXPECT_EQ(size, again);

    // A block of exactly one copy's size takes one and refuses a second.
    std::vector<float4> block((size + 15) / 16);
    // The storage is made of 16-byte elements, rounded up, which also aligns it: a size of 100
    // would give 7 elements, or 112 bytes. The allocator is still told the exact size, so the
    // rounding leaves no hidden spare room.
    FixedBufferBlobAllocator fixed(block.data(), size);
    EXPECT_NE(nullptr, CopyControllerMemory(*copy, *set.controllerConstant, *set.setBindings->m_Binding, fixed, again));
    // Exactly full, with no bytes lost to padding beyond what the size already counts.
    EXPECT_EQ(size, fixed.GetUsed());
    // A copy that does not fit comes back as null, which is how a caller learns that the block is
    // used up.
    EXPECT_EQ(nullptr, CopyControllerMemory(*copy, *set.controllerConstant, *set.setBindings->m_Binding, fixed, again));
    DestroyGameObjectHierarchy(*scene.object);
}

// Runs the written game from start to end: the description, the start-up, the script and both
// animation systems have to agree on each frame.
TEST(AnimatorScriptingGame, AScriptDrivesTheWrittenAnimatorAndDoorFrameByFrame)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Checked first, because a mistake in the description would otherwise show up merely as
    // objects that cannot be found.
    ASSERT_EQ("", GameError());
    Kavio::GameObject* door = SceneObject("Door");
    Kavio::GameObject* hero = SceneObject("Hero");
    Kavio::GameObject* body = SceneObject("Body");
    ASSERT_TRUE(door && hero && body);
    ASSERT_NE(nullptr, hero->QueryComponent<Animator>());
    // The host's start-up makes no curve binder for legacy clips; the
    // engine's does.
    const bool ownBinder = !GetAnimationBinder();
    // The Door's clip is a legacy one and needs the binder. One made here is destroyed at the end,
    // while one already present is left as it was.
    if (ownBinder)
        CreateAnimationBinder();
    ASSERT_NE(nullptr, AddScript(*hero, "AnimatorScriptingTests.Driver"));
    // Frame n of the script (its n-th Update, which the animators follow in
    // the same frame): from frame 3 on Walk plays from time 0, so Body's x
    // is 0.1 (n - 3) until frame 13 takes it back to Idle (x 0); the Door's
    // clip, played at frame 3, is at 0.1 (n - 3) s, y twice that, clamped
    // at 2.
    EXPECT_NEAR(3.0f, door->QueryTransform()->GetLocalPosition().z, 1e-6f);
    for (int step = 0; step < 16; ++step)
    {
        RunFrames(1, 0.1);
        // The script's own count is used instead of the loop's, so the expectations hold whichever
        // frame the script's first Update falls in.
        const int n = CallStatic("AnimatorScriptingTests.Driver", "Frame").Int();
        // At frame 5 Walk has played for 0.2 s, so Body is at x 0.2; at frame 13 the trigger Stop
        // takes it back to 0.
        const float walk = n >= 3 && n < 13 ? 0.1f * float(n - 3) : 0.0f;
        // The Door rises 2 units in 1 s, or 0.2 a frame: 0.4 at frame 5 and 2.0 at frame 13. The
        // clip is clamped, so from there on the height stays at 2.
        const float lift = n >= 3 ? std::min(2.0f, 0.2f * float(n - 3)) : 0.0f;
        EXPECT_NEAR(walk, body->QueryTransform()->GetLocalPosition().x, 1e-4f) << "frame " << n;
        // Lean follows Stride's curve while Walk plays (Still has none, so
        // it keeps its last value); scripts may read it but not write it.
        float lean = -1.0f;
        Animator& animator = *hero->QueryComponent<Animator>();
        EXPECT_EQ(kParameterDone, animator.GetFloat(Hash("Lean"), lean));
        // Lean is compared only while Walk plays. Its curve goes from 0 to 2 while x goes from 0
        // to 1, hence twice the expected x.
        if (n >= 3 && n < 13)
            EXPECT_NEAR(2.0f * walk, lean, 1e-4f) << "frame " << n;
        // The refused value 5 would also spoil the next frame's reading if it were stored after
        // all.
        EXPECT_EQ(kParameterControlledByCurve, animator.SetFloat(Hash("Lean"), 5.0f));
        EXPECT_NEAR(lift, door->QueryTransform()->GetLocalPosition().y, 1e-4f) << "frame " << n;
        // The clip's keys hold z at 0: the Door leaves its written z of 3.
        EXPECT_NEAR(n >= 3 ? 0.0f : 3.0f, door->QueryTransform()->GetLocalPosition().z, 1e-6f) << "frame " << n;
    }
    // Walk's time passes 0.25 at frame 6 and 0.55 at frame 9.
    EXPECT_EQ("speed 3|step 1 at 6|step 2 at 9|stop 13", CallStatic("AnimatorScriptingTests.Driver", "Lines").text);
    if (ownBinder)
        DestroyAnimationBinder();
}
