#include "PlatformLayers/Windows/WindowBackend.h"

WindowBackend* CreateDesktopWindowBackend() { return nullptr; }
