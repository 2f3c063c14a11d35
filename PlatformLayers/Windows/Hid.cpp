// HID devices of the Windows layer: the report descriptor parser behind the
// preparsed data, the HidP queries, device files with overlapped reads,
// events and XInput. Descriptors and reports come from devices, that is from
// outside: every size, count and range is checked before it is used, and a
// descriptor outside the limits below is refused as a whole.

#include "PlatformLayers/Windows/Hid.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/HidDevices.h"
#include "PlatformLayers/Windows/WinApi.h"

namespace
{
// Stored in the preparsed data when it is built and compared by Checked on entry to the HidD and
// HidP functions that take that data.
constexpr uint32_t kPreparsedMagic = 0x48494450;
// Limits no real game controller comes near: they bound what a hostile
// descriptor can make the layer allocate.
constexpr size_t kMaxDescriptorBytes = 4096;
// Counts the report id byte as well, so AddInputItem allows 1023 bytes (8184 bits) of fields for
// each report id and inputLength stays at 1024 or below.
constexpr uint32_t kMaxReportBytes = 1024;
constexpr size_t kMaxFields = 1024;
constexpr uint32_t kMaxReportCount = 1024;
constexpr int kMaxCollectionDepth = 32;
constexpr int kMaxGlobalStack = 8;
constexpr size_t kMaxLocalUsages = 256;
// Raw input handles are this base plus the device id. Ids start at 1, so a HID handle lies
// strictly above the base, which is the test GetRawInputDeviceInfoW makes before it looks up an
// id.
constexpr uintptr_t kRawDeviceBase = 0x1000;
} // namespace

// One data-carrying input field. Its place in the fields vector equals its dataIndex, and that
// index links a capability from HidP_GetButtonCaps or HidP_GetValueCaps to an entry from
// HidP_GetData.
struct HidField
{
    bool button;
    USAGE usagePage, usage;
    uint8_t reportId;
    uint32_t bitOffset; // from the byte after the report id
    uint16_t bitSize;
    USHORT dataIndex;
};

// The parser's whole result: the capabilities tell a caller what exists, and the fields tell
// HidP_GetData where the bits lie. Nothing here refers back to the device, so the data stays
// usable after an unplug, until HidD_FreePreparsedData deletes it.
struct _HIDP_PREPARSED_DATA
{
    uint32_t magic = kPreparsedMagic;
    USAGE usagePage = 0, usage = 0;
    // Length of the longest input report including the id byte, or 0 when the descriptor defines
    // no input bits.
    USHORT inputLength = 0;
    bool usesReportIds = false;
    std::set<uint8_t> reportIds;
    std::vector<HIDP_BUTTON_CAPS> buttonCaps;
    std::vector<HIDP_VALUE_CAPS> valueCaps;
    std::vector<HidField> fields;
};

