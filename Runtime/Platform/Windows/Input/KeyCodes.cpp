/*
 * Translates between key names and key codes through two maps held in one object. The code-to-name
 * map is written out range by range, and the name-to-code map is then derived by walking it, so a
 * name added to the first is found by the second as well. Both lookups fetch the maps through a
 * helper that builds them when they are absent. No prior initialisation is therefore needed, and a
 * lookup after the clean-up builds them afresh.
 */
#include "Runtime/Platform/Windows/Input/KeyCodes.h"

#include <map>
#include <memory>

#include "Runtime/Core/Utilities/Word.h"

namespace
{
struct KeyNameTables
{
    std::map<int, std::string> codeToName;
    std::map<std::string, int> nameToCode;
};

std::unique_ptr<KeyNameTables> s_KeyNames;

// Gives the names consecutive codes from first on, so inserting a name in the middle of a list
// shifts the codes of those after it.
void AddRange(std::map<int, std::string>& table, int first, std::initializer_list<const char*> names)
{
    int code = first;
    for (const char* name : names)
        table[code++] = name;
}

// The rows of the code space in ascending code order; the name -> code map
// is then made from it in the same order.
void BuildCodeToName(std::map<int, std::string>& table)
{
    AddRange(table, 8, {"backspace", "tab"});
    table[12] = "clear";
    table[13] = "return";
    table[19] = "pause";
    table[27] = "escape";
    table[32] = "space";
    // 33 to 64 are the one-character ASCII names, except 37 ('%').
    for (int code = 33; code <= 64; ++code)
        if (code != 37)
            table[code] = std::string(1, char(code));
    // Covers '[' to '`' and the lower-case letters. Codes 65 to 90 get no name, so looking up "A"
    // gives 0 while "a" gives 97.
    for (int code = 91; code <= 122; ++code)
        table[code] = std::string(1, char(code));
    table[127] = "delete";
    for (int code = 160; code <= 255; ++code)
        table[code] = Format("world %d", code - 160);
    for (int code = 256; code <= 265; ++code)
        table[code] = Format("[%d]", code - 256);
    AddRange(table, 266, {"[.]", "[/]", "[*]", "[-]", "[+]"});
    AddRange(table, 271, {"enter", "equals", "up", "down", "right", "left", "insert", "home", "end", "page up",
                          "page down"});
    for (int code = 282; code <= 296; ++code)
        table[code] = Format("f%d", code - 281);
    // Runs from 300 to 322, ending just below the first mouse button at 323.
    AddRange(table, 300, {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl", "left ctrl",
                          "right alt", "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr",
                          "compose", "help", "print screen", "sys req", "break", "menu", "power", "euro", "undo"});
    for (int button = 0; button < kMouseButtonCount; ++button)
        table[kMouseButtonKeyCode + button] = Format("mouse %d", button);
    for (int joystick = 0; joystick < kJoystickCountWithAny; ++joystick)
        for (int button = 0; button < kJoystickButtonsPerJoystick; ++button)
        {
            // Button 3 of joystick 2 is 330 + 2 * 20 + 3 = 373.
            const int code = kJoystickButtonKeyCode + joystick * kJoystickButtonsPerJoystick + button;
            table[code] = joystick == 0 ? Format("joystick button %d", button)
                                        : Format("joystick %d button %d", joystick, button);
        }
}

const KeyNameTables& Tables()
{
    InitializeKeyNameTables();
    return *s_KeyNames;
}
} // namespace

void InitializeKeyNameTables()
{
    if (s_KeyNames)
        return;
    s_KeyNames = std::make_unique<KeyNameTables>();
    BuildCodeToName(s_KeyNames->codeToName);
    // emplace keeps an existing entry, so if two codes shared a name the lower code would win.
    for (const auto& [code, name] : s_KeyNames->codeToName)
        s_KeyNames->nameToCode.emplace(name, code);
}

void CleanupKeyNameTables()
{
    s_KeyNames.reset();
}

int KeyNameToKeyCode(const std::string& name)
{
    const KeyNameTables& tables = Tables();
    auto found = tables.nameToCode.find(name);
    return found == tables.nameToCode.end() ? 0 : found->second;
}

std::string KeyCodeToKeyName(int code)
{
    const KeyNameTables& tables = Tables();
    auto found = tables.codeToName.find(code);
    return found == tables.codeToName.end() ? std::string() : found->second;
}
