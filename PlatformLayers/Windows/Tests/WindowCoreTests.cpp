/*
 * Tests the layer's queues, windows, focus, timers, cursor and display modes by injecting events
 * and comparing the messages that follow. The fixture's window class uses a procedure that logs
 * every message with the thread it ran on in a shared list, guarded by a lock because windows on
 * other threads use the class too. Tests usually clear the list once their windows exist, act,
 * pump the queue and then look at the order of the logged messages. TearDown resets the layer, so
 * the next SetUp can register the class again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WinApi.h"

namespace
{
// One call of the recording procedure. The thread is the one the procedure ran on, which for a
// message sent across threads is not the sender's.
struct Seen
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
};

std::mutex g_SeenLock;
std::vector<Seen> g_Seen;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        // The lock is released before DefWindowProcW runs, since default handling can send further
        // messages to this same procedure (WM_CLOSE leads to WM_DESTROY), and locking the mutex
        // twice on one thread would hang.
        std::lock_guard<std::mutex> lock(g_SeenLock);
        g_Seen.push_back({window, message, wParam, lParam, GetCurrentThreadId()});
    }
    // An answer computed from wParam lets a test prove that the result travelled back to the
    // sender.
    if (message == WM_USER + 1)
        return LRESULT(wParam * 2);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Filters the log down to the given messages in the order they arrived; a null window matches
// every window. The order of the list passed in does not matter, and other messages in between are
// dropped, so comparisons check relative order and number, not adjacency.
std::vector<UINT> MessagesFor(HWND window, std::initializer_list<UINT> interesting)
{
    std::lock_guard<std::mutex> lock(g_SeenLock);
    std::vector<UINT> out;
    for (const Seen& s : g_Seen)
        if ((!window || s.window == window) && std::find(interesting.begin(), interesting.end(), s.message) != interesting.end())
            out.push_back(s.message);
    return out;
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // Characters made here are queued and picked up by a later turn of this loop.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class WindowCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = RecordingProc;
        c.lpszClassName = L"TestWindowClass";
        ASSERT_NE(RegisterClassExW(&c), 0);
        std::lock_guard<std::mutex> lock(g_SeenLock);
        g_Seen.clear();
    }
    void TearDown() override { ResetWindowsLayerForTests(); }

    HWND Create(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE)
    {
        // The 300 by 200 are the outer size with the frame, which the test of creation order
        // compares against.
        return CreateWindowExW(0, L"TestWindowClass", L"Title", style, 10, 20, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
    }
};
} // namespace

TEST_F(WindowCoreTest, InjectedKeyArrivesAsKeyDownThenCharAfterTranslate)
{
    HWND window = Create();
    ASSERT_TRUE(window);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(GetForegroundWindow(), window);
    {
        // Drops the messages of creation. The braces end the lock before the layer is called
        // again, because the recording procedure takes it too.
        std::lock_guard<std::mutex> lock(g_SeenLock);
        g_Seen.clear();
    }
    InjectKey('A', true, 0x1E);
    // The release is queued before the press has been read, so the test also shows that WM_CHAR
    // overtakes a WM_KEYUP that is already waiting.
    InjectKey('A', false, 0x1E);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, WPARAM('A'));
    EXPECT_EQ(msg.lParam, LPARAM(1 | (0x1E << 16))); // repeat 1, scan code, not previously down
    // The key state follows the messages taken from the queue, not the injection: the release has
    // been injected, yet the key still counts as down until WM_KEYUP is read.
    EXPECT_EQ(GetKeyState('A') & 0x8000, 0x8000);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_CHAR));
    EXPECT_EQ(msg.wParam, WPARAM('a'));
    DispatchMessageW(&msg);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYUP));
    // Bits 30 and 31 say that the key was down before and is now going up. The cast keeps just the
    // 32 bits that carry meaning.
    EXPECT_EQ(uint32_t(msg.lParam), 1u | (0x1Eu << 16) | (1u << 30) | (1u << 31));
    DispatchMessageW(&msg);
    EXPECT_EQ(MessagesFor(window, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
              (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    EXPECT_EQ(GetKeyState('A') & 0x8000, 0);
}

TEST_F(WindowCoreTest, TranslateUsesShiftAndSystemKeys)
{
    HWND window = Create();
    // Control with C gives 3, as C is the third letter. Alt turns the character into a WM_SYSCHAR,
    // and without Shift it stays lower case.
    struct Case
    {
        std::vector<int> held;
        int key;
        UINT expectedMessage;
        WPARAM expectedChar;
    } cases[] = {
        {{VK_SHIFT}, 'A', WM_CHAR, 'A'},
        {{VK_SHIFT}, '1', WM_CHAR, '!'},
        {{}, VK_RETURN, WM_CHAR, '\r'},
        {{}, VK_OEM_2, WM_CHAR, '/'},
        {{VK_CONTROL}, 'C', WM_CHAR, 3},
        {{VK_MENU}, 'X', WM_SYSCHAR, 'x'},
    };
    for (const Case& c : cases)
    {
        for (int k : c.held)
            InjectKey(k, true);
        InjectKey(c.key, true);
        std::vector<MSG> chars;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
                chars.push_back(msg);
            // The messages of the held keys pass through here as well, so the single character
            // expected below shows that modifiers produce none of their own.
            TranslateMessage(&msg);
        }
        ASSERT_EQ(chars.size(), 1u) << c.key;
        EXPECT_EQ(chars[0].message, c.expectedMessage) << c.key;
        EXPECT_EQ(chars[0].wParam, c.expectedChar) << c.key;
        // The key and its modifiers are released and the queue is emptied, or the next case would
        // start with them still down.
        InjectKey(c.key, false);
        for (int k : c.held)
            InjectKey(k, false);
        Pump();
    }
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(WindowCoreTest, SendMessageFromAnotherThreadRunsOnTheWindowsThread)
{
    HWND window = Create();
    DWORD mine = GetCurrentThreadId();
    std::atomic<bool> finished{false};
    LRESULT answer = 0;
    DWORD otherThread = 0;
    // answer and otherThread are plain variables; they are read here only after join, which orders
    // the sender's writes before those reads.
    std::thread sender([&] {
        otherThread = GetCurrentThreadId();
        answer = SendMessageW(window, WM_USER + 1, 21, 0);
        finished = true;
    });
    // The sender waits until this thread looks at its queue.
    while (!finished)
    {
        MSG msg;
        // Peeking is what runs the sent message, even when it returns nothing itself. Without it
        // the sender would wait for ever.
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        std::this_thread::yield();
    }
    sender.join();
    // The procedure doubles wParam: 21 * 2.
    EXPECT_EQ(answer, 42);
    std::lock_guard<std::mutex> lock(g_SeenLock);
    bool found = false;
    for (const Seen& s : g_Seen)
        if (s.message == WM_USER + 1)
        {
            found = true;
            EXPECT_EQ(s.thread, mine);
            EXPECT_NE(s.thread, otherThread);
        }
    EXPECT_TRUE(found);
}

namespace
{
HWND g_OtherWindow = nullptr;
LRESULT ForwardingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sends back to the sending thread's window while that thread waits.
    if (message == WM_USER + 2)
        return SendMessageW(g_OtherWindow, WM_USER + 1, wParam, 0) + 1;
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

TEST_F(WindowCoreTest, AWaitingSenderStillAnswersMessagesSentToIt)
{
    HWND mainWindow = Create();
    // Set before the worker starts, so its procedure finds the window without further locking.
    g_OtherWindow = mainWindow;
    std::atomic<HWND> workerWindow{nullptr};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = ForwardingProc;
        c.lpszClassName = L"ForwardingClass";
        RegisterClassExW(&c);
        HWND w = CreateWindowExW(0, L"ForwardingClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // Storing the handle last tells the main thread that the window is ready to be sent to.
        workerWindow = w;
        while (!stop)
        {
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            std::this_thread::yield();
        }
        // The window has to go first, because a class that still has windows cannot be
        // unregistered.
        DestroyWindow(w);
        UnregisterClassW(L"ForwardingClass", nullptr);
    });
    while (!workerWindow)
        std::this_thread::yield();
    // While this call waits, the worker's procedure sends a message back to this thread. If a
    // waiting sender did not serve such messages, each thread would wait for the other without
    // end.
    EXPECT_EQ(SendMessageW(workerWindow, WM_USER + 2, 5, 0), 11); // 5 * 2 on this thread, + 1 there
    stop = true;
    worker.join();
}

TEST_F(WindowCoreTest, SendMessageTimeoutGivesUpOnABusyThread)
{
    std::atomic<HWND> workerWindow{nullptr};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        workerWindow = CreateWindowExW(0, L"TestWindowClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                       nullptr);
        while (!stop) // never looks at its queue
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The worker looks at its queue only now, after the send has given up.
        Pump();
        DestroyWindow(workerWindow);
    });
    while (!workerWindow)
        std::this_thread::yield();
    // The 7 must still be there afterwards: a send that timed out leaves the result alone.
    DWORD_PTR result = 7;
    EXPECT_EQ(SendMessageTimeoutW(workerWindow, WM_USER + 1, 1, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 50, &result), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    EXPECT_EQ(result, DWORD_PTR(7));
    stop = true;
    worker.join();
}

TEST_F(WindowCoreTest, PostedQuitEndsTheGetMessageLoop)
{
    HWND window = Create();
    PostMessageW(window, WM_USER + 3, 0, 0);
    PostQuitMessage(7);
    PostMessageW(window, WM_USER + 4, 0, 0);
    std::vector<UINT> got;
    MSG msg;
    int result;
    // GetMessageW returns 0 for WM_QUIT and -1 for an error. Both end the loop, so the check on
    // result below tells them apart.
    while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0)
    {
        got.push_back(msg.message);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(7));
    // Posted messages come before the quit the flag stands for.
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 3, WM_USER + 4}));

    // A WM_QUIT posted from another thread ends the loop too.
    DWORD me = GetCurrentThreadId();
    std::thread poster([me] { PostThreadMessageW(me, WM_QUIT, 3, 0); });
    // Receiving 3 here also shows that the first quit was used up by the loop; a lasting one would
    // bring 7 again.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, WPARAM(3));
    poster.join();
}

TEST_F(WindowCoreTest, CreationDestructionAndCloseFollowWindowsOrder)
{
    HWND window = Create();
    // For a child window the menu argument carries its identifier, by which GetDlgItem finds it.
    HWND child = CreateWindowExW(0, L"TestWindowClass", L"c", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, window,
                                 reinterpret_cast<HMENU>(1011), nullptr, nullptr);
    ASSERT_TRUE(child);
    EXPECT_EQ(GetParent(child), window);
    EXPECT_EQ(GetDlgItem(window, 1011), child);
    EXPECT_EQ(MessagesFor(window, {WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_SIZE, WM_MOVE, WM_ACTIVATEAPP, WM_ACTIVATE,
                                   WM_SETFOCUS}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_SIZE, WM_MOVE, WM_ACTIVATEAPP, WM_ACTIVATE,
                                 WM_SETFOCUS}));
    // Client area inside the frame of an overlapped window; child placed in it.
    RECT client, rect, childRect;
    GetClientRect(window, &client);
    GetWindowRect(window, &rect);
    GetWindowRect(child, &childRect);
    // Goes the other way round: the client size grown by the frame must give back the outer 300 by
    // 200 that Create asked for. The adjusted left and top are no longer 0, hence the differences.
    RECT adjusted = {0, 0, client.right, client.bottom};
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(adjusted.right - adjusted.left, 300);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 200);
    // The child was placed at 5, 5 in its parent's client area, so its screen position is counted
    // from that area's corner and not from the frame's.
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(childRect.left, origin.x + 5);
    EXPECT_EQ(childRect.top, origin.y + 5);

    {
        std::lock_guard<std::mutex> lock(g_SeenLock);
        g_Seen.clear();
    }
    InjectClose(window);
    Pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(child));
    std::vector<std::pair<HWND, UINT>> order;
    {
        std::lock_guard<std::mutex> lock(g_SeenLock);
        for (const Seen& s : g_Seen)
            if (s.message == WM_SYSCOMMAND || s.message == WM_CLOSE || s.message == WM_DESTROY ||
                s.message == WM_NCDESTROY)
                order.push_back({s.window, s.message});
    }
    // Default handling turns the system command into WM_CLOSE and that into destruction. The
    // parent hears WM_DESTROY before its child and WM_NCDESTROY after it, so its children still
    // exist during the first and are gone by the second.
    std::vector<std::pair<HWND, UINT>> expected = {{window, WM_SYSCOMMAND}, {window, WM_CLOSE}, {window, WM_DESTROY},
                                                   {child, WM_DESTROY},     {child, WM_NCDESTROY}, {window, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
}

TEST_F(WindowCoreTest, FocusAndActivationMessages)
{
    HWND first = Create();
    HWND second = Create();
    // A new visible window takes the activation from the one before it.
    EXPECT_EQ(GetActiveWindow(), second);
    {
        std::lock_guard<std::mutex> lock(g_SeenLock);
        g_Seen.clear();
    }
    InjectApplicationFocus(false);
    Pump();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(MessagesFor(second, {WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}),
              (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    // Losing the application's focus is told to the inactive window as well.
    EXPECT_EQ(MessagesFor(first, {WM_ACTIVATEAPP}), (std::vector<UINT>{WM_ACTIVATEAPP}));
    InjectApplicationFocus(true);
    Pump();
    // The layer remembers which window was active before the focus went away.
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    SetFocus(first);
    // Giving the focus to a top-level window also activates it.
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
}

TEST_F(WindowCoreTest, TimersFireOnTheLayersClock)
{
    // With the manual clock, time moves only through AdvanceClock, so the limits below are exact
    // and the test never waits.
    UseManualClock(true);
    HWND window = Create();
    // With a window given, the return value means success; the identifier 5 comes back in the
    // wParam of the message.
    EXPECT_EQ(SetTimer(window, 5, 100, nullptr), UINT_PTR(1));
    MSG msg;
    // The filter admits WM_TIMER alone, so messages left from the window's creation cannot be
    // mistaken for it.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // 99 ms is one short of the period; the next step reaches exactly 100.
    AdvanceClock(99);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    AdvanceClock(1);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.wParam, WPARAM(5));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)); // next one 100 ms later
    // 250 ms cover two whole periods, yet just one message may come of them.
    AdvanceClock(250);
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)); // never more than one pending
    EXPECT_TRUE(KillTimer(window, 5));
    AdvanceClock(1000);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(KillTimer(window, 5));
}

TEST_F(WindowCoreTest, CursorCounterAndClipRectangle)
{
    // The counter starts at 0 and each call returns its new value.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    RECT clip;
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN));
    RECT area = {100, 100, 200, 150};
    SetCursorPos(10, 10);
    // Setting the rectangle moves a cursor that is outside it at once: 10, 10 becomes 100, 100
    // without another SetCursorPos.
    ClipCursor(&area);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 100);
    SetCursorPos(500, 500);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 199); // right and bottom are outside
    EXPECT_EQ(p.y, 149);
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, 100);
    EXPECT_EQ(clip.bottom, 150);
    ClipCursor(nullptr);
    SetCursorPos(500, 500);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 500);
}

TEST_F(WindowCoreTest, RegisteredMessagesAreSharedByNameIgnoringCase)
{
    UINT a = RegisterWindowMessageA("GameIdentityMessage");
    // Registered messages take their numbers from 0xC000 to 0xFFFF, clear of WM_USER and the
    // system's own.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // The narrow and the wide call share one table of names.
    EXPECT_EQ(RegisterWindowMessageW(L"gameidentitymessage"), a);
    EXPECT_NE(RegisterWindowMessageA("OtherMessage"), a);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowCoreTest, FailuresSetWin32Codes)
{
    WNDCLASSEXW c = {};
    c.cbSize = sizeof(c);
    c.lpfnWndProc = RecordingProc;
    // Differs from the fixture's class only in case, and still counts as the same name.
    c.lpszClassName = L"testwindowclass";
    EXPECT_EQ(RegisterClassExW(&c), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(CreateWindowExW(0, L"TestWindowClass", L"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
    HWND bogus = reinterpret_cast<HWND>(uintptr_t(GetCurrentProcessId()) << 24 | 0xABCDEF);
    EXPECT_FALSE(DestroyWindow(bogus));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    MSG msg;
    // An error is -1, not 0, so a loop that only tests for nonzero would go on.
    EXPECT_EQ(GetMessageW(&msg, bogus, 0, 0), -1);
    HWND window = Create();
    EXPECT_FALSE(UnregisterClassW(L"TestWindowClass", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(L"TestWindowClass", nullptr));
    EXPECT_FALSE(UnregisterClassW(L"TestWindowClass", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
    std::thread other([&] {
        EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0, WM_USER, 0, 0));
        // Win32 keeps the last error per thread, so it has to be read on the thread whose call
        // failed.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
    });
    other.join();
    RegisterClassExW(&c); // TearDown's reset forgets it
}

TEST_F(WindowCoreTest, ShowSizeTextAndUserData)
{
    HWND window = Create(WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(IsWindowVisible(window));
    // ShowWindow returns whether the window was visible before, not whether the call worked; hence
    // false on the first show.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window));
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    {
        std::lock_guard<std::mutex> lock(g_SeenLock);
        g_Seen.clear();
    }
    // The injected size is that of the client area, and WM_SIZE reports the same numbers, width in
    // the low word and height in the high one.
    InjectResize(window, 640, 480);
    Pump();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    {
        std::lock_guard<std::mutex> lock(g_SeenLock);
        bool sized = false;
        for (const Seen& s : g_Seen)
            if (s.message == WM_SIZE && s.lParam == MAKELPARAM(640, 480))
                sized = true;
        EXPECT_TRUE(sized);
    }
    EXPECT_TRUE(SetWindowTextW(window, L"Kavio"));
    wchar_t text[4];
    // Room for four includes the terminating zero, so three of the five letters are copied and
    // counted.
    EXPECT_EQ(GetWindowTextW(window, text, 4), 3);
    EXPECT_STREQ(text, L"Kav");
    EXPECT_EQ(GetWindowTextLengthW(window), 5);
    int value = 0;
    // Returns the former value, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(&value)), 0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), LONG_PTR(&value));
    EXPECT_EQ(GetWindowLongPtrW(window, 12345), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
}

TEST_F(WindowCoreTest, DisplayModesAndChanges)
{
    HWND window = Create();
    std::vector<DEVMODEW> modes(2);
    for (DEVMODEW& m : modes)
    {
        m.dmSize = sizeof(m);
        m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
        m.dmBitsPerPel = 32;
    }
    modes[0].dmPelsWidth = 800, modes[0].dmPelsHeight = 600, modes[0].dmDisplayFrequency = 60;
    modes[1].dmPelsWidth = 1024, modes[1].dmPelsHeight = 768, modes[1].dmDisplayFrequency = 75;
    // The second argument picks the current mode by index, here the one 800 wide.
    InjectDisplayModes(modes, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    DEVMODEW m = {};
    EXPECT_TRUE(EnumDisplaySettingsW(nullptr, 1, &m));
    EXPECT_EQ(m.dmDisplayFrequency, 75u);
    // An index past the last mode fails, which is how callers find the end of the list.
    EXPECT_FALSE(EnumDisplaySettingsW(nullptr, 2, &m));
    DEVMODEW wanted = modes[1];
    // 1000 by 768 matches neither mode, so the change must be refused and must send no
    // WM_DISPLAYCHANGE.
    wanted.dmPelsWidth = 1000;
    EXPECT_EQ(ChangeDisplaySettingsW(&wanted, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    wanted = modes[1];
    EXPECT_EQ(ChangeDisplaySettingsW(&wanted, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    Pump();
    EXPECT_EQ(MessagesFor(window, {WM_DISPLAYCHANGE}).size(), 2u); // the injection and the change
    // A null mode undoes the change and returns to the one 800 wide.
    EXPECT_EQ(ChangeDisplaySettingsW(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
}

// Code that runs on a thread after the layer's own thread-local queue is gone
// (another thread-local object's destructor, or at the process's end a static
// object's) still calls the layer safely: it sees an empty queue of its own,
// and what it posts to itself goes nowhere.
struct LateQueueUser
{
    std::atomic<int>* calls = nullptr;
    ~LateQueueUser()
    {
        // Without a counter the destructor leaves the layer alone.
        if (!calls)
            return;
        MSG message;
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ++*calls;
        PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
        // Looks again after the post: the message must not have been kept, so this too finds
        // nothing.
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ++*calls;
    }
};

TEST_F(WindowCoreTest, ALaterThreadLocalsDestructorStillCallsTheLayer)
{
    std::atomic<int> calls{0};
    std::thread worker([&] {
        // Made before the layer's queue, so destroyed after it.
        thread_local LateQueueUser late;
        late.calls = &calls;
        // Posting and reading back a message makes sure that the thread's own queue has really
        // been in use before the thread ends.
        PostThreadMessageW(GetCurrentThreadId(), WM_USER, 1, 0);
        MSG message;
        EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.wParam, WPARAM(1));
    });
    worker.join();
    // Both looks at the queue came back empty. Thread-local objects are destroyed before join
    // returns, so the count is final here.
    EXPECT_EQ(calls.load(), 2);
}
