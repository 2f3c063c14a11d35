// The procedural material's inputs, its kit handle and its generation job.
//
// The job (GenerateOutputs, worker thread) pushes the inputs that changed or
// must be pushed, asks for the outputs those inputs alter (and every output
// never generated), sends cached inputs as hints, and computes only when
// something changed. Outputs the cache already served are never asked for.

#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"

using namespace ProceduralKit;

namespace
{
// Constant-initialised: taken by every queued value and job, it costs no
// first-use check.
constinit SubstanceInputMutex s_InputLock;
} // namespace

// One lock covers the inputs of all materials, so it should be held briefly. SetProceduralVector
// calls ApplyInput with it held when there is no system, and ApplyInput takes it again, so the
// mutex type has to let the same thread enter twice.
SubstanceInputMutex& SubstanceInputLock()
{
    return s_InputLock;
}

int SubstanceComponentCount(int internalType)
{
    // A negative type has no components. Without the test, the cast would turn -1 into 4294967295
    // before the kit saw it.
    return internalType < 0 ? 0 : ProceduralKit::InputComponentCount(uint32_t(internalType));
}

ProceduralMaterialCore::ProceduralMaterialCore()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        m_LoadingGeneration = system->GetLoadingGeneration();
}

ProceduralMaterialCore::~ProceduralMaterialCore()
{
    // The system is told first, so that it can let go of the material while the handle, the images
    // and the buffers still exist.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->NotifyMaterialDestroyed(this);
    ReleaseHandle();
    // Textures outlive their material: the live ones forget it, so that their
    // own destruction does not reach a destroyed material.
    for (const PPtr<ProceduralTexture>& reference : m_TextureRefs)
        if (ProceduralTexture* texture =
                dynamic_cast<ProceduralTexture*>(Object::FindByInstanceID(reference.GetInstanceID())))
            if (texture->GetSubstanceMaterial() == this)
                texture->SetSubstanceMaterial(nullptr);
    for (SubstanceTextureInput& input : m_TextureInputs)
    {
        // The records own both blocks, while their source textures belong to the object system and
        // are left alone.
        delete input.image;
        FreeSubstanceBlock(input.wideBuffer);
    }
}

