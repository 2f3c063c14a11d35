#pragma once

// The input method editor (IMM32) with Windows names, types and results.
//
// Every window starts with the thread's default input context associated;
// ImmAssociateContext(window, null) detaches it and ImmAssociateContextEx
// with IACE_DEFAULT gives it back. A window with a context receives the
// composition as WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION (GCS_COMPSTR
// with GCS_CURSORPOS while composing, GCS_RESULTSTR when the text is
// committed) and WM_IME_ENDCOMPOSITION; a window without one receives the
// committed text as WM_CHAR. Composition comes from the backend: SDL's
// text-editing events on the desktop, injections (HeadlessInjection.h)
// headless.
//
// String sizes are in bytes of this layer's WCHAR (units x sizeof(WCHAR)).
// Main thread of the window.

#include "PlatformLayers/Windows/WinTypes.h"

typedef struct HIMC__* HIMC;

enum : UINT
{
    WM_IME_NOTIFY = 0x0282,
    WM_IME_REQUEST = 0x0288,
};
enum : DWORD
{
    GCS_COMPSTR = 0x0008,
    GCS_CURSORPOS = 0x0080,
    GCS_RESULTSTR = 0x0800,
    IACE_DEFAULT = 0x0010,
    SCS_SETSTR = 0x0009,
    IME_CMODE_NATIVE = 0x0001,
};
enum : WPARAM
{
    IMN_CHANGECANDIDATE = 3,
    IMN_CLOSECANDIDATE = 4,
    IMN_OPENCANDIDATE = 5,
    IMN_SETCONVERSIONMODE = 6,
    IMR_QUERYCHARPOSITION = 6,
};

struct IMECHARPOSITION
{
    DWORD dwSize;
    DWORD dwCharPos;
    POINT pt;
    UINT cLineHeight;
    RECT rcDocument;
};

HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
// The previous context; null detaches.
HIMC ImmAssociateContext(HWND window, HIMC context);
BOOL ImmAssociateContextEx(HWND window, HIMC context, DWORD flags);
// GCS_COMPSTR / GCS_RESULTSTR: bytes copied (or needed when size is 0);
// GCS_CURSORPOS: the cursor's position in units. Negative on a bad call.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD size);
BOOL ImmSetCompositionStringW(HIMC context, DWORD index, const void* composition, DWORD compositionSize,
                              const void* reading, DWORD readingSize);
// Closing ends the composition without a result.
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
BOOL ImmGetOpenStatus(HIMC context);
BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence);
