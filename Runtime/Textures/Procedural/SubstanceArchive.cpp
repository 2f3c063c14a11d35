// The archive and the linking of a batch of materials.
//
// One linker handle serves the whole batch: each material's assembly is
// pushed (again for a second material of the same prototype, so the linker
// renames the copy's identifiers to the second material), its textures'
// outputs are shuffled to their formats and selected, and one link makes the
// linked data from which one engine handle is made for every material that
// linked. The current packing material, which the rename callback reads, is
// a global; every packing pass holds the packing lock, so a fixed input's
// re-link on a script thread and the worker's pass never share it.

#include "Runtime/Textures/Procedural/SubstanceArchive.h"

#include <cstring>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

using namespace ProceduralKit;

namespace
{
// Set while one material is being pushed and shuffled, and null otherwise, which turns OnRename
// into a no-op. Touch it only with the packing lock held.
ProceduralMaterialCore* s_PackingMaterial = nullptr;

void Report(const std::string& message, const ProceduralMaterialCore* material)
{
    ErrorStringObject(message.c_str(), material ? material->GetMaterialInstanceID() : 0);
}

void Break(ProceduralMaterialCore* material)
{
    material->m_Flags |= kProceduralBroken;
}

void OnRename(void*, unsigned kind, uint32_t from, uint32_t to)
{
    ProceduralMaterialCore* material = s_PackingMaterial;
    if (!material)
        return;
    // Kind 1 renames an input and kind 0 an output. Inputs are matched by their package
    // identifier, which stays fixed, and not by the working one being replaced here.
    if (kind == 1)
    {
        for (SubstanceInput& input : material->m_Inputs)
            if (input.internalIdentifier == from)
            {
                input.workingIdentifier = to;
                break;
            }
    }
    else if (kind == 0)
    {
        // There is no early exit, because several textures can use the same output, as their own
        // or as their alpha source. Only the lower half changes: for a rename of 0xA to 0x1F,
        // 0x0000000A0000000A becomes 0x0000000A0000001F, so the upper half still matches later.
        for (ProceduralTexture* texture : material->m_Textures)
        {
            if (!texture)
                continue;
            if (texture->GetPackageIdentifier() == from)
                texture->SetSubstanceUID(to);
            if (uint32_t(texture->GetAlphaSourceUID() >> 32) == from)
                texture->SetAlphaSourceUID((texture->GetAlphaSourceUID() & 0xFFFFFFFF00000000ull) | to);
        }
    }
}

bool MakeLinker(LinkerContext*& context, LinkerHandle*& handle)
{
    context = nullptr;
    handle = nullptr;
    if (LinkerCreateContext(&context, 0x10001, 19) != 0)
        return false;
    // The rename callback is registered before the handle exists, so that no push can happen
    // without it. On failure the context is destroyed here and the caller is left with null.
    if (LinkerSetCallback(context, kLinkerSlotRename, reinterpret_cast<AnyRoutine>(&OnRename)) != 0 ||
        LinkerCreateHandle(&handle, context) != 0)
    {
        LinkerDestroyContext(context);
        context = nullptr;
        return false;
    }
    return true;
}

void DestroyLinker(LinkerContext* context, LinkerHandle* handle)
{
    // Either pointer may be null, so callers can use this after a partial setup. The handle goes
    // before the context it was created from.
    if (handle)
        LinkerDestroyHandle(handle);
    if (context)
        LinkerDestroyContext(context);
}

bool IsFixedName(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// Inputs of a package stored without identifiers get them from a trial link.
bool FillLegacyIdentifiers(ProceduralMaterialCore& material, const std::vector<uint8_t>& package)
{
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    const void* data = nullptr;
    size_t size = 0;
    if (!MakeLinker(context, handle) || LinkerPushAssembly(handle, package.data(), package.size()) != 0)
    {
        DestroyLinker(context, handle);
        return false;
    }
    // The trial link needs one selected output: every texture's, plainly.
    for (ProceduralTexture* texture : material.m_Textures)
    {
        ShuffleDescriptor descriptor{};
        // Each channel is taken unchanged from the same channel of the package output.
        for (int p = 0; p < 4; ++p)
            descriptor.channels[p] = {texture->GetPackageIdentifier(), p, 0, 0};
        uint32_t id = 0;
        if (LinkerShuffleOutput(handle, &id, 0, 1, 2, &descriptor) == 0)
            LinkerSelectOutputs(handle, kSelectOne, id);
    }
    if (LinkerLink(handle, &data, &size) != 0)
    {
        DestroyLinker(context, handle);
        return false;
    }
    SubstanceSystem* system = GetSubstanceSystem();
    Handle* engine = nullptr;
    if (system && HandleInit(&engine, system->GetContext(), data, size, 0) == 0)
    {
        for (SubstanceInput& input : material.m_Inputs)
        {
            InputDescription description{};
            // The stored internalIndex is the only link to the package's input here; the
            // description found at that index supplies the missing identifier.
            if (GetInputDescription(engine, input.internalIndex, &description) == 0)
                input.internalIdentifier = description.identifier;
        }
        // The engine handle was made from the linker's data, so it is released before the linker
        // is destroyed.
        ProceduralKit::ReleaseHandle(engine);
    }
    DestroyLinker(context, handle);
    return true;
}
} // namespace

Mutex& SubstancePackingLock()
{
    // Created on first use; C++ makes that initialisation thread-safe, so whichever thread packs
    // first can create it.
    static Mutex s_Lock;
    return s_Lock;
}

void* AllocateSubstanceBlock(size_t size, size_t alignment)
{
    // A request for zero bytes still gets a real block, so null means just that memory ran out.
    return AllocateWithLabel(size == 0 ? 1 : size, int(alignment), kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                             "", __LINE__);
}

void FreeSubstanceBlock(void* block)
{
    if (block)
        KAVIO_FREE(kMemSubstance, block);
}

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode)
{
}

