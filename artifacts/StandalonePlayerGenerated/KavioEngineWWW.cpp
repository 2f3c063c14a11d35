// The internal calls of WWW, Caching, KavioLogWriter.
//
// A managed WWW holds a native request in its first field and owns one
// reference to it; DestroyWWW clears the field before it releases, so the
// reference goes exactly once and every later call finds the handle disposed.
// A request of the cached kind gives its data only as its asset bundle. A
// request whose security policy does not allow access refuses its bytes and
// text, and the textures it loads cannot be read back.
//
// Audio clips and movies of a request come from the audio module (null
// without it).

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include <cstring>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/AudioInterface.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"
#include "Runtime/Serialize/Bundles/WebRequestCached.h"
#include "Runtime/Textures/Images/ImageDecoding.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineWWWBindings
{
namespace
{
constexpr int kSecurityPolicyAllowed = 1;
constexpr int kCommonCacheIndex = 91;
const char kDisposedMessage[] = "WWW class has already been disposed.";
const char kCachedDataMessage[] = "WWWCached data can only be accessed using the assetBundle property!";
const char kNoPolicyMessage[] = "No valid crossdomain policy available to allow access";

// Script text (the managed console's writer) goes to the log as it is: it is
// printed, never used as a format.
void WriteStringToKavioLog(MonoString* text)
{
    if (text)
        PrintToLog("%s", Scripting::ToStdString(text).c_str());
}

// ---- the request behind a handle ----------------------------------------------

WWW* GetRequest(MonoObject* self)
{
    return static_cast<WWW*>(Scripting::GetWrapperPointer(self));
}

WWW* GetRequestOrRaise(MonoObject* self)
{
    return static_cast<WWW*>(Scripting::GetWrapperPointerOrRaise(self, kDisposedMessage));
}

// The cached-kind rule: true (with the message logged) when the request's data
// may only be had as its asset bundle.
bool RefusesDataOfCachedKind(WWW& request)
{
    if (request.GetType() != kWWWTypeCached)
        return false;
    ErrorString(kCachedDataMessage);
    return true;
}

bool IsAccessAllowed(WWW& request)
{
    return request.GetSecurityPolicy() == kSecurityPolicyAllowed;
}

// The security rule of the calls that hand out data: a refusal raises
// SecurityException; true when access is allowed.
bool AllowsAccessOrRaise(WWW& request)
{
    if (IsAccessAllowed(request))
        return true;
    Scripting::RaiseSecurityException("%s", kNoPolicyMessage);
    return false;
}

// The security rule of the calls that load images: the image stays, but its
// pixels may not be read back, and nor may the screen it could be drawn on.
void ApplyImageSecurity(WWW& request, Texture2D& texture)
{
    if (!IsAccessAllowed(request))
    {
        texture.SetReadAllowed(false);
        RenderBindings::RevokeScreenRead();
    }
}

// ---- creation -----------------------------------------------------------------

// Name, value pairs; a later duplicate name replaces the earlier value, a last
// unpaired element is ignored.
WWWHeaders HeadersFromPairs(MonoArray* pairs)
{
    WWWHeaders headers;
    const int length = Scripting::GetArrayLengthOrZero(pairs);
    for (int i = 0; i + 1 < length; i += 2)
        headers[Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(pairs, i)))] =
            Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(pairs, i + 1)));
    return headers;
}

void InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headerPairs)
{
    const std::string address = Scripting::ToStdString(url);
    const void* post = nullptr;
    int postLength = -1;
    if (postData)
    {
        // An empty array is passed on as it is (data, length 0): the request
        // refuses a zero-sized body.
        postLength = Scripting::GetArrayLength(postData);
        post = Scripting::GetArrayElementAddress(postData, 1, 0);
    }
    WWW* request = WWW::Create(address.c_str(), post, postLength, HeadersFromPairs(headerPairs));
    Scripting::SetWrapperPointer(self, request);
}

void CreateCachedWWW(MonoObject* self, MonoString* url, int version, uint32_t crc)
{
    const std::string address = Scripting::ToStdString(url);
    Scripting::SetWrapperPointer(self, new WWWCached(address.c_str(), version, crc));
}

void DestroyWWW(MonoObject* self, bool cancel)
{
    WWW* request = GetRequest(self);
    Scripting::SetWrapperPointer(self, nullptr);
    if (!request)
        return;
    if (cancel)
        request->Cancel();
    request->Release();
}

// The data as a new managed string, read synchronously.
MonoString* GetURL(MonoString* url)
{
    const std::string address = Scripting::ToStdString(url);
    WWW* request = WWW::Create(address.c_str(), nullptr, -1, WWWHeaders());
    MonoString* text = nullptr;
    if (AllowsAccessOrRaise(*request))
    {
        if (request->HasDownloadedOrMayBlock())
        {
            const uint8_t* data = request->GetData();
            text = Scripting::TextToManaged(reinterpret_cast<const char*>(data), int(request->GetSize()));
        }
        else
            text = Scripting::StringToManaged("");
    }
    request->Release();
    return text;
}

