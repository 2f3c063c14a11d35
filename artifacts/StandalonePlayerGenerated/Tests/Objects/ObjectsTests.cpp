// Object, Component and GameObject as scripts meet them, over the started
// player: copies of hierarchies, finding, tags, layers, components,
// activation, messages, destruction, scriptable objects, and the file and
// line of exception stack traces.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Mono/CloneObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/ScriptingMethodRegistry.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const char* const kChecks = "ObjectTests.Checks";

MonoObject* WrapperOf(Object* object)
{
    return Scripting::ScriptingWrapperFor(object);
}

// A null wrapper gives nullptr, so a script's null result can be compared directly with a native
// pointer. The cast to T is unchecked: the caller must name the object's real class.
template <class T> T* NativeOf(MonoObject* wrapper)
{
    return wrapper ? static_cast<T*>(static_cast<Object*>(Scripting::GetCachedPtrFromWrapper(wrapper))) : nullptr;
}

// The game object is made first and then moved by its transform under the parent's. Tests in this
// file destroy only the top of a tree built this way, not its children one by one.
Kavio::GameObject* MakeChild(const char* name, Kavio::GameObject& parent, const char* script = nullptr)
{
    Kavio::GameObject* child = MakeGameObject(name, script);
    child->QueryTransform()->SetParent(parent.QueryTransform());
    return child;
}

// The callers use the result without a null check, so ask only for game objects that were made
// with a script.
Behaviour* FirstScript(Kavio::GameObject& gameObject)
{
    return static_cast<Behaviour*>(gameObject.QueryComponentByClassID(int(ClassID::MonoBehaviour)));
}
} // namespace

TEST(ObjectCloning, ReferencesIntoTheHierarchyLandOnTheCopiesAndOthersKeepTheirTarget)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // The tree is A with children B and D, and C under B; Outside is a separate root. One
    // reference can thus point into the copied tree and another out of it.
    Kavio::GameObject* root = MakeGameObject("A");
    Kavio::GameObject* middle = MakeChild("B", *root);
    Kavio::GameObject* child = MakeChild("C", *middle);
    MakeChild("D", *root);
    Kavio::GameObject* outside = MakeGameObject("Outside");
    // A nonzero value on the source, so that the 0 expected of the copy further down cannot be the
    // source's flags carried over.
    root->SetHideFlags(1);

    // The script returns the copy of C, or null when the copied script's fields are wrong. The
    // rest of the copied tree is then reached from it through parent links, with no search by
    // name.
    const CallResult cloned =
        CallStatic(kChecks, "CloneHierarchy", {WrapperOf(root), WrapperOf(child), WrapperOf(outside)});
    ASSERT_FALSE(cloned.Threw()) << cloned.exceptionMessage;
    Kavio::GameObject* childCopy = NativeOf<Kavio::GameObject>(cloned.object);
    ASSERT_NE(childCopy, nullptr) << "the copied script's fields are not as expected";
    ASSERT_NE(childCopy, child);

    // The copy's child is under the copy's middle, which is under the copy's
    // root; the copy's root has no parent and is not a child of anything.
    Transform* middleCopy = childCopy->QueryTransform()->GetParent();
    ASSERT_NE(middleCopy, nullptr);
    EXPECT_NE(middleCopy, middle->QueryTransform());
    // Only the top of the copied tree gets "(Clone)" added; B and D keep their plain names.
    EXPECT_STREQ(middleCopy->GetName(), "B");
    Transform* rootCopy = middleCopy->GetParent();
    ASSERT_NE(rootCopy, nullptr);
    EXPECT_STREQ(rootCopy->GetName(), "A(Clone)");
    EXPECT_EQ(rootCopy->GetParent(), nullptr);
    // The order of the children is kept as well: B was attached to A before D, so the copy has B
    // at 0 and D at 1.
    ASSERT_EQ(rootCopy->GetChildCount(), 2);
    EXPECT_EQ(rootCopy->GetChildPtr(0), middleCopy);
    EXPECT_STREQ(rootCopy->GetChild(1).GetName(), "D");
    EXPECT_EQ(rootCopy->GetChild(1).GetParent(), rootCopy);
    EXPECT_EQ(rootCopy->GetGameObject().GetComponentCount(), root->GetComponentCount());
    // The source's B must still have just C. A copy of C attached to it, and not to the copied B,
    // would make this 2.
    EXPECT_EQ(middle->QueryTransform()->GetChildCount(), 1);
    // Copies come out with hide flags 0.
    EXPECT_EQ(rootCopy->GetGameObject().GetHideFlags(), 0);
    EXPECT_TRUE(rootCopy->GetGameObject().IsActive());

    const CallResult component = CallStatic(kChecks, "CloneComponent", {WrapperOf(root)});
    EXPECT_EQ(component.Int(), 0) << component.exceptionMessage;

    // The copy is a root of its own, so destroying A does not reach it and it has to go
    // separately.
    DestroyObjectChecked(&rootCopy->GetGameObject());
    DestroyObjectChecked(root);
    DestroyObjectChecked(outside);
}

