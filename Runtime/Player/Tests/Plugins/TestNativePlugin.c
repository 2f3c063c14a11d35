/* A game's native plug-in as the tests build it: it records the device and
 * render events it receives, and offers a plain function that scripts import.
 * Built a second time without "KavioRenderEvent". */

#define PLUGIN_EXPORT __attribute__((visibility("default")))

enum { kMaxEvents = 64 };

static void* s_Devices[kMaxEvents];
static int s_Kinds[kMaxEvents];
static int s_DeviceEvents[kMaxEvents];
static int s_DeviceEventCount;
static int s_RenderEvents[kMaxEvents];
static int s_RenderEventCount;

PLUGIN_EXPORT void KavioSetGraphicsDevice(void* device, int deviceKind, int event)
{
    if (s_DeviceEventCount < kMaxEvents)
    {
        s_Devices[s_DeviceEventCount] = device;
        s_Kinds[s_DeviceEventCount] = deviceKind;
        s_DeviceEvents[s_DeviceEventCount] = event;
        ++s_DeviceEventCount;
    }
}

#ifndef TEST_PLUGIN_WITHOUT_RENDER_EVENT
PLUGIN_EXPORT void KavioRenderEvent(int eventID)
{
    if (s_RenderEventCount < kMaxEvents)
        s_RenderEvents[s_RenderEventCount++] = eventID;
}
#endif

/* Event index's (event, kind, device); -1 past the end. */
PLUGIN_EXPORT int TestPluginDeviceEvent(int index, int* kind, void** device)
{
    if (index < 0 || index >= s_DeviceEventCount)
        return -1;
    *kind = s_Kinds[index];
    *device = s_Devices[index];
    return s_DeviceEvents[index];
}
PLUGIN_EXPORT int TestPluginDeviceEventCount(void) { return s_DeviceEventCount; }
PLUGIN_EXPORT int TestPluginRenderEventCount(void) { return s_RenderEventCount; }
PLUGIN_EXPORT int TestPluginRenderEvent(int index)
{
    return index >= 0 && index < s_RenderEventCount ? s_RenderEvents[index] : -1;
}

/* What a script imports. */
PLUGIN_EXPORT int TestPluginAdd(int a, int b) { return a + b; }
