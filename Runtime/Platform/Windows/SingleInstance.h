#pragma once

// One running instance of a game per desktop: a second start finds the
// first through the named mutex "<name>-SingleInstanceMutex-<desktop>",
// then its window through the registered message "<name>IdentityMessage",
// brings it to the front and hands it a text by WM_COPYDATA. The running
// instance's window procedure answers AnswerIdentityMessage first for every
// message.
//
// Main thread.

#include <string>

#include "PlatformLayers/Windows/WinApi.h"

class SingleInstance
{
public:
    explicit SingleInstance(const char* name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool IsAnotherInstanceRunning();
    bool FindOtherInstanceWindow();
    void ActivateOtherInstance(const std::string& text);
    LRESULT AnswerIdentityMessage(UINT message) const;

    const std::string& GetMutexName() const { return m_MutexName; }
    HWND GetOtherInstanceWindow() const { return m_OtherWindow; }

private:
    static BOOL FindWindowCallback(HWND window, LPARAM parameter);

    std::string m_Name;
    std::string m_MutexName;
    HANDLE m_Mutex = nullptr;
    bool m_AnotherInstance = false;
    HWND m_OtherWindow = nullptr;
    UINT m_IdentityMessage = 0;
};