namespace
{
// Item state that persists from one main item to the next until it is overwritten. Push and pop
// save and restore the whole struct, the report id included.
struct Globals
{
    USAGE usagePage = 0;
    LONG logicalMin = 0, logicalMax = 0;
    uint32_t reportSize = 0, reportCount = 0;
    uint8_t reportId = 0;
};

// Item state that applies to the next main item alone; Parse clears it after each one.
struct Locals
{
    std::vector<uint32_t> usages; // extended: page << 16 | usage when the page is given
    uint32_t usageMin = 0, usageMax = 0;
    // Separate flags are needed because 0 is a valid usage limit. A range counts once both ends
    // have been given.
    bool hasMin = false, hasMax = false;
};

// The page is resolved when the main item is handled, so a short usage takes the page in force
// then, not the one in force when the usage was read. 0x00090001 gives page 9 whatever the current
// page is; 0x0030 takes the current page.
USAGE PageOf(uint32_t extended, USAGE current) { return extended > 0xFFFF ? USAGE(extended >> 16) : current; }

// One main input item's fields and capabilities. False: over the limits.
bool AddInputItem(_HIDP_PREPARSED_DATA& data, const Globals& g, const Locals& l, uint32_t flags,
                  std::map<uint8_t, uint32_t>& bits)
{
    // The globals are checked here, where they are used, so an out-of-range size or count does no
    // harm until an input item relies on it. The limit of 32 bits also keeps the shifts in
    // ReadBits within a uint32_t.
    if (g.reportSize == 0 || g.reportSize > 32 || g.reportCount > kMaxReportCount)
        return false;
    // Each report id has its own bit position, starting at 0. The reference writes back into the
    // map, so later items with the same id continue where this one ends.
    uint32_t& offset = bits[g.reportId];
    const uint64_t end = uint64_t(offset) + uint64_t(g.reportSize) * g.reportCount;
    if (end > uint64_t(kMaxReportBytes - 1) * 8)
        return false;
    const bool constant = (flags & 1) != 0, variable = (flags & 2) != 0;
    const uint32_t first = offset;
    // Advanced before the early return below: padding and arrays produce no fields but still take
    // up room, and the fields after them would be read from the wrong bits otherwise.
    offset = uint32_t(end);
    // Padding, and arrays (selectors of whichever usages are active), carry
    // no data here.
    if (constant || !variable || g.reportCount == 0)
        return true;
    if (data.fields.size() + g.reportCount > kMaxFields)
        return false;
    const bool range = l.hasMin && l.hasMax;
    if (range && l.usageMin > l.usageMax)
        return false;
    // A one-bit variable field counts as a button; anything wider is a value.
    const bool button = g.reportSize == 1;
    const USHORT firstIndex = USHORT(data.fields.size());
    for (uint32_t i = 0; i < g.reportCount; ++i)
    {
        uint32_t extended = 0;
        // A range wins over listed usages. When there are more fields than usages, the last usage
        // repeats: a range of 1 to 3 with a count of 5 gives 1, 2, 3, 3, 3. With no usage at all
        // the field gets usage 0.
        if (range)
            extended = std::min(l.usageMin + i, l.usageMax);
        else if (!l.usages.empty())
            extended = l.usages[std::min<size_t>(i, l.usages.size() - 1)];
        HidField field = {button, PageOf(extended, g.usagePage), USAGE(extended & 0xFFFF), g.reportId,
                          first + i * g.reportSize, uint16_t(g.reportSize), USHORT(data.fields.size())};
        // kMaxFields was checked above for the whole item, so the index fits a USHORT.
        data.fields.push_back(field);
    }
    // Fills the members that button and value capabilities share. It reads the fields back by
    // index, so they must have been pushed before it runs.
    auto fill = [&](auto& caps, size_t fieldIndex, bool isRange, size_t count) {
        const HidField& f = data.fields[fieldIndex];
        caps.UsagePage = f.usagePage;
        caps.ReportID = f.reportId;
        caps.BitField = USHORT(flags);
        // Nested collections are not tracked: each capability links to the top-level collection,
        // in keeping with the single node that HidP_GetCaps reports.
        caps.LinkUsage = data.usage;
        caps.LinkUsagePage = data.usagePage;
        caps.IsRange = isRange;
        caps.IsAbsolute = (flags & 4) == 0;
        if (isRange)
        {
            caps.Range.UsageMin = f.usage;
            caps.Range.UsageMax = data.fields[fieldIndex + count - 1].usage;
            caps.Range.DataIndexMin = f.dataIndex;
            caps.Range.DataIndexMax = USHORT(f.dataIndex + count - 1);
        }
        else
        {
            caps.NotRange.Usage = f.usage;
            caps.NotRange.DataIndex = f.dataIndex;
        }
    };
    // A usage range becomes one capability covering all its fields; otherwise each field gets its
    // own. Ten buttons declared as the range 1 to 10 in an otherwise empty descriptor give one
    // capability with usages 1 to 10 and data indices 0 to 9.
    const size_t groups = range ? 1 : g.reportCount;
    for (size_t group = 0; group < groups; ++group)
    {
        const size_t index = firstIndex + group;
        const size_t count = range ? g.reportCount : 1;
        if (button)
        {
            HIDP_BUTTON_CAPS caps = {};
            fill(caps, index, range, count);
            data.buttonCaps.push_back(caps);
        }
        else
        {
            HIDP_VALUE_CAPS caps = {};
            fill(caps, index, range, count);
            caps.BitSize = USHORT(g.reportSize);
            caps.ReportCount = USHORT(count);
            caps.LogicalMin = g.logicalMin;
            caps.LogicalMax = g.logicalMax;
            data.valueCaps.push_back(caps);
        }
    }
    return true;
}

// Walks the descriptor item by item and returns null at the first malformed or over-limit item, so
// a caller sees a complete result or none. It touches no shared state and needs no lock.
std::unique_ptr<_HIDP_PREPARSED_DATA> Parse(const uint8_t* bytes, size_t size)
{
    if (!bytes || size == 0 || size > kMaxDescriptorBytes)
        return nullptr;
    auto data = std::make_unique<_HIDP_PREPARSED_DATA>();
    Globals g;
    std::vector<Globals> stack;
    Locals l;
    std::map<uint8_t, uint32_t> bits;
    int depth = 0;
    bool haveTopLevel = false, inputBeforeId = false;
    size_t at = 0;
    while (at < size)
    {
        const uint8_t prefix = bytes[at];
        if (prefix == 0xFE) // long item: skipped whole
        {
            // A long item is the prefix, a size byte, a tag byte and then the data. The header is
            // checked first, since the size byte may only be read if it is there; subtracting from
            // size keeps the comparison free of overflow.
            if (size - at < 3 || size - at - 3 < bytes[at + 1])
                return nullptr;
            at += 3 + size_t(bytes[at + 1]);
            continue;
        }
        // The low two bits of the prefix encode the data length, and code 3 means four bytes, not
        // three.
        static const size_t kSizes[4] = {0, 1, 2, 4};
        const size_t length = kSizes[prefix & 3];
        if (size - at - 1 < length)
            return nullptr;
        uint32_t u = 0;
        for (size_t i = 0; i < length; ++i)
            u |= uint32_t(bytes[at + 1 + i]) << (8 * i);
        // The same bytes read as signed, for the logical limits: a single byte 0x81 is 129 in u
        // but -127 here. An item without data gives 0 in both.
        const LONG s = length == 1 ? LONG(int8_t(u)) : length == 2 ? LONG(int16_t(u)) : LONG(u);
        at += 1 + length;
        const int type = (prefix >> 2) & 3, tag = prefix >> 4;
        if (type == 0) // main
        {
            switch (tag)
            {
            case 0x8: // input
                if (!AddInputItem(*data, g, l, u, bits))
                    return nullptr;
                // Remembers that some input item had no report id. Id 0 is refused below, so this
                // happens before the first id item or after a pop restores globals saved before
                // it.
                inputBeforeId |= g.reportId == 0;
                break;
            case 0xA: // collection
                if (++depth > kMaxCollectionDepth)
                    return nullptr;
                // The first top-level collection names the device's usage. Input items in later
                // top-level collections are still added to the same data.
                if (depth == 1 && !haveTopLevel)
                {
                    haveTopLevel = true;
                    const uint32_t usage = l.usages.empty() ? 0 : l.usages[0];
                    data->usagePage = PageOf(usage, g.usagePage);
                    data->usage = USAGE(usage & 0xFFFF);
                }
                break;
            case 0xC: // end collection
                if (--depth < 0)
                    return nullptr;
                break;
            default: break; // output and feature reports are not read here
            }
            // Runs after every main item, the ignored output and feature items included; their
            // usages would otherwise be attached to the next input item.
            l = Locals();
        }
        else if (type == 1) // global
        {
            switch (tag)
            {
            case 0x0: g.usagePage = USAGE(u); break;
            case 0x1: g.logicalMin = s; break;
            case 0x2: g.logicalMax = s; break;
            case 0x7: g.reportSize = u; break;
            case 0x8:
                if (u == 0 || u > 255)
                    return nullptr;
                g.reportId = uint8_t(u);
                data->usesReportIds = true;
                data->reportIds.insert(g.reportId);
                break;
            case 0x9: g.reportCount = u; break;
            case 0xA:
                if (stack.size() >= size_t(kMaxGlobalStack))
                    return nullptr;
                stack.push_back(g);
                break;
            case 0xB:
                if (stack.empty())
                    return nullptr;
                g = stack.back();
                stack.pop_back();
                break;
            default: break; // physical range and units do not change the data
            }
        }
        else if (type == 2) // local
        {
            switch (tag)
            {
            case 0x0:
                if (l.usages.size() >= kMaxLocalUsages)
                    return nullptr;
                // Only a four-byte usage can carry a page of its own in the upper half.
                l.usages.push_back(length == 4 ? u : (u & 0xFFFF));
                break;
            case 0x1: l.usageMin = u, l.hasMin = true; break;
            case 0x2: l.usageMax = u, l.hasMax = true; break;
            default: break;
            }
        }
    }
    // Collections must balance and at least one must exist. Reports with and without an id cannot
    // be mixed, because the first byte of a report could not then be told apart as an id or a
    // plain 0.
    if (!haveTopLevel || depth != 0 || (data->usesReportIds && inputBeforeId))
        return nullptr;
    uint32_t longest = 0;
    for (const auto& [id, count] : bits)
        longest = std::max(longest, count);
    // Rounds the bits up to whole bytes and adds the id byte, which is present even when no ids
    // are used. 88 bits give 1 + 11 = 12; 89 bits give 13.
    data->inputLength = longest == 0 ? 0 : USHORT(1 + (longest + 7) / 8);
    return data;
}

// Turns null or a wrong magic into null, which the callers report as an error. It reads the magic
// through the pointer, so the argument must be null or point to live memory.
_HIDP_PREPARSED_DATA* Checked(PHIDP_PREPARSED_DATA preparsed)
{
    return preparsed && preparsed->magic == kPreparsedMagic ? preparsed : nullptr;
}

// Collects bits from the lowest upwards, across byte borders. For bytes B4 01 (hex), offset 4 and
// count 8, the high nibble B becomes the low half and the low nibble 1 the high half: 0x1B. Bits
// past the end read as 0, and count must not exceed 32.
uint32_t ReadBits(const uint8_t* bytes, size_t byteCount, uint32_t offset, uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t bit = offset + i;
        if (bit / 8 >= byteCount)
            break;
        value |= uint32_t((bytes[bit / 8] >> (bit % 8)) & 1) << i;
    }
    return value;
}