// ---- results ------------------------------------------------------------------

bool get_isDone(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    return request && request->IsDone();
}

float get_progress(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    return request ? request->GetProgress() : 0.0f;
}

float get_uploadProgress(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    return request ? request->GetUploadProgress() : 0.0f;
}

int get_bytesDownloaded(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    return request ? int(request->GetPartialSize()) : 0;
}

int get_size(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    return request && request->HasDownloadedOrMayBlock() ? int(request->GetSize()) : 0;
}

MonoString* get_url(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    return request ? Scripting::StdStringToManaged(request->GetUrl()) : nullptr;
}

MonoString* get_error(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    const char* error = request ? request->GetError() : nullptr;
    return error ? Scripting::StdStringToManaged(error) : nullptr;
}

MonoString* get_responseHeadersString(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    return request ? Scripting::StringToManaged(request->GetResponseHeaders()) : nullptr;
}

int get_threadPriority(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    return request ? request->GetThreadPriority() : 0;
}

void set_threadPriority(MonoObject* self, int priority)
{
    if (WWW* request = GetRequestOrRaise(self))
        request->SetThreadPriority(priority);
}

MonoArray* get_bytes(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    if (!request || RefusesDataOfCachedKind(*request) || !AllowsAccessOrRaise(*request))
        return nullptr;
    MonoClass* byteClass = KAVIO_RUNTIME.mono_get_byte_class();
    if (!request->HasDownloadedOrMayBlock())
        return Scripting::NewArray(byteClass, 0);
    const uint8_t* data = request->GetData();
    const int size = int(request->GetSize());
    MonoArray* bytes = Scripting::NewArray(byteClass, size);
    if (size > 0)
        std::memcpy(Scripting::GetArrayElementAddress(bytes, 1, 0), data, size_t(size));
    return bytes;
}

MonoObject* GetTexture(MonoObject* self, bool markNonReadable)
{
    WWW* request = GetRequestOrRaise(self);
    if (!request || RefusesDataOfCachedKind(*request))
        return nullptr;
    Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kDefault, kMemTexture);
    if (request->HasDownloadedOrMayBlock())
    {
        const uint8_t* data = request->GetData();
        LoadMemoryImageIntoTexture(*texture, data, request->GetSize(), kImageLoadUncompressed, markNonReadable);
        ApplyImageSecurity(*request, *texture);
    }
    else
        LoadMemoryImageIntoTexture(*texture, nullptr, 0, kImageLoadUncompressed, false);
    return Scripting::ScriptingWrapperFor(texture);
}

void LoadImageIntoTexture(MonoObject* self, MonoObject* textureWrapper)
{
    WWW* request = GetRequestOrRaise(self);
    if (!request || RefusesDataOfCachedKind(*request) || !request->HasDownloadedOrMayBlock())
        return;
    Texture2D* texture = Scripting::GetReceiver<Texture2D>(textureWrapper);
    if (!texture)
        return;
    const TextureFormat format = texture->GetTextureFormat();
    const bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    const uint8_t* data = request->GetData();
    LoadMemoryImageIntoTexture(*texture, data, request->GetSize(), compress ? kImageLoadDXTDithered : kImageLoadUncompressed,
                               false);
    ApplyImageSecurity(*request, *texture);
}

MonoObject* GetAudioClip(MonoObject* self, bool threeD, bool stream, int audioType)
{
    WWW* request = GetRequestOrRaise(self);
    AudioInterface* audio = GetAudioInterface();
    if (!request || !audio || RefusesDataOfCachedKind(*request))
        return nullptr;
    return Scripting::ScriptingWrapperFor(audio->CreateAudioClipFromWWW(request, threeD, stream, audioType));
}

MonoObject* get_oggVorbis(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    AudioInterface* audio = GetAudioInterface();
    if (!request || !audio)
        return nullptr;
    if (!audio->IsFormatSupported("ogg"))
    {
        ErrorString("Streaming of 'ogg' on this platform is not supported");
        return nullptr;
    }
    if (RefusesDataOfCachedKind(*request) || !request->HasDownloadedOrMayBlock())
        return nullptr;
    return Scripting::ScriptingWrapperFor(audio->CreateAudioClipOGGFromWWW(request));
}

MonoObject* get_movie(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    AudioInterface* audio = GetAudioInterface();
    if (!request || RefusesDataOfCachedKind(*request) || !audio)
        return nullptr;
    return Scripting::ScriptingWrapperFor(audio->CreateMovieTextureFromWWW(request));
}

