#include "Runtime/Player/ScreenManagerWin.h"

#include <string>

#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/TexturesInterface.h"
#include "Runtime/Platform/Windows/GLContext.h"
#include "Runtime/Platform/Windows/Input/RawInput.h"
#include "Runtime/Platform/Windows/TextConversion.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Player/CommandLine.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"

namespace
{

bool DeviceIs(GfxDeviceRenderer renderer)
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == renderer;
}

// Lets go of the window's OpenGL contexts while this thread holds the
// context: behind a render thread the device's queued work (surfaces the
// engine's clean-up has just deleted among it) runs first, with the context
// current on the device thread, before the window's context goes.
void ReleaseWindowContexts(HWND window)
{
    if (!DeviceIs(kGfxRendererOpenGL))
        return;
    GfxDevice& device = GetGfxDevice();
    device.AcquireContextOwnership();
    ReleaseWindowGLContext(window);
    device.ReleaseContextOwnership();
}

int CurrentAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettings();
    return quality && !quality->GetLevels().empty() ? quality->GetCurrent().antiAliasing : 0;
}

ScreenManager* MakePlayerScreenManager()
{
    return new ScreenManagerWin();
}

} // namespace

ScreenManagerWin::ScreenManagerWin() = default;

ScreenManagerWin::~ScreenManagerWin()
{
    ReleaseWindowContexts(m_DisplayModes.GetWindow());
    m_DisplayModes.Release();
}

bool ScreenManagerWin::SetWindow(HWND window)
{
    ReleaseWindowContexts(m_DisplayModes.GetWindow());
    if (window)
        m_DisplayModes.AttachWindow(window);
    else
        m_DisplayModes.RestoreDisplayMode();
    return true;
}

bool ScreenManagerWin::UpdatePendingResolution()
{
    bool applied = false;
    if (m_PendingWidth != -1 && m_PendingHeight != -1)
    {
        SetResolutionImmediate(m_PendingWidth, m_PendingHeight, m_PendingFullscreen == 1, m_PendingRefreshRate);
        m_PendingWidth = m_PendingHeight = m_PendingFullscreen = m_PendingRefreshRate = -1;
        applied = true;
    }
    if (m_PendingFullscreen != -1)
    {
        const bool fullscreen = m_PendingFullscreen == 1;
        m_PendingFullscreen = -1;
        SetFullscreen(fullscreen);
        applied = true;
    }
    return applied;
}

bool ScreenManagerWin::SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate)
{
    const bool wasSwitching = m_Switching;
    m_Switching = true;
    const bool switched = SwitchResolution(width, height, fullscreen, refreshRate);
    m_Switching = wasSwitching;
    return switched;
}

