// The internal calls of MovieTexture and WebCamTexture, registered with the
// audio module's calls. Instance calls resolve their receiver first (a
// missing one raises NullReferenceException and the call returns at once);
// GetPixels makes its array before that. The webcam's pixel reads refuse a
// camera that is not running or an image that is not readable, with the
// engine's messages.

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Platform/Windows/WebCam/WebCamTexture.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImagePixels.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

namespace KavioEngineVideoTextureBindings
{
using Scripting::GetReceiver;

// The common classes' slots of Color and Color32.
enum : int
{
    kSlotColor = 13,
    kSlotColor32 = 14
};

// ---- MovieTexture -----------------------------------------------------------------

void Movie_Play(MonoObject* self)
{
    if (MovieTexture* movie = GetReceiver<MovieTexture>(self))
        movie->Play();
}

void Movie_Pause(MonoObject* self)
{
    if (MovieTexture* movie = GetReceiver<MovieTexture>(self))
        movie->Pause();
}

void Movie_Stop(MonoObject* self)
{
    if (MovieTexture* movie = GetReceiver<MovieTexture>(self))
        movie->Stop();
}

MonoObject* Movie_get_audioClip(MonoObject* self)
{
    MovieTexture* movie = GetReceiver<MovieTexture>(self);
    return movie ? Scripting::ScriptingWrapperFor(movie->GetMovieAudioClip().Resolve()) : nullptr;
}

bool Movie_get_loop(MonoObject* self)
{
    MovieTexture* movie = GetReceiver<MovieTexture>(self);
    return movie && movie->GetPlayback().GetLoop();
}

void Movie_set_loop(MonoObject* self, bool loop)
{
    if (MovieTexture* movie = GetReceiver<MovieTexture>(self))
        movie->GetPlayback().SetLoop(loop);
}

bool Movie_get_isPlaying(MonoObject* self)
{
    MovieTexture* movie = GetReceiver<MovieTexture>(self);
    return movie && movie->IsMoviePlaying();
}

bool Movie_get_isReadyToPlay(MonoObject* self)
{
    MovieTexture* movie = GetReceiver<MovieTexture>(self);
    return movie && movie->ReadyToPlay();
}

float Movie_get_duration(MonoObject* self)
{
    MovieTexture* movie = GetReceiver<MovieTexture>(self);
    return movie ? movie->GetPlayback().GetDurationSeconds() : 0.0f;
}

// ---- WebCamTexture ----------------------------------------------------------------

// The managed WebCamDevice: its name and its front-facing flag.
struct ManagedWebCamDevice
{
    MonoString* name;
    int32_t flags;
};

void Cam_Internal_CreateWebCamTexture(MonoObject* self, MonoString* device, int requestedWidth, int requestedHeight,
                                      int maxFramerate)
{
    WebCamTexture* texture = static_cast<WebCamTexture*>(
        Object::Produce(ClassID::WebCamTexture, 0, kMemBaseObject, kCreateObjectDefault));
    if (!texture)
        return;
    texture->Reset();
    Scripting::ConnectScriptingWrapper(texture, self);
    texture->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    texture->SetRequestedWidth(requestedWidth);
    texture->SetRequestedHeight(requestedHeight);
    texture->SetRequestedFPS(float(maxFramerate));
    texture->SetDevice(device ? Scripting::ManagedStringToStdString(device) : std::string());
}

MonoArray* Cam_get_devices()
{
    WebCamDeviceList devices;
    EnumerateWebCamDevices(devices, true);
    MonoClass* elementClass = Scripting::GetEngineClass("WebCamDevice");
    if (!elementClass)
        return nullptr;
    MonoArray* array = Scripting::NewArray(elementClass, int(devices.size()));
    const int elementSize = KAVIO_RUNTIME.mono_array_element_size(KAVIO_RUNTIME.mono_object_get_class(
        reinterpret_cast<MonoObject*>(array)));
    for (size_t i = 0; i < devices.size(); ++i)
    {
        auto* element = static_cast<ManagedWebCamDevice*>(Scripting::GetArrayElementAddress(array, elementSize, int(i)));
        KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(&element->name, reinterpret_cast<MonoObject*>(
                                                                         Scripting::StringToManaged(devices[i].name)));
        element->flags = devices[i].isFrontFacing;
    }
    return array;
}

void Cam_Play(MonoObject* self)
{
    if (WebCamTexture* texture = GetReceiver<WebCamTexture>(self))
        texture->Play();
}

void Cam_Pause(MonoObject* self)
{
    if (WebCamTexture* texture = GetReceiver<WebCamTexture>(self))
        texture->Pause();
}

void Cam_Stop(MonoObject* self)
{
    if (WebCamTexture* texture = GetReceiver<WebCamTexture>(self))
        texture->Stop();
}

bool Cam_get_isPlaying(MonoObject* self)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    return texture && texture->IsPlaying();
}

