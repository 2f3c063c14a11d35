// The internal calls of Texture, Texture2D, Cubemap, Texture3D, SparseTexture
// and RenderTexture.
//
// Instance calls resolve their receiver (a missing one raises
// NullReferenceException and the call returns at once; the few RenderTexture
// calls that take null say so). Pixel calls of readable-only textures raise
// KavioException when the texture is not readable. Textures made by managed
// constructors are created, initialised and only then joined to their
// wrapper; a failed initialisation destroys the half-made object and raises.
// Main thread.

#include <climits>
#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Images/ImageDecoding.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TexturePacking.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineTextureBindings
{
using RenderBindings::ManagedRenderBuffer;
using Scripting::GetReceiver;

// The kSlot values are indexes handed to Scripting::CommonClass, which answers the element class
// for a new managed array, so they must agree with the order of the table behind that call.
// kTempBufferDiscardContents is different: it is the flags argument RenderTexture_GetTemporary
// gives to GetTempBuffer.
enum : int
{
    kSlotRect = 6,
    kSlotColor = 13,
    kSlotColor32 = 14,
    kSlotByte = 31,
    kTempBufferDiscardContents = 2
};

// Shared by the Texture2D, Cubemap and Texture3D create calls; the sparse one passes a text of its
// own to FailCreation.
const char kCreateFailed[] = "Failed to create texture because of invalid parameters.";

// The receiver when its pixels may be touched; otherwise KavioException
// with the texture's name, and null.
template <class T>
T* ReadableReceiver(MonoObject* self)
{
    // GetReceiver has already raised for a missing receiver, so the null it returns passes
    // straight through without a second exception. Callers therefore need one null test for both
    // cases, and must not raise anything themselves when they see null.
    T* texture = GetReceiver<T>(self);
    if (texture && !texture->IsReadable())
    {
        // The raise is followed by an ordinary return, so callers still run after it. Each has to
        // stop on the null result, or it would touch pixels with an exception already pending.
        Scripting::RaiseKavioException("Texture '%s' is not readable, the texture memory can not be accessed from "
                                       "scripts. You can make the texture readable in the Texture Import Settings.",
                                       texture->GetName());
        return nullptr;
    }
    return texture;
}

// Gives native code a direct pointer into the managed array, with sizeof(T) as the element step,
// so T must have the same size as the managed element. Nothing is copied: the pointer is good for
// the duration of the call and should not be stored.
template <class T>
const T* Elements(MonoArray* array)
{
    // With no elements there is no element 0 whose address could be taken, so the answer is null.
    // Callers pass Length(array) beside the pointer, which makes an empty array arrive as the
    // consistent pair null and 0.
    return Scripting::GetArrayLengthOrZero(array) > 0
               ? static_cast<const T*>(Scripting::GetArrayElementAddress(array, int(sizeof(T)), 0))
               : nullptr;
}

// A script's float coordinate as an int, truncated toward zero as the
// cast would, but defined for every float: NaN reads as 0, and values past
// the int range as its ends.
int TruncateToInt(float value)
{
    // NaN is the one float that differs from itself. It has to be caught first, because both range
    // comparisons below are false for it and it would reach the cast, where the result is
    // undefined.
    if (!(value == value))
        return 0;
    // The bound is 2^31, which a float holds exactly; INT_MAX itself has no exact float. The
    // largest float below the bound is 2147483520, so whatever passes this test fits in an int.
    if (value >= 2147483648.0f)
        return INT_MAX;
    // Here the bound is itself a valid int, so answering INT_MIN for equality is exact and not a
    // clamp.
    if (value <= -2147483648.0f)
        return INT_MIN;
    // The value is now known to be in range and the cast drops the fraction: 3.9 gives 3 and -3.9
    // gives -3, not -4.
    return int(value);
}

// Short form used wherever a script's array goes to the engine; it pairs with Elements, which
// tests the same length.
int Length(MonoArray* array)
{
    return Scripting::GetArrayLengthOrZero(array);
}

// width x height x depth when it fits in 32 bits (the element count of a
// managed array), else -1.
int64_t ElementCount(int64_t width, int64_t height, int64_t depth = 1)
{
    // Two negative sides would multiply to a positive count, for example -4 x -4 = 16, so the
    // signs are tested before the product is taken.
    if (width < 0 || height < 0 || depth < 0)
        return -1;
    // The factors are 64-bit so that a rectangle's real size can be compared with INT_MAX. 46340 x
    // 46340 = 2147395600 still fits, while 65536 x 65536 = 4294967296 gives -1; in 32-bit
    // arithmetic the latter would have wrapped to 0 and looked like an empty rectangle.
    const int64_t count = width * height * depth;
    return count > INT_MAX ? -1 : count;
}

// The count must already be checked by the caller. The result can be null, which each caller tests
// before it asks for the elements.
MonoArray* NewColorArray(int count)
{
    return Scripting::NewArray(Scripting::CommonClass(kSlotColor), count);
}

// The writable counterpart of Elements, for arrays this unit has just made. It reads the length
// without the OrZero variant, so the array must not be null. The step of 16 is the size of one
// ColorRGBA and has to change with that type.
ColorRGBA* ColorElements(MonoArray* array)
{
    return Scripting::GetArrayLength(array) > 0 ? static_cast<ColorRGBA*>(Scripting::GetArrayElementAddress(array, 16, 0))
                                                : nullptr;
}

// Rounds a script's bit count up to one of three depth formats: 0 or less gives 0 (no depth), 1 to
// 16 gives 1, and anything above gives 2. The get_depth getter maps these back to 0, 16 and 24, so
// a script that sets 8 reads 16, and one that sets 32 reads 24.
int DepthFormatForBits(int bits)
{
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

// A new texture object of the class, reset, not yet joined to a wrapper.
template <class T>
T* ProduceTexture()
{
    // T must be the class that T::kClassID names, because the result is cast to T without a check.
    // Produce may give null; the create calls then return without raising, and the wrapper stays
    // unjoined.
    Object* object = Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object)
        object->Reset();
    return static_cast<T*>(object);
}

// Last step of a successful creation, shared by all the create calls. The wrapper is joined first,
// so the texture already has its managed side when AwakeAfterLoad runs. Everything that can fail,
// and any state that awake should see, has to come before this call.
void FinishCreation(Texture& texture, MonoObject* wrapper)
{
    Scripting::ConnectScriptingWrapper(&texture, wrapper);
    texture.AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
}

// Last step of a failed creation. It must run instead of FinishCreation, never after it, since the
// wrapper would otherwise refer to a deleted object. The caller's texture pointer is dead once
// this returns.
void FailCreation(Object* texture, const char* message)
{
    // Deleting before raising means the half-made object is gone however the raise leaves this
    // function.
    Object::Delete(texture);
    // The message goes through "%s" so that a percent sign in it would be printed and not read as
    // a format directive.
    Scripting::RaiseKavioException("%s", message);
}

// ---- Texture ------------------------------------------------------------------

int Texture_get_masterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}

// This and the other global settings below are static in the engine: they have no receiver, affect
// textures as a whole and cannot raise for a missing object.
void Texture_set_masterTextureLimit(int limit)
{
    Texture::SetMasterTextureLimit(limit, true);
}

int Texture_get_anisotropicFiltering()
{
    return Texture::GetAnisotropicFilteringMode();
}

