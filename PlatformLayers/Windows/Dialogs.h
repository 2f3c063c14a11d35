#pragma once

// Dialog templates as data. The executable registers its templates at
// start-up under a name or resource number (MAKEINTRESOURCEW(106)); the
// dialog functions of WinApi.h create the dialog window (class "#32770") and
// its controls from them, in dialog units (a unit is a quarter of the average
// character width of the template's font, 6 pixels, across and an eighth of
// its height, 13 pixels, down).
//
// A modal dialog (DialogBoxParamW) is shown by the backend as a message box
// of its caption and control texts (headless: reported through
// WindowsLayerReports and answered OK; desktop: SDL's message box), and the
// answer arrives at the dialog procedure as WM_COMMAND. Modeless dialogs
// (CreateDialogParam) are ordinary windows.

#include <string>
#include <vector>

#include "PlatformLayers/Windows/WinTypes.h"

struct DialogItemTemplate
{
    std::wstring className; // "STATIC", "EDIT", "BUTTON", "SysTabControl32", ...
    std::wstring text;
    int id = -1;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate
{
    std::wstring caption;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD fontSize = 8;
    std::wstring fontName = L"MS Shell Dlg";
    std::vector<DialogItemTemplate> items;
};

// name: a string or MAKEINTRESOURCEW(number). A second registration under
// the same name replaces the first.
void RegisterDialogTemplate(LPCWSTR name, const DialogTemplate& dialog);
void RegisterDialogTemplateA(LPCSTR name, const DialogTemplate& dialog);
void ClearDialogTemplatesForTests();
// Headless only: whether modal dialogs are answered at once (the default) or
// run their loop until the test ends them (EndDialog from its procedure).
void SetHeadlessDialogAnswering(bool answer);
