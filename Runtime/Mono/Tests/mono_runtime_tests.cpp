// The scripting runtime started once for this process from a data folder the
// project's writer made: start-up, wrappers and marshalling, managed
// exceptions, the common classes, and the shut-down at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"

namespace
{
// The state down to s_ThreadsBeforeStart is filled once by the environment's SetUp and then read
// by the tests. The images stay null when the load fails or an assembly does not open.
std::string s_DataFolder;
std::string s_StartLog;
bool s_Loaded = false;
MonoImage* s_TestImage = nullptr;
MonoImage* s_WithoutGradientImage = nullptr;
// The baseline TearDown compares with, taken before the runtime has started any thread of its own.
int s_ThreadsBeforeStart = 0;

// Counts destructors of native frames that raised a managed exception.
int s_NativeDestructors = 0;
// Placed in a native function that raises, it shows whether the frame was unwound properly. If the
// raise jumped over the frame, the count would stand still and the string would leak; its 64
// characters are too many for the usual in-place buffer of std::string.
struct NativeFrameGuard
{
    std::string owned = std::string(64, 'x'); // heap memory freed by the destructor
    ~NativeFrameGuard() { ++s_NativeDestructors; }
};

void RaiseArgumentCall(MonoString* text)
{
    NativeFrameGuard guard;
    const std::string message = Scripting::ManagedStringToStdString(text);
    // The text goes in as an argument to "%s", not as the format, so a percent sign in a managed
    // string is not read as a conversion. Both the guard and the message are alive at this point
    // and have to be destroyed by the raise.
    Scripting::RaiseArgumentException("%s", message.c_str());
}
void RaiseKavioCall(MonoString* text)
{
    NativeFrameGuard guard;
    // The converted string is a temporary that lives until the whole call expression ends, so
    // c_str() stays valid while the message is formatted, and the raise has to destroy it too.
    Scripting::RaiseKavioException("engine: %s", Scripting::ManagedStringToStdString(text).c_str());
}
void RaiseIndexCall(int index)
{
    NativeFrameGuard guard;
    Scripting::RaiseIndexOutOfRangeException("Index %d is out of range", index);
}
// Managed code passes a flag, and the pointer to test is made here: 1 gives null and raises, 0
// gives the address of a static and returns. There is no guard in this frame, which is why the
// tests expect no destructor for it.
void RaiseIfNullOfCall(int isNull)
{
    static int s_Object;
    Scripting::RaiseIfNull(isNull ? nullptr : &s_Object);
}
void RaiseNullReferenceCall() { Scripting::RaiseNullReferenceException(); }

std::string ReadFile(const std::string& path)
{
    std::string text;
    ReadStringFromFile(text, path);
    return text;
}

// With -1 for the parameters Mono takes the first method of that name, whatever its parameter
// count. A missing class gives null, and so does a missing method, so a misspelt name shows up
// only where the result is used.
MonoMethod* FindMethod(MonoImage* image, const char* nameSpace, const char* className, const char* name, int parameters = -1)
{
    MonoClass* klass = KAVIO_RUNTIME.mono_class_from_name(image, nameSpace, className);
    return klass ? KAVIO_RUNTIME.mono_class_get_method_from_name(klass, name, parameters) : nullptr;
}

// Opens the assembly in the calling thread's current domain, so the thread must be attached to the
// runtime. An assembly that cannot be opened gives null.
MonoImage* OpenAssembly(const std::string& path)
{
    MonoAssembly* assembly = KAVIO_RUNTIME.mono_domain_assembly_open(KAVIO_RUNTIME.mono_domain_get(), path.c_str());
    return assembly ? KAVIO_RUNTIME.mono_assembly_get_image(assembly) : nullptr;
}

// Calls a static method of KavioTests.Calls, hence the null instance, and copies its string result
// to native text. An exception that escapes the method fails the test here; the missing result
// then reads as "", because a null string converts to an empty one.
std::string InvokeStringMethod(const char* name, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = Scripting::RuntimeInvoke(FindMethod(s_TestImage, "KavioTests", "Calls", name), nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << name;
    return Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(result));
}

// One start serves every test of this process, since Mono cannot be started again after its
// shut-down. Googletest calls SetUp before the first test and TearDown after the last, so a test
// must put back whatever shared state it changes.
class ScriptingRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_DataFolder = MakeScriptingDataFolder("Scripting_Data", false, {"ScriptingTests.dll", "KavioEngineWithoutGradient.dll"});
        // The native halves of the test assembly's raise methods, named by namespace, class and
        // method. They are registered before the load, so that the runtime knows them before any
        // managed code can call them.
        AddInternalCallRegistration("KavioTests.Calls::RaiseArgument", reinterpret_cast<const void*>(RaiseArgumentCall));
        AddInternalCallRegistration("KavioTests.Calls::RaiseKavio", reinterpret_cast<const void*>(RaiseKavioCall));
        AddInternalCallRegistration("KavioTests.Calls::RaiseIndex", reinterpret_cast<const void*>(RaiseIndexCall));
        AddInternalCallRegistration("KavioTests.Calls::RaiseIfNullOf", reinterpret_cast<const void*>(RaiseIfNullOfCall));
        AddInternalCallRegistration("KavioTests.Calls::RaiseNullReference", reinterpret_cast<const void*>(RaiseNullReferenceCall));

