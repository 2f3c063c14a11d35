#include "PlatformLayers/Windows/WinApi.h"

LRESULT DefDlgProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}