void Texture_set_anisotropicFiltering(int mode)
{
    Texture::SetAnisotropicFilteringMode(mode);
}

void Texture_SetGlobalAnisotropicFilteringLimits(int minimum, int maximum)
{
    Texture::SetGlobalAnisotropicFilteringLimits(minimum, maximum);
}

// The texture arrives as an explicit argument and is still resolved as a receiver, so a missing
// one raises. The 0 returned then is just a filler beside the pending exception, as it is in the
// other getters.
int Texture_Internal_GetWidth(MonoObject* texture)
{
    Texture* receiver = GetReceiver<Texture>(texture);
    return receiver ? receiver->GetDataWidth() : 0;
}

int Texture_Internal_GetHeight(MonoObject* texture)
{
    Texture* receiver = GetReceiver<Texture>(texture);
    return receiver ? receiver->GetDataHeight() : 0;
}

int Texture_get_filterMode(MonoObject* self)
{
    Texture* texture = GetReceiver<Texture>(self);
    return texture ? texture->GetFilterMode() : 0;
}

void Texture_set_filterMode(MonoObject* self, int mode)
{
    if (Texture* texture = GetReceiver<Texture>(self))
        texture->SetFilterMode(mode);
}

int Texture_get_anisoLevel(MonoObject* self)
{
    Texture* texture = GetReceiver<Texture>(self);
    return texture ? texture->GetAnisoLevel() : 0;
}

void Texture_set_anisoLevel(MonoObject* self, int level)
{
    if (Texture* texture = GetReceiver<Texture>(self))
        texture->SetAnisoLevel(level);
}

int Texture_get_wrapMode(MonoObject* self)
{
    Texture* texture = GetReceiver<Texture>(self);
    return texture ? texture->GetWrapMode() : 0;
}

void Texture_set_wrapMode(MonoObject* self, int mode)
{
    if (Texture* texture = GetReceiver<Texture>(self))
        texture->SetWrapMode(mode);
}

float Texture_get_mipMapBias(MonoObject* self)
{
    Texture* texture = GetReceiver<Texture>(self);
    return texture ? texture->GetMipBias() : 0.0f;
}

void Texture_set_mipMapBias(MonoObject* self, float bias)
{
    if (Texture* texture = GetReceiver<Texture>(self))
        texture->SetMipMapBias(bias);
}

// The result goes out through a pointer and not as a return value. With a missing receiver the
// output is left untouched, so the caller must not rely on it after the exception.
void Texture_Internal_GetTexelSize(MonoObject* self, Vector2f* output)
{
    if (Texture* texture = GetReceiver<Texture>(self))
        *output = Vector2f(texture->GetTexelSizeX(), texture->GetTexelSizeY());
}

void* Texture_GetNativeTexturePtr(MonoObject* self)
{
    Texture* texture = GetReceiver<Texture>(self);
    return texture ? texture->GetNativeTexturePtr() : nullptr;
}

// The engine's ID is narrowed to the int that the managed signature returns.
int Texture_GetNativeTextureID(MonoObject* self)
{
    Texture* texture = GetReceiver<Texture>(self);
    return texture ? int(texture->GetNativeTextureID()) : 0;
}

// ---- Texture2D ----------------------------------------------------------------

void Texture2D_Internal_Create(MonoObject* wrapper, int width, int height, int format, bool mipmap, bool linear,
                               void* nativeTexture)
{
    Texture2D* texture = ProduceTexture<Texture2D>();
    if (!texture)
        return;
    // The 1 is the image count, where a cubemap passes 6. The native pointer travels as an
    // integer, and the mipmap flag is turned into the mask that InitTexture expects.
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmap ? Texture2D::kMipmapMask : 0, 1,
                              intptr_t(nativeTexture)))
    {
        FailCreation(texture, kCreateFailed);
        return;
    }
    // The flag is inverted on the way in: a linear texture stores 0, any other stores 1. It is set
    // after InitTexture has succeeded and before FinishCreation, so the value is in place when the
    // texture awakes.
    texture->SetStoredColorSpace(linear ? 0 : 1);
    FinishCreation(*texture, wrapper);
}

int Texture2D_get_mipmapCount(MonoObject* self)
{
    Texture2D* texture = GetReceiver<Texture2D>(self);
    return texture ? texture->CountMipmaps() : 0;
}

int Texture2D_get_format(MonoObject* self)
{
    Texture2D* texture = GetReceiver<Texture2D>(self);
    return texture ? int(texture->GetTextureFormat()) : 0;
}

// Goes straight to the graphics device with the texture's ID and the new native pointer. The size
// and format held by the texture object are not changed here, and because no pixels in script
// reach are touched, the texture need not be readable.
void Texture2D_UpdateExternalTexture(MonoObject* self, void* nativeTexture)
{
    if (Texture2D* texture = GetReceiver<Texture2D>(self))
        GetGfxDevice().UpdateNativeTexture(texture->GetTextureID(), intptr_t(nativeTexture));
}

// The colour arrives by pointer and is read only once the receiver has passed the readable check.
// The leading 0 selects image 0, the single image of a Texture2D.
void Texture2D_INTERNAL_CALL_SetPixel(MonoObject* self, int x, int y, const ColorRGBA* color)
{
    if (Texture2D* texture = ReadableReceiver<Texture2D>(self))
        texture->SetPixel(0, x, y, *color);
}

// On a missing or unreadable texture the caller gets a default-built colour beside the pending
// exception, so that value says nothing about the texture.
ColorRGBA Texture2D_GetPixel(MonoObject* self, int x, int y)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    return texture ? texture->GetPixel(0, x, y) : ColorRGBA();
}

ColorRGBA Texture2D_GetPixelBilinear(MonoObject* self, float u, float v)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    return texture ? texture->GetPixelBilinear(0, u, v) : ColorRGBA();
}

// SetPixels takes the length before the pointer, with the mip level and image index last.
// SetPixels32 below takes the level first and the pointer before the length, so arguments cannot
// be copied from one call to the other.
void Texture2D_SetPixels(MonoObject* self, int x, int y, int width, int height, MonoArray* colors, int mipLevel)
{
    if (Texture2D* texture = ReadableReceiver<Texture2D>(self))
        texture->SetPixels(x, y, width, height, Length(colors), Elements<ColorRGBA>(colors), mipLevel, 0);
}

void Texture2D_SetPixels32(MonoObject* self, MonoArray* colors, int mipLevel)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    if (!texture)
        return;
    const int mipCount = texture->CountMipmaps();
    // The valid levels are 0 to mipCount - 1: a 256 x 256 texture with a full chain has 9 levels,
    // so 8 is the last one accepted. A bad level is logged against the texture and the call gives
    // up; it does not raise an exception.
    if (mipLevel < 0 || mipLevel >= mipCount)
    {
        ErrorStringObject(Format("SetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount),
                          texture->GetInstanceID());
        return;
    }
    texture->SetPixels32(mipLevel, Elements<ColorRGBA32>(colors), Length(colors));
}