        // No suspension mode of the user's: the runtime's own choice applies.
        unsetenv("MONO_THREADS_SUSPEND");
        // A thread started and ended first: a sanitizer that keeps a thread
        // of its own (ThreadSanitizer) has it running from then on.
        std::thread([] {}).join();
        s_ThreadsBeforeStart = CountProcessThreads();
        const std::string logPath = s_DataFolder + "/start.log";
        SetLogFileName(logPath);
        OpenLogFile();
        const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(s_DataFolder);
        s_Loaded = LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0);
        // Flushing and closing come before the file is read back: text still in a buffer would be
        // missing from s_StartLog.
        std::fflush(stdout);
        CloseLogFile();
        s_StartLog = ReadFile(logPath);
        // The images stay null after a failed load. ResolvesEveryEntryAndStartsTheRootDomain then
        // reports the reason from the collected error details.
        if (!s_Loaded)
            return;
        // Lookups by GetEngineClass depend on this image, so it is set before any test runs.
        Scripting::SetEngineAssemblyImage(OpenAssembly(s_DataFolder + "/Managed/KavioEngine.dll"));
        s_TestImage = OpenAssembly(s_DataFolder + "/Managed/ScriptingTests.dll");
        s_WithoutGradientImage = OpenAssembly(s_DataFolder + "/Managed/KavioEngineWithoutGradient.dll");
    }

    // The shut-down and unload the player runs at exit: afterwards no thread
    // of the runtime is left.
    void TearDown() override
    {
        if (!s_Loaded)
            return;
        ShutdownScriptingRuntime();
        UnloadScriptingRuntime();
        // The handle and one function entry stand for the whole table here: after the unload
        // neither may still point into the library.
        EXPECT_EQ(GetScriptingRuntimeAPI().module, nullptr);
        EXPECT_EQ(GetScriptingRuntimeAPI().mono_runtime_invoke, nullptr);
        EXPECT_TRUE(GetScriptingAssemblyFolderFullPaths().empty());
        EXPECT_EQ(CountProcessThreads(), s_ThreadsBeforeStart);
    }
};

// The initializer runs before main, which is how the environment gets registered in time.
// Googletest owns the object from then on, so it must not be deleted here.
const auto* const s_Environment = ::testing::AddGlobalTestEnvironment(new ScriptingRuntimeEnvironment);
}

// ---- start-up -------------------------------------------------------------------

TEST(ScriptingRuntimeStartUp, ResolvesEveryEntryAndStartsTheRootDomain)
{
    ASSERT_TRUE(s_Loaded) << GetCollectedErrorDetails();
    EXPECT_EQ(GetCollectedErrorDetails(), "");
    const ScriptingRuntimeAPI& api = GetScriptingRuntimeAPI();
    for (int i = 0; i < GetScriptingRuntimeAllEntryCount(); ++i)
        EXPECT_NE(GetScriptingRuntimeEntry(api, i), nullptr) << GetScriptingRuntimeAllEntryNames()[i];
    EXPECT_NE(api.module, nullptr);
    EXPECT_NE(api.mono_get_root_domain(), nullptr);
    EXPECT_EQ(api.mono_domain_get(), api.mono_get_root_domain());
    // The main thread is the runtime's main thread.
    EXPECT_TRUE(Scripting::IsThreadAttached());
    EXPECT_NE(Scripting::GetEngineAssemblyImage(), nullptr);
    ASSERT_NE(s_TestImage, nullptr);
}

// The thread suspension mode is handed to the runtime alone: the process's
// environment does not keep it, so programs the game starts do not inherit it.
TEST(ScriptingRuntimeStartUp, TheSuspensionModeStaysOutOfTheEnvironment)
{
    ASSERT_TRUE(s_Loaded);
    EXPECT_EQ(std::getenv("MONO_THREADS_SUSPEND"), nullptr);
    // The line above asks this process; this one asks a child what it inherited. An unset variable
    // prints nothing, so wc counts 0 and the shell exits with 0. A value of "abc" would count 4
    // with its line break and make the result nonzero.
    EXPECT_EQ(std::system("exit $(printenv MONO_THREADS_SUSPEND | wc -c)"), 0);
    // The runtime stops threads by signal in that mode, so the internal calls
    // were registered raw (the raising calls of this suite go through them).
    EXPECT_TRUE(InternalCallsRegisteredRaw());
}

TEST(ScriptingRuntimeStartUp, LogsTheFoldersAndTheRuntimeVersionFallback)
{
    // Searched for as one piece, so the three lines must stand in this order with nothing logged
    // between them.
    const std::string expected = "Mono path[0] = '" + s_DataFolder + "/Managed'\n" + "Mono path[1] = '" + s_DataFolder +
                                 "/Mono'\n" + "Mono config path = '" + s_DataFolder + "/Mono/etc'\n";
    EXPECT_NE(s_StartLog.find(expected), std::string::npos) << s_StartLog;
    // This Mono has no "v2.0.50727": it starts its default runtime, which is
    // logged as a warning and accepted.
    EXPECT_NE(s_StartLog.find("Scripting runtime version \"v2.0.50727\" is not installed"), std::string::npos) << s_StartLog;
    const std::vector<std::string>& full = GetScriptingAssemblyFolderFullPaths();
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0], s_DataFolder + "/Managed");
    EXPECT_EQ(full[1], s_DataFolder + "/Mono");
}

