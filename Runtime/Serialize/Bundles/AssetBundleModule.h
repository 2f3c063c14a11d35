#pragma once

// The asset-bundle module's implementation of AssetBundleModuleInterface:
// the asset-bundle side of the disk-cache load and of the cached web request.
// Engine initialisation calls InstallAssetBundleModule once; tests may call it
// again and RemoveAssetBundleModule to restore the null module.

class AssetBundleModuleInterface;

void InstallAssetBundleModule();
void RemoveAssetBundleModule();
// The module's own implementation, installed or not (tests).
AssetBundleModuleInterface& GetAssetBundleModule();