// Decodes an image file held in memory into the texture. It asks for the plain receiver, so an
// unreadable texture is accepted here, and failure is reported through the returned bool.
bool Texture2D_LoadImage(MonoObject* self, MonoArray* data)
{
    Texture2D* texture = GetReceiver<Texture2D>(self);
    if (!texture)
        return false;
    const TextureFormat format = texture->GetTextureFormat();
    // The format the texture has before the load decides how the result is stored: a DXT1, DXT3 or
    // DXT5 texture is compressed again with dithering, any other is loaded uncompressed. It has to
    // be read before the load, which may replace the format.
    const bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    return LoadMemoryImageIntoTexture(*texture, Elements<uint8_t>(data), size_t(Length(data)),
                                      compress ? kImageLoadDXTDithered : kImageLoadUncompressed, false);
}

void Texture2D_LoadRawTextureData(MonoObject* self, MonoArray* data)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    if (!texture)
        return;
    // The texture, not the script, decides how many bytes are copied. A longer array is accepted
    // and its tail ignored; a shorter one raises before a single byte is written.
    const int size = texture->GetCompleteImageSize();
    if (Length(data) < size)
    {
        Scripting::RaiseKavioException("LoadRawTextureData: not enough data provided (will result in overread).");
        return;
    }
    // A texture without pixel data in memory is left alone silently. The size test also keeps
    // memcpy from being handed the null that Elements gives for an empty array; past the length
    // check, a size above 0 guarantees that the array has elements.
    if (uint8_t* pixels = texture->GetRawImageData(0); pixels && size > 0)
        std::memcpy(pixels, Elements<uint8_t>(data), size_t(size));
}

// A rectangle whose texel count does not fit in 32 bits answers null.
MonoArray* Texture2D_GetPixels(MonoObject* self, int x, int y, int width, int height, int mipLevel)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    if (!texture)
        return nullptr;
    // Both sides come from the script, so they are checked before the array is made. A negative
    // side answers null just as an oversized one does, without an exception.
    const int64_t count = ElementCount(width, height);
    if (count < 0)
        return nullptr;
    MonoArray* array = NewColorArray(int(count));
    // An empty rectangle, such as 0 x 16, returns an array of length 0 and not null, and the
    // engine is not called for it. This lets scripts tell an empty result from a refused one.
    if (array && count > 0)
        texture->GetPixels(x, y, width, height, mipLevel, ColorElements(array), 0);
    return array;
}

MonoArray* Texture2D_GetPixels32(MonoObject* self, int mipLevel)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    if (!texture)
        return nullptr;
    const int mipCount = texture->CountMipmaps();
    // The level must be checked before it is used as a shift count below: shifting by a negative
    // amount, or by the width of the type or more, is undefined.
    if (mipLevel < 0 || mipLevel >= mipCount)
    {
        ErrorStringObject(Format("GetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount),
                          texture->GetInstanceID());
        return nullptr;
    }
    // Each level halves the sides and never goes below one texel. For a 256 x 64 texture, level 7
    // gives 256 >> 7 = 2 and 64 >> 7 = 0, raised to 1, so the array holds 2 colours.
    const int width = std::max(1, texture->GetDataWidth() >> mipLevel);
    const int height = std::max(1, texture->GetDataHeight() >> mipLevel);
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotColor32), width * height);
    // Both sides are at least 1, so element 0 exists and its address can be taken without a length
    // test. The array is sized for the whole level because GetPixels32 is given no length to stop
    // at.
    if (array)
        texture->GetPixels32(mipLevel, static_cast<ColorRGBA32*>(Scripting::GetArrayElementAddress(array, 4, 0)));
    return array;
}

// Needs a readable texture, so once a texture has stopped being readable a further Apply raises
// instead of uploading.
void Texture2D_Apply(MonoObject* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    if (Texture2D* texture = ReadableReceiver<Texture2D>(self))
        texture->Apply(updateMipmaps, makeNoLongerReadable);
}

// The full form, where the script gives the new format and mipmap choice. Unlike the short form
// below it does not ask for a readable texture. A missing receiver and a refused resize both
// return false, but the former also raises.
bool Texture2D_Resize(MonoObject* self, int width, int height, int format, bool mipmap)
{
    Texture2D* texture = GetReceiver<Texture2D>(self);
    return texture && texture->Resize(width, height, TextureFormat(format), mipmap ? Texture2D::kMipmapMask : 0);
}

// Resizes while keeping what the texture has now: its format and whether it has mipmaps are read
// from it and passed back in.
bool Texture2D_Internal_ResizeWH(MonoObject* self, int width, int height)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    return texture && texture->Resize(width, height, texture->GetTextureFormat(),
                                      texture->HasMipMap() ? Texture2D::kMipmapMask : 0);
}

void Texture2D_INTERNAL_CALL_Compress(MonoObject* self, bool highQuality)
{
    if (Texture2D* texture = GetReceiver<Texture2D>(self))
        texture->Compress(highQuality);
}

// Packs the given textures into the receiver and returns one rectangle for each input. The
// rectangles match the inputs by position, so an unusable texture keeps its slot as null and is
// not removed from the list.
MonoArray* Texture2D_PackTextures(MonoObject* self, MonoArray* textures, int padding, int maximumAtlasSize,
                                  bool makeNoLongerReadable)
{
    const int count = Length(textures);
    std::vector<Texture2D*> entries(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = Scripting::GetObjectArgument<Texture2D>(Scripting::GetArrayElementRef(textures, i));
        // An unreadable texture is logged and treated like a missing one; the rest are still
        // packed. Null entries in the script's array take the same path without a message.
        if (texture && !texture->IsReadable())
        {
            ErrorStringObject("Texture atlas needs textures to have Readable flag set!", texture->GetInstanceID());
            texture = nullptr;
        }
        entries[size_t(i)] = texture;
    }
    MonoArray* rects = Scripting::NewArray(Scripting::CommonClass(kSlotRect), count);
    Texture2D* atlas = GetReceiver<Texture2D>(self);
    if (!atlas || !rects)
        return nullptr;
    // With no textures there is no first rectangle to point at, so PackTextures gets a count of 0
    // with a null output.
    Rectf* out = count > 0 ? static_cast<Rectf*>(Scripting::GetArrayElementAddress(rects, int(sizeof(Rectf)), 0)) : nullptr;
    // The packer writes the rectangles directly into the managed array. If it fails, the array is
    // dropped and the script gets null, so it never sees partly filled rectangles.
    if (!PackTextures(*atlas, maximumAtlasSize, count, entries.data(), out, padding, true, makeNoLongerReadable))
        return nullptr;
    return rects;
}

void Texture2D_INTERNAL_CALL_ReadPixels(MonoObject* self, const Rectf* source, int destX, int destY,
                                        bool recalculateMipMaps)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    if (!texture)
        return;
    // Checked after the receiver, so an unreadable texture reports that problem first. Nothing has
    // been read from the screen when this raises.
    if (!RenderBindings::IsScreenReadAllowed())
    {
        Scripting::RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded "
                                          "texture without proper crossdomain.xml authorization");
        return;
    }
    // Position and size are truncated separately, so the right edge can fall one pixel short of
    // the exact one: x 10.7 with width 99.9 becomes 10 and 99, ending at 109, although the sum is
    // 110.6. Whether the projection is flipped is asked of the device at the time of the read.
    texture->ReadPixels(0, TruncateToInt(source->x), TruncateToInt(source->y), TruncateToInt(source->width),
                        TruncateToInt(source->height), destX, destY, GetGfxDevice().IsProjectionFlipped(),
                        recalculateMipMaps);
}

