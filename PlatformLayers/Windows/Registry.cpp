// Registry functions over the registry files (RegistryFile.h).

#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <set>

#include "PlatformLayers/Windows/RegistryFile.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowBackend.h"

namespace
{
const char kHeader[] = "KAVIO-REGISTRY 1";

// Names compare without ASCII case (the process runs in the "C" locale, so
// this is what tolower does, without its per-byte call).
std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool MustEncode(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '@' || c == '[' || c == ']'; }

std::string Encode(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name)
    {
        if (MustEncode(c))
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += char(c);
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Decode(const std::string& text, std::string& out)
{
    bool plain = true;
    for (unsigned char c : text)
        plain = plain && !MustEncode(c);
    if (plain)
    {
        out = text;
        return true;
    }
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%')
        {
            if (i + 2 >= text.size())
                return false;
            int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            out += char(high * 16 + low);
            i += 2;
        }
        else if (MustEncode(c))
            return false;
        else
            out += char(c);
    }
    return true;
}

struct Problems
{
    bool header = false, syntax = false, orphan = false, truncated = false, duplicateKey = false, duplicateValue = false;
    std::string Text() const
    {
        std::string out;
        if (header) out += "missing or unknown header line\n";
        if (syntax) out += "lines that cannot be read were skipped\n";
        if (orphan) out += "values before any key were skipped\n";
        if (truncated) out += "the last line is cut off and was skipped\n";
        if (duplicateKey) out += "a key appears more than once (merged)\n";
        if (duplicateValue) out += "a value appears more than once (the last kept)\n";
        return out;
    }
};

// The path of a key below a root: '\' separated, no empty parts.
bool NormalizePath(const std::string& path, std::string& out)
{
    out.clear();
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty())
        {
            if (part.size() > 255)
                return false;
            if (!out.empty())
                out += '\\';
            out += part;
        }
        start = end + 1;
    }
    return out.size() <= 4096;
}

int RootIndex(HKEY root)
{
    if (root == HKEY_CLASSES_ROOT)
        return 0;
    if (root == HKEY_CURRENT_USER)
        return 1;
    if (root == HKEY_LOCAL_MACHINE)
        return 2;
    return -1;
}

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

struct OpenKey
{
    uint32_t magic = 0x4B455921;
    int root = 0;
    std::string path;
    bool writable = false;
};

// The text this process last wrote for each root and the contents it holds.
// When the file still holds exactly that text (no other writer came in
// between), the next update starts from the kept contents instead of parsing
// the text again: comparing is far cheaper than parsing a large file.
struct WrittenRoot
{
    bool valid = false;
    std::string path;
    std::string text;
    RegistryContents contents;
};

// Everything this file keeps for the process. The open keys belong to their
// callers until RegCloseKey; the written texts are checked against the file
// before use, so a stale one is only a slower update; a damaged file is
// reported once for the process.
// The descriptors a root's writers keep open between calls: the lock file
// and the file appended to. Each serves while its file still has a name (a
// link count above 0): a whole-file writer renames a new file over the one
// appended to, and a lock file deleted or replaced is no lock any more. Owned by this
// process: a forked child drops them (a shared descriptor would share the
// parent's lock) and opens its own.
struct RootFiles
{
    std::string path; // the root's file the descriptors belong to
    int lockFd = -1;
    int appendFd = -1;
};

struct RegistryState
{
    std::mutex lock; // reported, openKeys
    std::set<std::string> reported; // damaged files already reported: path + size + time
    std::set<OpenKey*> openKeys;
    // Held around each use of the writers' lock file: the process's threads
    // share one descriptor, whose lock does not keep them from each other.
    std::mutex filesLock; // files
    RootFiles files[3];
    std::mutex writtenLock; // written
    WrittenRoot written[3];
};
RegistryState g_RegistryState;

void CloseRootFiles(RootFiles& files)
{
    if (files.lockFd >= 0)
        close(files.lockFd);
    if (files.appendFd >= 0)
        close(files.appendFd);
    files = RootFiles();
}

void ForgetRootFilesInChild()
{
    // The mutex may have been held by another thread at the fork.
    new (&g_RegistryState.filesLock) std::mutex;
    for (RootFiles& files : g_RegistryState.files)
        CloseRootFiles(files);
}
const int s_ForkHandlerInstalled = pthread_atfork(nullptr, nullptr, ForgetRootFilesInChild);

