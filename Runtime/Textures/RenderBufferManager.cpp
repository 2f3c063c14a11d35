/*
 * Recycles temporary render textures by moving their instance ids between a free list and a sorted
 * taken set. A request is first brought to concrete formats and sizes, then matched against the
 * free list, and a miss produces a new RenderTexture object. Releasing moves the id back with the
 * current frame number, and GarbageCollect advances that number, so ages grow only as often as it
 * is called. Because the lists hold ids and not pointers, a texture destroyed elsewhere is simply
 * not found. The adapter class forwards the render-texture interface to the singleton and to
 * RenderTexture's static functions.
 */
#include "Runtime/Textures/RenderBufferManager.h"

// The key's sRGB part is compared as a texture stores it: the request's
// sRGB wish only holds in linear rendering and not for the default HDR
// format (SetSRGBReadWrite's rule), so that a texture made for an sRGB
// request in gamma rendering is found again by the same request.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
RenderBufferManager* s_RenderBufferManager = nullptr;

void ResetRenderBufferManager()
{
    // The pool's destructor is defaulted, so textures whose ids it held live on as objects. The
    // next GetRenderBufferManager call builds a pool with empty lists and counters at zero.
    KAVIO_DELETE(s_RenderBufferManager, kMemRenderer);
    s_RenderBufferManager = nullptr;
}

// The sampler settings every temporary is handed out with: clamped, no
// anisotropy, otherwise the defaults. A new texture applies them when it is
// created; a reused one that has them already (the last settings it
// applied) sends nothing: changing a sampled texture's parameters makes a
// driver wait for the draws that read it.
void ApplyTemporarySettings(RenderTexture& rt, bool fresh)
{
    GLTextureSettings wanted;
    wanted.m_WrapMode = 1;
    wanted.m_Aniso = 0;
    GLTextureSettings& settings = rt.GetSettings();
    // Compared before the assignment below, which overwrites the values the last user may have
    // changed.
    const bool same = settings.m_FilterMode == wanted.m_FilterMode && settings.m_Aniso == wanted.m_Aniso &&
                      settings.m_MipBias == wanted.m_MipBias && settings.m_WrapMode == wanted.m_WrapMode;
    settings = wanted;
    if (!fresh && !same)
        rt.ApplySettings();
}
const bool s_RenderBufferManagerResetRegistered = RegisterStateReset(ResetRenderBufferManager, kStateResetSubsystems);

RenderTexture* FindRenderTexture(int instanceID)
{
    // An id whose object is gone, or is not a render texture, gives null, so callers need no
    // separate check.
    return dynamic_cast<RenderTexture*>(Object::FindByInstanceID(instanceID));
}

void DestroyTexture(int instanceID)
{
    if (RenderTexture* rt = FindRenderTexture(instanceID))
        Object::DestroyLocked(rt);
}

// The pool through the render-texture interface (grab passes hold their
// textures as plain textures).
class RenderBufferManagerOwner : public RenderTextureInterface
{
public:
    void CreateTemporaryPool() override { InitializeRenderBufferManager(); }
    void DeleteTemporaryPool() override { CleanupRenderBufferManager(); }
    void CollectTemporary(int frames) override { GetRenderBufferManager().GarbageCollect(frames); }
    void ReleaseAllTemporary() override { GetRenderBufferManager().Cleanup(); }
    void ReleaseAllRenderTextures() override { RenderTexture::ReleaseAll(); }
    bool IsEnabled() override { return RenderTexture::IsEnabled(); }
    Texture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, int flags, int readWrite,
                           int antiAliasing) override
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, depthFormat, colorFormat, uint32_t(flags),
                                                      readWrite, antiAliasing);
    }
    void ReleaseTempBuffer(Texture* texture) override
    {
        // A texture of another kind becomes null in the cast, and the pool ignores null without a
        // message.
        GetRenderBufferManager().ReleaseTempBuffer(dynamic_cast<RenderTexture*>(texture));
    }
    void GrabFromCurrentTarget(Texture* texture, int x, int y, int width, int height) override
    {
        if (RenderTexture* rt = dynamic_cast<RenderTexture*>(texture))
            rt->GrabFromCurrentTarget(x, y, width, height);
    }
    void CorrectVerticalTexelSize(Texture* texture, bool positive) override
    {
        if (RenderTexture* rt = dynamic_cast<RenderTexture*>(texture))
            rt->CorrectVerticalTexelSize(positive);
    }
    bool GetActiveRenderTextureSize(int& width, int& height) override
    {
        const RenderTexture* active = RenderTexture::GetActive();
        // On false, width and height are left untouched, so the caller must not read them.
        if (!active)
            return false;
        width = active->GetDataWidth();
        height = active->GetDataHeight();
        return true;
    }
};
RenderBufferManagerOwner s_Owner;
} // namespace

