// SDL joysticks as HID game pads: buttons, up to 8 axes (X, Y, Z, Rx, Ry,
// Rz, then two sliders) and up to 4 hats, in the report shape of
// MakeHidPadDescriptor; a report is sent whenever SDL reports a change.

#include "PlatformLayers/Windows/DesktopJoysticks.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "PlatformLayers/Windows/HidDevices.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Joystick events from SDL drive a table of open pads keyed by SDL's instance id. An added device
// is opened, described as a HID pad, given an XInput slot if SDL knows it as a game controller,
// and entered in the table once it is plugged; removal takes all of that back. For a button, axis
// or hat event just the pad's id is used: the whole state is read again from SDL and sent as one
// report. The table has no lock, so these functions must stay on one thread.
constexpr int kMaxButtons = 128;
constexpr USAGE kAxisUsages[] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37};
constexpr int kMaxHats = 4;

struct Pad
{
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
    int device = 0;
    // User index 0 to 3, or -1 for a pad that is HID only: no game controller to SDL, or all four
    // slots were taken.
    int xinputSlot = -1;
    // Fixed when the pad is added. The descriptor and each later report are both built from it, so
    // they agree on the counts.
    HidPadShape shape;
};

std::map<SDL_JoystickID, Pad>& Pads()
{
    static std::map<SDL_JoystickID, Pad> s_Pads;
    return s_Pads;
}

int HatDirection(Uint8 hat)
{
    switch (hat)
    {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 1;
    case SDL_HAT_RIGHT: return 2;
    case SDL_HAT_RIGHTDOWN: return 3;
    case SDL_HAT_DOWN: return 4;
    case SDL_HAT_LEFTDOWN: return 5;
    case SDL_HAT_LEFT: return 6;
    case SDL_HAT_LEFTUP: return 7;
    default: return 0xFF; // centred
    }
}

// Scales 0..32767 to 0..255, rounding down: 16384 gives 127, 32767 gives 255. Negative values
// count as released.
BYTE Trigger(Sint16 value) { return BYTE(std::clamp(int(value), 0, 32767) * 255 / 32767); }