bool Resolve(HKEY key, int& root, std::string& path, bool& writable)
{
    int index = RootIndex(key);
    if (index >= 0)
    {
        root = index;
        path.clear();
        writable = index == 1;
        return true;
    }
    std::lock_guard<std::mutex> lock(g_RegistryState.lock);
    OpenKey* open = reinterpret_cast<OpenKey*>(key);
    if (!g_RegistryState.openKeys.count(open))
        return false;
    root = open->root;
    path = open->path;
    writable = open->writable;
    return true;
}

std::string Join(const std::string& base, const std::string& sub)
{
    if (base.empty())
        return sub;
    if (sub.empty())
        return base;
    return base + "\\" + sub;
}

bool ReadWholeFile(const std::string& path, std::string& out, struct stat* info)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (info)
        fstat(fd, info);
    out.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        out.append(buffer, size_t(n));
    close(fd);
    return n == 0;
}

// The contents of a root as they are on disk now; damage is reported once.
RegistryContents LoadRoot(int root)
{
    std::string path = GetRegistryFilePath(reinterpret_cast<HKEY>(uintptr_t(0x80000000u + unsigned(root))));
    std::string text;
    struct stat info = {};
    if (!ReadWholeFile(path, text, &info))
        return RegistryContents();
    std::string problems;
    RegistryContents contents = ParseRegistryFile(text, problems);
    if (!problems.empty())
    {
        std::string stamp = path + "|" + std::to_string(info.st_size) + "|" + std::to_string(info.st_mtim.tv_sec) + "." +
                            std::to_string(info.st_mtim.tv_nsec) + "|" + std::to_string(info.st_ino);
        bool report;
        {
            std::lock_guard<std::mutex> lock(g_RegistryState.lock);
            report = g_RegistryState.reported.insert(stamp).second;
        }
        if (report)
            GetWindowsLayerReports().RegistryFileDamaged(path, problems);
    }
    return contents;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Runs `work` with the root's file path and its kept descriptors under the
// writers' lock (the lock file, held through a descriptor kept open for the
// process). False (last error set) when the folder or the lock cannot be had.
template <class Work>
bool WithRootLock(int root, Work work)
{
    const std::string folder = GetRegistryFolder();
    if (folder.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const std::string path = folder + "/" + kRootNames[root] + ".reg";
    const std::string lockPath = path + ".lock";
    std::lock_guard<std::mutex> inProcess(g_RegistryState.filesLock);
    RootFiles& files = g_RegistryState.files[root];
    if (files.path != path)
        CloseRootFiles(files);
    // A kept descriptor locks only while the lock file it was opened on is
    // still the one at the path: a writer that opens the path anew (after the
    // file was deleted or replaced) would not be kept out by it.
    for (int attempt = 0;; ++attempt)
    {
        if (files.lockFd < 0)
        {
            // Create the folder and its parents.
            for (size_t i = 1; i <= folder.size(); ++i)
                if (i == folder.size() || folder[i] == '/')
                    mkdir(folder.substr(0, i).c_str(), 0700);
            files.lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (files.lockFd < 0)
            {
                CloseRootFiles(files);
                SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
            files.path = path;
        }
        if (flock(files.lockFd, LOCK_EX) != 0)
        {
            CloseRootFiles(files);
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        struct stat now = {};
        if (fstat(files.lockFd, &now) == 0 && now.st_nlink > 0)
            break;
        CloseRootFiles(files);
        if (attempt == 2)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    const bool ok = work(path, files);
    flock(files.lockFd, LOCK_UN);
    return ok;
}

// Changes a root's file under its lock: read, change, write a temporary
// file, rename it over the old one. False (last error set) on failure.
// `mustWrite`, asked after the change, may answer that the file stays as it
// is (still a success).
template <class Change, class MustWrite>
bool UpdateRoot(int root, Change change, MustWrite mustWrite)
{
    return WithRootLock(root, [&](const std::string& path, RootFiles&) {
        // Temporary files are only made under the lock: any left is a dead writer's.
        const size_t slash = path.rfind('/');
        const std::string folder = path.substr(0, slash);
        if (DIR* dir = opendir(folder.c_str()))
        {
            std::string prefix = path.substr(slash + 1) + ".tmp-";
            while (dirent* entry = readdir(dir))
                if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
                    unlink((folder + "/" + entry->d_name).c_str());
            closedir(dir);
        }
        std::lock_guard<std::mutex> written(g_RegistryState.writtenLock);
        WrittenRoot& kept = g_RegistryState.written[root];
        RegistryContents contents;
        std::string current;
        if (kept.valid && kept.path == path && ReadWholeFile(path, current, nullptr) && current == kept.text)
            contents = std::move(kept.contents);
        else
            contents = LoadRoot(root);
        kept.valid = false;
        bool ok = change(contents);
        if (ok && !mustWrite())
            return true; // kept stays invalid: the next update reads the file
        if (ok)
        {
            contents.appended = false;
            std::string text = SerializeRegistryFile(contents);
            std::string temporary = path + ".tmp-" + std::to_string(getpid());
            int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ok = fd >= 0 && WriteAll(fd, text) && fsync(fd) == 0;
            if (fd >= 0)
                close(fd);
            ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
            if (!ok)
            {
                unlink(temporary.c_str());
                SetLastError(ERROR_CANTWRITE);
            }
            else
            {
                kept.valid = true;
                kept.path = path;
                kept.text = std::move(text);
                kept.contents = std::move(contents);
            }
        }
        return ok;
    });
}

template <class Change>
bool UpdateRoot(int root, Change change)
{
    return UpdateRoot(root, change, [] { return true; });
}

RegistryKey& KeyFor(RegistryContents& contents, const std::string& path)
{
    RegistryKey& key = contents.keys[Lower(path)];
    if (key.path.empty())
        key.path = path;
    return key;
}

// "name=type:hex" ("@" the default value's name).
bool ParseValueLine(const std::string& line, RegistryValue& value)
{
    size_t equals = line.find('=');
    size_t colon = equals == std::string::npos ? std::string::npos : line.find(':', equals + 1);
    if (colon == std::string::npos)
        return false;
    std::string encodedName = line.substr(0, equals);
    value.name.clear();
    if (encodedName != "@" && (encodedName.empty() || !Decode(encodedName, value.name)))
        return false;
    std::string typeText = line.substr(equals + 1, colon - equals - 1);
    std::string hex = line.substr(colon + 1);
    bool sound = !typeText.empty() && typeText.size() <= 10 && hex.size() % 2 == 0;
    unsigned long long type = 0;
    for (char c : typeText)
    {
        if (c < '0' || c > '9')
            sound = false;
        else
            type = type * 10 + unsigned(c - '0');
    }
    sound = sound && type <= 0xFFFFFFFFull;
    value.bytes.clear();
    value.bytes.reserve(hex.size() / 2);
    for (size_t i = 0; sound && i < hex.size(); i += 2)
    {
        int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            sound = false;
        else
            value.bytes.push_back(uint8_t(high * 16 + low));
    }
    value.type = DWORD(type);
    return sound;
}

// A value line starts with its name, and the reader takes a line starting
// with '#' as a comment and one starting with '+' or '-' as an appended
// change: a name starting with one of them has that byte encoded too.
std::string EncodeValueName(const std::string& name)
{
    if (name.empty())
        return std::string("@");
    std::string out = Encode(name);
    if (out[0] == '#' || out[0] == '+' || out[0] == '-')
    {
        static const char kHex[] = "0123456789ABCDEF";
        const unsigned char c = static_cast<unsigned char>(out[0]);
        out.replace(0, 1, std::string {'%', kHex[c >> 4], kHex[c & 15]});
    }
    return out;
}

void AppendHex(std::string& out, const std::vector<uint8_t>& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    for (uint8_t b : bytes)
    {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
}

void ApplyChange(RegistryKey& key, const RegistryValueChange& change)
{
    if (change.erase)
    {
        key.values.erase(Lower(change.name));
        return;
    }
    RegistryValue value;
    value.name = change.name;
    value.type = change.type;
    value.bytes = change.bytes;
    key.values[Lower(value.name)] = std::move(value);
}

// "+[path]name=type:hex" or "-[path]name": one appended change.
bool ApplyAppendedLine(RegistryContents& contents, const std::string& line)
{
    const size_t close = line.find(']');
    if (line.size() < 3 || line[1] != '[' || close == std::string::npos)
        return false;
    std::string decoded, path;
    if (!Decode(line.substr(2, close - 2), decoded) || !NormalizePath(decoded, path) || path.empty())
        return false;
    const std::string rest = line.substr(close + 1);
    RegistryValueChange change;
    if (line[0] == '-')
    {
        change.erase = true;
        if (rest != "@" && (rest.empty() || !Decode(rest, change.name)))
            return false;
    }
    else
    {
        RegistryValue value;
        if (!ParseValueLine(rest, value))
            return false;
        change.name = std::move(value.name);
        change.type = value.type;
        change.bytes = std::move(value.bytes);
    }
    ApplyChange(KeyFor(contents, path), change);
    contents.appended = true;
    return true;
}

bool KeyExists(const RegistryContents& contents, const std::string& path)
{
    if (path.empty())
        return true;
    std::string lower = Lower(path);
    auto it = contents.keys.lower_bound(lower);
    if (it == contents.keys.end())
        return false;
    // The key itself, or any key below it (parents exist implicitly).
    return it->first == lower || (it->first.size() > lower.size() && it->first.compare(0, lower.size(), lower) == 0 &&
                                  it->first[lower.size()] == '\\');
}
} // namespace

RegistryContents ParseRegistryFile(const std::string& text, std::string& problemText)
{
    RegistryContents contents;
    Problems problems;
    RegistryKey* current = nullptr;
    std::set<std::string> seenKeys;
    size_t start = 0;
    bool first = true;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            problems.truncated = true; // written without its line break: cut off
            break;
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first)
        {
            first = false;
            if (line == kHeader)
                continue;
            problems.header = true;
        }
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '+' || line[0] == '-')
        {
            if (!ApplyAppendedLine(contents, line))
                problems.syntax = true;
            continue;
        }
        if (line[0] == '[')
        {
            std::string decoded, path;
            if (line.back() != ']' || line.size() < 2 || !Decode(line.substr(1, line.size() - 2), decoded) ||
                !NormalizePath(decoded, path) || path.empty())
            {
                problems.syntax = true;
                current = nullptr;
                continue;
            }
            if (!seenKeys.insert(Lower(path)).second)
                problems.duplicateKey = true;
            current = &KeyFor(contents, path);
            continue;
        }
        RegistryValue value;
        if (!ParseValueLine(line, value))
        {
            problems.syntax = true;
            continue;
        }
        if (!current)
        {
            problems.orphan = true;
            continue;
        }
        std::string lowerName = Lower(value.name);
        // Files this layer writes list a key's values in order: those go in
        // at the end without a search.
        auto& values = current->values;
        if (values.empty() || values.rbegin()->first < lowerName)
            values.emplace_hint(values.end(), std::move(lowerName), std::move(value));
        else
        {
            if (values.count(lowerName))
                problems.duplicateValue = true;
            values[lowerName] = std::move(value);
        }
    }
    problemText = problems.Text();
    return contents;
}

std::string SerializeRegistryFile(const RegistryContents& contents)
{
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [lower, key] : contents.keys)
    {
        out += "[" + Encode(key.path) + "]\n";
        for (const auto& [lowerName, value] : key.values)
        {
            out += EncodeValueName(value.name);
            out += "=" + std::to_string(value.type) + ":";
            AppendHex(out, value.bytes);
            out += "\n";
        }
    }
    return out;
}

std::string GetRegistryFolder()
{
    const char* set = std::getenv("KAVIO_REGISTRY_DIR");
    if (set && *set == '/')
        return set;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return std::string(config) + "/kavio-registry";
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return std::string(home) + "/.config/kavio-registry";
    return std::string();
}

std::string GetRegistryFilePath(HKEY root)
{
    int index = RootIndex(root);
    std::string folder = GetRegistryFolder();
    if (index < 0 || folder.empty())
        return std::string();
    return folder + "/" + kRootNames[index] + ".reg";
}

bool WriteRegistryFixture(HKEY root, const std::string& subKey, const std::string& valueName, DWORD type,
                          const void* data, size_t size)
{
    int index = RootIndex(root);
    std::string path;
    if (index < 0 || !NormalizePath(subKey, path) || path.empty())
        return false;
    return UpdateRoot(index, [&](RegistryContents& contents) {
        RegistryValue value;
        value.name = valueName;
        value.type = type;
        value.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        KeyFor(contents, path).values[Lower(valueName)] = value;
        return true;
    });
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD access, HKEY* result)
{
    if (!result)
        return LSTATUS(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    int root;
    std::string base, path;
    bool writable;
    if (!Resolve(key, root, base, writable))
        return LSTATUS(ERROR_INVALID_HANDLE);
    if (!NormalizePath(Join(base, subKey ? subKey : ""), path))
        return LSTATUS(ERROR_INVALID_PARAMETER);
    bool wantsWrite = (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE)) != 0;
    if (wantsWrite && root != 1)
        return LSTATUS(ERROR_ACCESS_DENIED);
    if (!KeyExists(LoadRoot(root), path))
        return LSTATUS(ERROR_FILE_NOT_FOUND);
    OpenKey* open = new OpenKey;
    open->root = root;
    open->path = path;
    open->writable = root == 1 && wantsWrite;
    std::lock_guard<std::mutex> lock(g_RegistryState.lock);
    g_RegistryState.openKeys.insert(open);
    *result = reinterpret_cast<HKEY>(open);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result)
{
    if (!result)
        return LSTATUS(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    int root;
    std::string base, path;
    bool writable;
    if (!Resolve(key, root, base, writable))
        return LSTATUS(ERROR_INVALID_HANDLE);
    if (root != 1)
        return LSTATUS(ERROR_ACCESS_DENIED);
    if (!NormalizePath(Join(base, subKey ? subKey : ""), path))
        return LSTATUS(ERROR_INVALID_PARAMETER);
    if (!path.empty() && !KeyExists(LoadRoot(root), path))
    {
        bool made = UpdateRoot(root, [&](RegistryContents& contents) {
            KeyFor(contents, path);
            return true;
        });
        if (!made)
            return LSTATUS(GetLastError());
    }
    OpenKey* open = new OpenKey;
    open->root = root;
    open->path = path;
    open->writable = true;
    std::lock_guard<std::mutex> lock(g_RegistryState.lock);
    g_RegistryState.openKeys.insert(open);
    *result = reinterpret_cast<HKEY>(open);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    if (RootIndex(key) >= 0)
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_RegistryState.lock);
    OpenKey* open = reinterpret_cast<OpenKey*>(key);
    if (!g_RegistryState.openKeys.erase(open))
        return LSTATUS(ERROR_INVALID_HANDLE);
    delete open;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size)
{
    int root;
    std::string path;
    bool writable;
    if (!Resolve(key, root, path, writable))
        return LSTATUS(ERROR_INVALID_HANDLE);
    if (data && !size)
        return LSTATUS(ERROR_INVALID_PARAMETER);
    RegistryContents contents = LoadRoot(root);
    auto k = contents.keys.find(Lower(path));
    if (k == contents.keys.end())
        return LSTATUS(KeyExists(contents, path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED);
    auto v = k->second.values.find(Lower(valueName ? valueName : ""));
    if (v == k->second.values.end())
        return LSTATUS(ERROR_FILE_NOT_FOUND);
    return CopyRegistryValueOut(v->second, type, data, size);
}

LSTATUS CopyRegistryValueOut(const RegistryValue& value, DWORD* type, BYTE* data, DWORD* size)
{
    if (type)
        *type = value.type;
    DWORD needed = DWORD(value.bytes.size());
    if (!size)
        return ERROR_SUCCESS;
    if (!data)
    {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed)
    {
        *size = needed;
        return LSTATUS(ERROR_MORE_DATA);
    }
    if (needed)
        std::memcpy(data, value.bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    int root;
    std::string path;
    bool writable;
    if (!Resolve(key, root, path, writable))
        return LSTATUS(ERROR_INVALID_HANDLE);
    if (!writable)
        return LSTATUS(ERROR_ACCESS_DENIED);
    if (!data && size)
        return LSTATUS(ERROR_INVALID_PARAMETER);
    if (path.empty())
        return LSTATUS(ERROR_ACCESS_DENIED); // values directly under the root are not allowed here
    bool ok = UpdateRoot(root, [&](RegistryContents& contents) {
        RegistryValue value;
        value.name = valueName ? valueName : "";
        value.type = type;
        if (size)
            value.bytes.assign(data, data + size);
        KeyFor(contents, path).values[Lower(value.name)] = value;
        return true;
    });
    return ok ? LSTATUS(ERROR_SUCCESS) : LSTATUS(GetLastError());
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    int root;
    std::string path;
    bool writable;
    if (!Resolve(key, root, path, writable))
        return LSTATUS(ERROR_INVALID_HANDLE);
    if (!writable)
        return LSTATUS(ERROR_ACCESS_DENIED);
    bool found = false;
    bool ok = UpdateRoot(root, [&](RegistryContents& contents) {
        auto k = contents.keys.find(Lower(path));
        found = k != contents.keys.end() && k->second.values.erase(Lower(valueName ? valueName : "")) > 0;
        return found;
    });
    if (!found)
        return LSTATUS(ERROR_FILE_NOT_FOUND);
    return ok ? LSTATUS(ERROR_SUCCESS) : LSTATUS(GetLastError());
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameCapacity, DWORD* reserved, DWORD* type,
                      BYTE* data, DWORD* size)
{
    (void)reserved;
    int root;
    std::string path;
    bool writable;
    if (!Resolve(key, root, path, writable))
        return LSTATUS(ERROR_INVALID_HANDLE);
    if (!name || !nameCapacity || (data && !size))
        return LSTATUS(ERROR_INVALID_PARAMETER);
    RegistryContents contents = LoadRoot(root);
    auto k = contents.keys.find(Lower(path));
    if (k == contents.keys.end() || index >= k->second.values.size())
        return LSTATUS(ERROR_NO_MORE_ITEMS);
    auto v = k->second.values.begin();
    std::advance(v, index);
    const RegistryValue& value = v->second;
    if (value.name.size() + 1 > *nameCapacity)
        return LSTATUS(ERROR_MORE_DATA);
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    *nameCapacity = DWORD(value.name.size());
    if (type)
        *type = value.type;
    if (size)
    {
        const DWORD needed = DWORD(value.bytes.size());
        if (data && *size < needed)
        {
            *size = needed;
            return LSTATUS(ERROR_MORE_DATA);
        }
        if (data && needed)
            std::memcpy(data, value.bytes.data(), needed);
        *size = needed;
    }
    return ERROR_SUCCESS;
}

LSTATUS SHDeleteKeyA(HKEY key, LPCSTR subKey)
{
    int root;
    std::string base, path;
    bool writable;
    if (!Resolve(key, root, base, writable))
        return LSTATUS(ERROR_INVALID_HANDLE);
    if (!writable)
        return LSTATUS(ERROR_ACCESS_DENIED);
    std::string sub;
    if (!subKey || !NormalizePath(subKey, sub) || sub.empty() || !NormalizePath(Join(base, sub), path))
        return LSTATUS(ERROR_INVALID_PARAMETER);
    bool found = false;
    bool ok = UpdateRoot(root, [&](RegistryContents& contents) {
        const std::string lower = Lower(path);
        for (auto it = contents.keys.begin(); it != contents.keys.end();)
        {
            const bool below = it->first == lower || (it->first.size() > lower.size() &&
                                                      it->first.compare(0, lower.size(), lower) == 0 &&
                                                      it->first[lower.size()] == '\\');
            if (below)
            {
                found = true;
                it = contents.keys.erase(it);
            }
            else
                ++it;
        }
        return found;
    });
    if (!found)
        return LSTATUS(ERROR_FILE_NOT_FOUND);
    return ok ? LSTATUS(ERROR_SUCCESS) : LSTATUS(GetLastError());
}

namespace
{
// The root and key path that a list of value changes goes to (only keys
// under the current user's root can be changed). Gives the answer at once
// for a refused key or an empty list, and nothing when there is work to do.
std::optional<LSTATUS> ValueChangesTarget(HKEY rootKey, const std::string& subKey,
                                          const std::vector<RegistryValueChange>& changes, int& root,
                                          std::string& path)
{
    root = RootIndex(rootKey);
    if (root < 0)
        return LSTATUS(ERROR_INVALID_HANDLE);
    if (root != 1)
        return LSTATUS(ERROR_ACCESS_DENIED);
    if (!NormalizePath(subKey, path) || path.empty())
        return LSTATUS(ERROR_INVALID_PARAMETER);
    if (changes.empty())
        return LSTATUS(ERROR_SUCCESS);
    return std::nullopt;
}
} // namespace

LSTATUS ApplyRegistryValueChanges(HKEY rootKey, const std::string& subKey, const std::vector<RegistryValueChange>& changes)
{
    int root = -1;
    std::string path;
    if (const std::optional<LSTATUS> answer = ValueChangesTarget(rootKey, subKey, changes, root, path))
        return *answer;
    bool ok = UpdateRoot(root, [&](RegistryContents& contents) {
        RegistryKey& target = KeyFor(contents, path);
        for (const RegistryValueChange& change : changes)
            ApplyChange(target, change);
        return true;
    });
    return ok ? LSTATUS(ERROR_SUCCESS) : LSTATUS(GetLastError());
}

std::string FormatAppendedRegistryChanges(const std::string& keyPath, const std::vector<RegistryValueChange>& changes)
{
    const std::string keyPart = "[" + Encode(keyPath) + "]";
    std::string lines;
    for (const RegistryValueChange& change : changes)
    {
        lines += change.erase ? '-' : '+';
        lines += keyPart;
        lines += EncodeValueName(change.name);
        if (!change.erase)
        {
            lines += "=" + std::to_string(change.type) + ":";
            AppendHex(lines, change.bytes);
        }
        lines += '\n';
    }
    return lines;
}

LSTATUS AppendRegistryValueChanges(HKEY rootKey, const std::string& subKey,
                                   const std::vector<RegistryValueChange>& changes)
{
    int root = -1;
    std::string path;
    if (const std::optional<LSTATUS> answer = ValueChangesTarget(rootKey, subKey, changes, root, path))
        return *answer;
    const std::string lines = FormatAppendedRegistryChanges(path, changes);
    const bool ok = WithRootLock(root, [&](const std::string& file, RootFiles& files) {
        // The kept descriptor serves while its file is still the one at the
        // path (still linked: a whole-file writer renames a new file over it).
        struct stat now = {};
        if (files.appendFd >= 0 && (fstat(files.appendFd, &now) != 0 || now.st_nlink == 0))
        {
            close(files.appendFd);
            files.appendFd = -1;
        }
        if (files.appendFd < 0)
        {
            files.appendFd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (files.appendFd < 0 || fstat(files.appendFd, &now) != 0)
            {
                if (files.appendFd >= 0)
                    close(files.appendFd);
                files.appendFd = -1;
                return false;
            }
        }
        const bool fresh = now.st_size == 0;
        // One write: a process killed around it leaves the whole line or none
        // (a reader skips a last line cut off without its line break).
        const std::string text = fresh ? std::string(kHeader) + "\n" + lines : lines;
        if (!WriteAll(files.appendFd, text))
            return false;
        // The kept text no longer matches the file: the next whole-file
        // update (a compaction) reads and parses it.
        std::lock_guard<std::mutex> lock(g_RegistryState.writtenLock);
        g_RegistryState.written[root].valid = false;
        return true;
    });
    return ok ? LSTATUS(ERROR_SUCCESS) : LSTATUS(ERROR_CANTWRITE);
}

LSTATUS CompactRegistryFile(HKEY rootKey)
{
    const int root = RootIndex(rootKey);
    if (root < 0)
        return LSTATUS(ERROR_INVALID_HANDLE);
    bool hadAppended = false;
    const bool ok = UpdateRoot(
        root,
        [&](RegistryContents& contents) {
            hadAppended = contents.appended;
            contents.appended = false;
            return true;
        },
        [&]() { return hadAppended; });
    return ok ? LSTATUS(ERROR_SUCCESS) : LSTATUS(GetLastError());
}

LSTATUS ReadRegistryKeyValues(HKEY key, std::vector<RegistryValue>& values)
{
    values.clear();
    int root;
    std::string path;
    bool writable;
    if (!Resolve(key, root, path, writable))
        return LSTATUS(ERROR_INVALID_HANDLE);
    RegistryContents contents = LoadRoot(root);
    auto k = contents.keys.find(Lower(path));
    if (k == contents.keys.end())
        return LSTATUS(KeyExists(contents, path) ? ERROR_SUCCESS : ERROR_KEY_DELETED);
    for (auto& entry : k->second.values)
        values.push_back(std::move(entry.second));
    return ERROR_SUCCESS;
}
