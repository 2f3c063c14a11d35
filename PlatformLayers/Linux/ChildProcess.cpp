#include "PlatformLayers/Linux/ChildProcess.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Both ends close on exec: the child gets its own copies through dup2.
bool MakePipe(int fds[2])
{
    return pipe2(fds, O_CLOEXEC) == 0;
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}
} // namespace

bool RunProgramToEnd(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                     std::string& output, int& exitCode)
{
    output.clear();
    exitCode = -1;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (!MakePipe(in) || !MakePipe(out))
    {
        output = std::string("no pipe for the program: ") + std::strerror(errno);
        CloseIfOpen(in[0]);
        CloseIfOpen(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int started = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    CloseIfOpen(in[0]);
    CloseIfOpen(out[1]);
    if (started != 0)
    {
        output = "'" + program + "' cannot be started: " + std::strerror(started);
        CloseIfOpen(in[1]);
        CloseIfOpen(out[0]);
        return false;
    }

    // Input and output at once, so that neither side waits for the other
    // with a full pipe. A program that exits without reading its input
    // closes the pipe: writing then fails (EPIPE, the signal held off for the
    // write) and the rest is dropped.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    if (input.empty())
        CloseIfOpen(in[1]);
    while (out[0] >= 0)
    {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        const nfds_t count = in[1] >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)))
        {
            sigset_t pipeSignal, previous;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
            const ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n < 0 && errno == EPIPE)
            {
                // The pending signal of this thread's write is taken before
                // the mask returns.
                const timespec none = {0, 0};
                sigtimedwait(&pipeSignal, nullptr, &none);
            }
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            if (n > 0)
                written += size_t(n);
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                CloseIfOpen(in[1]);
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP))
        {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof(buffer));
            if (n > 0)
                output.append(buffer, size_t(n));
            else if (n == 0 || errno != EINTR)
                CloseIfOpen(out[0]);
        }
    }
    CloseIfOpen(in[1]);
    CloseIfOpen(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return true;
}
