// Windows semantics the engine relies on, carried over to Linux:
// - sharing: a reader shares with readers, a writer shares with nobody. flock
//   models it (shared lock for reading, exclusive for the write modes, both
//   non-blocking), so "in use" is answerable and a cache file being written
//   is not opened by a second writer;
// - file flags (temporary, not indexed, hidden) live in the extended
//   attribute "user.kavio.flags";
// - positioned calls pass a signed 32-bit offset: the engine's File reaches
//   the first 2 GB of a file, as its callers expect.

#include "PlatformLayers/Linux/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "PlatformLayers/Linux/PlatformLog.h"

namespace
{
// The messages go to the engine's log through the platform's log interface.
void PrintToLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintToLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    GetPlatformLogInterface().WriteToLog(format, args);
    va_end(args);
}

void ReportError(const std::string& message, int line)
{
    GetPlatformLogInterface().Error(message.c_str(), line);
}
} // namespace

namespace
{
std::string s_BasePath;
const char kFlagsAttribute[] = "user.kavio.flags";

bool IsIgnoredFolderEntry(const char* name)
{
    size_t n = std::strlen(name);
    if (n == 0 || name[0] == '.' || name[n - 1] == '~')
        return true;
    if (strcasecmp(name, "cvs") == 0)
        return true;
    return n >= 4 && strcasecmp(name + n - 4, ".tmp") == 0;
}

// Calls visit(name, full path) for every entry but "." and ".."; false when
// the folder cannot be read or a visit failed (the walk goes on regardless).
template <typename Visit>
bool ForEachFolderEntry(const std::string& path, Visit visit)
{
    if (path.empty())
        return false;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    const std::string prefix = path.back() == '/' ? path : path + "/";
    bool ok = true;
    errno = 0;
    while (struct dirent* entry = readdir(dir))
    {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            !visit(entry->d_name, prefix + entry->d_name))
            ok = false;
        errno = 0;
    }
    if (errno != 0)
        ok = false;
    closedir(dir);
    return ok;
}

bool ListFolder(const std::string& path, std::set<std::string>& out, bool recursive)
{
    return ForEachFolderEntry(path, [&](const char* name, const std::string& full) {
        if (IsIgnoredFolderEntry(name) || (GetFileFlags(full) & kFileFlagHidden))
            return true;
        bool ok = !(recursive && DirectoryExists(full)) || ListFolder(full, out, true);
        out.insert(full);
        return ok;
    });
}
} // namespace

int OpenFileHandle(const std::string& path, FileMode mode)
{
    // A write open truncates only once it holds the lock: a file that another
    // handle has open must fail to open and keep its bytes, as an unshared
    // open does on the platform the engine was designed for.
    int flags = 0;
    switch (mode)
    {
        case kFileModeRead: flags = O_RDONLY; break;
        case kFileModeWrite: flags = O_WRONLY | O_CREAT; break;
        case kFileModeReadWrite: flags = O_RDWR | O_CREAT; break;
        case kFileModeAppend: flags = O_WRONLY | O_CREAT; break;
        default: return -1;
    }
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
        flock(fd, (mode == kFileModeRead ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0 ||
        (mode == kFileModeWrite && ftruncate(fd, 0) != 0) || (mode == kFileModeAppend && lseek(fd, 0, SEEK_END) < 0))
    {
        ::close(fd);
        return -1;
    }
    return fd;
}


bool File::Open(const std::string& path, FileMode mode, int options)
{
    Close();
    m_Path = path;
    m_Position = 0;
    const int attempts = (options & kFileOpenRetry) ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            usleep(200 * 1000);
        m_Handle = OpenFileHandle(path, mode);
        if (m_Handle >= 0)
            break;
    }
    if (m_Handle < 0)
    {
        if (mode == kFileModeRead)
            PrintToLog("Could not open file %s for read\n", path.c_str());
        m_Path.clear();
        return false;
    }
    if (mode == kFileModeAppend)
    {
        off_t end = lseek(m_Handle, 0, SEEK_CUR);
        if (end < 0 || end > 0x7fffffff)
        {
            Close();
            return false;
        }
        m_Position = int(end);
    }
    return true;
}

