// Asset bundles, resources, script objects, layers, the profiler and crash
// report stubs, web requests and the bundle cache as scripts meet them, over
// the started player. The data folder holds three textures listed as the
// resources "dir/a", "Dir/b" and "directory/c"; bundles are made by the
// project's serialized-file and web-stream writers and served from a file or
// by a loopback HTTP server.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Platform/Windows/Cursor.h"
#include "Runtime/Serialize/Bundles/AssetBundle.h"
#include "Runtime/Serialize/Bundles/CacheInfo.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Bundles/Tests/WebRequestTestServer.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageEncoding.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
// The script classes behind these names keep state from one call to the next, such as the kept
// texture or the current web request. A test therefore starts something with one CallStatic and
// asks about it with the following ones, and the order of those calls matters.
const char kResources[] = "AssetTests.ResourceChecks";
const char kScriptObjects[] = "AssetTests.ScriptObjectChecks";
const char kBundles[] = "AssetTests.BundleChecks";
const char kWeb[] = "AssetTests.WebChecks";
const char kCache[] = "AssetTests.CacheChecks";

// This is the whole text of the message. CountLogged compares it in full and allows nothing but
// line ends and spaces after it.
const char kNotCompleted[] = "You are trying to load data from a www stream which has not completed the download "
                             "yet.\nYou need to yield the download or wait until isDone returns true.";

// Three 4 x 4 textures of the first scene's shared assets, listed as
// resources under paths of three spellings.
void AddResourceTextures(DataFolderDescription& description)
{
    SceneDescription& scene = description.scenes[0];
    scene.sharedAssetsPath = "sharedassets0.assets";
    for (const char* name : {"a", "b", "c"})
    {
        SharedAssetDescription texture;
        texture.name = name;
        texture.classID = int(ClassID::Texture2D);
        texture.textureWidth = 4;
        texture.textureHeight = 4;
        texture.preload = false;
        scene.sharedAssets.push_back(texture);
    }
    // The number is the position in sharedAssets filled by the loop above, so "Dir/b" with 1 means
    // the texture "b". The folders "dir" and "Dir" have to count as one, while "directory" merely
    // begins with the same letters and has to stay apart.
    description.resources = {{"dir/a", 0}, {"Dir/b", 1}, {"directory/c", 2}};
}

// The comma expression makes the call while static objects are initialized, before any test body
// runs, so the textures are already registered when a test first asks IsStarted. The bool exists
// to give the call an initializer to stand in.
const bool s_AddsResources = (SetDataFolderAddition(&AddResourceTextures), true);