// --- Devices, files and events ---------------------------------------------------------

struct Device
{
    HidDeviceDescription description;
    // From the descriptor, parsed once at plugging; all 0 when it is refused.
    USAGE usagePage = 0, usage = 0;
    // While this is 0, ReadFile refuses to start a read on the device.
    USHORT inputLength = 0;
    // An unplugged device keeps its entry, so that a file still open on it gets
    // ERROR_DEVICE_NOT_CONNECTED instead of an invalid handle.
    bool plugged = true;
    // Oldest first, and shared by all files open on the device: a report handed to one file is
    // gone for the others. Reports also queue up while no file is open.
    std::deque<std::vector<uint8_t>> reports;
};

// An open device file with room for one outstanding read.
struct FileObject
{
    uint32_t magic = 0x46494C45;
    // An id, not a pointer: the device is looked up again on each call, so a device that has gone
    // is noticed instead of being reached through a stale pointer.
    int device = 0;
    bool overlapped = false;
    bool pending = false;
    // The record and the buffer belong to the caller and must stay alive until the read completes
    // or is cancelled.
    OVERLAPPED* pendingRecord = nullptr;
    uint8_t* pendingBuffer = nullptr;
    DWORD pendingSize = 0;
};

struct EventObject
{
    uint32_t magic = 0x45564E54;
    bool manualReset = false;
    bool signalled = false;
};