// The caller must hold the input lock for as long as it uses the returned pointer, which points
// into m_Inputs and dies with any reallocation. If two inputs share a name, the first is found.
SubstanceInput* ProceduralMaterialCore::FindInput(const std::string& name)
{
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

void ProceduralMaterialCore::SetCacheSize(int size)
{
    m_CacheSize = size;
    // Sizes 0 and 1 map to levels 1 and 2, sizes 2 and 3 share level 3, and any other size gives
    // level 0.
    m_BudgetLevel = size == 0 ? 1 : size == 1 ? 2 : (size == 2 || size == 3) ? 3 : 0;
}

// Brings a value into the input's permitted form, stores it and marks the input for the next job.
// It starts no generation itself, so a caller that wants new pixels has to ask for a rebuild. An
// unknown name is ignored.
void ProceduralMaterialCore::ApplyInput(const std::string& name, const SubstanceValue& valueIn)
{
    bool relink = false;
    {
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        SubstanceInput* input = FindInput(name);
        if (!input)
            return;
        SubstanceValue value = valueIn;
        int count = SubstanceComponentCount(input->internalType);
        bool integer = IsSubstanceIntegerType(input->internalType);
        // An enumerated input takes only values from its list and falls back to the first item.
        // With items valued 10, 20 and 30, a value of 25 is stored as 10. The range limits are not
        // applied on this branch.
        if (input->type == 7 && !input->enumValues.empty())
        {
            int first = TruncateSubstanceComponent(value.scalar[0]);
            bool found = false;
            for (const SubstanceEnumItem& item : input->enumValues)
                found = found || item.value == first;
            if (!found)
                value.scalar[0] = float(input->enumValues[0].value);
        }
        else
            for (int c = 0; c < count; ++c)
            {
                float& v = value.scalar[c];
                // Adding one half before truncating rounds values above zero to the nearest whole
                // number: 2.6 becomes 3.1 and then 3, while 2.4 becomes 2.9 and then 2.
                if (integer)
                    v = std::trunc(v + 0.5f);
                if (input->flags & kSubstanceInputHasRange)
                {
                    // Integer inputs truncate their limits too, so that clamping cannot bring a
                    // fraction back: a maximum of 7.5 limits the value to 7.
                    float low = integer ? std::trunc(input->minimum) : input->minimum;
                    float high = integer ? std::trunc(input->maximum) : input->maximum;
                    // The upper limit is applied last, so it wins if the two are stored the wrong
                    // way round.
                    v = std::min(high, std::max(low, v));
                }
            }
        // An image input keeps only the texture reference; its scalars are not touched.
        if (input->type == 8)
            input->value.texture = value.texture;
        else
            for (int c = 0; c < count; ++c)
                input->value.scalar[c] = value.scalar[c];
        // Set even if the value equals the old one. GenerateOutputs pushes inputs that carry this
        // flag and clears it in its hint pass.
        input->flags |= kSubstanceInputChanged;
        // While the fixed bit is set, the job skips these two inputs. The first change to either
        // one clears the bit, and the graph has to be linked again before the value can count.
        if ((m_Flags & kProceduralFixedOutputSizeAndSeed) && (name == "$outputsize" || name == "$randomseed"))
        {
            m_Flags &= ~uint32_t(kProceduralFixedOutputSizeAndSeed);
            relink = true;
        }
    }
    // Done after the lock's scope has ended. The old handle is dropped before packing, and
    // ReleaseHandle marks each input to be pushed, so the next handle receives the full set of
    // values.
    if (relink)
    {
        ReleaseHandle();
        SubstanceArchive::PackSubstances({this});
    }
}

bool ProceduralMaterialCore::HasProceduralProperty(const std::string& name)
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    return FindInput(name) != nullptr;
}

float ProceduralMaterialCore::GetProceduralFloat(const std::string& name)
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    SubstanceInput* input = FindInput(name);
    return input ? input->value.scalar[0] : 0.0f;
}

void ProceduralMaterialCore::SetProceduralVector(const std::string& name, const float v[4])
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    // Unknown names are turned away here and never reach the queue.
    if (!FindInput(name))
        return;
    SubstanceValue value;
    // Copies all four floats, whatever the input's type, so the caller must pass four; ApplyInput
    // later uses as many as the type has.
    std::memcpy(value.scalar, v, sizeof value.scalar);
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueInput(this, name, value);
    else
        ApplyInput(name, value);
}

void ProceduralMaterialCore::SetProceduralFloat(const std::string& name, float f)
{
    const float v[4] = {f, 0, 0, 0};
    SetProceduralVector(name, v);
}

void ProceduralMaterialCore::RebuildTextures()
{
    // A material that still shares its textures must get its own before anything is generated, or
    // it would draw into those of another. ResetTextures queues the work itself, so this branch
    // does not.
    if (m_Flags & kProceduralRecreateTextures)
        ResetTextures();
    else if (m_LoadingBehavior != kProceduralBakeAndDiscard)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->QueueSubstance(this);
}

void ProceduralMaterialCore::ResetTextures()
{
    // Cleared before the early return, so a baked material keeps the textures it has and later
    // rebuilds do not come back here.
    m_Flags &= ~uint32_t(kProceduralRecreateTextures);
    if (m_LoadingBehavior == kProceduralBakeAndDiscard)
        return;
    for (size_t i = 0; i < m_Textures.size(); ++i)
        if (m_Textures[i])
        {
            ProceduralTexture* clone = m_Textures[i]->CloneForMaterial(this);
            // The pointer list and the reference list run in parallel and must name the same
            // object at each index.
            m_Textures[i] = clone;
            m_TextureRefs[i] = PPtr<ProceduralTexture>(clone);
        }
    {
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        // The new textures hold no results yet, so each input is sent again, not just the changed
        // ones.
        for (SubstanceInput& input : m_Inputs)
            input.flags |= kSubstanceInputMustPush;
    }
    // These two behaviours do not ask for generation by themselves, so the flag records that this
    // rebuild did.
    if (m_LoadingBehavior == kProceduralDoNothing || m_LoadingBehavior == kProceduralDoNothingAndCache)
        m_Flags |= kProceduralRequestedBeforeLink;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueLoading(this);
}

