// The combo box, check-box button and list view classes (DialogControls.h).

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/DialogControls.h"
#include "PlatformLayers/Windows/WinApi.h"

namespace
{
struct ComboState
{
    std::vector<std::string> items;
    int selected = CB_ERR;
};

struct ListViewState
{
    std::vector<int> columnWidths;
    std::vector<std::vector<std::string>> rows; // row, then column
    DWORD extendedStyle = 0;
};

std::mutex g_Lock;
std::map<HWND, ComboState> g_Combos;
std::map<HWND, int> g_Checks;
std::map<HWND, ListViewState> g_ListViews;

// Copies with truncation and a terminating zero; the length copied.
int CopyOut(const std::string& text, LPSTR out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    const int n = std::min(int(text.size()), capacity - 1);
    std::memcpy(out, text.data(), size_t(n));
    out[n] = 0;
    return n;
}
} // namespace

LRESULT ComboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case CB_ADDSTRING:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        ComboState& combo = g_Combos[window];
        combo.items.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return LRESULT(combo.items.size() - 1);
    }
    case CB_GETCOUNT:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        return LRESULT(g_Combos[window].items.size());
    }
    case CB_SETCURSEL:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        ComboState& combo = g_Combos[window];
        const int index = int(wParam);
        combo.selected = index >= 0 && size_t(index) < combo.items.size() ? index : CB_ERR;
        return combo.selected;
    }
    case CB_GETCURSEL:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        return g_Combos[window].selected;
    }
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        ComboState& combo = g_Combos[window];
        if (wParam >= combo.items.size())
            return CB_ERR;
        const std::string& text = combo.items[wParam];
        if (message == CB_GETLBTEXTLEN)
            return LRESULT(text.size());
        // The caller's buffer holds the text (CB_GETLBTEXTLEN + 1 bytes).
        return CopyOut(text, reinterpret_cast<LPSTR>(lParam), int(text.size()) + 1);
    }
    case CB_RESETCONTENT:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Combos[window] = ComboState();
        return 0;
    }
    case WM_NCDESTROY:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Combos.erase(window);
        break;
    }
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case BM_SETCHECK:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Checks[window] = int(wParam);
        return 0;
    }
    case BM_GETCHECK:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        auto it = g_Checks.find(window);
        return it == g_Checks.end() ? BST_UNCHECKED : it->second;
    }
    case WM_NCDESTROY:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Checks.erase(window);
        break;
    }
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case LVM_INSERTCOLUMNA:
    {
        const LVCOLUMNA* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
        std::lock_guard<std::mutex> lock(g_Lock);
        ListViewState& view = g_ListViews[window];
        const size_t at = std::min(size_t(wParam), view.columnWidths.size());
        view.columnWidths.insert(view.columnWidths.begin() + long(at),
                                 column && (column->mask & LVCF_WIDTH) ? column->cx : 0);
        return LRESULT(at);
    }
    case LVM_GETCOLUMNCOUNT_LAYER:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        return LRESULT(g_ListViews[window].columnWidths.size());
    }
    case LVM_GETCOLUMNWIDTH:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        ListViewState& view = g_ListViews[window];
        return wParam < view.columnWidths.size() ? view.columnWidths[wParam] : 0;
    }
    case LVM_INSERTITEMA:
    {
        const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item)
            return -1;
        std::lock_guard<std::mutex> lock(g_Lock);
        ListViewState& view = g_ListViews[window];
        const size_t at = std::min(size_t(std::max(item->iItem, 0)), view.rows.size());
        std::vector<std::string> row(1);
        if ((item->mask & LVIF_TEXT) && item->pszText)
            row[0] = item->pszText;
        view.rows.insert(view.rows.begin() + long(at), row);
        return LRESULT(at);
    }
    case LVM_SETITEMTEXTA:
    {
        const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
        std::lock_guard<std::mutex> lock(g_Lock);
        ListViewState& view = g_ListViews[window];
        if (!item || wParam >= view.rows.size() || item->iSubItem < 0)
            return FALSE;
        std::vector<std::string>& row = view.rows[wParam];
        if (row.size() <= size_t(item->iSubItem))
            row.resize(size_t(item->iSubItem) + 1);
        row[size_t(item->iSubItem)] = item->pszText ? item->pszText : "";
        return TRUE;
    }
    case LVM_GETITEMTEXTA:
    {
        LVITEMA* item = reinterpret_cast<LVITEMA*>(lParam);
        std::lock_guard<std::mutex> lock(g_Lock);
        ListViewState& view = g_ListViews[window];
        if (!item || wParam >= view.rows.size() || item->iSubItem < 0)
            return 0;
        const std::vector<std::string>& row = view.rows[wParam];
        const std::string text = size_t(item->iSubItem) < row.size() ? row[size_t(item->iSubItem)] : std::string();
        return CopyOut(text, item->pszText, item->cchTextMax);
    }
    case LVM_GETITEMCOUNT:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        return LRESULT(g_ListViews[window].rows.size());
    }
    case LVM_DELETEALLITEMS:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_ListViews[window].rows.clear();
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        ListViewState& view = g_ListViews[window];
        const DWORD old = view.extendedStyle;
        const DWORD mask = wParam ? DWORD(wParam) : ~DWORD(0);
        view.extendedStyle = (old & ~mask) | (DWORD(lParam) & mask);
        return LRESULT(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        return LRESULT(g_ListViews[window].extendedStyle);
    }
    case WM_NCDESTROY:
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_ListViews.erase(window);
        break;
    }
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
