// Window classes, windows, per-thread message queues, timers, focus and
// activation, the cursor and the keyboard state of the Windows layer.
//
// One process-wide lock guards every table below; window procedures, timer
// procedures and backend calls always run with it released. Each thread that
// calls in has a queue; its condition variable is waited on with the lock.

#include <unistd.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/Cursors.h"
#include "PlatformLayers/Windows/HidDevices.h"
#include "PlatformLayers/Windows/RawInput.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Declared early because a sent message points to its sender's queue while a queue holds sent
// messages.
struct ThreadQueue;

// One cross-thread send in flight, shared by the waiting sender and the receiver's queue. Shared
// ownership lets either side let go first: a sender that times out can leave, and the receiver
// still writes its result into live memory.
struct SentMessage
{
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    // Set under the lock when the receiver takes the message off its queue. From then on a sender
    // that times out can no longer withdraw it.
    bool started = false;
    bool done = false;
    // The queue to wake when the result is in; null once the sender has given up waiting.
    std::shared_ptr<ThreadQueue> sender;
};

// A timer is not a queued message. FetchMessage makes a WM_TIMER from this entry when it finds the
// entry due, so a slow thread does not pile up ticks.
struct TimerEntry
{
    HWND window;
    UINT_PTR id;
    UINT elapse;
    // Tick count in milliseconds. It wraps at 2^32, so it is compared by signed difference and not
    // with a plain less-than.
    DWORD due;
    TIMERPROC procedure;
};

// What one thread has waiting, together with its focus, activation and capture. FetchMessage
// serves the parts in a fixed order: sent messages, posted ones, system events, the quit flag,
// then timers.
struct ThreadQueue
{
    DWORD threadId = 0;
    std::condition_variable wake;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<SystemEvent> events;
    std::vector<TimerEntry> timers;
    // A flag and not an entry in posted, so WM_QUIT comes out after the posted messages and input
    // that were already waiting.
    bool quit = false;
    int quitCode = 0;
    // Cleared when the thread ends. QueueOfThreadLocked then reports no queue, even to code that
    // still finds the entry.
    bool alive = true;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND lastActive = nullptr; // restored when the application is activated again
    HWND capture = nullptr;
    DWORD messageTime = 0;
    // Depth of sent messages from other threads being handled now. A count is needed because a
    // procedure can itself send, and handle another sent message while it waits.
    int inSend = 0;
};

// The layer's record of one window, stored by value in State::windows. Other code holds the handle
// and looks the record up again after every release of the lock, since a procedure may have
// destroyed the window.
struct Window
{
    HWND handle = nullptr;
    // Null for the desktop window, so readers test it before use.
    const WNDCLASSEXW* windowClass = nullptr;
    std::wstring className;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    // Zero marks the desktop window, which no thread owns; functions that act on real windows
    // refuse it.
    DWORD threadId = 0;
    HWND parent = nullptr; // child windows
    HWND owner = nullptr;  // owned top-level windows
    DWORD style = 0;
    DWORD exStyle = 0;
    std::wstring text;
    RECT rect = {}; // screen coordinates for top-level windows, parent-client ones for children
    // The normal rectangle, which a restore brings back. It is updated only while the window is
    // neither minimised nor maximised.
    RECT restoreRect = {};
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    // Addressed by the DWLP_ indices 0, 8 and 16, which divided by 8 give the slots 0, 1 and 2.
    LONG_PTR dialogFields[3] = {};
    HCURSOR cursor = nullptr;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    // Whether ShowWindow has already reported a size. The first ordinary show sends WM_SIZE and
    // WM_MOVE even though nothing changed, as the procedure has not been told its size yet.
    bool sizeSent = false;
    // Set at the start of destruction. It makes a second DestroyWindow harmless and hides the
    // window from searches, while messages still reach it.
    bool destroying = false;
};

// A registered class. The string pointers in info lead to this entry's own name and menuName and
// not to the caller's memory.
struct ClassEntry
{
    std::wstring name;
    std::wstring menuName;
    WNDCLASSEXW info;
    ATOM atom;
    // Windows in existence of this class. UnregisterClassW refuses while it is above zero, because
    // those windows point into the entry.
    int windows = 0;
};

// The process-wide tables. Functions ending in Locked expect the caller to hold the lock; the
// mutex is not recursive, so they must not call a function that takes it.
struct State
{
    std::mutex lock;
    std::map<HWND, Window> windows;
    std::deque<ClassEntry> classes; // stable addresses
    std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    // Starts at 1 because serial 0 belongs to the desktop window.
    uint32_t nextSerial = 1;
    // Class atoms count up from here, above the small numbers used for resources, and still fit
    // the 16 bits that IS_INTRESOURCE recognises.
    ATOM nextAtom = 0xC000;
    int cursorCount = 0;
    bool clipped = false;
    RECT clip = {};
    POINT cursor = {};
    HCURSOR currentCursor = nullptr;
    HWND foreground = nullptr;
    bool appActive = false;
    // Per virtual key, bit 0x80 says the key is held and bit 1 is the toggle state, which matters
    // for keys such as Caps Lock. One table serves all threads.
    BYTE keys[256] = {};
    // What a key press typed, under the token that its key message carries in lPrivate.
    // TranslateMessage collects it.
    std::map<DWORD, std::wstring> keyTexts;
    // Zero in a message means there is no text, so the counter skips zero when it wraps.
    DWORD nextToken = 1;
    // While set, time stands still except for AdvanceClock, which lets tests fire timers at exact
    // moments.
    bool manualClock = false;
    DWORD manualNow = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::wstring clipboardCache;
};

State& S()
{
    static State* s = new State; // never destroyed: thread exits may still reach it
    return *s;
}

// One value per thread, so it is read and written without the lock.
thread_local DWORD t_LastError = 0;

// Ties a queue to its thread's life: the destructor runs at thread exit and removes the thread's
// windows and queue from the tables.
struct QueueHolder
{
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder();
};
thread_local QueueHolder t_Queue;
// Set when the thread's queue holder is destroyed at the thread's (or the
// process's) end. Code that runs later on that thread, another thread-local
// object's or a static object's destructor, must not touch the destroyed
// holder: it gets a queue of its own that nothing posts to. A plain flag,
// which no destructor ends.
thread_local bool t_QueueEnded = false;

DWORD NowLocked(State& s)
{
    if (s.manualClock)
        return s.manualNow;
    return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s.start).count());
}

// The calling thread's queue, made and registered at first use. Until a thread has called
// something that gets here, other threads cannot send or post to it.
std::shared_ptr<ThreadQueue> CurrentQueueLocked(State& s)
{
    if (t_QueueEnded)
    {
        // A new queue on each call, left out of State::queues and marked not alive. The caller can
        // read and write it like any other, and what it stores is gone when the call ends.
        std::shared_ptr<ThreadQueue> ended = std::make_shared<ThreadQueue>();
        ended->threadId = GetCurrentThreadId();
        ended->alive = false;
        return ended;
    }
    if (!t_Queue.queue)
    {
        t_Queue.queue = std::make_shared<ThreadQueue>();
        t_Queue.queue->threadId = GetCurrentThreadId();
        s.queues[t_Queue.queue->threadId] = t_Queue.queue;
    }
    return t_Queue.queue;
}

// Null when the thread has no queue or has ended; callers turn that into their own error.
std::shared_ptr<ThreadQueue> QueueOfThreadLocked(State& s, DWORD threadId)
{
    auto it = s.queues.find(threadId);
    return it == s.queues.end() || !it->second->alive ? nullptr : it->second;
}

// The pointer holds only while the lock does. Inserting other windows does not move a map entry,
// but erasing this one leaves the pointer dangling.
Window* FindLocked(State& s, HWND window)
{
    auto it = s.windows.find(window);
    return it == s.windows.end() ? nullptr : &it->second;
}

// Ignores case, as window class names do. Lengths are compared first, which also keeps the loop
// inside both strings.
bool SameName(const std::wstring& a, const wchar_t* b)
{
    size_t n = std::wcslen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

// Looks a class up by name or by atom. Null is ruled out first because IS_INTRESOURCE would take
// it for atom 0.
ClassEntry* FindClassLocked(State& s, LPCWSTR name)
{
    if (!name)
        return nullptr;
    for (ClassEntry& entry : s.classes)
    {
        // The pointer test must come before SameName, which would otherwise read an atom such as
        // 0xC001 as an address.
        if (IS_INTRESOURCE(name) ? entry.atom == ATOM(uintptr_t(name)) : SameName(entry.name, name))
            return &entry;
    }
    return nullptr;
}

// Frame sizes by style; AdjustWindowRectEx and the client rectangle agree.
int BorderOf(DWORD style, DWORD exStyle)
{
    // The widest frame wins, so the order of the tests matters: WS_OVERLAPPEDWINDOW contains the
    // bits for all three styles and gets 8.
    if (style & WS_THICKFRAME)
        return 8;
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        return 3;
    if (style & WS_BORDER)
        return 1;
    return 0;
}
// Both bits of WS_CAPTION are required; a window with just a border or a dialog frame has no title
// bar.
int CaptionOf(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION ? 23 : 0; }

// Client rectangle relative to the window's own rectangle origin.
RECT ClientInWindow(const Window& w)
{
    // For a 640 by 480 window with WS_OVERLAPPEDWINDOW the border is 8 and the caption 23. The
    // client area runs from (8, 31) to (632, 472), which is 624 by 441.
    int border = BorderOf(w.style, w.exStyle);
    int caption = CaptionOf(w.style);
    RECT r = {border, border + caption, (w.rect.right - w.rect.left) - border, (w.rect.bottom - w.rect.top) - border};
    // A window smaller than its own frame gets an empty client area instead of a negative size.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// Screen position of the client area's origin.
POINT ClientOriginLocked(State& s, const Window& w)
{
    // Starts from the window's rectangle plus its frame, then adds the parents' client origins
    // recursively, since a child's rectangle is relative to its parent's client area. With the
    // parent's client area at (108, 81), a frameless child at (10, 10) starts at (118, 91).
    POINT origin = {w.rect.left, w.rect.top};
    RECT client = ClientInWindow(w);
    origin.x += client.left;
    origin.y += client.top;
    if (w.parent)
    {
        if (Window* p = FindLocked(s, w.parent))
        {
            POINT parentOrigin = ClientOriginLocked(s, *p);
            origin.x += parentOrigin.x;
            origin.y += parentOrigin.y;
        }
    }
    return origin;
}

// The whole window in screen coordinates, frame included. Top-level rectangles already are; a
// child's is shifted by its parent's client origin.
RECT ScreenRectLocked(State& s, const Window& w)
{
    RECT r = w.rect;
    if (w.parent)
    {
        if (Window* p = FindLocked(s, w.parent))
        {
            POINT o = ClientOriginLocked(s, *p);
            r.left += o.x;
            r.right += o.x;
            r.top += o.y;
            r.bottom += o.y;
        }
    }
    return r;
}

// A self-contained copy of what a backend needs, so the backend can be called after the lock is
// released.
WindowFacts FactsLocked(State& s, const Window& w)
{
    WindowFacts facts;
    facts.rect = ScreenRectLocked(s, w);
    POINT o = ClientOriginLocked(s, w);
    RECT c = ClientInWindow(w);
    // Built from the client origin and size, so children come out in screen coordinates too.
    facts.client = {o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)};
    facts.text = w.text;
    facts.style = w.style;
    facts.classStyle = w.windowClass ? w.windowClass->style : 0;
    facts.visible = w.visible;
    facts.minimized = w.minimized;
    facts.topLevel = !(w.style & WS_CHILD);
    return facts;
}

// Copies the facts under the lock and calls the backend without it, which leaves the backend free
// to call back into the layer. A window that has gone in the meantime is skipped.
void NotifyBackendChanged(HWND window)
{
    WindowFacts facts;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w)
            return;
        facts = FactsLocked(s, *w);
    }
    GetWindowBackend().WindowChanged(window, facts);
}

// Walks up the parents and stops at the last one that still exists. The result is null only when
// the window itself is unknown.
HWND TopLevelOfLocked(State& s, HWND window)
{
    Window* w = FindLocked(s, window);
    while (w && w->parent)
    {
        Window* p = FindLocked(s, w->parent);
        if (!p)
            break;
        w = p;
    }
    return w ? w->handle : nullptr;
}