bool ScreenManagerWin::SwitchResolution(int width, int height, bool fullscreen, int refreshRate)
{
    const bool wasFullscreen = IsFullScreen();
    // The Direct3D switches fill these; the other kinds keep them.
    int bytesA = 4, bytesB = 4, bytesC = 4, samples = 0;
    HWND window = m_DisplayModes.GetWindow();
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    device.SetWindowSize(width, height);
    switch (device.GetRenderer())
    {
    case kGfxRendererOpenGL:
    {
        // The window's context is replaced while this thread holds the
        // context too: behind a render thread a context (and its window's
        // surface) is current on one thread at a time.
        device.AcquireContextOwnership();
        const bool switched = m_DisplayModes.SetResolutionGL(width, height, fullscreen, refreshRate);
        if (!switched)
        {
            device.ReleaseContextOwnership();
            PrintfAndCollectErrorDetails("Screen: could not switch resolution (%ix%i fs=%i hz=%i)", width, height,
                                         int(fullscreen), refreshRate);
            ShowFatalErrorAndExit("Couldn't switch to requested monitor resolution");
        }
        GetRenderTextureInterface().ReleaseAllRenderTextures();
        // The window gets a new context; the objects live in the shared one.
        ReleaseWindowGLContext(window);
        int actualSamples = 0;
        const bool created =
            CreateContextForWindow(window, GetWidth(), GetHeight(), CurrentAntiAliasing(), &actualSamples) != nullptr;
        device.ReleaseContextOwnership();
        if (!created)
        {
            PrintfAndCollectErrorDetails("Screen: could not setup GL for resolution (%ix%i fs=%i hz=%i window=%i)",
                                         width, height, int(fullscreen), refreshRate, int(intptr_t(window)));
            ShowFatalErrorAndExit("Couldn't setup OpenGL for the requested monitor resolution");
        }
        GetTexturesInterface().ReloadAllTextures(true, true, false);
        GetMaterialInterface().ReloadAllShaders();
        break;
    }
    case kGfxRendererNull: break;
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES30:
    case GfxDeviceRenderer(10): m_DisplayModes.SetWindowedResolution(width, height); break;
    default:
        // Direct3D devices are never created on this platform.
        LogMessage("Unknown graphics device?", 0, "", __LINE__, kModeError);
        break;
    }

    if (IsFullScreen() != wasFullscreen)
    {
        BindInputWindow(window, IsFullScreen());
        if (GetFocus() == window)
            SetInputActive(true);
        else
            SetFocus(window);
    }
    ApplyNewScreenSize(GetWidth(), GetHeight(), IsFullScreen(), bytesA, bytesB, bytesC, samples);
    SetShowCursor(m_RequestedCursorVisible);
    return true;
}

void ScreenManagerWin::GetResolutions(std::vector<Resolution>& outResolutions)
{
    std::vector<std::pair<int, int>> sizes;
    m_DisplayModes.GetResolutions(sizes);
    outResolutions.clear();
    const int requestedHz = m_PendingRefreshRate == -1 ? 0 : m_PendingRefreshRate;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        Resolution resolution;
        resolution.width = sizes[i].first;
        resolution.height = sizes[i].second;
        resolution.refreshRate = m_DisplayModes.GetBestRefreshRate(int(i), requestedHz);
        outResolutions.push_back(resolution);
    }
}

Resolution ScreenManagerWin::GetCurrentResolution() const
{
    Resolution current;
    current.width = IsFullScreen() ? GetWidth() : m_DisplayModes.GetDesktopWidth();
    current.height = IsFullScreen() ? GetHeight() : m_DisplayModes.GetDesktopHeight();
    current.refreshRate = m_DisplayModes.GetDesktopRefreshRate();
    return current;
}

void ScreenManagerWin::SetShowCursor(bool visible)
{
    m_RequestedCursorVisible = visible;
    // Outside the client area of a windowed player the system cursor shows.
    const bool show = visible || (!IsFullScreen() && !GetMouseInsideWindow());
    if (show != m_AppliedCursorVisible)
    {
        ShowCursor(show ? TRUE : FALSE);
        m_AppliedCursorVisible = show;
    }
}

void ScreenManagerWin::SetLockCursor(bool lock)
{
    const bool effective = lock && GetAllowCursorLock();
    if (effective == m_CursorLocked)
        return;
    m_CursorLocked = effective;
    if (!effective)
    {
        ClipCursor(nullptr);
        ShowCursor(TRUE);
        return;
    }
    RECT frame = {};
    GetWindowRect(m_DisplayModes.GetWindow(), &frame);
    const int x = int((frame.left + frame.right) / 2);
    const int y = int((frame.top + frame.bottom) / 2);
    SetCursorPos(x, y);
    const RECT clip = {x, y, x, y};
    ClipCursor(&clip);
    ShowCursor(FALSE);
}

