#pragma once

// The process-wide tag registry: tag names and tag values written in shader
// text ("Queue" = "Transparent") become small ids, the same registry serving
// both. Texts are compared ignoring ASCII letter case, so "queue" and "QUEUE"
// share an id; the registry keeps the spelling registered first. A new text
// gets the number of texts registered before it (0, 1, 2, ...).
//
// Main thread only. Emptied at shader-runtime shutdown (and by the engine's
// reset for tests).

#include <cstdint>

// The text's id, registering the text when it is new.
int32_t GetShaderTagID(const char* text);
// The registered text of an id, or "<unknown tag>".
const char* GetShaderTagName(int32_t id);
// Forgets every text; the next new text gets id 0 again.
void ClearShaderTags();
