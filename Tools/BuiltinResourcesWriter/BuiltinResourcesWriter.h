#pragma once

// Writes the two built-in resource files of a data folder with the engine's
// own serialized-file writer:
//
// - "<dataFolder>/Resources/kavio default resources": one object per entry of
//   the built-in resource table, at the entry's local id and with its class.
//   Shaders and materials are written in their stored forms: a shader with
//   its text (the project's own texts of "Internal-ErrorShader.shader",
//   "Internal-Clear.shader", "Sprites-Default.shader", "Font.shader", the
//   four GUI shaders "Internal-GUITexture*.shader" and the render loops'
//   hidden shaders (Shaders/*.shader), an empty text for the others, which
//   draw with the error shader's form), no
//   dependencies and not baked; a material with the built-in shader it uses
//   ("Arial.ttf" the font shader, "Sprites-Default.mat" the sprites shader),
//   no keywords, the shader's queue and no saved properties but the font
//   material's "_MainTex", the font's texture. The Font "Arial.ttf" is written whole: a
//   dynamic font embedding the default font file (DejaVu Sans), with the
//   material and texture of its name. The built-in skin's images
//   ("GameSkin/*.png") are 16 x 16 RGBA32 textures of the writer's own
//   (a darker frame around a fill that says the image's state). The other
//   classes derived from
//   NamedObject (Texture2D, Mesh, MonoScript), which store nothing of their
//   own here yet, are written as their "m_Name", holding the entry's name
//   (but the light pre-pass's "icosahedron.fbx", "icosphere.fbx" and
//   "pyramid.fbx", written as whole meshes with their geometry when the
//   Mesh class is registered);
//   MonoBehaviour (the GUI skin) in the Behaviour form ("m_GameObject", a null
//   reference, and "m_Enabled" 1).
// - "<dataFolder>/Resources/kavio_builtin_extra": a valid serialized file with
//   no objects (nothing the runtime asks of it is built yet).
//
// Both are little-endian format-9 files with type trees. The class names and
// ids come from the class table, so the class registry need not be set up.
// Makes the "Resources" folder when missing. False when a file cannot be
// written. Not thread-safe (the writer swaps the file-reference converters).

#include <string>

bool WriteBuiltinResourceFiles(const std::string& dataFolder);

// The text the file stores for that built-in shader: the project's own for
// the shaders of Shaders/*.shader beside this file, else "".
const char* GetBuiltinShaderText(const std::string& resourceName);

// The two file names inside the data folder.
extern const char* const kBuiltinResourcesFileName; // "Resources/kavio default resources"
extern const char* const kBuiltinExtraFileName;     // "Resources/kavio_builtin_extra"