namespace
{
// Threaded, the thread-safe lookup: an object of the same load that is read
// but not yet integrated (a material's textures, its archive) is found in
// the loader's queue, and one not yet read is read now.
template <class T>
T* ResolveReference(PPtr<T>& reference, bool threaded)
{
    T* object = threaded ? dynamic_cast<T*>(InstanceIDToObjectThreadSafe(reference.GetInstanceID()))
                         : reference.Resolve();
    // A reference that finds no object is cleared in the caller's own field, so it is stored as
    // null from then on.
    if (!object)
        reference = PPtr<T>();
    return object;
}
} // namespace

void ProceduralMaterialCore::ResolveTextures(bool threaded)
{
    // A material without textures has nothing to generate. The broken flag makes GenerateOutputs
    // return at once.
    if (m_TextureRefs.empty())
    {
        m_Flags |= kProceduralBroken;
        return;
    }
    m_Package = ResolveReference(m_SubstancePackage, threaded);
    // Baked materials can do without the package because their textures already carry the pixels;
    // the others need the graph it holds.
    if (!m_Package && m_LoadingBehavior != kProceduralBakeAndDiscard)
    {
        m_Flags |= kProceduralBroken;
        return;
    }
    // The image inputs' sources are looked up without the input lock: the
    // lookup takes the object registry's lock, under which a material's
    // destruction takes the input lock.
    std::vector<PPtr<Texture2D>> sources;
    {
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        for (const SubstanceInput& input : m_Inputs)
            if (input.internalType == 5)
                sources.push_back(input.value.texture);
    }
    std::vector<Texture2D*> resolved;
    for (PPtr<Texture2D>& source : sources)
        resolved.push_back(ResolveReference(source, threaded));
    {
        // The lock was released during the lookup, so the list is walked afresh and the index is
        // checked against what was resolved. Records are numbered by image input: the second image
        // input uses record 1.
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        size_t image = 0;
        for (SubstanceInput& input : m_Inputs)
        {
            if (input.internalType != 5)
                continue;
            if (m_TextureInputs.size() <= image)
                m_TextureInputs.resize(image + 1);
            Texture2D* source = image < resolved.size() ? resolved[image] : nullptr;
            m_TextureInputs[image].source = source;
            if (!source)
                input.value.texture = PPtr<Texture2D>();
            ++image;
        }
    }
    // Sized to match the references and filled with null, so the indices agree even if the loop
    // below stops early.
    m_Textures.assign(m_TextureRefs.size(), nullptr);
    for (size_t i = 0; i < m_TextureRefs.size(); ++i)
    {
        ProceduralTexture* texture = ResolveReference(m_TextureRefs[i], threaded);
        if (!texture)
        {
            m_Flags |= kProceduralBroken;
            // The first missing texture ends the loop and the entries after it stay null, which is
            // why code that walks m_Textures tests each pointer.
            break;
        }
        // The first material to claim a texture keeps it. A clone that still shares the textures
        // of its source does not take them over, and its destructor does not detach them.
        if (!texture->GetSubstanceMaterial())
            texture->SetSubstanceMaterial(this);
        m_Textures[i] = texture;
    }
}

void ProceduralMaterialCore::UpdateAlphaSources()
{
    for (ProceduralTexture* texture : m_Textures)
    {
        // The upper half of the identifier names the source texture, and zero there means it has
        // not been filled in. Running this again therefore leaves finished entries alone.
        if (!texture || texture->GetAlphaSource() == 0 || (texture->GetAlphaSourceUID() >> 32) != 0)
            continue;
        for (ProceduralTexture* source : m_Textures)
            if (source && source->GetType() == texture->GetAlphaSource())
            {
                // Puts the source's package identifier in the upper 32 bits and keeps the lower
                // ones: identifier 7 with a lower half of 0x12 gives 0x0000000700000012. The cast
                // comes before the shift, which would not fit in 32 bits.
                texture->SetAlphaSourceUID(uint64_t(source->GetPackageIdentifier()) << 32 |
                                           (texture->GetAlphaSourceUID() & 0xFFFFFFFFu));
                break;
            }
    }
}