// A window counts as its own descendant, which callers use to ask whether the focus is in a window
// or anywhere below it.
bool IsDescendantLocked(State& s, HWND ancestor, HWND window)
{
    Window* w = FindLocked(s, window);
    while (w)
    {
        if (w->handle == ancestor)
            return true;
        w = w->parent ? FindLocked(s, w->parent) : nullptr;
    }
    return false;
}

// Reads the procedure under the lock and calls it without, because procedures call back into the
// layer and the mutex would block the thread on itself. An unknown window yields 0.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC procedure = nullptr;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w)
            return 0;
        procedure = w->procedure;
    }
    // A window without a procedure still gets the default handling.
    return procedure ? procedure(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

// Runs a message another thread sent to one of this thread's windows.
void ProcessSent(const std::shared_ptr<SentMessage>& sent)
{
    // At thread end the queue holder may already be destroyed, so it is not touched then; the
    // depth count is skipped.
    std::shared_ptr<ThreadQueue> self = t_QueueEnded ? nullptr : t_Queue.queue;
    if (self)
        ++self->inSend;
    LRESULT result = CallProcedure(sent->window, sent->message, sent->wParam, sent->lParam);
    if (self)
        --self->inSend;
    // The result and the done flag are written under the lock that the sender waits with, so the
    // wake-up cannot slip between its check and its wait.
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    sent->result = result;
    sent->done = true;
    if (sent->sender)
        sent->sender->wake.notify_all();
}

// Sends to a window of another thread of this process and waits (timeoutMs
// 0xFFFFFFFF: forever), handling messages sent to this thread meanwhile.
bool SendToOtherThread(HWND window, DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
                       LRESULT* result)
{
    // Checking for the queue, adding the message and starting to wait happen under one hold of the
    // lock, so an answer cannot arrive unnoticed.
    State& s = S();
    std::unique_lock<std::mutex> lock(s.lock);
    std::shared_ptr<ThreadQueue> self = CurrentQueueLocked(s);
    std::shared_ptr<ThreadQueue> target = QueueOfThreadLocked(s, threadId);
    // The thread has ended or has not used the layer, so nobody would take the message.
    if (!target)
    {
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    target->sent.push_back(sent);
    target->wake.notify_all();
    // Fixed once, so that wake-ups and messages handled meanwhile do not start the timeout afresh.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!sent->done)
    {
        // Serving incoming sends while waiting prevents a deadlock: two threads that send to each
        // other would otherwise each wait for the other's procedure.
        if (!self->sent.empty())
        {
            std::shared_ptr<SentMessage> other = self->sent.front();
            self->sent.pop_front();
            other->started = true;
            // ProcessSent runs a window procedure and takes the lock itself, so it must be free
            // here.
            lock.unlock();
            ProcessSent(other);
            lock.lock();
            continue;
        }
        if (timeoutMs == 0xFFFFFFFFu)
            self->wake.wait(lock);
        else if (self->wake.wait_until(lock, deadline) == std::cv_status::timeout && !sent->done)
        {
            // Not yet taken by the receiver: withdraw it, so that it is not handled after the
            // sender has reported failure. A message already started runs to its end.
            if (!sent->started)
            {
                auto it = std::find(target->sent.begin(), target->sent.end(), sent);
                if (it != target->sent.end())
                    target->sent.erase(it);
            }
            sent->sender = nullptr; // abandoned: the receiver's result is dropped
            t_LastError = ERROR_TIMEOUT;
            return false;
        }
    }
    *result = sent->result;
    return true;
}

// The one way to a window procedure from outside: another process goes through the session
// functions, another thread through its queue, and the own thread by a direct call. False means
// not delivered or timed out; the result is then 0 unless the session call has set it.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result)
{
    *result = 0;
    if (!window)
    {
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    // The owner's process id is part of the handle, so this needs no table lookup.
    if (!IsWindowOfThisProcess(window))
        return SessionSendMessage(window, message, wParam, lParam, timeoutMs, result);
    DWORD threadId;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w)
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return false;
        }
        threadId = w->threadId;
    }
    // Counts as delivered, with result 0, because no thread exists to run a procedure.
    if (threadId == 0)
        return true; // the desktop window answers nothing
    // A direct call that runs to completion at once; the timeout has no effect and queued messages
    // are not touched.
    if (threadId == GetCurrentThreadId())
    {
        *result = CallProcedure(window, message, wParam, lParam);
        return true;
    }
    return SendToOtherThread(window, threadId, message, wParam, lParam, timeoutMs, result);
}

// Sends without a time limit and drops the error, for notices whose failure needs no handling. The
// lock must not be held, since a procedure may run before this returns.
LRESULT SendLocal(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    LRESULT result = 0;
    Send(window, message, wParam, lParam, 0xFFFFFFFFu, &result);
    return result;
}

// Appends to the queue and wakes its thread. A null queue is allowed and gives false, so a
// lookup's result can be passed straight in.
bool PostToQueueLocked(State& s, const std::shared_ptr<ThreadQueue>& queue, HWND window, UINT message, WPARAM wParam,
                       LPARAM lParam, DWORD token = 0)
{
    if (!queue)
        return false;
    // Time and cursor position are those of posting, not of the moment the message is read.
    MSG msg = {window, message, wParam, lParam, NowLocked(s), s.cursor, token};
    queue->posted.push_back(msg);
    queue->wake.notify_all();
    return true;
}

// Direct children only, in order of their handles. Windows already being destroyed are left out,
// so the result can be used after the lock is released without starting their destruction twice.
std::vector<HWND> ChildrenLocked(State& s, HWND parent)
{
    std::vector<HWND> out;
    for (auto& [handle, w] : s.windows)
        if (w.parent == parent && !w.destroying)
            out.push_back(handle);
    return out;
}

// Windows without a parent that belong to the thread. Owned windows are included, as an owner is
// not a parent.
std::vector<HWND> ThreadTopLevelLocked(State& s, DWORD threadId)
{
    std::vector<HWND> out;
    for (auto& [handle, w] : s.windows)
        if (!w.parent && w.threadId == threadId && !w.destroying)
            out.push_back(handle);
    return out;
}

void SetFocusInternal(HWND window);

// Activation of a top-level window of the calling thread (null: none).
HWND ActivateInternal(HWND window)
{
    // Changes the recorded state first, under the lock, and then tells the windows in order: the
    // old one, the application's windows, the new one. A procedure that asks for the active window
    // during these messages already sees the new one.
    State& s = S();
    HWND old;
    bool appBecomesActive;
    std::vector<HWND> topLevel;
    bool minimized = false;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
        old = q->active;
        // Activating the active window sends nothing, which also ends the recursion when a
        // WM_ACTIVATE handler sets the focus.
        if (old == window)
            return old;
        q->active = window;
        if (window)
            q->lastActive = window;
        // True only on the step from no active application to an active one; moving between its
        // own windows sends no WM_ACTIVATEAPP.
        appBecomesActive = window && !s.appActive;
        if (window)
        {
            s.appActive = true;
            s.foreground = window;
            if (Window* w = FindLocked(s, window))
                minimized = w->minimized;
        }
        else if (s.foreground == old)
            s.foreground = nullptr;
        // Taken as a list of handles now, because the procedures called below may create or
        // destroy windows.
        topLevel = ThreadTopLevelLocked(s, q->threadId);
    }
    // The old window may have been destroyed since it was recorded.
    if (old && IsWindow(old))
    {
        SendLocal(old, WM_NCACTIVATE, FALSE, 0);
        SendLocal(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(window));
    }
    if (appBecomesActive)
        for (HWND w : topLevel)
            SendLocal(w, WM_ACTIVATEAPP, TRUE, 0);
    if (window)
    {
        // The frame message precedes WM_ACTIVATE, whose default handling moves the focus to the
        // window.
        SendLocal(window, WM_NCACTIVATE, TRUE, 0);
        // The high word tells a minimised window apart; the default handler then leaves the focus
        // alone.
        SendLocal(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized ? 1 : 0), LPARAM(old));
        GetWindowBackend().WindowActivated(window);
    }
    else
    {
        // With no window active, a focus inside the old window is dropped too. A focus elsewhere
        // is kept.
        HWND focus = GetFocus();
        if (focus && IsDescendantOf(old, focus))
            SetFocusInternal(nullptr);
    }
    return old;
}

// Moves the focus of the calling thread without activating anything; SetFocus does the checks and
// the activation before it gets here.
void SetFocusInternal(HWND window)
{
    State& s = S();
    HWND old;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
        old = q->focus;
        if (old == window)
            return;
        // Stored before the messages go out, so GetFocus inside WM_KILLFOCUS already returns the
        // new window, and setting the same focus again returns at once.
        q->focus = window;
    }
    if (old && IsWindow(old))
        SendLocal(old, WM_KILLFOCUS, WPARAM(window), 0);
    if (window)
        SendLocal(window, WM_SETFOCUS, WPARAM(old), 0);
}