bool File::Close()
{
    if (m_Handle >= 0 && ::close(m_Handle) != 0)
        ReportError("Closing file " + m_Path, __LINE__);
    m_Handle = -1;
    m_Path.clear();
    return true;
}

bool File::SeekTo(int position)
{
    if (position == m_Position)
        return true;
    if (position < 0 || lseek(m_Handle, off_t(position), SEEK_SET) != off_t(position))
    {
        m_Position = -1;
        return false;
    }
    m_Position = position;
    return true;
}

int File::Read(void* buffer, int byteCount)
{
    if (m_Handle < 0)
    {
        ReportError("Reading failed because the file was not opened", __LINE__);
        return 0;
    }
    if (byteCount <= 0)
        return 0;
    ssize_t n = ::read(m_Handle, buffer, size_t(byteCount));
    if (n < 0)
        return 0;
    if (m_Position >= 0)
        m_Position += int(n);
    return int(n);
}

bool File::Write(const void* buffer, int byteCount)
{
    if (m_Handle < 0)
    {
        ReportError("Writing failed because the file was not opened", __LINE__);
        return false;
    }
    if (byteCount < 0)
        return false;
    const char* p = static_cast<const char*>(buffer);
    int left = byteCount;
    while (left > 0)
    {
        ssize_t n = ::write(m_Handle, p, size_t(left));
        if (n <= 0)
        {
            // Where the handle now stands is unknown: the next positioned call seeks.
            m_Position = -1;
            return false;
        }
        p += n;
        left -= int(n);
    }
    if (m_Position >= 0)
        m_Position += byteCount;
    return true;
}

int File::ReadAt(int position, void* buffer, int byteCount)
{
    if (m_Handle < 0)
    {
        ReportError("Reading failed because the file was not opened", __LINE__);
        return 0;
    }
    if (!SeekTo(position))
        return 0;
    if (byteCount <= 0)
        return 0;
    ssize_t n = ::read(m_Handle, buffer, size_t(byteCount));
    if (n < 0)
    {
        m_Position = -1;
        return 0;
    }
    m_Position += int(n);
    return int(n);
}

bool File::WriteAt(int position, const void* buffer, int byteCount)
{
    if (m_Handle < 0)
    {
        ReportError("Writing failed because the file was not opened", __LINE__);
        return false;
    }
    if (!SeekTo(position))
        return false;
    if (!Write(buffer, byteCount))
    {
        m_Position = -1;
        return false;
    }
    return true;
}

void SetBasePath(const std::string& path)
{
    s_BasePath = path;
    for (char& c : s_BasePath)
        if (c == '\\')
            c = '/';
}

const std::string& GetBasePath()
{
    return s_BasePath;
}

void ClearBasePath()
{
    std::string().swap(s_BasePath);
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'));
}