SubstanceArchive::~SubstanceArchive()
{
    // The system is notified while the linked blocks still exist, because handle records can point
    // straight at them without owning them.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->NotifyArchiveDestroyed(this);
    for (auto& entry : m_LinkedData)
        FreeSubstanceBlock(entry.second);
    m_LinkedData.clear();
    m_PushedPrototypes.clear();
}

template <class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(SubstanceArchive)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SubstanceArchive)

bool SubstanceArchive::HasLinkedData(const std::string& prototypeName) const
{
    return m_LinkedData.count(prototypeName) != 0;
}

void* SubstanceArchive::GetLinkedData(const std::string& prototypeName) const
{
    auto found = m_LinkedData.find(prototypeName);
    return found == m_LinkedData.end() ? nullptr : found->second;
}

bool SubstanceArchive::SaveLinkedData(const std::string& prototypeName, const void* data, size_t size)
{
    // Existing data is never replaced, since a record may still hold the pointer that
    // GetLinkedData gave out.
    if (HasLinkedData(prototypeName))
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    void* block = AllocateSubstanceBlock(size, 32);
    if (!block)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    // The package keeps its own copy, because the caller's data comes from a linker that is
    // destroyed after the link.
    std::memcpy(block, data, size);
    m_LinkedData[prototypeName] = block;
    return true;
}

