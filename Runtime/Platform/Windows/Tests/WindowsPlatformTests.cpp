#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Windows/Dialogs.h"
#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/HidDevices.h"
#include "PlatformLayers/Windows/RegistryFile.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"
#include "Runtime/Platform/Windows/ExecutableFolder.h"
#include "Runtime/Platform/Windows/PluginFolder.h"
#include "Runtime/Platform/Windows/RegistryAccess.h"
#include "Runtime/Platform/Windows/TextConversion.h"
#include "Runtime/Platform/Windows/WinUtils.h"

namespace
{
std::string TempFolder(const char* name)
{
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string pattern = base + "/" + name + "-XXXXXX";
    return mkdtemp(pattern.data());
}

// Runs body in a child process with its standard output captured; returns
// the child's exit code (its own, or 0 when body returns).
int RunInChild(const std::function<void()>& body, std::string& output)
{
    std::string path = TempFolder("kavio-child") + "/out.txt";
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
    {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
        body();
        fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(WinErrorText, KnownCodesGiveTheSystemTextOthersUnknownError)
{
    EXPECT_EQ(WinErrorToString(2), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(WinErrorToString(1410), "Class already exists.\r\n");
    EXPECT_EQ(WinErrorToString(123456), "Unknown error [123456]");
    EXPECT_EQ(WinErrorToString(-5), "Unknown error [-5]");
}

TEST(ErrorDetails, CollectedEntriesAreJoinedAndEachPrinted)
{
    std::string output;
    EXPECT_EQ(RunInChild(
                  [] {
                      ResetErrorDetailsForTests();
                      PrintfAndCollectErrorDetails("first %d", 1);
                      PrintfAndCollectErrorDetails("second");
                      PrintfAndCollectErrorDetails("third");
                      if (GetCollectedErrorDetails() != "first 1\r\nsecond\r\nthird")
                          _exit(3);
                      std::string longText(3000, 'x');
                      ResetErrorDetailsForTests();
                      PrintfAndCollectErrorDetails("%s", longText.c_str());
                      if (GetCollectedErrorDetails() != std::string(2047, 'x'))
                          _exit(4);
                  },
                  output),
              0);
    EXPECT_EQ(output, "first 1\nsecond\nthird\n" + std::string(2047, 'x') + "\n");
}

TEST(FatalError, WithDialogsDisabledExitsAtOnceWithCodeOne)
{
    std::string output;
    EXPECT_EQ(RunInChild(
                  [] {
                      SetDialogsDisabled(true);
                      PrintfAndCollectErrorDetails("Data folder not found");
                      ShowFatalErrorAndExit("Failed to start");
                  },
                  output),
              1);
    EXPECT_EQ(output, "Data folder not found\n"); // no dialog shown
}

TEST(FatalError, HeadlessDialogIsLoggedAndAnsweredOk)
{
    std::string output;
    EXPECT_EQ(RunInChild(
                  [] {
                      SetDialogsDisabled(false);
                      PrintfAndCollectErrorDetails("one");
                      PrintfAndCollectErrorDetails("two");
                      ShowFatalErrorAndExit("Failed to start");
                  },
                  output),
              1);
    // The details of the edit control keep their "\r\n" separators.
    EXPECT_EQ(output, "one\ntwo\nError\nFailed to start\nDetails:\none\r\ntwo\n");
}

TEST(WindowClasses, RegistrationFailureIsPrinted)
{
    std::string output;
    EXPECT_EQ(RunInChild(
                  [] {
                      if (!RegisterWindowClass(L"KavioWndClass", DefWindowProcW, CS_OWNDC))
                          _exit(3);
                      if (RegisterWindowClass(L"KavioWndClass", DefWindowProcW, CS_OWNDC) != 0)
                          _exit(4);
                      UnregisterWindowClass(L"KavioWndClass");
                      if (!RegisterWindowClass(L"KavioWndClass", DefWindowProcW, 0))
                          _exit(5);
                  },
                  output),
              0);
    EXPECT_EQ(output, "Failed to register window class KavioWndClass: Class already exists.\r\n\n");
}

TEST(WindowClasses, CenterWindowOnParentKeepsTheSize)
{
    RegisterWindowClass(L"CenterTestClass", DefWindowProcW, 0);
    HWND window = CreateWindowExW(0, L"CenterTestClass", L"", WS_POPUP, 0, 0, 101, 51, nullptr, nullptr, nullptr, nullptr);
    CenterWindowOnParent(window);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 101) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 51) / 2);
    EXPECT_EQ(r.right - r.left, 101);
    DestroyWindow(window);
    UnregisterWindowClass(L"CenterTestClass");
}

TEST(StackWalker, ErrorCallbackCutsTheTextAfterItsLastDot)
{
    std::string output;
    RunInChild(
        [] {
            StackWalkerErrorCallback("SymInit", 6, reinterpret_cast<void*>(0x1234));
            StackWalkerOutputCallback("frame 1\n");
        },
        output);
    EXPECT_EQ(output, "  ERROR: SymInit, GetLastError: 'The handle is invalid.' (Address: 0x1234)\nframe 1\n");
}

namespace
{
int g_PageMessages = 0;
INT_PTR PageProcedure(TabPages*, HWND, UINT, WPARAM, LPARAM)
{
    ++g_PageMessages;
    return FALSE;
}
INT_PTR HostProcedure(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
} // namespace

TEST(TabPagesTest, SelectedPageShownAndSelectionChangeSwapsPages)
{
    DialogTemplate host;
    host.style = WS_POPUP | WS_VISIBLE;
    host.cx = 300;
    host.cy = 200;
    host.items = {{L"SysTabControl32", L"", 1001, WS_VISIBLE, 10, 10, 200, 120}};
    RegisterDialogTemplateA("Host", host);
    DialogTemplate page;
    page.style = WS_CHILD;
    page.cx = 100;
    page.cy = 40;
    page.items = {{L"STATIC", L"label", 7, WS_VISIBLE, 0, 0, 20, 8}};
    DialogTemplate big = page;
    big.cx = 400;
    big.cy = 400;
    RegisterDialogTemplateA("Page", page);
    RegisterDialogTemplateA("Big", big);
    HWND dialog = CreateDialogParamA(nullptr, "Host", nullptr, HostProcedure, 0);
    ASSERT_TRUE(dialog);
    HWND tab = GetDlgItem(dialog, 1001);
    const char* titles[] = {"A", "B", "C"};
    const char* templates[] = {"Page", "Page", "Big", nullptr};
    TabPages pages;
    TabPages::Create(&pages, tab, titles, templates, 1, PageProcedure);
    ASSERT_EQ(pages.pageCount, 3);
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_FALSE(IsWindowVisible(pages.GetPage(0)));
    EXPECT_TRUE(IsWindowVisible(pages.GetPage(1)));
    EXPECT_FALSE(IsWindowVisible(pages.GetPage(2)));
    EXPECT_TRUE(pages.GetPageItem(1, 7));
    // A page smaller than the display area is centred in it; a larger one sits
    // at its top-left, unshrunk.
    RECT area = GetTabDisplayArea(tab);
    RECT bigRect, bigClient;
    GetWindowRect(pages.GetPage(2), &bigRect);
    GetClientRect(pages.GetPage(2), &bigClient);
    POINT topLeft = {bigRect.left, bigRect.top};
    ScreenToClient(dialog, &topLeft);
    EXPECT_EQ(topLeft.x, area.left);
    EXPECT_EQ(topLeft.y, area.top);
    EXPECT_EQ(bigClient.right, 400 * 6 / 4);

    SendMessageW(tab, TCM_SETCURSEL, 2, 0);
    NMHDR notify = {tab, 1001, TCN_SELCHANGE};
    EXPECT_TRUE(pages.HandleNotify(&notify));
    EXPECT_FALSE(IsWindowVisible(pages.GetPage(1)));
    EXPECT_TRUE(IsWindowVisible(pages.GetPage(2)));
    EXPECT_EQ(pages.currentIndex, 2);
    NMHDR other = {tab, 1001, 0};
    EXPECT_FALSE(pages.HandleNotify(&other));
    // Page messages other than WM_INITDIALOG reach the page procedure.
    int before = g_PageMessages;
    SendMessageW(pages.GetPage(0), WM_USER, 0, 0);
    EXPECT_GT(g_PageMessages, before);
    TabPages::Destroy(&pages);
    DestroyWindow(dialog);
    ClearDialogTemplatesForTests();
}

TEST(ExecutableFolderTest, FolderOfTheModulePath)
{
    EXPECT_EQ(GetExecutableFolderOf(L"C:\\Games\\Run\\player.exe"), "C:/Games/Run");
    EXPECT_EQ(GetExecutableFolderOf(L"C:\\Games\\Tools\\..\\Run\\.\\player.exe"), "C:/Games/Run");
    EXPECT_EQ(GetExecutableFolderOf(L"player.exe"), "");
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    std::string path(self, size_t(n));
    EXPECT_EQ(GetExecutableFolder(), path.substr(0, path.rfind('/')));
}

TEST(FileVersionInfoTest, ElfFilesHaveNoRecordAndTextsStayZero)
{
    FileVersionInfo info;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    self[n] = 0;
    EXPECT_FALSE(info.Read(self));
    EXPECT_FALSE(info.valid);
    uint16_t version[4] = {9, 9, 9, 9};
    info.GetFileVersion(version);
    EXPECT_EQ(version[0] + version[1] + version[2] + version[3], 0);
    char buffer[16];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(info.GetCompanyName(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(sizeof(buffer), '\0'));
    EXPECT_EQ(info.GetProductName(nullptr, 10), 0);

    // A valid record copies at most size - 2 characters.
    info.valid = true;
    std::strcpy(info.productName, "0123456789");
    char ten[10];
    EXPECT_EQ(info.GetProductName(ten, 10), 1);
    EXPECT_STREQ(ten, "01234567");
}

TEST(TextConversionTest, ConversionsAndInserts)
{
    std::wstring wide;
    Utf8ToWide("h\xC3\xA9!", 4, wide);
    EXPECT_EQ(wide, L"h\u00e9!");
    Utf8ToWide("abc", 0, wide);
    EXPECT_TRUE(wide.empty());
    std::string narrow;
    WideToUtf8Path(L"C:\\a\\\u00e9", narrow);
    EXPECT_EQ(narrow, "C:/a/\xC3\xA9");
    wchar_t small[3];
    EXPECT_EQ(Utf8ToWideBuffer("abcdef", small, 3), 0);
    EXPECT_EQ(small[0], 0);
    std::string out;
    FormatInsertString(out, "%1!s! %2!s! (%3!u!.%4!u!.%5!u!)%6!s!", "Windows", "7", 6u, 1u, 7601u, " SP1");
    EXPECT_EQ(out, "Windows 7 (6.1.7601) SP1");
    SetClipboardText("copied \xC3\xA9");
    EXPECT_EQ(GetClipboardText(), "copied \xC3\xA9");
}

class PluginFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Data = TempFolder("kavio-data");
        SetApplicationIdentity(m_Data, "Co", "Game");
        ClearPluginPathCacheForTests();
        CreateDirectoryIfMissing(m_Data + "/Plugins");
    }
    void TearDown() override
    {
        DeleteDirectoryTree(m_Data);
        ResetApplicationFoldersForTests();
        ClearPluginPathCacheForTests();
    }
    void Touch(const std::string& relative) { WriteBytesToFile("x", 1, m_Data + "/" + relative); }
    std::string m_Data;
};

TEST_F(PluginFolderTest, ResolvesInsidePluginsOnly)
{
    EXPECT_STREQ(GetPluginExtension(), "so");
    Touch("Plugins/foo.so");
    EXPECT_EQ(std::string(FindPluginPath("foo")), m_Data + "/Plugins/foo.so");
    // An x86 sub-folder is where plug-ins are looked for.
    ClearPluginPathCacheForTests();
    CreateDirectoryIfMissing(m_Data + "/Plugins/x86");
    Touch("Plugins/x86/foo.so");
    EXPECT_EQ(std::string(FindPluginPath("foo")), m_Data + "/Plugins/x86/foo.so");
    // A name already ending in the extension looks for it twice: not found.
    Touch("Plugins/x86/bar.so");
    const char* name = "bar.so";
    EXPECT_EQ(FindPluginPath(name), name);
    // A missing file gives the name every time; its path stays cached, so a
    // file made later is not seen until the cache is cleared.
    const char* missing = "late";
    EXPECT_EQ(FindPluginPath(missing), missing);
    Touch("Plugins/x86/late.so");
    EXPECT_EQ(std::string(FindPluginPath(missing)), m_Data + "/Plugins/x86/late.so"); // existence is tested each call
    // Names that would leave the folder are never resolved.
    Touch("escape.so");
    for (const char* bad : {"../escape", "../../escape", "x86/../../escape", "/etc/escape", "C:escape", "..\\escape"})
        EXPECT_EQ(FindPluginPath(bad), bad) << bad;
    // A sub-folder inside "Plugins" is fine.
    CreateDirectoryIfMissing(m_Data + "/Plugins/x86/sub");
    Touch("Plugins/x86/sub/inner.so");
    EXPECT_EQ(std::string(FindPluginPath("sub/inner")), m_Data + "/Plugins/x86/sub/inner.so");
}

// The engine's reset forgets the cached paths too: a sub-folder made since is
// seen on the next call.
TEST_F(PluginFolderTest, EngineResetForgetsCachedPaths)
{
    Touch("Plugins/foo.so");
    EXPECT_EQ(std::string(FindPluginPath("foo")), m_Data + "/Plugins/foo.so");
    CreateDirectoryIfMissing(m_Data + "/Plugins/x86");
    Touch("Plugins/x86/foo.so");
    EXPECT_EQ(std::string(FindPluginPath("foo")), m_Data + "/Plugins/foo.so"); // still cached
    ResetEngineStateForTests();
    SetApplicationIdentity(m_Data, "Co", "Game"); // the reset forgot it as well
    EXPECT_EQ(std::string(FindPluginPath("foo")), m_Data + "/Plugins/x86/foo.so");
}

TEST(WinUtilsState, EngineResetPutsBackTheModuleAndTheDialogSetting)
{
    int module = 0;
    SetModuleInstance(reinterpret_cast<HINSTANCE>(&module));
    SetDialogsDisabled(true);
    ResetEngineStateForTests();
    EXPECT_EQ(GetModuleInstance(), nullptr);
    EXPECT_FALSE(AreDialogsDisabled());
}

class RegistryAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = TempFolder("kavio-reg");
        setenv("KAVIO_REGISTRY_DIR", m_Folder.c_str(), 1);
    }
    void TearDown() override
    {
        DeleteDirectoryTree(m_Folder);
        unsetenv("KAVIO_REGISTRY_DIR");
    }
    std::string m_Folder;
};