// The application lost the foreground: the active window is told first, then this thread's
// top-level windows, and the focus goes last.
void DeactivateApplication()
{
    State& s = S();
    HWND active;
    std::vector<HWND> topLevel;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
        active = q->active;
        // Nothing was active, so a repeated loss of focus sends no messages.
        if (!s.appActive && !active)
            return;
        s.appActive = false;
        // A foreground window that belongs to another thread and still exists is left as it is.
        if (s.foreground && (s.foreground == active || !FindLocked(s, s.foreground)))
            s.foreground = nullptr;
        // lastActive is kept on purpose: when the application comes back, DeliverSystemEvent
        // activates that window again.
        q->active = nullptr;
        topLevel = ThreadTopLevelLocked(s, q->threadId);
    }
    if (active)
    {
        SendLocal(active, WM_NCACTIVATE, FALSE, 0);
        SendLocal(active, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    for (HWND w : topLevel)
        SendLocal(w, WM_ACTIVATEAPP, FALSE, 0);
    SetFocusInternal(nullptr);
}

// Reports the client size and the client origin, the latter relative to the parent's client area
// for a child and to the screen otherwise.
void SendSizeAndMove(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w)
            return;
        // Marked before sending, so a procedure that shows the window again from WM_SIZE does not
        // set off a second round.
        w->sizeSent = true;
        POINT o = ClientOriginLocked(s, *w);
        origin = o;
        if (w->parent)
            if (Window* p = FindLocked(s, w->parent))
            {
                POINT po = ClientOriginLocked(s, *p);
                origin.x -= po.x;
                origin.y -= po.y;
            }
    }
    // The lock is free again here. Width and height, and then x and y, go into the low and high
    // words.
    SendLocal(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    SendLocal(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

// Decides whether a message passes a caller's filter. The window filter also lets the window's
// descendants through, and a filter of -1 accepts just messages without a window.
bool MatchesFilter(State& s, const MSG& msg, HWND filter, UINT minimum, UINT maximum)
{
    if (filter == reinterpret_cast<HWND>(intptr_t(-1)))
    {
        if (msg.hwnd)
            return false;
    }
    else if (filter && msg.hwnd != filter && !IsDescendantLocked(s, filter, msg.hwnd))
        return false;
    // Zero for both bounds means no range, not a range that holds message 0 alone.
    if (minimum == 0 && maximum == 0)
        return true;
    return msg.message >= minimum && msg.message <= maximum;
}

// The heart of GetMessage and PeekMessage.
bool FetchMessage(MSG* out, HWND filter, UINT minimum, UINT maximum, UINT removeFlags, bool wait)
{
    // Each turn of the loop performs one piece of work with the lock released, or returns one
    // message, or waits, and then starts again from the top, because a procedure may have changed
    // the queue.
    State& s = S();
    WindowBackend& backend = GetWindowBackend();
    for (;;)
    {
        // Called before the lock is taken, since the backend hands its events back into this code,
        // which locks for itself.
        backend.Pump();
        std::unique_lock<std::mutex> lock(s.lock);
        std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
        // Messages sent by other threads run first and whatever the filter says, because their
        // senders are blocked. They are not returned to the caller.
        if (!q->sent.empty())
        {
            std::shared_ptr<SentMessage> sent = q->sent.front();
            q->sent.pop_front();
            sent->started = true;
            lock.unlock();
            ProcessSent(sent);
            continue;
        }
        // Oldest first; the ones that fail the filter stay in place for a later call.
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it)
        {
            if (!MatchesFilter(s, *it, filter, minimum, maximum))
                continue;
            *out = *it;
            // Kept for GetMessageTime, even when the message is only looked at.
            q->messageTime = it->time;
            if (removeFlags & PM_REMOVE)
                q->posted.erase(it);
            return true;
        }
        // Input after posted messages, one event at a time, as Windows' input queue.
        if (!q->events.empty())
        {
            // A system event becomes posted messages or direct calls here, on the thread that owns
            // the window. The loop then starts over and finds the new messages in posted.
            SystemEvent event = q->events.front();
            q->events.pop_front();
            lock.unlock();
            DeliverSystemEvent(event);
            continue;
        }
        // WM_QUIT obeys the message range but not the window filter; a loop that reads for a
        // single window sees it too.
        bool quitInRange = (minimum == 0 && maximum == 0) || (WM_QUIT >= minimum && WM_QUIT <= maximum);
        if (q->quit && quitInRange)
        {
            *out = MSG{nullptr, WM_QUIT, WPARAM(q->quitCode), 0, NowLocked(s), s.cursor, 0};
            // A look without removal leaves the flag set, so the next call reports the quit again.
            if (removeFlags & PM_REMOVE)
                q->quit = false;
            return true;
        }
        DWORD now = NowLocked(s);
        DWORD nextDue = 0xFFFFFFFFu;
        for (TimerEntry& timer : q->timers)
        {
            // Made up on the spot so the filter can judge it like a real message. The callback
            // travels in lParam, where DispatchMessageW finds it.
            MSG candidate = {timer.window, WM_TIMER, timer.id, LPARAM(timer.procedure), now, s.cursor, 0};
            if (!MatchesFilter(s, candidate, filter, minimum, maximum))
                continue;
            // The signed difference stays right across the wrap: with due at 0xFFFFFFF0 and now at
            // 0x10 it is 32, so the timer counts as due, where a plain comparison would not.
            if (int32_t(now - timer.due) >= 0)
            {
                *out = candidate;
                // Counted from now and not from the missed time, so a late reader gets one tick
                // instead of a burst.
                if (removeFlags & PM_REMOVE)
                    timer.due = now + timer.elapse;
                return true;
            }
            // The shortest time left among the timers that pass the filter; it limits the wait
            // below.
            nextDue = std::min<DWORD>(nextDue, timer.due - now);
        }
        if (!wait)
            return false;
        // A real windowing system cannot signal this condition variable, so the wait is cut to at
        // most 5 ms and Pump gets its turn again.
        if (backend.WaitsForEvents())
        {
            q->wake.wait_for(lock, std::chrono::milliseconds(std::min<DWORD>(nextDue, 5)));
            continue;
        }
        // Without timers there is no time to wait for. On the manual clock real time says nothing
        // either, and AdvanceClock wakes the queues itself. The wait gives up the lock while it
        // sleeps, so other threads can post.
        if (nextDue == 0xFFFFFFFFu || s.manualClock)
            q->wake.wait(lock);
        else
            q->wake.wait_for(lock, std::chrono::milliseconds(nextDue));
    }
}

// The fallback when the backend supplied no text: a US keyboard layout, with 0 for keys that type
// nothing.
wchar_t CharacterOfKey(int vk, bool shift, bool caps, bool control)
{
    if (control)
    {
        // Control with a letter gives its place in the alphabet: Ctrl+A is 1 and Ctrl+Z is 26.
        if (vk >= 'A' && vk <= 'Z')
            return wchar_t(vk - 'A' + 1);
        switch (vk)
        {
        case VK_OEM_4: return 0x1B;
        case VK_OEM_5: return 0x1C;
        case VK_OEM_6: return 0x1D;
        case VK_RETURN: return 0x0A;
        case VK_BACK: return 0x7F;
        default: return 0;
        }
    }
    // Shift and Caps Lock cancel each other, so a capital needs exactly one of them; adding 32
    // gives the lower-case letter.
    if (vk >= 'A' && vk <= 'Z')
        return wchar_t((shift != caps) ? vk : vk + 32);
    // The digit picks the character at its own place in the string: Shift+1 takes index 1, '!',
    // and Shift+0 index 0, ')'.
    if (vk >= '0' && vk <= '9')
        return shift ? L")!@#$%^&*("[vk - '0'] : wchar_t(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return wchar_t('0' + vk - VK_NUMPAD0);
    switch (vk)
    {
    case VK_SPACE: return L' ';
    case VK_RETURN: return L'\r';
    case VK_BACK: return L'\b';
    case VK_TAB: return L'\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return L'*';
    case VK_ADD: return L'+';
    case VK_SUBTRACT: return L'-';
    case VK_DECIMAL: return L'.';
    case VK_DIVIDE: return L'/';
    case VK_OEM_1: return shift ? L':' : L';';
    case VK_OEM_PLUS: return shift ? L'+' : L'=';
    case VK_OEM_COMMA: return shift ? L'<' : L',';
    case VK_OEM_MINUS: return shift ? L'_' : L'-';
    case VK_OEM_PERIOD: return shift ? L'>' : L'.';
    case VK_OEM_2: return shift ? L'?' : L'/';
    case VK_OEM_3: return shift ? L'~' : L'`';
    case VK_OEM_4: return shift ? L'{' : L'[';
    case VK_OEM_5: return shift ? L'|' : L'\\';
    case VK_OEM_6: return shift ? L'}' : L']';
    case VK_OEM_7: return shift ? L'"' : L'\'';
    default: return 0;
    }
}

// The focus window, or the active one if nothing has the focus. Both are looked up, so a stale
// handle is not returned.
HWND KeyboardTargetLocked(State& s, const std::shared_ptr<ThreadQueue>& q)
{
    if (q->focus && FindLocked(s, q->focus))
        return q->focus;
    if (q->active && FindLocked(s, q->active))
        return q->active;
    return nullptr;
}

// The deepest visible window of this thread under a screen point.
HWND WindowAtLocked(State& s, DWORD threadId, POINT p)
{
    HWND found = nullptr;
    for (auto& [handle, w] : s.windows)
    {
        // Invisible windows are passed over, as are those being destroyed or belonging to another
        // thread.
        if (w.threadId != threadId || !w.visible || w.destroying)
            continue;
        RECT r = ScreenRectLocked(s, w);
        // Right and bottom are outside, so two windows that touch do not both claim the shared
        // edge.
        if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
            continue;
        // Children come after their parents (created later): the last hit is the deepest.
        if (!w.parent || (found && IsDescendantLocked(s, found, handle)) || !found)
            found = handle;
    }
    return found;
}

// The buttons and modifiers held now, as the MK_ bits of a mouse message. A button event updates
// the table first, so a press includes its own button.
WPARAM MouseKeysLocked(State& s)
{
    WPARAM keys = 0;
    if (s.keys[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
    if (s.keys[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
    if (s.keys[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
    if (s.keys[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
    if (s.keys[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
    return keys;
}

// Updates one key and, for a left or right modifier, the generic key as well. Codes outside the
// table are ignored.
void SetKeyLocked(State& s, int vk, bool down)
{
    if (vk < 0 || vk > 255)
        return;
    // The toggle flips on a real press only; the repeats of a held key find bit 0x80 set already.
    // One press of Caps Lock turns its bit on, the next turns it off.
    if (down && !(s.keys[vk] & 0x80))
        s.keys[vk] ^= 1;
    // Keeps the toggle bit and replaces the held bit.
    s.keys[vk] = BYTE((s.keys[vk] & 1) | (down ? 0x80 : 0));
    // The generic shift, control and alt keys are held while either side is.
    int generic = (vk == VK_LSHIFT || vk == VK_RSHIFT) ? VK_SHIFT
                  : (vk == VK_LCONTROL || vk == VK_RCONTROL) ? VK_CONTROL
                  : (vk == VK_LMENU || vk == VK_RMENU) ? VK_MENU : 0;
    if (generic)
    {
        const int left = generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        // With both shift keys down, releasing one leaves VK_SHIFT held, because the other side
        // still has its bit.
        const bool either = ((s.keys[left] | s.keys[left + 1]) & 0x80) != 0;
        s.keys[generic] = BYTE((s.keys[generic] & 1) | (either ? 0x80 : 0));
    }
}

// Key messages name the generic shift, control and alt keys; the side is in
// the scan code (shift) or the extended bit (control, alt). Backends may give
// either form: `vk` becomes the message's key and the side's key is returned.
int SideOfModifierKey(int& vk, int& scanCode, bool& extended)
{
    // The result is used for the key table, while the changed vk goes into the message.
    // VK_RCONTROL, for instance, returns itself, sets extended and leaves VK_CONTROL in vk.
    switch (vk)
    {
    case VK_LSHIFT:
    case VK_RSHIFT:
        // A scan code that was given is trusted; only a missing one is filled in, so that the
        // message still tells the two sides apart.
        if (!scanCode)
            scanCode = vk == VK_RSHIFT ? 0x36 : 0x2A;
        // Exchange hands back the side key and stores the generic one in its place.
        return std::exchange(vk, int(VK_SHIFT));
    case VK_SHIFT: return scanCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        extended = vk == VK_RCONTROL;
        return std::exchange(vk, int(VK_CONTROL));
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_LMENU:
    case VK_RMENU:
        extended = vk == VK_RMENU;
        return std::exchange(vk, int(VK_MENU));
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return vk;
    }
}

// Removes what the thread leaves behind. Its windows vanish without messages, since their
// procedures have no thread to run on any more.
QueueHolder::~QueueHolder()
{
    // Set before anything else, so that code running later on this thread does not reach for the
    // holder.
    t_QueueEnded = true;
    if (!queue)
        return;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    queue->alive = false;
    for (auto it = s.windows.begin(); it != s.windows.end();)
    {
        if (it->second.threadId == queue->threadId)
        {
            // Keeps the class count right, so the class can still be unregistered afterwards.
            if (ClassEntry* c = FindClassLocked(s, it->second.className.c_str()))
                --c->windows;
            if (s.foreground == it->first)
                s.foreground = nullptr;
            it = s.windows.erase(it);
        }
        else
            ++it;
    }
    // Senders still waiting are released with the default result 0; one without a timeout would
    // otherwise wait forever.
    for (auto& sent : queue->sent)
    {
        sent->done = true;
        if (sent->sender)
            sent->sender->wake.notify_all();
    }
    queue->sent.clear();
    // Thread ids are reused by the system, so a stale entry could be mistaken for a new thread's
    // queue.
    s.queues.erase(queue->threadId);
}
} // namespace

// ---------------------------------------------------------------------------
// Layer internals

bool IsDescendantOf(HWND ancestor, HWND window)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return IsDescendantLocked(s, ancestor, window);
}

// Returns a copy, so callers can go through it while windows come and go; check a handle before
// relying on it.
std::vector<HWND> GetChildWindows(HWND parent)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return ChildrenLocked(s, parent);
}

// Copies as much as fits and terminates it: with room for 5, "Button" becomes "Butt" and 4 is
// returned. For an unknown window the buffer is emptied as well.
int GetClassNameW(HWND window, LPWSTR out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    if (!w)
    {
        out[0] = 0;
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return 0;
    }
    // One place is reserved for the terminating zero; capacity is at least 1 here.
    size_t n = std::min<size_t>(w->className.size(), size_t(capacity - 1));
    std::wmemcpy(out, w->className.data(), n);
    out[n] = 0;
    return int(n);
}

// Puts the process id above a 24-bit serial number, so a handle names its process by itself.
// Process 0x4D2 with serial 5 gives 0x4D2000005, and shifting right by 24 gives 0x4D2 back.
HWND MakeWindowHandle(DWORD processId, uint32_t serial)
{
    return reinterpret_cast<HWND>((uintptr_t(processId) << 24) | (serial & 0xFFFFFFu));
}
DWORD ProcessOfWindow(HWND window) { return DWORD(uintptr_t(window) >> 24); }
bool IsWindowOfThisProcess(HWND window) { return ProcessOfWindow(window) == GetCurrentProcessId(); }

// Top-level windows of all threads of this process, without the desktop and those being destroyed.
// The order follows the handles.
std::vector<HWND> GetLocalTopLevelWindows()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    std::vector<HWND> out;
    for (auto& [handle, w] : s.windows)
        if (!(w.style & WS_CHILD) && w.threadId != 0 && !w.destroying)
            out.push_back(handle);
    return out;
}

// Hands out the text once and forgets it. A second translation of the same message gets an empty
// string.
std::wstring TakeBackendKeyText(DWORD token)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.keyTexts.find(token);
    if (it == s.keyTexts.end())
        return std::wstring();
    std::wstring text = it->second;
    s.keyTexts.erase(it);
    return text;
}

// Can be called from any thread: the event goes to the thread owning the target window, which
// turns it into messages later. An event for which no window is found is dropped.
void QueueSystemEvent(const SystemEvent& event)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    HWND target = event.window;
    // Without a window of its own, an event goes to the foreground window's thread, or else to
    // that of the first top-level window. The event itself keeps its null window, and delivery
    // picks the final target.
    if (!target)
        target = s.foreground;
    if (!target)
        for (auto& [handle, w] : s.windows)
            if (!w.parent && w.threadId != 0 && !w.destroying)
            {
                target = handle;
                break;
            }
    Window* w = target ? FindLocked(s, target) : nullptr;
    if (!w)
        return;
    std::shared_ptr<ThreadQueue> q = QueueOfThreadLocked(s, w->threadId);
    if (!q)
        return;
    q->events.push_back(event);
    q->wake.notify_all();
}

// Runs on the thread that receives the event, normally from FetchMessage. Input is posted as
// messages; window changes go through the public functions, which send theirs at once.
void DeliverSystemEvent(const SystemEvent& event)
{
    State& s = S();
    switch (event.kind)
    {
    case SystemEvent::kKey:
    case SystemEvent::kChar:
    {
        // Held through the whole case, so the key table and the posted message agree. Only posting
        // happens here; no procedure is called.
        std::lock_guard<std::mutex> lock(s.lock);
        std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
        HWND target = KeyboardTargetLocked(s, q);
        if (event.kind == SystemEvent::kChar)
        {
            // Text without a key skips TranslateMessage and arrives as WM_CHAR directly, with a
            // repeat count of 1.
            if (target)
                PostToQueueLocked(s, q, target, WM_CHAR, WPARAM(event.a), 1);
            return;
        }
        int vk = event.a;
        int scanCode = event.c;
        bool extended = event.d != 0;
        // May also change vk, scanCode and extended, so it has to run before they are used below.
        const int sideKey = SideOfModifierKey(vk, scanCode, extended);
        bool down = event.b != 0;
        // Read before the table is updated; afterwards the old state is lost and a repeat would
        // look like a first press.
        bool wasDown = sideKey >= 0 && sideKey < 256 && (s.keys[sideKey] & 0x80);
        SetKeyLocked(s, sideKey, down);
        // The key state is recorded even when no window can take the message, so GetKeyState stays
        // correct.
        if (!target)
            return;
        // Read after the update, so the press of Alt itself counts as Alt held, and its release
        // does not.
        bool alt = (s.keys[VK_MENU] & 0x80) != 0;
        bool control = (s.keys[VK_CONTROL] & 0x80) != 0;
        // Alt makes a system key unless Control is held too, the combination that types characters
        // on some layouts. Alt itself, F10 and keys without a focus window are system keys as
        // well.
        bool system = (alt && !control) || vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || vk == VK_F1 + 9 ||
                      q->focus == nullptr;
        UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        // Repeat count 1, the scan code from bit 16, then the extended, Alt, previously-down and
        // released bits at 24, 29, 30 and 31. A first press with scan code 0x1E gives 0x001E0001
        // and its release 0xC01E0001.
        LPARAM lParam = 1 | (LPARAM(scanCode & 0xFF) << 16) | (extended ? (1 << 24) : 0) | (alt ? (1 << 29) : 0) |
                        ((down ? wasDown : true) ? (1 << 30) : 0) | (down ? 0 : (LPARAM(1) << 31));
        DWORD token = 0;
        // The typed text is kept for presses only, and the message carries its token.
        if (!event.text.empty() && down)
        {
            token = s.nextToken++;
            if (s.nextToken == 0)
                s.nextToken = 1;
            if (s.keyTexts.size() > 256) // never translated: keep the table bounded
                s.keyTexts.erase(s.keyTexts.begin());
            s.keyTexts[token] = event.text;
        }
        // Cutting lParam to 32 unsigned bits keeps a release, with bit 31 set, from reaching the
        // procedure sign-extended.
        PostToQueueLocked(s, q, target, message, WPARAM(vk), LPARAM(uint32_t(lParam)), token);
        return;
    }
    case SystemEvent::kRawMouse:
        DeliverRawMouseInput(event.a, event.b, 0, 0);
        return;
    case SystemEvent::kMouseMove:
    case SystemEvent::kMouseButton:
    case SystemEvent::kMouseWheel:
    {
        // What the mouse device reports besides the messages, once the lock is released.
        struct RawReport
        {
            bool due = false;
            LONG dx = 0, dy = 0;
            USHORT flags = 0, data = 0;
            ~RawReport()
            {
                if (due)
                    DeliverRawMouseInput(dx, dy, flags, data);
            }
        } raw;
        // A wheel turn is reported as raw input too, whether or not a window takes the message.
        // The delta is signed and kept in 16 bits.
        if (event.kind == SystemEvent::kMouseWheel)
        {
            raw.due = true;
            raw.flags = event.b ? RI_MOUSE_HWHEEL : RI_MOUSE_WHEEL;
            raw.data = USHORT(short(event.a));
        }
        // Taken after raw was declared, and therefore released before raw's destructor runs. The
        // raw report needs that order, as it is made outside the lock.
        std::lock_guard<std::mutex> lock(s.lock);
        std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
        if (event.kind == SystemEvent::kMouseMove)
        {
            LONG x = event.a, y = event.b;
            if (event.c)
            {
                // Measured from the last position and before clipping, so pushing against the clip
                // edge still reports motion. From (10, 10) to (15, 8) gives dx 5 and dy -2.
                raw.due = x != s.cursor.x || y != s.cursor.y;
                raw.dx = x - s.cursor.x;
                raw.dy = y - s.cursor.y;
            }
            if (s.clipped)
            {
                x = std::clamp<LONG>(x, s.clip.left, s.clip.right - 1);
                y = std::clamp<LONG>(y, s.clip.top, s.clip.bottom - 1);
            }
            s.cursor = {x, y};
        }
        UINT message = WM_MOUSEMOVE;
        WPARAM wParam = 0;
        if (event.kind == SystemEvent::kMouseButton)
        {
            static const UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDOWN};
            static const UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP, WM_XBUTTONUP};
            static const int kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, 0x05, 0x06};
            // Button numbers out of range are pulled to the nearest valid one, which keeps the
            // table lookups in bounds.
            int button = std::clamp(event.a, 0, 4);
            SetKeyLocked(s, kVk[button], event.b != 0);
            message = event.b ? kDown[button] : kUp[button];
            // The two extra buttons share one message and are told apart by the high word: button
            // 3 gives 1 and button 4 gives 2.
            if (button >= 3)
                wParam = WPARAM(button - 2) << 16;
        }
        else if (event.kind == SystemEvent::kMouseWheel)
        {
            message = event.b ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
            // The delta passes through 16 bits, so scrolling back by 120 puts 0xFF88 in the high
            // word and leaves the low word for the key bits.
            wParam = WPARAM(WORD(short(event.a))) << 16;
        }
        wParam |= MouseKeysLocked(s);
        // Captured input goes to the capturing window wherever the cursor is; otherwise the
        // event's own window or the one under the cursor gets it. The wheel follows the keyboard
        // focus instead.
        HWND target = q->capture ? q->capture : (event.window ? event.window : WindowAtLocked(s, q->threadId, s.cursor));
        if (event.kind == SystemEvent::kMouseWheel)
            target = KeyboardTargetLocked(s, q);
        Window* w = target ? FindLocked(s, target) : nullptr;
        if (!w)
            return;
        LPARAM lParam;
        // Wheel messages carry screen coordinates; the other mouse messages are relative to the
        // target's client area and can be negative during capture.
        if (event.kind == SystemEvent::kMouseWheel)
            lParam = MAKELPARAM(s.cursor.x, s.cursor.y);
        else
        {
            POINT o = ClientOriginLocked(s, *w);
            lParam = MAKELPARAM(s.cursor.x - o.x, s.cursor.y - o.y);
        }
        PostToQueueLocked(s, q, target, message, wParam, lParam);
        return;
    }
    case SystemEvent::kAppFocus:
        if (event.a)
        {
            HWND window = event.window;
            if (!window)
            {
                std::lock_guard<std::mutex> lock(s.lock);
                // No window was named, so the one that was active before the application lost the
                // foreground comes back.
                window = CurrentQueueLocked(s)->lastActive;
            }
            if (window && IsWindow(window))
                ActivateInternal(TopLevelOf(window));
        }
        else
            DeactivateApplication();
        return;
    case SystemEvent::kClose:
        // Goes in as a system command, so the window's procedure can refuse it; by default it
        // leads to WM_CLOSE and then to DestroyWindow.
        if (event.window)
            SendLocal(event.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    case SystemEvent::kResize:
    {
        if (!event.window)
            return;
        // The event gives the client size while SetWindowPos wants the outer one, so the frame is
        // added. For WS_OVERLAPPEDWINDOW, 800 by 600 becomes 816 by 639.
        RECT r = {0, 0, event.a, event.b};
        AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrW(event.window, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrW(event.window, GWL_EXSTYLE)));
        SetWindowPos(event.window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    case SystemEvent::kMove:
        if (event.window)
            SetWindowPos(event.window, nullptr, event.a, event.b, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    case SystemEvent::kMinimize:
        if (event.window)
            ShowWindow(event.window, SW_MINIMIZE);
        return;
    case SystemEvent::kRestore:
        if (event.window)
            ShowWindow(event.window, SW_RESTORE);
        return;
    case SystemEvent::kShow:
        if (event.window)
            ShowWindow(event.window, event.a);
        return;
    case SystemEvent::kDisplayChange:
        // The colour depth goes in wParam and the new width and height are packed into lParam.
        if (event.window)
            SendLocal(event.window, WM_DISPLAYCHANGE, WPARAM(event.c), MAKELPARAM(event.a, event.b));
        return;
    case SystemEvent::kImeComposition:
    case SystemEvent::kImeResult:
    case SystemEvent::kImeConversion:
        DeliverImeEvent(event);
        return;
    case SystemEvent::kDeviceChange:
        if (!event.window)
            return;
        // The general notice goes to the window in any case; the detailed one below follows only
        // for windows that registered for it.
        PostMessageW(event.window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        // A device interface with its path: its record, to windows that
        // asked for device-interface notifications, valid during the call.
        if (!event.text.empty() && HasDeviceNotification(event.window))
        {
            // Sized for the structure plus the path. The name element that is part of the
            // structure provides room for the terminating zero.
            std::vector<unsigned char> record(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) +
                                              event.text.size() * sizeof(WCHAR));
            auto* device = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(record.data());
            device->dbcc_size = DWORD(record.size());
            device->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            HidD_GetHidGuid(&device->dbcc_classguid);
            std::copy(event.text.begin(), event.text.end(), device->dbcc_name);
            device->dbcc_name[event.text.size()] = 0;
            // Sent and not posted, because the record is freed as soon as this block ends.
            SendLocal(event.window, WM_DEVICECHANGE, event.a ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                      LPARAM(record.data()));
        }
        return;
    }
}

// Takes the lock, so code that already holds it must use TopLevelOfLocked.
HWND TopLevelOf(HWND window)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return TopLevelOfLocked(s, window);
}

// ---------------------------------------------------------------------------
// Last error, processes, clock

DWORD GetLastError() { return t_LastError; }
void SetLastError(DWORD code) { t_LastError = code; }
// The kernel's thread id, unique across the system while the thread lives; the queue table uses it
// as its key.
DWORD GetCurrentThreadId() { return DWORD(syscall(SYS_gettid)); }
DWORD GetCurrentProcessId() { return DWORD(getpid()); }
void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Follows the manual clock when that is on, so tests see one consistent time in messages, timers
// and here.
DWORD GetTickCount()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return NowLocked(s);
}

// ---------------------------------------------------------------------------
// Classes

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    // The structure size must match exactly, and the name must be a real, non-empty string; an
    // atom cannot name a new class.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName) || !*windowClass->lpszClassName)
    {
        t_LastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    // Names are compared without regard to case, so "Edit" and "EDIT" are the same class.
    if (FindClassLocked(s, windowClass->lpszClassName))
    {
        t_LastError = ERROR_CLASS_ALREADY_EXISTS;
        return 0;
    }
    ClassEntry entry;
    entry.name = windowClass->lpszClassName;
    entry.info = *windowClass;
    // A menu given as a number stays as it is; a string is copied, since the caller may free it
    // after the call.
    if (windowClass->lpszMenuName && !IS_INTRESOURCE(windowClass->lpszMenuName))
        entry.menuName = windowClass->lpszMenuName;
    entry.atom = s.nextAtom++;
    s.classes.push_back(entry);
    // The pointers are set on the stored element and not on the local one, whose strings die with
    // this function.
    ClassEntry& stored = s.classes.back();
    stored.info.lpszClassName = stored.name.c_str();
    if (!stored.menuName.empty())
        stored.info.lpszMenuName = stored.menuName.c_str();
    return stored.atom;
}

// Finds the class by name or atom. The instance plays no part, as classes are kept for the whole
// process.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it)
    {
        bool match = IS_INTRESOURCE(className) ? it->atom == ATOM(uintptr_t(className)) : SameName(it->name, className);
        if (!match)
            continue;
        // Existing windows still refer to the class, so it stays until the last of them is gone.
        if (it->windows > 0)
        {
            t_LastError = ERROR_CLASS_HAS_WINDOWS;
            return FALSE;
        }
        s.classes.erase(it);
        return TRUE;
    }
    t_LastError = ERROR_CLASS_DOES_NOT_EXIST;
    return FALSE;
}

// The copy's string pointers lead into the registered entry, so they must not be used once the
// class is unregistered.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out)
{
    RegisterBuiltinControlClasses();
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    ClassEntry* entry = FindClassLocked(s, className);
    if (!entry)
    {
        t_LastError = ERROR_CLASS_DOES_NOT_EXIST;
        return FALSE;
    }
    *out = entry->info;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Windows

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    // Creation goes in steps: record the window under the lock, send the creation messages without
    // it, tell the backend and the session, and show the window last. Either creation message can
    // end it by failing.
    RegisterBuiltinControlClasses();
    State& s = S();
    HWND handle;
    bool child = (style & WS_CHILD) != 0;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        // Called for its side effect: the thread gets a queue, without which other threads could
        // not reach the new window.
        CurrentQueueLocked(s);
        ClassEntry* entry = FindClassLocked(s, className);
        if (!entry)
        {
            t_LastError = ERROR_CANNOT_FIND_WND_CLASS;
            return nullptr;
        }
        // A child lives in its parent's coordinates and cannot do without one.
        if (child && !parent)
        {
            t_LastError = ERROR_TLW_WITH_WSCHILD;
            return nullptr;
        }
        // A message-only parent becomes no parent, which leaves an ordinary top-level window.
        if (parent == HWND_MESSAGE)
            parent = nullptr;
        if (parent && !FindLocked(s, parent))
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return nullptr;
        }
        Window w;
        // The serial grows with each window, so handles sort by age; WindowAtLocked relies on
        // that.
        handle = MakeWindowHandle(GetCurrentProcessId(), s.nextSerial++);
        w.handle = handle;
        w.windowClass = &entry->info;
        w.className = entry->name;
        w.procedure = entry->info.lpfnWndProc;
        w.instance = instance;
        w.threadId = GetCurrentThreadId();
        // The same argument is a parent for a child window and an owner for a top-level one.
        w.parent = child ? parent : nullptr;
        w.owner = child ? nullptr : parent;
        // Visibility is held back until ShowWindow has sent its messages; a procedure that looks
        // during WM_CREATE finds the window hidden.
        w.style = style & ~WS_VISIBLE;
        w.exStyle = exStyle;
        w.text = windowName && !IS_INTRESOURCE(windowName) ? windowName : L"";
        // For a child the menu argument is really its control id, which GetDlgItem looks for.
        w.id = child ? LONG_PTR(menu) : 0;
        w.cursor = entry->info.hCursor;
        // A default x makes y a default as well, whatever the caller passed for it; the same holds
        // for width and height below.
        if (x == CW_USEDEFAULT)
            x = y = 40;
        if (width == CW_USEDEFAULT)
        {
            width = 640;
            height = 480;
        }
        w.rect = {x, y, x + width, y + height};
        w.restoreRect = w.rect;
        // Counted from the moment the window is recorded. A creation that fails goes through
        // DestroyWindow, which takes the count back.
        ++entry->windows;
        s.windows[handle] = w;
    }
    // The style here is the one the caller asked for, WS_VISIBLE included, unlike the stored one.
    CREATESTRUCTW create = {parameter, instance, menu, parent, height, width, y, x, LONG(style), windowName,
                            className, exStyle};
    if (!child)
    {
        MINMAXINFO info = {};
        info.ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        info.ptMaxTrackSize = info.ptMaxSize;
        SendLocal(handle, WM_GETMINMAXINFO, 0, LPARAM(&info));
    }
    // Zero refuses the window. DefWindowProcW answers TRUE, so a procedure that passes the message
    // on goes ahead.
    if (!SendLocal(handle, WM_NCCREATE, 0, LPARAM(&create)))
    {
        // The error is set after this call, because destroying the window may change the last
        // error.
        DestroyWindow(handle);
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return nullptr;
    }
    // Here -1 and not zero is the refusal, so procedures that return 0 for handled messages
    // succeed.
    if (SendLocal(handle, WM_CREATE, 0, LPARAM(&create)) == -1)
    {
        DestroyWindow(handle);
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return nullptr;
    }
    if (!IsWindow(handle)) // destroyed by its own procedure
        return nullptr;
    {
        WindowFacts facts;
        {
            // Looked up again under the lock; the pointer from creation is no longer valid to use.
            std::lock_guard<std::mutex> lock(s.lock);
            facts = FactsLocked(s, *FindLocked(s, handle));
        }
        GetWindowBackend().WindowCreated(handle, facts);
    }
    // Other processes look for top-level windows, so children are not announced to the session.
    if (!child)
        SessionWindowCreated(handle);
    if (style & WS_VISIBLE)
    {
        if (style & WS_MAXIMIZE)
            ShowWindow(handle, SW_SHOWMAXIMIZED);
        else if (style & WS_MINIMIZE)
            ShowWindow(handle, SW_SHOWMINIMIZED);
        else
            ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

namespace
{
// Destroys a window and everything below it. Parents hear WM_DESTROY before their children, and
// WM_NCDESTROY after them, so a parent can still reach its children in the first and is alone in
// the second.
void DestroyTree(HWND window)
{
    SendLocal(window, WM_DESTROY);
    std::vector<HWND> children;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        children = ChildrenLocked(s, window);
        // Marked before the recursion, so a procedure that destroys a child itself while handling
        // a message does not start a second destruction.
        for (HWND c : children)
            if (Window* w = FindLocked(s, c))
                w->destroying = true;
    }
    for (HWND c : children)
        DestroyTree(c);
    // The last message the window receives; its record is removed right after.
    SendLocal(window, WM_NCDESTROY);
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        // A fresh lookup, because procedures have run since the last one.
        Window* w = FindLocked(s, window);
        if (!w)
            return;
        if (ClassEntry* c = FindClassLocked(s, w->className.c_str()))
            --c->windows;
        if (std::shared_ptr<ThreadQueue> q = QueueOfThreadLocked(s, w->threadId))
        {
            // Timers and the focus, activation and capture entries would otherwise name a window
            // that no longer exists.
            q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                           [&](const TimerEntry& t) { return t.window == window; }),
                            q->timers.end());
            if (q->focus == window)
                q->focus = nullptr;
            if (q->active == window)
                q->active = nullptr;
            if (q->lastActive == window)
                q->lastActive = nullptr;
            if (q->capture == window)
                q->capture = nullptr;
        }
        if (s.foreground == window)
            s.foreground = nullptr;
        s.windows.erase(window);
    }
    // Called without the lock, after the record is gone; only the handle is left to pass on.
    GetWindowBackend().WindowDestroyed(window);
}
} // namespace

