#pragma once

// Combo boxes, check boxes and list views, as the start-up configuration
// dialog uses them: their messages, structures and styles with the Windows
// names and values. Their procedures keep what the dialog reads back (the
// items, the selection, the check state, the rows' texts); nothing is drawn.

#include "PlatformLayers/Windows/WinTypes.h"

enum : UINT
{
    // Buttons.
    BM_GETCHECK = 0x00F0,
    BM_SETCHECK = 0x00F1,
    // Combo boxes.
    CB_GETCOUNT = 0x0146,
    CB_GETCURSEL = 0x0147,
    CB_GETLBTEXT = 0x0148,
    CB_GETLBTEXTLEN = 0x0149,
    CB_RESETCONTENT = 0x014B,
    CB_SETCURSEL = 0x014E,
    CB_ADDSTRING = 0x0143,
    // List views.
    LVM_FIRST = 0x1000,
    LVM_GETITEMCOUNT = 0x1004,
    LVM_INSERTITEMA = 0x1007,
    LVM_DELETEALLITEMS = 0x1009,
    LVM_INSERTCOLUMNA = 0x101B,
    LVM_GETCOLUMNWIDTH = 0x101D,
    LVM_SETITEMTEXTA = 0x102E,
    LVM_GETITEMTEXTA = 0x102D,
    LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036,
    LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037,
    LVM_GETCOLUMNCOUNT_LAYER = 0x10FF // the layer's own: the number of columns
};

enum : DWORD
{
    BST_UNCHECKED = 0,
    BST_CHECKED = 1,
    BS_AUTOCHECKBOX = 0x0003,
    CBS_DROPDOWNLIST = 0x0003,
    LVS_REPORT = 0x0001,
    LVS_SINGLESEL = 0x0004,
    LVS_EX_FULLROWSELECT = 0x00000020,
    LVS_EX_BORDERSELECT = 0x00008000,
    LVCF_FMT = 0x0001,
    LVCF_WIDTH = 0x0002,
    LVCF_TEXT = 0x0004,
    LVCF_SUBITEM = 0x0008,
    LVIF_TEXT = 0x0001
};

constexpr int CB_ERR = -1;
constexpr UINT NM_DBLCLK = UINT(-3);

struct LVCOLUMNA
{
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
};

struct LVITEMA
{
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

// What a list view sends with NM_DBLCLK.
struct NMITEMACTIVATE
{
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