// Regression: the hierarchy walk held raw pointers to the source objects it
// had still to copy, so a copied script's constructor that destroyed one of
// them (a sibling, or the game object being copied) left the walk on freed
// memory (ASan).
TEST(ObjectCloning, ACopiedScriptsConstructorMayDestroySourcesTheWalkHasNotReached)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(CallStatic(kChecks, "InstantiateWhileASourceGoes").Int(), 0);
}

TEST(ObjectCloning, AnAssetIsCopiedAloneWithItsData)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    TextAsset* asset =
        static_cast<TextAsset*>(Object::Produce(ClassID::TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(asset, nullptr);
    asset->SetName("Notes");
    asset->SetScript(std::string(700, 'n'));
    asset->SetHideFlags(4);
    // With nullptr in place of a result vector the call is used only for its count. It is taken
    // after the asset exists, so the copy alone should raise it by 1.
    const int objectsBefore = Object::FindObjectsOfType(int(ClassID::Object), nullptr, false);

    Object* copy = CloneObject(*asset);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, asset);
    EXPECT_EQ(Object::FindObjectsOfType(int(ClassID::Object), nullptr, false), objectsBefore + 1);
    EXPECT_EQ(copy->GetClassID(), int(ClassID::TextAsset));
    EXPECT_STREQ(copy->GetName(), "Notes(Clone)");
    EXPECT_EQ(static_cast<TextAsset*>(copy)->GetScript(), std::string(700, 'n'));
    EXPECT_EQ(copy->GetHideFlags(), 0);
    DestroyObjectChecked(copy);
    DestroyObjectChecked(asset);
}

TEST(ObjectBindings, FindWalksEveryGameObjectOfTheFirstNameUntilThePathMatches)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Two roots share the name B and only the second has a C. A search that stopped at the first B
    // would answer null for "B/C".
    Kavio::GameObject* firstB = MakeGameObject("B");
    Kavio::GameObject* secondB = MakeGameObject("B");
    Kavio::GameObject* c = MakeChild("C", *secondB);

    EXPECT_EQ(NativeOf<Kavio::GameObject>(CallStatic(kChecks, "Find", {"B/C"}).object), c);
    // Neither B has a D, so the walk must run out and give null, not a B that matched just the
    // first part of the path.
    EXPECT_EQ(CallStatic(kChecks, "Find", {"B/D"}).object, nullptr);
    EXPECT_EQ(NativeOf<Kavio::GameObject>(CallStatic(kChecks, "Find", {"C"}).object), c);

    EXPECT_EQ(CallStatic(kChecks, "FindWithTag", {"NoSuchTag"}).text, "Tag: NoSuchTag is not defined!");
    DestroyObjectChecked(firstB);
    DestroyObjectChecked(secondB);
}

