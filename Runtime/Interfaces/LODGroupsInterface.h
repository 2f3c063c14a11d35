#pragma once

// Owner: the culling subsystem's LOD-group registry. Null: there is no
// registry, so LOD bias and limits have nowhere to go. Main thread only.

class LODGroupsInterface
{
public:
    virtual ~LODGroupsInterface() = default;
    virtual bool HasRegistry() const { return false; }
    virtual void SetLODBias(float /*bias*/) {}
    virtual void SetMaximumLODLevel(int /*level*/) {}
};

LODGroupsInterface& GetLODGroupsInterface();
void SetLODGroupsInterface(LODGroupsInterface* owner);