void ScreenManagerWin::OnWindowResized(int width, int height)
{
    // A switch places the window itself, and the resize message of that
    // placement arrives inside it: the switch already makes that size the
    // current one, recreates the window's context and reloads the textures
    // and shaders once, after it has given the context back. Switching again
    // in there would reload them while the main thread still holds the
    // context away from the render thread, which builds the programs.
    if (m_Switching)
        return;
    // Direct3D 11's swap-chain resize has no device here; every kind present
    // goes through the immediate switch.
    SetResolutionImmediate(width, height, IsFullScreen(), m_DisplayModes.GetDesktopRefreshRate());
}

void InstallPlayerScreenManager()
{
    SetScreenManagerFactory(MakePlayerScreenManager);
    InstallScreenManagerOwner();
}

ScreenManagerWin* GetPlayerScreenManager()
{
    return IsScreenManagerCreated() ? dynamic_cast<ScreenManagerWin*>(&GetScreenManager()) : nullptr;
}

void ApplyNewScreenSize(int width, int height, bool fullscreen, int bytesA, int bytesB, int bytesC, int samples)
{
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.InvalidateState();
        // CALL POINT (cameras): the camera registry's screen rectangle becomes
        // (0, 0, width, height) once cameras exist.
        GfxDeviceStats& stats = device.GetFrameStats();
        stats.screenWidth = width;
        stats.screenHeight = height;
        stats.screenBytesA = bytesA;
        stats.screenBytesB = bytesB;
        stats.screenBytesC = bytesC;
        stats.screenSamples = samples;
        stats.UpdateScreenMemory();
        device.SetProjectionFlipped(false);
        device.SetWindowSize(width, height);
    }
    SetPlayerPrefsInt(kScreenWidthPreference, width);
    SetPlayerPrefsInt(kScreenHeightPreference, height);
    SetPlayerPrefsInt(kScreenFullscreenPreference, fullscreen ? 1 : 0);
}

bool ApplyStartupResolution()
{
    if (QualitySettings* quality = GetQualitySettings())
        quality->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    // Without settings there are no preferences either: their defaults.
    const PlayerSettings* settings = GetPlayerSettings();
    int width = GetPlayerPrefsInt(kScreenWidthPreference, settings ? settings->defaultScreenWidth : 1024);
    int height = GetPlayerPrefsInt(kScreenHeightPreference, settings ? settings->defaultScreenHeight : 768);
    const bool fullscreen = GetPlayerPrefsInt(kScreenFullscreenPreference, !settings || settings->defaultIsFullScreen ? 1 : 0) != 0;
    const bool native = !settings || settings->defaultIsNativeResolution;
    ScreenManager& screen = GetScreenManager();
    if (fullscreen && (!HasPlayerPrefsKey(kScreenWidthPreference) || !HasPlayerPrefsKey(kScreenHeightPreference)) && native)
    {
        const Resolution desktop = screen.GetCurrentResolution();
        width = desktop.width;
        height = desktop.height;
    }
    const bool ok = screen.SetResolutionImmediate(width, height, fullscreen, 0);
    screen.SetShowCursor(true);
    return ok;
}

HWND CreateMainWindow()
{
    HWND window = CreateWindowExW(0, L"KavioWndClass", L"", GetWindowedWindowStyle(), CW_USEDEFAULT, CW_USEDEFAULT, 320,
                                  240, nullptr, nullptr, GetModuleInstance(), nullptr);
    if (!window)
        ShowFatalErrorAndExit("Failed to create window");
    // The OpenGL device, made next, draws into this window.
    const PlayerSettings* playerSettings = GetPlayerSettings();
    SetGLStereoscopicRequested((playerSettings && playerSettings->m_Stereoscopic3D) ||
                               HasCommandLineArgument("enable-stereoscopic3d"));
    if (ScreenManagerWin* screen = GetPlayerScreenManager())
        screen->SetWindow(window);
    const PlayerSettings* settings = GetPlayerSettings();
    std::wstring title;
    if (settings)
        Utf8ToWide(settings->productName.c_str(), int(settings->productName.size()), title);
    SetWindowTextW(window, title.c_str());
    return window;
}