TEST(ObjectBindings, ComponentsTagsLayersActivationAndImmediateDestruction)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // The recorder covers the whole call, because both refusals below are seen in the log while
    // the script's own result stays 0.
    ScopedLogRecorder log;
    const CallResult result = CallStatic(kChecks, "ComponentsTagsLayers");
    EXPECT_EQ(result.Int(), 0) << result.exceptionType << " " << result.exceptionMessage;
    EXPECT_TRUE(log.Contains("Can't add component because class 'NoSuchComponentClass' doesn't exist!"));
    EXPECT_TRUE(log.Contains("Can't destroy Transform component of 'Made'. If you want to destroy the game object, "
                             "please call 'Destroy' on the game object instead. Destroying the transform component is "
                             "not allowed."));
}

TEST(ObjectBindings, AScriptBringsItsRequiredComponentsAndAMultipleOneIsRefused)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    const CallResult result = CallStatic(kChecks, "RequiredAndSingleComponents");
    EXPECT_EQ(result.Int(), 0) << result.exceptionType << " " << result.exceptionMessage;
    EXPECT_TRUE(log.Contains("Can't add 'Single' to Needing because a 'Single' is already added to the game object!"));
}

TEST(ObjectBindings, ComponentWithoutGameObjectRaisesNotAttached)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Object::Produce makes the Transform alone, with no game object around it, which is the state
    // the check needs. It is therefore destroyed by itself at the end.
    Object* detached = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(detached, nullptr);
    const CallResult result = CallStatic(kChecks, "Detached", {WrapperOf(detached)});
    EXPECT_EQ(result.Int(), 0) << result.exceptionType << " " << result.exceptionMessage;
    DestroyObjectChecked(detached);
}

TEST(ObjectBindings, AComponentsTransformIsKeptOnlyWhileBothExist)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult result = CallStatic(kChecks, "TransformsOfComponentsThatGo");
    EXPECT_EQ(result.Int(), 0) << result.exceptionType << " " << result.exceptionMessage;
}

TEST(ObjectBindings, MessagesReachScriptsOfActiveGameObjectsDownUpAndAtOnce)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Both levels carry the same receiver script, so there is one to answer whether a message goes
    // down to Child or up to Parent.
    Kavio::GameObject* parent = MakeGameObject("Parent", "ObjectTests.Receiver");
    Kavio::GameObject* child = MakeChild("Child", *parent, "ObjectTests.Receiver");
    const CallResult result = CallStatic(kChecks, "Messages", {WrapperOf(parent), WrapperOf(child)});
    EXPECT_EQ(result.Int(), 0) << result.exceptionMessage;
    EXPECT_EQ(CallStatic(kChecks, "SendMessageToADestroyer").Int(), 0);
    DestroyObjectChecked(parent);
}

TEST(ObjectBindings, DestroySwitchesBehavioursOffAtOnceAndDestroysOnTheNextPass)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* now = MakeGameObject("Now", "ObjectTests.Receiver");
    Kavio::GameObject* child = MakeChild("Child", *now, "ObjectTests.Receiver");
    Kavio::GameObject* grandchild = MakeChild("Grandchild", *child, "ObjectTests.Receiver");
    // The IDs are saved while the objects live. After the frames below the pointers may dangle, so
    // lookups by ID decide what still exists.
    const int nowID = now->GetInstanceID();
    CallStatic(kChecks, "Destroy", {WrapperOf(now), 0.0f});
    // A delay of 0 does not destroy inside the call: the object can still be found by its ID until
    // a frame has run.
    ASSERT_EQ(Object::FindByInstanceID(nowID), now);
    EXPECT_FALSE(FirstScript(*now)->GetEnabled());
    EXPECT_FALSE(FirstScript(*child)->GetEnabled());
    // The switch-off goes one level down: the scripts of Now and its child are off at once, while
    // the grandchild's is still enabled at this point.
    EXPECT_TRUE(FirstScript(*grandchild)->GetEnabled());

    Kavio::GameObject* later = MakeGameObject("Later", "ObjectTests.Receiver");
    // The wrapper is fetched now because it is used again at the end, when the native object is
    // gone and could no longer be asked for one.
    MonoObject* laterWrapper = WrapperOf(later);
    const int laterID = later->GetInstanceID();
    CallStatic(kChecks, "Destroy", {laterWrapper, 2.5f});
    EXPECT_TRUE(FirstScript(*later)->GetEnabled());

    // One frame of 0.1 s is enough for the object with delay 0; Later still has 2.4 s to go.
    RunFrames(1, 0.1);
    EXPECT_EQ(Object::FindByInstanceID(nowID), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(laterID), later);
    // 8 frames of 0.25 s add 2 s, which makes 2.1 s since the call, still short of 2.5.
    RunFrames(8, 0.25);
    EXPECT_EQ(Object::FindByInstanceID(laterID), later);
    // Another 2 s brings the total to 4.1 s, past the delay of 2.5, so the object must be gone.
    RunFrames(8, 0.25);
    EXPECT_EQ(Object::FindByInstanceID(laterID), nullptr);
    EXPECT_TRUE(CallStatic(kChecks, "IsNull", {laterWrapper}).Bool());
}