// Only the owning thread may destroy a window. Owned windows go first, then focus and activation
// are given up while the windows can still hear about it, and last comes the tree itself.
BOOL DestroyWindow(HWND window)
{
    State& s = S();
    std::vector<HWND> owned;
    bool wasActive = false;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w || w->threadId == 0)
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return FALSE;
        }
        if (w->threadId != GetCurrentThreadId())
        {
            t_LastError = ERROR_ACCESS_DENIED;
            return FALSE;
        }
        // Destruction is already running, for instance when a procedure calls this from
        // WM_DESTROY; reporting success ends the recursion.
        if (w->destroying)
            return TRUE;
        w->destroying = true;
        // Collected first and destroyed after the lock is released, because each destruction
        // changes the table being walked.
        for (auto& [handle, other] : s.windows)
            if (other.owner == window && !other.destroying)
                owned.push_back(handle);
        std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
        wasActive = q->active == window;
    }
    for (HWND o : owned)
        DestroyWindow(o);
    // The focus may be in the window or in any child of it; WM_KILLFOCUS must go out before they
    // disappear.
    HWND focus = GetFocus();
    if (focus && IsDescendantOf(window, focus))
        SetFocusInternal(nullptr);
    if (wasActive)
        ActivateInternal(nullptr);
    DestroyTree(window);
    return TRUE;
}

