#pragma once

// Text composed through the system's input method: the player draws the
// composition itself (the input manager's composition string) and receives
// the committed characters as typed ones.

#include "PlatformLayers/Windows/WinTypes.h"

// At the end of the player window procedure, for every message the input
// layer and the cursor did not consume. True: handled, the procedure
// returns *result; false: the message goes on to DefWindowProcW.
bool HandleIMEMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