int ShuffleOutputs(LinkerHandle* linker, ProceduralMaterialCore& material)
{
    // Builds one shuffled output per texture and stops at the first error, returning the linker's
    // code. Textures handled before the error already carry their new identifiers; the next pack
    // resets them.
    for (ProceduralTexture* texture : material.m_Textures)
    {
        if (!texture)
            continue;
        uint32_t u = texture->GetWorkingIdentifier();
        // Saved now because the working identifier is overwritten with the shuffled output's
        // identifier below.
        texture->SetSourceIdentifier(u);
        ShuffleChannel red{}, green{}, blue{}, alpha{};
        uint32_t flags = 0;
        int usage = texture->GetUsageMode();
        if (usage == 4)
        {
            red = {u, 0, 0.0f, 1.0f};
            green = {u, 1, 1.0f, 0.0f};
            blue = {u, 2, 0.0f, 1.0f};
            alpha = {u, 3, 0.0f, 1.0f};
            flags = 1;
        }
        else if (usage == 3)
        {
            // Usage mode 3 spreads source channel 1 over red, green and blue and puts channel 0 in
            // alpha, while mode 4 keeps every channel in its place. In both, the channel 1 entry
            // has the reverse pair of the others.
            red = green = blue = {u, 1, 1.0f, 0.0f};
            alpha = {u, 0, 0.0f, 1.0f};
            flags = 1;
        }
        else
        {
            uint32_t alphaLow = uint32_t(texture->GetAlphaSourceUID());
            // Alpha comes from another output only if an alpha source is set and its working
            // identifier is not zero; otherwise it comes from the texture's own output. Channel 0
            // is read when the source is marked grayscale, else channel 3.
            uint32_t a = texture->GetAlphaSource() != 0 && alphaLow != 0 ? alphaLow : u;
            red = {u, 0, 0, 0};
            green = {u, 1, 0, 0};
            blue = {u, 2, 0, 0};
            alpha = {a, texture->GetAlphaSourceIsGrayscale() ? 0 : 3, 0, 0};
        }
        ShuffleDescriptor descriptor{};
        // ARGB32 stores alpha first, so every colour moves up by one channel.
        if (texture->GetDeviceFormat() == kTexFormatARGB32)
        {
            descriptor.channels[1] = red;
            descriptor.channels[2] = green;
            descriptor.channels[3] = blue;
            descriptor.channels[0] = alpha;
        }
        else
        {
            descriptor.channels[0] = red;
            descriptor.channels[1] = green;
            descriptor.channels[2] = blue;
            descriptor.channels[3] = alpha;
        }
        descriptor.flags = flags;
        uint32_t formatCode = 0;
        // RGBA32 and ARGB32 both end in the default code 0; their different byte order is already
        // settled by the channel order above.
        switch (int(texture->GetDeviceFormat()))
        {
        case kTexFormatDXT1:
            formatCode = 1;
            break;
        case kTexFormatDXT5:
            formatCode = 17;
            break;
        case 32:
        case 33:
            formatCode = 7;
            break;
        case 34:
            formatCode = 11;
            break;
        default:
            formatCode = 0;
        }
        uint32_t newIdentifier = 0;
        if (int code = LinkerShuffleOutput(linker, &newIdentifier, formatCode, texture->GetMipmaps(), 2, &descriptor))
            return code;
        // From here on the lower half names the shuffled output, which PackSubstances selects for
        // linking.
        texture->SetSubstanceUID(newIdentifier);
        if (texture->GetAlphaSource() != 0)
        {
            uint32_t alphaPackage = uint32_t(texture->GetAlphaSourceUID() >> 32);
            // An input that changes the alpha source also changes this texture. If an input lists
            // output 7 and output 9 takes its alpha from 7, then 9 is added to that input's set.
            for (SubstanceInput& input : material.m_Inputs)
                if (input.alteredTexturesUID.count(alphaPackage))
                    input.alteredTexturesUID.insert(texture->GetPackageIdentifier());
        }
    }
    return 0;
}