struct XInputSlot
{
    bool connected = false;
    XINPUT_GAMEPAD pad = {};
    DWORD packet = 0;
};

// Everything the layer knows about devices, handles and XInput. One mutex guards all of it, and it
// is not recursive, so no function that takes it may be called while it is held.
struct HidState
{
    std::mutex lock;
    std::map<int, Device> devices;
    // Counts up and is not rewound by ResetHidForTests, so an id is not given out twice. 0 is left
    // free as PlugHidDevice's failure value.
    int nextDevice = 1;
    // The registry of live handles. A handle is the object's address, and membership here or in
    // events decides whether it is valid.
    std::set<FileObject*> files;
    std::set<EventObject*> events;
    XInputSlot xinput[4];
    bool xinputPresent = true;
};

HidState& H()
{
    static HidState* s = new HidState; // never destroyed: thread exits may still reach it
    return *s;
}

// Device paths ignore case, and the "\??\" prefix names what "\\?\" does.
std::wstring NormalPath(std::wstring path)
{
    if (path.compare(0, 4, L"\\??\\") == 0)
        path[1] = L'\\';
    return path;
}

bool SamePath(const std::wstring& first, const std::wstring& second)
{
    const std::wstring a = NormalPath(first), b = NormalPath(second);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i])))
            return false;
    return true;
}

// Compares the address with the registered ones without reading through it, so a foreign or closed
// handle can be tested. The caller must hold the lock, as the name says.
FileObject* FileLocked(HidState& h, HANDLE handle)
{
    FileObject* file = static_cast<FileObject*>(handle);
    return h.files.count(file) ? file : nullptr;
}

// The pointer is good only while the lock is held. Expects a non-null file, so callers check
// FileLocked's result first.
Device* PluggedDeviceLocked(HidState& h, FileObject* file)
{
    auto found = h.devices.find(file->device);
    return found != h.devices.end() && found->second.plugged ? &found->second : nullptr;
}
} // namespace

// --- Preparsed data and HidP --------------------------------------------------------------

PHIDP_PREPARSED_DATA ParseHidReportDescriptor(const uint8_t* bytes, size_t size) { return Parse(bytes, size).release(); }

// Parses the descriptor afresh on each call, so every result is a separate object that the caller
// must release with HidD_FreePreparsedData.
BOOLEAN HidD_GetPreparsedData(HANDLE handle, PHIDP_PREPARSED_DATA* preparsed)
{
    if (!preparsed)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Copied under the lock and parsed after it is released, so that parsing does not hold up
    // other threads.
    std::vector<uint8_t> descriptor;
    {
        HidState& h = H();
        std::lock_guard<std::mutex> lock(h.lock);
        FileObject* file = FileLocked(h, handle);
        Device* device = file ? PluggedDeviceLocked(h, file) : nullptr;
        if (!device)
        {
            SetLastError(file ? DWORD(ERROR_DEVICE_NOT_CONNECTED) : DWORD(ERROR_INVALID_HANDLE));
            return FALSE;
        }
        descriptor = device->description.reportDescriptor;
    }
    *preparsed = ParseHidReportDescriptor(descriptor.data(), descriptor.size());
    if (!*preparsed)
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return TRUE;
}

BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsed)
{
    _HIDP_PREPARSED_DATA* data = Checked(preparsed);
    if (!data)
        return FALSE;
    data->magic = 0;
    delete data;
    return TRUE;
}

