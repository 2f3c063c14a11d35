#pragma once

// The fonts-and-text subsystem's class owners: Font (and the font engine
// that starts with its class) and, once registered, TextMesh; and the text
// owner interface (Runtime/Interfaces/TextInterface.h), installed with the
// Font class: the text-mesh cache's collection and flush and the font frame
// counter.
//
// Call from a ClassStartup's RegisterClassOwners.
void RegisterTextClasses();