TEST_F(RegistryAccessTest, ReadsAndWrites)
{
    EXPECT_TRUE(WriteRegistryString("Software\\Kavio\\Game", "Done", "1"));
    std::string value;
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Kavio\\Game", "Done", value));
    EXPECT_EQ(value, "1");
    // Written with its terminating zero, as REG_SZ.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kavio\\Game", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    RegQueryValueExA(key, "Done", nullptr, &type, nullptr, &size);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 2u);

    setenv("KAVIO_TEST_FOLDER", "/opt/games", 1);
    const char expand[] = "%KAVIO_TEST_FOLDER%\\bin";
    WriteRegistryFixture(HKEY_LOCAL_MACHINE, "Software\\Vendor", "Path", REG_EXPAND_SZ, expand, sizeof(expand));
    EXPECT_EQ(ReadRegistryStringAnyRoot("Software\\Vendor", "Path", "none"), "/opt/games\\bin");
    const char multi[] = "first\0second\0";
    WriteRegistryFixture(HKEY_CLASSES_ROOT, "Software\\Vendor", "List", REG_MULTI_SZ, multi, sizeof(multi));
    EXPECT_EQ(ReadRegistryStringAnyRoot("Software\\Vendor", "List", "none"), "first");
    EXPECT_EQ(ReadRegistryStringAnyRoot("Software\\Vendor", "Missing", "none"), "none");
    const DWORD number = 7;
    WriteRegistryFixture(HKEY_LOCAL_MACHINE, "Software\\Vendor", "Number", REG_DWORD, &number, 4);
    EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Vendor", "Number", value)); // not a text

    // 4-byte reads: HKEY_CURRENT_USER first, then HKEY_LOCAL_MACHINE; an
    // 8-byte binary is not a 4-byte value.
    EXPECT_EQ(ReadRegistryDword("Software\\Vendor", "Number", -1), 7);
    const uint8_t eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    WriteRegistryFixture(HKEY_CURRENT_USER, "Software\\Vendor", "Number", REG_BINARY, eight, 8);
    EXPECT_EQ(ReadRegistryDword("Software\\Vendor", "Number", -1), 7); // falls through to the machine root
    WriteRegistryFixture(HKEY_LOCAL_MACHINE, "Software\\Vendor", "Number", REG_BINARY, eight, 8);
    EXPECT_EQ(ReadRegistryDword("Software\\Vendor", "Number", -1), -1);
    const uint8_t four[4] = {5, 0, 0, 0};
    WriteRegistryFixture(HKEY_CURRENT_USER, "Software\\Vendor", "Four", REG_BINARY, four, 4);
    EXPECT_EQ(ReadRegistryDword("Software\\Vendor", "Four", -1), 5);
    // A text stored without its terminating zero ends with its bytes.
    WriteRegistryFixture(HKEY_CURRENT_USER, "Software\\Vendor", "Bare", REG_SZ, "abc", 3);
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Vendor", "Bare", value));
    EXPECT_EQ(value, "abc");
    // Too long for the 2048-byte buffer.
    std::string longText(3000, 'a');
    WriteRegistryString("Software\\Kavio\\Game", "Long", longText);
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Kavio\\Game", "Long", value));
}

