#pragma once

// Game managers and the manager table.
//
// GameManager (9) and its two abstract branches GlobalGameManager (6, one
// instance per game, stored in "mainData") and LevelGameManager (3, one per
// loaded scene) carry no fields of their own. The manager table holds the one
// installed instance of each of 22 manager classes in fixed slots; a manager
// that is destroyed clears every slot that points to it.
//
// Manager classes whose owners have not come forward yet are placeholders
// made as real GlobalGameManager / LevelGameManager objects (see
// RegisterGameManagerClasses), so they too leave the table when destroyed.
//
// Main thread. Filling the table from "mainData" is the loading layer's
// (Runtime/Serialize/Loading/GameManagerLoading.h).

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Objects/BaseObject.h"

class AwakeAfterLoadQueue;

enum ManagerSlot
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshLayersSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kSceneSettingsSlot = 17,
    kRenderSettingsSlot = 18,
    kHaloManagerSlot = 19,
    kLightmapSettingsSlot = 20,
    kNavMeshSettingsSlot = 21,
    kGlobalManagerCount = 17,
    kManagerCount = 22
};

// The class each slot holds. The level managers are the slots from
// kGlobalManagerCount on.
constexpr ClassID kManagerSlotClasses[kManagerCount] = {
    ClassID::PlayerSettings,   ClassID::InputManager,    ClassID::TagManager,
    ClassID::AudioManager,     ClassID::ScriptMapper,    ClassID::MonoManager,
    ClassID::GraphicsSettings, ClassID::TimeManager,     ClassID::DelayedCallManager,
    ClassID::PhysicsManager,   ClassID::BuildSettings,   ClassID::QualitySettings,
    ClassID::ResourceManager,  ClassID::NetworkManager,  ClassID::MasterServerInterface,
    ClassID::NavMeshLayers,    ClassID::Physics2DSettings, ClassID::SceneSettings,
    ClassID::RenderSettings,   ClassID::HaloManager,     ClassID::LightmapSettings,
    ClassID::NavMeshSettings};

class GameManager : public EditorExtension
{
public:
    static constexpr ClassID kClassID = ClassID::GameManager;
    static const char* GetClassStringStatic() { return "GameManager"; }
    GameManager(MemoryLabel label, ObjectCreationMode creationMode) : EditorExtension(label, creationMode) {}
    // Clears every slot of the manager table that points to this object.
    ~GameManager() override;
    int GetClassID() const override { return kClassID; }
    // The two operations GameManager adds; only network managers override them.
    virtual void NetworkUpdate() {}
    virtual void NetworkOnApplicationQuit() {}
};

class GlobalGameManager : public GameManager
{
public:
    static constexpr ClassID kClassID = ClassID::GlobalGameManager;
    static const char* GetClassStringStatic() { return "GlobalGameManager"; }
    static const char* GetTypeString() { return "GlobalGameManager"; }
    GlobalGameManager(MemoryLabel label, ObjectCreationMode creationMode) : GameManager(label, creationMode) {}
    int GetClassID() const override { return kClassID; }
    // The registered name of the object's class.
    const char* GetName() const override;
    // Transfers nothing beyond Object (which transfers nothing).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer) { Object::Transfer(transfer); }
};

class LevelGameManager : public GameManager
{
public:
    static constexpr ClassID kClassID = ClassID::LevelGameManager;
    static const char* GetClassStringStatic() { return "LevelGameManager"; }
    static const char* GetTypeString() { return "LevelGameManager"; }
    LevelGameManager(MemoryLabel label, ObjectCreationMode creationMode) : GameManager(label, creationMode) {}
    int GetClassID() const override { return kClassID; }
    const char* GetName() const override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer) { Object::Transfer(transfer); }
};

struct ManagerContext
{
    Object* m_Managers[kManagerCount];
    // The class id expected in each slot; -1 when the class is not registered.
    int m_ManagerClassIDs[kManagerCount];
};

// Hands GameManager, GlobalGameManager and LevelGameManager to the class
// table and makes placeholders of manager classes real global / level
// managers. Call before RegisterAllClasses, after RegisterGameObjectClasses.
void RegisterGameManagerClasses();

// The registered class name each slot expects.
const char* GetManagerSlotClassName(int slot);

void InitializeManagerContext();
ManagerContext& GetManagerContext();
// Every slot null and every class id -1 (tests, engine clean-up).
void ResetManagerContext();
Object* GetGameManagerSlot(int slot);
Object* GetGameManagerAt(int slot);
void SetGameManagerAt(int slot, Object* manager);

// A manager of the class made from code: reset, awakened, named after its
// class; null when the class cannot be produced.
Object* ProduceManagerFromCode(int classID);
// Fills every slot from the loaded managers; the missing or doubled global
// managers as text (empty when none).
std::string ValidateManagers();
void InstallGameManagersAfterLoad(AwakeAfterLoadQueue& queue);
void CollectLevelGameManagers(std::vector<int>& instanceIDs);
void DestroyLevelGameManagers();