void SendState(Pad& pad)
{
    if (pad.controller && pad.xinputSlot >= 0)
    {
        XINPUT_GAMEPAD state = {};
        state.bLeftTrigger = Trigger(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        state.bRightTrigger = Trigger(SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        SetXInputState(DWORD(pad.xinputSlot), true, state);
    }
    std::vector<bool> buttons(size_t(pad.shape.buttons));
    for (int b = 0; b < pad.shape.buttons; ++b)
        buttons[size_t(b)] = SDL_JoystickGetButton(pad.joystick, b) != 0;
    std::vector<int> axes(pad.shape.axisUsages.size());
    // SDL's -32768..32767 moves to 0..65535, the range declared in the shape; a centred stick (0)
    // reads 32768.
    for (size_t a = 0; a < axes.size(); ++a)
        axes[a] = int(SDL_JoystickGetAxis(pad.joystick, int(a))) + 32768;
    std::vector<int> hats(size_t(pad.shape.hats));
    for (int h = 0; h < pad.shape.hats; ++h)
        hats[size_t(h)] = HatDirection(SDL_JoystickGetHat(pad.joystick, h));
    SendHidInputReport(pad.device, MakeHidPadReport(pad.shape, buttons, axes, hats));
}

void Add(int index)
{
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick)
        return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    // Opening a joystick that is already open only raises SDL's reference count, so the close here
    // drops that extra reference and the known pad keeps its own.
    if (Pads().count(id))
    {
        SDL_JoystickClose(joystick);
        return;
    }
    Pad pad;
    pad.joystick = joystick;
    if (SDL_IsGameController(index))
        pad.controller = SDL_GameControllerOpen(index);
    pad.shape.usage = 5;
    // Buttons, axes and hats past the limits are left out of the shape and so never reported; a
    // device with 10 axes shows its first 8.
    pad.shape.buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, kMaxButtons);
    const int axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, int(std::size(kAxisUsages)));
    pad.shape.axisUsages.assign(kAxisUsages, kAxisUsages + axes);
    pad.shape.axisMinimum = 0;
    pad.shape.axisMaximum = 65535;
    pad.shape.hats = std::clamp(SDL_JoystickNumHats(joystick), 0, kMaxHats);
    if (pad.controller)
    {
        // The lowest index no other pad holds: with 0 and 2 in use the new pad gets 1. With all
        // four taken the slot stays -1 and the pad works through HID alone.
        bool used[4] = {};
        for (const auto& [other, known] : Pads())
            if (known.xinputSlot >= 0)
                used[known.xinputSlot] = true;
        for (int slot = 0; slot < 4 && pad.xinputSlot < 0; ++slot)
            if (!used[slot])
                pad.xinputSlot = slot;
    }
    char path[128];
    // The instance id keeps the paths of two identical pads apart. "&IG_" in a device path is the
    // usual Windows mark of a HID device that XInput also serves, by which programs avoid reading
    // it twice.
    std::snprintf(path, sizeof(path), "\\\\?\\HID#VID_%04X&PID_%04X%s#sdl%d", unsigned(SDL_JoystickGetVendor(joystick)),
                  unsigned(SDL_JoystickGetProduct(joystick)), pad.xinputSlot >= 0 ? "&IG_00" : "", int(id));
    HidDeviceDescription description;
    description.path = LayerWiden(path);
    const char* name = SDL_JoystickName(joystick);
    description.productName = LayerWiden(name ? name : "");
    description.reportDescriptor = MakeHidPadDescriptor(pad.shape);
    description.vendorId = SDL_JoystickGetVendor(joystick);
    description.productId = SDL_JoystickGetProduct(joystick);
    // XInput answers before the device is announced, as a real controller does.
    if (pad.xinputSlot >= 0)
        SetXInputState(DWORD(pad.xinputSlot), true);
    pad.device = PlugHidDevice(description);
    // A zero handle means the pad was not plugged: the XInput slot is given back and both SDL
    // handles are closed. Nothing is in the table yet, so later events for this id are ignored.
    if (!pad.device)
    {
        if (pad.xinputSlot >= 0)
            SetXInputState(DWORD(pad.xinputSlot), false);
        if (pad.controller)
            SDL_GameControllerClose(pad.controller);
        SDL_JoystickClose(joystick);
        return;
    }
    Pads()[id] = pad;
}

void Remove(SDL_JoystickID id)
{
    auto found = Pads().find(id);
    if (found == Pads().end())
        return;
    Pad& pad = found->second;
    // The entry is erased last because pad refers into the table; the steps before it still need
    // its handles and slot.
    UnplugHidDevice(pad.device);
    if (pad.xinputSlot >= 0)
        SetXInputState(DWORD(pad.xinputSlot), false);
    if (pad.controller)
        SDL_GameControllerClose(pad.controller);
    SDL_JoystickClose(pad.joystick);
    Pads().erase(found);
}

void Changed(SDL_JoystickID id)
{
    auto found = Pads().find(id);
    if (found != Pads().end())
        SendState(found->second);
}
} // namespace

bool StartDesktopJoysticks()
{
    // SDL returns 0 on success, hence the comparison.
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
}

// True means the event belongs to this module, even if it changed nothing, as with trackball
// motion or an id that is not in the table.
bool HandleDesktopJoystickEvent(const SDL_Event& e)
{
    switch (e.type)
    {
    // For an added device SDL's "which" is a device index; for a removed one, and for the input
    // events, it is the instance id that keys the table.
    case SDL_JOYDEVICEADDED: Add(e.jdevice.which); return true;
    case SDL_JOYDEVICEREMOVED: Remove(SDL_JoystickID(e.jdevice.which)); return true;
    case SDL_JOYAXISMOTION: Changed(e.jaxis.which); return true;
    case SDL_JOYBALLMOTION: return true;
    case SDL_JOYHATMOTION: Changed(e.jhat.which); return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: Changed(e.jbutton.which); return true;
    // Triggers are read through the controller interface, so its axis events also cause a fresh
    // report.
    case SDL_CONTROLLERAXISMOTION: Changed(e.caxis.which); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED: return true; // the joystick events carry them
    default: return false;
    }
}