// Regression: Destroy held the object and each game object's behaviours by
// pointer while OnDisable ran, so a script destroying itself or its game
// object there left the switch-off and the delayed destruction on freed
// memory (ASan).
TEST(ObjectBindings, DestroySurvivesAnOnDisableThatDestroysAtOnce)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(CallStatic(kChecks, "DestroyWhileSwitchingOff").Int(), 0);
    // Runs the pass that carries out delayed destruction, so that it too meets the objects already
    // destroyed inside OnDisable.
    RunFrames(1, 0.1);
}

TEST(ObjectBindings, FindObjectsOfTypeKeepsSwitchedOffComponentsOfActiveGameObjectsOnly)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    Kavio::GameObject* on = MakeGameObject("On", "ObjectTests.Receiver");
    Kavio::GameObject* off = MakeGameObject("Off", "ObjectTests.Receiver");
    // Two ways of being off: On stays active with its script disabled, while Off is an inactive
    // game object whose script was left alone. Just the first should be found.
    FirstScript(*on)->SetEnabled(false);
    off->SetActive(false);
    EXPECT_EQ(CallStatic(kChecks, "FindByType", {WrapperOf(on), WrapperOf(off)}).Int(), 0);
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: Invalid Type"));
    EXPECT_TRUE(
        log.Contains("FindAllObjectsOfType: The type has to be derived from KavioEngine.Object. Type is String."));
    DestroyObjectChecked(on);
    DestroyObjectChecked(off);
}

TEST(ScriptingUtilities, ScriptableObjectsByTypeByNameAndByNew)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    // Script objects are counted under the MonoBehaviour class ID, so taking the count again after
    // the call shows a native object left over from a refused creation.
    const int scriptObjectsBefore = Object::FindObjectsOfType(int(ClassID::MonoBehaviour), nullptr, false);
    const CallResult result = CallStatic(kChecks, "ScriptableObjects");
    EXPECT_EQ(result.Int(), 0) << result.exceptionMessage;
    // Nothing stays behind, also of a type that cannot be a script object.
    EXPECT_EQ(Object::FindObjectsOfType(int(ClassID::MonoBehaviour), nullptr, false), scriptObjectsBefore);
    EXPECT_TRUE(
        log.Contains("Instance of NoSuchScript couldn't be created because there is no script with that name."));
    EXPECT_TRUE(log.Contains("Instance of NotAScriptableObject couldn't be created. The the script class needs to "
                             "derive from ScriptableObject."));
    EXPECT_TRUE(log.Contains("ObjectTests.Note must be instantiated using the ScriptableObject.CreateInstance method "
                             "instead of new Note."));
}