// Turns an encoder's output into a managed byte array. A failed encoding gives null, while a
// successful one that produced nothing gives an empty array. The bytes are copied, so the buffer
// may be released as soon as this returns.
MonoArray* EncodedBytes(bool encoded, const dynamic_array<uint8_t>& buffer)
{
    if (!encoded)
        return nullptr;
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotByte), int(buffer.size()));
    // The empty case is skipped because an array of length 0 has no element 0 to take the address
    // of.
    if (array && !buffer.empty())
        std::memcpy(Scripting::GetArrayElementAddress(array, 1, 0), buffer.data(), buffer.size());
    return array;
}

MonoArray* Texture2D_EncodeToPNG(MonoObject* self)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    if (!texture)
        return nullptr;
    // Scratch memory for the encoded file. It is freed when this function returns, which is why
    // EncodedBytes has to copy it into the managed array first.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const bool encoded = texture->EncodeToPNG(buffer);
    return EncodedBytes(encoded, buffer);
}

// Same path as the PNG call, with a different encoder; no quality setting is taken from the
// script.
MonoArray* Texture2D_EncodeToJPG(MonoObject* self)
{
    Texture2D* texture = ReadableReceiver<Texture2D>(self);
    if (!texture)
        return nullptr;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const bool encoded = texture->EncodeToJPG(buffer);
    return EncodedBytes(encoded, buffer);
}

// ---- Cubemap ------------------------------------------------------------------

void Cubemap_Internal_Create(MonoObject* wrapper, int size, int format, bool mipmap)
{
    Cubemap* texture = ProduceTexture<Cubemap>();
    if (!texture)
        return;
    // One size serves as both width and height, and the 6 asks for one image per face. Later calls
    // use the face number as that image index, and rely on the faces being square.
    if (!texture->InitTexture(size, size, TextureFormat(format), mipmap ? Texture2D::kMipmapMask : 0, 6))
    {
        FailCreation(texture, kCreateFailed);
        return;
    }
    FinishCreation(*texture, wrapper);
}

// The face takes the place of the image index that the Texture2D calls fix at 0; it is passed on
// here as the script gave it.
void Cubemap_INTERNAL_CALL_SetPixel(MonoObject* self, int face, int x, int y, const ColorRGBA* color)
{
    if (Cubemap* texture = ReadableReceiver<Cubemap>(self))
        texture->SetPixel(face, x, y, *color);
}

ColorRGBA Cubemap_GetPixel(MonoObject* self, int face, int x, int y)
{
    Cubemap* texture = ReadableReceiver<Cubemap>(self);
    return texture ? texture->GetPixel(face, x, y) : ColorRGBA();
}

MonoArray* Cubemap_GetPixels(MonoObject* self, int face, int mipLevel)
{
    Cubemap* texture = ReadableReceiver<Cubemap>(self);
    if (!texture)
        return nullptr;
    // Faces are square, so the width alone gives the level's side: 128 at level 3 is 16, which
    // makes 256 colours. A negative level is clamped for the shift only, where it would be
    // undefined; GetPixels below still receives the level as the script gave it.
    const int size = std::max(1, texture->GetDataWidth() >> std::max(mipLevel, 0));
    MonoArray* array = NewColorArray(size * size);
    if (array)
        texture->GetPixels(0, 0, size, size, mipLevel, ColorElements(array), face);
    return array;
}

void Cubemap_SetPixels(MonoObject* self, MonoArray* colors, int face, int mipLevel)
{
    Cubemap* texture = ReadableReceiver<Cubemap>(self);
    if (!texture)
        return;
    // Must stay the same formula as in Cubemap_GetPixels, so that an array read from a level can
    // be written back to it. The script's array length goes along separately, since it need not
    // equal size x size.
    const int size = std::max(1, texture->GetDataWidth() >> std::max(mipLevel, 0));
    texture->SetPixels(0, 0, size, size, Length(colors), Elements<ColorRGBA>(colors), mipLevel, face);
}

void Cubemap_Apply(MonoObject* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    if (Cubemap* texture = ReadableReceiver<Cubemap>(self))
        texture->Apply(updateMipmaps, makeNoLongerReadable);
}

int Cubemap_get_format(MonoObject* self)
{
    Cubemap* texture = GetReceiver<Cubemap>(self);
    return texture ? int(texture->GetTextureFormat()) : 0;
}

// Works on the plain receiver: this binding does not ask whether the cubemap is readable.
void Cubemap_SmoothEdges(MonoObject* self, int width)
{
    if (Cubemap* texture = GetReceiver<Cubemap>(self))
        texture->SmoothEdges(width);
}

// ---- Texture3D ----------------------------------------------------------------

void Texture3D_Internal_Create(MonoObject* wrapper, int width, int height, int depth, int format, bool mipmap)
{
    Texture3D* texture = ProduceTexture<Texture3D>();
    if (!texture)
        return;
    // Texture3D takes its mipmap choice as a bool, where Texture2D and Cubemap take a mask, and it
    // has a depth in place of an image count.
    if (!texture->InitTexture(width, height, depth, TextureFormat(format), mipmap))
    {
        FailCreation(texture, kCreateFailed);
        return;
    }
    FinishCreation(*texture, wrapper);
}

int Texture3D_get_depth(MonoObject* self)
{
    Texture3D* texture = GetReceiver<Texture3D>(self);
    return texture ? texture->GetDepth() : 0;
}

int Texture3D_get_format(MonoObject* self)
{
    Texture3D* texture = GetReceiver<Texture3D>(self);
    return texture ? int(texture->GetFormat()) : 0;
}

// A level whose colours would not fit a 32-bit size, counted in texels or in
// bytes, answers null rather than an array too small for what the engine
// writes or one the runtime cannot make.
MonoArray* Texture3D_GetPixels(MonoObject* self, int mipLevel)
{
    // The Texture3D pixel calls use the plain receiver, so unlike their Texture2D and Cubemap
    // counterparts they raise no exception for an unreadable texture.
    Texture3D* texture = GetReceiver<Texture3D>(self);
    if (!texture)
        return nullptr;
    // Only the shift count is clamped; the level handed to GetPixels is the script's own. All
    // three sides shrink with the level, so a 64 x 32 x 4 texture at level 3 has 8 x 4 x 1 = 32
    // colours.
    const int shift = std::max(mipLevel, 0);
    const int64_t count = ElementCount(std::max(1, texture->GetDataWidth() >> shift),
                                       std::max(1, texture->GetDataHeight() >> shift),
                                       std::max(1, texture->GetDepth() >> shift));
    // ElementCount has limited the number of texels; this limits the bytes. At 16 bytes a colour
    // the most allowed is 134217727, so a level of 512 x 512 x 512 = 134217728 colours is one too
    // many and answers null.
    if (count < 0 || count > INT_MAX / int64_t(sizeof(ColorRGBA)))
        return nullptr;
    MonoArray* array = NewColorArray(int(count));
    // The engine is given no length, so the array must be exactly as large as the level. That
    // makes the size computed above part of the contract with Texture3D::GetPixels.
    if (array)
        texture->GetPixels(ColorElements(array), mipLevel);
    return array;
}

void Texture3D_SetPixels(MonoObject* self, MonoArray* colors, int mipLevel)
{
    if (Texture3D* texture = GetReceiver<Texture3D>(self))
        texture->SetPixels(Length(colors), Elements<ColorRGBA>(colors), mipLevel);
}

