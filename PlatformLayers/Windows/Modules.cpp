// Modules: the executable, libraries loaded by absolute path (dlopen), and
// the layer's own tables standing in for the system libraries the engine
// names. Version resources: ELF files have none.

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <cwctype>
#include <mutex>
#include <set>
#include <string>

#include "PlatformLayers/Windows/Hid.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Gives out module handles for built-in function tables, for shared libraries opened by absolute
// path and for the executable, and looks functions up in them. LoadLibraryA finds or creates a
// counted record, GetProcAddress resolves names through it, and FreeLibrary removes it when the
// count reaches zero. A handle is the record's own address, checked against the set of live
// records under one lock. The path and version calls at the end keep no state.
long EnableThemeDialogTexture(HWND, DWORD) { return 0; } // S_OK: nothing is themed

struct TableEntry
{
    const char* name;
    FARPROC function;
};
// Describes one built-in library. Records point at these entries, and LoadLibraryA compares those
// pointers to recognise a table that is already loaded.
struct ModuleTable
{
    const char* name; // lower case, with ".dll"
    const TableEntry* entries;
    size_t count;
    bool (*present)(); // null: always there
};

const TableEntry kUxTheme[] = {{"EnableThemeDialogTexture", reinterpret_cast<FARPROC>(&EnableThemeDialogTexture)}};
const TableEntry kXInput[] = {{"XInputGetState", reinterpret_cast<FARPROC>(&XInputGetState)}};
const ModuleTable kTables[] = {{"uxtheme.dll", kUxTheme, 1, nullptr},
                               {"xinput1_3.dll", kXInput, 1, &IsXInputLibraryPresent}};

// A loaded record has either table or library set, never both. The executable's record has neither
// and is recognised by its address.
struct Module
{
    uint32_t magic = 0x4D4F4421;
    const ModuleTable* table = nullptr;
    void* library = nullptr;
    std::string path;
    int references = 1;
};

// Everything this file keeps for the process, under its lock: the loaded
// modules, each until its last FreeLibrary (their handles belong to the
// callers, so nothing here frees them for a reset), and the executable's own
// module.
struct ModulesState
{
    std::mutex lock;
    std::set<Module*> modules;
    Module executable;
};
ModulesState g_ModulesState;

// Call with the lock held. The handle is only compared, not dereferenced, until it is known, so a
// freed or foreign handle yields null.
Module* Find(HMODULE handle)
{
    Module* module = reinterpret_cast<Module*>(handle);
    if (module == &g_ModulesState.executable)
        return module;
    return g_ModulesState.modules.count(module) ? module : nullptr;
}

std::string ExecutablePath()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // readlink writes no terminator, so the string is built from the returned length. Failure
    // gives an empty path.
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Brings a name to the form the tables use: "XInput1_3" and "XINPUT1_3.DLL" both become
// "xinput1_3.dll".
std::string LowerName(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += char(std::tolower(static_cast<unsigned char>(c)));
    if (out.size() < 4 || out.compare(out.size() - 4, 4, ".dll") != 0)
        out += ".dll";
    return out;
}
} // namespace

