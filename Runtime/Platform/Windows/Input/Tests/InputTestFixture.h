#pragma once

// A fresh engine state per test with the real InputManager class registered
// (which installs the input owner), one manager in slot 1, the frame's delta
// time set by the test and a screen of a test-set height.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Platform/Windows/Input/InputDeltaTime.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"

namespace inputtest
{
struct TestScreen : ScreenManagerInterface
{
    int height = 240;
    int GetHeight() const override { return height; }
};

struct TestGUI : GUIStateInterface
{
    bool modal = false;
    bool IsShowingModalWindow() const override { return modal; }
};

inline std::vector<std::string>& LoggedMessages()
{
    static std::vector<std::string> s_Messages;
    return s_Messages;
}

inline bool RecordLog(int, const char* format, va_list args)
{
    std::string text = VFormat(format, args);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    LoggedMessages().push_back(text);
    return true;
}

inline size_t LoggedCount(const std::string& part)
{
    size_t n = 0;
    for (const std::string& m : LoggedMessages())
        n += m.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// The player window procedure's input path: focus to SetInputActive, every
// message to the polled state and then to the event queue.
inline LRESULT PlayerLikeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE)
        GetInputInterface().SetInputActive(LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0);
    bool handled = false;
    const LRESULT result = GetInputInterface().ProcessMessage(window, message, wParam, lParam, &handled);
    GetInputInterface().QueueEventFromMessage(window, message, wParam, lParam);
    return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        LoggedMessages().clear();
        AddLogListener(RecordLog);
        // What is printed to the log goes to a file of the test's own.
        m_LogPath = testing::TempDir() + "input_test_log_" + std::to_string(getpid()) + ".txt";
        SetLogFileName(m_LogPath);
        SetPlayerLogSetting(kPlayerLogOn);
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterInputManagerClass();
            }
        } startup;
        RunClassStartup(startup);
        m_Input = static_cast<InputManager*>(Object::Produce(ClassID::InputManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kInputManagerSlot, m_Input);
        SetScreenManagerInterface(&m_Screen);
        SetGUIStateInterface(&m_GUI);
        SetInputDeltaTime(1.0f / 60.0f);
    }

    void TearDown() override
    {
        ResetEngineStateForTests();
        CloseLogFile();
        std::remove(m_LogPath.c_str());
    }

    // The log file's text so far; the file is closed (a later print starts a new one).
    std::string TakeLogText()
    {
        CloseLogFile();
        std::ifstream in(m_LogPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // One frame as the frame routine runs it: the input step, then the end.
    void Frame()
    {
        m_Input->ProcessInput();
        m_Input->ClearFrameState();
    }

    InputManager& Input() { return *m_Input; }

    std::string m_LogPath;
    InputManager* m_Input = nullptr;
    TestScreen m_Screen;
    TestGUI m_GUI;
};
} // namespace inputtest