BOOLEAN HidD_GetProductString(HANDLE handle, void* buffer, ULONG bufferLength)
{
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    FileObject* file = FileLocked(h, handle);
    Device* device = file ? PluggedDeviceLocked(h, file) : nullptr;
    if (!device || !buffer || device->description.productName.empty())
    {
        SetLastError(!file ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Windows counts two bytes a unit: the buffer holds bufferLength / 2
    // WCHARs whatever their size here.
    const size_t room = bufferLength / 2;
    // Lengths 0 and 1 leave no room even for the terminator, and room - 1 below would wrap around.
    if (room == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const std::wstring& name = device->description.productName;
    // A long name is cut, not refused: a bufferLength of 10 gives room for 5, that is 4 characters
    // and the terminator.
    const size_t units = std::min(name.size(), room - 1);
    WCHAR* out = static_cast<WCHAR*>(buffer);
    std::copy(name.begin(), name.begin() + units, out);
    out[units] = 0;
    return TRUE;
}

// Output and feature counts stay 0 from the reset, because the parser does not collect those
// reports.
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed, HIDP_CAPS* caps)
{
    _HIDP_PREPARSED_DATA* data = Checked(preparsed);
    if (!data || !caps)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    *caps = HIDP_CAPS {};
    caps->UsagePage = data->usagePage;
    caps->Usage = data->usage;
    caps->InputReportByteLength = data->inputLength;
    caps->NumberLinkCollectionNodes = 1;
    caps->NumberInputButtonCaps = USHORT(data->buttonCaps.size());
    caps->NumberInputValueCaps = USHORT(data->valueCaps.size());
    caps->NumberInputDataIndices = USHORT(data->fields.size());
    return HIDP_STATUS_SUCCESS;
}

namespace
{
// Shared by the button and value queries. On entry *length is the capacity in elements, on return
// the number copied. If the capacity is too small, the first entries are copied and the status
// says so; the full count comes from HidP_GetCaps.
template <typename Caps>
NTSTATUS CopyCaps(const std::vector<Caps>& all, HIDP_REPORT_TYPE type, Caps* caps, USHORT* length)
{
    // Output and feature are valid report types with nothing to list, hence success with a length
    // of 0; other types are an error.
    if (type != HidP_Input)
    {
        if (length)
            *length = 0;
        return type == HidP_Output || type == HidP_Feature ? HIDP_STATUS_SUCCESS : HIDP_STATUS_INVALID_REPORT_TYPE;
    }
    if (!length || (!caps && *length))
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    const size_t n = std::min<size_t>(*length, all.size());
    std::copy(all.begin(), all.begin() + n, caps);
    *length = USHORT(n);
    return n < all.size() ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}
} // namespace

NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE type, HIDP_BUTTON_CAPS* caps, USHORT* length,
                            PHIDP_PREPARSED_DATA preparsed)
{
    _HIDP_PREPARSED_DATA* data = Checked(preparsed);
    return data ? CopyCaps(data->buttonCaps, type, caps, length) : HIDP_STATUS_INVALID_PREPARSED_DATA;
}

NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE type, HIDP_VALUE_CAPS* caps, USHORT* length,
                           PHIDP_PREPARSED_DATA preparsed)
{
    _HIDP_PREPARSED_DATA* data = Checked(preparsed);
    return data ? CopyCaps(data->valueCaps, type, caps, length) : HIDP_STATUS_INVALID_PREPARSED_DATA;
}

// An upper bound for one HidP_GetData call: it counts the fields of all report ids, while one
// report yields those of its own id.
ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA preparsed)
{
    _HIDP_PREPARSED_DATA* data = Checked(preparsed);
    return data && type == HidP_Input ? ULONG(data->fields.size()) : 0;
}