// For another process's window the session is asked, and both the query and its answer must be
// positive. A window being destroyed still counts as existing until its record is erased.
BOOL IsWindow(HWND window)
{
    if (!window)
        return FALSE;
    if (!IsWindowOfThisProcess(window))
    {
        LRESULT result = 0;
        return SessionWindowQuery(window, kSessionIsWindow, 0, &result) && result;
    }
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return FindLocked(s, window) != nullptr;
}

// Visible means that the window and its whole chain of parents are shown; a shown child of a
// hidden parent is not visible. The desktop always is.
BOOL IsWindowVisible(HWND window)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    if (w && w->threadId == 0)
        return TRUE;
    while (w)
    {
        if (!w->visible)
            return FALSE;
        if (!w->parent)
            return TRUE;
        w = FindLocked(s, w->parent);
    }
    return FALSE;
}

// Windows of other processes are asked through the session, own ones read from the table.
BOOL IsIconic(HWND window)
{
    if (window && !IsWindowOfThisProcess(window))
    {
        LRESULT result = 0;
        return SessionWindowQuery(window, kSessionIsIconic, 0, &result) && result;
    }
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    return w && w->minimized;
}

BOOL IsZoomed(HWND window)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    return w && w->maximized;
}

BOOL IsWindowEnabled(HWND window)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    return w && !(w->style & WS_DISABLED);
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND window, BOOL enable)
{
    bool wasDisabled;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w)
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // Nothing changed: a disabled window disabled again, or an enabled one enabled. Without this
    // test WM_ENABLE would be repeated.
    if (wasDisabled == !enable)
        return wasDisabled;
    SendLocal(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Returns whether the window was visible before, not success. Messages are sent between the steps
// with the lock released, so the window is looked up again each time and may be gone by then.
BOOL ShowWindow(HWND window, int command)
{
    if (window && !IsWindowOfThisProcess(window))
    {
        LRESULT result = 0;
        return SessionWindowQuery(window, kSessionShowWindow, command, &result) && result;
    }
    State& s = S();
    bool wasVisible, wasMinimized, wasMaximized, sizeSent, child;
    DWORD threadId;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w || w->threadId == 0)
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return FALSE;
        }
        // The state before the change, kept for the return value and to decide which messages are
        // due.
        wasVisible = w->visible;
        wasMinimized = w->minimized;
        wasMaximized = w->maximized;
        sizeSent = w->sizeSent;
        child = (w->style & WS_CHILD) != 0;
        threadId = w->threadId;
    }
    if (threadId != GetCurrentThreadId())
    {
        // Another thread's window: its own thread applies the change when it
        // next looks at its queue (as ShowWindowAsync).
        SystemEvent event;
        event.kind = SystemEvent::kShow;
        event.window = window;
        event.a = command;
        QueueSystemEvent(event);
        return wasVisible;
    }
    // A child window cannot be the active window, so showing one activates nothing.
    bool activate = !child;
    switch (command)
    {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        // The procedure is told before the state changes.
        SendLocal(window, WM_SHOWWINDOW, FALSE, 0);
        {
            std::lock_guard<std::mutex> lock(s.lock);
            if (Window* w = FindLocked(s, window))
            {
                w->visible = false;
                w->style &= ~WS_VISIBLE;
            }
        }
        // A hidden window must not stay active; no other window is chosen in its place.
        if (GetActiveWindow() == window)
            ActivateInternal(nullptr);
        NotifyBackendChanged(window);
        return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    {
        if (!wasVisible)
            SendLocal(window, WM_SHOWWINDOW, TRUE, 0);
        {
            std::lock_guard<std::mutex> lock(s.lock);
            if (Window* w = FindLocked(s, window))
            {
                // Saved only from the normal state. A maximised window that is minimised keeps the
                // rectangle from before it was maximised.
                if (!w->minimized && !w->maximized)
                    w->restoreRect = w->rect;
                w->visible = true;
                w->minimized = true;
                w->maximized = false;
                w->style = (w->style & ~WS_MAXIMIZE) | WS_VISIBLE | WS_MINIMIZE;
                // Counts as the first size report, so showing the window later does not send one
                // without need.
                w->sizeSent = true;
            }
        }
        if (!wasMinimized)
            SendLocal(window, WM_SIZE, SIZE_MINIMIZED, 0);
        // The three commands differ here: SW_MINIMIZE gives up activation, SW_SHOWMINIMIZED
        // activates the window, and SW_SHOWMINNOACTIVE leaves activation alone.
        if (command == SW_MINIMIZE && GetActiveWindow() == window)
            ActivateInternal(nullptr);
        else if (command == SW_SHOWMINIMIZED && activate)
            ActivateInternal(window);
        NotifyBackendChanged(window);
        return wasVisible;
    }
    case SW_MAXIMIZE:
    {
        if (!wasVisible)
            SendLocal(window, WM_SHOWWINDOW, TRUE, 0);
        RECT client;
        {
            std::lock_guard<std::mutex> lock(s.lock);
            Window* w = FindLocked(s, window);
            if (!w)
                return FALSE;
            if (!w->minimized && !w->maximized)
                w->restoreRect = w->rect;
            w->visible = true;
            w->minimized = false;
            w->maximized = true;
            w->style = (w->style & ~WS_MINIMIZE) | WS_VISIBLE | WS_MAXIMIZE;
            w->sizeSent = true;
        }
        // Asked for between the two locked blocks, as GetSystemMetrics is called without the lock.
        RECT desktop = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        {
            std::lock_guard<std::mutex> lock(s.lock);
            if (Window* w = FindLocked(s, window))
            {
                // The frame is pushed off the screen so the client area spans its full width. On
                // 1920 by 1080 with border 8 the window is (-8, -8) to (1928, 1088) and the client
                // area, less the caption, is 1920 by 1057.
                int border = BorderOf(w->style, w->exStyle);
                w->rect = {desktop.left - border, desktop.top - border, desktop.right + border, desktop.bottom + border};
                client = ClientInWindow(*w);
            }
        }
        SendLocal(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
        if (activate)
            ActivateInternal(window);
        NotifyBackendChanged(window);
        return wasVisible;
    }
    default: // SW_SHOW, SW_SHOWNORMAL, SW_SHOWNA, SW_SHOWNOACTIVATE, SW_RESTORE, SW_SHOWDEFAULT
    {
        // The plain show commands leave a minimised or maximised window in that state; these three
        // bring it back to normal.
        bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT;
        if (!wasVisible)
            SendLocal(window, WM_SHOWWINDOW, TRUE, 0);
        {
            std::lock_guard<std::mutex> lock(s.lock);
            if (Window* w = FindLocked(s, window))
            {
                w->visible = true;
                w->style |= WS_VISIBLE;
                if (restore && (w->minimized || w->maximized))
                {
                    w->rect = w->restoreRect;
                    w->minimized = w->maximized = false;
                    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                }
            }
        }
        // A size report is due on the first show and after a real restore; showing a window that
        // is already up sends nothing.
        if (!sizeSent || (restore && (wasMinimized || wasMaximized)))
            SendSizeAndMove(window);
        // These two commands show the window without taking the activation from another.
        if (command == SW_SHOWNA || command == SW_SHOWNOACTIVATE)
            activate = false;
        if (activate)
            ActivateInternal(window);
        NotifyBackendChanged(window);
        return wasVisible;
    }
    }
}

