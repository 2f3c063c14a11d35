/*
 * Lists the screen modes the system offers and moves the game window between windowed and
 * fullscreen. EnumerateModes fills and sorts m_Resolutions, and the other methods pass indices
 * into that list, so it has to run before them. SetResolutionGL chains the search, the mode switch
 * and the window placement; SetWindowedResolution does the placement alone. A switched display
 * mode is tracked by two flags and undone by RestoreDisplayMode, using the desktop mode saved
 * during enumeration.
 */
#include "Runtime/Player/DisplayModes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/CommandLine.h"
#include "Runtime/Player/MessageLoop.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
// A reported rate of 1 means the hardware default.
int RateOf(const DEVMODEW& mode)
{
    // 0 stands for no particular rate; SetFullscreenDisplayMode then leaves the frequency out of
    // its request.
    if (!(mode.dmFields & DM_DISPLAYFREQUENCY) || mode.dmDisplayFrequency == 1)
        return 0;
    return int(mode.dmDisplayFrequency);
}
} // namespace

DWORD GetWindowedWindowStyle()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // Without player settings the window gets the fixed-size style.
    if (settings && settings->resizableWindow)
        return WS_OVERLAPPEDWINDOW;
    return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
}

DisplayModes::DisplayModes()
{
    // The origin of the virtual screen can be negative, when a monitor lies to the left of or
    // above the primary one.
    m_VirtualX = GetSystemMetrics(SM_XVIRTUALSCREEN);
    m_VirtualY = GetSystemMetrics(SM_YVIRTUALSCREEN);
    m_VirtualWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    m_VirtualHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    DEVMODEW desktop = {};
    desktop.dmSize = sizeof(desktop);
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &desktop))
    {
        m_DesktopWidth = int(desktop.dmPelsWidth);
        m_DesktopHeight = int(desktop.dmPelsHeight);
        m_DesktopRefreshRate = RateOf(desktop);
    }
}

void DisplayModes::AttachWindow(HWND window)
{
    m_Window = window;
    // The client area leaves out the frame, so the recorded size can be compared directly with a
    // requested resolution.
    RECT client = {};
    GetClientRect(window, &client);
    m_CurrentWidth = int(client.right - client.left);
    m_CurrentHeight = int(client.bottom - client.top);
}

void DisplayModes::SetCurrentSize(int width, int height)
{
    // Only records the size; the window itself is not moved or resized.
    m_CurrentWidth = width;
    m_CurrentHeight = height;
}

int DisplayModes::FindOrAddResolution(int width, int height)
{
    for (size_t i = 0; i < m_Resolutions.size(); ++i)
        if (m_Resolutions[i].width == width && m_Resolutions[i].height == height)
            return int(i);
    const PlayerSettings* settings = GetPlayerSettings();
    // Checked only for sizes not yet listed. The -1 makes EnumerateModes drop the mode; without
    // settings each size is accepted.
    if (settings && !settings->IsAspectRatioAllowed(width, height))
        return -1;
    DisplayResolution added;
    added.width = width;
    added.height = height;
    m_Resolutions.push_back(added);
    return int(m_Resolutions.size() - 1);
}

