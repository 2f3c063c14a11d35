#include "PlatformLayers/Linux/SingleInstanceLock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
std::string RuntimeFolder()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
    {
        const char* value = std::getenv(name);
        if (value && *value == '/')
            return value;
    }
    return "/tmp";
}

std::string DesktopName()
{
    const char* display = std::getenv("DISPLAY");
    std::string name = (display && *display) ? display : "headless";
    for (char& c : name)
        if (c == '/' || c == ':' || c == '.')
            c = '-';
    return name;
}

// The message socket: the file "<folder>/<identity>IdentityMessage", or,
// where that path does not fit a socket address (deep temporary folders), a
// name in the abstract namespace made from a 64-bit hash of the path, so both
// instances still meet. Fills the address; the empty string for the abstract
// form (nothing to unlink).
std::string MakeMessageAddress(const std::string& folder, const std::string& identity, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::string path = folder + "/" + identity + "IdentityMessage";
    if (path.size() < sizeof(address.sun_path))
    {
        std::memcpy(address.sun_path, path.c_str(), path.size());
        return path;
    }
    unsigned long long hash = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : path)
        hash = (hash ^ c) * 1099511628211ull;
    std::snprintf(address.sun_path + 1, sizeof(address.sun_path) - 1, "kavio-%016llx-IdentityMessage", hash);
    return std::string();
}
} // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& identity) : m_Identity(identity), m_Folder(RuntimeFolder()) {}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_Socket >= 0)
    {
        close(m_Socket);
        sockaddr_un address;
        std::string path = MakeMessageAddress(m_Folder, m_Identity, address);
        if (!path.empty())
            unlink(path.c_str());
    }
    if (m_LockFile >= 0)
        close(m_LockFile);
}

bool SingleInstanceLock::IsAnotherInstanceRunning()
{
    if (m_LockFile >= 0)
        return false;
    std::string lockPath = m_Folder + "/" + m_Identity + "-SingleInstanceMutex-" + DesktopName();
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false; // nothing to tell; run as the first instance
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        close(fd);
        return true;
    }
    m_LockFile = fd;

    sockaddr_un address;
    std::string socketPath = MakeMessageAddress(m_Folder, m_Identity, address);
    if (!socketPath.empty())
        unlink(socketPath.c_str()); // left by an instance that died; we hold the lock
    m_Socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_Socket >= 0 && bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(m_Socket);
        m_Socket = -1;
    }
    return false;
}

// A datagram socket connected to the running instance's message socket, or -1.
int SingleInstanceLock::ConnectToOtherInstance() const
{
    sockaddr_un address;
    MakeMessageAddress(m_Folder, m_Identity, address);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        fd = -1;
    }
    return fd;
}

bool SingleInstanceLock::FindOtherInstanceWindow()
{
    int fd = ConnectToOtherInstance();
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool SingleInstanceLock::ActivateOtherInstance(const std::string& text)
{
    int fd = ConnectToOtherInstance();
    if (fd < 0)
        return false;
    bool sent = send(fd, text.data(), text.size(), 0) == ssize_t(text.size());
    close(fd);
    return sent;
}

std::string SingleInstanceLock::ReceiveActivation()
{
    if (m_Socket < 0)
        return std::string();
    char buffer[4096];
    ssize_t n = recv(m_Socket, buffer, sizeof(buffer), 0);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}