TEST(ScriptingUtilities, ExceptionInfoWithoutAnAtGroupHasLineMinusOne)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult caught = CallStatic(kChecks, "Caught");
    ASSERT_NE(caught.object, nullptr);
    Scripting::ScriptingExceptionInfo info;
    Scripting::ExtractExceptionInfo(caught.object, info);
    EXPECT_EQ(info.message, "InvalidOperationException: thrown on purpose");
    EXPECT_NE(info.stackTrace.find("ObjectTests.Checks.Caught"), std::string::npos) << info.stackTrace;
    // The trace does name the method, but without an "(at file:line)" group there is nothing to
    // take a line from. That is marked by -1, not by 0.
    EXPECT_EQ(info.line, -1);
    EXPECT_EQ(info.file, "");

    ScopedLogRecorder log;
    Scripting::LogException(caught.object, 0, "While testing: ");
    EXPECT_TRUE(log.Contains("While testing: InvalidOperationException: thrown on purpose"));
}

TEST(ScriptingUtilities, ManagedClassesMapToTheirNativeClassIDs)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    auto classOf = [](const CallResult& type)
    {
        return GetMonoManager().GetScriptingTypeRegistry().GetClassFromSystemType(
            reinterpret_cast<MonoReflectionType*>(type.object));
    };
    // A script class may share its name with an engine class. The answer must follow what the
    // class derives from and not its name, so this one is a MonoBehaviour and not a Camera.
    EXPECT_EQ(Scripting::ManagedClassToClassID(classOf(CallStatic(kChecks, "ScriptNamedCamera"))),
              int(ClassID::MonoBehaviour));
    EXPECT_EQ(Scripting::ManagedClassToClassID(classOf(CallStatic(kChecks, "EngineType", {"Camera"}))),
              int(ClassID::Camera));
    EXPECT_EQ(Scripting::ManagedClassToClassID(classOf(CallStatic(kChecks, "EngineType", {"ScriptableObject"}))),
              int(ClassID::MonoBehaviour));
    EXPECT_EQ(Scripting::ManagedClassToClassID(classOf(CallStatic(kChecks, "EngineType", {"Object"}))),
              int(ClassID::Object));
    // An engine class with no native counterpart gives -1, which must not be used as a class ID.
    EXPECT_EQ(Scripting::ManagedClassToClassID(classOf(CallStatic(kChecks, "EngineType", {"KavioException"}))), -1);
}

// Hand-typed traces, the bad ones included: nothing is read beyond the text.
TEST(ScriptingUtilities, FileAndLineOfStackTraceGroups)
{
    struct Case
    {
        const char* trace;
        const char* basePath;
        const char* file;
        int line;
    };
    // With 100000 characters the path has to come back at its full length, which a small buffer of
    // fixed size could not hold.
    const std::string longPath(100000, 'p');
    const std::string longTrace = "Game.Update () (at " + longPath + ".cs:12)\n";
    const Case cases[] = {
        {"Game.Update () (at Assets/Game.cs:12)\n", "", "Assets/Game.cs", 12},
        {"A () (at Assets\\Sub\\A.cs:3)\nB () (at Assets/B.cs:4)\n", "", "Assets/Sub/A.cs", 3},
        // An absolute file outside the project gives way to the next relative one.
        {"A () (at /engine/A.cs:3)\nB () (at /engine/B.cs:4)\nC () (at Assets/C.cs:5)\n", "/game", "Assets/C.cs", 5},
        {"A () (at /game/A.cs:3)\nC () (at Assets/C.cs:5)\n", "/game", "/game/A.cs", 3},
        {"A () (at /engine/A.cs:3)\n", "/game", "/engine/A.cs", 3},
        {"A () (at C:/engine/A.cs:3)\nB () (at Assets/B.cs:9)\n", "/game", "Assets/B.cs", 9},
        // No closing parenthesis, nothing after the colon, no colon, no group.
        {"A () (at Assets/A.cs:77", "", "Assets/A.cs", 77},
        {"A () (at Assets/A.cs:", "", "", -1},
        {"A () (at Assets/A.cs)\nB () (at Assets/B.cs:2)", "", "Assets/B.cs", 2},
        {"A () (at ", "", "", -1},
        {"at Game.Update () [0x00000] in <filename unknown>:0\n", "", "", -1},
        {"", "", "", -1},
        // A line number too large for an int is no line.
        {"A () (at Assets/A.cs:99999999999999999999)\nB () (at Assets/B.cs:2147483647)", "", "Assets/B.cs", INT_MAX},
    };
    for (const Case& c : cases)
    {
        // Both outputs start with values that no row expects, so a row without a usable group
        // shows that they were really overwritten.
        std::string file = "stale";
        int line = 42;
        Scripting::FindFileAndLineInStackTrace(c.trace, c.basePath, file, line);
        EXPECT_EQ(file, c.file) << c.trace;
        EXPECT_EQ(line, c.line) << c.trace;
    }
    std::string file;
    int line = 0;
    EXPECT_TRUE(Scripting::FindFileAndLineInStackTrace(longTrace, "", file, line));
    EXPECT_EQ(file, longPath + ".cs");
    EXPECT_EQ(line, 12);
}