TEST(ScriptingRuntimeStartUp, LayoutIsAskedOfTheRuntime)
{
    const ScriptingLayout& layout = GetScriptingLayout();
    // Two pointer-sized header words on this runtime.
    EXPECT_EQ(layout.objectHeaderSize, int(2 * sizeof(void*)));
    // The length may come right after the header, and the characters follow its four bytes: with
    // 8-byte pointers, a header of 16 and a length at 16 put the characters at 20. Arrays are held
    // to a strict "greater", since Mono keeps a bounds pointer between the header and the length.
    EXPECT_GE(layout.stringLengthOffset, layout.objectHeaderSize);
    EXPECT_EQ(layout.stringCharsOffset, layout.stringLengthOffset + 4);
    EXPECT_GT(layout.arrayLengthOffset, layout.objectHeaderSize);
    EXPECT_GT(layout.arrayDataOffset, layout.arrayLengthOffset);

    // The engine object's wrapper: instance id right after the header, then
    // the cached pointer.
    MonoClass* object = Scripting::GetEngineClass("Object");
    ASSERT_NE(object, nullptr);
    MonoClassField* instanceID = KAVIO_RUNTIME.mono_class_get_field_from_name(object, "m_InstanceID");
    MonoClassField* cachedPtr = KAVIO_RUNTIME.mono_class_get_field_from_name(object, "m_CachedPtr");
    ASSERT_NE(instanceID, nullptr);
    ASSERT_NE(cachedPtr, nullptr);
    // Mono counts field offsets of a class from the start of the object, header included, so with
    // 8-byte pointers the id is expected at 16.
    EXPECT_EQ(int(KAVIO_RUNTIME.mono_field_get_offset(instanceID)), layout.objectHeaderSize);
    EXPECT_GT(KAVIO_RUNTIME.mono_field_get_offset(cachedPtr), KAVIO_RUNTIME.mono_field_get_offset(instanceID));
}

// The native helper the class libraries load for number formatting finds
// the runtime's names, and the data folder's "lib" holds it.
TEST(ScriptingRuntimeStartUp, ClassLibrariesReachTheirNativeHelpers)
{
    EXPECT_EQ(InvokeStringMethod("FormatNumbers", nullptr), "1.5 42 0.250");
}

// Native code holds managed objects in plain locals between calls: the
// collector scans the native stack and keeps what such a local names, at its
// address, through full collections (the objects are pinned, not moved).
TEST(ScriptingCollector, AnObjectOnlyANativeLocalHoldsSurvivesFullCollections)
{
    // The volatile pointer is kept in a real stack slot for the collector to find. As a plain
    // local it could be optimized away or moved, and the test would then prove nothing.
    MonoString* volatile held = Scripting::StringToManaged(std::string(64, 'k'));
    // A weak handle does not keep its target alive: had the string been collected, the handle
    // would return null. Comparing its target with the local after the collections therefore shows
    // both that the object survived and that it did not move.
    const uint32_t weak = KAVIO_RUNTIME.mono_gchandle_new_weakref(reinterpret_cast<MonoObject*>(held), 0);
    // Garbage besides, so that the collections have something to free and
    // objects to compact around the held one.
    for (int i = 0; i < 20000; ++i)
        Scripting::StringToManaged("garbage of the collection test");
    // The highest generation makes each pass a full collection. Several passes give an object that
    // outlived the first one more chances to be moved or freed.
    for (int pass = 0; pass < 3; ++pass)
        KAVIO_RUNTIME.mono_gc_collect(KAVIO_RUNTIME.mono_gc_max_generation());
    EXPECT_EQ(KAVIO_RUNTIME.mono_gchandle_get_target(weak), reinterpret_cast<MonoObject*>(held));
    EXPECT_EQ(Scripting::ManagedStringToStdString(held), std::string(64, 'k'));
    KAVIO_RUNTIME.mono_gchandle_free(weak);
}

TEST(ScriptingRuntimeStartUp, ManagedNullDereferenceIsCaughtInManagedCode)
{
    // "caught" has to come back as an ordinary return value. If the managed catch block did not
    // run, the exception would reach InvokeStringMethod and fail there.
    EXPECT_EQ(InvokeStringMethod("CatchManagedNull", nullptr), "caught");
}

// ---- strings --------------------------------------------------------------------

TEST(ScriptingStrings, NonAsciiTextRoundTripsThroughUtf16)
{
    // "héllo ✓ 日本 🎮" typed as UTF-8 bytes and as the UTF-16 units it must be.
    const char utf8[] = "h\xC3\xA9llo \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE";
    const char16_t units[] = {0x68, 0xE9, 0x6C, 0x6C, 0x6F, 0x20, 0x2713, 0x20, 0x65E5, 0x672C, 0x20, 0xD83C, 0xDFAE};
    MonoString* managed = Scripting::StdStringToManaged(utf8);
    ASSERT_NE(managed, nullptr);
    // The text has 12 characters, but the last lies outside the 16-bit range and takes two units,
    // 0xD83C and 0xDFAE, which makes 13. A conversion that counted characters or the 22 UTF-8
    // bytes would fail here.
    ASSERT_EQ(Scripting::GetStringLength(managed), 13);
    EXPECT_EQ(std::memcmp(Scripting::GetStringChars(managed), units, sizeof(units)), 0);
    EXPECT_EQ(Scripting::ManagedStringToStdString(managed), utf8);

    // Through managed code and back.
    void* arguments[] = {managed};
    EXPECT_EQ(InvokeStringMethod("AppendSuffix", arguments), std::string(utf8) + " \xC3\xA9\xE2\x9C\x93");
    // Utf16ToManaged is given no length, so the closing 0 is what ends the text.
    const char16_t terminated[] = {0x68, 0xE9, 0x2713, 0xD83C, 0xDFAE, 0};
    EXPECT_EQ(Scripting::ManagedStringToStdString(Scripting::Utf16ToManaged(terminated)), "h\xC3\xA9\xE2\x9C\x93\xF0\x9F\x8E\xAE");
    // The length counts bytes, not characters: 3 for "abc" and 2 for the accented letter make 5,
    // and "zzz" is left out.
    EXPECT_EQ(Scripting::ManagedStringToStdString(Scripting::TextToManaged("abc\xC3\xA9zzz", 5)), "abc\xC3\xA9");
}

