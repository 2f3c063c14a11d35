// The input method editor: one default input context (this layer has one
// keyboard user), associated with every window unless detached, holding the
// composition the backend reports.

#include "PlatformLayers/Windows/Imm.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowBackend.h"
#include "PlatformLayers/Windows/WindowCore.h"

// Keeps one input context for the process and turns queued input method events into the window
// messages a program expects. The Inject functions queue an event; DeliverImeEvent later picks the
// window, updates the context and sends the start, composition and end messages. While handling
// those, a window procedure reads the text back through ImmGetCompositionStringW. The shared state
// sits behind one non-recursive mutex, so the lock is released before each SendMessageW, whose
// handlers may call back into these functions.
struct HIMC__
{
    bool open = true;
    bool composing = false;
    std::wstring composition;
    std::wstring result;
    int cursor = 0;
    DWORD conversion = 0;
};

namespace
{
// Only the exceptions are stored: a window missing from detached has the context, so new windows
// need no registration.
struct ImeState
{
    std::mutex lock;
    HIMC__ context;
    std::set<HWND> detached;
};

ImeState& I()
{
    static ImeState* s = new ImeState; // never destroyed: thread exits may still reach it
    return *s;
}

// Takes the lock itself, so a caller must not already hold it. A null window has no context.
bool HasContext(HWND window)
{
    ImeState& i = I();
    std::lock_guard<std::mutex> lock(i.lock);
    return window && i.detached.count(window) == 0;
}

// Size 0 asks for the byte count needed. Otherwise the text is cut to what fits, and no terminator
// is written.
LONG CopyText(const std::wstring& text, void* buffer, DWORD size)
{
    const DWORD bytes = DWORD(text.size() * sizeof(WCHAR));
    if (size == 0)
        return LONG(bytes);
    if (!buffer)
        return -1;
    // Rounds the room down to whole characters: with 4-byte WCHARs, 12 bytes of text and size 10
    // give min(12, 10 - 2) = 8 bytes, two characters.
    const DWORD copied = std::min(bytes, size - size % DWORD(sizeof(WCHAR)));
    std::memcpy(buffer, text.data(), copied);
    return LONG(copied);
}

// The event's own window wins, then the focus window, then the active one; null when there is none
// of them.
HWND KeyboardTarget(HWND window)
{
    if (window)
        return window;
    HWND focus = GetFocus();
    return focus ? focus : GetActiveWindow();
}

void QueueIme(SystemEvent::Kind kind, const std::wstring& text, int a)
{
    SystemEvent e;
    e.kind = kind;
    e.text = text;
    e.a = a;
    QueueSystemEvent(e);
}
} // namespace

HIMC ImmGetContext(HWND window)
{
    if (!IsWindow(window))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return HasContext(window) ? &I().context : nullptr;
}

// Contexts are not counted, so this only checks its arguments and changes nothing.
BOOL ImmReleaseContext(HWND window, HIMC context) { return IsWindow(window) && context == &I().context; }

HIMC ImmAssociateContext(HWND window, HIMC context)
{
    if (!IsWindow(window))
        return nullptr;
    ImeState& i = I();
    std::lock_guard<std::mutex> lock(i.lock);
    // Read before the set changes, since the answer is the association as it was.
    HIMC previous = i.detached.count(window) ? nullptr : &i.context;
    // Any non-null context reattaches the single default one; the pointer itself is not compared.
    if (context)
        i.detached.erase(window);
    else
        i.detached.insert(window);
    return previous;
}

BOOL ImmAssociateContextEx(HWND window, HIMC context, DWORD flags)
{
    if (!IsWindow(window))
        return FALSE;
    // The flag overrides whatever context was passed, even null.
    if (flags & IACE_DEFAULT)
        context = &I().context;
    ImmAssociateContext(window, context);
    return TRUE;
}

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD size)
{
    ImeState& i = I();
    if (context != &i.context)
        return -1;
    std::lock_guard<std::mutex> lock(i.lock);
    switch (index)
    {
    case GCS_COMPSTR: return CopyText(i.context.composition, buffer, size);
    case GCS_RESULTSTR: return CopyText(i.context.result, buffer, size);
    case GCS_CURSORPOS: return i.context.cursor;
    default: return -1;
    }
}