RenderBufferManager::RenderBufferManager() : m_Free(kMemPoolAlloc), m_Taken(kMemPoolAlloc) {}

RenderBufferManager::~RenderBufferManager() = default;

bool RenderBufferManager::IsTaken(int instanceID) const
{
    // Relies on m_Taken being ascending, which Take keeps up.
    return std::binary_search(m_Taken.begin(), m_Taken.end(), instanceID);
}

void RenderBufferManager::Take(int instanceID)
{
    // Finds the place that keeps the order: with 3 and 9 taken, 5 goes in between them, while a
    // second 9 is found and not added.
    int* at = std::lower_bound(m_Taken.begin(), m_Taken.end(), instanceID);
    if (at == m_Taken.end() || *at != instanceID)
        m_Taken.insert(at, instanceID);
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat,
                                                  RenderTextureFormat colorFormat, uint32_t flags, int readWrite,
                                                  int antiAliasing)
{
    const GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    // The symbolic default formats become concrete before the search, so a request for the default
    // and one for the format it stands for share the same free textures.
    const int defaultHDR = device ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    if (colorFormat == kRTFormatDefault)
        colorFormat = device ? device->GetDefaultRenderTextureFormat() : kRTFormatARGB32;
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = defaultHDR;

    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    bool sRGB = readWrite == kReadWriteSRGB || (readWrite == kReadWriteDefault && linear);
    if (sRGB && colorFormat == defaultHDR)
        sRGB = false;
    // The search compares against the stored value, while a new texture is given the plain wish
    // below and SetSRGBReadWrite reduces it again. In gamma rendering kReadWriteSRGB leaves sRGB
    // true and storedSRGB false.
    const bool storedSRGB = sRGB && linear;

    const bool cube = (flags & kFlagCubeMap) != 0;
    // One side of 0 or less puts both sides on the camera's rectangle. With a rectangle 1280 wide,
    // a width of -2 gives 640 and a width of 0 gives 1280.
    if (width <= 0 || height <= 0)
    {
        if (cube)
            return nullptr;
        CurrentCameraView camera;
        if (!GetCameraInterface().GetCurrentCameraView(camera))
            return nullptr;
        const int rectWidth = int(std::lround(camera.pixelRect.width));
        const int rectHeight = int(std::lround(camera.pixelRect.height));
        // A divisor of -n, in 64 bits: the int range has no +n for its
        // lowest value.
        width = width < 0 ? int(int64_t(rectWidth) / -int64_t(width)) : rectWidth;
        height = height < 0 ? int(int64_t(rectHeight) / -int64_t(height)) : rectHeight;
    }
    else if (cube && (!IsPowerOfTwo(width) || width != height))
        return nullptr;
    // Refused here because SetAntiAliasing would only log a bad count and keep its old value,
    // giving a texture that does not match the request.
    if (antiAliasing < 1 || antiAliasing > 8 || !IsPowerOfTwo(antiAliasing))
        return nullptr;

    const int dimension = cube ? kTexDimCube : kTexDim2D;
    const bool extraDepth = (flags & kFlagExtraDepth) != 0;
    const bool discard = (flags & kFlagDiscardContents) != 0;
    // The first match wins, which is the one that has waited longest. Ids whose texture is gone
    // are passed over and leave the list when GarbageCollect finds them too old.
    for (FreeEntry* entry = m_Free.begin(); entry != m_Free.end(); ++entry)
    {
        RenderTexture* rt = FindRenderTexture(entry->instanceID);
        if (!rt || rt->GetDepthFormat() != depthFormat || rt->GetColorFormat() != colorFormat ||
            rt->GetDimension() != dimension || rt->GetSRGBReadWrite() != storedSRGB ||
            rt->GetAntiAliasing() != antiAliasing || rt->GetExtraDepthFlag() != extraDepth ||
            rt->GetDataWidth() != width || rt->GetDataHeight() != height)
            continue;
        // The erase shifts the entries and spoils the loop's pointer, so the code goes on with rt
        // and leaves the loop by returning.
        m_Free.erase(entry);
        Take(rt->GetInstanceID());
        ApplyTemporarySettings(*rt, false);
        // Set for both values, since the texture may still carry the flag of its previous user.
        rt->SetDiscardableContents(discard);
        if (discard)
            rt->DiscardContents(true, true);
        return rt;
    }

    // Counts up before the object is made and never down, so it numbers requests that missed the
    // pool, not living textures.
    ++m_TempCount;
    RenderTexture* rt =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    if (!rt)
        return nullptr;
    rt->Reset();
    rt->SetHideFlags(4);
    rt->SetName(Format("TempBuffer %d", m_TempCount).c_str());
    rt->SetWidth(width);
    rt->SetHeight(height);
    rt->SetColorFormat(colorFormat);
    rt->SetDepthFormat(depthFormat);
    rt->SetDimension(dimension);
    // Must follow SetColorFormat, because the setter compares the current colour format with the
    // default HDR one.
    rt->SetSRGBReadWrite(sRGB);
    rt->SetAntiAliasing(antiAliasing);
    rt->SetExtraDepthFlag(extraDepth);
    // Comes after the setters because it clamps their values and links the texture into the list
    // that ReleaseAll walks.
    rt->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    // A new temporary samples like a reused one: an OpenGL texture left with
    // the default (mipmapped) filter would sample as a disabled unit.
    ApplyTemporarySettings(*rt, true);
    Take(rt->GetInstanceID());
    return rt;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* rt)
{
    if (!rt)
        return;
    const int id = rt->GetInstanceID();
    int* at = std::lower_bound(m_Taken.begin(), m_Taken.end(), id);
    // This also catches a second release of the same texture. Without it the id would stand twice
    // in the free list and two users could be given one texture.
    if (at == m_Taken.end() || *at != id)
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", id);
        return;
    }
    m_Taken.erase(at);
    // Appending with the current frame keeps the list in order of release.
    m_Free.push_back(FreeEntry {m_FrameCounter, id});
}

