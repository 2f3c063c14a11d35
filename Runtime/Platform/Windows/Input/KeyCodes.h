#pragma once

// Engine key codes and their names.
//
// Every key, mouse button and joystick button is one code from 0 to 569:
// 0 is no key; 1 to 329 are keyboard keys and mouse buttons (ASCII where a
// key has an ASCII form, letters by their lower-case letter; mouse button b
// is 323 + b); 330 + 20 x J + B is button B (0-19) of joystick J (0-11),
// J = 0 meaning any joystick. Keys are stored by name; names compare as
// exact bytes.
//
// The two tables are built once, on first use (or by the input manager's
// class initialisation), and never change afterwards. Main thread.

#include <string>

enum
{
    kKeyCodeCount = 570,
    kMouseButtonKeyCode = 323,        // "mouse 0"; mouse button b is 323 + b
    kMouseButtonCount = 7,            // "mouse 0" to "mouse 6"
    kJoystickButtonKeyCode = 330,     // "joystick button 0" (any joystick)
    kJoystickButtonsPerJoystick = 20, // buttons 0 to 19
    kJoystickCountWithAny = 12        // J = 0 (any) and joysticks 1 to 11
};

// The code of a name; 0 when the table has no such name (the empty name too).
int KeyNameToKeyCode(const std::string& name);
// The name of a code; empty when the code has none or lies outside 0-569.
std::string KeyCodeToKeyName(int code);

// Builds the tables when they are not built yet; destroying them again is
// the input manager class's clean-up.
void InitializeKeyNameTables();
void CleanupKeyNameTables();
