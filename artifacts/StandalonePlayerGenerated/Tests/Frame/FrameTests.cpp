// The binding frame as scripts meet it, over the started player: wrappers
// and receivers, strings, arrays and their fillers, objects made by managed
// constructors, pointer wrappers, the shared stub bodies, Gradient's calls,
// and the registration of every internal call the engine assembly declares.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;
using Kavio::GameObject;

namespace
{
// Strings that reached Take, in call order. The vector outlives a single test, so a test that
// reads it by index has to clear it first.
std::vector<std::string> s_Taken;

MonoObject* WrapperOf(int instanceID)
{
    return Scripting::ScriptingWrapperFor(Object::FindByInstanceID(instanceID));
}

void DestroyNow(MonoObject* target)
{
    // The lookup result is tested before use, so a target that resolves to no engine object
    // destroys nothing.
    if (Object* object = Scripting::GetObjectArgument<Object>(target))
        DestroyObjectChecked(object);
}

MonoString* NameOfGameObject(MonoObject* self)
{
    // Scripts that call through a dead, foreign or null receiver are expected to see a
    // NullReferenceException. The null return here only keeps GetName from running on a missing
    // object.
    GameObject* gameObject = Scripting::GetReceiver<GameObject>(self);
    if (!gameObject)
        return nullptr;
    return Scripting::StdStringToManaged(gameObject->GetName());
}

void Take(MonoString* text)
{
    // A null string is stored as an empty one, so s_Taken cannot tell the two apart.
    s_Taken.push_back(Scripting::ToStdString(text));
}

MonoString* Untranslatable()
{
    // 0xC3 opens a two-byte UTF-8 sequence and the second byte is absent, so the text cannot be
    // converted. The managed check expects an empty string for it, not null.
    return Scripting::StdStringToManaged("caf\xC3"); // cut inside a character
}

MonoArray* NoObjects()
{
    return Scripting::WrapperArrayFromObjects({}, int(ClassID::Object));
}

MonoArray* NoStrings()
{
    return Scripting::StringVectorToArray({});
}

MonoArray* NoVectors()
{
    // The count is 5 although the source is null, so the null pointer alone has to lead to the
    // empty array. If the count were trusted, 60 bytes would be read from address zero.
    return Scripting::StridedToVector3Array(nullptr, 5, 12);
}

MonoArray* ObjectsOf(int first, int second)
{
    // The length has to match the three ids passed to the filler, which writes into this existing
    // array and does not make one.
    MonoArray* array = Scripting::NewArray(Scripting::ClassForClassID(int(ClassID::Object)), 3);
    // Id 0 names no object, so the middle slot tests an empty element between two live ones.
    Scripting::FillArrayFromInstanceIDs(array, {first, 0, second});
    return array;
}

MonoArray* Texts()
{
    // The empty string in the middle has to keep its place, and the last text ends in a complete
    // two-byte character, unlike the one in Untranslatable.
    return Scripting::StringVectorToArray({"one", "", "caf\xC3\xA9"});
}

// Source for both strided readers. A stride of 24 bytes is six floats, so two elements start at
// indices 0 and 6: (1, 2, 3) and (7, 8, 9) as Vector3, (1, 2) and (7, 8) as Vector2. A reader that
// ignored the stride would give (4, 5, 6) or (3, 4) as the second element.
const float kVectorData[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

MonoArray* EverySecondVector()
{
    return Scripting::StridedToVector3Array(kVectorData, 2, 24);
}

MonoArray* Vectors2()
{
    return Scripting::StridedToVector2Array(kVectorData, 2, 24);
}

// FrameTests.Record's "value" field.
MonoClass* RecordClass()
{
    MonoImage* image = GetMonoManager().GetAssemblyImage(MonoManager::kFirstGameAssembly);
    return KAVIO_RUNTIME.mono_class_from_name(image, "FrameTests", "Record");
}
// Address of the field inside a live Record, used for both reading and writing. It is a raw
// pointer into a managed object, so it is used at once and not kept.
int* RecordValue(MonoObject* instance)
{
    MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(RecordClass(), "value");
    // The offset Mono reports for an instance field already counts the object header, so it is
    // added to the object pointer itself.
    return reinterpret_cast<int*>(reinterpret_cast<char*>(instance) + KAVIO_RUNTIME.mono_field_get_offset(field));
}

MonoArray* Records()
{
    // The callback runs once per element with that element's Record instance, and only has to copy
    // the value across: 10, 20 and 30 end up in three separate objects.
    return Scripting::ClassArrayFromVector<int>({10, 20, 30}, RecordClass(),
                                                [](const int& value, MonoObject* instance) { *RecordValue(instance) = value; });
}

int SumRecords(MonoArray* records)
{
    std::vector<int> values;
    // The reverse of Records: 10, 20, 30 come back as 60. When the conversion reports failure,
    // whatever is in the vector is ignored and -1 is returned; a null element also has to reach
    // the script as a NullReferenceException.
    if (!Scripting::ArrayToVectorConverted<int>(records, values,
                                                [](MonoObject* instance, int& value) { value = *RecordValue(instance); }))
        return -1;
    int sum = 0;
    for (int value : values)
        sum += value;
    return sum;
}

void CreateFor(MonoObject* wrapper)
{
    // The managed object exists first here: its constructor passes itself in and the engine object
    // is made to fit it, the opposite direction to ScriptingWrapperFor.
    Scripting::CreateObjectForWrapper(wrapper, int(ClassID::TextAsset));
}

// The constant exists only so that its initializer runs during static initialization, before the
// test environment starts the host and scripts can call any of these names.
const bool s_Calls = [] {
    // Each key is the full managed class name, two colons and the method, and has to match the C#
    // declaration exactly. Some stub bodies stand behind several names with different return
    // types: ReturnNull answers for NullObject and ZeroInt, ReturnZeroFloat for ZeroFloat and
    // ZeroDouble. A change to such a body therefore affects both widths.
    const std::pair<const char*, const void*> calls[] = {
        {"FrameTests.Native::WrapperOf", reinterpret_cast<const void*>(&WrapperOf)},
        {"FrameTests.Native::DestroyNow", reinterpret_cast<const void*>(&DestroyNow)},
        {"FrameTests.Native::NameOfGameObject", reinterpret_cast<const void*>(&NameOfGameObject)},
        {"FrameTests.Native::Take", reinterpret_cast<const void*>(&Take)},
        {"FrameTests.Native::Untranslatable", reinterpret_cast<const void*>(&Untranslatable)},
        {"FrameTests.Native::NoObjects", reinterpret_cast<const void*>(&NoObjects)},
        {"FrameTests.Native::NoStrings", reinterpret_cast<const void*>(&NoStrings)},
        {"FrameTests.Native::NoVectors", reinterpret_cast<const void*>(&NoVectors)},
        {"FrameTests.Native::ObjectsOf", reinterpret_cast<const void*>(&ObjectsOf)},
        {"FrameTests.Native::Texts", reinterpret_cast<const void*>(&Texts)},
        {"FrameTests.Native::EverySecondVector", reinterpret_cast<const void*>(&EverySecondVector)},
        {"FrameTests.Native::Vectors2", reinterpret_cast<const void*>(&Vectors2)},
        {"FrameTests.Native::Records", reinterpret_cast<const void*>(&Records)},
        {"FrameTests.Native::SumRecords", reinterpret_cast<const void*>(&SumRecords)},
        {"FrameTests.Native::CreateFor", reinterpret_cast<const void*>(&CreateFor)},
        {"FrameTests.Native::Nothing", reinterpret_cast<const void*>(&Scripting::EmptyFunction)},
        {"FrameTests.Native::NullObject", reinterpret_cast<const void*>(&Scripting::ReturnNull)},
        {"FrameTests.Native::ZeroInt", reinterpret_cast<const void*>(&Scripting::ReturnNull)},
        {"FrameTests.Native::False", reinterpret_cast<const void*>(&Scripting::ReturnFalse)},
        {"FrameTests.Native::True", reinterpret_cast<const void*>(&Scripting::ReturnTrue)},
        {"FrameTests.Native::ZeroFloat", reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat)},
        {"FrameTests.Native::ZeroDouble", reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat)},
        {"FrameTests.Native::ZeroLong", reinterpret_cast<const void*>(&Scripting::ReturnZeroInt64)},
    };
    for (const auto& [name, function] : calls)
        AddInternalCallRegistration(name, function);
    return true;
}();

class BindingFrameTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test calls into a host that
    // did not start; the start error is shown instead.
    void SetUp() override { ASSERT_TRUE(IsStarted()) << StartError(); }
    void TearDown() override
    {
        // Ids are kept, not pointers, because a script may have destroyed the object during the
        // test. Its id then finds nothing and is passed over, where a kept pointer would dangle.
        // The cast holds because Make is the only place that adds ids, and it adds only those of
        // game objects.
        for (int id : m_Made)
            if (Object* object = Object::FindByInstanceID(id))
                DestroyGameObjectHierarchy(*static_cast<GameObject*>(object));
    }
    GameObject* Make(const char* name, const char* script = nullptr)
    {
        GameObject* gameObject = MakeGameObject(name, script);
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    std::vector<int> m_Made;
};

void ExpectNullReference(const CallResult& result)
{
    // The empty message is part of the check: it tells a failed receiver lookup from the other
    // null references in these tests, which carry "(null)" for a null array element and "GetRef"
    // for a cleaned-up Gradient.
    EXPECT_EQ(result.exceptionType, "System.NullReferenceException");
    EXPECT_EQ(result.exceptionMessage, "");
}
} // namespace

TEST_F(BindingFrameTest, HostCallsStaticMethodsWithSimpleArgumentsAndRunsFrames)
{
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Add", {2, 40}).Int(), 42);
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Half", {3}).Float(), 1.5f);
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Twice", {1.25}).number, 2.5);
    // 1LL << 40 does not fit in 32 bits. If the argument or the result were cut to an int, the
    // answer would be 1.
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Wide", {1LL << 40}).integer, (1LL << 40) + 1);
    EXPECT_TRUE(CallStatic("FrameTests.HostCalls", "Not", {false}).Bool());
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Echo", {"abc"}).text, "abc!");
    // A null argument has to arrive as null and not as an empty string, which Echo would turn into
    // "!".
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Echo", {nullptr}).text, "<null>");
    const CallResult thrown = CallStatic("FrameTests.HostCalls", "Throw", {"bad"});
    EXPECT_EQ(thrown.exceptionType, "System.InvalidOperationException");
    EXPECT_EQ(thrown.exceptionMessage, "bad");
    // A missing method or class is reported through the found flag, not as a managed exception.
    EXPECT_FALSE(CallStatic("FrameTests.HostCalls", "Absent").found);
    EXPECT_FALSE(CallStatic("FrameTests.Nowhere", "Add", {1, 2}).found);

    Make("Counted", "FrameTests.Counter");
    // The count is compared with its value before the frames, so updates counted earlier do not
    // matter.
    const int before = CallStatic("FrameTests.HostCalls", "Updates").Int();
    const double clock = ClockNow();
    RunFrames(3);
    EXPECT_EQ(CallStatic("FrameTests.HostCalls", "Updates").Int(), before + 3);
    // Three frames move the clock by 0.3, or 0.1 each. That sum is not exact in binary, hence the
    // comparison that allows a few units of rounding.
    EXPECT_DOUBLE_EQ(ClockNow(), clock + 0.3);
}

