#pragma once

// The engine's file and folder services on Linux. Paths are in engine form:
// UTF-8 with '/' separators, which Linux takes as they are.
//
// Results, not exceptions: every operation reports failure by its result.
// The only messages are "Closing file " + path, "Reading failed because the
// file was not opened", "Writing failed because the file was not opened"
// (errors), "Could not open file %s for read" and "CreateDirectory '%s'
// failed: %s\n" (printed to the log), both through PlatformLog.h.
// Main thread or any thread: there is no shared state but the base path,
// which is set once during start-up.

#include <cstdint>
#include <set>
#include <string>

enum FileMode : int
{
    kFileModeRead = 0,      // shared, existing file
    kFileModeWrite = 1,     // created or truncated
    kFileModeReadWrite = 2, // opened or created
    kFileModeAppend = 3     // opened or created, positioned at the end
};

enum FileOpenOptions : int
{
    kFileOpenNone = 0,
    kFileOpenRetry = 2 // five attempts, 0.2 s apart
};

// Portable file flags of SetFileFlags.
enum FileFlags : int
{
    kFileFlagTemporary = 1,
    kFileFlagDontIndex = 2,
    kFileFlagHidden = 4
};

class File
{
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, FileMode mode, int options = kFileOpenNone);
    bool Close();
    bool IsOpen() const { return m_Handle >= 0; }

    // At the current position: the count read (may be short), 0 on failure.
    int Read(void* buffer, int byteCount);
    bool Write(const void* buffer, int byteCount);
    // Positioned: seeks first when the position differs from the stored one.
    int ReadAt(int position, void* buffer, int byteCount);
    bool WriteAt(int position, const void* buffer, int byteCount);

    int GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

private:
    bool SeekTo(int position);

    int m_Position = 0; // -1 after a failed positioned call: the next one seeks
    std::string m_Path;
    int m_Handle = -1;
};

// A descriptor for the path opened as the mode says (read: shared; the
// others: exclusive, so a file another handle has open fails to open), or -1.
// Append mode leaves it at the end of the file. The caller closes it.
int OpenFileHandle(const std::string& path, FileMode mode);

// Base folder for relative paths of FileExists and DirectoryExists.
void SetBasePath(const std::string& path);
const std::string& GetBasePath();
// Forgets the base folder and gives its storage back (the process's exit).
void ClearBasePath();
bool IsAbsolutePath(const std::string& path);
std::string ToAbsolutePath(const std::string& path);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Size of an existing file (low 32 bits), 0 on failure.
unsigned GetFileLength(const std::string& path);
// The size of a regular file, a symbolic link not followed; false for any
// other entry or none.
bool GetRegularFileSize(const std::string& path, uint64_t& size);

bool ReadStringFromFile(std::string& out, const std::string& path);
bool ReadFileRange(const std::string& path, void* buffer, int position, int byteCount);
bool WriteBytesToFile(const void* data, int byteCount, const std::string& path);

// False when a file is in the way; true when the folder exists or was made.
bool CreateDirectoryIfMissing(const std::string& path);
// Makes one folder (mode 0755); true also when an entry of that name already
// exists, whatever it is. Logs nothing.
bool MakeDirectoryEntry(const std::string& path);
// A folder only this user may enter: made with mode 0700 when missing;
// true when the path is then a directory (not a symbolic link) owned by this
// user that no one else may read, write or enter. Logs nothing.
bool CreatePrivateDirectory(const std::string& path);
bool DeleteFileOrDirectory(const std::string& path);
bool DeleteDirectoryTree(const std::string& path);
// A move that replaces nothing and is flushed to disk.
bool MoveFileOrFolder(const std::string& from, const std::string& to);
bool SetFileFlags(const std::string& path, int mask, int flags);
int GetFileFlags(const std::string& path);
bool IsFileOrFolderInUse(const std::string& path);
// A symbolic link at `path` naming `target`; false when `path` exists.
bool CreateSymbolicLink(const std::string& target, const std::string& path);

// Entries of a folder as full engine paths, skipping hidden and temporary
// entries (names beginning with '.', "cvs", ending in '~' or ".tmp").
bool GetFolderContents(const std::string& path, std::set<std::string>& out);
bool GetFolderContentsRecursive(const std::string& path, std::set<std::string>& out);
