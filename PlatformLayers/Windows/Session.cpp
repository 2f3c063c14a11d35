// The session shared by the processes of one user: registered window
// messages (one table for every process), named mutexes, the desktop name,
// and the top-level windows of other processes on the same desktop.
//
// The session folder is $KAVIO_SESSION_DIR, else "kavio-session-<uid>" in
// $TMPDIR, $XDG_RUNTIME_DIR or /tmp (the first that is set).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/Hid.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
struct DesktopObject
{
    uint32_t magic = 0x44534B21;
};

struct MutexObject
{
    uint32_t magic = 0x4D545821;
    int fd = -1;
};

// Everything this file keeps for the process. Not reset: a message name keeps
// its id for the process (windows and their callers hold it), the session's
// server is started once and runs until the process ends, and the mutexes'
// handles belong to their callers until CloseHandle.
struct SessionState
{
    std::mutex lock; // messages, localMessages
    std::map<std::wstring, UINT> messages; // lower-cased name -> id, this process's cache
    std::vector<std::wstring> localMessages; // when the session table cannot be used
    std::once_flag serverOnce;
    std::string socketPath;
    DesktopObject desktop; // the one desktop's handle
    std::mutex handleLock; // mutexes
    std::set<MutexObject*> mutexes;
};
SessionState g_SessionState;

std::wstring Lower(const wchar_t* name)
{
    std::wstring out;
    for (const wchar_t* p = name; *p; ++p)
        out += wchar_t(std::towlower(*p));
    return out;
}
} // namespace

std::string SessionFolder()
{
    const char* set = std::getenv("KAVIO_SESSION_DIR");
    std::string folder;
    if (set && *set == '/')
        folder = set;
    else
    {
        std::string base = "/tmp";
        for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"})
        {
            const char* value = std::getenv(name);
            if (value && *value == '/')
            {
                base = value;
                break;
            }
        }
        folder = base + "/kavio-session-" + std::to_string(getuid());
    }
    mkdir(folder.c_str(), 0700);
    return folder;
}

std::string DesktopName()
{
    const char* name = std::getenv("KAVIO_DESKTOP");
    return name && *name ? name : "Default";
}

// A name made safe as one file name: letters, digits, '-' and '_' stay, every
// other byte becomes "%XX" (so different names stay different).
std::string SessionFileName(const std::string& name)
{
    std::string out;
    for (unsigned char c : name)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            out += char(c);
        else
        {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        }
    }
    return out.substr(0, 200);
}

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !*name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring key = Lower(name);
    std::lock_guard<std::mutex> lock(g_SessionState.lock);
    auto cached = g_SessionState.messages.find(key);
    if (cached != g_SessionState.messages.end())
        return cached->second;
    // The session's table: one name a line; the id is 0xC000 plus the line.
    std::string path = SessionFolder() + "/messages";
    UINT id = 0;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX) == 0)
    {
        std::string content;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof(buffer))) > 0)
            content.append(buffer, size_t(n));
        std::string wanted = LayerNarrow(key);
        size_t line = 0, start = 0;
        bool found = false;
        while (start < content.size())
        {
            size_t end = content.find('\n', start);
            if (end == std::string::npos)
                break; // a torn last line is not a name
            if (content.compare(start, end - start, wanted) == 0)
            {
                found = true;
                break;
            }
            ++line;
            start = end + 1;
        }
        if (!found)
        {
            std::string entry = wanted + "\n";
            lseek(fd, off_t(start), SEEK_SET);
            if (ftruncate(fd, off_t(start)) != 0 || write(fd, entry.data(), entry.size()) != ssize_t(entry.size()))
                line = 0x4000;
        }
        if (line < 0x4000)
            id = UINT(0xC000 + line);
        flock(fd, LOCK_UN);
    }
    if (fd >= 0)
        close(fd);
    if (id == 0)
    {
        // No session table: ids of this process only, counted down from the top.
        g_SessionState.localMessages.push_back(key);
        id = UINT(0xFFFF - (g_SessionState.localMessages.size() - 1));
    }
    g_SessionState.messages[key] = id;
    return id;
}

UINT RegisterWindowMessageA(LPCSTR name) { return RegisterWindowMessageW(name ? LayerWiden(name).c_str() : nullptr); }