TEST_F(BindingFrameTest, OneObjectHasOneWrapperAndAScriptBehaviourWithoutOneGetsNull)
{
    GameObject* gameObject = Make("Twice");
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(gameObject);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(Scripting::ScriptingWrapperFor(gameObject), wrapper);
    EXPECT_EQ(Scripting::GetInstanceIDFromWrapper(wrapper), gameObject->GetInstanceID());
    EXPECT_EQ(Scripting::GetCachedPtrFromWrapper(wrapper), static_cast<Object*>(gameObject));
    EXPECT_TRUE(CallStatic("FrameTests.FrameChecks", "SameWrapperTwice", {gameObject->GetInstanceID()}).Bool());

    // A wrapper joined later does not replace the one in effect.
    MonoObject* other = Scripting::InstantiateWrapperForClassID(int(ClassID::GameObject));
    // Joining returns the wrapper already in effect, not the one offered. The rejected wrapper
    // keeps id 0, so it never points at the object.
    EXPECT_EQ(Scripting::ConnectScriptingWrapper(gameObject, other), wrapper);
    EXPECT_EQ(Scripting::GetInstanceIDFromWrapper(other), 0);

    // Produced without a script, so there is no managed class to make a wrapper from. Asking must
    // give null and leave the behaviour without a wrapper.
    Object* behaviour = Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(Scripting::ScriptingWrapperFor(behaviour), nullptr);
    EXPECT_TRUE(CallStatic("FrameTests.FrameChecks", "IsNullWrapper", {behaviour->GetInstanceID()}).Bool());
    EXPECT_EQ(behaviour->GetScriptingWrapper(), nullptr);
    // Destroyed by hand because it did not come from Make, whose clean-up treats every id as a
    // game object's.
    DestroyObjectChecked(behaviour);
}

