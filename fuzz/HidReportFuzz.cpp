// The HID report descriptor parser and the report reader on arbitrary
// bytes: the first byte splits the input into a descriptor and a report.
// Never crashes; a parsed descriptor answers every query within its own
// counts, and a report of its input length reads within its data list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlatformLayers/Windows/Hid.h"
#include "PlatformLayers/Windows/HidDevices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t split = std::min<size_t>(size - 1, data[0] * 4u);
    PHIDP_PREPARSED_DATA parsed = ParseHidReportDescriptor(data + 1, split);
    if (!parsed)
        return 0;
    HIDP_CAPS caps = {};
    if (HidP_GetCaps(parsed, &caps) != HIDP_STATUS_SUCCESS)
        std::abort();
    std::vector<HIDP_BUTTON_CAPS> buttons(caps.NumberInputButtonCaps);
    USHORT count = caps.NumberInputButtonCaps;
    if (HidP_GetButtonCaps(HidP_Input, buttons.data(), &count, parsed) != HIDP_STATUS_SUCCESS)
        std::abort();
    std::vector<HIDP_VALUE_CAPS> values(caps.NumberInputValueCaps);
    count = caps.NumberInputValueCaps;
    if (HidP_GetValueCaps(HidP_Input, values.data(), &count, parsed) != HIDP_STATUS_SUCCESS)
        std::abort();
    std::vector<HIDP_DATA> list(HidP_MaxDataListLength(HidP_Input, parsed));
    std::vector<char> report(caps.InputReportByteLength, 0);
    const uint8_t* rest = data + 1 + split;
    for (size_t i = 0; i < report.size() && i < size - 1 - split; ++i)
        report[i] = char(rest[i]);
    ULONG length = ULONG(list.size());
    const NTSTATUS status =
        HidP_GetData(HidP_Input, list.data(), &length, parsed, report.data(), ULONG(report.size()));
    if (status == HIDP_STATUS_SUCCESS && length > list.size())
        std::abort();
    HidD_FreePreparsedData(parsed);
    return 0;
}