MonoString* Cam_get_deviceName(MonoObject* self)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    if (!texture)
        return nullptr;
    if (!texture->GetDevice().empty())
        return Scripting::StringToManaged(texture->GetDevice());
    WebCamDeviceList devices;
    EnumerateWebCamDevices(devices, false);
    return Scripting::StringToManaged(devices.empty() ? std::string("no camera available.") : devices[0].name);
}

void Cam_set_deviceName(MonoObject* self, MonoString* name)
{
    if (WebCamTexture* texture = GetReceiver<WebCamTexture>(self))
        texture->SetDevice(name ? Scripting::ManagedStringToStdString(name) : std::string());
}

float Cam_get_requestedFPS(MonoObject* self)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    return texture ? texture->GetRequestedFPS() : 0.0f;
}

void Cam_set_requestedFPS(MonoObject* self, float fps)
{
    if (WebCamTexture* texture = GetReceiver<WebCamTexture>(self))
        texture->SetRequestedFPS(fps);
}

int Cam_get_requestedWidth(MonoObject* self)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    return texture ? texture->GetRequestedWidth() : 0;
}

void Cam_set_requestedWidth(MonoObject* self, int width)
{
    if (WebCamTexture* texture = GetReceiver<WebCamTexture>(self))
        texture->SetRequestedWidth(width);
}

int Cam_get_requestedHeight(MonoObject* self)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    return texture ? texture->GetRequestedHeight() : 0;
}

void Cam_set_requestedHeight(MonoObject* self, int height)
{
    if (WebCamTexture* texture = GetReceiver<WebCamTexture>(self))
        texture->SetRequestedHeight(height);
}

bool CheckPixelAccess(const WebCamTexture& texture)
{
    if (!texture.IsRunning())
    {
        ErrorString("Cannot get pixels when webcam is not running");
        return false;
    }
    if (!texture.IsImageBufferWanted() || !texture.GetImageBuffer())
    {
        ErrorString("Cannot get pixels when webcam is non-readable");
        return false;
    }
    return true;
}

// The buffer's own bytes are A, R, G, B: reads give R, G, B, A.
ColorRGBA Cam_GetPixel(MonoObject* self, int x, int y)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    if (!texture || !CheckPixelAccess(*texture))
        return ColorRGBA(0, 0, 0, 0);
    const ColorRGBA32 pixel = GetImagePixel32(reinterpret_cast<const uint8_t*>(texture->GetImageBuffer()),
                                              texture->GetBufferWidth(), texture->GetBufferHeight(),
                                              texture->GetBufferTextureFormat(), x, y, texture->GetWrapMode() == 1);
    return ColorRGBA(pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f, pixel.a / 255.0f);
}

MonoArray* Cam_GetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight)
{
    const int32_t count = int32_t(uint32_t(blockWidth) * uint32_t(blockHeight));
    if (blockWidth != 0 && count / blockWidth != blockHeight)
        return nullptr;
    if (count < 0)
        return nullptr;
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotColor), count);
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    if (!texture || !array)
        return array;
    if (blockWidth == 0 || blockHeight == 0)
        return array;
    if (!CheckPixelAccess(*texture))
        return array;
    GetImagePixels(reinterpret_cast<const uint8_t*>(texture->GetImageBuffer()), texture->GetBufferWidth(),
                   texture->GetBufferHeight(), texture->GetBufferTextureFormat(), x, y, blockWidth, blockHeight,
                   static_cast<ColorRGBA*>(Scripting::GetArrayElementAddress(array, 16, 0)));
    return array;
}

MonoArray* Cam_GetPixels32(MonoObject* self, MonoArray* colors)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    if (!texture)
        return nullptr;
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    if (colors)
    {
        const int length = Scripting::GetArrayLength(colors);
        if (int64_t(length) != int64_t(width) * height)
        {
            ErrorString(Format("Input color array length needs to match width * height, but %d != %d * %d", length,
                               width, height));
            return nullptr;
        }
    }
    else
        colors = Scripting::NewArray(Scripting::CommonClass(kSlotColor32), width * height);
    if (!colors || !CheckPixelAccess(*texture))
        return colors;
    const int destinationRowBytes = width * 4;
    const int length = Scripting::GetArrayLength(colors);
    if (int64_t(length) * 4 < int64_t(destinationRowBytes) * height)
    {
        ErrorString("Buffer is too small to get image data");
        return colors;
    }
    if (width > 0 && height > 0)
    {
        ImageReference source(width, height, texture->GetBufferWidth() * 4,
                              TextureFormat(texture->GetBufferTextureFormat()), texture->GetImageBuffer());
        ImageReference destination(width, height, destinationRowBytes, kTexFormatRGBA32,
                                   Scripting::GetArrayElementAddress(colors, 4, 0));
        destination.BlitImage(source);
    }
    return colors;
}