// Replaces the stored composition and puts the cursor at its end. No message is sent and the
// composing flag stays as it was. Null text is accepted only with size 0, which empties the
// composition.
BOOL ImmSetCompositionStringW(HIMC context, DWORD index, const void* composition, DWORD compositionSize,
                              const void* reading, DWORD readingSize)
{
    (void)reading, (void)readingSize;
    ImeState& i = I();
    if (context != &i.context || index != SCS_SETSTR || (compositionSize && !composition))
        return FALSE;
    std::lock_guard<std::mutex> lock(i.lock);
    const WCHAR* text = static_cast<const WCHAR*>(composition);
    i.context.composition.assign(text, text + compositionSize / sizeof(WCHAR));
    i.context.cursor = int(i.context.composition.size());
    return TRUE;
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open)
{
    ImeState& i = I();
    if (context != &i.context)
        return FALSE;
    std::lock_guard<std::mutex> lock(i.lock);
    i.context.open = open != FALSE;
    if (!i.context.open)
    {
        // Clearing this makes the next event after reopening send WM_IME_STARTCOMPOSITION again.
        // No end message is sent from here.
        i.context.composing = false;
        i.context.composition.clear();
        i.context.cursor = 0;
    }
    return TRUE;
}

BOOL ImmGetOpenStatus(HIMC context)
{
    ImeState& i = I();
    std::lock_guard<std::mutex> lock(i.lock);
    return context == &i.context && i.context.open;
}

BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence)
{
    ImeState& i = I();
    if (context != &i.context)
        return FALSE;
    std::lock_guard<std::mutex> lock(i.lock);
    if (conversion)
        *conversion = i.context.conversion;
    if (sentence)
        *sentence = 0;
    return TRUE;
}

void DeliverImeEvent(const SystemEvent& event)
{
    const HWND window = KeyboardTarget(event.window);
    if (!window)
        return;
    ImeState& i = I();
    // Handled before the context check, so a detached window is notified of a mode change too.
    if (event.kind == SystemEvent::kImeConversion)
    {
        {
            std::lock_guard<std::mutex> lock(i.lock);
            i.context.conversion = DWORD(event.a);
        }
        SendMessageW(window, WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0);
        return;
    }
    if (!HasContext(window))
    {
        // No input method here: what was committed is typed text.
        if (event.kind == SystemEvent::kImeResult)
            for (WCHAR c : event.text)
                PostMessageW(window, WM_CHAR, WPARAM(c), 1);
        return;
    }
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(i.lock);
        // A closed context drops the event, committed text included.
        if (!i.context.open)
            return;
        // A result arriving with no composition under way also counts as a start, so the window
        // still sees start, composition, end.
        start = !i.context.composing;
        i.context.composing = true;
    }
    if (start)
        SendMessageW(window, WM_IME_STARTCOMPOSITION, 0, 0);
    if (event.kind == SystemEvent::kImeComposition)
    {
        {
            std::lock_guard<std::mutex> lock(i.lock);
            i.context.composition = event.text;
            // Keeps the cursor inside the text: for five units, -1 becomes 0 and 9 becomes 5.
            i.context.cursor = std::clamp(event.a, 0, int(event.text.size()));
        }
        const WPARAM last = event.text.empty() ? 0 : WPARAM(event.text.back());
        SendMessageW(window, WM_IME_COMPOSITION, last, LPARAM(GCS_COMPSTR | GCS_CURSORPOS));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(i.lock);
        i.context.composition.clear();
        i.context.cursor = 0;
        // The result is readable only while the following message is handled; it is cleared right
        // after.
        i.context.result = event.text;
    }
    SendMessageW(window, WM_IME_COMPOSITION, event.text.empty() ? 0 : WPARAM(event.text.back()),
                 LPARAM(GCS_RESULTSTR));
    {
        std::lock_guard<std::mutex> lock(i.lock);
        i.context.result.clear();
        i.context.composing = false;
    }
    SendMessageW(window, WM_IME_ENDCOMPOSITION, 0, 0);
}

void ResetImeForTests()
{
    ImeState& i = I();
    std::lock_guard<std::mutex> lock(i.lock);
    // Assigned in place, so the context keeps its address and handles already given out still
    // match.
    i.context = HIMC__();
    i.detached.clear();
}

void InjectImeComposition(const std::wstring& composition, int cursor)
{
    QueueIme(SystemEvent::kImeComposition, composition, cursor);
}
void InjectImeResult(const std::wstring& result) { QueueIme(SystemEvent::kImeResult, result, 0); }
void InjectImeConversionMode(DWORD mode) { QueueIme(SystemEvent::kImeConversion, std::wstring(), int(mode)); }