TEST(Modules, LoadedByAbsolutePathOrFromTheLayersTables)
{
    HMODULE theme = LoadLibraryA("UXTHEME.DLL");
    ASSERT_TRUE(theme);
    EXPECT_TRUE(GetProcAddress(theme, "EnableThemeDialogTexture"));
    EXPECT_FALSE(GetProcAddress(theme, "Nothing"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(theme));
    // XInput is a table of the layer while its library is there.
    HMODULE xinput = LoadLibraryA("xinput1_3.dll");
    ASSERT_TRUE(xinput);
    EXPECT_TRUE(GetProcAddress(xinput, "XInputGetState"));
    EXPECT_TRUE(FreeLibrary(xinput));
    SetXInputLibraryPresent(false);
    EXPECT_EQ(LoadLibraryA("xinput1_3.dll"), nullptr);
    SetXInputLibraryPresent(true);
    for (const char* absent : {"dbghelp.dll", "libm.so.6", "./libm.so.6", "lib/libm.so.6"})
    {
        EXPECT_EQ(LoadLibraryA(absent), nullptr) << absent;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)) << absent;
    }
    for (const char* path : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6"})
    {
        if (access(path, R_OK) != 0)
            continue;
        HMODULE library = LoadLibraryA(path);
        ASSERT_TRUE(library) << path;
        EXPECT_TRUE(GetProcAddress(library, "cos"));
        EXPECT_TRUE(FreeLibrary(library));
        break;
    }
    std::string folder = TempFolder("kavio-mod");
    std::string notLibrary = folder + "/fake.so";
    WriteBytesToFile("not a library", 13, notLibrary);
    EXPECT_EQ(LoadLibraryA(notLibrary.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
    DeleteDirectoryTree(folder);
}

TEST_F(RegistryAccessTest, AFailedWriteIsNotReportedAsSuccess)
{
    ASSERT_TRUE(WriteRegistryString("Software\\Kavio", "First", "1"));
    // The key exists; the value cannot be written (the lock file is a folder).
    std::string lock = GetRegistryFilePath(HKEY_CURRENT_USER) + ".lock";
    ASSERT_EQ(unlink(lock.c_str()), 0);
    ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
    EXPECT_FALSE(WriteRegistryString("Software\\Kavio", "Second", "2"));
    rmdir(lock.c_str());
    EXPECT_TRUE(WriteRegistryString("Software\\Kavio", "Second", "2"));
}