void RenderBufferManager::GarbageCollect(int framesToKeep)
{
    // Raised before the ages are taken, so even a texture released just now has age 1. With
    // framesToKeep 2, one released at frame 10 survives the calls that reach 11 and 12 and is
    // destroyed at 13.
    ++m_FrameCounter;
    // Survivors are moved down in place; kept never passes i, so no unread entry is overwritten
    // and their order stays.
    size_t kept = 0;
    for (size_t i = 0; i < m_Free.size(); ++i)
    {
        const FreeEntry entry = m_Free[i];
        const int age = m_FrameCounter - entry.frame;
        if (age > framesToKeep || age < 0)
            DestroyTexture(entry.instanceID);
        else
            m_Free[kept++] = entry;
    }
    m_Free.resize_uninitialized(kept);
}

void RenderBufferManager::Cleanup()
{
    // Copies first: destroying a texture may run code that looks at the pool.
    dynamic_array<int> taken(m_Taken);
    // Emptied before the loop, so that code run by a destruction does not find ids of textures
    // that are going away.
    m_Taken.clear();
    for (int id : taken)
        DestroyTexture(id);
    dynamic_array<FreeEntry> free(m_Free);
    m_Free.clear();
    for (const FreeEntry& entry : free)
        DestroyTexture(entry.instanceID);
}

RenderBufferManager& GetRenderBufferManager()
{
    if (!s_RenderBufferManager)
        s_RenderBufferManager = KAVIO_NEW(RenderBufferManager, kMemRenderer);
    return *s_RenderBufferManager;
}

void InitializeRenderBufferManager()
{
    GetRenderBufferManager();
}

void CleanupRenderBufferManager()
{
    // A later call through the interface that needs the pool would make a new one.
    ResetRenderBufferManager();
}

void InstallRenderBufferManagerInterface()
{
    // The owner object has no state of its own, so it can be installed before the pool exists and
    // stay installed after the pool is gone.
    SetRenderTextureInterface(&s_Owner);
}
