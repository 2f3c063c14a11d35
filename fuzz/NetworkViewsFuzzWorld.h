/*
 * Builds, in one constructor, the scene that the targets drive with their input. A target keeps
 * one instance in a function-local static, so the setup runs once per process and whatever an
 * input changes is still there for the next. Order matters: classes are registered, the manager is
 * produced and put in its slot, and only then are objects and views made. Inputs enter through
 * manager or views, with Stranger() as the sender.
 */
#pragma once

// The world of the network-view fuzz targets: a running server manager on
// the transport's own peer, two transform views (AllocatedID 1, reliable
// delta; AllocatedID 2, unreliable) and a prefab of two views known by GUID
// 1-2-3-4. Everything stays usable from one input to the next.

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "fuzz/FuzzSupport.h"

struct NetworkViewsFuzzWorld
{
    NetworkManager* manager = nullptr;
    // Index i holds the view with allocated ID i + 1, so a target can pick one with a single bit.
    NetworkView* views[2] = {};
    Kavio::GameObject* prefab = nullptr;

    static NetworkView* AddView(Kavio::GameObject& object, int mode)
    {
        auto* view = static_cast<NetworkView*>(AddComponent(object, int(ClassID::NetworkView)));
        view->SetStateSynchronization(mode);
        // Switching off first makes the next call a real change to enabled, whatever state the
        // component started in, and with the mode already set.
        view->SetEnabled(false);
        view->SetEnabled(true);
        return view;
    }

    NetworkViewsFuzzWorld()
    {
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                // The base registration is kept, since the objects below need its classes too.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterNetworkManagerClass();
            }
        } networkStartup;
        RunClassStartup(networkStartup);
        manager = static_cast<NetworkManager*>(ProduceManagerFromCode(int(ClassID::NetworkManager)));
        SetGameManagerAt(kNetworkManagerSlot, manager);
        manager->InitializeServer(4, 0, false);
        for (int i = 0; i < 2; ++i)
        {
            Kavio::GameObject* object = CreateGameObject("Moving", "Transform", nullptr);
            views[i] = AddView(*object, i == 0 ? kNetworkReliableDeltaCompressed : kNetworkUnreliable);
            views[i]->SetViewID(NetworkViewID::Allocated(uint32_t(i + 1)));
        }
        prefab = CreateGameObject("Ship", "Transform", nullptr);
        AddView(*prefab, kNetworkStateOff);
        Kavio::GameObject* child = CreateGameObject("Turret", "Transform", nullptr);
        // Parenting puts the second view in the prefab's hierarchy; the table below names only the
        // root.
        child->QueryTransform()->SetParent(prefab->QueryTransform());
        AddView(*child, kNetworkStateOff);
        KavioGUID guid;
        for (int i = 0; i < 4; ++i)
            guid.data[i] = uint32_t(i + 1);
        manager->GetAssetToPrefab()[guid] = PPtr<Kavio::GameObject>(prefab);
        manager->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    }

    static NetworkTransport::SystemAddress Stranger()
    {
        NetworkTransport::SystemAddress address;
        // The IPv4 loopback address as one number, high byte first.
        address.address = 0x7f000001;
        address.port = 4000;
        return address;
    }
};