void Texture3D_Apply(MonoObject* self, bool updateMipmaps)
{
    if (Texture3D* texture = GetReceiver<Texture3D>(self))
        texture->Apply(updateMipmaps);
}

// ---- SparseTexture ------------------------------------------------------------

void SparseTexture_Internal_Create(MonoObject* wrapper, int width, int height, int format, int mipCount, bool linear)
{
    SparseTexture* texture = ProduceTexture<SparseTexture>();
    if (!texture)
        return;
    // The sparse texture is set up by its own Create and not by InitTexture. The linear flag goes
    // in directly, so no separate colour space step follows as it does for Texture2D.
    if (!texture->Create(width, height, TextureFormat(format), mipCount, linear))
    {
        // Unlike the other create calls, this failure path runs the awake step before the object
        // is deleted. The wrapper is still not joined, so no script can reach the texture in
        // between.
        texture->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        FailCreation(texture, "Failed to create sparse texture because of invalid parameters.");
        return;
    }
    FinishCreation(*texture, wrapper);
}

int SparseTexture_get_tileWidth(MonoObject* self)
{
    SparseTexture* texture = GetReceiver<SparseTexture>(self);
    return texture ? texture->GetTileWidth() : 0;
}

int SparseTexture_get_tileHeight(MonoObject* self)
{
    SparseTexture* texture = GetReceiver<SparseTexture>(self);
    return texture ? texture->GetTileHeight() : 0;
}

bool SparseTexture_get_isCreated(MonoObject* self)
{
    SparseTexture* texture = GetReceiver<SparseTexture>(self);
    return texture && texture->IsCreated();
}

// Takes the tile's colours as 32-bit texels, and its count is a number of colours. The raw variant
// below counts bytes.
void SparseTexture_UpdateTile(MonoObject* self, int tileX, int tileY, int mipLevel, MonoArray* colors)
{
    if (SparseTexture* texture = GetReceiver<SparseTexture>(self))
        texture->UpdateTile(tileX, tileY, mipLevel, Elements<ColorRGBA32>(colors), Length(colors));
}

void SparseTexture_UpdateTileRaw(MonoObject* self, int tileX, int tileY, int mipLevel, MonoArray* data)
{
    if (SparseTexture* texture = GetReceiver<SparseTexture>(self))
        texture->UpdateTileRaw(tileX, tileY, mipLevel, Elements<uint8_t>(data), Length(data));
}

// There is no separate unload in the engine call: a tile is unloaded by a raw update with null
// data and size 0. UpdateTileRaw with an empty array ends up passing the same two values, so it
// takes the same route.
void SparseTexture_UnloadTile(MonoObject* self, int tileX, int tileY, int mipLevel)
{
    if (SparseTexture* texture = GetReceiver<SparseTexture>(self))
        texture->UpdateTileRaw(tileX, tileY, mipLevel, nullptr, 0);
}

// ---- RenderTexture ------------------------------------------------------------

// Render textures carry no script-owned mark here: nothing in the engine
// treats a script's render texture apart from another.
void RenderTexture_Internal_CreateRenderTexture(MonoObject* wrapper)
{
    // No size or format is given here, so there is no initialisation that could fail. The texture
    // starts with its reset values and the property setters fill it in; its surfaces come later,
    // through Create or the first request for a buffer.
    RenderTexture* texture = ProduceTexture<RenderTexture>();
    if (!texture)
        return;
    FinishCreation(*texture, wrapper);
}

// Borrows a render texture from the render buffer manager and returns its wrapper;
// ReleaseTemporary hands it back to the same manager. The depth is given in bits and rounded like
// the depth property, so asking for 8 gives the 16-bit format.
MonoObject* RenderTexture_GetTemporary(int width, int height, int depthBits, int format, int readWrite, int antiAliasing)
{
    return Scripting::ScriptingWrapperFor(GetRenderBufferManager().GetTempBuffer(
        width, height, DepthFormatForBits(depthBits), RenderTextureFormat(format), kTempBufferDiscardContents, readWrite,
        antiAliasing));
}

// Resolves its argument as an object and not as a receiver, so a missing texture is passed to the
// manager as null and raises nothing here.
void RenderTexture_ReleaseTemporary(MonoObject* texture)
{
    GetRenderBufferManager().ReleaseTempBuffer(Scripting::GetObjectArgument<RenderTexture>(texture));
}

MonoObject* RenderTexture_get_active()
{
    return Scripting::ScriptingWrapperFor(RenderTexture::GetActive());
}

// Null is a valid argument and is passed on as the target. The sRGB write state is updated after
// the switch and for the same target, so both steps have to stay together and in this order.
void RenderTexture_set_active(MonoObject* texture)
{
    RenderTexture* target = Scripting::GetObjectArgument<RenderTexture>(texture);
    RenderTexture::SetActive(target, 0, -1, 0);
    RenderTexture::UpdateSRGBWrite(target);
}

bool RenderTexture_get_enabled()
{
    return RenderTexture::IsEnabled();
}

void RenderTexture_set_enabled(bool enabled)
{
    RenderTexture::SetEnabled(enabled);
}

// A static question about the argument. A missing texture does not raise here;
// RenderTexture::SupportsStencil receives the null and answers for it.
bool RenderTexture_SupportsStencil(MonoObject* texture)
{
    return RenderTexture::SupportsStencil(Scripting::GetObjectArgument<RenderTexture>(texture));
}

void RenderTexture_Internal_GetTexelOffset(MonoObject* self, Vector2f* output)
{
    // On devices without the offset the answer is zero for every texture, so the receiver is not
    // even resolved: a missing one raises nothing and still gets {0, 0}.
    if (!GetGfxDevice().UsesHalfTexelOffset())
    {
        *output = Vector2f(0.0f, 0.0f);
        return;
    }
    // Half a texel in each direction: for a 256 x 128 target with texel sizes 1/256 and 1/128 the
    // offset is 0.001953125 by 0.00390625. A missing receiver raises on this path and leaves the
    // output unwritten.
    if (RenderTexture* texture = GetReceiver<RenderTexture>(self))
        *output = Vector2f(texture->GetTexelSizeX() * 0.5f, texture->GetTexelSizeY() * 0.5f);
}

// Defines one property getter. The expression is written in terms of the local name texture, and
// its result is converted to the managed type, which turns engine enums into ints. A missing
// receiver gives type(), that is 0 or false.
#define RT_GETTER(name, type, expression)                                                                              \
    type RenderTexture_##name(MonoObject* self)                                                                        \
    {                                                                                                                  \
        RenderTexture* texture = GetReceiver<RenderTexture>(self);                                                     \
        return texture ? type(expression) : type();                                                                    \
    }
// Defines one property setter. The statement may use the names texture and value, and does not run
// when the receiver is missing. Both macros are undefined after the list, so they do not leak into
// other units of a unity build.
#define RT_SETTER(name, type, statement)                                                                               \
    void RenderTexture_##name(MonoObject* self, type value)                                                            \
    {                                                                                                                  \
        if (RenderTexture* texture = GetReceiver<RenderTexture>(self))                                                 \
            statement;                                                                                                 \
    }