std::string TemporaryPath(const std::string& name)
{
    // A TMPDIR that is set but empty counts as unset. Otherwise the result would be "/foo.kavio3d"
    // in the root folder instead of "/tmp/foo.kavio3d".
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + name;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves this helper alone, not the test that called it. The test goes on and
    // then fails at its own checks on the file.
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A bundle offering the text asset "Foo" under "foo" (also its main asset),
// in a web stream whose one file is named `fileName`; the serialized file sits
// at a multiple of 8 in the stream, as the streamed reader expects of a bundle
// file on disk.
std::vector<uint8_t> FooBundle(const std::string& fileName)
{
    enum { kFooID = 5001 };
    SerializedFileWriter writer;
    // The bundle's pointer holds the ID 5001, and this line has it written as object 2. The 2 must
    // agree with the AddObject call for the text asset below, or "foo" would lead to some other
    // object.
    writer.MapReference(kFooID, 0, 2);
    AssetBundle bundle(kMemFile, kCreateObjectFromNonMainThread);
    AssetInfo foo;
    foo.asset = PPtr<Object>(kFooID);
    bundle.m_Container.insert({"foo", foo});
    // The same entry serves as the container's "foo" and as the main asset, so a lookup by name
    // and the main asset both lead to the one text asset.
    bundle.m_MainAsset = foo;
    bundle.m_RuntimeCompatibility = 1;
    writer.AddObject(1, bundle);
    TextAsset text(kMemFile, kCreateObjectFromNonMainThread);
    text.SetName("Foo");
    text.SetScript("bundle text");
    writer.AddObject(2, text);
    const std::vector<UInt8> written = writer.WriteToBytes();
    const std::vector<uint8_t> file(written.begin(), written.end());
    WebStreamWriterOptions options;
    // The place of the file is measured by searching the finished stream for its bytes, not worked
    // out from the header's layout. An offset of 61 leaves 5 when divided by 8, so the stream is
    // built again with one more byte of padding asked for; an offset of 64 is accepted.
    for (uint32_t padding = 0;; padding++)
    {
        options.headerPadding = padding;
        const std::vector<uint8_t> stream = WriteWebStream({{fileName, file}}, options);
        const size_t at = size_t(std::search(stream.begin(), stream.end(), file.begin(), file.end()) - stream.begin());
        // The second condition ends the loop: after the paddings 0 to 8 the last stream is
        // returned whatever its offset.
        if (at % 8 == 0 || padding == 8)
            return stream;
    }
}

// Building from a range keeps zero bytes, which a bundle may hold anywhere. Building from a
// character pointer would stop at the first one.
std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Runs frames until `done` holds; false after 20 seconds of real time (the
// downloads run on threads of their own).
template <class Condition>
bool RunFramesUntil(Condition done)
{
    // The limit is measured on the steady clock, so neither a change of the system time nor the
    // game time handed to RunFrames moves it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is asked before the first frame, so something already finished returns true
    // without running one. The time is checked between frames, so a single long frame can overrun
    // the limit.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        RunFrames(1, 0.02);
        std::this_thread::yield();
    }
    return true;
}

// Asks about the request that the script class currently holds, so a Start call must come first.
// After Dispose, IsDone raises instead of answering.
bool RequestDone()
{
    return CallStatic(kWeb, "IsDone").Bool();
}

// Type and message are both compared whole, so the right exception with a different text still
// fails.
void ExpectThrows(const CallResult& result, const char* type, const std::string& message)
{
    EXPECT_EQ(result.exceptionType, type);
    EXPECT_EQ(result.exceptionMessage, message);
}

// A null wrapper gives null, which callers catch with ASSERT_NE. The cast from Object down to T is
// not checked at run time, so T must be the real class of the wrapped object.
template <class T> T* NativeOf(MonoObject* wrapper)
{
    return wrapper ? static_cast<T*>(static_cast<Object*>(Scripting::GetCachedPtrFromWrapper(wrapper))) : nullptr;
}

// Entries of exactly this message (the log adds line ends after it).
int CountLogged(const ScopedLogRecorder& log, const std::string& message)
{
    int count = 0;
    // An entry counts when it begins with the message and nothing but line ends or spaces follows.
    // For the message "abc", the entry "abc\n" adds 1 and "abcd" adds 0. An entry shorter than the
    // message fails the first comparison.
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        count += entry.text.compare(0, message.size(), message) == 0 &&
                 entry.text.find_first_not_of("\n ", message.size()) == std::string::npos;
    return count;
}

// Called back for each registered binding. The last argument must point to a map from string to
// int, since the cast cannot check it. A new name starts at 0, so one registered twice ends at 2.
void CountRegistered(const char* name, const void*, void* counts)
{
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}
} // namespace

// Each name in the typed list must be found on both sides: in the array returned by the script
// walk and, exactly once, among the native registrations. Names found there but absent from the
// list are not noticed.
TEST(AssetBindings, EveryCallOfThePartsIsDeclaredInTheAssemblyAndRegisteredOnce)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Typed from the lists of calls, not taken from the units.
    const char* const partCalls[] = {
        "AssetBundleCreateRequest::get_assetBundle", "AssetBundleCreateRequest::DisableCompatibilityChecks",
        "AssetBundle::CreateFromMemory", "AssetBundle::CreateFromFile", "AssetBundle::get_mainAsset",
        "AssetBundle::Contains", "AssetBundle::Load", "AssetBundle::LoadAsync", "AssetBundle::LoadAll",
        "AssetBundle::Unload", "Resources::Load", "Resources::LoadAll", "Resources::GetBuiltinResource",
        "Resources::FindObjectsOfTypeAll", "Resources::UnloadAsset", "Resources::UnloadUnusedAssets",
        "Resources::LoadAssetAtPath", "ScriptableObject::Internal_CreateScriptableObject",
        "ScriptableObject::CreateInstance", "ScriptableObject::CreateInstanceFromType",
        "ScriptableObject::INTERNAL_CALL_SetDirty", "LayerMask::LayerToName", "LayerMask::NameToLayer",
        "Coroutine::ReleaseCoroutine", "Profiler::set_logFile", "Profiler::set_enableBinaryLog",
        "Profiler::set_enabled", "Profiler::get_supported", "Profiler::get_enableBinaryLog", "Profiler::get_enabled",
        "Profiler::get_logFile", "Profiler::get_usedHeapSize", "Profiler::GetRuntimeMemorySize",
        "Profiler::GetMonoHeapSize", "Profiler::GetMonoUsedSize", "Profiler::AddFramesFromFile",
        "Profiler::BeginSample", "Profiler::BeginSampleOnly", "Profiler::EndSample",
        "Profiler::GetTotalAllocatedMemory", "Profiler::GetTotalReservedMemory",
        "Profiler::GetTotalUnusedReservedMemory", "CrashReport::GetReports", "CrashReport::GetReportData",
        "CrashReport::RemoveReport", "Cursor::INTERNAL_CALL_SetCursor", "WWW::InitWWW", "WWW::.ctor", "WWW::GetURL",
        "WWW::DestroyWWW", "WWW::get_isDone", "WWW::get_progress", "WWW::get_uploadProgress",
        "WWW::get_bytesDownloaded", "WWW::get_size", "WWW::get_url", "WWW::get_error",
        "WWW::get_responseHeadersString", "WWW::get_threadPriority", "WWW::set_threadPriority", "WWW::get_bytes",
        "WWW::GetTexture", "WWW::LoadImageIntoTexture", "WWW::GetAudioClip", "WWW::get_oggVorbis", "WWW::get_movie",
        "WWW::get_assetBundle", "WWW::LoadKavioWeb", "WWW::enforceWebSecurityRestrictions", "Caching::get_enabled",
        "Caching::set_enabled", "Caching::get_ready", "Caching::get_maximumAvailableDiskSpace",
        "Caching::set_maximumAvailableDiskSpace", "Caching::get_spaceOccupied", "Caching::get_spaceUsed",
        "Caching::get_spaceFree", "Caching::get_spaceAvailable", "Caching::get_expirationDelay",
        "Caching::set_expirationDelay", "Caching::CleanCache", "Caching::CleanNamedCache", "Caching::IsVersionCached",
        "Caching::MarkAsUsed", "Caching::get_index", "Caching::DeleteFromCache", "Caching::GetVersionFromCache",
    };
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    // The cast is valid because the walk returns an array. The ASSERT before it matters, since a
    // call that threw has no array to read.
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);

    std::vector<std::string> names;
    for (const char* call : partCalls)
        names.push_back(std::string("KavioEngine.") + call);
    // This call belongs to another namespace, so it is added with its full name after the loop has
    // put the common prefix before the others.
    names.push_back("KavioEngineInternal.Reproduction::CaptureScreenshot");
    for (const std::string& name : names)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        // Looking up a name that was never registered inserts it with 0, so the failure shows 0
        // for a missing registration and 2 for a doubled one.
        EXPECT_EQ(registered[name], 1) << name;
    }
}

