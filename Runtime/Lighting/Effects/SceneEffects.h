#pragma once

// The scene effects' class set-up and their owner interface: flares, halos,
// projectors, occlusion areas and portals, and the one-frame renderers'
// pools. The owner (SceneEffectsInterface) is installed while the classes
// are initialised: lights reach the flare and halo managers through it, and
// cameras draw their flares.

void InstallSceneEffectsOwner();
void UninstallSceneEffectsOwner();

// Hands every class of the scene effects to the class table.
void RegisterSceneEffectsClasses();