TEST(ScriptingStrings, DirectAndRuntimeConversionsAgree)
{
    struct Case
    {
        std::string text;
        bool direct;
    };
    const Case cases[] = {
        {std::string(256, 'a'), true},
        {std::string(257, 'a'), false},
        {std::string(10, 'a') + "\xC3\xA9", false},
        {"", true},
    };
    for (const Case& c : cases)
    {
        MonoString* managed = Scripting::StringToManaged(c.text);
        const int length = Scripting::GetStringLength(managed);
        // Works out which side of the limit each case falls on: direct means at most 256 units,
        // all of them ASCII. So 256 letters are direct, 257 are not, and ten letters with an
        // accented one are not either. The text must come back the same on both sides.
        const bool direct = length <= 256 && Scripting::IsAsciiUtf16(Scripting::GetStringChars(managed), length);
        EXPECT_EQ(direct, c.direct) << c.text.size();
        EXPECT_EQ(Scripting::ManagedStringToStdString(managed), c.text);
    }
    EXPECT_EQ(Scripting::ManagedStringToStdString(nullptr), "");
}

TEST(ScriptingStrings, RefusedTextGivesAnEmptyStringNotNull)
{
    // Four refusals: bytes that cannot occur in UTF-8, and a null pointer for each of the three
    // conversions. Invalid text is refused whole, so not even the leading "bad " is kept. Callers
    // can rely on getting a string object in all of these cases.
    for (MonoString* managed : {Scripting::StdStringToManaged("bad \xFF\xFE utf-8"), Scripting::StdStringToManaged(nullptr),
                                Scripting::Utf16ToManaged(nullptr), Scripting::TextToManaged(nullptr, 3)})
    {
        ASSERT_NE(managed, nullptr);
        EXPECT_EQ(Scripting::GetStringLength(managed), 0);
    }
}

TEST(ScriptingStrings, NarrowAsciiStopsAtTheFirstWideUnit)
{
    const char16_t units[] = {'a', 'b', 0x80, 'c'};
    char destination[4] = {};
    EXPECT_TRUE(Scripting::NarrowAsciiUtf16(destination, units, 2));
    // 0x80 is the first value above ASCII, so the third unit ends the narrowing and makes the
    // result false. The two letters before it are still written, and the next check relies on just
    // those; nothing is expected of the rest of the destination.
    EXPECT_FALSE(Scripting::NarrowAsciiUtf16(destination, units, 4));
    EXPECT_EQ(std::string(destination, 2), "ab");
    EXPECT_FALSE(Scripting::IsAsciiUtf16(units, 4));
    EXPECT_TRUE(Scripting::IsAsciiUtf16(units, 2));
}

// ---- arrays ---------------------------------------------------------------------

struct NativeVector3
{
    // Three floats, 12 bytes without padding. Whole elements are copied between this and the
    // managed Vector3, so the order and size of the fields must agree with it.
    float x, y, z;
};

TEST(ScriptingArrays, ValueTypeArraysUseTheRuntimesLayout)
{
    MonoClass* vector3 = Scripting::GetEngineClass("Vector3");
    ASSERT_NE(vector3, nullptr);
    // Stops the test on a mismatch, because the copies below use the native size as the element
    // stride and would otherwise write at wrong places.
    ASSERT_EQ(KAVIO_RUNTIME.mono_class_array_element_size(vector3), int(sizeof(NativeVector3)));
    MonoArray* array = Scripting::NewArray(vector3, 3);
    ASSERT_EQ(Scripting::GetArrayLength(array), 3);
    for (int i = 0; i < 3; ++i)
    {
        NativeVector3 v = {float(i), 1.0f, 2.0f};
        std::memcpy(Scripting::GetArrayElementAddress(array, sizeof(NativeVector3), i), &v, sizeof(v));
    }
    // Managed code reads what native code wrote: sum of x + 10y + 100z.
    MonoObject* exception = nullptr;
    void* arguments[] = {array};
    MonoObject* sum = Scripting::RuntimeInvoke(FindMethod(s_TestImage, "KavioTests", "Calls", "SumVectors"), nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    // The elements are (0,1,2), (1,1,2) and (2,1,2). Their x values add up to 3, and each one adds
    // 10*1 + 100*2 = 210, so the sum is 3 + 630 = 633.
    EXPECT_FLOAT_EQ(*static_cast<float*>(KAVIO_RUNTIME.mono_object_unbox(sum)), 3.0f + 3 * 210.0f);

    // And native code reads what managed code made.
    int count = 4;
    // Mono takes a value argument by its address, so the int goes in as &count, while the array
    // above, being a reference, is passed as the pointer itself.
    void* makeArguments[] = {&count};
    MonoArray* made = reinterpret_cast<MonoArray*>(
        Scripting::RuntimeInvoke(FindMethod(s_TestImage, "KavioTests", "Calls", "MakeVectors"), nullptr, makeArguments, &exception));
    // The exception is not looked at here: a failed call gives a null array, whose length reads as
    // 0, and the test stops on this line before it touches an element.
    ASSERT_EQ(Scripting::GetArrayLengthOrZero(made), 4);
    NativeVector3 last;
    std::memcpy(&last, Scripting::GetArrayElementAddress(made, sizeof(NativeVector3), 3), sizeof(last));
    EXPECT_EQ(last.x, 3.0f);
    EXPECT_EQ(last.y, 3.5f);
    EXPECT_EQ(last.z, -3.0f);
    EXPECT_EQ(Scripting::GetArrayLengthOrZero(nullptr), 0);
}

TEST(ScriptingArrays, ObjectArraysStoreReferencesThatSurviveACollection)
{
    MonoArray* array = Scripting::NewArray(KAVIO_RUNTIME.mono_get_string_class(), 3);
    // The handle keeps the array alive through the collection; the strings are held by nothing but
    // the array's elements.
    const uint32_t handle = Scripting::NewPinnedGCHandle(reinterpret_cast<MonoObject*>(array));
    const char* parts[] = {"one", "zw\xC3\xB6lf", "three"};
    for (int i = 0; i < 3; ++i)
        Scripting::SetArrayElementRef(array, i, reinterpret_cast<MonoObject*>(Scripting::StdStringToManaged(parts[i])));
    KAVIO_RUNTIME.mono_gc_collect(KAVIO_RUNTIME.mono_gc_max_generation());
    array = reinterpret_cast<MonoArray*>(Scripting::GetGCHandleTarget(handle));
    EXPECT_EQ(Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, 1))), parts[1]);
    void* arguments[] = {array};
    EXPECT_EQ(InvokeStringMethod("JoinStrings", arguments), "one|zw\xC3\xB6lf|three");
    Scripting::FreeGCHandle(handle);
}

