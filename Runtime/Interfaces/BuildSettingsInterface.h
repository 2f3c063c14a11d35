#pragma once

// Owner: the build settings. Null: the build settings say nothing: no build
// version, no mouse events for scripts and no run-time class hashes. Whether
// they exist at all is manager slot 10. Main thread only, except
// GetRuntimeClassHash, which the bundle loader asks on the thread that loads.

#include <cstdint>
#include <string>

class BuildSettingsInterface
{
public:
    virtual ~BuildSettingsInterface() = default;
    // BuildSettings m_Version, as read.
    virtual std::string GetVersion() const { return std::string(); }
    // BuildSettings usesOnMouseEvents.
    virtual bool UsesOnMouseEvents() const { return false; }
    // The serialization hash of a run-time class the player supports; 0: no
    // check for the class.
    virtual uint32_t GetRuntimeClassHash(int /*classID*/) const { return 0; }
    // BuildSettings enableDynamicBatching; without settings meshes are not
    // batched dynamically.
    virtual bool GetEnableDynamicBatching() const { return false; }
};

BuildSettingsInterface& GetBuildSettingsInterface();
void SetBuildSettingsInterface(BuildSettingsInterface* owner);
