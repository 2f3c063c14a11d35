#pragma once

// BuildSettings (class 141, manager slot 10): how the game's data was built:
// the scenes in build order (the paths they were built from), the engine
// version that wrote the data, the serialization hash of every class, and
// build flags. Read from "mainData" at start-up, never written by the player.
//
// Level files: level 0 is "mainData", level i (i >= 1) is "level%d" with
// i - 1 ("level0" for the second level); a build that lists no scene has one
// level with an empty name in "mainData". Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"

class BuildSettings : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::BuildSettings;
    static const char* GetClassStringStatic() { return "BuildSettings"; }
    static const char* GetTypeString() { return "BuildSettings"; }
    enum { kTransferVersion = 2, kUnusedBoolCount = 11 };

    BuildSettings(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    // Derives the level file names and the version number.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetLevelCount() const { return int(levels.size()); }
    // The scene name: the path's last component without its extension;
    // empty out of range.
    std::string GetLevelName(int index) const;
    // The level's serialized file; empty out of range.
    std::string GetLevelFileName(int index) const;
    // The first level whose scene name equals `name` ignoring ASCII case; -1.
    int GetLevelIndex(const std::string& name) const;
    // A loadable index is in [0, level count); its streaming progress is 1.
    bool CanLoadLevel(int index) const { return index >= 0 && index < GetLevelCount(); }
    float GetLevelStreamingProgress(int index) const { return CanLoadLevel(index) ? 1.0f : 0.0f; }
    // The stored hash of a class; 0 when none is stored.
    uint32_t GetClassHash(int classID) const;
    uint32_t GetVersionNumber() const { return m_VersionNumber; }

    std::vector<std::string> levels;
    std::map<int, uint32_t> runtimeClassHashes;
    // The eleven stored bools and the string this player reads past: kept so
    // that what was read is written back unchanged.
    bool m_UnusedBools[kUnusedBoolCount] = {};
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    std::string m_Version = "1.6.0";
    std::string m_UnusedString;

private:
    std::vector<std::string> m_LevelFileNames;
    uint32_t m_VersionNumber;
};

// The object in manager slot 10, or null.
BuildSettings* GetBuildSettings();
// The stored hash of a class in the loaded BuildSettings (0: none, or no
// BuildSettings): the class lookup the asset-bundle loader's compatibility
// check takes (SetAssetBundleHashLookups).
uint32_t GetBuildSettingsClassHash(int classID);

void RegisterClass_BuildSettings();
