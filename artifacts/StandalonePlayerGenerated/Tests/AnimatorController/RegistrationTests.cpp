// The calls of AnimatorOverrideController: typed from its list, exactly these
// are declared in "KavioEngine.dll" and each is registered by exactly one
// unit, and nothing else of the class (nor of RuntimeAnimatorController) is
// declared or registered; and a script setting and reading overrides of a
// controller the test makes.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
// Names are separated by spaces and get their class prefix in the test. A call added here also
// changes the count of 9 checked there.
const char* const kCalls = "Internal_CreateAnimationSet get_runtimeAnimatorController set_runtimeAnimatorController "
                           "Internal_GetClipByName Internal_SetClipByName Internal_GetClip Internal_SetClip "
                           "GetOriginalClips GetOverrideClips";

// A callback for ForEachScriptingBinding; the untyped last argument is the map from name to number
// of registrations that the test passes along.
void CountRegistered(const char* name, const void*, void* counts)
{
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. The
// "::" in the prefix keeps out classes whose names merely begin the same way.
bool OfTheClasses(const std::string& name)
{
    return name.rfind("KavioEngine.AnimatorOverrideController::", 0) == 0 ||
           name.rfind("KavioEngine.RuntimeAnimatorController::", 0) == 0;
}
} // namespace

TEST(AnimatorControllerRegistration, EveryCallIsDeclaredAndRegisteredOnceAndNothingElseOfTheClass)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    // The script returns an array of strings, which the call result holds as a plain object.
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    // Counts instead of a set, so that a call registered by two units shows up as 2.
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);

    std::set<std::string> expected;
    std::istringstream list(kCalls);
    for (std::string method; list >> method;)
        expected.insert("KavioEngine.AnimatorOverrideController::" + method);
    // A set drops repeats, so a name typed twice in the list would show here as a smaller count.
    EXPECT_EQ(9u, expected.size());
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        // Indexing the map adds a zero entry for a name that is not registered. That is why the
        // last loop skips counts of 0.
        EXPECT_EQ(1, registered[name]) << name;
    }
    // The reverse direction: without it, an extra declaration in either class would go unnoticed.
    for (const std::string& name : declared)
        if (OfTheClasses(name))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of the class";
    for (const auto& [name, count] : registered)
        if (count > 0 && OfTheClasses(name))
            EXPECT_TRUE(expected.count(name)) << name << " is registered but not a call of the class";
}

namespace
{
// Clips without curves are enough here, since the overrides are looked up by name or by clip and
// nothing is played.
AnimationClip* NamedClip(const char* name)
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return clip;
}

// The controller classes join the player's classes when it starts.
void RegisterControllers(DataFolderDescription&)
{
    RegisterAnimatorControllerClasses();
}
// The initializer exists for its side effect: it sets the hook before a test body asks for the
// started player. The comma expression only gives the constant a value.
const bool s_RegistersControllers = (SetDataFolderAddition(&RegisterControllers), true);
} // namespace

TEST(AnimatorOverrideControllerCalls, ScriptsSetAndReadOverridesByNameAndByClip)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    AnimatorController* base = static_cast<AnimatorController*>(
        Object::Produce(ClassID::AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    // Confirms that the object produced for this class id really is an AnimatorController, since
    // the static cast above checks nothing.
    ASSERT_NE(nullptr, dynamic_cast<AnimatorController*>(static_cast<Object*>(base)));
    base->Reset();
    AnimationClip* walk = NamedClip("Walk");
    // The base has Walk and Run; Sneak and Crawl are not in its list and are handed to the script
    // as the replacement clips.
    base->GetClipList() = {walk, NamedClip("Run")};
    const CallResult result =
        CallStatic("AnimatorControllerTests.Checks", "Overrides",
                   {Scripting::ScriptingWrapperFor(base), Scripting::ScriptingWrapperFor(walk),
                    Scripting::ScriptingWrapperFor(NamedClip("Sneak")), Scripting::ScriptingWrapperFor(NamedClip("Crawl"))});
    // Asserted before the text is read: a script method that was not found also leaves no text to
    // compare.
    ASSERT_TRUE(result.found) << result.exceptionType;
    ASSERT_FALSE(result.Threw()) << result.exceptionType << ": " << result.exceptionMessage;
    EXPECT_TRUE(result.isString);
    EXPECT_EQ("", result.text);
}
