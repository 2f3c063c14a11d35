/*
 * Declares the Win32 vocabulary as plain C++: integer and pointer-sized types, opaque handle
 * types, message structures, helpers that pack two 16-bit values into one parameter, and groups of
 * named constants. Widths are fixed where Windows code counts on them, and the message parameters
 * are as wide as a pointer, so that a structure's address can travel in them. The helpers keep no
 * state: what one packs, its counterpart unpacks, with the sign restored for coordinates. The
 * constants are unscoped enumerators and macros, so they land in the global namespace of whoever
 * includes the header.
 */
#pragma once

// The Windows types, structures and constants the engine's platform code is
// written against, with their Windows values. On Linux WCHAR is wchar_t
// (32-bit, UTF-32); the "W" functions take and give such text.

#include <cstddef>
#include <cstdint>

// An int rather than a bool, because some functions return more than two values through it:
// GetMessageW answers -1 for an error beside 1 and 0.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed at 32 bits because unsigned long has 64 on 64-bit Linux. Tick arithmetic counts on this
// type wrapping at 2^32.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef uint16_t ATOM;
typedef wchar_t WCHAR;
// Message parameters are pointer-sized, so they can carry a structure's address as well as packed
// numbers.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;
typedef void* LPVOID;
typedef void* HANDLE;
typedef LONG LSTATUS;

// Handles point to structures that are declared but not defined here, so the compiler keeps an
// HWND apart from an HMENU and rejects a dereference. The value need not be an address: window
// handles hold a process id and a serial number.
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HICON__* HICON;
// The same type as HICON, so a function cannot be overloaded on icon versus cursor.
typedef HICON HCURSOR;
typedef struct HBRUSH__* HBRUSH;
typedef struct HMENU__* HMENU;
typedef struct HKEY__* HKEY;
typedef struct HDESK__* HDESK;
typedef struct HMONITOR__* HMONITOR;
typedef void (*FARPROC)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// These pointers also travel as LONG_PTR or LPARAM through casts, where the compiler no longer
// checks the signature; a function stored that way must match exactly.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);

struct POINT
{
    LONG x, y;
};
struct SIZE
{
    LONG cx, cy;
};
// Right and bottom lie just outside the rectangle: {0, 0, 640, 480} is 640 wide and its last
// column is 639.
struct RECT
{
    LONG left, top, right, bottom;
};

// Filled by position in several places, so the order of the fields must stay as it is.
struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate; // the layer's own: which backend event made the message (0 none)
};

// The caller sets cbSize to the size of this structure; RegisterClassExW refuses the class
// otherwise.
struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

// Height comes before width and y before x. A positional initialiser has to follow that order.
struct CREATESTRUCTW
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// cbData counts the bytes behind lpData, not characters.
struct COPYDATASTRUCT
{
    ULONG_PTR dwData;
    DWORD cbData;
    LPVOID lpData;
};