TEST(AssetBindings, ResourcesLoadByFolderAndPathInAnyCaseAndGameObjectsThroughTheirComponent)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // A folder is matched by whole path parts. "dir" takes in "dir/a" and "Dir/b" but not
    // "directory/c", a trailing slash or other case changes nothing, and the empty path stands for
    // everything.
    EXPECT_EQ(CallStatic(kResources, "LoadAllTextures", {"dir"}).text, "a,b");
    EXPECT_EQ(CallStatic(kResources, "LoadAllTextures", {"DIR/"}).text, "a,b");
    EXPECT_EQ(CallStatic(kResources, "LoadAllTextures", {""}).text, "a,b,c");
    EXPECT_EQ(CallStatic(kResources, "LoadAllTextures", {"directory/c"}).text, "c");
    // "di" is the beginning of all three paths but no complete part of any, so a plain prefix
    // comparison would wrongly return textures here.
    EXPECT_EQ(CallStatic(kResources, "LoadAllTextures", {"di"}).text, "");
    EXPECT_EQ(CallStatic(kResources, "LoadTexture", {"DIR/B"}).text, "b");
    // Loading a single resource needs its full path; a folder name that works for LoadAll gives
    // null here.
    EXPECT_EQ(CallStatic(kResources, "LoadTexture", {"dir"}).text, "<null>");
    EXPECT_EQ(CallStatic(kResources, "LoadGameObject", {"dir/a"}).text, "<null>") << "a texture is no game object";

    Kavio::GameObject* hero = MakeGameObject("Hero", "AssetTests.Marker");
    ASSERT_NE(hero, nullptr);
    // The object is listed under mixed case and asked for below in two other spellings. It can be
    // fetched as a game object and also by the type of a component on it.
    GetResourceManager().AddResource("Prefabs/Hero", PPtr<Object>(hero->GetInstanceID()));
    EXPECT_EQ(CallStatic(kResources, "LoadMarkerOwner", {"prefabs/hero"}).text, "Marker of Hero");
    EXPECT_EQ(CallStatic(kResources, "LoadGameObject", {"prefabs/HERO"}).text, "Hero");
    // The container's key is the path in lower case. The entry goes before the object is
    // destroyed, because later tests share this resource list and would otherwise find a path to
    // an object that no longer exists.
    GetResourceManager().GetContainerInternal().erase("prefabs/hero");
    DestroyGameObjectHierarchy(*hero);
}

TEST(AssetBindings, RequiredTypesAndEmptyBuiltinPathsRaise)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    for (const char* call : {"LoadWithoutType", "LoadAllWithoutType", "BuiltinWithoutType"})
    {
        // The three calls share one line of checks, so the trace is what tells which of them
        // failed.
        SCOPED_TRACE(call);
        ExpectThrows(CallStatic(kResources, call), "System.NullReferenceException", "(null)");
    }
    ExpectThrows(CallStatic(kResources, "BuiltinWithEmptyPath"), "System.ArgumentException", "Invalid path");
}