TEST(ScriptingUtilities, RuntimeWrappersAnswerForClassesMethodsAndObjects)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult caught = CallStatic(kChecks, "Caught");
    MonoClass* exceptionClass = Scripting::GetClassOfObject(caught.object);
    EXPECT_STREQ(Scripting::GetClassName(exceptionClass), "InvalidOperationException");
    EXPECT_STREQ(Scripting::GetClassNamespace(exceptionClass), "System");
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetParentClass(exceptionClass)), "SystemException");
    // The relation is tested in both directions, since a comparison that ignored the order would
    // pass the first line alone.
    EXPECT_TRUE(Scripting::IsSubclassOf(exceptionClass, Scripting::GetParentClass(exceptionClass)));
    EXPECT_FALSE(Scripting::IsSubclassOf(Scripting::GetParentClass(exceptionClass), exceptionClass));
    EXPECT_FALSE(Scripting::IsEnum(exceptionClass));

    MonoClass* note = Scripting::GetClassFromReflectionType(
        reinterpret_cast<MonoReflectionType*>(CallStatic(kChecks, "EngineType", {"ScriptableObject"}).object));
    EXPECT_STREQ(Scripting::GetClassImageName(note), "KavioEngine");
    EXPECT_EQ(Scripting::GetClassOfObject(Scripting::NewObject(note)), note);

    // System.Exception's own ToString, found among its methods and called
    // through the override the exception's class runs.
    std::vector<ScriptingMethod*> methods;
    // InvalidOperationException and System.Exception live in the same core library image, so the
    // image of the caught object's class serves to look up the base class by name.
    Scripting::CollectClassMethods(
        KAVIO_RUNTIME.mono_class_from_name(
            KAVIO_RUNTIME.mono_class_get_image(Scripting::GetClassOfObject(caught.object)), "System", "Exception"),
        methods);
    // The checks sit inside the loop and would be skipped silently if no method matched; the flag
    // turns that into a failure.
    bool foundToString = false;
    for (ScriptingMethod* method : methods)
        if (std::string(Scripting::GetMethodName(method)) == "ToString" &&
            Scripting::GetMethodParameterCount(method) == 0)
        {
            foundToString = true;
            EXPECT_STREQ(Scripting::GetClassName(Scripting::GetMethodReturnClass(method)), "String");
            EXPECT_EQ(Scripting::GetMethodFirstParameterClass(method), nullptr);
            ScriptingMethod* override = Scripting::GetVirtualMethod(caught.object, method);
            ASSERT_NE(override, nullptr);
            // Starts as null and is filled in if the managed call throws, so it must still be null
            // afterwards.
            MonoObject* exception = nullptr;
            std::string text;
            Scripting::StringToStdStringOut(
                reinterpret_cast<MonoString*>(Scripting::InvokeMethod(override, caught.object, nullptr, &exception)),
                text);
            EXPECT_EQ(exception, nullptr);
            EXPECT_NE(text.find("thrown on purpose"), std::string::npos);
        }
    EXPECT_TRUE(foundToString);
}
