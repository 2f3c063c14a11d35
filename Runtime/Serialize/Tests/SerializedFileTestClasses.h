#pragma once

// Object classes for the serialized-file, persistent-manager and writer tests,
// the fuzz target and the benchmark.
//
// StoredProbe (class id 200, "StoredProbe", derived from EditorExtension)
// stores, in this order: "m_Value" int, "m_Text" string, "m_Ref" PPtr<Object>.
// Its stored tree, typed from the format's rules:
//   Base "StoredProbe" (-1)
//     int m_Value (4)
//     string m_Text (-1)
//       Array Array (-1, array, meta 0x4001)
//         int size (4)
//         char data (1)
//     PPtr<Object> m_Ref (8)
//       int m_FileID (4, meta 1)
//       int m_PathID (4, meta 1)
// It records every AwakeAfterLoad (instance id and mode) in a shared log.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// (instance id, awake mode, class id) in the order objects were awakened.
struct AwakeRecord
{
    int instanceID;
    int mode;
    int classID;
};
inline std::vector<AwakeRecord>& AwakeLog()
{
    static std::vector<AwakeRecord> s_Log;
    return s_Log;
}

#define KAVIO_TEST_TRANSFER_REDIRECTS(Class)                                                         \
    void VirtualRedirectTransfer(SafeBinaryRead& t) override { Transfer(t); }                       \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& t) override { Transfer(t); }             \
    void VirtualRedirectTransfer(ProxyTransfer& t) override { Transfer(t); }                        \
    void VirtualRedirectTransfer(RemapPPtrTransfer& t) override { Transfer(t); }                    \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& t) override { Transfer(t); }            \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& t) override { Transfer(t); }

class StoredProbe : public EditorExtension
{
public:
    static constexpr ClassID kClassID = ClassID(200);
    static const char* GetClassStringStatic() { return "StoredProbe"; }
    StoredProbe(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) { ++LiveCount(); }
    ~StoredProbe() override { --LiveCount(); }
    static int& LiveCount()
    {
        static int s_Live = 0;
        return s_Live;
    }
    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override { AwakeLog().push_back({GetInstanceID(), int(mode), kClassID}); }
    void AwakeOnLoadingThread() override
    {
        ++m_ThreadAwakes;
        if (OnLoadingThreadAwake())
            OnLoadingThreadAwake()();
    }
    // Runs on the loading thread inside a read (tests hold a read open with it).
    static std::function<void()>& OnLoadingThreadAwake()
    {
        static std::function<void()> s_Hook;
        return s_Hook;
    }
    void Reset() override { ++m_Resets; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        EditorExtension::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Ref, "m_Ref");
    }
    KAVIO_TEST_TRANSFER_REDIRECTS(StoredProbe)

    SInt32 m_Value = 0;
    std::string m_Text;
    PPtr<Object> m_Ref;
    int m_ThreadAwakes = 0;
    int m_Resets = 0;
};

// A class whose only job is to record its awakening (ids chosen per test).
template <int kID>
class AwakeProbe : public EditorExtension
{
public:
    static constexpr ClassID kClassID = ClassID(kID);
    AwakeProbe(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int GetClassID() const override { return kID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override { AwakeLog().push_back({this->GetInstanceID(), int(mode), kID}); }
};

inline void RegisterStoredProbeClass()
{
    EnsureClassRegistered(18);
    Object::RegisterClass(StoredProbe::kClassID, 18, "StoredProbe", sizeof(StoredProbe),
                          ProduceObjectOfClass<StoredProbe>, false);
}

// A fresh registry with the class table's placeholders and StoredProbe.
inline void ResetRegistryWithStoredProbe()
{
    ResetClassImplementationsForTests();
    ResetModuleRegistryForTests();
    Object::ResetForTests();
    RegisterAllClasses();
    RegisterClassCallbacks(StoredProbe::kClassID, RegisterStoredProbeClass, nullptr, nullptr, nullptr);
    Object::InitializeClassRegistry();
    AwakeLog().clear();
}

inline void ResetRegistryForTestsEnd()
{
    Object::ResetForTests();
    ResetModuleRegistryForTests();
    ResetClassImplementationsForTests();
}
