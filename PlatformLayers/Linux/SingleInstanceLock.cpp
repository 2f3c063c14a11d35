#include "PlatformLayers/Linux/SingleInstanceLock.h"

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

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}
} // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& identity) : m_Identity(identity), m_Folder(RuntimeFolder()) {}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_Socket >= 0)
    {
        close(m_Socket);
        unlink((m_Folder + "/" + m_Identity + "IdentityMessage").c_str());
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

    std::string socketPath = m_Folder + "/" + m_Identity + "IdentityMessage";
    sockaddr_un address;
    if (MakeAddress(socketPath, address))
    {
        unlink(socketPath.c_str()); // left by an instance that died; we hold the lock
        m_Socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_Socket >= 0 && bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        {
            close(m_Socket);
            m_Socket = -1;
        }
    }
    return false;
}

// A datagram socket connected to the running instance's message socket, or -1.
int SingleInstanceLock::ConnectToOtherInstance() const
{
    sockaddr_un address;
    if (!MakeAddress(m_Folder + "/" + m_Identity + "IdentityMessage", address))
        return -1;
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
