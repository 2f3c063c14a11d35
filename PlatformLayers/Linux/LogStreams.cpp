#include "PlatformLayers/Linux/LogStreams.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool RedirectStandardStreamsToFile(const char* utf8Path, int* savedStdout, int* savedStderr)
{
    *savedStdout = dup(STDOUT_FILENO);
    *savedStderr = dup(STDERR_FILENO);
    if (*savedStdout < 0 || *savedStderr < 0)
        return false;
    // Linux paths are UTF-8 already; the file is always appended to.
    int fd = open(utf8Path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = dup2(fd, STDOUT_FILENO) >= 0 && dup2(STDOUT_FILENO, STDERR_FILENO) >= 0;
    close(fd);
    if (!ok)
        return false;
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
    return true;
}

void RestoreStandardStreams(int* savedStdout, int* savedStderr)
{
    fflush(stdout);
    fflush(stderr);
    if (*savedStdout >= 0)
    {
        dup2(*savedStdout, STDOUT_FILENO);
        close(*savedStdout);
        *savedStdout = -1;
    }
    if (*savedStderr >= 0)
    {
        dup2(*savedStderr, STDERR_FILENO);
        close(*savedStderr);
        *savedStderr = -1;
    }
}
