/*
 * Builds by hand a map from key code to key name, then holds the two lookup functions,
 * KeyCodeToKeyName and KeyNameToKeyCode, against it. The first test walks the codes 0 to 569 in
 * both directions and counts the map, so a gap is checked as strictly as a named code. The second
 * pins single values and the answers for unknown input: code 0 for a name, an empty string for a
 * code.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Platform/Windows/Input/KeyCodes.h"

namespace
{
// The whole code space as the key-name table gives it, typed row by row.
std::map<int, std::string> ExpectedNames()
{
    std::map<int, std::string> names = {{8, "backspace"}, {9, "tab"},     {12, "clear"}, {13, "return"},
                                        {19, "pause"},    {27, "escape"}, {32, "space"}, {127, "delete"}};
    const char* punctuation[] = {"!", "\"", "#", "$", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
                                 "0", "1",  "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=",
                                 ">", "?",  "@"};
    // Code 37 is left out between 36 and 38, so "%" has no name here. The list pairs with
    // punctuation by index, and the assertion below stops the build if one grows without the
    // other.
    int codes[] = {33, 34, 35, 36, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
                   50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64};
    static_assert(sizeof(codes) / sizeof(codes[0]) == sizeof(punctuation) / sizeof(punctuation[0]));
    for (size_t i = 0; i < sizeof(codes) / sizeof(codes[0]); ++i)
        names[codes[i]] = punctuation[i];
    const char* brackets[] = {"[", "\\", "]", "^", "_", "`"};
    for (int i = 0; i < 6; ++i)
        names[91 + i] = brackets[i];
    for (char c = 'a'; c <= 'z'; ++c)
        names[97 + (c - 'a')] = std::string(1, c);
    for (int i = 0; i <= 95; ++i)
        names[160 + i] = "world " + std::to_string(i);
    for (int i = 0; i <= 9; ++i)
        names[256 + i] = "[" + std::to_string(i) + "]";
    const char* keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]"};
    for (int i = 0; i < 5; ++i)
        names[266 + i] = keypad[i];
    const char* navigation[] = {"enter",  "equals", "up",  "down",    "right",    "left",
                                "insert", "home",   "end", "page up", "page down"};
    for (int i = 0; i < 11; ++i)
        names[271 + i] = navigation[i];
    for (int i = 1; i <= 15; ++i)
        names[281 + i] = "f" + std::to_string(i);
    // The position gives the code from 300 up: "right shift" is entry 3, so 303, and "left shift"
    // is 304. Inserting an entry would shift the later ones.
    const char* modifiers[] = {"numlock",  "caps lock", "scroll lock", "right shift", "left shift",  "right ctrl",
                               "left ctrl", "right alt", "left alt",   "right cmd",   "left cmd",    "left super",
                               "right super", "alt gr", "compose",     "help",        "print screen", "sys req",
                               "break",     "menu",      "power",       "euro",        "undo"};
    for (int i = 0; i < 23; ++i)
        names[300 + i] = modifiers[i];
    for (int i = 0; i <= 6; ++i)
        names[323 + i] = "mouse " + std::to_string(i);
    for (int b = 0; b < 20; ++b)
        names[330 + b] = "joystick button " + std::to_string(b);
    // Joystick j starts 20 codes after joystick j - 1, so joystick 3 button 7 is 330 + 60 + 7 =
    // 397.
    for (int j = 1; j <= 11; ++j)
        for (int b = 0; b < 20; ++b)
            names[330 + 20 * j + b] = "joystick " + std::to_string(j) + " button " + std::to_string(b);
    return names;
}
} // namespace

TEST(KeyCodes, EveryCodeConvertsToItsNameAndBack)
{
    const std::map<int, std::string> expected = ExpectedNames();
    for (int code = 0; code < 570; ++code)
    {
        auto found = expected.find(code);
        const std::string name = found == expected.end() ? std::string() : found->second;
        EXPECT_EQ(KeyCodeToKeyName(code), name) << code;
        // Unnamed codes share the empty name, so they cannot be converted back.
        if (!name.empty())
            EXPECT_EQ(KeyNameToKeyCode(name), code) << name;
    }
    // A row that overwrote a code of another row would make the map smaller than this sum. The 32
    // is 6 brackets and 26 letters; the 240 is 20 buttons of no particular joystick and 11 times
    // 20.
    EXPECT_EQ(expected.size(), 8u + 31u + 32u + 96u + 10u + 5u + 11u + 15u + 23u + 7u + 240u);
}

TEST(KeyCodes, UnknownNamesAndCodes)
{
    EXPECT_EQ(KeyNameToKeyCode("space"), 32);
    EXPECT_EQ(KeyNameToKeyCode("page up"), 280);
    EXPECT_EQ(KeyNameToKeyCode("joystick 1 button 0"), 350);
    EXPECT_EQ(KeyNameToKeyCode("joystick 11 button 19"), 569);
    // Matching is exact: case and surrounding spaces count, and joystick numbers end at 11.
    for (const char* unknown : {"Space", "", "joystick 12 button 0", " space", "space ", "%", "A"})
        EXPECT_EQ(KeyNameToKeyCode(unknown), 0) << unknown;
    for (int code : {0, 37, 65, 90, 123, 126, 128, 159, 297, 299, -1, 570, 100000})
        EXPECT_EQ(KeyCodeToKeyName(code), "") << code;
}