MonoObject* get_assetBundle(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    return request ? Scripting::InstanceIDToScriptingObject(GetAssetBundleOfRequest(*request)) : nullptr;
}

void LoadKavioWeb(MonoObject* self)
{
    WWW* request = GetRequestOrRaise(self);
    if (request && request->HasDownloadedOrMayBlock() && AllowsAccessOrRaise(*request))
        LogString(std::string("Requested loading kavio web file ") + request->GetUrl() +
                  ". This will only be loaded in the web player.");
}

// ---- Caching ------------------------------------------------------------------

bool Caching_get_enabled()
{
    return GetCachingManager().GetEnabled();
}

void Caching_set_enabled(bool enabled)
{
    GetCachingManager().SetEnabled(enabled);
}

bool Caching_get_ready()
{
    return GetCachingManager().IsReady();
}

int64_t Caching_get_maximumAvailableDiskSpace()
{
    return int64_t(GetCachingManager().GetMaximumAvailableDiskSpace());
}

void Caching_set_maximumAvailableDiskSpace(int64_t bytes)
{
    GetCachingManager().SetMaximumAvailableDiskSpace(uint64_t(bytes));
}

int64_t Caching_get_spaceOccupied()
{
    return int64_t(GetCachingManager().GetSpaceOccupied());
}

// The maximum minus the used bytes, negative when the maximum was set below
// what the cache holds.
int64_t Caching_get_spaceFree()
{
    CachingManager& manager = GetCachingManager();
    return int64_t(manager.GetMaximumAvailableDiskSpace()) - int64_t(manager.GetSpaceOccupied());
}

int Caching_get_expirationDelay()
{
    return GetCachingManager().GetExpirationDelay();
}

void Caching_set_expirationDelay(int seconds)
{
    GetCachingManager().SetExpirationDelay(seconds);
}

bool Caching_CleanCache()
{
    return GetCachingManager().CleanCache();
}

bool Caching_CleanNamedCache(MonoString* name)
{
    return GetCachingManager().CleanNamedCache(Scripting::ToStdString(name));
}

bool Caching_IsVersionCached(MonoString* url, int version)
{
    return GetCachingManager().IsVersionCached(Scripting::ToStdString(url), version);
}

bool Caching_MarkAsUsed(MonoString* url, int version)
{
    return GetCachingManager().MarkAsUsed(Scripting::ToStdString(url), version);
}

int Caching_GetVersionFromCache(MonoString* url)
{
    return GetCachingManager().GetVersionFromCache(Scripting::ToStdString(url));
}

// One CacheIndex value per known cache: its name, and the low 32 bits of its
// used bytes and of its expiry time.
MonoArray* Caching_get_index()
{
    const std::vector<CacheIndex> caches = GetCachingManager().GetIndex();
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetCommonClasses().GetClass(kCommonCacheIndex) : nullptr;
    if (!klass)
        return nullptr;
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoArray* array = Scripting::NewArray(klass, int(caches.size()));
    const int elementSize = api.mono_array_element_size(api.mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    // Field offsets of a value type count its (absent) object header.
    const int header = int(sizeof(void*)) * 2;
    const int nameOffset = api.mono_field_get_offset(api.mono_class_get_field_from_name(klass, "name")) - header;
    const int usedOffset = api.mono_field_get_offset(api.mono_class_get_field_from_name(klass, "bytesUsed")) - header;
    const int expiresOffset = api.mono_field_get_offset(api.mono_class_get_field_from_name(klass, "expires")) - header;
    for (size_t i = 0; i < caches.size(); ++i)
    {
        uint8_t* element = static_cast<uint8_t*>(Scripting::GetArrayElementAddress(array, elementSize, int(i)));
        api.mono_gc_wbarrier_generic_store(element + nameOffset, reinterpret_cast<MonoObject*>(Scripting::StringToManaged(caches[i].name)));
        const int32_t used = int32_t(uint32_t(caches[i].bytesUsed));
        const int32_t expires = int32_t(uint32_t(caches[i].expirationDate));
        std::memcpy(element + usedOffset, &used, sizeof(used));
        std::memcpy(element + expiresOffset, &expires, sizeof(expires));
    }
    return array;
}
} // namespace