// By default there are no properties to repoint; ProceduralMaterial overrides this to search its
// property sheet.
void ProceduralMaterialCore::RepointTextureProperties(TextureID, Texture*)
{
}

void ProceduralMaterialCore::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in milliseconds and the time in seconds, so a rate of 40 lets an update through
    // once more than 0.04 seconds have passed. A clock that has gone backwards updates at once;
    // otherwise the animation would stand still until the old time was reached again.
    if (!(m_LastAnimationTime > time || time - m_LastAnimationTime > float(m_AnimationUpdateRate) / 1000.0f))
        return;
    m_LastAnimationTime = time;
    const float v[4] = {time, 0, 0, 0};
    // A graph without this input ignores the value, but the rebuild below is still requested.
    SetProceduralVector("$time", v);
    RebuildTextures();
}

// Gives up this material's share of the handle record. Materials can share one record, and the
// last one to leave frees it.
void ProceduralMaterialCore::ReleaseHandle()
{
    if (SubstanceHandleRecord* record = m_HandleRecord)
    {
        if (record->referenceCount <= 1)
        {
            // The handle goes before the linked data, since the kit may refer to that block for as
            // long as the handle lives.
            if (record->handle)
                ProceduralKit::ReleaseHandle(record->handle);
            // A linked size of zero marks data that this record does not free.
            if (record->linkedSize != 0)
                FreeSubstanceBlock(record->linkedData);
            KAVIO_DELETE(record, kMemSubstance);
        }
        else
            --record->referenceCount;
    }
    m_HandleRecord = nullptr;
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    // The next handle knows nothing of the values pushed to this one, so each input has to be sent
    // again.
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputMustPush;
}

void ProceduralMaterialCore::FreeTextureInputImages()
{
    for (SubstanceTextureInput& input : m_TextureInputs)
    {
        delete input.image;
        // Nulling both pointers keeps the record usable: ApplyTextureInput sees a missing image
        // and builds a new one, and the destructor does not free the old blocks twice.
        input.image = nullptr;
        FreeSubstanceBlock(input.wideBuffer);
        input.wideBuffer = nullptr;
    }
}

namespace
{
void ReportJob(const char* message, const ProceduralMaterialCore& material)
{
    ErrorStringObject(message, material.GetMaterialInstanceID());
}

// These two names are also tested in ApplyInput, which clears the bit when one of them is set, so
// both places must agree.
bool SkipsFixed(const ProceduralMaterialCore& material, const SubstanceInput& input)
{
    return (material.m_Flags & kProceduralFixedOutputSizeAndSeed) &&
           (input.name == "$outputsize" || input.name == "$randomseed");
}

// The job's set of package identifiers: a sorted array, each once.
void InsertIdentifier(std::vector<uint32_t>& set, uint32_t identifier)
{
    // Inserting at the lower bound keeps the array sorted, which the binary search in
    // HasIdentifier depends on, and keeps duplicates out.
    auto at = std::lower_bound(set.begin(), set.end(), identifier);
    if (at == set.end() || *at != identifier)
        set.insert(at, identifier);
}

bool HasIdentifier(const std::vector<uint32_t>& set, uint32_t identifier)
{
    return std::binary_search(set.begin(), set.end(), identifier);
}
} // namespace

