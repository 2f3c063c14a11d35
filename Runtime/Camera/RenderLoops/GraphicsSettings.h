#pragma once

// GraphicsSettings (class 30, base GlobalGameManager, manager slot 6): the
// shaders every build includes, whose references keep them loaded. Read from
// "mainData" with the other start-up managers.
//
// Stored form (after GlobalGameManager's): "m_AlwaysIncludedShaders"
// (vector of PPtr<Shader>).
//
// The class's initialisation makes the CameraRegistry singleton and its
// clean-up destroys it, so the registry lives from the class start-up to the
// class shut-down, whether or not a GraphicsSettings object exists. Main
// thread only.

#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/PPtr.h"

class Shader;

class GraphicsSettings : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::GraphicsSettings;
    static const char* GetClassStringStatic() { return "GraphicsSettings"; }
    static const char* GetTypeString() { return "GraphicsSettings"; }

    GraphicsSettings(MemoryLabel label, ObjectCreationMode creationMode);
    ~GraphicsSettings() override;

    int GetClassID() const override { return int(kClassID); }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::vector<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }

private:
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
};

void RegisterGraphicsSettingsClass();
