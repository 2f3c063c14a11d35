#pragma once

// A virtual X server of a test's own (Xvfb on the first free display number),
// for the desktop backend's tests under the x11 driver. Start fails when Xvfb
// is missing; the server is stopped with the object.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "PlatformLayers/Windows/WindowBackend.h"

class VirtualDisplay
{
public:
    bool Start()
    {
        for (int number = 90 + getpid() % 40; number < 200; ++number)
        {
            std::string name = ":" + std::to_string(number);
            std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (access(lock.c_str(), F_OK) == 0)
                continue;
            m_Pid = fork();
            if (m_Pid == 0)
            {
                int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int tries = 0; tries < 100; ++tries)
            {
                int status;
                if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
                {
                    m_Pid = -1;
                    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                        return false; // no Xvfb
                    break;            // that display was taken: try the next
                }
                if (Display* display = XOpenDisplay(name.c_str()))
                {
                    XCloseDisplay(display);
                    m_Name = name;
                    return true;
                }
                usleep(50000);
            }
            Stop();
        }
        return false;
    }
    void Stop()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
        m_Pid = -1;
    }
    ~VirtualDisplay() { Stop(); }
    const std::string& Name() const { return m_Name; }
    // The desktop backend over SDL's x11 driver on this display.
    bool SelectDesktopBackend() const
    {
        setenv("DISPLAY", m_Name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        return ::SelectWindowBackend("desktop");
    }

private:
    pid_t m_Pid = -1;
    std::string m_Name;
};