// ---------------------------------------------------------------------------
// Windows of other processes
//
// A process with top-level windows listens on a sequenced-packet socket and
// marks it with the file "w-<pid>.sock" in its desktop's folder of the
// session. The socket's name is abstract (a hash of the marker's path: file
// paths of sockets are limited to 107 bytes) and it answers only processes of
// its own user. Another process asks
// it for its top-level windows, or to send, post or apply a window operation;
// the listening thread does so through the ordinary calls, so a sent message
// runs on the window's own thread. Values travel as they are; WM_COPYDATA
// carries its bytes (at most kMaxCopyData). Messages whose parameters are
// pointers are refused (ERROR_INVALID_PARAMETER). While a thread waits for
// another process it does not answer messages sent to it.

namespace
{
enum : uint32_t
{
    kOpEnum = 1,
    kOpSend = 2,
    kOpPost = 3,
    kOpQuery = 4
};
const size_t kMaxCopyData = 60000;
const size_t kMaxWindows = 4096;

struct Request
{
    uint32_t op;
    uint32_t message;
    uint64_t window;
    uint64_t wParam;
    int64_t lParam;
    uint32_t timeoutMs;
    int32_t argument;
    uint32_t dataSize;
    uint32_t reserved;
};

struct Reply
{
    uint32_t ok;
    uint32_t error;
    int64_t result;
    uint32_t count;
    uint32_t reserved;
};

std::string DesktopFolder()
{
    std::string folder = SessionFolder() + "/desktop-" + SessionFileName(DesktopName());
    mkdir(folder.c_str(), 0700);
    return folder;
}

// The abstract socket address standing for a marker file.
bool MakeAddress(const std::string& marker, sockaddr_un& address, socklen_t& length)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : marker)
        hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    int n = std::snprintf(name, sizeof(name), "kavio-window-%016llx", static_cast<unsigned long long>(hash));
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name, size_t(n)); // sun_path[0] == 0: abstract
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(n));
    return true;
}

bool CarriesPointers(UINT message)
{
    switch (message)
    {
    case WM_CREATE: case WM_NCCREATE: case WM_SETTEXT: case WM_GETTEXT: case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED: case WM_NOTIFY: case WM_NCCALCSIZE:
        return true;
    default:
        return false;
    }
}

void Answer(int connection)
{
    std::vector<uint8_t> packet(sizeof(Request) + kMaxCopyData);
    ssize_t n = recv(connection, packet.data(), packet.size(), 0);
    if (n < ssize_t(sizeof(Request)))
        return;
    Request request;
    std::memcpy(&request, packet.data(), sizeof(request));
    if (request.dataSize > size_t(n) - sizeof(Request))
        return;
    const uint8_t* data = packet.data() + sizeof(Request);
    Reply reply = {};
    std::vector<uint64_t> windows;
    HWND window = reinterpret_cast<HWND>(uintptr_t(request.window));
    bool local = window && IsWindowOfThisProcess(window);
    switch (request.op)
    {
    case kOpEnum:
        for (HWND w : GetLocalTopLevelWindows())
            if (windows.size() < kMaxWindows)
                windows.push_back(uint64_t(uintptr_t(w)));
        reply.ok = 1;
        break;
    case kOpSend:
    case kOpPost:
        if (!local || !IsWindow(window) || CarriesPointers(request.message) ||
            (request.op == kOpPost && request.message == WM_COPYDATA))
        {
            reply.error = local ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE;
            break;
        }
        if (request.op == kOpPost)
        {
            reply.ok = PostMessageW(window, request.message, WPARAM(request.wParam), LPARAM(request.lParam));
            reply.error = reply.ok ? 0 : GetLastError();
            break;
        }
        {
            COPYDATASTRUCT copy = {ULONG_PTR(request.lParam), request.dataSize,
                                   const_cast<uint8_t*>(request.dataSize ? data : nullptr)};
            LPARAM lParam = request.message == WM_COPYDATA ? LPARAM(&copy) : LPARAM(request.lParam);
            DWORD_PTR result = 0;
            reply.ok = SendMessageTimeoutW(window, request.message, WPARAM(request.wParam), lParam, SMTO_BLOCK,
                                           request.timeoutMs, &result) != 0;
            reply.result = int64_t(result);
            reply.error = reply.ok ? 0 : GetLastError();
        }
        break;
    case kOpQuery:
        if (!local || !IsWindow(window))
        {
            reply.ok = request.reserved == kSessionIsWindow; // "no such window" is an answer
            reply.error = ERROR_INVALID_WINDOW_HANDLE;
            break;
        }
        reply.ok = 1;
        switch (request.reserved) // the query kind
        {
        case kSessionIsWindow: reply.result = 1; break;
        case kSessionIsIconic: reply.result = IsIconic(window); break;
        case kSessionShowWindow: reply.result = ShowWindow(window, request.argument); break;
        case kSessionSetForeground: reply.result = SetForegroundWindow(window); break;
        default: reply.ok = 0; reply.error = ERROR_INVALID_PARAMETER; break;
        }
        break;
    default:
        return;
    }
    reply.count = uint32_t(windows.size());
    std::vector<uint8_t> out(sizeof(Reply) + windows.size() * sizeof(uint64_t));
    std::memcpy(out.data(), &reply, sizeof(reply));
    if (!windows.empty())
        std::memcpy(out.data() + sizeof(Reply), windows.data(), windows.size() * sizeof(uint64_t));
    send(connection, out.data(), out.size(), MSG_NOSIGNAL);
}

