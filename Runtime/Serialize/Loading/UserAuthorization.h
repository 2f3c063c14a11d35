#pragma once

// User authorization: which permissions (1 webcam, 2 microphone) the user
// granted, the pending request and the hidden game object carrying the
// dialog script that presents the question. Lives next to AsyncOperation
// because it needs both operations and game objects.
//
// Main thread only (script calls and the GUI event dispatch). One global
// instance; ResetUserAuthorizationManagerForTests returns it to its start.

class AsyncOperation;
namespace Kavio
{
class Component;
}

// A set of permission bits; scripts pass and read it as an int.
enum class UserAuthorizationMode : int
{
    kUserAuthorizationNone = 0,
    kUserAuthorizationWebCam = 1,
    kUserAuthorizationMicrophone = 2
};
using enum UserAuthorizationMode;

constexpr UserAuthorizationMode operator|(UserAuthorizationMode a, UserAuthorizationMode b)
{
    return UserAuthorizationMode(int(a) | int(b));
}
constexpr UserAuthorizationMode operator&(UserAuthorizationMode a, UserAuthorizationMode b)
{
    return UserAuthorizationMode(int(a) & int(b));
}

class UserAuthorizationManager
{
public:
    // A new reference for the caller: done at once when a request is already
    // pending (with an error) or every bit is granted; else the pending one.
    AsyncOperation* RequestUserAuthorization(UserAuthorizationMode mode);
    // Every requested bit is granted.
    bool HasUserAuthorization(UserAuthorizationMode mode) const { return (m_Granted & mode) == mode; }
    void ReplyToUserAuthorizationRequest(bool granted);
    UserAuthorizationMode GetUserAuthorizationRequestMode() const { return m_Requested; }
    bool IsUserAuthorizationRequestDone() const { return m_Requested == kUserAuthorizationNone; }
    // GUI dispatch, before events reach scripts: destroys the dialog when no
    // request is pending (null), else makes it on first use and returns its
    // script component (class 114), null when the script cannot be added.
    Kavio::Component* UpdateUserAuthorizationDialog();

    int GetDialogInstanceID() const { return m_DialogInstanceID; }
    // Releases the pending operation and destroys the dialog (tests, clean-up).
    void Reset();

private:
    UserAuthorizationMode m_Granted = kUserAuthorizationNone;
    UserAuthorizationMode m_Requested = kUserAuthorizationNone;
    AsyncOperation* m_PendingOperation = nullptr;
    int m_DialogInstanceID = 0; // the dialog game object, 0 when none
};

UserAuthorizationManager& GetUserAuthorizationManager();
void ResetUserAuthorizationManagerForTests();
