// Device contexts: the screen's (GetDC of no window), which only stands for
// the screen where a bitmap is made, and one per window (as with CS_OWNDC),
// which the OpenGL contexts draw through.

#include <map>
#include <mutex>

#include "PlatformLayers/Windows/Cursors.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"

namespace
{
HDC const kScreenDC = reinterpret_cast<HDC>(uintptr_t(0x5DC));

struct DeviceContexts
{
    std::mutex lock;
    std::map<HWND, HDC> ofWindow;
    std::map<HDC, HWND> windowOf;
    uintptr_t next = 0x10000;
};

DeviceContexts& State()
{
    static DeviceContexts* s = new DeviceContexts; // never destroyed: thread exits may still reach it
    return *s;
}
} // namespace

HDC GetDC(HWND window)
{
    if (!window)
        return kScreenDC;
    if (!IsWindow(window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    DeviceContexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.ofWindow.find(window);
    if (it != s.ofWindow.end())
        return it->second;
    HDC dc = reinterpret_cast<HDC>(s.next);
    s.next += 0x10;
    s.ofWindow[window] = dc;
    s.windowOf[dc] = window;
    return dc;
}

int ReleaseDC(HWND window, HDC dc)
{
    if (dc == kScreenDC)
        return 1;
    DeviceContexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.windowOf.find(dc);
    return it != s.windowOf.end() && it->second == window ? 1 : 0;
}

HWND WindowFromDC(HDC dc)
{
    DeviceContexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.windowOf.find(dc);
    return it == s.windowOf.end() ? nullptr : it->second;
}