void DisplayModes::EnumerateModes()
{
    // The Direct3D 9 adapter's own list is not needed here: that device is
    // never created on this platform, so every device reads the system's.
    if (!IsGfxDevice() || m_Enumerated)
        return;
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    // The call fails once the index is past the last mode, which ends the loop.
    for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i)
    {
        if (mode.dmPelsWidth < 512 || mode.dmPelsHeight < 384 || mode.dmBitsPerPel < 15)
            continue;
        // CDS_TEST only asks whether the mode would work; the screen does not change.
        if (ChangeDisplaySettingsW(&mode, CDS_TEST) != DISP_CHANGE_SUCCESSFUL)
            continue;
        const int index = FindOrAddResolution(int(mode.dmPelsWidth), int(mode.dmPelsHeight));
        // One size can appear with several rates and colour depths, so these gather under a single
        // entry.
        if (index >= 0)
            m_Resolutions[size_t(index)].modes.push_back({RateOf(mode), int(mode.dmBitsPerPel)});
    }
    DEVMODEW desktop = {};
    desktop.dmSize = sizeof(desktop);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &desktop);
    // Makes sure the list has at least one entry, the present screen size with no particular rate,
    // so a fullscreen request has something to try.
    if (m_Resolutions.empty())
    {
        DisplayResolution only;
        only.width = GetSystemMetrics(SM_CXSCREEN);
        only.height = GetSystemMetrics(SM_CYSCREEN);
        only.modes.push_back({0, int(desktop.dmBitsPerPel)});
        m_Resolutions.push_back(only);
    }
    // Has to be stored before the first mode switch, because RestoreDisplayMode applies it again.
    // SetResolutionGL enumerates first for this reason too.
    m_SavedDesktopMode = desktop;
    m_DesktopWidth = int(desktop.dmPelsWidth);
    m_DesktopHeight = int(desktop.dmPelsHeight);
    m_DesktopRefreshRate = RateOf(desktop);

    // Landscape and square first, then portrait; each by width, then height.
    std::stable_sort(m_Resolutions.begin(), m_Resolutions.end(),
                     [](const DisplayResolution& a, const DisplayResolution& b) {
                         // Gives for example 800x600, 1024x768, 768x1024. SetResolutionGL depends
                         // on this order when it steps to a lower index after a failure.
                         const bool portraitA = a.width < a.height;
                         const bool portraitB = b.width < b.height;
                         if (portraitA != portraitB)
                             return !portraitA;
                         if (a.width != b.width)
                             return a.width < b.width;
                         return a.height < b.height;
                     });
    PrintToLog("desktop: %ix%i %iHz; virtual: %ix%i at %i,%i\n", m_DesktopWidth, m_DesktopHeight,
               m_DesktopRefreshRate, m_VirtualWidth, m_VirtualHeight, m_VirtualX, m_VirtualY);
    m_Enumerated = true;
}

void DisplayModes::GetResolutions(std::vector<std::pair<int, int>>& out)
{
    EnumerateModes();
    out.clear();
    for (const DisplayResolution& resolution : m_Resolutions)
        out.emplace_back(resolution.width, resolution.height);
}