TEST(AssetBindings, AnUnloadedTextureLoadsAgainThroughAKeptReference)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // The script keeps its reference to the texture and returns the instance ID. The ID lets the
    // test look the object up natively without touching the reference, which could load it again.
    const int id = CallStatic(kResources, "KeepTexture", {"dir/b"}).Int();
    ASSERT_NE(id, 0);
    ASSERT_NE(Object::FindByInstanceID(id), nullptr);
    const CallResult unloaded = CallStatic(kResources, "UnloadKept");
    ASSERT_FALSE(unloaded.Threw()) << unloaded.exceptionMessage;
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr) << "out of memory";
    // Reading the name through the kept reference is what brings the texture back. The native
    // lookup above must come before it, or the unloaded state would never be seen.
    EXPECT_EQ(CallStatic(kResources, "KeptName").text, "b");
    Object* again = Object::FindByInstanceID(id);
    ASSERT_NE(again, nullptr) << "loaded again from its file under the same id";
    EXPECT_EQ(again->GetClassID(), int(ClassID::Texture2D));
    // At least one, not exactly one: the texture just reloaded counts, and earlier tests in the
    // same process may have left others loaded.
    EXPECT_GE(CallStatic(kResources, "TexturesOfAll").Int(), 1);
}

TEST(AssetBindings, AScriptTextureBecomesTheSoftwareCursorAndNullTheDefault)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // The two floats are the hotspot, read back below as x 1 and y 2. The returned ID shows that
    // the native cursor was made from this very texture.
    const int texture = CallStatic(kResources, "SoftwareCursorOf", {"dir/a", 1.0f, 2.0f}).Int();
    ASSERT_NE(texture, 0);
    CursorTexture* cursor = GetCurrentCursorTexture();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetCursorInstanceID(), texture);
    EXPECT_EQ(cursor->GetCursorTextureWidth(), 4);
    // Four bytes for each of 2 x 2 pixels make 16. The 4 x 4 cursor is asked for at half its size,
    // so the copy has to scale.
    std::vector<uint8_t> rgba(2 * 2 * 4);
    EXPECT_TRUE(cursor->BlitCursorImage(2, 2, rgba.data()));
    EXPECT_EQ(rgba[0], 255) << "the writer's textures are white";
    EXPECT_EQ(GetCurrentCursorHotspot().x, 1.0f);
    EXPECT_EQ(GetCurrentCursorHotspot().y, 2.0f);
    // Passing null brings back the default, so the texture does not remain the cursor for the
    // tests that follow.
    CallStatic(kResources, "DefaultCursor");
    EXPECT_EQ(GetCurrentCursorTexture(), nullptr);
    EXPECT_TRUE(CallStatic(kResources, "UnloadUnused").Bool());
}