// Runs one job in a fixed order: changed values, output requests, input hints, output hints, then
// the computation. Returns true if the material is broken, if the cache served the job or if a
// computation was started, and false if there was no handle or nothing to compute. Errors reported
// by the kit are logged and do not stop the job.
bool ProceduralMaterialCore::GenerateOutputs(SubstanceOutputs& outputs)
{
    if (IsBroken())
        return true;
    SubstanceSystem* system = GetSubstanceSystem();
    if (!system || !m_HandleRecord || !m_HandleRecord->handle)
        return false;
    Handle* handle = m_HandleRecord->handle;
    system->SetBudgetOwner(this);

    // The worker's sets, reused job after job (only the worker computes).
    std::vector<uint32_t>& altered = system->GetJobScratch().altered;
    std::vector<uint32_t>& requests = system->GetJobScratch().requests;
    // The scratch arrays keep their contents between jobs, so leftovers from another material have
    // to be cleared.
    altered.clear();
    std::set<uint32_t> cached;
    // A result of true ends the job without touching the kit. Otherwise the set holds the outputs
    // the cache did serve, and outputPass leaves those out of its requests.
    if (LoadCachedOutputs(cached))
    {
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        for (SubstanceInput& input : m_Inputs)
            input.flags &= ~uint32_t(kSubstanceInputMustPush);
        return true;
    }
    bool changed = false;

    // Input pass 0: values.
    {
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        size_t imageIndex = 0;
        for (SubstanceInput& input : m_Inputs)
        {
            bool image = input.internalType == 5;
            // The position is taken before the skip below, so that images which need no push still
            // count and later ones find the right record.
            size_t thisImage = imageIndex;
            if (image)
                ++imageIndex;
            if (SkipsFixed(*this, input) || !(input.flags & (kSubstanceInputChanged | kSubstanceInputMustPush)))
                continue;
            const void* value = nullptr;
            int32_t integers[4];
            bool supported = true;
            if (input.internalType >= 0 && input.internalType <= 3)
                value = input.value.scalar;
            else if (IsSubstanceIntegerType(input.internalType))
            {
                // The scalars are stored as floats, but integer types are pushed as 32-bit
                // integers. The array is declared outside this branch because the pointer into it
                // is used by the push further down.
                for (int c = 0; c < 4; ++c)
                    integers[c] = TruncateSubstanceComponent(input.value.scalar[c]);
                value = integers;
            }
            else if (image)
            {
                // Only the address of the record's request is pushed, with no pixels;
                // ApplyTextureInput fills them in when the kit asks. The records must therefore
                // not be resized while a job is running.
                if (thisImage < m_TextureInputs.size())
                    value = &m_TextureInputs[thisImage].request;
                else
                {
                    ReportJob("failed to apply substance input image", *this);
                    supported = false;
                }
            }
            else
            {
                ReportJob("unsupported substance input type", *this);
                supported = false;
            }
            if (supported && PushInput(handle, kPushValue, input.internalIndex, unsigned(input.internalType), value, 0) != 0)
                ReportJob("Failed to apply substance input", *this);
            // Gathers the outputs this input affects, so that unaffected textures are not computed
            // again.
            for (uint32_t identifier : input.alteredTexturesUID)
                InsertIdentifier(altered, identifier);
        }
    }
    // A readable material asks for all its textures, whether or not an input altered them.
    if (IsReadable())
        for (ProceduralTexture* texture : m_Textures)
            if (texture)
                InsertIdentifier(altered, texture->GetPackageIdentifier());

    // Pass 0 asks for the outputs wanted now, and pass 1 names the same kind of list as a hint.
    // Both are drawn from the altered set, so what pass 0 adds to it carries over to pass 1.
    auto outputPass = [&](int pass) {
        if (pass == 0)
            for (ProceduralTexture* texture : m_Textures)
                if (texture && texture->GetLastUploadWidth() == 0)
                {
                    // A last upload width of zero marks a texture that was never generated, so it
                    // is requested even if no input changed.
                    InsertIdentifier(altered, texture->GetPackageIdentifier());
                    changed = true;
                }
        // The map leads from a working identifier back to its texture, and it is built anew for
        // each pass from exactly the outputs that pass names.
        SubstanceSystem::OutputMap& map = system->GetOutputMap();
        map.clear();
        requests.clear();
        for (ProceduralTexture* texture : m_Textures)
            if (texture && HasIdentifier(altered, texture->GetPackageIdentifier()) &&
                !cached.count(texture->GetPackageIdentifier()))
            {
                map[texture->GetWorkingIdentifier()] = texture;
                requests.push_back(texture->GetWorkingIdentifier());
            }
        if (requests.empty())
        {
            // Emptying the set makes pass 1 come out empty as well, and it then resets the changed
            // flag that the hint pass may have raised in between. With nothing to request, only a
            // readable material goes on to compute.
            altered.clear();
            changed = false;
            return;
        }
        if (PushOutputs(handle, pass == 0 ? kPushOutputsRequest : kPushOutputsHint, requests.data(),
                        unsigned(requests.size()), 0) != 0)
            ReportJob("Failed to apply substance texture outputs", *this);
    };
    outputPass(0);

    // Input pass 1: hints.
    {
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        for (SubstanceInput& input : m_Inputs)
        {
            if (SkipsFixed(*this, input))
                continue;
            if (input.flags & (kSubstanceInputChanged | kSubstanceInputCached))
            {
                // A hint names the input but carries no value, hence the null pointer.
                if (!(input.flags & kSubstanceInputNoHint) &&
                    PushInput(handle, kPushHint, input.internalIndex, unsigned(input.internalType), nullptr, 0) != 0)
                    ReportJob("Failed to apply substance input as hint", *this);
                changed = true;
                // The flag is cleared here and not in the value pass, because this pass still
                // needs it to choose its hints.
                input.flags &= ~uint32_t(kSubstanceInputChanged);
            }
            if (input.flags & kSubstanceInputMustPush)
            {
                changed = true;
                input.flags &= ~uint32_t(kSubstanceInputMustPush);
            }
        }
    }
    outputPass(1);

    // A readable material computes each time, even if nothing has changed.
    if (IsReadable() || changed)
    {
        if (Compute(handle, 0) != 0)
            ReportJob("Failed to start substance computation", *this);
        Flush(handle);
        // Saved only after the computation and the flush, when the results are there. The cached
        // set is passed along to tell which outputs came from the cache.
        SaveCachedOutputs(outputs, cached);
        return true;
    }
    // What was pushed above is flushed even though no computation follows.
    Flush(handle);
    return false;
}