int Cam_get_videoRotationAngle(MonoObject* self)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    return texture ? texture->GetVideoRotationAngle() : 0;
}

bool Cam_get_videoVerticallyMirrored(MonoObject* self)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    return texture && texture->IsVideoVerticallyMirrored();
}

bool Cam_get_didUpdateThisFrame(MonoObject* self)
{
    WebCamTexture* texture = GetReceiver<WebCamTexture>(self);
    return texture && texture->DidUpdateThisFrame();
}

struct Entry
{
    const char* name;
    const void* function;
};
#define VIDEO_CALL(name, function) {name, reinterpret_cast<const void*>(&function)}
const Entry kEntries[] = {
    VIDEO_CALL("KavioEngine.MovieTexture::INTERNAL_CALL_Play", Movie_Play),
    VIDEO_CALL("KavioEngine.MovieTexture::INTERNAL_CALL_Pause", Movie_Pause),
    VIDEO_CALL("KavioEngine.MovieTexture::INTERNAL_CALL_Stop", Movie_Stop),
    VIDEO_CALL("KavioEngine.MovieTexture::get_audioClip", Movie_get_audioClip),
    VIDEO_CALL("KavioEngine.MovieTexture::get_loop", Movie_get_loop),
    VIDEO_CALL("KavioEngine.MovieTexture::set_loop", Movie_set_loop),
    VIDEO_CALL("KavioEngine.MovieTexture::get_isPlaying", Movie_get_isPlaying),
    VIDEO_CALL("KavioEngine.MovieTexture::get_isReadyToPlay", Movie_get_isReadyToPlay),
    VIDEO_CALL("KavioEngine.MovieTexture::get_duration", Movie_get_duration),
    VIDEO_CALL("KavioEngine.WebCamTexture::Internal_CreateWebCamTexture", Cam_Internal_CreateWebCamTexture),
    VIDEO_CALL("KavioEngine.WebCamTexture::get_devices", Cam_get_devices),
    VIDEO_CALL("KavioEngine.WebCamTexture::INTERNAL_CALL_Play", Cam_Play),
    VIDEO_CALL("KavioEngine.WebCamTexture::INTERNAL_CALL_Pause", Cam_Pause),
    VIDEO_CALL("KavioEngine.WebCamTexture::INTERNAL_CALL_Stop", Cam_Stop),
    VIDEO_CALL("KavioEngine.WebCamTexture::get_isPlaying", Cam_get_isPlaying),
    VIDEO_CALL("KavioEngine.WebCamTexture::get_deviceName", Cam_get_deviceName),
    VIDEO_CALL("KavioEngine.WebCamTexture::set_deviceName", Cam_set_deviceName),
    VIDEO_CALL("KavioEngine.WebCamTexture::get_requestedFPS", Cam_get_requestedFPS),
    VIDEO_CALL("KavioEngine.WebCamTexture::set_requestedFPS", Cam_set_requestedFPS),
    VIDEO_CALL("KavioEngine.WebCamTexture::get_requestedWidth", Cam_get_requestedWidth),
    VIDEO_CALL("KavioEngine.WebCamTexture::set_requestedWidth", Cam_set_requestedWidth),
    VIDEO_CALL("KavioEngine.WebCamTexture::get_requestedHeight", Cam_get_requestedHeight),
    VIDEO_CALL("KavioEngine.WebCamTexture::set_requestedHeight", Cam_set_requestedHeight),
    VIDEO_CALL("KavioEngine.WebCamTexture::GetPixel", Cam_GetPixel),
    VIDEO_CALL("KavioEngine.WebCamTexture::GetPixels", Cam_GetPixels),
    VIDEO_CALL("KavioEngine.WebCamTexture::GetPixels32", Cam_GetPixels32),
    VIDEO_CALL("KavioEngine.WebCamTexture::get_videoRotationAngle", Cam_get_videoRotationAngle),
    VIDEO_CALL("KavioEngine.WebCamTexture::get_videoVerticallyMirrored", Cam_get_videoVerticallyMirrored),
    VIDEO_CALL("KavioEngine.WebCamTexture::get_didUpdateThisFrame", Cam_get_didUpdateThisFrame),
};
#undef VIDEO_CALL
constexpr size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

struct Tables
{
    const char* names[kEntryCount + 1];
    const void* functions[kEntryCount + 1];
    Tables()
    {
        for (size_t i = 0; i < kEntryCount; ++i)
        {
            names[i] = kEntries[i].name;
            functions[i] = kEntries[i].function;
        }
        names[kEntryCount] = nullptr;
        functions[kEntryCount] = nullptr;
    }
};
const Tables s_Tables;
} // namespace KavioEngineVideoTextureBindings

void RegisterBindingUnit_KavioEngineVideoTexture()
{
    RegisterBindingUnit(KavioEngineVideoTextureBindings::s_Tables.names,
                        KavioEngineVideoTextureBindings::s_Tables.functions);
}