// The cubemap and volume properties are two views of one dimension. Setting either to false
// selects 2D whatever the texture was before, so isCubemap = true followed by isVolume = false
// leaves a 2D texture. Scripts that set both must set the true one last.
RT_GETTER(Internal_GetWidth, int, texture->GetDataWidth())
RT_GETTER(Internal_GetHeight, int, texture->GetDataHeight())
RT_GETTER(get_format, int, texture->GetColorFormat())
RT_GETTER(get_antiAliasing, int, texture->GetAntiAliasing())
RT_GETTER(get_volumeDepth, int, texture->GetVolumeDepth())
RT_GETTER(get_useMipMap, bool, texture->HasMipMap())
RT_GETTER(get_generateMips, bool, texture->GetGenerateMips())
RT_GETTER(get_sRGB, bool, texture->GetSRGBReadWrite())
RT_GETTER(get_enableRandomWrite, bool, texture->GetEnableRandomWrite())
RT_GETTER(get_depth, int, texture->GetDepthFormat() == 0 ? 0 : texture->GetDepthFormat() == 1 ? 16 : 24)
RT_GETTER(get_isCubemap, bool, texture->GetDimension() == kTexDimCube)
RT_GETTER(get_isVolume, bool, texture->GetDimension() == kTexDim3D)
RT_SETTER(Internal_SetWidth, int, texture->SetWidth(value))
RT_SETTER(Internal_SetHeight, int, texture->SetHeight(value))
RT_SETTER(set_format, int, texture->SetColorFormat(RenderTextureFormat(value)))
RT_SETTER(set_antiAliasing, int, texture->SetAntiAliasing(value))
RT_SETTER(set_volumeDepth, int, texture->SetVolumeDepth(value))
RT_SETTER(set_useMipMap, bool, texture->SetMipMap(value))
RT_SETTER(set_generateMips, bool, texture->SetGenerateMips(value))
RT_SETTER(Internal_SetSRGBReadWrite, bool, texture->SetSRGBReadWrite(value))
RT_SETTER(set_enableRandomWrite, bool, texture->SetEnableRandomWrite(value))
RT_SETTER(set_depth, int, texture->SetDepthFormat(DepthFormatForBits(value)))
RT_SETTER(set_isCubemap, bool, texture->SetDimension(value ? kTexDimCube : kTexDim2D))
RT_SETTER(set_isVolume, bool, texture->SetDimension(value ? kTexDim3D : kTexDim2D))

#undef RT_GETTER
#undef RT_SETTER

bool IsPowerOfTwoOrZero(int value)
{
    // Clearing the lowest set bit leaves 0 when there was at most one: 256 & 255 = 0, while 96 &
    // 95 = 64. Zero has no bits at all and passes too, as the name says.
    return (value & (value - 1)) == 0;
}

// Worked out from the two sides on each call and not stored. Its setter exists for scripts but is
// bound to an empty function in the table below, so assigning the property changes nothing.
bool RenderTexture_get_isPowerOfTwo(MonoObject* self)
{
    RenderTexture* texture = GetReceiver<RenderTexture>(self);
    return texture && IsPowerOfTwoOrZero(texture->GetDataWidth()) && IsPowerOfTwoOrZero(texture->GetDataHeight());
}

// False means either that the creation failed or that the receiver was missing; the second case
// also raises.
bool RenderTexture_INTERNAL_CALL_Create(MonoObject* self)
{
    RenderTexture* texture = GetReceiver<RenderTexture>(self);
    return texture && texture->Create();
}

void RenderTexture_INTERNAL_CALL_Release(MonoObject* self)
{
    if (RenderTexture* texture = GetReceiver<RenderTexture>(self))
        texture->Release();
}

bool RenderTexture_INTERNAL_CALL_IsCreated(MonoObject* self)
{
    RenderTexture* texture = GetReceiver<RenderTexture>(self);
    return texture && texture->IsCreated();
}

// The form without arguments, which drops both colour and depth. The overload below lets the
// script choose each one.
void RenderTexture_INTERNAL_CALL_DiscardContents(MonoObject* self)
{
    if (RenderTexture* texture = GetReceiver<RenderTexture>(self))
        texture->DiscardContents(true, true);
}

void RenderTexture_DiscardContents(MonoObject* self, bool color, bool depth)
{
    if (RenderTexture* texture = GetReceiver<RenderTexture>(self))
        texture->DiscardContents(color, depth);
}

void RenderTexture_INTERNAL_CALL_MarkRestoreExpected(MonoObject* self)
{
    if (RenderTexture* texture = GetReceiver<RenderTexture>(self))
        texture->SetRestoreExpected();
}

void RenderTexture_SetGlobalShaderProperty(MonoObject* self, MonoString* name)
{
    // The name is converted before the receiver is resolved, so this step runs even when the
    // texture is missing. The engine gets the text from the resulting id and not the managed
    // string.
    const ShaderPropertyName id = RenderBindings::ScriptingStringToShaderPropertyName(name);
    if (RenderTexture* texture = GetReceiver<RenderTexture>(self))
        texture->SetGlobalShaderProperty(id.GetName());
}

// A texture never created is created first; a missing one gives {0, 0}.
void SurfaceOf(MonoObject* self, ManagedRenderBuffer* result, bool depth)
{
    // The argument is resolved without raising, which is what lets a missing texture answer with
    // an empty buffer instead of an exception.
    RenderTexture* texture = Scripting::GetObjectArgument<RenderTexture>(self);
    if (!texture)
    {
        *result = ManagedRenderBuffer{0, nullptr};
        return;
    }
    // The surface handles are read just below, so a texture whose setters have run but which was
    // never created has to get its surfaces first. Asking for a buffer can therefore allocate
    // graphics memory.
    if (!texture->IsCreated())
        texture->Create();
    // The managed buffer holds the texture's instance ID beside a bare surface pointer. The
    // pointer is taken from the texture as it is now, and this struct does nothing to keep the
    // texture alive.
    const RenderSurfaceHandle surface = depth ? texture->GetDepthSurfaceHandle() : texture->GetColorSurfaceHandle();
    *result = ManagedRenderBuffer{texture->GetInstanceID(), surface.object};
}

// The colour and depth calls differ only in the flag, so creation on demand and the empty result
// for a missing texture behave the same in both.
void RenderTexture_GetColorBuffer(MonoObject* self, ManagedRenderBuffer* result)
{
    SurfaceOf(self, result, false);
}

void RenderTexture_GetDepthBuffer(MonoObject* self, ManagedRenderBuffer* result)
{
    SurfaceOf(self, result, true);
}