struct NMHDR
{
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// Travels by address with WM_GETMINMAXINFO, so the receiving procedure can change the sender's
// copy in place.
struct MINMAXINFO
{
    POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

// dmFields holds DM_ bits telling which of the other members carry a value.
struct DEVMODEW
{
    DWORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
    DWORD dmDisplayFlags;
};

// The mask, built from TCIF_ bits, says which members count.
struct TCITEMA
{
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

// Keeps bits 0 to 15 as an unsigned number, so a negative coordinate comes out as a large positive
// one; GET_X_LPARAM restores the sign.
inline WORD LOWORD(DWORD_PTR v) { return WORD(v & 0xFFFF); }
inline WORD HIWORD(DWORD_PTR v) { return WORD((v >> 16) & 0xFFFF); }
// Each half is cut to 16 bits before joining; otherwise the sign bits of a negative low half would
// flood the high half. For (-5, 10) the halves are 0xFFFB and 0x000A and the result is 0x000AFFFB.
inline LPARAM MAKELPARAM(int low, int high) { return LPARAM(DWORD(WORD(low)) | (DWORD(WORD(high)) << 16)); }
inline WPARAM MAKEWPARAM(int low, int high) { return WPARAM(DWORD(WORD(low)) | (DWORD(WORD(high)) << 16)); }
// The cast to short brings the sign back: 0xFFFB becomes -5. Needed because client coordinates are
// negative left of or above the window.
inline int GET_X_LPARAM(LPARAM l) { return int(short(LOWORD(DWORD_PTR(l)))); }
inline int GET_Y_LPARAM(LPARAM l) { return int(short(HIWORD(DWORD_PTR(l)))); }
// Disguises a 16-bit number as a string pointer; it must be tested with IS_INTRESOURCE before
// being read as text.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(uintptr_t(WORD(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(uintptr_t(WORD(i))))
// True when nothing is set above the low 16 bits. Null passes as well, so code that treats null
// differently has to test for it first.
#define IS_INTRESOURCE(p) ((uintptr_t(p) >> 16) == 0)

// Window messages.
enum : UINT
{
    // The numeric order matters to callers of GetMessageW and PeekMessageW, whose filters are
    // ranges: 0x0100 to 0x0109 takes in the key and character messages listed here.
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_MOUSEACTIVATE = 0x0021,
    WM_GETMINMAXINFO = 0x0024,
    WM_WINDOWPOSCHANGING = 0x0046,
    WM_WINDOWPOSCHANGED = 0x0047,
    WM_COPYDATA = 0x004A,
    WM_NOTIFY = 0x004E,
    WM_DISPLAYCHANGE = 0x007E,
    WM_SETICON = 0x0080,
    WM_NCCREATE = 0x0081,
    WM_NCDESTROY = 0x0082,
    WM_NCCALCSIZE = 0x0083,
    WM_NCHITTEST = 0x0084,
    WM_NCACTIVATE = 0x0086,
    WM_INPUT_DEVICE_CHANGE = 0x00FE,
    WM_INPUT = 0x00FF,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_DEADCHAR = 0x0103,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_UNICHAR = 0x0109,
    WM_IME_STARTCOMPOSITION = 0x010D,
    WM_IME_ENDCOMPOSITION = 0x010E,
    WM_IME_COMPOSITION = 0x010F,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    WM_XBUTTONDOWN = 0x020B,
    WM_XBUTTONUP = 0x020C,
    WM_XBUTTONDBLCLK = 0x020D,
    WM_MOUSEHWHEEL = 0x020E,
    WM_CAPTURECHANGED = 0x0215,
    WM_DEVICECHANGE = 0x0219,
    WM_ENTERSIZEMOVE = 0x0231,
    WM_EXITSIZEMOVE = 0x0232,
    // Numbers from here up are for a window class's private messages, and those from WM_APP for
    // the application's.
    WM_USER = 0x0400,
    WM_APP = 0x8000,
    // Not a message but a WM_UNICHAR parameter, with which a sender asks whether the window
    // handles that message.
    UNICODE_NOCHAR = 0xFFFF,
};

enum : UINT
{
    // Compare these after masking wParam with 0xFFF0, since the low four bits of a WM_SYSCOMMAND
    // parameter are reserved for the system.
    SC_SIZE = 0xF000,
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_CLOSE = 0xF060,
    SC_KEYMENU = 0xF100,
    SC_RESTORE = 0xF120,
    SC_SCREENSAVE = 0xF140,
    SC_MONITORPOWER = 0xF170,
};

enum : UINT
{
    // Found in the low word of WM_ACTIVATE's wParam; the high word tells whether the window is
    // minimised.
    WA_INACTIVE = 0,
    WA_ACTIVE = 1,
    WA_CLICKACTIVE = 2
};
enum : UINT
{
    SIZE_RESTORED = 0,
    SIZE_MINIMIZED = 1,
    SIZE_MAXIMIZED = 2
};

enum : int
{
    // Some names share a number, such as SW_SHOWMAXIMIZED and SW_MAXIMIZE, so a switch can have a
    // case for just one of them.
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_NORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_MAXIMIZE = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
    SW_SHOWDEFAULT = 10
};

enum : UINT
{
    // Several flags switch something off: with none given, SetWindowPos applies position, size and
    // stacking order.
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010,
    SWP_FRAMECHANGED = 0x0020,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
    SWP_NOCOPYBITS = 0x0100,
    SWP_NOOWNERZORDER = 0x0200,
};

// Special values for the insert-after and parent parameters. HWND_TOP equals a null handle, so the
// two cannot be told apart.
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
#define HWND_MESSAGE (reinterpret_cast<HWND>(-3))
#define HWND_BROADCAST (reinterpret_cast<HWND>(0xFFFF))

enum : DWORD
{
    // Some styles combine others, and a test for those must compare the full mask. WS_CAPTION is
    // WS_BORDER together with WS_DLGFRAME, so a plain non-zero test would also accept a window
    // with just one of them.
    WS_OVERLAPPED = 0x00000000u,
    WS_POPUP = 0x80000000u,
    WS_CHILD = 0x40000000u,
    WS_MINIMIZE = 0x20000000u,
    WS_VISIBLE = 0x10000000u,
    WS_DISABLED = 0x08000000u,
    WS_CLIPSIBLINGS = 0x04000000u,
    WS_CLIPCHILDREN = 0x02000000u,
    WS_MAXIMIZE = 0x01000000u,
    WS_CAPTION = 0x00C00000u,
    WS_BORDER = 0x00800000u,
    WS_DLGFRAME = 0x00400000u,
    WS_VSCROLL = 0x00200000u,
    WS_HSCROLL = 0x00100000u,
    WS_SYSMENU = 0x00080000u,
    WS_THICKFRAME = 0x00040000u,
    WS_GROUP = 0x00020000u,
    WS_TABSTOP = 0x00010000u,
    // Shares its bit with WS_GROUP, and WS_MAXIMIZEBOX shares one with WS_TABSTOP; which meaning
    // applies depends on the kind of window.
    WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u,
    WS_OVERLAPPEDWINDOW = 0x00CF0000u,
    WS_POPUPWINDOW = 0x80880000u,
};
enum : DWORD
{
    WS_EX_DLGMODALFRAME = 0x00000001u,
    WS_EX_TOPMOST = 0x00000008u,
    WS_EX_APPWINDOW = 0x00040000u,
    WS_EX_TOOLWINDOW = 0x00000080u,
    WS_EX_WINDOWEDGE = 0x00000100u,
    WS_EX_CLIENTEDGE = 0x00000200u,
};
enum : UINT
{
    CS_VREDRAW = 0x0001,
    CS_HREDRAW = 0x0002,
    CS_DBLCLKS = 0x0008,
    CS_OWNDC = 0x0020,
    CS_NOCLOSE = 0x0200
};
// The smallest int, a value no sensible coordinate takes.
constexpr int CW_USEDEFAULT = int(0x80000000u);

enum : int
{
    // The window's own fields have negative indices, which leaves the numbers from zero up to the
    // dialog fields.
    GWLP_WNDPROC = -4,
    GWLP_HINSTANCE = -6,
    GWLP_HWNDPARENT = -8,
    GWLP_ID = -12,
    GWL_STYLE = -16,
    GWL_EXSTYLE = -20,
    GWLP_USERDATA = -21,
    GWL_USERDATA = -21,
    // Dialog window fields, after the window's own (64-bit offsets).
    DWLP_MSGRESULT = 0,
    DWLP_DLGPROC = 8,
    DWLP_USER = 16
};

enum : UINT
{
    // PM_NOREMOVE is zero and cannot be tested as a bit; look at PM_REMOVE instead.
    PM_NOREMOVE = 0x0000,
    PM_REMOVE = 0x0001,
    PM_NOYIELD = 0x0002
};
enum : UINT
{
    SMTO_NORMAL = 0x0000,
    SMTO_BLOCK = 0x0001,
    SMTO_ABORTIFHUNG = 0x0002,
    SMTO_NOTIMEOUTIFNOTHUNG = 0x0008
};
enum : int
{
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2
};

enum : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7
};
enum : UINT
{
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_YESNO = 0x0004,
    MB_ICONERROR = 0x0010,
    MB_ICONWARNING = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_TOPMOST = 0x40000
};

enum : int
{
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CXICON = 11,
    SM_CYICON = 12,
    SM_CXCURSOR = 13,
    SM_CYCURSOR = 14,
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
    SM_CMONITORS = 80,
    SM_XVIRTUALSCREEN = 76,
    SM_YVIRTUALSCREEN = 77,
    SM_CXVIRTUALSCREEN = 78,
    SM_CYVIRTUALSCREEN = 79
};

// Display settings.
constexpr DWORD ENUM_CURRENT_SETTINGS = DWORD(-1);
enum : DWORD
{
    DM_BITSPERPEL = 0x00040000u,
    DM_PELSWIDTH = 0x00080000u,
    DM_PELSHEIGHT = 0x00100000u,
    DM_DISPLAYFREQUENCY = 0x00400000u
};
enum : LONG
{
    // Zero and above mean the change was accepted, negative values that it failed.
    DISP_CHANGE_SUCCESSFUL = 0,
    DISP_CHANGE_RESTART = 1,
    DISP_CHANGE_FAILED = -1,
    DISP_CHANGE_BADMODE = -2
};
enum : DWORD
{
    CDS_FULLSCREEN = 0x00000004u,
    CDS_TEST = 0x00000002u,
    CDS_RESET = 0x40000000u
};

// Virtual keys.
enum : int
{
    // Letters and digits have no names because their codes are the characters 'A' to 'Z' and '0'
    // to '9'. Function keys are consecutive, so VK_F1 + 3 is F4.
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F12 = 0x7B,
    VK_F15 = 0x7E,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    // Each left key is followed directly by its right twin; SetKeyLocked relies on that when it
    // reads the entry at left + 1.
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD,
    VK_OEM_7 = 0xDE,
    VK_OEM_8 = 0xDF,
    VK_OEM_102 = 0xE2
};
enum : WPARAM
{
    // Typed as WPARAM so the bits can be combined into a mouse message's parameter without a cast.
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
    MK_XBUTTON1 = 0x0020,
    MK_XBUTTON2 = 0x0040
};

// Win32 error codes (GetLastError).
enum : DWORD
{
    ERROR_SUCCESS = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_DATA = 13,
    ERROR_OUTOFMEMORY = 14,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_LOCK_VIOLATION = 33,
    ERROR_HANDLE_EOF = 38,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_CALL_NOT_IMPLEMENTED = 120,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_INVALID_NAME = 123,
    ERROR_MOD_NOT_FOUND = 126,
    ERROR_PROC_NOT_FOUND = 127,
    ERROR_DIR_NOT_EMPTY = 145,
    ERROR_BAD_PATHNAME = 161,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_BAD_EXE_FORMAT = 193,
    ERROR_ENVVAR_NOT_FOUND = 203,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_INVALID_FLAGS = 1004,
    ERROR_BADKEY = 1010,
    ERROR_CANTOPEN = 1011,
    ERROR_CANTREAD = 1012,
    ERROR_CANTWRITE = 1013,
    ERROR_REGISTRY_CORRUPT = 1015,
    ERROR_KEY_DELETED = 1018,
    ERROR_NO_UNICODE_TRANSLATION = 1113,
    ERROR_DLL_INIT_FAILED = 1114,
    ERROR_NOT_FOUND = 1168,
    ERROR_INVALID_WINDOW_HANDLE = 1400,
    ERROR_TLW_WITH_WSCHILD = 1406,
    ERROR_CANNOT_FIND_WND_CLASS = 1407,
    ERROR_WINDOW_OF_OTHER_THREAD = 1408,
    ERROR_CLASS_ALREADY_EXISTS = 1410,
    ERROR_CLASS_DOES_NOT_EXIST = 1411,
    ERROR_CLASS_HAS_WINDOWS = 1412,
    ERROR_INVALID_INDEX = 1413,
    ERROR_CLIPBOARD_NOT_OPEN = 1418,
    ERROR_INVALID_THREAD_ID = 1444,
    ERROR_TIMEOUT = 1460,
    ERROR_RESOURCE_DATA_NOT_FOUND = 1812,
    ERROR_RESOURCE_TYPE_NOT_FOUND = 1813,
    ERROR_RESOURCE_NAME_NOT_FOUND = 1814,
    ERROR_INVALID_PIXEL_FORMAT = 2000,
    ERROR_INVALID_OPERATION = 4317,
};

// FormatMessage.
enum : DWORD
{
    FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100u,
    FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200u,
    FORMAT_MESSAGE_FROM_STRING = 0x00000400u,
    FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000u,
    FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000u,
};
// The sub-language sits above the ten bits of the primary one: (LANG_NEUTRAL, SUBLANG_DEFAULT)
// gives 1 << 10, which is 0x400.
inline DWORD MAKELANGID(int primary, int sub) { return DWORD((WORD(sub) << 10) | WORD(primary)); }
enum : int
{
    LANG_NEUTRAL = 0,
    SUBLANG_DEFAULT = 1
};

// Code pages.
enum : UINT
{
    CP_ACP = 0,
    CP_UTF8 = 65001
};

// Registry.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(uintptr_t(0x80000000u)))
// The predefined roots are fixed numbers in a pointer type; compare them, do not dereference them.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t(0x80000002u)))
enum : DWORD
{
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11
};
enum : DWORD
{
    // Access masks. The low bits of KEY_WRITE are KEY_SET_VALUE and KEY_CREATE_SUB_KEY.
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_WOW64_64KEY = 0x0100,
    KEY_WOW64_32KEY = 0x0200,
    KEY_READ = 0x20019,
    DELETE = 0x00010000,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F
};

// Desktop objects.
enum : int
{
    UOI_NAME = 2
};

// Cursors and icons.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDI_ERROR MAKEINTRESOURCEW(32513)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)

// Tab controls and static controls.
enum : UINT
{
    TCM_FIRST = 0x1300,
    TCM_GETITEMRECT = 0x130A,
    TCM_GETCURSEL = 0x130B,
    TCM_SETCURSEL = 0x130C,
    TCM_GETITEMCOUNT = 0x1304,
    TCM_INSERTITEMA = 0x1307,
    // Notification codes count down from zero but are stored unsigned, so this one reads
    // 0xFFFFFDD9; compare it with the unsigned code in NMHDR.
    TCN_SELCHANGE = UINT(-551),
    TCIF_TEXT = 0x0001,
    TCIF_IMAGE = 0x0002,
    STM_SETICON = 0x0170,
    STM_GETICON = 0x0171,
};
enum : DWORD
{
    // Bottom and right share one bit: with TCS_VERTICAL it means right, without it bottom.
    TCS_BOTTOM = 0x0002,
    TCS_RIGHT = 0x0002,
    TCS_VERTICAL = 0x0080,
    ES_MULTILINE = 0x0004,
    ES_READONLY = 0x0800,
    BS_DEFPUSHBUTTON = 0x0001,
    DS_MODALFRAME = 0x80,
    DS_SETFONT = 0x40,
    ETDT_ENABLETAB = 0x0006
};

// Module file names and handles.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(intptr_t(-1)))
// Counted in characters, the terminating zero included.
constexpr DWORD MAX_PATH = 260;
