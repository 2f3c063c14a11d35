#pragma once

// Starts the desktop's URL opener ("xdg-open", found along PATH) with the
// URL as its one argument: no shell sees the text, so nothing in it is
// interpreted. The opener runs detached (this process does not wait for it
// and leaves no child behind). Answers 0 when it was started, otherwise an
// error number (2: no opener on PATH; else the errno of the failed start).
// Any thread.

#include <string>

int StartURLOpener(const std::string& url);