TEST(ScriptingArrays, RectangularArraysHaveTheirRank)
{
    MonoClass* int32 = KAVIO_RUNTIME.mono_get_int32_class();
    MonoArray* twoD = Scripting::NewArray2D(int32, 2, 3);
    // Has 2*3*4 = 24 elements. Asking for the rank tells it from a flat array with 24 ints, which
    // would give 1.
    MonoArray* threeD = Scripting::NewArray3D(int32, 2, 3, 4);
    MonoObject* exception = nullptr;
    void* arguments2D[] = {twoD};
    MonoObject* sum = Scripting::RuntimeInvoke(FindMethod(s_TestImage, "KavioTests", "Calls", "Sum2D"), nullptr, arguments2D, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int*>(KAVIO_RUNTIME.mono_object_unbox(sum)), 2300);
    void* arguments3D[] = {threeD};
    MonoObject* rank = Scripting::RuntimeInvoke(FindMethod(s_TestImage, "KavioTests", "Calls", "Rank"), nullptr, arguments3D, &exception);
    EXPECT_EQ(*static_cast<int*>(KAVIO_RUNTIME.mono_object_unbox(rank)), 3);
}

// ---- calls and threads ----------------------------------------------------------

TEST(ScriptingCalls, ACallFromAThreadTheRuntimeDoesNotKnowIsRefused)
{
    // The method is looked up on this thread, since the new one is not attached and must not use
    // the runtime.
    MonoMethod* echo = FindMethod(s_TestImage, "KavioTests", "Calls", "Empty");
    ScopedLogRecorder log;
    // Both start values are the opposite of what is expected, so the checks pass only if the
    // thread has really written its answers. The join before the checks makes plain locals enough
    // for that.
    MonoObject* result = reinterpret_cast<MonoObject*>(1);
    bool attached = true;
    std::thread([&] {
        attached = Scripting::IsThreadAttached();
        result = Scripting::RuntimeInvoke(echo, nullptr, nullptr, nullptr);
    }).join();
    EXPECT_FALSE(attached);
    EXPECT_EQ(result, nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Thread is not attached to scripting runtime\n\n");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
}

TEST(ScriptingCalls, AnAttachedThreadCalls)
{
    std::string echoed;
    std::thread([&] {
        // Attaching comes before anything managed is made on this thread, and detaching last. The
        // answer is copied into a std::string in between, because the managed result must not be
        // used once the thread is detached.
        MonoThread* thread = KAVIO_RUNTIME.mono_thread_attach(KAVIO_RUNTIME.mono_get_root_domain());
        MonoString* text = Scripting::StdStringToManaged("from a thread");
        void* arguments[] = {text};
        MonoObject* exception = nullptr;
        MonoObject* result = Scripting::RuntimeInvoke(FindMethod(s_TestImage, "KavioTests", "Calls", "Echo"), nullptr, arguments, &exception);
        echoed = Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(result));
        KAVIO_RUNTIME.mono_thread_detach(thread);
    }).join();
    EXPECT_EQ(echoed, "from a thread");
}

TEST(ScriptingCalls, AnExceptionOfACalledMethodIsCapturedAndLogged)
{
    MonoObject* exception = nullptr;
    // Recording begins before the call, not before the report. The single entry below thus shows
    // as well that RuntimeInvoke logs nothing itself when the caller takes the exception.
    ScopedLogRecorder log;
    MonoObject* result = Scripting::RuntimeInvoke(FindMethod(s_TestImage, "KavioTests", "Calls", "Throw"), nullptr, nullptr, &exception);
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(exception, nullptr);
    Scripting::ReportManagedException(exception);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "InvalidOperationException: thrown by a called method\n\n");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeException);
}