// Answers the kit's request for the pixels of one image input: picks the record, sizes its buffers
// to the requested format, fills them from the source texture and hands the description back. The
// record owns the memory, so the kit's pointer is good only until the record is resized or freed.
void ProceduralMaterialCore::ApplyTextureInput(unsigned inputIndex, ImageRequest* request)
{
    // Counts the image inputs ahead of the wanted one, which gives its record number, the same
    // numbering that ResolveTextures uses.
    size_t imageCount = 0;
    const SubstanceInput* found = nullptr;
    for (const SubstanceInput& input : m_Inputs)
    {
        if (input.internalIndex == inputIndex)
        {
            found = &input;
            break;
        }
        if (input.internalType == 5)
            ++imageCount;
    }
    if (!found || imageCount >= m_TextureInputs.size())
    {
        ErrorStringObject("Failed to push Substance texture input", GetMaterialInstanceID());
        return;
    }
    SubstanceTextureInput& record = m_TextureInputs[imageCount];
    TextureFormat format;
    int wideChannels = 0;
    switch (request->requestedPixelFormat)
    {
    case 0:
        format = kTexFormatRGBA32;
        break;
    case 8:
        format = kTexFormatRGB24;
        break;
    case 16:
        format = kTexFormatRGBA32;
        // For the two wide formats the image is still extracted with 8 bits per channel; the last
        // step widens it into a separate buffer.
        wideChannels = 4;
        break;
    case 24:
        format = kTexFormatRGB24;
        wideChannels = 3;
        break;
    case 1:
        format = kTexFormatDXT1;
        break;
    case 9:
        format = kTexFormatDXT3;
        break;
    case 17:
        format = kTexFormatDXT5;
        break;
    case 12:
        format = kTexFormatAlpha8;
        break;
    default:
        ErrorStringObject("Failed to push Substance texture input : unsupported format", GetMaterialInstanceID());
        // Leaves before the record is touched, so what was answered earlier stays in place.
        return;
    }
    int width = int(request->requestedWidth), height = int(request->requestedHeight);
    // The kit fills the request it was given, which is usually the record's
    // own: the image's size and format say what was answered last.
    bool differs = !record.image || record.image->GetWidth() != width || record.image->GetHeight() != height ||
                   record.image->GetFormat() != format || (wideChannels != 0) != (record.wideBuffer != nullptr);
    // When size and format match, the buffers are reused, but the pixels are still refilled below
    // because the source may have changed.
    if (differs)
    {
        // A request that is not the record's own is copied in whole first, so that fields not set
        // below keep the kit's values. Copying the record onto itself is avoided.
        if (request != &record.request)
            std::memcpy(&record.request, request, sizeof record.request);
        record.request.width = uint16_t(request->requestedWidth);
        record.request.height = uint16_t(request->requestedHeight);
        record.request.pixelFormat = request->requestedPixelFormat;
        record.request.channelOrder = 0;
        record.request.mipCount = request->requestedMipCount;
        if (!record.image)
            record.image = new Image();
        record.image->SetImage(width, height, format, true);
        FreeSubstanceBlock(record.wideBuffer);
        record.wideBuffer = nullptr;
        if (wideChannels)
        {
            // Two bytes per channel: 256 by 128 with four channels takes 262144 bytes. The factors
            // are widened to size_t first, so that the product does not overflow an int.
            record.wideBuffer = static_cast<uint16_t*>(
                AllocateSubstanceBlock(size_t(width) * size_t(height) * size_t(wideChannels) * 2, 16));
            if (!record.wideBuffer)
            {
                ErrorStringObject("Could not allocate memory for textureInput.buffer (ApplyTextureInput)",
                                  GetMaterialInstanceID());
                // The record is left without a wide buffer, so the next request for a wide format
                // counts as different and tries the allocation again.
                return;
            }
            record.request.data = record.wideBuffer;
        }
        else
            record.request.data = record.image->GetImageData();
    }
    Texture2D* source = nullptr;
    {
        // SetProceduralTexture may replace the source from another thread, so the pointer is
        // copied under the lock, and the slow extraction runs without it.
        SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
        source = record.source;
    }
    if (source)
    {
        // The extracted rows are turned upside down, as the kit takes them in the opposite
        // vertical order.
        if (source->ExtractImage(record.image))
            record.image->FlipImageY();
        else
        {
            ErrorStringObject("Incorrect ProceduralMaterial input", GetMaterialInstanceID());
            if (source->GetRawImageData())
                ErrorStringObject("ProceduralMaterial: Texture input is compressed in undecompressable format, you "
                                  "should switch it to RAW, then reimport the material",
                                  GetMaterialInstanceID());
            else
                ErrorStringObject("ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport",
                                  GetMaterialInstanceID());
            // A source that cannot be read gives solid red, which shows up in the result, while an
            // input with no source at all gives plain white. Either way the kit gets a filled
            // image.
            record.image->ClearImage(ColorRGBA32(255, 0, 0, 255), ImageReference::kClearAll);
        }
    }
    else
        record.image->ClearImage(ColorRGBA32(255, 255, 255, 255), ImageReference::kClearAll);
    if (wideChannels && record.wideBuffer)
    {
        size_t count = size_t(width) * size_t(height) * size_t(wideChannels);
        const uint8_t* bytes = record.image->GetImageData();
        // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0 stays 0, 128 becomes
        // 32896 and 255 becomes 65535. A factor of 256 would stop at 65280, short of full white.
        for (size_t i = 0; i < count; ++i)
            record.wideBuffer[i] = uint16_t(bytes[i] * 257);
    }
    // If the kit passed a request of its own, it gets the finished description, including the
    // pointer to memory that the record still owns.
    if (request != &record.request)
        std::memcpy(request, &record.request, sizeof record.request);
}