// Lists what one report says: pressed buttons and all values of its report id. A button missing
// from the list is up, so a caller has to clear its button state before applying the entries.
NTSTATUS HidP_GetData(HIDP_REPORT_TYPE type, HIDP_DATA* list, ULONG* length, PHIDP_PREPARSED_DATA preparsed,
                      char* report, ULONG reportLength)
{
    _HIDP_PREPARSED_DATA* data = Checked(preparsed);
    if (!data)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (type != HidP_Input)
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    // The length must equal inputLength exactly, even for a report id whose own fields are
    // shorter, so a short report has to be handed over at full length.
    if (!report || !length || data->inputLength == 0 || reportLength != data->inputLength)
        return HIDP_STATUS_INVALID_REPORT_LENGTH;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(report);
    const uint8_t id = bytes[0];
    // Byte 0 is the report id. A descriptor without ids requires it to be 0.
    if (data->usesReportIds ? data->reportIds.count(id) == 0 : id != 0)
        return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
    // Without a list the call only counts, whatever *length held on entry.
    const ULONG room = list ? *length : 0;
    ULONG written = 0;
    for (const HidField& field : data->fields)
    {
        if (field.reportId != id)
            continue;
        const uint32_t value = ReadBits(bytes + 1, reportLength - 1, field.bitOffset, field.bitSize);
        if (field.button && value == 0)
            continue;
        if (written < room)
        {
            HIDP_DATA item = {};
            item.DataIndex = field.dataIndex;
            // RawValue is the plain bits, without sign extension: a 16-bit axis at -1 arrives as
            // 65535, and the caller needs BitSize and LogicalMin to recover the sign.
            if (field.button)
                item.On = 1;
            else
                item.RawValue = value;
            list[written] = item;
        }
        // Counts past the end of the list as well, so that the caller learns the size needed. With
        // 5 entries and room for 4, four are written, *length becomes 5 and the status is
        // HIDP_STATUS_BUFFER_TOO_SMALL.
        ++written;
    }
    *length = written;
    return written > room ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

// --- Raw input device facts ----------------------------------------------------------------

UINT ListHidRawInputDevices(RAWINPUTDEVICELIST* list, UINT capacity)
{
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    UINT n = 0;
    for (const auto& [id, device] : h.devices)
    {
        if (!device.plugged)
            continue;
        if (list && n < capacity)
            list[n] = {reinterpret_cast<HANDLE>(kRawDeviceBase + uintptr_t(id)), RIM_TYPEHID};
        // Counts beyond capacity too, so a call with a null list returns the number of entries to
        // allocate.
        ++n;
    }
    return n;
}

UINT GetRawInputDeviceInfoW(HANDLE handle, UINT command, void* data, UINT* size)
{
    if (!size || (command != RIDI_DEVICENAME && command != RIDI_DEVICEINFO))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    const uintptr_t raw = reinterpret_cast<uintptr_t>(handle);
    auto found = raw > kRawDeviceBase ? h.devices.find(int(raw - kRawDeviceBase)) : h.devices.end();
    if (found == h.devices.end() || !found->second.plugged)
    {
        // Only the HID devices are described here; the mouse and keyboard
        // entries are known by their type alone.
        SetLastError(ERROR_INVALID_HANDLE);
        return UINT(-1);
    }
    const Device& device = found->second;
    if (command == RIDI_DEVICENAME)
    {
        // The size of a name is in characters including the terminator, whereas the size of the
        // device info further down is in bytes.
        const UINT needed = UINT(device.description.path.size() + 1);
        if (!data || *size < needed)
        {
            *size = needed;
            // Null data is a size query and succeeds with 0; a buffer that is too small is an
            // error. *size receives the needed size in both cases.
            if (!data)
                return 0;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return UINT(-1);
        }
        std::copy(device.description.path.begin(), device.description.path.end(), static_cast<WCHAR*>(data));
        static_cast<WCHAR*>(data)[needed - 1] = 0;
        return needed;
    }
    const UINT needed = UINT(sizeof(RID_DEVICE_INFO));
    if (!data || *size < needed)
    {
        *size = needed;
        if (!data)
            return 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return UINT(-1);
    }
    RID_DEVICE_INFO* info = static_cast<RID_DEVICE_INFO*>(data);
    // The caller must set cbSize before the call. The reset that follows wipes it, which is why it
    // is written again.
    if (info->cbSize != needed)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    *info = RID_DEVICE_INFO {};
    info->cbSize = needed;
    info->dwType = RIM_TYPEHID;
    info->hid.dwVendorId = device.description.vendorId;
    info->hid.dwProductId = device.description.productId;
    info->hid.usUsagePage = device.usagePage;
    info->hid.usUsage = device.usage;
    return needed;
}

// --- Files -------------------------------------------------------------------------------

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile)
{
    (void)access, (void)share, (void)security, (void)templateFile;
    if (!path || disposition != OPEN_EXISTING)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    for (auto& [id, device] : h.devices)
    {
        // Skipping unplugged entries matters after a replug, when the old and the new entry share
        // a path. PlugHidDevice refuses a second plugged device with the same path, so at most one
        // entry matches.
        if (!device.plugged || !SamePath(device.description.path, path))
            continue;
        if (device.description.accessDenied)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // The handle is this object's address. It lives until CloseHidLayerHandle or
        // ResetHidForTests deletes it.
        FileObject* file = new FileObject;
        file->device = id;
        file->overlapped = (flags & FILE_FLAG_OVERLAPPED) != 0;
        h.files.insert(file);
        return file;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

// Starts a read and returns FALSE even on success, with ERROR_IO_PENDING as the last error. That
// holds when a report is already queued too: the data is copied by GetOverlappedResult, not here.
BOOL ReadFile(HANDLE handle, void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped)
{
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    FileObject* file = FileLocked(h, handle);
    if (!file)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (read)
        *read = 0;
    Device* device = PluggedDeviceLocked(h, file);
    if (!device)
    {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    if (!file->overlapped || !overlapped || !buffer || file->pending)
    {
        // Blocking reads would wait for the user forever: not offered.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The buffer must hold the longest report, because which report comes next is not known yet.
    if (device->inputLength == 0 || size < device->inputLength)
    {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    file->pending = true;
    file->pendingRecord = overlapped;
    file->pendingBuffer = static_cast<uint8_t*>(buffer);
    file->pendingSize = size;
    overlapped->Internal = ERROR_IO_PENDING;
    overlapped->InternalHigh = 0;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL GetOverlappedResult(HANDLE handle, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait)
{
    (void)wait; // reports arrive only from other callers: waiting would never end on one thread
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    FileObject* file = FileLocked(h, handle);
    if (!file || !overlapped || !transferred)
    {
        SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *transferred = 0;
    // The record must be the one given to ReadFile. A read that has completed or been cancelled is
    // no longer pending, so asking for its result again ends here.
    if (!file->pending || file->pendingRecord != overlapped)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Device* device = PluggedDeviceLocked(h, file);
    if (!device)
    {
        file->pending = false;
        overlapped->Internal = ERROR_DEVICE_NOT_CONNECTED;
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    // The read stays pending, so the caller can ask again later with the same record.
    if (device->reports.empty())
    {
        SetLastError(ERROR_IO_INCOMPLETE);
        return FALSE;
    }
    const std::vector<uint8_t> report = std::move(device->reports.front());
    device->reports.pop_front();
    // A report may be shorter than the buffer: with 5 bytes sent and a pending size of 12, 5 are
    // copied and reported, and the rest of the buffer keeps its old contents.
    const DWORD n = DWORD(std::min<size_t>(report.size(), file->pendingSize));
    if (n > 0) // an empty report has no bytes to copy, nor an address to copy from
        std::memcpy(file->pendingBuffer, report.data(), n);
    file->pending = false;
    overlapped->Internal = 0;
    overlapped->InternalHigh = n;
    *transferred = n;
    return TRUE;
}

// Forgets the caller's buffer and record, so they may be released afterwards. Queued reports stay
// with the device for the next read.
BOOL CancelIo(HANDLE handle)
{
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    FileObject* file = FileLocked(h, handle);
    if (!file)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    file->pending = false;
    file->pendingRecord = nullptr;
    file->pendingBuffer = nullptr;
    return TRUE;
}

HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    (void)security;
    if (name)
    {
        SetLastError(ERROR_NOT_SUPPORTED); // named events are not offered
        return nullptr;
    }
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    EventObject* event = new EventObject;
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    h.events.insert(event);
    return event;
}

// Files and events share one handle type, so both registries are tried. False means the handle is
// in neither. Closing a file drops its pending read with it.
bool CloseHidLayerHandle(HANDLE handle)
{
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    if (FileObject* file = FileLocked(h, handle))
    {
        h.files.erase(file);
        delete file;
        return true;
    }
    EventObject* event = static_cast<EventObject*>(handle);
    // erase looks the address up without reading through it, so the object is deleted only when it
    // was registered.
    if (h.events.erase(event))
    {
        delete event;
        return true;
    }
    return false;
}

// --- XInput ------------------------------------------------------------------------------

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state)
{
    // Slots run from 0 to 3. On any failure the caller's state is left as it was.
    if (userIndex > 3 || !state)
        return ERROR_BAD_ARGUMENTS;
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    const XInputSlot& slot = h.xinput[userIndex];
    if (!slot.connected)
        return ERROR_DEVICE_NOT_CONNECTED;
    state->dwPacketNumber = slot.packet;
    state->Gamepad = slot.pad;
    return ERROR_SUCCESS;
}

bool IsXInputLibraryPresent()
{
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    return h.xinputPresent;
}

// --- What the backends (and tests) do ----------------------------------------------------

int PlugHidDevice(const HidDeviceDescription& description, bool announce)
{
    // Parsed before the lock is taken, as it needs only the argument. A refused descriptor does
    // not stop the plugging: the device is listed and can be opened, but ReadFile and
    // HidD_GetPreparsedData fail on it.
    const std::unique_ptr<_HIDP_PREPARSED_DATA> parsed =
        Parse(description.reportDescriptor.data(), description.reportDescriptor.size());
    int id;
    {
        HidState& h = H();
        std::lock_guard<std::mutex> lock(h.lock);
        // A path already in use by a plugged device gives 0, with no new entry and no
        // announcement.
        for (const auto& [other, device] : h.devices)
            if (device.plugged && SamePath(device.description.path, description.path))
                return 0;
        id = h.nextDevice++;
        Device& device = h.devices[id];
        device.description = description;
        if (parsed)
        {
            device.usagePage = parsed->usagePage;
            device.usage = parsed->usage;
            device.inputLength = parsed->inputLength;
        }
    }
    // Announced after the lock is released, so that anything it sets off may call back into this
    // layer without deadlocking.
    if (announce)
        InjectDeviceChange(true, description.path);
    return id;
}

void UnplugHidDevice(int id, bool announce)
{
    std::wstring path;
    {
        HidState& h = H();
        std::lock_guard<std::mutex> lock(h.lock);
        auto found = h.devices.find(id);
        if (found == h.devices.end() || !found->second.plugged)
            return;
        // The entry stays for files that are still open. Undelivered reports are dropped, and a
        // pending read fails at the next GetOverlappedResult.
        found->second.plugged = false;
        found->second.reports.clear();
        path = found->second.description.path;
    }
    if (announce)
        InjectDeviceChange(false, path);
}

// The report must begin with its id byte, 0 when the descriptor has no ids. It is queued
// unchecked, as HidP_GetData does the checking. Reports for an unknown or unplugged device are
// ignored.
void SendHidInputReport(int id, const std::vector<uint8_t>& report)
{
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    auto found = h.devices.find(id);
    if (found != h.devices.end() && found->second.plugged)
        found->second.reports.push_back(report);
}

void SetXInputState(DWORD userIndex, bool connected, const XINPUT_GAMEPAD& pad)
{
    if (userIndex > 3)
        return;
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    XInputSlot& slot = h.xinput[userIndex];
    slot.connected = connected;
    slot.pad = pad;
    // Advances on every call, so a poller that compares packet numbers notices each update.
    ++slot.packet;
}

void SetXInputLibraryPresent(bool present)
{
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    h.xinputPresent = present;
}

// Files and events are deleted here, so handles from before the reset are invalid afterwards and
// must not be used.
void ResetHidForTests()
{
    HidState& h = H();
    std::lock_guard<std::mutex> lock(h.lock);
    h.devices.clear();
    for (FileObject* file : h.files)
        delete file;
    h.files.clear();
    for (EventObject* event : h.events)
        delete event;
    h.events.clear();
    for (XInputSlot& slot : h.xinput)
        slot = XInputSlot();
    h.xinputPresent = true;
}

// --- Descriptors of the common shapes ------------------------------------------------------

std::vector<uint8_t> MakeHidPadDescriptor(const HidPadShape& shape)
{
    std::vector<uint8_t> d;
    // Appends one short item: the size code in the prefix's low bits, then the value with its low
    // byte first. item(0x28, 300, 2) appends 2A 2C 01 in hex.
    auto item = [&d](uint8_t prefix, uint32_t value, int bytes) {
        d.push_back(uint8_t(prefix | (bytes == 4 ? 3 : bytes)));
        for (int i = 0; i < bytes; ++i)
            d.push_back(uint8_t(value >> (8 * i)));
    };
    item(0x04, 1, 1);            // usage page: generic desktop
    item(0x08, shape.usage, 1);  // usage
    item(0xA0, 1, 1);            // collection: application
    if (shape.buttons > 0)
    {
        item(0x04, 9, 1);        // usage page: buttons
        item(0x18, 1, 1);        // usage minimum
        // Two bytes, since one could not hold a count above 255.
        item(0x28, uint32_t(shape.buttons), 2);
        item(0x14, 0, 1);        // logical 0 to 1
        item(0x24, 1, 1);
        item(0x74, 1, 1);        // report size 1
        item(0x94, uint32_t(shape.buttons), 2);
        item(0x80, 2, 1);        // input: data, variable
        // Fills the last button byte, because MakeHidPadReport appends the axes as whole bytes.
        // Ten buttons need 6 bits of padding.
        if (shape.buttons % 8)
        {
            item(0x74, uint32_t(8 - shape.buttons % 8), 1);
            item(0x94, 1, 1);
            item(0x80, 1, 1);    // input: constant padding
        }
    }
    if (!shape.axisUsages.empty())
    {
        // Four bytes keep the sign unambiguous: the parser sign-extends shorter items, so a
        // maximum of 65535 in two bytes would be read as -1.
        item(0x14, uint32_t(shape.axisMinimum), 4);
        item(0x24, uint32_t(shape.axisMaximum), 4);
        item(0x74, 16, 1);
        item(0x94, 1, 1);
        for (USAGE usage : shape.axisUsages)
        {
            // A usage above 0xFF carries its page in the high byte: 0x0230 means page 2, usage
            // 0x30. Others are on page 1. The page is written for each axis because a global item
            // stays in force for the next one.
            item(0x04, usage > 0xFF ? uint32_t(usage >> 8) : 1u, 1);
            item(0x08, usage & 0xFF, 1);
            item(0x80, 2, 1);
        }
    }
    if (shape.hats > 0)
    {
        // Set again because the buttons or the last axis may have left another page in force.
        item(0x04, 1, 1);
        item(0x14, 0, 1);
        item(0x24, 7, 1);
        item(0x74, 8, 1);
        item(0x94, 1, 1);
        for (int hat = 0; hat < shape.hats; ++hat)
        {
            // Repeated for each hat, since an input item uses up its local usages.
            item(0x08, 0x39, 1); // hat switch
            item(0x80, 0x42, 1); // input: data, variable, null state
        }
    }
    d.push_back(0xC0); // end collection
    return d;
}

// Builds a report laid out as MakeHidPadDescriptor describes it, so the order and widths of
// buttons, axes and hats must be changed in both together. Missing entries become released
// buttons, axes at 0 and centred hats; surplus ones are ignored.
std::vector<uint8_t> MakeHidPadReport(const HidPadShape& shape, const std::vector<bool>& buttons,
                                      const std::vector<int>& axes, const std::vector<int>& hats)
{
    // The leading byte is the report id and stays 0, as the descriptor declares none. Ten buttons
    // take 1 + 17 / 8 = 3 bytes, and button 9 is bit 1 of byte 2.
    std::vector<uint8_t> report(1 + size_t(shape.buttons + 7) / 8, 0);
    for (int b = 0; b < shape.buttons && size_t(b) < buttons.size(); ++b)
        if (buttons[size_t(b)])
            report[1 + size_t(b) / 8] |= uint8_t(1u << (b % 8));
    for (size_t a = 0; a < shape.axisUsages.size(); ++a)
    {
        // The low 16 bits are sent low byte first, so -2 becomes FE FF in hex.
        const uint32_t value = uint32_t(a < axes.size() ? axes[a] : 0);
        report.push_back(uint8_t(value));
        report.push_back(uint8_t(value >> 8));
    }
    // 0xFF lies outside the declared range of 0 to 7, which is how a hat with a null state reports
    // that it is not pressed.
    for (int hat = 0; hat < shape.hats; ++hat)
        report.push_back(uint8_t(size_t(hat) < hats.size() ? hats[size_t(hat)] : 0xFF));
    return report;
}