TEST(ScriptingCalls, DefaultConstructors)
{
    MonoDomain* domain = KAVIO_RUNTIME.mono_domain_get();
    MonoClass* withDefault = KAVIO_RUNTIME.mono_class_from_name(s_TestImage, "KavioTests", "WithDefaultConstructor");
    MonoClass* onlyParameter = KAVIO_RUNTIME.mono_class_from_name(s_TestImage, "KavioTests", "OnlyParameterConstructor");
    MonoClass* throwing = KAVIO_RUNTIME.mono_class_from_name(s_TestImage, "KavioTests", "ThrowingConstructor");
    ASSERT_TRUE(withDefault && onlyParameter && throwing);

    MonoObject* object = KAVIO_RUNTIME.mono_object_new(domain, withDefault);
    // A made-up pointer that is never followed. The constructor call has to overwrite it with
    // null, so leaving the variable untouched would fail the check.
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    Scripting::InvokeDefaultConstructor(object, &exception);
    EXPECT_EQ(exception, nullptr);
    MonoClassField* value = KAVIO_RUNTIME.mono_class_get_field_from_name(withDefault, "value");
    int stored = 0;
    // The offset already includes the object header, so it is added to the object's own address. A
    // new object's memory is zeroed and mono_object_new runs no constructor, so 42 can only come
    // from the constructor call.
    std::memcpy(&stored, reinterpret_cast<char*>(object) + KAVIO_RUNTIME.mono_field_get_offset(value), sizeof(stored));
    EXPECT_EQ(stored, 42);

    // Only a constructor with parameters: nothing runs, nothing is reported.
    exception = reinterpret_cast<MonoObject*>(1);
    Scripting::InvokeDefaultConstructor(KAVIO_RUNTIME.mono_object_new(domain, onlyParameter), &exception);
    EXPECT_EQ(exception, nullptr);

    ScopedLogRecorder log;
    Scripting::RunDefaultConstructor(KAVIO_RUNTIME.mono_object_new(domain, throwing));
    // A null object is accepted without a word: the log still has one entry, the one from the
    // throwing constructor.
    Scripting::RunDefaultConstructor(nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "InvalidOperationException: constructor failed\n\n");
}

TEST(ScriptingCalls, GetOrCreateFieldObjectStoresOnlyWhenAsked)
{
    MonoClass* holderClass = KAVIO_RUNTIME.mono_class_from_name(s_TestImage, "KavioTests", "Holder");
    MonoClassField* child = KAVIO_RUNTIME.mono_class_get_field_from_name(holderClass, "child");
    // Made without running a constructor, so the child field starts as null and the calls below
    // have something to create.
    MonoObject* holder = KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), holderClass);
    // The last argument says whether a created object is also stored in the field. Two calls with
    // false give two different objects, which shows that the first was not kept. After a call with
    // true, the next one finds the stored object and returns it.
    MonoObject* first = Scripting::GetOrCreateFieldObject(child, holder, false, false);
    MonoObject* second = Scripting::GetOrCreateFieldObject(child, holder, false, false);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    MonoObject* stored = Scripting::GetOrCreateFieldObject(child, holder, false, true);
    EXPECT_EQ(Scripting::GetOrCreateFieldObject(child, holder, false, false), stored);
}

// ---- classes and attributes -----------------------------------------------------

