#include "PlatformLayers/Linux/URLOpener.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace
{
// The opener's path: the first executable "xdg-open" of PATH's absolute
// folders (a relative folder would depend on the working folder).
std::string FindOpener()
{
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string candidate = folder + "/xdg-open";
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}
} // namespace

int StartURLOpener(const std::string& url)
{
    const std::string opener = FindOpener();
    if (opener.empty())
        return 2;
    // Everything the children use is made before fork: between fork and exec
    // only async-signal-safe calls run.
    std::vector<char> program(opener.begin(), opener.end());
    program.push_back(0);
    std::vector<char> argument(url.begin(), url.end());
    argument.push_back(0);
    char* const argv[] = {program.data(), argument.data(), nullptr};

    const pid_t child = fork();
    if (child < 0)
        return errno;
    if (child == 0)
    {
        // The intermediate child starts the opener and ends at once, so the
        // opener is adopted by init and never becomes this process's zombie.
        const pid_t opener = fork();
        if (opener == 0)
        {
            execv(argv[0], argv);
            _exit(127);
        }
        _exit(opener < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ECHILD;
}