void SubstanceArchive::PackSubstances(const std::vector<ProceduralMaterialCore*>& materials)
{
    if (materials.empty())
        return;
    // Held to the end of the method, because the packing material and the packages' push state are
    // shared between passes.
    Mutex::AutoLock packing(SubstancePackingLock());

    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    if (!MakeLinker(context, linker))
    {
        for (ProceduralMaterialCore* material : materials)
        {
            Report("Failed to initialize substance linker", material);
            Break(material);
        }
        return;
    }

    std::vector<ProceduralMaterialCore*> batch;
    for (ProceduralMaterialCore* material : materials)
    {
        if (material->IsBroken())
            continue;
        SubstanceArchive* package = material->m_Package;
        if (!package)
        {
            // A baked material without its package (loading behaviour 3) has
            // nothing to link; it is marked broken so it is never computed.
            Break(material);
            continue;
        }
        // Has to precede the linker calls for this material, so that the renames they trigger
        // reach the right inputs and textures.
        s_PackingMaterial = material;
        // An earlier pack left the lower halves at identifiers of a linker that is gone. Going
        // back to the package identifier gives OnRename and ShuffleOutputs a valid start.
        for (ProceduralTexture* texture : material->m_Textures)
            if (texture)
                texture->SetSubstanceUID(texture->GetPackageIdentifier());
        // The first input stands for all of them: an identifier of 0 there means that the package
        // was stored without identifiers.
        if (!material->m_Inputs.empty() && material->m_Inputs[0].internalIdentifier == 0 &&
            !FillLegacyIdentifiers(*material, package->m_PackageData))
        {
            Report("Failed to initialize substance linker", material);
            Break(material);
            continue;
        }
        // Must come before the push: the package identifier holds unless the push renames it, and
        // a later reset would undo the rename.
        for (SubstanceInput& input : material->m_Inputs)
            input.workingIdentifier = input.internalIdentifier;
        for (ProceduralTexture* texture : material->m_Textures)
            if (texture)
                texture->SetAlphaSourceUID((texture->GetAlphaSourceUID() & 0xFFFFFFFF00000000ull) |
                                           (texture->GetAlphaSourceUID() >> 32));
        // A package is pushed once for the first material of each of its prototypes together, and
        // again when a prototype repeats. For materials of prototypes A, B, A from one package the
        // steps are push, skip, push; the last push makes the linker rename the second copy of A.
        bool skipPush = package->m_Pushed && !package->m_PushedPrototypes.count(material->m_PrototypeName);
        if (!skipPush)
        {
            if (LinkerPushAssembly(linker, package->m_PackageData.data(), package->m_PackageData.size()) != 0)
            {
                Report("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", material);
                Break(material);
                continue;
            }
            package->m_Pushed = true;
        }
        package->m_PushedPrototypes.insert(material->m_PrototypeName);
        if (int code = ShuffleOutputs(linker, *material))
        {
            Report(Format("Failed to pack substance (ShuffleOutputs, %d)", code), material);
            Break(material);
            continue;
        }
        if (material->m_Flags & kProceduralFixedOutputSizeAndSeed)
            for (SubstanceInput& input : material->m_Inputs)
            {
                // Only the output size and the random seed are fixed into the link. This follows
                // the push because it needs the working identifier, and precedes the link because
                // the values become part of the linked data.
                if (!IsFixedName(input.name))
                    continue;
                int32_t values[4];
                for (int c = 0; c < 4; ++c)
                    values[c] = TruncateSubstanceComponent(input.value.scalar[c]);
                if (LinkerFixInput(linker, input.workingIdentifier, values) != 0)
                    break;
            }
        batch.push_back(material);
    }
    // Every material has been pushed and shuffled, so later linker calls must not rename anything
    // in the last one.
    s_PackingMaterial = nullptr;

    // Marks every material still in the batch as broken and empties it, so the loops further down
    // have nothing left to do.
    auto breakBatch = [&](const char* message) {
        for (ProceduralMaterialCore* material : batch)
        {
            Report(message, material);
            Break(material);
        }
        batch.clear();
    };
    auto clearPushState = [&]() {
        // Goes through all the materials given, not just the batch, since one that broke may have
        // pushed its package too. The state describes this linker alone; if it stayed set, the
        // next pass would skip a push its new linker needs.
        for (ProceduralMaterialCore* material : materials)
            if (material->m_Package)
            {
                material->m_Package->m_Pushed = false;
                material->m_Package->m_PushedPrototypes.clear();
            }
    };

    // The selection starts empty, so that only outputs chosen in the loop below are linked.
    if (!batch.empty() && LinkerSelectOutputs(linker, kSelectClear, 0) != 0)
        breakBatch("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
    // Runs backwards so that erasing an entry does not move the ones still to be visited.
    for (size_t i = batch.size(); i-- > 0;)
    {
        ProceduralMaterialCore* material = batch[i];
        for (ProceduralTexture* texture : material->m_Textures)
        {
            if (!texture)
                continue;
            if (int code = LinkerSelectOutputs(linker, kSelectOne, texture->GetWorkingIdentifier()))
            {
                Report(Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", code), material);
                Break(material);
                batch.erase(batch.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    if (batch.empty())
    {
        clearPushState();
        DestroyLinker(context, linker);
        return;
    }

    SubstanceHandleRecord* record = KAVIO_NEW(SubstanceHandleRecord, kMemSubstance);
    ProceduralMaterialCore* first = batch[0];
    const std::string& name = first->m_PrototypeName;
    // Linked data is shared through the package only when the material is linked alone, because
    // the result of a larger batch also holds the other materials' outputs.
    bool sharedAlone = batch.size() == 1 && (first->m_Flags & kProceduralSharedLinkedData);
    bool linked = true;
    // The link is skipped when the package already has the data. The record borrows the block and
    // linkedSize is not set, which is how the cleanup at the end knows not to free it.
    if (sharedAlone && first->m_Package->HasLinkedData(name))
        record->linkedData = first->m_Package->GetLinkedData(name);
    else
    {
        const void* data = nullptr;
        size_t size = 0;
        if (LinkerLink(linker, &data, &size) != 0)
        {
            breakBatch("Failed to pack substances (substanceLinkerHandleLink)");
            linked = false;
        }
        else if (!sharedAlone)
        {
            record->linkedData = AllocateSubstanceBlock(size, 32);
            if (!record->linkedData)
            {
                breakBatch("Could not allocate memory for Substance linked data");
                linked = false;
            }
            else
            {
                // The linker's result is copied before the linker is destroyed. Setting linkedSize
                // marks the copy as owned by the record.
                std::memcpy(record->linkedData, data, size);
                record->linkedSize = size;
            }
        }
        else if (first->m_Package->SaveLinkedData(name, data, size))
            record->linkedData = first->m_Package->GetLinkedData(name);
        else
        {
            // If the package could not keep the data, the record falls back to an owned copy, so
            // the material still works but shares nothing.
            WarningString(Format("Failed to save SBSBIN data for material %s", first->GetMaterialName().c_str()).c_str());
            record->linkedData = AllocateSubstanceBlock(size, 32);
            if (!record->linkedData)
            {
                breakBatch("Could not allocate memory for Substance linked data");
                linked = false;
            }
            else
            {
                std::memcpy(record->linkedData, data, size);
                record->linkedSize = size;
            }
        }
    }
    clearPushState();
    DestroyLinker(context, linker);

    SubstanceSystem* system = GetSubstanceSystem();
    // Without a system there is no engine context, which is treated like a failed init.
    if (linked && (!system || HandleInit(&record->handle, system->GetContext(), record->linkedData,
                                         record->linkedSize, 0) != 0))
    {
        // Cleared so that the cleanup below does not try to release a handle that was never made.
        record->handle = nullptr;
        breakBatch("Failed to pack substances (substanceHandleInit)");
    }
    for (ProceduralMaterialCore* material : batch)
    {
        bool missing = false;
        for (SubstanceInput& input : material->m_Inputs)
        {
            // 0xFFFFFFFF stands for "not found". Positions in the linked data differ from those in
            // the package, so each input is searched again by its working identifier until the
            // handle has no further description.
            input.internalIndex = 0xFFFFFFFFu;
            InputDescription description{};
            for (unsigned index = 0; GetInputDescription(record->handle, index, &description) == 0; ++index)
                if (description.identifier == input.workingIdentifier)
                {
                    input.internalIndex = index;
                    break;
                }
            // An input fixed into the link may no longer appear in the handle; it keeps 0xFFFFFFFF
            // without making the material broken.
            bool fixedAway = (material->m_Flags & kProceduralFixedOutputSizeAndSeed) && IsFixedName(input.name);
            if (input.internalIndex == 0xFFFFFFFFu && !fixedAway)
                missing = true;
        }
        if (missing)
        {
            Report("Failed to pack substances (SubstanceInputDesc)", material);
            Break(material);
            continue;
        }
        material->m_HandleRecord = record;
        // One reference per material: three linked materials share one record with a count of 3.
        ++record->referenceCount;
    }
    // Nobody took the record, because the batch was broken as a whole or each material lacked an
    // input. The engine handle is released before the data it was made from.
    if (record->referenceCount == 0)
    {
        if (record->handle)
            ProceduralKit::ReleaseHandle(record->handle);
        // A size of zero means the block belongs to the package, or that there is no block at all.
        if (record->linkedSize != 0)
            FreeSubstanceBlock(record->linkedData);
        KAVIO_DELETE(record, kMemSubstance);
    }
}