TEST(ScriptingClasses, QueriesOfClassesFieldsAndAttributes)
{
    MonoClass* holderClass = KAVIO_RUNTIME.mono_class_from_name(s_TestImage, "KavioTests", "Holder");
    MonoClassField* marked = KAVIO_RUNTIME.mono_class_get_field_from_name(holderClass, "marked");
    MonoClassField* child = KAVIO_RUNTIME.mono_class_get_field_from_name(holderClass, "child");
    MonoClass* serializeField = Scripting::GetEngineClass("SerializeField");
    // The two fields are opposites: "marked" has the attribute but is not public, "child" is
    // public but has no attribute. A query that mixed up the two properties would fail on both.
    EXPECT_TRUE(Scripting::FieldHasAttribute(holderClass, marked, serializeField));
    EXPECT_FALSE(Scripting::FieldHasAttribute(holderClass, child, serializeField));
    EXPECT_TRUE(Scripting::IsPublicField(KAVIO_RUNTIME.mono_field_get_flags(child)));
    EXPECT_FALSE(Scripting::IsPublicField(KAVIO_RUNTIME.mono_field_get_flags(marked)));
    MonoClass* serializable = KAVIO_RUNTIME.mono_class_from_name(s_TestImage, "KavioTests", "SerializableClass");
    MonoClass* serializableAttribute = KAVIO_RUNTIME.mono_class_from_name(KAVIO_RUNTIME.mono_get_corlib(), "System", "SerializableAttribute");
    EXPECT_FALSE(Scripting::ClassHasAttribute(holderClass, serializableAttribute));
    EXPECT_TRUE(Scripting::ClassHasAttribute(serializable, Scripting::GetEngineClass("ExecuteInEditMode")));
    EXPECT_FALSE(Scripting::ClassHasAttribute(holderClass, Scripting::GetEngineClass("ExecuteInEditMode")));
    EXPECT_EQ(Scripting::GetFieldClass(child), KAVIO_RUNTIME.mono_class_from_name(s_TestImage, "KavioTests", "WithDefaultConstructor"));
    EXPECT_NE(Scripting::ClassToSystemType(serializable), nullptr);
    EXPECT_EQ(Scripting::ClassToSystemType(nullptr), nullptr);

    ScopedLogRecorder log;
    // Two lookups fail but only one line is logged: passing true marks a class that may be absent,
    // and its lookup stays silent.
    EXPECT_EQ(Scripting::GetEngineClass("NoSuchClass", true), nullptr);
    EXPECT_EQ(Scripting::GetEngineClass("NoSuchClass"), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!\n\n");
}

TEST(ScriptingClasses, BooleansAndGenericLists)
{
    MonoDomain* domain = KAVIO_RUNTIME.mono_domain_get();
    uint8_t yes = 1, no = 0;
    int32_t one = 1;
    // Mono's boolean is one byte, hence the uint8_t values. The boxed int 1 has to be refused
    // although its first byte may look like true, so the check must go by the object's class and
    // not just by its content.
    EXPECT_TRUE(Scripting::IsTrueBoolean(KAVIO_RUNTIME.mono_value_box(domain, KAVIO_RUNTIME.mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(Scripting::IsTrueBoolean(KAVIO_RUNTIME.mono_value_box(domain, KAVIO_RUNTIME.mono_get_boolean_class(), &no)));
    EXPECT_FALSE(Scripting::IsTrueBoolean(KAVIO_RUNTIME.mono_value_box(domain, KAVIO_RUNTIME.mono_get_int32_class(), &one)));
    EXPECT_FALSE(Scripting::IsTrueBoolean(nullptr));

    // List<string> from the core library: its items field is its backing array.
    MonoMethod* make = KAVIO_RUNTIME.mono_class_get_method_from_name(KAVIO_RUNTIME.mono_class_from_name(s_TestImage, "KavioTests", "Lists"), "Make", 0);
    MonoObject* list = Scripting::RuntimeInvoke(make, nullptr, nullptr, nullptr);
    MonoClass* listOfString = list ? KAVIO_RUNTIME.mono_object_get_class(list) : nullptr;
    ASSERT_NE(listOfString, nullptr);
    EXPECT_TRUE(Scripting::IsGenericList(listOfString));
    MonoClassField* items = Scripting::GetListItemsField(listOfString);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(KAVIO_RUNTIME.mono_field_get_name(items), "_items");
    EXPECT_FALSE(Scripting::IsGenericList(KAVIO_RUNTIME.mono_get_string_class()));
    EXPECT_EQ(Scripting::GetListItemsField(KAVIO_RUNTIME.mono_get_string_class()), nullptr);
    // List<string> is a generic type with its argument filled in, which Mono calls inflated.
    // "Generic" is kept for the open definition, so the second query is false for this class.
    EXPECT_TRUE(KAVIO_RUNTIME.mono_class_is_inflated(listOfString));
    EXPECT_FALSE(KAVIO_RUNTIME.mono_class_is_generic(listOfString));
    EXPECT_TRUE(KAVIO_RUNTIME.mono_kavio_class_is_interface(KAVIO_RUNTIME.mono_class_from_name(KAVIO_RUNTIME.mono_get_corlib(), "System.Collections", "IEnumerator")));
    EXPECT_TRUE(KAVIO_RUNTIME.mono_kavio_class_is_abstract(KAVIO_RUNTIME.mono_class_from_name(KAVIO_RUNTIME.mono_get_corlib(), "System", "Array")));
    EXPECT_FALSE(KAVIO_RUNTIME.mono_kavio_class_is_abstract(KAVIO_RUNTIME.mono_get_string_class()));
}

// ---- managed exceptions raised by native code -------------------------------------

TEST(ScriptingExceptions, RaisedExceptionsReachCatchBlocksAndNativeDestructorsRun)
{
    // One call of a managed method that catches what native code raises. A case with a text passes
    // a string, one without passes the number; "destructors" says how many guards its native
    // function must unwind.
    struct Case
    {
        const char* method;
        int number;
        const char* text;
        std::string expected;
        int destructors;
    };
    const Case cases[] = {
        {"CatchArgument", 0, "bad argument \xC3\xA9", "System.ArgumentException: bad argument \xC3\xA9", 1},
        {"CatchKavio", 0, "no such thing", "KavioEngine.KavioException: engine: no such thing", 1},
        {"CatchIndex", 7, nullptr, "System.IndexOutOfRangeException: Index 7 is out of range", 1},
        {"CatchNull", 1, nullptr, "System.NullReferenceException: (null)", 0},
        {"CatchNull", 0, nullptr, "none", 0},
    };
    for (const Case& c : cases)
    {
        const int before = s_NativeDestructors;
        int number = c.number;
        // A string goes in as the reference itself and a number by its address. The number is
        // copied to a local first, because the case is const and the argument array wants a plain
        // void pointer.
        void* arguments[] = {c.text ? static_cast<void*>(Scripting::StdStringToManaged(c.text)) : static_cast<void*>(&number)};
        EXPECT_EQ(InvokeStringMethod(c.method, arguments), c.expected);
        // The counter runs on through the whole process, so the difference is compared. It also
        // catches a guard destroyed twice, which would give 2.
        EXPECT_EQ(s_NativeDestructors - before, c.destructors) << c.method;
    }
    const std::string empty = InvokeStringMethod("CatchNullReference", nullptr);
    // Only the beginning is compared, because the text after the type name is the runtime's own;
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(empty.rfind("System.NullReferenceException: ", 0), 0u) << empty;
}

TEST(ScriptingExceptions, LongMessagesAreCutTo5119Bytes)
{
    const std::string text(6000, 'm');
    void* arguments[] = {Scripting::StdStringToManaged(text.c_str())};
    const std::string caught = InvokeStringMethod("CatchArgument", arguments);
    const std::string prefix = "System.ArgumentException: ";
    ASSERT_EQ(caught.rfind(prefix, 0), 0u);
    // Of the 6000 letters 881 are lost. The limit applies to the raised message alone: the 26
    // characters of the prefix come on top, so the caught text has 5145. The text is plain ASCII,
    // so bytes and characters are the same number.
    EXPECT_EQ(caught.size() - prefix.size(), 5119u);
}

// ---- common classes -------------------------------------------------------------

TEST(CommonScriptingClassesTable, FilledOnceFromTheEngineAssembly)
{
    CommonScriptingClasses table;
    ScopedLogRecorder log;
    FillCommonScriptingClasses(table);
    // The engine assembly has the network classes RPC, HostData, BitStream,
    // NetworkPlayer, NetworkViewID and NetworkMessageInfo (57-62); nothing
    // else is missing.
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        ADD_FAILURE() << entry.text;
    EXPECT_NE(table.slots[58], nullptr);
    for (int slot = 0; slot < kCommonScriptingSlotCount; ++slot)
    {
        // These slots may be filled or empty, so the loop checks nothing for them. Slots 99 and
        // 100 must stay null, and every other slot must be filled.
        const bool optionalAbsent = slot == 15 || slot == 16 || slot == 17 || slot == 18 || slot == 83;
        const bool never = slot == 99 || slot == 100;
        if (never)
        {
            EXPECT_EQ(table.slots[slot], nullptr) << slot;
        }
        else if (!optionalAbsent)
        {
            EXPECT_NE(table.slots[slot], nullptr) << slot;
        }
    }
    EXPECT_STREQ(KAVIO_RUNTIME.mono_class_get_name(table.GetClass(kCommonMonoBehaviour)), "MonoBehaviour");
    EXPECT_STREQ(KAVIO_RUNTIME.mono_class_get_name(table.GetClass(kCommonInt32)), "Int32");
    EXPECT_EQ(table.GetClass(kCommonEnumClass), KAVIO_RUNTIME.mono_get_enum_class());
    // Comparing pointers is enough, since the runtime gives the same class object each time it is
    // asked for the array of one element class and rank.
    EXPECT_EQ(table.GetClass(kCommonSingleArray), KAVIO_RUNTIME.mono_array_class_get(KAVIO_RUNTIME.mono_get_single_class(), 1));
    EXPECT_STREQ(KAVIO_RUNTIME.mono_method_get_name(table.GetMethod(kCommonSetProjectFolder)), "SetProjectFolder");
    // Classes and methods share one array of untyped pointers, so the slot number alone decides
    // how an entry may be read. IsMethodSlot has to agree with that division.
    EXPECT_TRUE(table.IsMethodSlot(kCommonSetupCoroutineInvokeMember));
    EXPECT_FALSE(table.IsMethodSlot(kCommonMonoBehaviour));

    ClearCommonScriptingClasses(table);
    for (void* slot : table.slots)
        EXPECT_EQ(slot, nullptr);
}

TEST(CommonScriptingClassesTable, AMissingRequiredClassIsLoggedOnce)
{
    MonoImage* engine = Scripting::GetEngineAssemblyImage();
    ASSERT_NE(s_WithoutGradientImage, nullptr);
    Scripting::SetEngineAssemblyImage(s_WithoutGradientImage);
    CommonScriptingClasses table;
    ScopedLogRecorder log;
    FillCommonScriptingClasses(table);
    // The engine's image is put back before the first check after the swap. A failing ASSERT
    // leaves the test at once, and the later tests would then look their classes up in the
    // assembly without Gradient.
    Scripting::SetEngineAssemblyImage(engine);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Unable to find type [KavioEngine.dll]KavioEngine.Gradient\n\n");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    // The missing class leaves its slot null, so whoever reads the slot has to expect that. One
    // log entry also means that the rest of the table was filled without complaint.
    EXPECT_EQ(table.slots[kCommonGradient], nullptr);
}

// ---- the runtime library's liveness calculation -------------------------------------

namespace
{
// Gets the reachable objects in groups and appends their class names to the vector given as
// userData. It must append and not replace, since one calculation may call it more than once.
void CollectReported(void** objects, int count, void* userData)
{
    auto* names = static_cast<std::vector<std::string>*>(userData);
    for (int i = 0; i < count; ++i)
        names->push_back(KAVIO_RUNTIME.mono_class_get_name(KAVIO_RUNTIME.mono_object_get_class(static_cast<MonoObject*>(objects[i]))));
}
}

TEST(ScriptingRuntimeLibrary, LivenessReportsEveryReachableEngineObjectOnce)
{
    MonoMethod* make = FindMethod(s_TestImage, "KavioTests", "Graph", "Make");
    MonoObject* root = Scripting::RuntimeInvoke(make, nullptr, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    void* state = KAVIO_RUNTIME.mono_kavio_liveness_calculation_begin(Scripting::GetEngineClass("Object"), 2, CollectReported, &names);
    KAVIO_RUNTIME.mono_kavio_liveness_calculation_from_root(root, state);
    KAVIO_RUNTIME.mono_kavio_liveness_calculation_from_root(root, state); // already reported
    // No order of reporting is promised, so the names are sorted before they are compared. The
    // second run from the same root would have doubled them if the state did not remember what it
    // had reported.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GameObject", "MonoBehaviour", "ScriptableObject"}));
    // Emptied so that the last check sees only what the static fields add. The vector has to live
    // until the calculation ends, because the state holds its address.
    names.clear();
    KAVIO_RUNTIME.mono_kavio_liveness_calculation_from_statics(state);
    KAVIO_RUNTIME.mono_kavio_liveness_calculation_end(state);
    // Looks for one name and not for an exact list, since other static fields may hold engine
    // objects too.
    EXPECT_NE(std::find(names.begin(), names.end(), "Object"), names.end());
}
