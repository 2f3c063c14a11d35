#pragma once

// The desktop backend's joysticks: every SDL joystick becomes a plugged HID
// game pad (HidDevices.h) whose input reports follow SDL's state, and every
// SDL game controller among them also answers to XInput from the first free
// user index, its triggers read from SDL. Used on the backend's thread.

union SDL_Event;

// SDL's joystick and game-controller subsystems; false when they cannot start
// (there are then no joysticks).
bool StartDesktopJoysticks();
// A joystick or controller event turned into devices and reports; false for
// every other event.
bool HandleDesktopJoystickEvent(const SDL_Event& event);