void Serve(int listener)
{
    for (;;)
    {
        int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // Abstract sockets have no file permissions: only this user's
        // processes are answered.
        ucred peer = {};
        socklen_t size = sizeof(peer);
        if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid())
            Answer(connection);
        close(connection);
    }
}

void* ServeThread(void* listener)
{
    Serve(int(reinterpret_cast<intptr_t>(listener)));
    return nullptr;
}

void RemoveSocket()
{
    if (!g_SessionState.socketPath.empty())
        unlink(g_SessionState.socketPath.c_str());
}

void StartServer()
{
    std::string path = DesktopFolder() + "/w-" + std::to_string(getpid()) + ".sock";
    sockaddr_un address;
    socklen_t length;
    MakeAddress(path, address, length);
    int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    // Listening before the marker exists: a client never finds a marker of a
    // live process unanswered.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 16) != 0)
    {
        close(listener);
        return;
    }
    int marker = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (marker < 0)
    {
        close(listener);
        return;
    }
    close(marker);
    g_SessionState.socketPath = path;
    std::atexit(RemoveSocket);
    // A bare thread, not std::thread: std::thread keeps its start record on
    // the engine's heap, and a process that ends at once (a fatal error at
    // start-up) releases that heap while the new thread may not have read
    // its record yet.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, ServeThread, reinterpret_cast<void*>(intptr_t(listener))) != 0)
        close(listener);
    pthread_attr_destroy(&attributes);
}

// One request to the process owning the window (or a pid's socket path).
bool Ask(const std::string& path, const Request& request, const void* data, UINT timeoutMs, Reply& reply,
         std::vector<uint64_t>* windows)
{
    sockaddr_un address;
    socklen_t length;
    MakeAddress(path, address, length);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
    {
        if (errno == ECONNREFUSED)
            unlink(path.c_str()); // its process has ended: the marker is stale
        close(fd);
        return false;
    }
    std::vector<uint8_t> packet(sizeof(Request) + request.dataSize);
    std::memcpy(packet.data(), &request, sizeof(Request));
    if (request.dataSize)
        std::memcpy(packet.data() + sizeof(Request), data, request.dataSize);
    bool ok = send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == ssize_t(packet.size());
    if (ok)
    {
        pollfd wait = {fd, POLLIN, 0};
        int waitMs = timeoutMs >= 0x7FFFFFFFu ? -1 : int(timeoutMs) + 1000;
        ok = poll(&wait, 1, waitMs) == 1;
    }
    std::vector<uint8_t> in(sizeof(Reply) + kMaxWindows * sizeof(uint64_t));
    ssize_t n = ok ? recv(fd, in.data(), in.size(), 0) : -1;
    close(fd);
    if (n < ssize_t(sizeof(Reply)))
        return false;
    std::memcpy(&reply, in.data(), sizeof(Reply));
    if (windows)
    {
        size_t count = std::min<size_t>(reply.count, (size_t(n) - sizeof(Reply)) / sizeof(uint64_t));
        windows->resize(count);
        if (count)
            std::memcpy(windows->data(), in.data() + sizeof(Reply), count * sizeof(uint64_t));
    }
    return true;
}

std::string SocketOf(HWND window)
{
    return DesktopFolder() + "/w-" + std::to_string(ProcessOfWindow(window)) + ".sock";
}
} // namespace

void SessionWindowCreated(HWND window) { std::call_once(g_SessionState.serverOnce, StartServer); }

