#pragma once

// The player executable run by a test as a finished game runs: in a child
// process, in a working folder of the test's own, with the environment the
// test gives, its standard output and standard error in one file. Shared by
// every test that plays the executable (the player's process tests, the lit
// frame, the demo game).
//
// The child's environment is built by the test: EnvironmentWith takes this
// process's and replaces the variables the run sets, and OwnFolderVariables
// gives a run HOME, XDG and registry folders of its own, so that the screen
// size and preferences the player stores never carry over to another run.

#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

struct PlayerChildProcess
{
    std::vector<std::string> words;       // the program's path, then its arguments
    std::vector<std::string> environment; // every variable, as "NAME=VALUE"
    std::filesystem::path folder;         // the working folder
    std::filesystem::path output;         // standard output and standard error
    // A safety net far above any game's run time: the child is killed then.
    int timeoutSeconds = 300;
    // A termination request sent at once: it waits, blocked, until the
    // player's handler takes it, and then ends the run as closing the window
    // would (a run that fails at start-up ends before it reads it).
    bool terminateAtOnce = false;
    // Called about every millisecond while the child runs (a test may pump
    // its own messages meanwhile).
    std::function<void()> whileWaiting;

    // The child's exit code; -1 when the safety net stopped it, -2 when no
    // child could be started, -3 when a signal ended it.
    int Run() const
    {
        std::vector<std::string> argvWords = words, envWords = environment;
        std::vector<char*> argv, envp;
        for (std::string& word : argvWords)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        for (std::string& entry : envWords)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        sigset_t termination, previous;
        sigemptyset(&termination);
        sigaddset(&termination, SIGTERM);
        if (terminateAtOnce)
            sigprocmask(SIG_BLOCK, &termination, &previous);
        const pid_t child = fork();
        if (child == 0)
        {
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || chdir(folder.c_str()) != 0)
                _exit(126);
            dup2(out, 1);
            dup2(out, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (terminateAtOnce)
        {
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            if (child > 0)
                kill(child, SIGTERM);
        }
        if (child < 0)
            return -2;
        int status = 0;
        for (long waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited)
        {
            if (waited >= long(timeoutSeconds) * 1000)
            {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return -1;
            }
            if (whileWaiting)
                whileWaiting();
            usleep(1000);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    }
};

// This process's environment without the variables `set` gives and those
// named in `removed` ("NAME"), then `set` ("NAME=VALUE").
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set,
                                                const std::vector<std::string>& removed = {})
{
    auto named = [](const std::string& entry, const std::string& name)
    { return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '='; };
    std::vector<std::string> out;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text(*entry);
        bool replaced = false;
        for (const std::string& variable : set)
            replaced = replaced || named(text, variable.substr(0, variable.find('=')));
        for (const std::string& name : removed)
            replaced = replaced || named(text, name);
        if (!replaced)
            out.push_back(text);
    }
    out.insert(out.end(), set.begin(), set.end());
    return out;
}

// HOME, the XDG config, data and cache folders and the registry folder of a
// run, made under root.
inline std::vector<std::string> OwnFolderVariables(const std::filesystem::path& root)
{
    const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                           {"XDG_CONFIG_HOME", "config"},
                                                           {"XDG_DATA_HOME", "data"},
                                                           {"XDG_CACHE_HOME", "cache"},
                                                           {"KAVIO_REGISTRY_DIR", "registry"}};
    std::vector<std::string> variables;
    for (const auto& [variable, folder] : folders)
    {
        std::filesystem::create_directories(root / folder);
        variables.push_back(std::string(variable) + "=" + (root / folder).string());
    }
    return variables;
}
