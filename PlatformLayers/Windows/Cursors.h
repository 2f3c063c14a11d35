#pragma once

// Cursors made from pixels (CreateIconIndirect over a colour DIB section and
// a mask bitmap), with Windows names, types and results, and what the
// backends need to show them. System cursors (LoadCursor of IDC_...) are
// their resource numbers; a cursor made here is an object of this layer
// until DestroyCursor. SetCursor (WinApi.h) hands the cursor to the backend:
// the desktop one shows it as an SDL colour cursor, a null cursor as none.
// Any thread; one lock inside.

#include <cstdint>
#include <vector>

#include "PlatformLayers/Windows/WinTypes.h"

typedef struct HDC__* HDC;
typedef void* HGDIOBJ;
typedef struct HBITMAP__* HBITMAP;

struct CIEXYZ
{
    LONG ciexyzX, ciexyzY, ciexyzZ;
};
struct CIEXYZTRIPLE
{
    CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
};
struct BITMAPV5HEADER
{
    DWORD bV5Size;
    LONG bV5Width;
    LONG bV5Height;
    WORD bV5Planes;
    WORD bV5BitCount;
    DWORD bV5Compression;
    DWORD bV5SizeImage;
    LONG bV5XPelsPerMeter;
    LONG bV5YPelsPerMeter;
    DWORD bV5ClrUsed;
    DWORD bV5ClrImportant;
    DWORD bV5RedMask;
    DWORD bV5GreenMask;
    DWORD bV5BlueMask;
    DWORD bV5AlphaMask;
    DWORD bV5CSType;
    CIEXYZTRIPLE bV5Endpoints;
    DWORD bV5GammaRed;
    DWORD bV5GammaGreen;
    DWORD bV5GammaBlue;
    DWORD bV5Intent;
    DWORD bV5ProfileData;
    DWORD bV5ProfileSize;
    DWORD bV5Reserved;
};
static_assert(sizeof(BITMAPV5HEADER) == 124, "the version 5 bitmap header is 124 bytes");
struct BITMAPINFO; // a header of any version: its first field gives its size

struct ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

enum : DWORD
{
    BI_RGB = 0,
    BI_BITFIELDS = 3,
    DIB_RGB_COLORS = 0,
};

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// 32 bits a pixel only (the cursor's form); *bits receives the rows, bottom
// row first for a positive height.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
BOOL DeleteObject(HGDIOBJ object);
// Takes a copy of the colour bitmap's pixels; the bitmaps stay the caller's.
HICON CreateIconIndirect(ICONINFO* info);
BOOL DestroyCursor(HCURSOR cursor);

// A made cursor's pixels (BGRA bytes, top row first), size and hotspot;
// false for system cursors and unknown handles.
struct CursorPixels
{
    int width = 0, height = 0;
    int hotspotX = 0, hotspotY = 0;
    std::vector<uint8_t> bgra;
};
bool GetCursorPixels(HCURSOR cursor, CursorPixels* out);
// How many made cursors exist (tests).
int CountMadeCursorsForTests();
void ResetCursorsForTests();