TEST_F(BindingFrameTest, ThreadsAskingForTheFirstWrapperAtOnceEndUpWithOne)
{
    GameObject* gameObject = Make("Raced");
    constexpr int kThreads = 4;
    MonoObject* seen[kThreads] = {};
    MonoDomain* domain = KAVIO_RUNTIME.mono_domain_get();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&, i]
            {
                // Mono requires a native thread to be attached to the domain before it touches
                // managed objects, and the matching detach comes before the thread ends. Each
                // thread writes only its own slot of seen, so no lock is needed.
                Scripting::AttachCurrentThreadCounted(domain);
                seen[i] = Scripting::ScriptingWrapperFor(gameObject);
                Scripting::DetachCurrentThreadCounted();
            });
    // The joins make the writes to seen visible here and ensure that no thread is still asking for
    // a wrapper.
    for (std::thread& thread : threads)
        thread.join();
    MonoObject* inEffect = static_cast<MonoObject*>(gameObject->GetScriptingWrapper());
    ASSERT_NE(inEffect, nullptr);
    // A thread that lost the race must return the winner's wrapper, not one it made itself.
    // Otherwise two managed objects would stand for one engine object.
    for (MonoObject* wrapper : seen)
        EXPECT_EQ(wrapper, inEffect);
}

TEST_F(BindingFrameTest, DeadOrForeignWrappersRaiseANullReferenceWithAnEmptyMessage)
{
    // Destroyed while the script holds its wrapper: the id stays, the
    // receiver lookup misses.
    GameObject* doomed = Make("Doomed");
    ExpectNullReference(CallStatic("FrameTests.FrameChecks", "UseAfterDestroy", {doomed->GetInstanceID()}));

    // Without a cached pointer the id is looked up and must name the class:
    // a game object's id resolves, its Transform's id does not.
    GameObject* gameObject = Make("Forged");
    // This wrapper gets only an id, never a cached pointer, so NameOf can succeed only through the
    // id lookup.
    MonoObject* byID = Scripting::InstantiateWrapperForClassID(int(ClassID::GameObject));
    Scripting::SetInstanceIDOfWrapper(byID, gameObject->GetInstanceID());
    EXPECT_EQ(CallStatic("FrameTests.FrameChecks", "NameOf", {byID}).text, "Forged");
    EXPECT_EQ(Scripting::GetCachedPtrFromWrapper(byID), nullptr) << "the lookup never writes the cached pointer";
    MonoObject* foreign = Scripting::InstantiateWrapperForClassID(int(ClassID::GameObject));
    Scripting::SetInstanceIDOfWrapper(foreign, gameObject->GetComponentAtIndex(0).GetInstanceID());
    ExpectNullReference(CallStatic("FrameTests.FrameChecks", "NameOf", {foreign}));
    ExpectNullReference(CallStatic("FrameTests.FrameChecks", "NameOf", {nullptr}));
}

