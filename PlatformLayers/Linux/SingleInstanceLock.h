#pragma once

#include <string>

// One running instance per identity. The named mutex becomes an advisory
// lock on a file "<identity>-SingleInstanceMutex-<desktop>" in the runtime
// folder ($XDG_RUNTIME_DIR, else $TMPDIR, else /tmp); the instance's window is
// stood for by a datagram socket "<identity>IdentityMessage" bound there, on
// which a second instance sends its text.
//
// Main thread only. The object keeps its lock and socket for its lifetime.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const std::string& identity);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when this process now holds the lock (and has bound its socket).
    bool IsAnotherInstanceRunning();
    // The running instance's message socket can be reached.
    bool FindOtherInstanceWindow();
    // Sends the text to the running instance; true when it was delivered.
    bool ActivateOtherInstance(const std::string& text);
    // The first text waiting from another instance, or empty (non-blocking).
    std::string ReceiveActivation();

    const std::string& GetIdentity() const { return m_Identity; }

private:
    int ConnectToOtherInstance() const;

    std::string m_Identity;
    std::string m_Folder;
    int m_LockFile = -1;
    int m_Socket = -1;
};
