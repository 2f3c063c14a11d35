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
// Three window procedures keep the contents of their controls in maps keyed by window handle and
// answer the dialog's messages from them. One lock guards all three maps, and each message takes
// it for its own case only. Messages not handled here, and WM_NCDESTROY after it has dropped the
// control's entry, go on to DefWindowProcW with the lock released. In most cases a control needs
// no set-up, since looking up its handle creates an empty state.
struct ComboState
{
    std::vector<std::string> items;
    int selected = CB_ERR;
};

struct ListViewState
{
    std::vector<int> columnWidths;
    // Rows are not tied to the columns: a row holds as many texts as were set, at least one,
    // whatever the number of columns.
    std::vector<std::vector<std::string>> rows; // row, then column
    DWORD extendedStyle = 0;
};

// Everything this file keeps for the process, under its lock: each
// control's state, from its first message until its window is destroyed (as
// at process start once the windows are gone).
struct DialogControlsState
{
    std::mutex lock;
    std::map<HWND, ComboState> combos;
    // Holds a button only once BM_SETCHECK has been sent to it.
    std::map<HWND, int> checks;
    std::map<HWND, ListViewState> listViews;
};
DialogControlsState g_DialogControlsState;

// Copies with truncation and a terminating zero; the length copied.
int CopyOut(const std::string& text, LPSTR out, int capacity)
{
    // With no room even for the terminator nothing is written. Otherwise up to capacity - 1 bytes
    // are copied: "abcdef" into 4 bytes gives "abc" and returns 3.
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
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        ComboState& combo = g_DialogControlsState.combos[window];
        combo.items.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        // The index of the new item: 0 for the first. Items stay in the order they were added, and
        // a null text is kept as an empty one.
        return LRESULT(combo.items.size() - 1);
    }
    case CB_GETCOUNT:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        return LRESULT(g_DialogControlsState.combos[window].items.size());
    }
    case CB_SETCURSEL:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        ComboState& combo = g_DialogControlsState.combos[window];
        const int index = int(wParam);
        // An index outside the list, -1 included, clears the selection and returns CB_ERR. With 3
        // items, 2 is selected but 3 clears.
        combo.selected = index >= 0 && size_t(index) < combo.items.size() ? index : CB_ERR;
        return combo.selected;
    }
    case CB_GETCURSEL:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        return g_DialogControlsState.combos[window].selected;
    }
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        ComboState& combo = g_DialogControlsState.combos[window];
        // wParam is unsigned, so an index of -1 arrives as a huge number and is refused by the
        // same test.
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
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        // The fresh state clears the selection along with the items; an old index would otherwise
        // point into a new list.
        g_DialogControlsState.combos[window] = ComboState();
        return 0;
    }
    case WM_NCDESTROY:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        g_DialogControlsState.combos.erase(window);
        // Leaves the block, and so releases the lock, before the message goes on to
        // DefWindowProcW.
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
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        g_DialogControlsState.checks[window] = int(wParam);
        return 0;
    }
    case BM_GETCHECK:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        // Uses find rather than operator[], so that asking does not create an entry; a button that
        // was never set reads as unchecked.
        auto it = g_DialogControlsState.checks.find(window);
        return it == g_DialogControlsState.checks.end() ? BST_UNCHECKED : it->second;
    }
    case WM_NCDESTROY:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        g_DialogControlsState.checks.erase(window);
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
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        ListViewState& view = g_DialogControlsState.listViews[window];
        // A position past the end appends: with 2 columns, asking for 7 inserts at 2 and returns
        // 2. The caller has to use the returned index.
        const size_t at = std::min(size_t(wParam), view.columnWidths.size());
        // The width is read only if the mask declares it; without LVCF_WIDTH the field may hold
        // anything, and the column gets 0.
        view.columnWidths.insert(view.columnWidths.begin() + long(at),
                                 column && (column->mask & LVCF_WIDTH) ? column->cx : 0);
        return LRESULT(at);
    }
    case LVM_GETCOLUMNCOUNT_LAYER:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        return LRESULT(g_DialogControlsState.listViews[window].columnWidths.size());
    }
    case LVM_GETCOLUMNWIDTH:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        ListViewState& view = g_DialogControlsState.listViews[window];
        // An unknown column gives 0, the same answer as a column of zero width.
        return wParam < view.columnWidths.size() ? view.columnWidths[wParam] : 0;
    }
    case LVM_INSERTITEMA:
    {
        const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item)
            return -1;
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        ListViewState& view = g_DialogControlsState.listViews[window];
        // A negative position becomes 0 and one past the end appends. Rows from that position on
        // move down by one, so indices the caller kept may shift.
        const size_t at = std::min(size_t(std::max(item->iItem, 0)), view.rows.size());
        // The row starts with its first column present, empty if the item brings no text. Texts of
        // further columns come through LVM_SETITEMTEXTA.
        std::vector<std::string> row(1);
        if ((item->mask & LVIF_TEXT) && item->pszText)
            row[0] = item->pszText;
        view.rows.insert(view.rows.begin() + long(at), row);
        return LRESULT(at);
    }
    case LVM_SETITEMTEXTA:
    {
        const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        ListViewState& view = g_DialogControlsState.listViews[window];
        if (!item || wParam >= view.rows.size() || item->iSubItem < 0)
            return FALSE;
        std::vector<std::string>& row = view.rows[wParam];
        // Grows the row just far enough: setting column 3 of a row with one text makes four, with
        // 1 and 2 empty. Setting an earlier column never shortens it.
        if (row.size() <= size_t(item->iSubItem))
            row.resize(size_t(item->iSubItem) + 1);
        row[size_t(item->iSubItem)] = item->pszText ? item->pszText : "";
        return TRUE;
    }
    case LVM_GETITEMTEXTA:
    {
        LVITEMA* item = reinterpret_cast<LVITEMA*>(lParam);
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        ListViewState& view = g_DialogControlsState.listViews[window];
        if (!item || wParam >= view.rows.size() || item->iSubItem < 0)
            return 0;
        const std::vector<std::string>& row = view.rows[wParam];
        // A column that was never set reads as empty text, not as an error. The result is cut to
        // cchTextMax, terminator included.
        const std::string text = size_t(item->iSubItem) < row.size() ? row[size_t(item->iSubItem)] : std::string();
        return CopyOut(text, item->pszText, item->cchTextMax);
    }
    case LVM_GETITEMCOUNT:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        return LRESULT(g_DialogControlsState.listViews[window].rows.size());
    }
    case LVM_DELETEALLITEMS:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        // Column widths and the extended style stay, so the list can be filled again without being
        // set up anew.
        g_DialogControlsState.listViews[window].rows.clear();
        return TRUE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        ListViewState& view = g_DialogControlsState.listViews[window];
        const DWORD old = view.extendedStyle;
        // wParam says which bits may change, and 0 means all of them. From 0x20, mask 0x8000 with
        // value 0x8000 gives 0x8020; the same value with mask 0 gives 0x8000. The previous style
        // is returned.
        const DWORD mask = wParam ? DWORD(wParam) : ~DWORD(0);
        view.extendedStyle = (old & ~mask) | (DWORD(lParam) & mask);
        return LRESULT(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        return LRESULT(g_DialogControlsState.listViews[window].extendedStyle);
    }
    case WM_NCDESTROY:
    {
        std::lock_guard<std::mutex> lock(g_DialogControlsState.lock);
        g_DialogControlsState.listViews.erase(window);
        break;
    }
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
