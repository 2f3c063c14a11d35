#pragma once

// SubstanceArchive (class 184, base NamedObject): a procedural package as
// shipped (m_PackageData, the kit's package text), and the linking of
// materials' graphs from it (PackSubstances) with the linked data it keeps
// per prototype name for instance copies.
//
// Stored form: NamedObject's, then "m_PackageData" (vector of UInt8), then
// alignment to 4.
//
// PackSubstances runs on the worker inside the system's packing lock, or on
// the thread that changes a fixed input, which takes the same lock: the
// current packing material (read by the linker's rename callback) is one
// global shared by both.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Textures/Procedural/SubstanceTypes.h"

class ProceduralMaterialCore;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

class SubstanceArchive : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::SubstanceArchive;
    static const char* GetClassStringStatic() { return "SubstanceArchive"; }
    static const char* GetTypeString() { return "SubstanceArchive"; }

    SubstanceArchive(MemoryLabel label, ObjectCreationMode creationMode);
    ~SubstanceArchive() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::vector<uint8_t>& GetPackageData() { return m_PackageData; }

    bool HasLinkedData(const std::string& prototypeName) const;
    void* GetLinkedData(const std::string& prototypeName) const;
    bool SaveLinkedData(const std::string& prototypeName, const void* data, size_t size);

    // Links the batch and gives each material that links its handle record.
    static void PackSubstances(const std::vector<ProceduralMaterialCore*>& materials);

    // Linking state of one PackSubstances call.
    bool m_Pushed = false;
    std::set<std::string> m_PushedPrototypes;

private:
    std::vector<uint8_t> m_PackageData;
    std::map<std::string, void*> m_LinkedData;
};

// The packing lock: held for the whole of one packing pass, whichever
// thread packs.
Mutex& SubstancePackingLock();

// One shuffled output per texture; 0 or the linker's error code.
int ShuffleOutputs(ProceduralKit::LinkerHandle* linker, ProceduralMaterialCore& material);

// Frees a block of the Substance label (linked data, output pixels).
void FreeSubstanceBlock(void* block);
void* AllocateSubstanceBlock(size_t size, size_t alignment);
