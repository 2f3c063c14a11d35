#include "Runtime/Platform/Windows/SingleInstance.h"

#include <vector>

SingleInstance::SingleInstance(const char* name) : m_Name(name ? name : "")
{
    m_IdentityMessage = RegisterWindowMessageA((m_Name + "IdentityMessage").c_str());
}

SingleInstance::~SingleInstance()
{
    // The player keeps its instance for the life of the process; an object
    // that ends earlier (tests) lets the name go.
    if (m_Mutex)
        CloseHandle(m_Mutex);
}

bool SingleInstance::IsAnotherInstanceRunning()
{
    m_MutexName = m_Name + "-SingleInstanceMutex-";
    HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
    DWORD needed = 0;
    if (!GetUserObjectInformationA(desktop, UOI_NAME, nullptr, 0, &needed) &&
        GetLastError() == ERROR_INSUFFICIENT_BUFFER)
    {
        std::vector<char> name(needed);
        if (GetUserObjectInformationA(desktop, UOI_NAME, name.data(), needed, &needed))
            m_MutexName += name.data();
    }
    if (m_Mutex)
        CloseHandle(m_Mutex);
    m_Mutex = CreateMutexA(nullptr, FALSE, m_MutexName.c_str());
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
    {
        m_AnotherInstance = true;
        return true;
    }
    return false;
}

BOOL SingleInstance::FindWindowCallback(HWND window, LPARAM parameter)
{
    SingleInstance* self = reinterpret_cast<SingleInstance*>(parameter);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(window, self->m_IdentityMessage, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 200, &answer) &&
        answer == self->m_IdentityMessage)
    {
        self->m_OtherWindow = window;
        return FALSE;
    }
    return TRUE;
}

bool SingleInstance::FindOtherInstanceWindow()
{
    if (!m_AnotherInstance || m_IdentityMessage == 0)
        return false;
    m_OtherWindow = nullptr;
    EnumWindows(FindWindowCallback, LPARAM(this));
    return m_OtherWindow != nullptr;
}

void SingleInstance::ActivateOtherInstance(const std::string& text)
{
    if (IsIconic(m_OtherWindow))
        ShowWindow(m_OtherWindow, SW_RESTORE);
    SetForegroundWindow(m_OtherWindow);
    COPYDATASTRUCT data = {0, DWORD(text.size() + 1), const_cast<char*>(text.c_str())};
    SendMessageA(m_OtherWindow, WM_COPYDATA, 0, LPARAM(&data));
}

LRESULT SingleInstance::AnswerIdentityMessage(UINT message) const
{
    return message == m_IdentityMessage ? LRESULT(m_IdentityMessage) : 0;
}