// Returns the entry with the lowest score, or -1 for an empty list. The score is the difference in
// width plus the difference in height, made worse for entries that do not fit the desktop and for
// portrait ones.
int DisplayModes::FindBestResolutionIndex(int width, int height, bool fullscreen) const
{
    int best = -1;
    long long bestScore = 0;
    for (size_t i = 0; i < m_Resolutions.size(); ++i)
    {
        const int w = m_Resolutions[i].width;
        const int h = m_Resolutions[i].height;
        long long score = std::llabs((long long)width - w) + std::llabs((long long)height - h);
        const bool fits = fullscreen ? (w <= m_DesktopWidth && h <= m_DesktopHeight)
                                     : (w < m_DesktopWidth && h < m_DesktopHeight);
        // Fullscreen 1000x700 scores 92 against 1024x768 and 300 against 800x600. On an 800x600
        // desktop the 92 becomes 736, so 800x600 wins. An exact match scores 0 and stays at 0 in
        // fullscreen, even when it is larger than the desktop. Windowed, the added 0x100000 also
        // applies to an entry as large as the desktop: there 1920x1080 loses to 1680x1050, which
        // scores 270.
        if (!fits)
            score = fullscreen ? score * 8 : score + 0x100000;
        if (w < h)
            score *= 16;
        // The strict comparison keeps the earlier entry on a tie.
        if (best == -1 || score < bestScore)
        {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

// Picks the rate closest to the wanted one among those offered at each colour depth the resolution
// has. 0 means that no rate qualified or the index was out of range.
int DisplayModes::GetBestRefreshRate(int index, int requestedHz) const
{
    if (index < 0 || size_t(index) >= m_Resolutions.size())
        return 0;
    const std::vector<RefreshMode>& modes = m_Resolutions[size_t(index)].modes;
    std::set<int> depths;
    std::map<int, std::set<int>> depthsOfRate;
    for (const RefreshMode& mode : modes)
    {
        depths.insert(mode.bitsPerPixel);
        depthsOfRate[mode.refreshRate].insert(mode.bitsPerPixel);
    }
    // A request of 0 means the desktop's own rate.
    const int wanted = requestedHz == 0 ? m_DesktopRefreshRate : requestedHz;
    int best = 0;
    int bestDistance = -1;
    // Rates ascend, so a tie keeps the lower one.
    for (const auto& [rate, rateDepths] : depthsOfRate)
    {
        // With 60 Hz at 16 and 32 bits but 75 Hz only at 16, the 75 is passed over even when 75 is
        // requested.
        if (rateDepths != depths)
            continue;
        const int distance = std::abs(rate - wanted);
        if (bestDistance < 0 || distance < bestDistance)
        {
            best = rate;
            bestDistance = distance;
        }
    }
    return best;
}

bool DisplayModes::SetFullscreenDisplayMode(int index, int bitsPerPixel, int requestedHz)
{
    // Also catches the -1 that FindBestResolutionIndex gives for an empty list.
    if (index < 0 || size_t(index) >= m_Resolutions.size())
        return false;
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmBitsPerPel = DWORD(bitsPerPixel);
    mode.dmPelsWidth = DWORD(m_Resolutions[size_t(index)].width);
    mode.dmPelsHeight = DWORD(m_Resolutions[size_t(index)].height);
    // The system reads only the members named here, so the frequency needs its own flag when a
    // rate was found.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    const int rate = GetBestRefreshRate(index, requestedHz);
    if (rate != 0)
    {
        mode.dmDisplayFrequency = DWORD(rate);
        mode.dmFields |= DM_DISPLAYFREQUENCY;
    }
    // CDS_FULLSCREEN marks the change as temporary, so it is not stored as the user's setting.
    if (ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
        return false;
    m_IsFullscreen = true;
    m_DisplayChanged = true;
    return true;
}

void DisplayModes::RestoreDisplayMode()
{
    // Does nothing unless a switch succeeded before, so it can be called repeatedly.
    if (!m_IsFullscreen || !m_DisplayChanged)
        return;
    // A null mode stands for the settings stored in the registry. When the test accepts them they
    // are applied first and the saved desktop mode after them; otherwise only the stored settings
    // are tried.
    if (ChangeDisplaySettingsW(nullptr, CDS_TEST) == DISP_CHANGE_SUCCESSFUL)
    {
        ChangeDisplaySettingsW(nullptr, CDS_RESET);
        ChangeDisplaySettingsW(&m_SavedDesktopMode, CDS_RESET);
    }
    else
    {
        ChangeDisplaySettingsW(nullptr, CDS_RESET);
    }
    m_IsFullscreen = false;
    m_DisplayChanged = false;
}

void DisplayModes::ClampToVirtualScreen(int& width, int& height) const
{
    width = std::min(width, m_VirtualWidth);
    height = std::min(height, m_VirtualHeight);
}

void DisplayModes::SetWindowStyle(bool fullscreen)
{
    if (!m_Window)
        return;
    // Starts from the present style and changes just the frame bits, so others, such as
    // visibility, survive.
    DWORD style = DWORD(GetWindowLongA(m_Window, GWL_STYLE));
    const DWORD base = GetWindowedWindowStyle();
    if (fullscreen || HasCommandLineArgument("popupwindow"))
        style = (style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX | base)) | WS_POPUP;
    else
        style = (style & ~(WS_POPUP | WS_THICKFRAME | WS_MAXIMIZEBOX)) | base;
    SetWindowLongA(m_Window, GWL_STYLE, LONG(style));
}

void DisplayModes::PositionWindow(int width, int height, bool fullscreen)
{
    if (!m_Window)
        return;
    // Turns the client size into the outer size for the window's present style, so SetWindowStyle
    // has to run before this. The frame's left and top can come out negative, which is why
    // differences are used.
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(m_Window, GWL_STYLE)), FALSE, 0);
    const int outerWidth = int(frame.right - frame.left);
    const int outerHeight = int(frame.bottom - frame.top);
    int x, y;
    if (fullscreen || (outerWidth <= m_DesktopWidth && outerHeight <= m_DesktopHeight))
    {
        x = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2;
    }
    else
    {
        // A window larger than the desktop is centred over all monitors together. With the virtual
        // screen starting at -1920 and 3840 wide, a 2500 wide window goes to -1920 + 670 = -1250.
        x = m_VirtualX + (m_VirtualWidth - outerWidth) / 2;
        y = m_VirtualY + (m_VirtualHeight - outerHeight) / 2;
    }
    // HWND_NOTOPMOST takes back the topmost state that a fullscreen placement gave the window.
    SetWindowPos(m_Window, fullscreen ? HWND_TOPMOST : HWND_NOTOPMOST, x, y, outerWidth, outerHeight,
                 SWP_NOCOPYBITS | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// The system's composition of the non-client area (the DWM) does not exist
// here, so a windowed placement has nothing more to enable.
void DisplayModes::PlaceWindowForMode(int width, int height, bool fullscreen)
{
    // Changes the local copies, so the size recorded below is the clamped one.
    if (!fullscreen)
        ClampToVirtualScreen(width, height);
    SetWindowStyle(fullscreen);
    // While a resize of the window is being handled, a windowed placement leaves its position and
    // size alone and only records the new size.
    if (fullscreen || !IsHandlingWindowResize())
        PositionWindow(width, height, fullscreen);
    SetCurrentSize(width, height);
    if (m_Window)
        SetForegroundWindow(m_Window);
}

bool DisplayModes::SetResolutionGL(int width, int height, bool fullscreen, int requestedHz)
{
    EnumerateModes();
    // Read before RestoreDisplayMode clears the flag; the comparison near the end needs the
    // earlier state.
    const bool wasFullscreen = m_IsFullscreen;
    if (m_IsFullscreen && !fullscreen)
        RestoreDisplayMode();
    const int first = FindBestResolutionIndex(width, height, fullscreen);
    if (fullscreen)
    {
        // Down the list from the best entry; below the first entry the request
        // counts as windowed and the list is tried once more from the best.
        int i = first;
        bool secondRound = false;
        while (!SetFullscreenDisplayMode(i, 32, requestedHz))
        {
            // For an empty list the index is negative and there is nothing to name, so this
            // message is skipped and both rounds end at once.
            if (i >= 0 && size_t(i) < m_Resolutions.size())
                PrintfAndCollectErrorDetails("Switching to resolution %dx%d failed, trying lower one",
                                             m_Resolutions[size_t(i)].width, m_Resolutions[size_t(i)].height);
            // With a best index of 2 the tries go 2, 1, 0 and then 2, 1, 0 again before giving up.
            --i;
            if (i < 0)
            {
                if (secondRound)
                {
                    PrintfAndCollectErrorDetails("All resolution switches have failed");
                    return false;
                }
                secondRound = true;
                fullscreen = false;
                i = first;
            }
        }
        // The mode that was really set may be smaller than the request, and the window has to
        // match it.
        width = m_Resolutions[size_t(i)].width;
        height = m_Resolutions[size_t(i)].height;
    }
    if (fullscreen == wasFullscreen && width == m_CurrentWidth && height == m_CurrentHeight)
        return true;
    PlaceWindowForMode(width, height, fullscreen);
    return true;
}

bool DisplayModes::SetWindowedResolution(int width, int height)
{
    // Any size is taken, listed or not, and the display mode stays as it is; PlaceWindowForMode
    // limits the size to the virtual screen.
    if (width == m_CurrentWidth && height == m_CurrentHeight)
        return true;
    PlaceWindowForMode(width, height, false);
    return true;
}

void DisplayModes::Release()
{
    // Returns at once when no fullscreen mode was set.
    RestoreDisplayMode();
    m_Resolutions.clear();
}