// No paint messages are generated here, so the answer is merely whether the window exists.
BOOL UpdateWindow(HWND window) { return IsWindow(window); }

// Works out the new rectangle under the lock, then sends WM_SIZE and WM_MOVE for what really
// changed. Coordinates are relative to the parent's client area for a child.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    State& s = S();
    bool moved = false, sized = false;
    RECT client = {};
    POINT origin = {};
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w || w->threadId == 0)
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return FALSE;
        }
        // Moving comes first, so the size below is applied from the new corner.
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE) && (x != r.left || y != r.top))
        {
            int wdt = r.right - r.left, hgt = r.bottom - r.top;
            r = {x, y, x + wdt, y + hgt};
            moved = true;
        }
        if (!(flags & SWP_NOSIZE) && (width != r.right - r.left || height != r.bottom - r.top))
        {
            // Negative sizes become zero, which keeps right and bottom from falling before left
            // and top.
            r.right = r.left + std::max(0, width);
            r.bottom = r.top + std::max(0, height);
            sized = true;
        }
        // The stacking order itself is not stored; just the topmost style bit is kept.
        if (!(flags & SWP_NOZORDER))
        {
            if (insertAfter == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            else if (insertAfter == HWND_NOTOPMOST)
                w->exStyle &= ~WS_EX_TOPMOST;
        }
        w->rect = r;
        // The position to restore follows only normal windows; otherwise a restore would return to
        // the maximised rectangle.
        if (!w->minimized && !w->maximized)
            w->restoreRect = r;
        client = ClientInWindow(*w);
        origin = ClientOriginLocked(s, *w);
        // WM_MOVE reports a child's position relative to its parent's client area, so the parent's
        // origin is taken off again.
        if (w->parent)
            if (Window* p = FindLocked(s, w->parent))
            {
                POINT po = ClientOriginLocked(s, *p);
                origin.x -= po.x;
                origin.y -= po.y;
            }
    }
    if (sized)
        SendLocal(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    if (moved)
        SendLocal(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    // Showing comes after the size messages, and SWP_NOACTIVATE picks the command that does not
    // activate.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    if (moved || sized)
        NotifyBackendChanged(window);
    return TRUE;
}

// No repainting happens here; the repaint argument has no effect.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives the outer rectangle in screen coordinates, for children too.
BOOL GetWindowRect(HWND window, RECT* out)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    if (!w || !out)
    {
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return FALSE;
    }
    *out = ScreenRectLocked(s, *w);
    return TRUE;
}

// The result starts at (0, 0), so right and bottom are the width and height.
BOOL GetClientRect(HWND window, RECT* out)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    if (!w || !out)
    {
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return FALSE;
    }
    // A minimised window keeps its old rectangle, so the empty client area has to be reported
    // separately.
    if (w->minimized)
    {
        *out = {0, 0, 0, 0};
        return TRUE;
    }
    RECT c = ClientInWindow(*w);
    *out = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

// Adds the client origin; ScreenToClient subtracts the same value, so the two undo each other as
// long as the window does not move.
BOOL ClientToScreen(HWND window, POINT* point)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    if (!w || !point)
        return FALSE;
    POINT o = ClientOriginLocked(s, *w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    if (!w || !point)
        return FALSE;
    POINT o = ClientOriginLocked(s, *w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// The inverse of ClientInWindow: it grows a client rectangle by the same border and caption. {0,
// 0, 624, 441} with WS_OVERLAPPEDWINDOW becomes {-8, -31, 632, 449}, which is 640 by 480. A menu
// adds 20 at the top.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    int border = BorderOf(style, exStyle);
    rect->left -= border;
    rect->right += border;
    rect->top -= border + CaptionOf(style) + (menu ? 20 : 0);
    rect->bottom += border;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// A child gives its parent and a popup its owner; other top-level windows give null even if they
// have an owner.
HWND GetParent(HWND window)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    if (!w)
    {
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return nullptr;
    }
    if (w->style & WS_CHILD)
        return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND window, HWND parent)
{
    State& s = S();
    HWND old;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        // Refuses a parent that is the window itself or lies below it; such a loop would make the
        // walks up the parent chain run forever.
        if (!w || (parent && !FindLocked(s, parent)) || (parent && IsDescendantLocked(s, window, parent)))
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return nullptr;
        }
        old = w->parent;
        if (!old)
            old = GetDesktopWindow();
        w->parent = parent;
        if (parent)
            w->style |= WS_CHILD;
        else
            w->style &= ~WS_CHILD;
    }
    NotifyBackendChanged(window);
    return old;
}

// Creates the desktop's entry at first use and refreshes its size on each call. Thread 0 and
// serial 0 mark it as not being a real window.
HWND GetDesktopWindow()
{
    State& s = S();
    HWND handle = MakeWindowHandle(GetCurrentProcessId(), 0);
    std::lock_guard<std::mutex> lock(s.lock);
    Window& w = s.windows[handle];
    w.handle = handle;
    w.className = L"#32769";
    w.threadId = 0;
    w.visible = true;
    w.style = WS_VISIBLE | WS_CLIPCHILDREN;
    int width = 0, height = 0;
    GetDesktopSize(&width, &height);
    w.rect = {0, 0, width, height};
    return handle;
}

// Looks among the direct children only; controls nested deeper are not found. If two share an id,
// the one with the lower handle is returned.
HWND GetDlgItem(HWND dialog, int id)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    for (auto& [handle, w] : s.windows)
        if (w.parent == dialog && w.id == id && !w.destroying)
            return handle;
    t_LastError = ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    return w ? int(w->id) : 0;
}

// Goes through WM_SETTEXT, so a control can react to its new text; the default procedure just
// stores it. The backend is told afterwards and reads the stored text.
BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    if (!IsWindow(window))
    {
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return FALSE;
    }
    BOOL ok = BOOL(SendLocal(window, WM_SETTEXT, 0, LPARAM(text ? text : L"")));
    NotifyBackendChanged(window);
    return ok;
}

// Converts the text and goes on with the wide version; the temporary lives until the call returns.
BOOL SetWindowTextA(HWND window, LPCSTR text) { return SetWindowTextW(window, LayerWiden(text ? text : "").c_str()); }

int GetWindowTextW(HWND window, LPWSTR out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    DWORD threadId = 0;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w)
        {
            out[0] = 0;
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        threadId = w->threadId;
        // For a window of another thread the stored text is read directly. No message is sent, so
        // a busy thread cannot block the caller; a procedure that answers WM_GETTEXT itself is not
        // asked.
        if (threadId != GetCurrentThreadId())
        {
            size_t n = std::min<size_t>(w->text.size(), size_t(capacity - 1));
            std::wmemcpy(out, w->text.data(), n);
            out[n] = 0;
            return int(n);
        }
    }
    return int(SendLocal(window, WM_GETTEXT, WPARAM(capacity), LPARAM(out)));
}

// Follows the same split as GetWindowTextW: a message for the own thread's windows, the stored
// text for others.
int GetWindowTextLengthW(HWND window)
{
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w)
            return 0;
        if (w->threadId != GetCurrentThreadId())
            return int(w->text.size());
    }
    return int(SendLocal(window, WM_GETTEXTLENGTH));
}

// Returns the previous value, which a caller replacing the procedure needs to pass messages on to
// the old one.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    State& s = S();
    bool styleChanged = false;
    LONG_PTR old = 0;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w)
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        switch (index)
        {
        case GWLP_USERDATA: old = w->userData; w->userData = value; break;
        // Takes effect with the next message, since CallProcedure reads the procedure anew each
        // time.
        case GWLP_WNDPROC: old = LONG_PTR(w->procedure); w->procedure = reinterpret_cast<WNDPROC>(value); break;
        case GWLP_ID: old = w->id; w->id = value; break;
        case GWLP_HINSTANCE: old = LONG_PTR(w->instance); w->instance = reinterpret_cast<HINSTANCE>(value); break;
        case GWLP_HWNDPARENT: old = LONG_PTR(w->owner); w->owner = reinterpret_cast<HWND>(value); break;
        case GWL_STYLE: old = w->style; w->style = DWORD(value); styleChanged = true; break;
        case GWL_EXSTYLE: old = w->exStyle; w->exStyle = DWORD(value); break;
        case DWLP_MSGRESULT:
        case DWLP_DLGPROC:
        // The indices 0, 8 and 16 select the slots 0, 1 and 2; other values do not reach this
        // case.
        case DWLP_USER: old = w->dialogFields[index / 8]; w->dialogFields[index / 8] = value; break;
        default: t_LastError = ERROR_INVALID_INDEX; return 0;
        }
    }
    // Of these fields only the style is among the facts a backend mirrors. It is told after the
    // lock is released.
    if (styleChanged)
        NotifyBackendChanged(window);
    // Zero is a valid old value, so the cleared error lets the caller tell success from failure.
    t_LastError = 0;
    return old;
}

