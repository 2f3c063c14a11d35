#pragma once

// Writes the two built-in resource files of a data folder with the engine's
// own serialized-file writer:
//
// - "<dataFolder>/Resources/kavio default resources": one object per entry of
//   the built-in resource table, at the entry's local id and with its class.
//   Most of these classes have no stored fields of their own yet, so each is
//   written in the form its class transfers today: the classes derived from
//   NamedObject (Shader, Texture2D, Material, Mesh, MonoScript) as their
//   "m_Name", holding the entry's name; the Font "Arial.ttf" whole: a dynamic
//   font embedding the default font file (DejaVu Sans), with the material and
//   texture of its name; MonoBehaviour (the GUI skin) in the
//   Behaviour form ("m_GameObject", a null reference, and "m_Enabled" 1).
// - "<dataFolder>/Resources/kavio_builtin_extra": a valid serialized file with
//   no objects (nothing the runtime asks of it is built yet).
//
// Both are little-endian format-9 files with type trees. The class names and
// ids come from the class table, so the class registry need not be set up.
// Makes the "Resources" folder when missing. False when a file cannot be
// written. Not thread-safe (the writer swaps the file-reference converters).

#include <string>

bool WriteBuiltinResourceFiles(const std::string& dataFolder);

// The two file names inside the data folder.
extern const char* const kBuiltinResourcesFileName; // "Resources/kavio default resources"
extern const char* const kBuiltinExtraFileName;     // "Resources/kavio_builtin_extra"
