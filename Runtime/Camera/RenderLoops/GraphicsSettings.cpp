/*
 * Serialises the always-included shader list and ties the class to the engine's start-up and
 * shut-down. RegisterGraphicsSettingsClass hands over the callbacks; the registering one describes
 * the type, and the initialise and clean-up ones act as a pair on the camera registry,
 * independently of the object's own data.
 */
#include "Runtime/Camera/RenderLoops/GraphicsSettings.h"

#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Shaders/Shader.h"

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode creationMode)
    : GlobalGameManager(label, creationMode)
{
}

GraphicsSettings::~GraphicsSettings() = default;

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    // The base's fields go first, which fixes the stored order; swapping these calls would misread
    // plain binary streams already written.
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
}

KAVIO_INSTANTIATE_TRANSFER(GraphicsSettings)
KAVIO_DEFINE_TRANSFER_REDIRECTS(GraphicsSettings)

namespace
{
void RegisterClass_GraphicsSettings()
{
    // The base must be registered before RegisterClass names it as the parent.
    EnsureClassRegistered(int(ClassID::GlobalGameManager));
    Object::RegisterClass(int(ClassID::GraphicsSettings), int(ClassID::GlobalGameManager), "GraphicsSettings",
                          int(sizeof(GraphicsSettings)), ProduceObjectOfClass<GraphicsSettings>, false);
}

void InitializeClass_GraphicsSettings()
{
    InstallCameraRegistry();
}

void CleanupClass_GraphicsSettings()
{
    RemoveCameraRegistry();
}
} // namespace

void RegisterGraphicsSettingsClass()
{
    RegisterClassImplementation(int(ClassID::GraphicsSettings),
                                ClassCallbacks {RegisterClass_GraphicsSettings, InitializeClass_GraphicsSettings,
                                                nullptr, CleanupClass_GraphicsSettings});
}