TEST(AssetBindings, ScriptObjectsWarnWhenMadeWithNewAndCreateInstanceRefusesWithItsThreeTexts)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    {
        ScopedLogRecorder log;
        EXPECT_TRUE(CallStatic(kScriptObjects, "MadeWithNew").Bool());
        EXPECT_EQ(CountLogged(log, "AssetTests.Note must be instantiated using the ScriptableObject.CreateInstance method "
                            "instead of new Note."),
                  1);
    }
    {
        // A recorder of its own keeps the warning expected from the block above out of this one,
        // where no entry at all is allowed.
        ScopedLogRecorder log;
        EXPECT_TRUE(CallStatic(kScriptObjects, "MadeWithCreateInstance").Bool());
        // The text after the check is evaluated when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().text;
    }
    // A script whose class is not in any loaded assembly.
    MonoScript* uncompiled =
        static_cast<MonoScript*>(Object::Produce(ClassID::MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(uncompiled, nullptr);
    uncompiled->Reset();
    uncompiled->Init("", "Uncompiled", "AssetTests", "BindingTestScripts.dll", false);
    // Adding the script makes its name known while its class stays unresolved. Without this step
    // the name would be refused as having no script, the first text, and the third text would not
    // be reached.
    GetMonoManagerPtr()->AddScript(uncompiled);
    {
        ScopedLogRecorder log;
        EXPECT_TRUE(CallStatic(kScriptObjects, "NoneOfTheThreeRefusals").Bool());
        // A refusal is not an exception: the call returns null and the reason stands in the log.
        EXPECT_EQ(CallEngineStatic("KavioEngine.ScriptableObject", "CreateInstance", {"Uncompiled"}).object, nullptr);
        EXPECT_EQ(CountLogged(log, "Instance of Missing couldn't be created because there is no script with that name."), 1);
        EXPECT_EQ(CountLogged(log, "Instance of NotScriptable couldn't be created. The the script class needs to derive from "
                            "ScriptableObject."),
                  1);
        EXPECT_EQ(CountLogged(log, "Instance of Uncompiled couldn't be created. All script needs to successfully compile "
                            "first!"),
                  1);
    }
    Object::DestroyByInstanceID(uncompiled->GetInstanceID());
}

TEST(AssetBindings, LayersProfilerCrashReportsAndReproduction)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    {
        ScopedLogRecorder log;
        // Both indices are out of range, one above and one below. Each gives an empty name and an
        // error, which makes the 2 entries counted below.
        EXPECT_EQ(CallStatic(kScriptObjects, "LayerName", {32}).text, "");
        EXPECT_EQ(CallStatic(kScriptObjects, "LayerName", {-1}).text, "");
        EXPECT_EQ(CountLogged(log, "Layer index out of bounds"), 2);
    }
    EXPECT_EQ(CallStatic(kScriptObjects, "LayerName", {0}).text, "Default");
    EXPECT_EQ(CallStatic(kScriptObjects, "LayerOf", {"Default"}).Int(), 0);
    // An unknown name gives -1. Layer names differ here from resource paths, which ignore case.
    EXPECT_EQ(CallStatic(kScriptObjects, "LayerOf", {"default"}).Int(), -1) << "exact names only";
    {
        ScopedLogRecorder log;
        const CallResult off = CallStatic(kScriptObjects, "ProfilerStaysOff");
        EXPECT_TRUE(off.Bool()) << off.exceptionMessage;
        EXPECT_EQ(CountLogged(log, "Profiler is not supported in this build"), 1);
    }
    EXPECT_EQ(CallStatic(kScriptObjects, "CrashReportCount").Int(), 0);
    ExpectThrows(CallStatic(kScriptObjects, "Capture"), "KavioEngine.KavioException",
                 "This method only works with internal development builds.");
}

TEST(AssetBindings, BundleFromAFileFindsItsNamesInAnyCase)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_TRUE(CallStatic(kBundles, "MemoryOfNullIsNull").Bool());
    const std::string path = TemporaryPath("foo.kavio3d");
    WriteBytes(path, FooBundle("CAB-file"));
    const CallResult loaded = CallStatic(kBundles, "FromFile", {path});
    ASSERT_FALSE(loaded.Threw()) << loaded.exceptionType << " " << loaded.exceptionMessage;
    // The words "bundle text" are the content FooBundle gave its text asset, so they show that the
    // object itself was read and not just its name found.
    EXPECT_EQ(loaded.text, "True False bundle text 1 True");
    ExpectThrows(CallStatic(kBundles, "LoadWithoutType", {path}), "System.NullReferenceException", "(null)");
    // The file goes last because the LoadWithoutType call is given the same path again.
    std::remove(path.c_str());
}

TEST(AssetBindings, BundleDownloadedAndMadeFromMemoryLoadsAsynchronouslyInACoroutine)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    TestHttpServer server;
    const std::string bundle = AsText(FooBundle("CAB-download"));
    server.Route("/foo.kavio3d", [&bundle](TestHttpConnection& connection, const TestHttpRequest&) {
        connection.Send(TestHttpServer::Response(200, "OK", bundle));
    });
    // The URL is handed over before the game object exists, so it is in place when the component's
    // script starts to run.
    CallStatic("AssetTests.BundleDownloader", "Begin", {server.Url("/foo.kavio3d")});
    Kavio::GameObject* loader = MakeGameObject("Loader", "AssetTests.BundleDownloader");
    ASSERT_NE(loader, nullptr);
    // The result stays null until the coroutine has finished, so null serves as the sign for
    // "still running". The coroutine advances with the frames run here.
    EXPECT_TRUE(RunFramesUntil([] { return !CallStatic("AssetTests.BundleDownloader", "Result").isNull; }));
    EXPECT_EQ(CallStatic("AssetTests.BundleDownloader", "Result").text, "bundle text, True True bundle text");
    DestroyGameObjectHierarchy(*loader);
}