TEST_F(BindingFrameTest, StringsArriveExactlyAndNeverComeBackNull)
{
    s_Taken.clear();
    // Lengths 256 and 257 lie on either side of a round size, where a converter that works through
    // a fixed buffer would cut or drop a character.
    CallStatic("FrameTests.FrameChecks", "TakeRepeated", {int('a'), 256});
    CallStatic("FrameTests.FrameChecks", "TakeRepeated", {int('b'), 257});
    CallStatic("FrameTests.FrameChecks", "TakeNonAscii");
    CallStatic("FrameTests.FrameChecks", "TakeNull");
    CallStatic("FrameTests.FrameChecks", "TakeText", {""});
    // Fatal, because the checks below index five elements.
    ASSERT_EQ(s_Taken.size(), 5u);
    EXPECT_EQ(s_Taken[0], std::string(256, 'a'));
    EXPECT_EQ(s_Taken[1], std::string(257, 'b'));
    // Characters of two, three and four UTF-8 bytes. The last is a surrogate pair in a managed
    // string, so converting each UTF-16 unit alone would spoil it.
    EXPECT_EQ(s_Taken[2], "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(s_Taken[3], "");
    EXPECT_EQ(s_Taken[4], "");
    EXPECT_TRUE(CallStatic("FrameTests.FrameChecks", "UntranslatableIsEmpty").Bool());
}

TEST_F(BindingFrameTest, ArraysAreFilledInPlaceAndAnEmptyResultIsAnEmptyArray)
{
    // The 32-bit design's 16-byte header: on this 64-bit runtime two 8-byte
    // object header words, the bounds pointer and a pointer-sized length.
    EXPECT_EQ(GetScriptingLayout().arrayLengthOffset, 24);
    // Two header words end at byte 16, the bounds pointer at 24 and the length at 32, where the
    // elements begin. Native code that fills arrays in place depends on these offsets.
    EXPECT_EQ(GetScriptingLayout().arrayDataOffset, 32);

    EXPECT_TRUE(CallStatic("FrameTests.FrameChecks", "EmptyResultsAreEmptyArrays").Bool());
    GameObject* first = Make("First");
    GameObject* second = Make("Second");
    EXPECT_TRUE(CallStatic("FrameTests.FrameChecks", "ObjectsFromIds", {first->GetInstanceID(), second->GetInstanceID()}).Bool());
    EXPECT_TRUE(CallStatic("FrameTests.FrameChecks", "TextsArrive").Bool());
    EXPECT_TRUE(CallStatic("FrameTests.FrameChecks", "StridedVectors").Bool());
    EXPECT_TRUE(CallStatic("FrameTests.FrameChecks", "RecordsCross").Bool());
    const CallResult nullElement = CallStatic("FrameTests.FrameChecks", "SumWithNullElement");
    EXPECT_EQ(nullElement.exceptionType, "System.NullReferenceException");
    EXPECT_EQ(nullElement.exceptionMessage, "(null)");
}

TEST_F(BindingFrameTest, AManagedConstructorMakesItsEngineObject)
{
    const CallResult made = CallStatic("FrameTests.FrameChecks", "ConstructorMakesTheObject");
    EXPECT_TRUE(made.Bool()) << made.exceptionType << " " << made.exceptionMessage;
    ExpectNullReference(CallStatic("FrameTests.FrameChecks", "MadeThenDestroyed"));
}

TEST_F(BindingFrameTest, SharedStubBodiesAnswerZerosOfTheirWidthAndDoNothing)
{
    const CallResult stubs = CallStatic("FrameTests.FrameChecks", "StubsAnswerZeros");
    EXPECT_TRUE(stubs.Bool()) << stubs.exceptionType;
    const CallResult engine = CallStatic("FrameTests.StubChecks", "NothingToDo");
    EXPECT_TRUE(engine.Bool()) << engine.exceptionType << " " << engine.exceptionMessage;
    // Abstract classes produce nothing.
    for (ClassID abstract : {ClassID::Renderer, ClassID::Behaviour, ClassID::GameManager, ClassID::Texture})
        EXPECT_EQ(Object::Produce(abstract, 0, kMemBaseObject, kCreateObjectDefault), nullptr) << int(abstract);
}

TEST_F(BindingFrameTest, GradientKeysLimitsAndEvaluation)
{
    for (const char* check : {"NewGradientIsWhiteFromZeroToOne", "EightColorKeysAreTaken", "HalvesAreStoredAsBytesAndSixteenBits",
                              "EvaluateClampsItsTime", "SetKeysStoresBothOrNothing"})
    {
        const CallResult result = CallStatic("FrameTests.GradientChecks", check);
        EXPECT_TRUE(result.Bool()) << check << " " << result.exceptionType << " " << result.exceptionMessage;
    }
    {
        // Each refusal has its own recorder in its own block, so a message logged by one call
        // cannot satisfy the check for the other.
        ScopedLogRecorder log;
        EXPECT_TRUE(CallStatic("FrameTests.GradientChecks", "NineColorKeysAreRefused").Bool());
        EXPECT_TRUE(log.Contains("Max number of color keys is 8 (given 9)"));
    }
    {
        ScopedLogRecorder log;
        EXPECT_TRUE(CallStatic("FrameTests.GradientChecks", "NullAlphaKeysAreRefused").Bool());
        EXPECT_TRUE(log.Contains("SetKeys: Invalid input AlphaKey array"));
    }
    const CallResult afterCleanup = CallStatic("FrameTests.GradientChecks", "UseAfterCleanup");
    EXPECT_EQ(afterCleanup.exceptionType, "System.NullReferenceException");
    EXPECT_EQ(afterCleanup.exceptionMessage, "GetRef");
}

namespace
{
// Counts how often each name is registered. A set would hide the repeats that the walk below looks
// for.
struct Registered
{
    std::map<std::string, int> counts;
    // Static with an untyped self, so that it can be passed as a plain callback function; the
    // caller hands over the address of the instance to fill.
    static void Add(const char* name, const void*, void* self)
    {
        ++static_cast<Registered*>(self)->counts[name];
    }
};

std::string Join(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += "\n  " + name;
    return text;
}
} // namespace

// Every internal call the engine assembly declares is registered (by a
// binding unit, or added one by one by its subsystem), every name a unit
// registers is declared, and no name is registered twice.
TEST_F(BindingFrameTest, EveryDeclaredInternalCallIsRegisteredOnceAndEveryUnitNameIsDeclared)
{
    // The names come from the managed side, so what is declared and what is registered are
    // gathered independently of each other.
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionType << " " << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    ASSERT_NE(array, nullptr);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    // Guards against a walk that finds next to nothing, which would leave the search for
    // unregistered names with nothing to check.
    EXPECT_GT(declared.size(), 10u);

    Registered units;
    ForEachScriptingBinding(&Registered::Add, &units);
    Registered added;
    ForEachAddedInternalCall(&Registered::Add, &added);

    std::vector<std::string> undeclared, unregistered, twice;
    for (const auto& [name, count] : units.counts)
    {
        if (!declared.count(name))
            undeclared.push_back(name);
        // A name registered once by a unit and once on its own has a count of 1 in each map, so
        // only looking across the maps finds the repeat.
        if (count > 1 || added.counts.count(name))
            twice.push_back(name);
    }
    // Names added one by one are tested only for repeats. Being undeclared in the engine assembly
    // is not held against them.
    for (const auto& [name, count] : added.counts)
        if (count > 1)
            twice.push_back(name);
    for (const std::string& name : declared)
        if (!units.counts.count(name) && !added.counts.count(name))
            unregistered.push_back(name);
    // All three lists are complete before the first check, and the checks are not fatal, so one
    // run names every mismatch.
    EXPECT_TRUE(undeclared.empty()) << "registered by a unit but not declared in KavioEngine.dll:" << Join(undeclared);
    EXPECT_TRUE(unregistered.empty()) << "declared in KavioEngine.dll but registered nowhere:" << Join(unregistered);
    EXPECT_TRUE(twice.empty()) << "registered more than once:" << Join(twice);
}
