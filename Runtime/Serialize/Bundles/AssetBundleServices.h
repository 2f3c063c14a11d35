#pragma once

// Installs the asset-bundle side of the disk-cache load and of the cached
// web request (CachedBundleServices, WWWBundleServices). Engine
// initialisation calls InstallAssetBundleServices once; tests may call it
// again and RemoveAssetBundleServices to reset.

struct CachedBundleServices;
struct WWWBundleServices;

void InstallAssetBundleServices();
void RemoveAssetBundleServices();
const CachedBundleServices& GetAssetBundleCachedServices();
const WWWBundleServices& GetAssetBundleWWWServices();
