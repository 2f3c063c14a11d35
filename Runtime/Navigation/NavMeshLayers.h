#pragma once

// NavMeshLayers (class 126, base GlobalGameManager, manager slot 15): the
// names and default traversal costs of the 32 navigation layers (areas).
// Path searches multiply travelled distances by these costs; agents copy
// them into their own filter when placed, and a cost changed at run time is
// pushed to every agent of the crowd (NavMeshManager::SetLayerCost).
//
// Layer indexes are unsigned: negative values count as large and every index
// of 32 or more reports "Index out of bounds" and changes nothing. Main
// thread only.

#include <string>

#include "Runtime/Core/GameObjects/GameManager.h"

class NavMeshLayers : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::NavMeshLayers;
    static const char* GetClassStringStatic() { return "NavMeshLayers"; }
    static const char* GetTypeString() { return "NavMeshLayers"; }
    enum { kLayerCount = 32, kBuiltinLayerCount = 3 };

    struct NavMeshLayerData
    {
        static const char* GetTypeString() { return "NavMeshLayerData"; }
        std::string name;
        float cost = 1.0f;
        int editType = 3;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    NavMeshLayers(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The first layer whose name equals `name` exactly; -1 none.
    int GetNavMeshLayerFromName(const std::string& name) const;
    void SetLayerCost(unsigned int index, float cost);
    float GetLayerCost(unsigned int index) const;
    const NavMeshLayerData& GetLayer(int index) const { return m_Layers[index & (kLayerCount - 1)]; }
    const float* CopyCosts(float* costs) const;

private:
    void SetDefaults();
    NavMeshLayerData m_Layers[kLayerCount];
};

// The manager of slot 15 when it is a NavMeshLayers, or null.
NavMeshLayers* GetNavMeshLayers();
// The cost of a layer from the manager, 1 without one.
float GetNavMeshLayerCostOrDefault(int index);

void RegisterClass_NavMeshLayers();
