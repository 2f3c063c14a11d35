#pragma once

// Owner: the build settings. Null: the build settings say nothing: no build
// version and no mouse events for scripts. Whether they exist at all is
// manager slot 10. Main thread only.

#include <string>

class BuildSettingsInterface
{
public:
    virtual ~BuildSettingsInterface() = default;
    // BuildSettings m_Version, as read.
    virtual std::string GetVersion() const { return std::string(); }
    // BuildSettings usesOnMouseEvents.
    virtual bool UsesOnMouseEvents() const { return false; }
};

BuildSettingsInterface& GetBuildSettingsInterface();
void SetBuildSettingsInterface(BuildSettingsInterface* owner);
