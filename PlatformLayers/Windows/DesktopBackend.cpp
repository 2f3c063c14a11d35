/*
 * Shows a Win32-style window layer on the desktop through SDL2. Window, cursor, display and
 * clipboard requests come in as calls that are turned into SDL calls, while Pump drains SDL's
 * event queue and translates it into SystemEvents for the layer's own queue. The thread that first
 * creates the backend owns SDL's windowing: other threads find such calls ignored, refused or
 * answered from stored state, apart from the OpenGL calls made while drawing. A mutex guards the
 * maps tying each HWND to its SDL window, along with the other state that several threads may
 * read. Start has to succeed before the object is published in g_Desktop, which the free functions
 * at the end read.
 */
#include "PlatformLayers/Windows/DesktopBackend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <map>
#include <atomic>
#include <mutex>
#include <thread>

#include "PlatformLayers/Windows/Cursors.h"
#include "PlatformLayers/Windows/DesktopJoysticks.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Letters and digits work by offset because their virtual keys equal the upper-case ASCII codes:
// SDLK_c is 'A' + 2, or 0x43. A result of 0 means the key has no mapping, and Translate then drops
// the event.
int VirtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + int(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + int(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + int(key - SDLK_F1);
    // SDL numbers the keypad 1 to 9 and then 0, so KP_0 can't join this range and has its own case
    // below. KP_3 gives VK_NUMPAD0 + 1 + 2, which is VK_NUMPAD3.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + int(key - SDLK_KP_1);
    switch (key)
    {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    // Both Enter keys share one virtual key; only the extended flag from ScanCodeOf tells them
    // apart.
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return VK_RCONTROL;
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return VK_RMENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    // The punctuation keys are chosen by the key code, which follows the active keyboard layout,
    // whereas ScanCodeOf goes by the key's physical position.
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

// The PC keyboard's scan code (set 1) of an SDL scan code, for lParam.
int ScanCodeOf(SDL_Scancode code, bool& extended)
{
    // Keys sent without the extended prefix. The table is built on the first call and only read
    // afterwards.
    static const std::map<int, int> kBasic = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
        {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
        {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14},
        {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
        {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F},
        {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
        {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27},
        {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
        {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
        {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
        {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C},
        {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
        {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58}};
    // These keys reuse codes of the basic set, so the number alone is ambiguous: right Ctrl is
    // 0x1D just like left Ctrl, and keypad Enter is 0x1C just like Return. The extended flag has
    // to travel with the code.
    static const std::map<int, int> kExtended = {
        {SDL_SCANCODE_RCTRL, 0x1D}, {SDL_SCANCODE_RALT, 0x38}, {SDL_SCANCODE_HOME, 0x47}, {SDL_SCANCODE_UP, 0x48},
        {SDL_SCANCODE_PAGEUP, 0x49}, {SDL_SCANCODE_LEFT, 0x4B}, {SDL_SCANCODE_RIGHT, 0x4D}, {SDL_SCANCODE_END, 0x4F},
        {SDL_SCANCODE_DOWN, 0x50}, {SDL_SCANCODE_PAGEDOWN, 0x51}, {SDL_SCANCODE_INSERT, 0x52},
        {SDL_SCANCODE_DELETE, 0x53}, {SDL_SCANCODE_KP_ENTER, 0x1C}, {SDL_SCANCODE_KP_DIVIDE, 0x35}};
    auto basic = kBasic.find(int(code));
    if (basic != kBasic.end())
    {
        extended = false;
        return basic->second;
    }
    auto ext = kExtended.find(int(code));
    // The flag is written on both paths, so the caller's initial value doesn't matter. A key found
    // in neither table yields 0 and a cleared flag.
    extended = ext != kExtended.end();
    return extended ? ext->second : 0;
}

// Keeps one SDL window for each top-level HWND it could create one for, and the last WindowFacts
// applied to it. The window maps change only on the backend's thread but are read from others,
// hence the lock. The backend owns the SDL windows and the current cursor.
class DesktopBackend : public WindowBackend
{
public:
    // The hints go in before SDL_Init so that they hold from the start: closing the last window
    // posts no quit event, and the screen saver, which SDL2 otherwise suppresses, stays allowed.
    // On false the object is unusable and the factory deletes it.
    bool Start()
    {
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return false;
        // Whichever thread gets here becomes the backend's thread for good; OnThread compares
        // against this id.
        m_Thread = std::this_thread::get_id();
        StartDesktopJoysticks();
        return true;
    }

    const char* GetName() const override { return "desktop"; }
    bool WaitsForEvents() const override { return true; }

    // Translation of the whole batch ends before anything is queued, because a text event may
    // still be attached to a key press found earlier in the same batch. Queueing each event at
    // once would make that impossible.
    void Pump() override
    {
        if (!OnThread())
            return;
        std::vector<SystemEvent> events;
        SDL_Event e;
        // Joystick events are offered to the joystick code first; those it handles never reach
        // Translate.
        while (SDL_PollEvent(&e))
            if (!HandleDesktopJoystickEvent(e))
                Translate(e, events);
        for (const SystemEvent& event : events)
            QueueSystemEvent(event);
    }

    // Child windows get no SDL window, so later calls naming them find nothing and return early. A
    // failed creation leaves the HWND in that same state.
    void WindowCreated(HWND window, const WindowFacts& facts) override
    {
        if (!OnThread() || !facts.topLevel)
            return;
        // Created hidden whatever the facts say; WindowChanged shows it later.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (facts.style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full mask
        // keeps a window that has just a thin border from counting as captioned.
        if ((facts.style & WS_CAPTION) != WS_CAPTION)
            flags |= SDL_WINDOW_BORDERLESS;
        // A window of a class with its own device context may get an OpenGL
        // context later: OpenGL-capable where the video driver offers it.
        const int width = std::max(1, int(facts.client.right - facts.client.left));
        // An empty client area becomes 1 by 1, since a window needs a positive size.
        const int height = std::max(1, int(facts.client.bottom - facts.client.top));
        const std::string title = LayerNarrow(facts.text);
        SDL_Window* sdl = nullptr;
        if (facts.classStyle & CS_OWNDC)
        {
            sdl = SDL_CreateWindow(title.c_str(), facts.client.left, facts.client.top, width, height,
                                   flags | SDL_WINDOW_OPENGL);
            if (sdl)
                m_GLWindows = true;
        }
        // Reached for windows without CS_OWNDC and also when the OpenGL attempt failed, so a
        // driver without OpenGL still gets a plain window.
        if (!sdl)
            sdl = SDL_CreateWindow(title.c_str(), facts.client.left, facts.client.top, width, height, flags);
        if (!sdl)
            return;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Windows[window] = sdl;
        m_ById[SDL_GetWindowID(sdl)] = window;
        m_Facts[window] = facts;
        // The SDL window is still hidden, so the stored facts must say so. If they kept visible as
        // true, the next WindowChanged would see no difference and never show it.
        m_Facts[window].visible = false;
    }

    // Applies only what differs from the facts stored last time, which spares SDL redundant
    // requests. The new facts are stored even when a step below is skipped.
    void WindowChanged(HWND window, const WindowFacts& facts) override
    {
        if (!OnThread())
            return;
        SDL_Window* sdl;
        WindowFacts old;
        {
            // The lock covers just the lookup and the swap of facts; the SDL calls run after it is
            // released, so other threads aren't held up by them.
            std::lock_guard<std::mutex> lock(m_Lock);
            auto it = m_Windows.find(window);
            if (it == m_Windows.end())
                return;
            sdl = it->second;
            old = m_Facts[window];
            m_Facts[window] = facts;
        }
        if (facts.text != old.text)
            SDL_SetWindowTitle(sdl, LayerNarrow(facts.text).c_str());
        int width = int(facts.client.right - facts.client.left), height = int(facts.client.bottom - facts.client.top);
        // A minimized or empty client rectangle is no size to give the desktop window, so SDL
        // keeps the one it had.
        if (!facts.minimized && width > 0 && height > 0 &&
            (width != old.client.right - old.client.left || height != old.client.bottom - old.client.top))
            SDL_SetWindowSize(sdl, width, height);
        if (!facts.minimized && (facts.client.left != old.client.left || facts.client.top != old.client.top))
            SDL_SetWindowPosition(sdl, facts.client.left, facts.client.top);
        // Visibility comes before the minimized state, so a window that becomes both visible and
        // minimized is shown first and then minimized.
        if (facts.visible != old.visible)
            facts.visible ? SDL_ShowWindow(sdl) : SDL_HideWindow(sdl);
        if (facts.minimized != old.minimized)
            facts.minimized ? SDL_MinimizeWindow(sdl) : SDL_RestoreWindow(sdl);
    }

    // The order matters: the id is read while the SDL window still exists, and the map entries go
    // before it is destroyed. Events still waiting in SDL's queue for that id then resolve to null
    // and are dropped.
    void WindowDestroyed(HWND window) override
    {
        if (!OnThread())
            return;
        SDL_Window* sdl = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            auto it = m_Windows.find(window);
            if (it == m_Windows.end())
                return;
            sdl = it->second;
            m_ById.erase(SDL_GetWindowID(sdl));
            m_Windows.erase(it);
            m_Facts.erase(window);
        }
        SDL_DestroyWindow(sdl);
    }

    // Hidden windows are left alone, so activation can't bring up something the program hasn't
    // shown yet.
    void WindowActivated(HWND window) override
    {
        SDL_Window* sdl = Native(window);
        if (!sdl || !OnThread() || !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN))
            return;
        SDL_RaiseWindow(sdl);
        SDL_SetWindowInputFocus(sdl);
    }

    // Turns true with the first OpenGL-capable window and stays true, even after that window is
    // destroyed.
    bool MakesGLContexts() const override { return m_GLWindows; }

    // Refuses windows that were created without OpenGL support, which includes those that fell
    // back to a plain window. On success SDL leaves the new context current on this thread.
    void* CreateGLContext(HWND window, void* shareWith, HWND shareWindow) override
    {
        SDL_Window* sdl = Native(window);
        if (!sdl || !OnThread() || !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL))
            return nullptr;
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        // SDL's attributes are global and persist between calls, so sharing is switched off
        // explicitly when it isn't wanted; otherwise a previous call's setting would carry over.
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, shareWith ? 1 : 0);
        // SDL can share only with the context that is current at creation, so the one to share
        // with is made current first.
        if (shareWith)
            SDL_GL_MakeCurrent(Native(shareWindow), static_cast<SDL_GLContext>(shareWith));
        return SDL_GL_CreateContext(sdl);
    }

    // As with the system's own contexts, a context is made current, drawn
    // with, swapped and deleted on whichever thread draws (the render
    // thread's device does all four); SDL's X11 driver starts Xlib's thread
    // support for exactly this. Windows and contexts are still made on the
    // backend's thread.
    bool MakeGLContextCurrent(HWND window, void* context) override
    {
        // A null context passes a null window too, which releases whatever context the calling
        // thread holds. A real context with an unknown window fails before SDL is asked.
        SDL_Window* sdl = context ? Native(window) : nullptr;
        if (context && !sdl)
            return false;
        return SDL_GL_MakeCurrent(sdl, static_cast<SDL_GLContext>(context)) == 0;
    }

    void DeleteGLContext(void* context) override
    {
        if (context)
            SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    }

    // The result tells only whether the window is known, as SDL's swap call reports nothing.
    bool SwapGLBuffers(HWND window) override
    {
        SDL_Window* sdl = Native(window);
        if (!sdl)
            return false;
        SDL_GL_SwapWindow(sdl);
        return true;
    }

    // Applies to the context current on the calling thread, so one has to be made current first.
    bool SetGLSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }

    void* GetGLProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

    // Only X11 windows are reported. With another video driver the result is false and out is left
    // untouched.
    bool GetNativeWindow(HWND window, NativeWindow& out) override
    {
        SDL_Window* sdl = Native(window);
        if (!sdl || !OnThread())
            return false;
        SDL_SysWMinfo info;
        // SDL checks this version to know the layout of the structure it fills, so it has to be
        // set before the query.
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(sdl, &info))
            return false;
#if defined(SDL_VIDEO_DRIVER_X11)
        if (info.subsystem == SDL_SYSWM_X11)
        {
            out.platform = NativeWindow::kX11;
            out.display = info.info.x11.display;
            out.window = uintptr_t(info.info.x11.window);
            return true;
        }
#endif
        return false;
    }

    // Follows ShowCursor's rule that the cursor is visible while the count is zero or more. A null
    // clip lifts the confinement from every SDL window.
    void CursorChanged(int showCount, const RECT* clip) override
    {
        if (!OnThread())
            return;
        SDL_ShowCursor(showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& [window, sdl] : m_Windows)
        {
            if (!clip)
            {
                SDL_SetWindowMouseRect(sdl, nullptr);
                continue;
            }
            const WindowFacts& facts = m_Facts[window];
            // The clip comes in screen coordinates and SDL wants it relative to the window. With
            // the client area starting at x = 100, a clip from 300 to 500 becomes x = 200 with
            // width 200.
            SDL_Rect rect = {int(clip->left - facts.client.left), int(clip->top - facts.client.top),
                             int(clip->right - clip->left), int(clip->bottom - clip->top)};
            SDL_SetWindowMouseRect(sdl, &rect);
        }
    }

    void CursorMoved(int x, int y) override
    {
        if (OnThread())
            SDL_WarpMouseGlobal(x, y);
    }

    // Picks one of three images: the cursor's own pixels, the arrow for a cursor whose pixels
    // can't be had, or a transparent one for a null handle. If SDL can't make the image, the
    // previous cursor and its facts stay in place.
    void CursorImageChanged(HCURSOR cursor) override
    {
        if (!OnThread())
            return;
        DesktopCursorFacts facts;
        CursorPixels pixels;
        SDL_Cursor* made = nullptr;
        if (GetCursorPixels(cursor, &pixels) && pixels.width > 0 && pixels.height > 0)
        {
            // The surface borrows the pixel buffer without copying it, so pixels must outlive it.
            // Rows are tightly packed at 4 bytes a pixel: a width of 32 gives a pitch of 128.
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.bgra.data(), pixels.width, pixels.height,
                                                                      32, pixels.width * 4, SDL_PIXELFORMAT_BGRA32);
            facts.width = pixels.width;
            facts.height = pixels.height;
            // SDL refuses a hotspot outside the image, so it is pulled to the nearest edge: 40 in
            // a cursor 32 wide becomes 31.
            facts.hotspotX = std::clamp(pixels.hotspotX, 0, pixels.width - 1);
            facts.hotspotY = std::clamp(pixels.hotspotY, 0, pixels.height - 1);
            facts.fromPixels = true;
            if (surface)
                made = SDL_CreateColorCursor(surface, facts.hotspotX, facts.hotspotY);
            SDL_FreeSurface(surface);
        }
        else if (cursor)
            made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW); // every system cursor shows as the arrow
        else
        {
            // No cursor: a transparent one, so that ShowCursor's count keeps
            // deciding whether SDL shows any.
            static uint8_t clear[4] = {};
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(clear, 1, 1, 32, 4, SDL_PIXELFORMAT_BGRA32);
            if (surface)
                made = SDL_CreateColorCursor(surface, 0, 0);
            SDL_FreeSurface(surface);
            facts.width = facts.height = 1;
        }
        if (!made)
            return;
        // The new cursor is set before the old one is freed; freeing the active one first would
        // make SDL fall back to its default in between.
        SDL_SetCursor(made);
        if (m_Cursor)
            SDL_FreeCursor(m_Cursor);
        m_Cursor = made;
        facts.cursor = made;
        // Only the facts need the lock, since CursorFacts may read them from another thread;
        // m_Cursor itself is touched on the backend's thread alone.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_CursorFacts = facts;
    }

    DesktopCursorFacts CursorFacts()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_CursorFacts;
    }

    int ShowMessageBox(const std::string& caption, const std::string& text, UINT type) override
    {
        // The type packs several choices into separate hex digits: 0xF0 holds the icon and 0xF the
        // buttons. For 0x34 that means 0x30, a warning, and 0x4, Yes and No.
        Uint32 flags = (type & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                       : (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                         : SDL_MESSAGEBOX_INFORMATION;
        bool yesNo = (type & 0xF) == MB_YESNO, okCancel = (type & 0xF) == MB_OKCANCEL;
        // The button ids are the Win32 results, so the pressed id can be returned as it is. With a
        // single button only the first entry is used.
        SDL_MessageBoxButtonData buttons[2] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, yesNo ? IDYES : IDOK, yesNo ? "Yes" : "OK"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, yesNo ? IDNO : IDCANCEL, yesNo ? "No" : "Cancel"}};
        SDL_MessageBoxData data = {flags, nullptr, caption.c_str(), text.c_str(), (yesNo || okCancel) ? 2 : 1, buttons,
                                   nullptr};
        // SDL reports -1 when the box was closed without choosing a button; that case goes on to
        // the default answer below.
        int pressed = 0;
        if (OnThread() && SDL_ShowMessageBox(&data, &pressed) == 0 && pressed != -1)
            return pressed;
        // No message box here (offscreen driver, another thread): reported
        // and answered as the headless backend does.
        int answer = yesNo ? IDYES : IDOK;
        GetWindowsLayerReports().DialogAnswered(caption, text, answer);
        return answer;
    }

    // Lists the modes of display 0 only. The current mode is the one chosen through
    // ChangeDisplayMode, if there is one, and otherwise the desktop's own.
    bool GetDisplayModes(std::vector<DEVMODEW>& modes, DEVMODEW& current) override
    {
        modes.clear();
        // A failure gives a negative count, which leaves the loop unentered and the list empty.
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i)
        {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0)
                modes.push_back(ToDevMode(mode));
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_HasChosenMode)
            current = m_ChosenMode;
        else
        {
            SDL_DisplayMode mode;
            // If the desktop's mode can't be read, the first listed mode stands in; the call fails
            // only when there is none.
            if (SDL_GetCurrentDisplayMode(0, &mode) != 0)
                return !modes.empty() && (current = modes[0], true);
            current = ToDevMode(mode);
        }
        return true;
    }

    // Records the choice without switching the monitor: later GetDisplayModes calls report it as
    // current. A null mode drops the choice again, and CDS_TEST gives the same answers without
    // changing anything.
    LONG ChangeDisplayMode(const DEVMODEW* mode, DWORD flags) override
    {
        if (!mode)
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (!(flags & CDS_TEST))
                m_HasChosenMode = false;
            return DISP_CHANGE_SUCCESSFUL;
        }
        std::vector<DEVMODEW> modes;
        DEVMODEW current = {};
        // Called without holding m_Lock, because it takes that lock itself and a std::mutex can't
        // be locked twice by one thread.
        GetDisplayModes(modes, current);
        for (const DEVMODEW& listed : modes)
        {
            // A field counts only if its dmFields bit is set, so a request for just 1280 by 720
            // takes the first listed mode of that size. Refresh rates 0 and 1 mean the hardware's
            // default and match any rate.
            bool width = !(mode->dmFields & DM_PELSWIDTH) || listed.dmPelsWidth == mode->dmPelsWidth;
            bool height = !(mode->dmFields & DM_PELSHEIGHT) || listed.dmPelsHeight == mode->dmPelsHeight;
            bool bits = !(mode->dmFields & DM_BITSPERPEL) || listed.dmBitsPerPel == mode->dmBitsPerPel;
            bool rate = !(mode->dmFields & DM_DISPLAYFREQUENCY) || mode->dmDisplayFrequency <= 1 ||
                        listed.dmDisplayFrequency == mode->dmDisplayFrequency;
            if (width && height && bits && rate)
            {
                if (!(flags & CDS_TEST))
                {
                    std::lock_guard<std::mutex> lock(m_Lock);
                    // The listed mode is stored rather than the request, so that fields the caller
                    // left out have real values.
                    m_ChosenMode = listed;
                    m_HasChosenMode = true;
                }
                return DISP_CHANGE_SUCCESSFUL;
            }
        }
        return DISP_CHANGE_BADMODE;
    }

    // The text is kept locally even when the system clipboard took it, so that GetClipboard can
    // answer on other threads, where SDL isn't asked.
    void SetClipboard(const std::wstring& text) override
    {
        std::string utf8 = LayerNarrow(text);
        if (!OnThread() || SDL_SetClipboardText(utf8.c_str()) != 0)
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Clipboard = text; // no system clipboard: kept here
            return;
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Clipboard = text;
    }

    // On the backend's thread the system clipboard comes first, so text copied in other programs
    // is seen. Elsewhere, or when it holds no text, the result is the last text given to
    // SetClipboard.
    std::wstring GetClipboard() override
    {
        if (OnThread() && SDL_HasClipboardText())
        {
            char* text = SDL_GetClipboardText();
            std::wstring out = LayerWiden(text ? text : "");
            // SDL allocated this string, so it has to be released with SDL's own function.
            SDL_free(text);
            return out;
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Clipboard;
    }

    // Takes m_Lock, so it must not be called with the lock held. The pointer is good only until
    // WindowDestroyed runs for that window; null means the HWND has no SDL window.
    SDL_Window* Native(HWND window)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Windows.find(window);
        return it == m_Windows.end() ? nullptr : it->second;
    }