const char* const kNames[] = {
    "KavioEngine.WWW::InitWWW",
    "KavioEngine.WWW::.ctor",
    "KavioEngine.WWW::GetURL",
    "KavioEngine.WWW::DestroyWWW",
    "KavioEngine.WWW::get_isDone",
    "KavioEngine.WWW::get_progress",
    "KavioEngine.WWW::get_uploadProgress",
    "KavioEngine.WWW::get_bytesDownloaded",
    "KavioEngine.WWW::get_size",
    "KavioEngine.WWW::get_url",
    "KavioEngine.WWW::get_error",
    "KavioEngine.WWW::get_responseHeadersString",
    "KavioEngine.WWW::get_threadPriority",
    "KavioEngine.WWW::set_threadPriority",
    "KavioEngine.WWW::get_bytes",
    "KavioEngine.WWW::GetTexture",
    "KavioEngine.WWW::LoadImageIntoTexture",
    "KavioEngine.WWW::GetAudioClip",
    "KavioEngine.WWW::get_oggVorbis",
    "KavioEngine.WWW::get_movie",
    "KavioEngine.WWW::get_assetBundle",
    "KavioEngine.WWW::LoadKavioWeb",
    "KavioEngine.WWW::enforceWebSecurityRestrictions",
    "KavioEngine.Caching::get_enabled",
    "KavioEngine.Caching::set_enabled",
    "KavioEngine.Caching::get_ready",
    "KavioEngine.Caching::get_maximumAvailableDiskSpace",
    "KavioEngine.Caching::set_maximumAvailableDiskSpace",
    "KavioEngine.Caching::get_spaceOccupied",
    "KavioEngine.Caching::get_spaceUsed",
    "KavioEngine.Caching::get_spaceFree",
    "KavioEngine.Caching::get_spaceAvailable",
    "KavioEngine.Caching::get_expirationDelay",
    "KavioEngine.Caching::set_expirationDelay",
    "KavioEngine.Caching::CleanCache",
    "KavioEngine.Caching::CleanNamedCache",
    "KavioEngine.Caching::IsVersionCached",
    "KavioEngine.Caching::MarkAsUsed",
    "KavioEngine.Caching::get_index",
    "KavioEngine.Caching::DeleteFromCache",
    "KavioEngine.Caching::GetVersionFromCache",
    "KavioEngine.KavioLogWriter::WriteStringToKavioLog",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&InitWWW),
    reinterpret_cast<const void*>(&CreateCachedWWW),
    reinterpret_cast<const void*>(&GetURL),
    reinterpret_cast<const void*>(&DestroyWWW),
    reinterpret_cast<const void*>(&get_isDone),
    reinterpret_cast<const void*>(&get_progress),
    reinterpret_cast<const void*>(&get_uploadProgress),
    reinterpret_cast<const void*>(&get_bytesDownloaded),
    reinterpret_cast<const void*>(&get_size),
    reinterpret_cast<const void*>(&get_url),
    reinterpret_cast<const void*>(&get_error),
    reinterpret_cast<const void*>(&get_responseHeadersString),
    reinterpret_cast<const void*>(&get_threadPriority),
    reinterpret_cast<const void*>(&set_threadPriority),
    reinterpret_cast<const void*>(&get_bytes),
    reinterpret_cast<const void*>(&GetTexture),
    reinterpret_cast<const void*>(&LoadImageIntoTexture),
    reinterpret_cast<const void*>(&GetAudioClip),
    reinterpret_cast<const void*>(&get_oggVorbis),
    reinterpret_cast<const void*>(&get_movie),
    reinterpret_cast<const void*>(&get_assetBundle),
    reinterpret_cast<const void*>(&LoadKavioWeb),
    reinterpret_cast<const void*>(&Scripting::ReturnNull), // no web-player security here
    reinterpret_cast<const void*>(&Caching_get_enabled),
    reinterpret_cast<const void*>(&Caching_set_enabled),
    reinterpret_cast<const void*>(&Caching_get_ready),
    reinterpret_cast<const void*>(&Caching_get_maximumAvailableDiskSpace),
    reinterpret_cast<const void*>(&Caching_set_maximumAvailableDiskSpace),
    reinterpret_cast<const void*>(&Caching_get_spaceOccupied),
    reinterpret_cast<const void*>(&Caching_get_spaceOccupied),
    reinterpret_cast<const void*>(&Caching_get_spaceFree),
    reinterpret_cast<const void*>(&Caching_get_spaceFree),
    reinterpret_cast<const void*>(&Caching_get_expirationDelay),
    reinterpret_cast<const void*>(&Caching_set_expirationDelay),
    reinterpret_cast<const void*>(&Caching_CleanCache),
    reinterpret_cast<const void*>(&Caching_CleanNamedCache),
    reinterpret_cast<const void*>(&Caching_IsVersionCached),
    reinterpret_cast<const void*>(&Caching_MarkAsUsed),
    reinterpret_cast<const void*>(&Caching_get_index),
    reinterpret_cast<const void*>(&Scripting::ReturnNull), // nothing cached here to delete
    reinterpret_cast<const void*>(&Caching_GetVersionFromCache),
    reinterpret_cast<const void*>(&WriteStringToKavioLog),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineWWWBindings

void RegisterBindingUnit_KavioEngineWWW()
{
    RegisterBindingUnit(KavioEngineWWWBindings::kNames, KavioEngineWWWBindings::kFunctions);
}
