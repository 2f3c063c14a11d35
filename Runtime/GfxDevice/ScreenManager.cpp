#include "Runtime/GfxDevice/ScreenManager.h"

#include <cstdlib>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
ScreenManagerFactory s_ScreenManagerFactory = nullptr;

class ScreenManagerOwner final : public ScreenManagerInterface
{
public:
    void CreateScreenManager() override { ::CreateScreenManager(); }
    void DeleteScreenManager() override { ReleaseScreenManager(); }
};

bool s_ScreenManagerResetRegistered = RegisterStateReset(
    [] {
        ReleaseScreenManager();
        s_ScreenManagerFactory = nullptr;
    },
    0);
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
    s_ScreenManagerFactory = factory;
}

void CreateScreenManager()
{
    ReleaseScreenManager();
    s_ScreenManager = s_ScreenManagerFactory ? s_ScreenManagerFactory() : new ScreenManager;
}

void ReleaseScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    KAVIO_ASSERT(s_ScreenManager);
    return *s_ScreenManager;
}

bool IsScreenManagerCreated()
{
    return s_ScreenManager != nullptr;
}

void InstallScreenManagerOwner()
{
    static ScreenManagerOwner s_Owner;
    SetScreenManagerInterface(&s_Owner);
}