std::string ToAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    if (path.empty())
        return s_BasePath;
    if (s_BasePath.empty())
        return path;
    if (s_BasePath.back() == '/')
        return s_BasePath + path;
    return s_BasePath + "/" + path;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(ToAbsolutePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(ToAbsolutePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

unsigned GetFileLength(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    return unsigned(uint64_t(st.st_size) & 0xffffffffu);
}

bool ReadStringFromFile(std::string& out, const std::string& path)
{
    int fd = OpenFileHandle(path, kFileModeRead);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok)
    {
        out.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < out.size())
        {
            ssize_t n = ::read(fd, &out[done], out.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        if (done != out.size())
        {
            out.clear();
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

bool ReadFileRange(const std::string& path, void* buffer, int position, int byteCount)
{
    if (position < 0 || byteCount < 0)
        return false;
    int fd = OpenFileHandle(path, kFileModeRead);
    if (fd < 0)
        return false;
    struct stat st;
    // The range must lie inside the file: a short file is refused rather than
    // leaving part of the buffer unread.
    bool ok = fstat(fd, &st) == 0 && uint64_t(st.st_size) >= uint64_t(position) + uint64_t(byteCount);
    size_t done = 0;
    while (ok && done < size_t(byteCount))
    {
        ssize_t n = pread(fd, static_cast<char*>(buffer) + done, size_t(byteCount) - done, off_t(position) + off_t(done));
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    ::close(fd);
    return ok;
}

bool WriteBytesToFile(const void* data, int byteCount, const std::string& path)
{
    File file;
    if (!file.Open(path, kFileModeWrite))
        return false;
    bool ok = file.Write(data, byteCount);
    file.Close();
    return ok;
}

bool CreateDirectoryIfMissing(const std::string& path)
{
    if (FileExists(path))
        return false;
    if (DirectoryExists(path))
        return true;
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    PrintToLog("CreateDirectory '%s' failed: %s\n", ToAbsolutePath(path).c_str(), strerror(errno));
    return false;
}

bool DeleteDirectoryTree(const std::string& path)
{
    bool ok = ForEachFolderEntry(path, [](const char*, const std::string& full) {
        struct stat st;
        if (lstat(full.c_str(), &st) != 0)
            return false;
        if (S_ISDIR(st.st_mode))
            return DeleteDirectoryTree(full);
        // An open file is kept, as a locked file would be.
        return !IsFileOrFolderInUse(full) && unlink(full.c_str()) == 0;
    });
    return ok && rmdir(path.c_str()) == 0;
}

bool DeleteFileOrDirectory(const std::string& path)
{
    if (DirectoryExists(path))
        return DeleteDirectoryTree(path);
    return unlink(path.c_str()) == 0;
}

bool MoveFileOrFolder(const std::string& from, const std::string& to)
{
    // renameat2 with RENAME_NOREPLACE refuses an existing target atomically.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return false;
    int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        ::close(fd);
    }
    return true;
}

int GetFileFlags(const std::string& path)
{
    unsigned char value = 0;
    ssize_t n = getxattr(ToAbsolutePath(path).c_str(), kFlagsAttribute, &value, 1);
    return n == 1 ? int(value & 7) : 0;
}

bool SetFileFlags(const std::string& path, int mask, int flags)
{
    const std::string absolute = ToAbsolutePath(path);
    struct stat st;
    if (stat(absolute.c_str(), &st) != 0)
        return false;
    mask &= 7;
    flags &= 7;
    if (S_ISDIR(st.st_mode))
    {
        mask &= ~kFileFlagTemporary;
        flags &= ~kFileFlagTemporary;
    }
    unsigned char value = (unsigned char)((GetFileFlags(absolute) & ~mask) | flags);
    if (value == 0)
        return removexattr(absolute.c_str(), kFlagsAttribute) == 0 || errno == ENODATA;
    return setxattr(absolute.c_str(), kFlagsAttribute, &value, 1, 0) == 0;
}

bool IsFileOrFolderInUse(const std::string& path)
{
    if (DirectoryExists(path))
    {
        std::set<std::string> entries;
        if (!GetFolderContents(path, entries))
            return false;
        for (const std::string& entry : entries)
            if (IsFileOrFolderInUse(entry))
                return true;
        return false;
    }
    if (!FileExists(path))
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    bool inUse = flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return inUse;
}

bool GetFolderContents(const std::string& path, std::set<std::string>& out)
{
    return ListFolder(path, out, false);
}

bool GetFolderContentsRecursive(const std::string& path, std::set<std::string>& out)
{
    return ListFolder(path, out, true);
}

bool MakeDirectoryEntry(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool CreatePrivateDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

bool GetRegularFileSize(const std::string& path, uint64_t& size)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = uint64_t(st.st_size);
    return true;
}

bool CreateSymbolicLink(const std::string& target, const std::string& path)
{
    return symlink(target.c_str(), path.c_str()) == 0;
}
