#include "Runtime/GfxDevice/ScreenManager.h"

#include <cstdlib>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct ScreenManagerState
{
    ScreenManager* screenManager = nullptr; // owned
    ScreenManagerFactory factory = nullptr;
};
ScreenManagerState s_ScreenManagerState;

ScreenManager* Screen()
{
    return s_ScreenManagerState.screenManager;
}

class ScreenManagerOwner final : public ScreenManagerInterface
{
public:
    void CreateScreenManager() override { ::CreateScreenManager(); }
    void DeleteScreenManager() override { ReleaseScreenManager(); }
    bool HasScreenManager() const override { return Screen() != nullptr; }
    struct HWND__* GetWindow() const override { return Screen() ? Screen()->GetWindow() : nullptr; }
    void OnWindowResized(int width, int height) override
    {
        if (Screen())
            Screen()->OnWindowResized(width, height);
    }
    bool IsFullscreen() const override { return Screen() && Screen()->IsFullScreen(); }
    int GetWidth() const override { return Screen() ? Screen()->GetWidth() : 0; }
    int GetHeight() const override { return Screen() ? Screen()->GetHeight() : 0; }
    int GetRefreshRate() const override { return Screen() ? Screen()->GetCurrentResolution().refreshRate : 0; }
    bool GetShowCursor() const override { return !Screen() || Screen()->GetShowCursor(); }
    void SetFullscreen(bool fullscreen) override
    {
        if (Screen())
            Screen()->SetFullscreen(fullscreen);
    }
    void SetAllowCursorLock(bool allow) override
    {
        if (Screen())
            Screen()->SetAllowCursorLock(allow);
    }
    void SetMouseInsideWindow(bool inside) override
    {
        if (Screen())
            Screen()->SetMouseInsideWindow(inside);
    }
    void SetShowCursor(bool show) override
    {
        if (Screen())
            Screen()->SetShowCursor(show);
    }
    void SetLockCursor(bool lock) override
    {
        if (Screen())
            Screen()->SetLockCursor(lock);
    }
    bool UpdatePendingResolution() override { return Screen() && Screen()->UpdatePendingResolution(); }
    // The pending request, each part the current one where none is pending.
    void RequestCurrentResolutionAgain() override
    {
        if (!Screen())
            return;
        ScreenManager& screen = *Screen();
        const Resolution current = screen.GetCurrentResolution();
        screen.RequestResolution(screen.GetPendingWidth() >= 0 ? screen.GetPendingWidth() : screen.GetWidth(),
                                 screen.GetPendingHeight() >= 0 ? screen.GetPendingHeight() : screen.GetHeight(),
                                 screen.GetPendingFullscreen() >= 0 ? screen.GetPendingFullscreen() == 1 : screen.IsFullScreen(),
                                 screen.GetPendingRefreshRate() >= 0 ? screen.GetPendingRefreshRate() : current.refreshRate);
    }
};

void ResetScreenManagerState()
{
    delete s_ScreenManagerState.screenManager;
    s_ScreenManagerState = ScreenManagerState();
}
const bool s_ScreenManagerStateResetRegistered = RegisterStateReset(ResetScreenManagerState, kStateResetGraphicsDevice);
} // namespace

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    m_PendingWidth = width;
    m_PendingHeight = height;
    m_PendingFullscreen = fullscreen ? 1 : 0;
    m_PendingRefreshRate = refreshRate;
}

bool ScreenManager::UpdatePendingResolution()
{
    bool changed = false;
    if (m_PendingWidth != -1 && m_PendingHeight != -1)
    {
        SetResolutionImmediate(m_PendingWidth, m_PendingHeight, m_PendingFullscreen == 1, m_PendingRefreshRate);
        m_PendingWidth = m_PendingHeight = m_PendingFullscreen = m_PendingRefreshRate = -1;
        changed = true;
    }
    // A request made by RequestFullscreen alone.
    if (m_PendingFullscreen != -1)
    {
        const bool fullscreen = m_PendingFullscreen != 0;
        if (fullscreen != IsFullScreen())
            SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, 0);
        m_PendingFullscreen = -1;
        changed = true;
    }
    return changed;
}

Resolution ScreenManager::GetCurrentResolution() const
{
    Resolution current;
    current.width = GetWidth();
    current.height = GetHeight();
    current.refreshRate = 0;
    return current;
}

void ScreenManager::SetMouseInsideWindow(bool inside)
{
    m_MouseInsideWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetSizeFromFloat(float width, float height)
{
    m_Width = int(width + 0.5f);
    m_Height = int(height + 0.5f);
}

void ScreenManager::SetAutorotationFlag(int mask, bool on)
{
    if (on)
        m_AutorotationFlags |= mask;
    else
        m_AutorotationFlags &= ~mask;
}

void ScreenManager::SetFullscreen(bool fullscreen)
{
    if (fullscreen != IsFullScreen())
        SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, 0);
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

int ScreenManager::FindClosestResolution(const std::vector<Resolution>& resolutions, int width, int height)
{
    int best = -1;
    long bestDistance = 0;
    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        const long distance = std::labs(long(width) - resolutions[i].width) + std::labs(long(height) - resolutions[i].height);
        if (best == -1 || distance < bestDistance)
        {
            best = int(i);
            bestDistance = distance;
        }
    }
    return best;
}

void SetScreenManagerFactory(ScreenManagerFactory factory)
{
    s_ScreenManagerState.factory = factory;
}

void CreateScreenManager()
{
    ReleaseScreenManager();
    ScreenManagerState& state = s_ScreenManagerState;
    state.screenManager = state.factory ? state.factory() : new ScreenManager;
}

void ReleaseScreenManager()
{
    delete s_ScreenManagerState.screenManager;
    s_ScreenManagerState.screenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    KAVIO_ASSERT(s_ScreenManagerState.screenManager);
    return *s_ScreenManagerState.screenManager;
}

bool IsScreenManagerCreated()
{
    return s_ScreenManagerState.screenManager != nullptr;
}

void InstallScreenManagerOwner()
{
    static ScreenManagerOwner s_Owner;
    SetScreenManagerInterface(&s_Owner);
}