std::vector<HWND> SessionRemoteTopLevelWindows()
{
    std::vector<HWND> out;
    std::string folder = DesktopFolder();
    std::string own = "w-" + std::to_string(getpid()) + ".sock";
    std::vector<std::string> sockets;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            std::string name = entry->d_name;
            if (name.size() > 7 && name.compare(0, 2, "w-") == 0 && name != own &&
                name.compare(name.size() - 5, 5, ".sock") == 0)
                sockets.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    for (const std::string& path : sockets)
    {
        Request request = {};
        request.op = kOpEnum;
        Reply reply;
        std::vector<uint64_t> windows;
        if (Ask(path, request, nullptr, 500, reply, &windows))
            for (uint64_t w : windows)
                out.push_back(reinterpret_cast<HWND>(uintptr_t(w)));
    }
    return out;
}

bool SessionSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result)
{
    Request request = {};
    request.op = kOpSend;
    request.message = message;
    request.window = uint64_t(uintptr_t(window));
    request.wParam = uint64_t(wParam);
    request.lParam = int64_t(lParam);
    request.timeoutMs = timeoutMs;
    const void* data = nullptr;
    if (message == WM_COPYDATA)
    {
        const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!copy || copy->cbData > kMaxCopyData || (copy->cbData && !copy->lpData))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        request.lParam = int64_t(copy->dwData);
        request.dataSize = copy->cbData;
        data = copy->lpData;
    }
    else if (CarriesPointers(message))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    Reply reply;
    if (!Ask(SocketOf(window), request, data, timeoutMs, reply, nullptr))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!reply.ok)
    {
        SetLastError(reply.error);
        return false;
    }
    *result = LRESULT(reply.result);
    return true;
}

bool SessionPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Request request = {};
    request.op = kOpPost;
    request.message = message;
    request.window = uint64_t(uintptr_t(window));
    request.wParam = uint64_t(wParam);
    request.lParam = int64_t(lParam);
    Reply reply;
    if (!Ask(SocketOf(window), request, nullptr, 1000, reply, nullptr))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!reply.ok)
        SetLastError(reply.error);
    return reply.ok != 0;
}

bool SessionWindowQuery(HWND window, int query, int argument, LRESULT* result)
{
    Request request = {};
    request.op = kOpQuery;
    request.window = uint64_t(uintptr_t(window));
    request.argument = argument;
    request.reserved = uint32_t(query);
    Reply reply;
    if (!Ask(SocketOf(window), request, nullptr, 1000, reply, nullptr))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!reply.ok)
    {
        SetLastError(reply.error);
        return false;
    }
    *result = LRESULT(reply.result);
    return true;
}

// ---------------------------------------------------------------------------
// Desktops and named mutexes

HDESK GetThreadDesktop(DWORD threadId) { return reinterpret_cast<HDESK>(&g_SessionState.desktop); }

BOOL GetUserObjectInformationA(HANDLE object, int index, void* out, DWORD size, DWORD* needed)
{
    if (object != &g_SessionState.desktop || index != UOI_NAME)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::string name = DesktopName();
    DWORD length = DWORD(name.size() + 1);
    if (needed)
        *needed = length;
    if (!out || size < length)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(out, name.c_str(), length);
    return TRUE;
}

// A named mutex exists while the process that created it holds its lock file
// (an advisory lock in the session folder); a later CreateMutexA of the name
// gets a handle and ERROR_ALREADY_EXISTS. Ownership and waiting are not
// modelled: the engine only asks whether the name exists.
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name)
{
    MutexObject* mutex = new MutexObject;
    SetLastError(ERROR_SUCCESS);
    if (name && *name)
    {
        std::string path = SessionFolder() + "/mutex-" + SessionFileName(name);
        mutex->fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (mutex->fd < 0)
        {
            delete mutex;
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        if (flock(mutex->fd, LOCK_EX | LOCK_NB) != 0)
            SetLastError(ERROR_ALREADY_EXISTS);
    }
    std::lock_guard<std::mutex> lock(g_SessionState.handleLock);
    g_SessionState.mutexes.insert(mutex);
    DWORD error = GetLastError();
    SetLastError(error);
    return mutex;
}

BOOL CloseHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_SessionState.handleLock);
    MutexObject* mutex = static_cast<MutexObject*>(handle);
    if (!g_SessionState.mutexes.erase(mutex))
    {
        if (CloseHidLayerHandle(handle))
            return TRUE;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (mutex->fd >= 0)
        close(mutex->fd);
    delete mutex;
    return TRUE;
}