// Style values are unsigned 32-bit numbers and come back without sign extension.
LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    if (!w)
    {
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return 0;
    }
    switch (index)
    {
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return LONG_PTR(w->procedure);
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return LONG_PTR(w->instance);
    case GWLP_HWNDPARENT: return LONG_PTR(w->owner);
    case GWL_STYLE: return LONG_PTR(w->style);
    case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
    case DWLP_MSGRESULT:
    case DWLP_DLGPROC:
    case DWLP_USER: return w->dialogFields[index / 8];
    default: t_LastError = ERROR_INVALID_INDEX; return 0;
    }
}

// The value passes through 32 bits, so this pair suits styles and ids, not pointers.
LONG SetWindowLongA(HWND window, int index, LONG value) { return LONG(SetWindowLongPtrW(window, index, value)); }
LONG GetWindowLongA(HWND window, int index) { return LONG(GetWindowLongPtrW(window, index)); }

// The process id comes from the handle alone, so it is given for other processes' windows too; the
// thread id is 0 for those.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    if (processId)
        *processId = ProcessOfWindow(window);
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    return w ? w->threadId : 0;
}

// Finds a top-level window of this process. A null argument matches everything; the class name
// ignores case, while the title must match exactly.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    for (auto& [handle, w] : s.windows)
    {
        if (w.parent || w.threadId == 0 || w.destroying)
            continue;
        if (className && !SameName(w.className, className))
            continue;
        if (windowName && w.text != windowName)
            continue;
        return handle;
    }
    return nullptr;
}

// Both lists are copied before their walk, and no lock is held during the callback, so it may
// create and destroy windows. Windows of this process come first.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM parameter)
{
    if (!callback)
        return FALSE;
    for (HWND window : GetLocalTopLevelWindows())
        if (!callback(window, parameter))
            return TRUE;
    for (HWND window : SessionRemoteTopLevelWindows())
        if (!callback(window, parameter))
            return TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Messages

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The default behaviour that procedures fall back on. Each case takes the lock only around its
    // table access, because several of them send further messages.
    State& s = S();
    switch (message)
    {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The mask removes the low four bits, which the system uses for itself.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
        {
            bool noClose;
            {
                std::lock_guard<std::mutex> lock(s.lock);
                Window* w = FindLocked(s, window);
                // A class with CS_NOCLOSE swallows the command, so neither the close button nor
                // Alt+F4 reaches WM_CLOSE.
                noClose = w && w->windowClass && (w->windowClass->style & CS_NOCLOSE);
            }
            if (!noClose)
                SendLocal(window, WM_CLOSE);
            return 0;
        }
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        default: return 0;
        }
    case WM_SYSKEYDOWN:
        // Bit 29 says Alt was held, which separates this from an F4 that is a system key only
        // because nothing had the focus. The command goes to the top-level window even if a child
        // has the focus.
        if (wParam == VK_F1 + 3 && (lParam & (1 << 29))) // Alt+F4
            SendLocal(TopLevelOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETTEXT:
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w)
            return FALSE;
        // The text is copied, so the sender's buffer need not outlive the call; null clears it.
        const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
        w->text = text ? text : L"";
        return TRUE;
    }
    case WM_GETTEXT:
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        wchar_t* out = reinterpret_cast<wchar_t*>(lParam);
        if (!w || !out || wParam == 0)
            return 0;
        // wParam is the size of the buffer in characters, the terminating zero included; the
        // answer leaves the zero out.
        size_t n = std::min<size_t>(w->text.size(), size_t(wParam - 1));
        std::wmemcpy(out, w->text.data(), n);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_ACTIVATE:
        // This is how an activated window gets the keyboard focus. A minimised one, with the high
        // word set, does not take it.
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0)
            SetFocus(window);
        return 0;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_SETCURSOR:
        // The low word tells which part of the window the cursor is over; only the client area
        // uses the class cursor.
        if (LOWORD(DWORD_PTR(lParam)) == HTCLIENT)
        {
            HCURSOR cursor;
            {
                std::lock_guard<std::mutex> lock(s.lock);
                Window* w = FindLocked(s, window);
                cursor = w ? w->cursor : nullptr;
            }
            if (cursor)
            {
                SetCursor(cursor);
                return TRUE;
            }
        }
        return FALSE;
    case WM_ERASEBKGND:
    {
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        // Nothing is painted. The answer only tells whether the class has a background brush.
        return w && w->windowClass && w->windowClass->hbrBackground ? 1 : 0;
    }
    default:
        return 0;
    }
}

// For subclassed windows passing a message on to the earlier procedure. Null gives 0 and not the
// default handling.
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// Queues the message and returns without waiting. A null window makes it a thread message for the
// caller itself.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    // Each window gets its own copy; failures for single windows are not reported.
    if (window == HWND_BROADCAST)
    {
        for (HWND w : GetLocalTopLevelWindows())
            PostMessageW(w, message, wParam, lParam);
        return TRUE;
    }
    if (!IsWindowOfThisProcess(window))
        return SessionPostMessage(window, message, wParam, lParam);
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Window* w = FindLocked(s, window);
    // The desktop window has no thread and thus no queue to post to.
    if (!w || w->threadId == 0)
    {
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return FALSE;
    }
    return PostToQueueLocked(s, QueueOfThreadLocked(s, w->threadId), window, message, wParam, lParam);
}

// The calling thread gets a queue if it has none yet; another thread must already have one.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    std::shared_ptr<ThreadQueue> q =
        threadId == GetCurrentThreadId() ? CurrentQueueLocked(s) : QueueOfThreadLocked(s, threadId);
    if (!q)
    {
        t_LastError = ERROR_INVALID_THREAD_ID;
        return FALSE;
    }
    return PostToQueueLocked(s, q, nullptr, message, wParam, lParam);
}

// Records the quit and returns; nothing is closed. The exit code comes out as wParam of the
// WM_QUIT that FetchMessage makes.
void PostQuitMessage(int exitCode)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
    q->quit = true;
    q->quitCode = exitCode;
    q->wake.notify_all();
}

// Waits until the procedure has answered, with no time limit. A broadcast goes through the windows
// one after another and always gives 0.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST)
    {
        for (HWND w : GetLocalTopLevelWindows())
            SendMessageW(w, message, wParam, lParam);
        return 0;
    }
    LRESULT result = 0;
    Send(window, message, wParam, lParam, 0xFFFFFFFFu, &result);
    return result;
}

// The parameters pass through unchanged, so text behind lParam must already be what the receiving
// procedure reads.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(window, message, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result)
{
    LRESULT value = 0;
    // The largest value means forever inside this layer, so it is lowered by one to keep this a
    // limited wait.
    if (!Send(window, message, wParam, lParam, timeoutMs == 0xFFFFFFFFu ? 0xFFFFFFFEu : timeoutMs, &value))
        return 0;
    // Success is the function's own return value; the procedure's answer, which may be 0, comes
    // through the pointer.
    if (result)
        *result = DWORD_PTR(value);
    return 1;
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result)
{
    return SendMessageTimeoutW(window, message, wParam, lParam, flags, timeoutMs, result);
}

// True while the thread handles a message sent by another thread; direct calls within one thread
// do not count.
BOOL InSendMessage()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return CurrentQueueLocked(s)->inSend > 0;
}

// Never waits, but still runs sent messages and system events on the way, so procedures can be
// called even when it returns FALSE.
BOOL PeekMessageW(MSG* out, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!out)
        return FALSE;
    return FetchMessage(out, window, filterMin, filterMax, removeFlags, false) ? TRUE : FALSE;
}

// Returns -1 for an error, so a loop must test for a result above 0 and not just for non-zero.
BOOL GetMessageW(MSG* out, HWND window, UINT filterMin, UINT filterMax)
{
    if (!out)
    {
        t_LastError = ERROR_INVALID_PARAMETER;
        return -1;
    }
    // Checked up front, because a filter on a window that does not exist would never match and the
    // wait could go on without end.
    if (window && window != reinterpret_cast<HWND>(intptr_t(-1)) && !IsWindow(window))
    {
        t_LastError = ERROR_INVALID_WINDOW_HANDLE;
        return -1;
    }
    FetchMessage(out, window, filterMin, filterMax, PM_REMOVE, true);
    return out->message == WM_QUIT ? 0 : 1;
}

// Turns key presses into character messages, posted behind what is already in the queue. TRUE
// means it was a key message, not that a character came of it.
BOOL TranslateMessage(const MSG* message)
{
    if (!message)
        return FALSE;
    UINT m = message->message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP)
        return FALSE;
    // A release types nothing but still counts as translated.
    if (m == WM_KEYUP || m == WM_SYSKEYUP)
        return TRUE;
    UINT charMessage = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // A token says that the backend recorded the text. It may hold several characters, each posted
    // as a message of its own.
    if (message->lPrivate)
    {
        // The backend knows what the key typed (keyboard layout, dead keys).
        for (wchar_t c : TakeBackendKeyText(message->lPrivate))
            PostMessageW(message->hwnd, charMessage, WPARAM(c), message->lParam);
        return TRUE;
    }
    bool shift, caps, control, alt;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        shift = s.keys[VK_SHIFT] & 0x80;
        // Caps Lock counts by its toggle bit; the others count while held.
        caps = s.keys[VK_CAPITAL] & 1;
        control = s.keys[VK_CONTROL] & 0x80;
        alt = s.keys[VK_MENU] & 0x80;
    }
    // Control together with Alt is treated as an ordinary character and not as a control code.
    wchar_t c = CharacterOfKey(int(message->wParam), shift, caps, control && !alt);
    if (c)
        PostMessageW(message->hwnd, charMessage, WPARAM(c), message->lParam);
    return TRUE;
}

// Runs the window's procedure directly, so the caller must be the thread that owns the window.
LRESULT DispatchMessageW(const MSG* message)
{
    if (!message)
        return 0;
    // A timer with a callback is delivered here without involving a procedure; this also serves
    // timers without a window.
    if (message->message == WM_TIMER && message->lParam)
    {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        return 0;
    }
    // Thread messages have no window and end here; the message loop has to handle them itself.
    if (!message->hwnd)
        return 0;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, message->hwnd);
        if (!w)
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        if (w->threadId != GetCurrentThreadId())
        {
            t_LastError = ERROR_WINDOW_OF_OTHER_THREAD;
            return 0;
        }
    }
    return CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

// Returns as soon as a message is there, one already waiting included, and leaves it in the queue.
BOOL WaitMessage()
{
    MSG msg;
    FetchMessage(&msg, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
}

// Waits until a message is available, which gives 0, or until the time is up, which gives 258.
// 0xFFFFFFFF waits without limit.
DWORD MsgWaitForInput(DWORD timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        MSG msg;
        // Messages stay in the queue, while sent messages and system events are handled on the
        // way.
        if (FetchMessage(&msg, nullptr, 0, 0, PM_NOREMOVE, false))
            return 0;
        // Tested after the look at the queue, so a timeout of 0 still checks once.
        if (timeoutMs != 0xFFFFFFFFu && std::chrono::steady_clock::now() >= deadline)
            return 258;
        State& s = S();
        std::unique_lock<std::mutex> lock(s.lock);
        std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
        // Looks at the queue again under the lock, as something may have arrived since
        // FetchMessage let go of it. The short waits also let due timers and backend events be
        // noticed.
        if (q->posted.empty() && q->sent.empty() && q->events.empty() && !q->quit)
            q->wake.wait_for(lock, std::chrono::milliseconds(GetWindowBackend().WaitsForEvents() ? 5 : 50));
    }
}

DWORD GetMessageTime()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return CurrentQueueLocked(s)->messageTime;
}

// ---------------------------------------------------------------------------
// Timers

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure)
{
    // Timers live in the calling thread's queue, and only that thread reads them in FetchMessage.
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
    if (window)
    {
        Window* w = FindLocked(s, window);
        if (!w)
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        // Another thread's window would get its ticks on the wrong thread.
        if (w->threadId != q->threadId)
        {
            t_LastError = ERROR_ACCESS_DENIED;
            return 0;
        }
    }
    // The upper limit keeps the due time within half the range of the clock, which the signed
    // comparison in FetchMessage needs.
    elapseMs = std::clamp<UINT>(elapseMs, 10, 0x7FFFFFFF); // USER_TIMER_MINIMUM
    if (!window)
    {
        // A timer without a window ignores the id passed in and gets one above the highest in use:
        // with 1 and 4 taken it becomes 5.
        UINT_PTR next = 1;
        for (const TimerEntry& t : q->timers)
            if (!t.window)
                next = std::max(next, t.id + 1);
        id = next;
    }
    DWORD due = NowLocked(s) + elapseMs;
    // Setting a window's timer again under the same id replaces it and restarts its time, instead
    // of adding a second one.
    for (TimerEntry& t : q->timers)
        if (t.window == window && t.id == id)
        {
            t = {window, id, elapseMs, due, procedure};
            return window ? 1 : id;
        }
    q->timers.push_back({window, id, elapseMs, due, procedure});
    q->wake.notify_all();
    return window ? 1 : id;
}

