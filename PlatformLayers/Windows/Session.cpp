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

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
std::mutex g_SessionLock;
std::map<std::wstring, UINT> g_Messages; // lower-cased name -> id, this process's cache
std::vector<std::wstring> g_LocalMessages; // when the session table cannot be used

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
    std::lock_guard<std::mutex> lock(g_SessionLock);
    auto cached = g_Messages.find(key);
    if (cached != g_Messages.end())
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
        g_LocalMessages.push_back(key);
        id = UINT(0xFFFF - (g_LocalMessages.size() - 1));
    }
    g_Messages[key] = id;
    return id;
}

UINT RegisterWindowMessageA(LPCSTR name) { return RegisterWindowMessageW(name ? LayerWiden(name).c_str() : nullptr); }

void SessionWindowCreated(HWND window) {}
std::vector<HWND> SessionRemoteTopLevelWindows() { return {}; }

bool SessionSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result)
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

bool SessionPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

bool SessionWindowQuery(HWND window, int query, int argument, LRESULT* result)
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}