TEST(AssetBindings, RequestHeadersArePairedAndALaterNameReplacesTheEarlier)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    TestHttpServer server;
    server.Route("/h", [](TestHttpConnection& connection, const TestHttpRequest&) {
        connection.Send(TestHttpServer::Response(200, "OK", "ok"));
    });
    // After the URL the arguments are read in pairs. Giving "A" twice must send one header with
    // the later value 2.
    CallStatic(kWeb, "StartHeaders", {server.Url("/h"), "A", "1", "A", "2"});
    ASSERT_TRUE(RunFramesUntil(RequestDone));
    // A null value leaves its header out, and the pair before it is still sent.
    CallStatic(kWeb, "StartHeaders", {server.Url("/h"), "A", "1", "B", nullptr});
    ASSERT_TRUE(RunFramesUntil(RequestDone));
    EXPECT_EQ(CallStatic(kWeb, "Text").text, "ok");
    EXPECT_EQ(CallStatic(kWeb, "Url").text, server.Url("/h"));
    // The body "ok" has 2 bytes, which accounts for the two 2s here and for the content length
    // below; a finished request stands at progress 1.
    EXPECT_EQ(CallStatic(kWeb, "Progress").text, "1 1 2 2");
    EXPECT_NE(CallStatic(kWeb, "ResponseHeaders").text.find("Content-Length: 2"), std::string::npos);
    CallStatic(kWeb, "Dispose");

    // The second request was started after the first had finished, so the server's list holds them
    // in that order.
    const std::vector<TestHttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Header("A"), "2");
    size_t lines = 0;
    // Reading the value by name would not reveal a second line for the same header, so the lines
    // are counted in the raw block.
    for (size_t at = requests[0].headerBlock.find("A:"); at != std::string::npos;
         at = requests[0].headerBlock.find("A:", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << requests[0].headerBlock;
    EXPECT_EQ(requests[1].Header("A"), "1");
    EXPECT_FALSE(requests[1].HasHeader("B"));
}

TEST(AssetBindings, AnEmptyPostBodyIsRefusedByTheRequest)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    CallStatic(kWeb, "StartEmptyPost", {"http://127.0.0.1:1/never"});
    // No frame has been run since the start. The request is refused when it is made, so it is done
    // at once and the address is not waited for.
    EXPECT_TRUE(RequestDone());
    EXPECT_EQ(CallStatic(kWeb, "Error").text,
              "Error when creating request. POST request with a zero-sized post buffer is not supported.");
    CallStatic(kWeb, "Dispose");
}

TEST(AssetBindings, BytesOfAnUnfinishedDownloadAreEmptyAndOfAFileAtOnce)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    TestHttpServer server;
    std::promise<void> release;
    // A shared future can be copied into the handler and waited on again and again, which the
    // polling below relies on.
    std::shared_future<void> released = release.get_future().share();
    server.Route("/slow", [released, &server](TestHttpConnection& connection, const TestHttpRequest&) {
        // Holds the answer back until the test releases it, so the request is certain to be
        // unfinished during the checks. Looking every 50 ms also lets the handler leave when the
        // server stops, for instance after a check has ended the test early.
        while (released.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready && !server.Stopping())
        {
        }
        connection.Send(TestHttpServer::Response(200, "OK", "late"));
    });
    CallStatic(kWeb, "StartGet", {server.Url("/slow")});
    {
        ScopedLogRecorder log;
        EXPECT_EQ(CallStatic(kWeb, "BytesLength").Int(), 0);
        EXPECT_EQ(CallStatic(kWeb, "Size").Int(), 0);
        // BytesLength and Size each log the message once and give 0 instead of raising.
        EXPECT_EQ(CountLogged(log, kNotCompleted), 2);
    }
    release.set_value();
    ASSERT_TRUE(RunFramesUntil(RequestDone));
    EXPECT_EQ(CallStatic(kWeb, "BytesLength").Int(), 4);
    CallStatic(kWeb, "Dispose");

    const std::string path = TemporaryPath("www-file.txt");
    WriteBytes(path, std::vector<uint8_t>(100, 'x'));
    CallStatic(kWeb, "StartGet", {"file://" + path});
    {
        ScopedLogRecorder log;
        // No frame is run between the start and this read, and the full 100 bytes are there. For a
        // file the data is available at once, so the message about an unfinished download must not
        // appear.
        EXPECT_EQ(CallStatic(kWeb, "BytesLength").Int(), 100);
        EXPECT_EQ(CallStatic(kWeb, "Text").text, std::string(100, 'x'));
        EXPECT_FALSE(log.Contains("You are trying to load data"));
    }
    // Bytes that are no image give the 8 x 8 placeholder.
    Texture2D* placeholder = NativeOf<Texture2D>(CallStatic(kWeb, "Texture").object);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetDataWidth(), 8);
    EXPECT_EQ(placeholder->GetDataHeight(), 8);
    // This placeholder may be read back, in contrast to the texture made from a refused request
    // further down.
    EXPECT_TRUE(placeholder->GetReadAllowed());
    EXPECT_TRUE(CallStatic(kWeb, "AudioAndMovieOfNoSound").Bool());
    {
        ScopedLogRecorder log;
        CallStatic(kWeb, "LoadWeb");
        EXPECT_EQ(CountLogged(log, "Requested loading kavio web file file://" + path +
                                       ". This will only be loaded in the web player."),
                  1);
    }
    EXPECT_EQ(CallStatic(kWeb, "GetURL", {"file://" + path}).text, std::string(100, 'x'));

    CallStatic(kWeb, "Dispose");
    ExpectThrows(CallStatic(kWeb, "IsDone"), "System.NullReferenceException", "WWW class has already been disposed.");
    // Every call tried on the disposed object raises the same exception, except for a repeated
    // Dispose, which is accepted.
    ExpectThrows(CallStatic(kWeb, "BytesLength"), "System.NullReferenceException", "WWW class has already been disposed.");
    EXPECT_FALSE(CallStatic(kWeb, "Dispose").Threw()) << "a second Dispose does nothing";
    std::remove(path.c_str());
}