// Works on the calling thread's timers only. For a timer without a window, pass the id that
// SetTimer returned.
BOOL KillTimer(HWND window, UINT_PTR id)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
    for (auto it = q->timers.begin(); it != q->timers.end(); ++it)
        if (it->window == window && it->id == id)
        {
            q->timers.erase(it);
            // A WM_TIMER already posted stays; generated ones simply stop.
            return TRUE;
        }
    t_LastError = ERROR_INVALID_PARAMETER;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Focus, activation, capture

HWND SetFocus(HWND window)
{
    // Read before any activation, since activating the window may already move the focus and the
    // caller wants the original one.
    HWND old = GetFocus();
    if (window)
    {
        State& s = S();
        HWND top;
        {
            std::lock_guard<std::mutex> lock(s.lock);
            Window* w = FindLocked(s, window);
            if (!w)
            {
                t_LastError = ERROR_INVALID_WINDOW_HANDLE;
                return nullptr;
            }
            if (w->threadId != GetCurrentThreadId())
                return nullptr;
            top = TopLevelOfLocked(s, window);
        }
        // The focus must lie in the active window, so its top-level window is activated first.
        if (GetActiveWindow() != top)
            ActivateInternal(top);
    }
    // Activation may have given the focus to the top-level window through WM_ACTIVATE; this moves
    // it on to the one asked for.
    SetFocusInternal(window);
    return old;
}

HWND GetFocus()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return CurrentQueueLocked(s)->focus;
}

// Null deactivates the current window. The checks allow only a top-level window of the calling
// thread.
HWND SetActiveWindow(HWND window)
{
    if (window)
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w || (w->style & WS_CHILD))
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return nullptr;
        }
        if (w->threadId != GetCurrentThreadId())
            return nullptr;
    }
    return ActivateInternal(window);
}

HWND GetActiveWindow()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return CurrentQueueLocked(s)->active;
}

// Works across threads and processes, unlike SetActiveWindow. TRUE for another thread's window
// means that the request was queued, not that it has been carried out.
BOOL SetForegroundWindow(HWND window)
{
    if (!window)
        return FALSE;
    if (!IsWindowOfThisProcess(window))
    {
        LRESULT result = 0;
        return SessionWindowQuery(window, kSessionSetForeground, 0, &result) && result;
    }
    DWORD threadId;
    HWND top;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        Window* w = FindLocked(s, window);
        if (!w || w->threadId == 0)
        {
            t_LastError = ERROR_INVALID_WINDOW_HANDLE;
            return FALSE;
        }
        threadId = w->threadId;
        top = TopLevelOfLocked(s, window);
    }
    // A child is replaced by its top-level window, and activation follows at once on the own
    // thread.
    if (threadId == GetCurrentThreadId())
        ActivateInternal(top);
    else
    {
        // Activation state belongs to the owning thread, so the request goes there as a focus
        // event.
        SystemEvent event;
        event.kind = SystemEvent::kAppFocus;
        event.window = top;
        event.a = 1;
        QueueSystemEvent(event);
    }
    return TRUE;
}

HWND GetForegroundWindow()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.foreground;
}

// Sends mouse input to one window wherever the cursor is. An unknown or null window ends the
// capture, and the previous capturing window is returned.
HWND SetCapture(HWND window)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
    HWND old = q->capture;
    q->capture = FindLocked(s, window) ? window : nullptr;
    return old;
}

BOOL ReleaseCapture()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    CurrentQueueLocked(s)->capture = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return CurrentQueueLocked(s)->capture;
}

// Held gives the sign bit, so the result is negative; the lowest bit is the toggle state.
short GetKeyState(int virtualKey)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    BYTE k = s.keys[virtualKey];
    return short(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// Reads the same table and keeps just the held bit, so the toggle state does not show.
short GetAsyncKeyState(int virtualKey) { return short(GetKeyState(virtualKey) & 0x8000); }

// ---------------------------------------------------------------------------
// Cursor

int ShowCursor(BOOL show)
{
    // A counter and not a switch: each hide has to be undone by a show. The new count is returned
    // and passed to the backend.
    State& s = S();
    int count;
    RECT clip;
    bool clipped;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        count = show ? ++s.cursorCount : --s.cursorCount;
        clip = s.clip;
        clipped = s.clipped;
    }
    // Outside the lock, with copies of the clip rectangle taken under it.
    GetWindowBackend().CursorChanged(count, clipped ? &clip : nullptr);
    return count;
}

BOOL ClipCursor(const RECT* rect)
{
    // Confines the cursor and moves it inside straight away; null lifts the limit and leaves the
    // cursor where it is.
    State& s = S();
    int count;
    POINT moved;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        if (rect)
        {
            s.clipped = true;
            s.clip = *rect;
            if (s.clip.right < s.clip.left)
                std::swap(s.clip.right, s.clip.left);
            if (s.clip.bottom < s.clip.top)
                std::swap(s.clip.bottom, s.clip.top);
            // Right is exclusive, so the last allowed column is right - 1. The inner maximum
            // covers an empty rectangle, where right - 1 would lie left of left and std::clamp
            // requires ordered bounds.
            s.cursor.x = std::clamp<LONG>(s.cursor.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
            s.cursor.y = std::clamp<LONG>(s.cursor.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
        }
        else
            s.clipped = false;
        count = s.cursorCount;
        moved = s.cursor;
    }
    GetWindowBackend().CursorChanged(count, rect);
    // Told in either case, as the position may have been pulled inside the rectangle.
    GetWindowBackend().CursorMoved(moved.x, moved.y);
    return TRUE;
}

// Without a clip the whole screen is reported, so the caller can pass the result back to
// ClipCursor later.
BOOL GetClipCursor(RECT* out)
{
    if (!out)
        return FALSE;
    State& s = S();
    bool clipped;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        clipped = s.clipped;
        *out = s.clip;
    }
    if (!clipped)
        *out = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    State& s = S();
    // Fetched before the lock is taken, since GetSystemMetrics is called without it.
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    POINT p;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        // An active clip takes the place of the screen as the limit; a position outside is moved
        // to the nearest edge.
        RECT r = s.clipped ? s.clip : screen;
        s.cursor.x = std::clamp<LONG>(x, r.left, std::max(r.left, r.right - 1));
        s.cursor.y = std::clamp<LONG>(y, r.top, std::max(r.top, r.bottom - 1));
        p = s.cursor;
    }
    GetWindowBackend().CursorMoved(p.x, p.y);
    return TRUE;
}

BOOL GetCursorPos(POINT* out)
{
    if (!out)
        return FALSE;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    *out = s.cursor;
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    State& s = S();
    HCURSOR old;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        old = s.currentCursor;
        s.currentCursor = cursor;
    }
    // Programs set the cursor on nearly every mouse move, so the backend hears about real changes
    // only.
    if (old != cursor)
        GetWindowBackend().CursorImageChanged(cursor);
    return old;
}

HCURSOR GetCursor()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.currentCursor;
}

// System cursors and icons are their resource numbers; module resources are
// not modelled, so a module's icon is its number too.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    // The number itself is the handle; a name given as a string has none and gives null.
    return IS_INTRESOURCE(name) ? reinterpret_cast<HCURSOR>(uintptr_t(name)) : nullptr;
}
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // The cast is sound for numbers only, and LoadCursorW does not read a string behind the
    // pointer.
    return LoadCursorW(instance, reinterpret_cast<LPCWSTR>(name));
}
HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    return IS_INTRESOURCE(name) ? reinterpret_cast<HICON>(uintptr_t(name)) : nullptr;
}
HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return LoadIconW(instance, reinterpret_cast<LPCWSTR>(name)); }

// ---------------------------------------------------------------------------
// Injection (tests)

namespace
{
// Builds an event the way a backend would and puts it on the queue, so injected input takes the
// same path as real input.
void QueueInjected(SystemEvent::Kind kind, HWND window = nullptr, int a = 0, int b = 0, int c = 0, int d = 0)
{
    SystemEvent e;
    e.kind = kind;
    e.window = window;
    e.a = a;
    e.b = b;
    e.c = c;
    e.d = d;
    QueueSystemEvent(e);
}
} // namespace

// Carries no text, so TranslateMessage works out the character from the key table.
void InjectKey(int virtualKey, bool down, int scanCode, bool extended)
{
    QueueInjected(SystemEvent::kKey, nullptr, virtualKey, down, scanCode, extended);
}
void InjectChar(wchar_t character) { QueueInjected(SystemEvent::kChar, nullptr, int(character)); }
// The final 1 asks for the distance to be reported as raw input too, which gives one call both
// effects.
void InjectMouseMove(int x, int y) { QueueInjected(SystemEvent::kMouseMove, nullptr, x, y, 1); }
void InjectMouseButton(int button, bool down) { QueueInjected(SystemEvent::kMouseButton, nullptr, button, down); }
void InjectRawMouseMotion(int dx, int dy) { QueueInjected(SystemEvent::kRawMouse, nullptr, dx, dy); }
void InjectMouseWheel(int delta, bool horizontal) { QueueInjected(SystemEvent::kMouseWheel, nullptr, delta, horizontal); }
void InjectApplicationFocus(bool active, HWND window) { QueueInjected(SystemEvent::kAppFocus, window, active); }
void InjectClose(HWND window) { QueueInjected(SystemEvent::kClose, window); }
void InjectResize(HWND window, int clientWidth, int clientHeight)
{
    QueueInjected(SystemEvent::kResize, window, clientWidth, clientHeight);
}
// One call for both directions: false restores the window.
void InjectMinimize(HWND window, bool minimize)
{
    QueueInjected(minimize ? SystemEvent::kMinimize : SystemEvent::kRestore, window);
}

void InjectDeviceChange(bool arrival, const std::wstring& devicePath)
{
    // One event for each top-level window, since each decides for itself whether it wants the
    // notice.
    for (HWND window : GetLocalTopLevelWindows())
    {
        SystemEvent e;
        e.kind = SystemEvent::kDeviceChange;
        e.window = window;
        e.a = arrival;
        e.text = devicePath;
        QueueSystemEvent(e);
    }
}

// The manual time starts at the current time, so switching over does not make the clock jump for
// timers already set.
void UseManualClock(bool manual)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    // Read before the flag changes; afterwards NowLocked would return the old manual value.
    s.manualNow = NowLocked(s);
    s.manualClock = manual;
    // Waiting threads chose their wait by the old clock and have to choose again.
    for (auto& [id, q] : s.queues)
        q->wake.notify_all();
}

// Has an effect on timers only while the manual clock is on. The waiting threads are woken to look
// for timers that are due now.
void AdvanceClock(DWORD milliseconds)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    s.manualNow += milliseconds;
    for (auto& [id, q] : s.queues)
        q->wake.notify_all();
}

// Brings the layer back to its starting state between tests. Serial numbers are not reset, so a
// handle left over from an earlier test does not match a new window.
void ResetWindowsLayerForTests()
{
    ResetDesktopForTests();
    ResetRawInputForTests();
    ResetHidForTests();
    ResetImeForTests();
    ResetCursorsForTests();
    // Done before the lock is taken, because DestroyWindow locks and runs procedures. Windows of
    // other threads are left, as only their owners can destroy them.
    for (HWND window : GetLocalTopLevelWindows())
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            DestroyWindow(window);
    State& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    std::shared_ptr<ThreadQueue> q = CurrentQueueLocked(s);
    // Cleared after the windows are gone, since their destruction may itself have posted messages.
    q->posted.clear();
    q->events.clear();
    q->timers.clear();
    q->quit = false;
    q->focus = q->active = q->lastActive = q->capture = nullptr;
    // Classes still in use and the built-in ones stay registered.
    for (auto it = s.classes.begin(); it != s.classes.end();)
        it = (it->windows == 0 && !IsBuiltinClassName(it->name)) ? s.classes.erase(it) : std::next(it);
    s.cursorCount = 0;
    s.clipped = false;
    s.cursor = {};
    s.currentCursor = nullptr;
    s.foreground = nullptr;
    s.appActive = false;
    // Forgets held keys and toggles, so that a key left down by one test does not act as a
    // modifier in the next.
    std::memset(s.keys, 0, sizeof(s.keys));
    s.keyTexts.clear();
    s.manualClock = false;
}