private:
    bool OnThread() const { return std::this_thread::get_id() == m_Thread; }

    static DEVMODEW ToDevMode(const SDL_DisplayMode& mode)
    {
        DEVMODEW out = {};
        out.dmSize = sizeof(out);
        out.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
        int bits = int(SDL_BITSPERPIXEL(mode.format));
        out.dmBitsPerPel = DWORD(bits == 24 ? 32 : bits); // Windows reports true-colour modes as 32 bits
        out.dmPelsWidth = DWORD(mode.w);
        out.dmPelsHeight = DWORD(mode.h);
        // SDL uses 0 for an unknown refresh rate; 60 is reported then.
        out.dmDisplayFrequency = DWORD(mode.refresh_rate > 0 ? mode.refresh_rate : 60);
        return out;
    }

    // Null for an id that isn't in the map, for instance when an event outlived its window. The
    // callers drop such events.
    HWND WindowOf(Uint32 id)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_ById.find(id);
        return it == m_ById.end() ? nullptr : it->second;
    }

    // SDL gives mouse positions relative to the client area, while the move events queued here
    // carry screen coordinates.
    POINT ScreenPoint(HWND window, int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(window, &p);
        return p;
    }

    // Appends any number of events to out, including none. The meaning of a, b, c and d depends on
    // the kind. Besides out it changes m_Composing, which lets a composition span several Pump
    // calls.
    void Translate(const SDL_Event& e, std::vector<SystemEvent>& out)
    {
        SystemEvent event;
        switch (e.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            event.window = WindowOf(e.key.windowID);
            int vk = VirtualKeyOf(e.key.keysym.sym);
            if (!event.window || !vk)
                return;
            bool extended = false;
            event.kind = SystemEvent::kKey;
            event.a = vk;
            // Auto-repeat arrives as further SDL_KEYDOWN events, so a held key gives repeated
            // presses here.
            event.b = e.type == SDL_KEYDOWN;
            event.c = ScanCodeOf(e.key.keysym.scancode, extended);
            event.d = extended;
            // Key events go to the window's thread, which turns them into
            // messages for its focus window.
            event.window = event.window;
            out.push_back(event);
            return;
        }
        case SDL_TEXTEDITING:
        {
            // The input method's composition so far; empty: it was dropped.
            event.kind = SystemEvent::kImeComposition;
            event.window = WindowOf(e.edit.windowID);
            event.text = LayerWiden(e.edit.text);
            event.a = int(e.edit.start);
            // Remembered so that the next SDL_TEXTINPUT is taken as the input method's result
            // instead of ordinary typing.
            m_Composing = !event.text.empty();
            if (event.window && m_Composing)
                out.push_back(event);
            return;
        }
        case SDL_TEXTINPUT:
        {
            std::wstring text = LayerWiden(e.text.text);
            if (m_Composing)
            {
                // What the input method committed.
                m_Composing = false;
                event.kind = SystemEvent::kImeResult;
                event.window = WindowOf(e.text.windowID);
                event.text = text;
                if (event.window)
                    out.push_back(event);
                return;
            }
            // The characters belong to the key pressed just before, when there
            // is one: TranslateMessage hands them out as WM_CHAR.
            for (auto it = out.rbegin(); it != out.rend(); ++it)
                if (it->kind == SystemEvent::kKey && it->b && it->text.empty())
                {
                    // The search runs from the newest event back and skips presses that already
                    // have text. In the batch "a down, text a, b down, text b" each text therefore
                    // lands on its own press. If the press was queued by an earlier Pump, the
                    // characters go out separately below.
                    it->text = text;
                    return;
                }
            // Without a matching press, each wchar_t becomes its own event.
            for (wchar_t c : text)
            {
                SystemEvent character;
                character.kind = SystemEvent::kChar;
                character.window = WindowOf(e.text.windowID);
                character.a = int(c);
                if (character.window)
                    out.push_back(character);
            }
            return;
        }
        case SDL_MOUSEMOTION:
        {
            event.window = WindowOf(e.motion.windowID);
            if (!event.window)
                return;
            POINT p = ScreenPoint(event.window, e.motion.x, e.motion.y);
            event.kind = SystemEvent::kMouseMove;
            event.a = p.x;
            event.b = p.y;
            event.window = nullptr; // the window under the cursor gets it
            event.window = WindowOf(e.motion.windowID);
            out.push_back(event);
            // The device's own relative motion is the raw input.
            if (e.motion.xrel != 0 || e.motion.yrel != 0)
            {
                // Sent besides the move, and unlike it holds deltas: raw input can report motion
                // even when the cursor's position is held back.
                SystemEvent raw;
                raw.kind = SystemEvent::kRawMouse;
                raw.window = event.window;
                raw.a = e.motion.xrel;
                raw.b = e.motion.yrel;
                out.push_back(raw);
            }
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            HWND window = WindowOf(e.button.windowID);
            if (!window)
                return;
            // Indexed by SDL's button number, which counts left, middle, right from 1, whereas the
            // result counts left, right, middle from 0. SDL's right button 3 becomes 1 and its
            // middle button 2 becomes 2; entry 0 is a filler.
            static const int kButtons[] = {0, 0, 2, 1, 3, 4};
            POINT p = ScreenPoint(window, e.button.x, e.button.y);
            SystemEvent move;
            move.kind = SystemEvent::kMouseMove;
            move.window = window;
            move.a = p.x;
            move.b = p.y;
            // The button event has no position of its own, so a move to the click's position goes
            // ahead of it.
            out.push_back(move);
            event.kind = SystemEvent::kMouseButton;
            event.window = window;
            event.a = e.button.button <= 5 ? kButtons[e.button.button] : 0;
            event.b = e.type == SDL_MOUSEBUTTONDOWN;
            out.push_back(event);
            return;
        }
        case SDL_MOUSEWHEEL:
            event.window = WindowOf(e.wheel.windowID);
            if (!event.window)
                return;
            event.kind = SystemEvent::kMouseWheel;
            if (e.wheel.x != 0)
            {
                // Windows counts 120 units for one wheel notch, so two notches come out as 240 in
                // size, with SDL's sign kept. b is 1 for the horizontal wheel and 0 for the
                // vertical one; a diagonal scroll gives two events.
                event.a = e.wheel.x * 120;
                event.b = 1;
                out.push_back(event);
            }
            if (e.wheel.y != 0)
            {
                event.a = e.wheel.y * 120;
                event.b = 0;
                out.push_back(event);
            }
            return;
        case SDL_WINDOWEVENT:
            event.window = WindowOf(e.window.windowID);
            if (!event.window)
                return;
            switch (e.window.event)
            {
            case SDL_WINDOWEVENT_CLOSE: event.kind = SystemEvent::kClose; break;
            // SDL sends this for size changes made by the program as well as by the user; the data
            // is the client area's size.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                event.kind = SystemEvent::kResize;
                event.a = e.window.data1;
                event.b = e.window.data2;
                break;
            case SDL_WINDOWEVENT_MOVED:
            {
                // SDL gives the client area's position; the window's is the frame's.
                RECT frame = {0, 0, 0, 0};
                // Growing an empty rectangle by the frame gives the frame's offsets, with left and
                // top zero or negative. With a left of -8 and a top of -31, a client area at (100,
                // 100) belongs to a window at (92, 69).
                AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(event.window, GWL_STYLE)), FALSE,
                                   DWORD(GetWindowLongPtrW(event.window, GWL_EXSTYLE)));
                event.kind = SystemEvent::kMove;
                event.a = e.window.data1 + frame.left;
                event.b = e.window.data2 + frame.top;
                break;
            }
            case SDL_WINDOWEVENT_MINIMIZED: event.kind = SystemEvent::kMinimize; break;
            case SDL_WINDOWEVENT_RESTORED: event.kind = SystemEvent::kRestore; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                event.kind = SystemEvent::kAppFocus;
                event.a = 1;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                event.kind = SystemEvent::kAppFocus;
                event.a = 0;
                break;
            // Other window events have no counterpart and are dropped before the push below.
            default: return;
            }
            out.push_back(event);
            return;
        case SDL_DISPLAYEVENT:
        {
            std::vector<DEVMODEW> modes;
            DEVMODEW current = {};
            GetDisplayModes(modes, current);
            // Each top-level window gets its own notice. The size comes from GetDisplayModes, so a
            // mode chosen by the program is still the one reported after the desktop changes.
            for (HWND window : GetLocalTopLevelWindows())
            {
                SystemEvent change;
                change.kind = SystemEvent::kDisplayChange;
                change.window = window;
                change.a = int(current.dmPelsWidth);
                change.b = int(current.dmPelsHeight);
                change.c = int(current.dmBitsPerPel);
                out.push_back(change);
            }
            return;
        }
        default:
            return;
        }
    }

    std::thread::id m_Thread;
    // Guards the window maps, the facts, the chosen mode, the clipboard copy and the cursor facts.
    // It isn't recursive, so a method holding it must not call Native, WindowOf or
    // GetDisplayModes.
    std::mutex m_Lock;
    std::map<HWND, SDL_Window*> m_Windows;
    // Atomic because MakesGLContexts reads it without the lock.
    std::atomic<bool> m_GLWindows{false}; // windows are made OpenGL-capable
    // The reverse of m_Windows, keyed by SDL's window id, which is what events carry. Both maps
    // must gain and lose entries together.
    std::map<Uint32, HWND> m_ById;
    std::map<HWND, WindowFacts> m_Facts;
    bool m_HasChosenMode = false;
    // Meaningful only while m_HasChosenMode is true.
    DEVMODEW m_ChosenMode = {};
    std::wstring m_Clipboard;
    SDL_Cursor* m_Cursor = nullptr;
    // Used without the lock, as only Translate touches it and that runs on the backend's thread.
    bool m_Composing = false;
    DesktopCursorFacts m_CursorFacts;
};

// Set once, after a successful Start, and never deleted, so the backend lives until the process
// ends.
DesktopBackend* g_Desktop = nullptr;
} // namespace

// Later calls return the same backend. The first successful call fixes the backend's thread, so it
// belongs on the thread that will call Pump. After a failure nothing is kept and a later call
// tries again.
WindowBackend* CreateDesktopWindowBackend()
{
    if (g_Desktop)
        return g_Desktop;
    DesktopBackend* backend = new DesktopBackend;
    if (!backend->Start())
    {
        delete backend;
        return nullptr;
    }
    g_Desktop = backend;
    return g_Desktop;
}

// The pointer is an SDL_Window, still owned by the backend; the caller must not destroy it.
void* GetDesktopNativeWindow(HWND window) { return g_Desktop ? g_Desktop->Native(window) : nullptr; }

// Before a backend exists, the facts are default-constructed.
DesktopCursorFacts GetDesktopCursorFacts() { return g_Desktop ? g_Desktop->CursorFacts() : DesktopCursorFacts(); }