// The full managed names that the runtime looks up. Each is bound to the function at the same
// position in kFunctions, so an entry must be added, moved or removed in both arrays at once. The
// closing null marks the end, since registration is given no count.
const char* const kNames[] = {
    "KavioEngine.Texture::get_masterTextureLimit",
    "KavioEngine.Texture::set_masterTextureLimit",
    "KavioEngine.Texture::get_anisotropicFiltering",
    "KavioEngine.Texture::set_anisotropicFiltering",
    "KavioEngine.Texture::SetGlobalAnisotropicFilteringLimits",
    "KavioEngine.Texture::Internal_GetWidth",
    "KavioEngine.Texture::Internal_GetHeight",
    "KavioEngine.Texture::get_filterMode",
    "KavioEngine.Texture::set_filterMode",
    "KavioEngine.Texture::get_anisoLevel",
    "KavioEngine.Texture::set_anisoLevel",
    "KavioEngine.Texture::get_wrapMode",
    "KavioEngine.Texture::set_wrapMode",
    "KavioEngine.Texture::get_mipMapBias",
    "KavioEngine.Texture::set_mipMapBias",
    "KavioEngine.Texture::Internal_GetTexelSize",
    "KavioEngine.Texture::GetNativeTexturePtr",
    "KavioEngine.Texture::GetNativeTextureID",
    "KavioEngine.Texture2D::Internal_Create",
    "KavioEngine.Texture2D::get_mipmapCount",
    "KavioEngine.Texture2D::get_format",
    "KavioEngine.Texture2D::UpdateExternalTexture",
    "KavioEngine.Texture2D::INTERNAL_CALL_SetPixel",
    "KavioEngine.Texture2D::GetPixel",
    "KavioEngine.Texture2D::GetPixelBilinear",
    "KavioEngine.Texture2D::SetPixels",
    "KavioEngine.Texture2D::SetPixels32",
    "KavioEngine.Texture2D::LoadImage",
    "KavioEngine.Texture2D::LoadRawTextureData",
    "KavioEngine.Texture2D::GetPixels",
    "KavioEngine.Texture2D::GetPixels32",
    "KavioEngine.Texture2D::Apply",
    "KavioEngine.Texture2D::Resize",
    "KavioEngine.Texture2D::Internal_ResizeWH",
    "KavioEngine.Texture2D::INTERNAL_CALL_Compress",
    "KavioEngine.Texture2D::PackTextures",
    "KavioEngine.Texture2D::INTERNAL_CALL_ReadPixels",
    "KavioEngine.Texture2D::EncodeToPNG",
    "KavioEngine.Texture2D::EncodeToJPG",
    "KavioEngine.Cubemap::Internal_Create",
    "KavioEngine.Cubemap::INTERNAL_CALL_SetPixel",
    "KavioEngine.Cubemap::GetPixel",
    "KavioEngine.Cubemap::GetPixels",
    "KavioEngine.Cubemap::SetPixels",
    "KavioEngine.Cubemap::Apply",
    "KavioEngine.Cubemap::get_format",
    "KavioEngine.Cubemap::SmoothEdges",
    "KavioEngine.Texture3D::Internal_Create",
    "KavioEngine.Texture3D::get_depth",
    "KavioEngine.Texture3D::get_format",
    "KavioEngine.Texture3D::GetPixels",
    "KavioEngine.Texture3D::SetPixels",
    "KavioEngine.Texture3D::Apply",
    "KavioEngine.SparseTexture::Internal_Create",
    "KavioEngine.SparseTexture::get_tileWidth",
    "KavioEngine.SparseTexture::get_tileHeight",
    "KavioEngine.SparseTexture::get_isCreated",
    "KavioEngine.SparseTexture::UpdateTile",
    "KavioEngine.SparseTexture::UpdateTileRaw",
    "KavioEngine.SparseTexture::UnloadTile",
    "KavioEngine.RenderTexture::Internal_CreateRenderTexture",
    "KavioEngine.RenderTexture::GetTemporary",
    "KavioEngine.RenderTexture::ReleaseTemporary",
    "KavioEngine.RenderTexture::get_active",
    "KavioEngine.RenderTexture::set_active",
    "KavioEngine.RenderTexture::get_enabled",
    "KavioEngine.RenderTexture::set_enabled",
    "KavioEngine.RenderTexture::SupportsStencil",
    "KavioEngine.RenderTexture::Internal_GetTexelOffset",
    "KavioEngine.RenderTexture::Internal_GetWidth",
    "KavioEngine.RenderTexture::Internal_GetHeight",
    "KavioEngine.RenderTexture::get_format",
    "KavioEngine.RenderTexture::get_antiAliasing",
    "KavioEngine.RenderTexture::get_volumeDepth",
    "KavioEngine.RenderTexture::get_useMipMap",
    "KavioEngine.RenderTexture::get_generateMips",
    "KavioEngine.RenderTexture::get_sRGB",
    "KavioEngine.RenderTexture::get_enableRandomWrite",
    "KavioEngine.RenderTexture::get_depth",
    "KavioEngine.RenderTexture::get_isCubemap",
    "KavioEngine.RenderTexture::get_isVolume",
    "KavioEngine.RenderTexture::Internal_SetWidth",
    "KavioEngine.RenderTexture::Internal_SetHeight",
    "KavioEngine.RenderTexture::set_format",
    "KavioEngine.RenderTexture::set_antiAliasing",
    "KavioEngine.RenderTexture::set_volumeDepth",
    "KavioEngine.RenderTexture::set_useMipMap",
    "KavioEngine.RenderTexture::set_generateMips",
    "KavioEngine.RenderTexture::Internal_SetSRGBReadWrite",
    "KavioEngine.RenderTexture::set_enableRandomWrite",
    "KavioEngine.RenderTexture::set_depth",
    "KavioEngine.RenderTexture::set_isCubemap",
    "KavioEngine.RenderTexture::set_isVolume",
    "KavioEngine.RenderTexture::get_isPowerOfTwo",
    "KavioEngine.RenderTexture::set_isPowerOfTwo",
    "KavioEngine.RenderTexture::INTERNAL_CALL_Create",
    "KavioEngine.RenderTexture::INTERNAL_CALL_Release",
    "KavioEngine.RenderTexture::INTERNAL_CALL_IsCreated",
    "KavioEngine.RenderTexture::INTERNAL_CALL_DiscardContents",
    "KavioEngine.RenderTexture::DiscardContents",
    "KavioEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected",
    "KavioEngine.RenderTexture::SetGlobalShaderProperty",
    "KavioEngine.RenderTexture::GetColorBuffer",
    "KavioEngine.RenderTexture::GetDepthBuffer",
    nullptr,
};

