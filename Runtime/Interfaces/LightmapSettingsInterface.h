#pragma once

// Owner: lighting (the contents of LightmapSettings, class 157). Null: the
// settings hold no lightmaps (count 0, mode 0 "Single Lightmaps") and there is
// nothing to append. Main thread only.

class Object;

class LightmapSettingsInterface
{
public:
    virtual ~LightmapSettingsInterface() = default;
    virtual int GetLightmapCount(Object* /*lightmapSettings*/) { return 0; }
    virtual int GetLightmapsMode(Object* /*lightmapSettings*/) { return 0; }
    // Appends the lightmaps of `loaded` to `current`.
    virtual void AppendLightmaps(Object* /*current*/, Object* /*loaded*/) {}
};

LightmapSettingsInterface& GetLightmapSettingsInterface();
void SetLightmapSettingsInterface(LightmapSettingsInterface* owner);