namespace
{
// A finished request whose security policy refuses access (policy 0), with
// the bytes it was given.
class RefusedRequest : public WWW
{
public:
    // The bytes are moved into the member, so the request owns them and the pointers it gives out
    // stay valid as long as it exists.
    explicit RefusedRequest(std::vector<uint8_t> bytes) : WWW(false, 0, 0), m_Bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return m_Bytes.data(); }
    const uint8_t* GetPartialData() const override { return m_Bytes.data(); }
    uint32_t GetSize() override { return uint32_t(m_Bytes.size()); }
    uint32_t GetPartialSize() const override { return uint32_t(m_Bytes.size()); }
    float GetETA() const override { return 0.0f; }
    // The bytes never change after construction, so there is nothing for the lock to guard.
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return 1.0f; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return "http://127.0.0.1:1/refused.png"; }
    void BlockUntilDone() override {}
    int GetSecurityPolicy() const override { return 0; }
    int GetType() const override { return kWWWTypeDirect; }
    // Reporting done from the start lets the test read from the request without running frames.
    bool IsRequestDone() const override { return true; }

private:
    std::vector<uint8_t> m_Bytes;
};

std::vector<uint8_t> RedPng(int width, int height)
{
    // The vector starts at zero, so setting the first and fourth byte of each pixel gives opaque
    // red. For 16 x 4 pixels that is 256 bytes in rows of 64.
    std::vector<uint8_t> pixels(size_t(width * height * 4));
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = 255;
        pixels[i + 3] = 255;
    }
    dynamic_array<uint8_t> png;
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_TRUE(ConvertImageToPNGBuffer(ImageReference(width, height, width * 4, kTexFormatRGBA32, pixels.data()), png));
    return std::vector<uint8_t>(png.begin(), png.end());
}
} // namespace

TEST(AssetBindings, ARefusedPolicyRaisesForBytesAndLoadsImagesWithoutReadAccess)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult bare = CallStatic(kWeb, "StartBare");
    ASSERT_NE(bare.object, nullptr);
    // The script made a wrapper without a native request, and this line puts the refusing one
    // behind it. The kWeb calls below then work on that request, and the test leaves it to the
    // wrapper, which is disposed at the end.
    Scripting::SetWrapperPointer(bare.object, new RefusedRequest(RedPng(16, 4)));

    const char* const refusal = "No valid crossdomain policy available to allow access";
    ExpectThrows(CallStatic(kWeb, "BytesLength"), "System.Security.SecurityException", refusal);
    ExpectThrows(CallStatic(kWeb, "LoadWeb"), "System.Security.SecurityException", refusal);
    // Unlike the bytes, an image is still given out under the refusal. The restriction travels
    // with the texture instead, as its missing read access.
    Texture2D* texture = NativeOf<Texture2D>(CallStatic(kWeb, "Texture").object);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 16) << "the image is loaded";
    EXPECT_EQ(texture->GetDataHeight(), 4);
    EXPECT_FALSE(texture->GetReadAllowed());
    // Into a texture of the game: loaded, and no longer readable back.
    const int resource = CallStatic(kResources, "KeepTexture", {"directory/c"}).Int();
    EXPECT_FALSE(CallStatic(kWeb, "LoadIntoResource", {"directory/c"}).Threw());
    // The ID was taken before the image was loaded, so finding the new width of 16 under it shows
    // that the game's own texture was changed in place and not replaced by another object.
    Texture2D* target = static_cast<Texture2D*>(Object::FindByInstanceID(resource));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetDataWidth(), 16);
    EXPECT_FALSE(target->GetReadAllowed());
    EXPECT_FALSE(CallStatic(kWeb, "Dispose").Threw());
}