// The casts drop the signatures, so the compiler cannot tell whether a function's parameters match
// its managed declaration; changing one means changing the other by hand. set_isPowerOfTwo has no
// body of its own and takes its place in the order with Scripting::EmptyFunction.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Texture_get_masterTextureLimit),
    reinterpret_cast<const void*>(&Texture_set_masterTextureLimit),
    reinterpret_cast<const void*>(&Texture_get_anisotropicFiltering),
    reinterpret_cast<const void*>(&Texture_set_anisotropicFiltering),
    reinterpret_cast<const void*>(&Texture_SetGlobalAnisotropicFilteringLimits),
    reinterpret_cast<const void*>(&Texture_Internal_GetWidth),
    reinterpret_cast<const void*>(&Texture_Internal_GetHeight),
    reinterpret_cast<const void*>(&Texture_get_filterMode),
    reinterpret_cast<const void*>(&Texture_set_filterMode),
    reinterpret_cast<const void*>(&Texture_get_anisoLevel),
    reinterpret_cast<const void*>(&Texture_set_anisoLevel),
    reinterpret_cast<const void*>(&Texture_get_wrapMode),
    reinterpret_cast<const void*>(&Texture_set_wrapMode),
    reinterpret_cast<const void*>(&Texture_get_mipMapBias),
    reinterpret_cast<const void*>(&Texture_set_mipMapBias),
    reinterpret_cast<const void*>(&Texture_Internal_GetTexelSize),
    reinterpret_cast<const void*>(&Texture_GetNativeTexturePtr),
    reinterpret_cast<const void*>(&Texture_GetNativeTextureID),
    reinterpret_cast<const void*>(&Texture2D_Internal_Create),
    reinterpret_cast<const void*>(&Texture2D_get_mipmapCount),
    reinterpret_cast<const void*>(&Texture2D_get_format),
    reinterpret_cast<const void*>(&Texture2D_UpdateExternalTexture),
    reinterpret_cast<const void*>(&Texture2D_INTERNAL_CALL_SetPixel),
    reinterpret_cast<const void*>(&Texture2D_GetPixel),
    reinterpret_cast<const void*>(&Texture2D_GetPixelBilinear),
    reinterpret_cast<const void*>(&Texture2D_SetPixels),
    reinterpret_cast<const void*>(&Texture2D_SetPixels32),
    reinterpret_cast<const void*>(&Texture2D_LoadImage),
    reinterpret_cast<const void*>(&Texture2D_LoadRawTextureData),
    reinterpret_cast<const void*>(&Texture2D_GetPixels),
    reinterpret_cast<const void*>(&Texture2D_GetPixels32),
    reinterpret_cast<const void*>(&Texture2D_Apply),
    reinterpret_cast<const void*>(&Texture2D_Resize),
    reinterpret_cast<const void*>(&Texture2D_Internal_ResizeWH),
    reinterpret_cast<const void*>(&Texture2D_INTERNAL_CALL_Compress),
    reinterpret_cast<const void*>(&Texture2D_PackTextures),
    reinterpret_cast<const void*>(&Texture2D_INTERNAL_CALL_ReadPixels),
    reinterpret_cast<const void*>(&Texture2D_EncodeToPNG),
    reinterpret_cast<const void*>(&Texture2D_EncodeToJPG),
    reinterpret_cast<const void*>(&Cubemap_Internal_Create),
    reinterpret_cast<const void*>(&Cubemap_INTERNAL_CALL_SetPixel),
    reinterpret_cast<const void*>(&Cubemap_GetPixel),
    reinterpret_cast<const void*>(&Cubemap_GetPixels),
    reinterpret_cast<const void*>(&Cubemap_SetPixels),
    reinterpret_cast<const void*>(&Cubemap_Apply),
    reinterpret_cast<const void*>(&Cubemap_get_format),
    reinterpret_cast<const void*>(&Cubemap_SmoothEdges),
    reinterpret_cast<const void*>(&Texture3D_Internal_Create),
    reinterpret_cast<const void*>(&Texture3D_get_depth),
    reinterpret_cast<const void*>(&Texture3D_get_format),
    reinterpret_cast<const void*>(&Texture3D_GetPixels),
    reinterpret_cast<const void*>(&Texture3D_SetPixels),
    reinterpret_cast<const void*>(&Texture3D_Apply),
    reinterpret_cast<const void*>(&SparseTexture_Internal_Create),
    reinterpret_cast<const void*>(&SparseTexture_get_tileWidth),
    reinterpret_cast<const void*>(&SparseTexture_get_tileHeight),
    reinterpret_cast<const void*>(&SparseTexture_get_isCreated),
    reinterpret_cast<const void*>(&SparseTexture_UpdateTile),
    reinterpret_cast<const void*>(&SparseTexture_UpdateTileRaw),
    reinterpret_cast<const void*>(&SparseTexture_UnloadTile),
    reinterpret_cast<const void*>(&RenderTexture_Internal_CreateRenderTexture),
    reinterpret_cast<const void*>(&RenderTexture_GetTemporary),
    reinterpret_cast<const void*>(&RenderTexture_ReleaseTemporary),
    reinterpret_cast<const void*>(&RenderTexture_get_active),
    reinterpret_cast<const void*>(&RenderTexture_set_active),
    reinterpret_cast<const void*>(&RenderTexture_get_enabled),
    reinterpret_cast<const void*>(&RenderTexture_set_enabled),
    reinterpret_cast<const void*>(&RenderTexture_SupportsStencil),
    reinterpret_cast<const void*>(&RenderTexture_Internal_GetTexelOffset),
    reinterpret_cast<const void*>(&RenderTexture_Internal_GetWidth),
    reinterpret_cast<const void*>(&RenderTexture_Internal_GetHeight),
    reinterpret_cast<const void*>(&RenderTexture_get_format),
    reinterpret_cast<const void*>(&RenderTexture_get_antiAliasing),
    reinterpret_cast<const void*>(&RenderTexture_get_volumeDepth),
    reinterpret_cast<const void*>(&RenderTexture_get_useMipMap),
    reinterpret_cast<const void*>(&RenderTexture_get_generateMips),
    reinterpret_cast<const void*>(&RenderTexture_get_sRGB),
    reinterpret_cast<const void*>(&RenderTexture_get_enableRandomWrite),
    reinterpret_cast<const void*>(&RenderTexture_get_depth),
    reinterpret_cast<const void*>(&RenderTexture_get_isCubemap),
    reinterpret_cast<const void*>(&RenderTexture_get_isVolume),
    reinterpret_cast<const void*>(&RenderTexture_Internal_SetWidth),
    reinterpret_cast<const void*>(&RenderTexture_Internal_SetHeight),
    reinterpret_cast<const void*>(&RenderTexture_set_format),
    reinterpret_cast<const void*>(&RenderTexture_set_antiAliasing),
    reinterpret_cast<const void*>(&RenderTexture_set_volumeDepth),
    reinterpret_cast<const void*>(&RenderTexture_set_useMipMap),
    reinterpret_cast<const void*>(&RenderTexture_set_generateMips),
    reinterpret_cast<const void*>(&RenderTexture_Internal_SetSRGBReadWrite),
    reinterpret_cast<const void*>(&RenderTexture_set_enableRandomWrite),
    reinterpret_cast<const void*>(&RenderTexture_set_depth),
    reinterpret_cast<const void*>(&RenderTexture_set_isCubemap),
    reinterpret_cast<const void*>(&RenderTexture_set_isVolume),
    reinterpret_cast<const void*>(&RenderTexture_get_isPowerOfTwo),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&RenderTexture_INTERNAL_CALL_Create),
    reinterpret_cast<const void*>(&RenderTexture_INTERNAL_CALL_Release),
    reinterpret_cast<const void*>(&RenderTexture_INTERNAL_CALL_IsCreated),
    reinterpret_cast<const void*>(&RenderTexture_INTERNAL_CALL_DiscardContents),
    reinterpret_cast<const void*>(&RenderTexture_DiscardContents),
    reinterpret_cast<const void*>(&RenderTexture_INTERNAL_CALL_MarkRestoreExpected),
    reinterpret_cast<const void*>(&RenderTexture_SetGlobalShaderProperty),
    reinterpret_cast<const void*>(&RenderTexture_GetColorBuffer),
    reinterpret_cast<const void*>(&RenderTexture_GetDepthBuffer),
    nullptr,
};

// Compares lengths only, closing nulls included. It catches an entry missing from one array, but
// two swapped entries still compile and would bind names to the wrong functions.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineTextureBindings

// The unit's single entry point. Defining the tables binds nothing by itself, so the internal
// calls above become reachable from scripts through this call. Both arrays are static constants,
// so they stay valid if the registry keeps the pointers.
void RegisterBindingUnit_KavioEngineTexture()
{
    RegisterBindingUnit(KavioEngineTextureBindings::kNames, KavioEngineTextureBindings::kFunctions);
}