HMODULE LoadLibraryA(LPCSTR name)
{
    if (!name || !*name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string text = name;
    for (char& c : text)
        if (c == '\\')
            c = '/';
    std::lock_guard<std::mutex> lock(g_ModulesState.lock);
    // Only a name without any slash is looked up in the tables; a path must start at the root.
    if (text[0] != '/')
    {
        if (text.find('/') != std::string::npos)
        {
            SetLastError(ERROR_MOD_NOT_FOUND); // a relative path: never searched
            return nullptr;
        }
        std::string lower = LowerName(text);
        // A table whose present function answers false is passed over, so loading it fails as if
        // the library did not exist.
        for (const ModuleTable& table : kTables)
            if (lower == table.name && (!table.present || table.present()))
            {
                // A second load returns the same handle and raises its count; each load then needs
                // its own FreeLibrary.
                for (Module* m : g_ModulesState.modules)
                    if (m->table == &table)
                    {
                        ++m->references;
                        return reinterpret_cast<HMODULE>(m);
                    }
                Module* module = new Module;
                module->table = &table;
                module->path = table.name;
                g_ModulesState.modules.insert(module);
                return reinterpret_cast<HMODULE>(module);
            }
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* library = dlopen(text.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        // A file that exists but that dlopen refused is reported as a bad format, any other as not
        // found.
        SetLastError(access(text.c_str(), F_OK) == 0 ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // dlopen returns the same handle for a library that is already open, even under another path.
    // The record keeps the path it was first loaded by.
    for (Module* m : g_ModulesState.modules)
        if (m->library == library)
        {
            dlclose(library); // dlopen counted it; one count per module record
            ++m->references;
            return reinterpret_cast<HMODULE>(m);
        }
    Module* module = new Module;
    module->library = library;
    module->path = text;
    g_ModulesState.modules.insert(module);
    return reinterpret_cast<HMODULE>(module);
}

HMODULE LoadLibraryW(LPCWSTR name)
{
    if (!name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryA(LayerNarrow(name).c_str());
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name)
{
    std::lock_guard<std::mutex> lock(g_ModulesState.lock);
    Module* module = Find(handle);
    // Functions are found by name only; an ordinal passed in place of the name is refused before
    // anything reads it as a string.
    if (!module || !name || IS_INTRESOURCE(name))
    {
        SetLastError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (module->table)
    {
        for (size_t i = 0; i < module->table->count; ++i)
            if (std::strcmp(module->table->entries[i].name, name) == 0)
                return module->table->entries[i].function;
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // dlopen with null gives the main program's handle. Libraries loaded above are RTLD_LOCAL, so
    // their symbols are not found through it.
    void* library = module == &g_ModulesState.executable ? dlopen(nullptr, RTLD_NOW) : module->library;
    void* symbol = library ? dlsym(library, name) : nullptr;
    if (!symbol)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE handle)
{
    std::lock_guard<std::mutex> lock(g_ModulesState.lock);
    Module* module = Find(handle);
    // The executable's record is a member of the state, not a heap object, so it must never reach
    // the delete below.
    if (!module || module == &g_ModulesState.executable)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // After two loads the count is 2: the first call leaves 1 and keeps the handle valid, the
    // second closes the library and deletes the record.
    if (--module->references == 0)
    {
        if (module->library)
            dlclose(module->library);
        g_ModulesState.modules.erase(module);
        delete module;
    }
    return TRUE;
}

// Adds no reference, so the handle lasts only as long as someone's load does. Only loaded table
// modules are matched by name; libraries opened by path are not.
HMODULE GetModuleHandleW(LPCWSTR name)
{
    if (!name)
        return reinterpret_cast<HMODULE>(&g_ModulesState.executable);
    std::string lower = LowerName(LayerNarrow(name));
    std::lock_guard<std::mutex> lock(g_ModulesState.lock);
    for (Module* m : g_ModulesState.modules)
        if (m->table && lower == m->table->name)
            return reinterpret_cast<HMODULE>(m);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameW(HMODULE handle, LPWSTR out, DWORD capacity)
{
    if (!out || capacity == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_ModulesState.lock);
        Module* module = handle ? Find(handle) : &g_ModulesState.executable;
        if (!module)
        {
            SetLastError(ERROR_MOD_NOT_FOUND);
            out[0] = 0;
            return 0;
        }
        // Copied under the lock, because another thread may free the record once it is released. A
        // table module answers with its bare name.
        path = module == &g_ModulesState.executable ? ExecutablePath() : module->path;
    }
    std::wstring wide = LayerWiden(path);
    // As Windows: a path that does not fit is cut, terminated, and reported.
    if (wide.size() + 1 > capacity)
    {
        // With a 10-character path and capacity 10, 11 > 10, so 9 characters and the terminator
        // are written and 10 is returned.
        std::wmemcpy(out, wide.data(), capacity - 1);
        out[capacity - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return capacity;
    }
    std::wmemcpy(out, wide.data(), wide.size());
    out[wide.size()] = 0;
    // Cleared so that a caller checking the last error can tell a complete path from a cut one.
    SetLastError(ERROR_SUCCESS);
    return DWORD(wide.size());
}

// Removes "." and ".." parts ('\' or '/' separated); a ".." never climbs
// above the root or the drive. out holds at least MAX_PATH units... here
// the caller's buffer must hold the path's length plus one.
BOOL PathCanonicalizeW(LPWSTR out, LPCWSTR path)
{
    if (!out || !path)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Working from a copy lets out and path be the same buffer.
    std::wstring text = path;
    std::wstring prefix;
    size_t start = 0;
    if (text.size() >= 2 && text[1] == L':')
    {
        prefix = text.substr(0, 2);
        start = 2;
    }
    // One backslash anywhere makes every separator in the result a backslash.
    wchar_t separator = text.find(L'\\') != std::wstring::npos ? L'\\' : L'/';
    bool rooted = start < text.size() && (text[start] == L'\\' || text[start] == L'/');
    std::vector<std::wstring> parts;
    size_t i = start;
    while (i <= text.size())
    {
        size_t end = text.find_first_of(L"\\/", i);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring part = text.substr(i, end - i);
        if (part == L"..")
        {
            // A ".." removes the part before it. With nothing to remove it is dropped after a root
            // or drive and kept in a relative path: "/../b" gives "/b", while "a/../../b" gives
            // "../b".
            if (!parts.empty() && parts.back() != L"..")
                parts.pop_back();
            else if (!rooted && prefix.empty())
                parts.push_back(part);
        }
        else if (!part.empty() && part != L".")
            parts.push_back(part);
        // Steps past the separator. At the last part end equals the text's size, so i exceeds it
        // and the loop stops.
        i = end + 1;
    }
    std::wstring result = prefix;
    if (rooted)
        result += separator;
    for (size_t p = 0; p < parts.size(); ++p)
    {
        if (p)
            result += separator;
        result += parts[p];
    }
    // Keeps a closing separator, as in "a/b/". Without parts none is added, or "/" would become
    // "//".
    bool trailing = !text.empty() && (text.back() == L'\\' || text.back() == L'/') && !parts.empty();
    if (trailing)
        result += separator;
    std::wmemcpy(out, result.c_str(), result.size() + 1);
    return TRUE;
}

// The size is always 0; only the last error tells a readable file without version data from one
// that cannot be read.
DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle)
{
    if (handle)
        *handle = 0;
    std::string file = path ? LayerNarrow(path) : std::string();
    SetLastError(access(file.c_str(), R_OK) == 0 ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return 0;
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, void* data)
{
    // Called just to set the last error; its size is of no use here.
    GetFileVersionInfoSizeW(path, nullptr);
    return FALSE;
}