TEST(AssetBindings, CachedRequestsGiveTheirDataOnlyAsTheirBundle)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    TestHttpServer server;
    const std::string bundle = AsText(FooBundle("CAB-cached"));
    server.Route("/cached.kavio3d", [&bundle](TestHttpConnection& connection, const TestHttpRequest&) {
        connection.Send(TestHttpServer::Response(200, "OK", bundle));
    });
    // The server has no route for this path. The refusals below come from the kind of request, so
    // the outcome of the download does not matter.
    CallStatic(kWeb, "StartCached", {server.Url("/none.kavio3d")});
    {
        ScopedLogRecorder log;
        // The script reports -1 here, which keeps this refusal apart from the 0 of a plain
        // download that is still running.
        EXPECT_EQ(CallStatic(kWeb, "BytesLength").Int(), -1);
        EXPECT_EQ(CallStatic(kWeb, "Texture").object, nullptr);
        EXPECT_EQ(CountLogged(log, "WWWCached data can only be accessed using the assetBundle property!"), 2);
    }
    CallStatic(kWeb, "Dispose");

    // Downloaded into the cache, then loaded from it.
    const std::string url = server.Url("/cached.kavio3d");
    CallStatic("AssetTests.CachedDownloader", "Begin", {url});
    Kavio::GameObject* loader = MakeGameObject("CachedLoader", "AssetTests.CachedDownloader");
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(RunFramesUntil([] { return !CallStatic("AssetTests.CachedDownloader", "Result").isNull; }));
    EXPECT_EQ(CallStatic("AssetTests.CachedDownloader", "Result").text, "bundle text");
    DestroyGameObjectHierarchy(*loader);
    // A cache entry belongs to a URL together with a version. The downloader stored version 3, so
    // version 4 of the same URL is not cached.
    EXPECT_TRUE(CallStatic(kCache, "IsCached", {url, 3}).Bool());
    EXPECT_FALSE(CallStatic(kCache, "IsCached", {url, 4}).Bool());

    // The free space is the maximum minus the used bytes, below zero too.
    const long long used = CallStatic(kCache, "Used").integer;
    ASSERT_GT(used, 0);
    // The maximum is set to 1 byte below, so with 500 bytes in use the free space would be -499.
    // The value is signed and is not cut off at zero.
    const long long free = 1 - used;
    const std::string space = std::to_string(free);
    EXPECT_EQ(CallStatic(kCache, "Space", {1}).text, "1 " + space + " " + space + " " + std::to_string(used));
    // Raises the maximum far above the bytes in use, so the limit of 1 does not stay in force. The
    // cast comes before the shift because an int is too narrow to be shifted by 40.
    CallStatic(kCache, "Space", {(long long)(1) << 40});

    EXPECT_TRUE(CallStatic(kCache, "MarkAsUsed", {url, 3}).Bool());
    EXPECT_FALSE(CallStatic(kCache, "MarkAsUsed", {url, 4}).Bool());
    // Cleaning empties the whole cache: the used bytes fall to 0, and the version found above is
    // no longer reported.
    EXPECT_TRUE(CallStatic(kCache, "Clean").Bool());
    EXPECT_EQ(CallStatic(kCache, "Used").integer, 0);
    EXPECT_FALSE(CallStatic(kCache, "IsCached", {url, 3}).Bool());
}

TEST(AssetBindings, CacheExpirationIsClampedAndTheIndexSkipsTempAndDeletesExpiredCaches)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    {
        ScopedLogRecorder log;
        // A value above the limit is neither refused nor stored as given: 20000000 becomes
        // 12960000, and the log says so once.
        EXPECT_EQ(CallStatic(kCache, "SetExpiration", {20000000}).Int(), 12960000);
        EXPECT_EQ(CountLogged(log, "Cache expiration may not be higher then 12960000"), 1);
    }
    EXPECT_TRUE(CallStatic(kCache, "Ready").Bool());
    EXPECT_TRUE(CallStatic(kCache, "Stubs").Bool());

    const std::string root = GetCachingRoot();
    ASSERT_FALSE(root.empty());
    // Temp gets no folder info, while the other two receive theirs below. The index has to treat
    // each of the three differently.
    for (const char* name : {"Temp", "Expired", "Valid"})
        ASSERT_TRUE(CreateDirectoryIfMissing(root + "/" + name)) << name;
    ASSERT_TRUE(WriteCacheFolderInfo(root + "/Expired", 1, 1));
    // Lies 100000 past the present cache time, so the folder cannot expire while the test is
    // running.
    const uint64_t later = GetCacheTimeNow() + 100000;
    ASSERT_TRUE(WriteCacheFolderInfo(root + "/Valid", later, 0));

    // Asking for the index also does the cleaning up: this call removes the expired folder, which
    // the last check confirms on disk.
    const std::string index = CallStatic(kCache, "Index").text;
    // The index prints the time as a signed 32-bit number, so the expected value is narrowed the
    // same way. A time of 3000000000 would be printed as -1294967296.
    EXPECT_NE(index.find("Valid:0:" + std::to_string(int32_t(uint32_t(later)))), std::string::npos) << index;
    EXPECT_EQ(index.find("Temp"), std::string::npos) << index;
    EXPECT_EQ(index.find("Expired"), std::string::npos) << index;
    EXPECT_FALSE(DirectoryExists(root + "/Expired")) << "an expired cache is deleted";
}
