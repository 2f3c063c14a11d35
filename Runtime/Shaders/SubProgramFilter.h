#pragma once

// The platform filter of the per-API programs: shader text carries every
// program compiled for several graphics APIs, one named sub-program each
// ("d3d9 ", "opengl ", "gles " ...); while parsing, the sub-programs made for
// other APIs are skipped by name.

// True when the named sub-program is not for the renderer kind
// (GfxDeviceRenderer values; the kinds this player never creates are kept so
// that their names are skipped too). A null name is never skipped. Direct3D 11
// reads the feature level from the capability record.
bool ShouldSkipSubProgram(int rendererKind, const char* name);
