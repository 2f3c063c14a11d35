#pragma once

// A game's data folder described as text, for people who make their own game
// with the project's tools (the demo game's is Demo/Game.txt; README.md
// beside this file is the reference, with an example of each statement, the
// rules and the errors). One statement
// a line; words are separated by spaces, a word holding spaces is written in
// double quotes, and "#" starts a comment. Statements before the first
// "scene" describe the game, the ones after it the scene, and the ones
// indented under an "object" line (any statement after it up to the next
// "object" or "scene") that game object:
//
//   company NAME                    PlayerSettings' company (preference key)
//   product NAME                    PlayerSettings' product name
//   screen WIDTH HEIGHT             the default window size
//   vsync COUNT                     every quality level's vertical syncs per frame (0: unpaced)
//   gpuskinning on|off              PlayerSettings' GPU skinning (off by default)
//   resolutiondialog N              PlayerSettings' start-up configuration dialog (0 never,
//                                   1 shown, 2 shown while Shift, Control or Alt is held)
//   assembly FILE                   a game assembly the MonoManager loads from "Managed"
//   script [NAMESPACE.]CLASS FILE [order N]
//                                   a MonoScript of "mainData": the class in that assembly
//   resource PATH ASSET             a Resources path naming an asset of the first scene
//
//   scene FILE [BUILDPATH] [shared FILE]
//                                   the next build level: "mainData", then "level0", ...
//   asset CLASS NAME [text WORDS | file PATH] [nopreload]
//         [size W H] [format N] [mipmaps] [color R G B A]
//         [wrap repeat|clamp] [filter point|bilinear|trilinear] [linear]
//                                   an asset of the scene's shared-assets file; a TextAsset's
//                                   text given inline or read from PATH (relative to the
//                                   description's folder); a Texture2D's or Cubemap's texels:
//                                   size, format number (4 RGBA32, the default; 10 DXT1, 12
//                                   DXT5, ...), a mip chain, every texel the colour (bytes,
//                                   255 255 255 255 by default); a Texture2D's "file"
//                                   is a PNG or JPEG image, decoded when the folder is
//                                   written
//     vertices X Y Z ...            a Mesh asset's lists (after its "asset Mesh" line): the
//     normals X Y Z ...             positions, none or one normal and uv for each, and the
//     uv U V ...                    triangles' vertex numbers; or a shape in the asset line
//     triangles I J K ...           ("cube", "quad", "sphere"), with "compression N" (0-3) and
//                                   "unreadable"
//     bindpose ... / skin ... / blendshape NAME WEIGHT / delta V DX DY DZ [NX NY NZ]
//                                   a listed mesh's skin and blend shapes (WrittenSkins.h)
//   ambient R G B A                 the scene's RenderSettings: ambient light, fog
//   fog on|off [mode N] [color R G B A] [density X] [start X] [end X]
//   skybox ASSET                    and skybox material (an earlier Material asset)
//   object NAME [parent NAME] [position X Y Z] [rotation X Y Z] [inactive]
//                                   a game object with its Transform (Euler degrees)
//     component CLASS               a native component by its class name
//     light TYPE [color R G B A] [intensity X] [range X] [spotangle DEGREES]
//           [rendermode auto|important|notimportant] [shadows none|hard|soft] [halo]
//           [flare FLARE]
//                                   a Light component with those fields
//     camera [fov DEGREES] [near X] [far X] [orthographic SIZE]
//            [clear skybox|color|depth|nothing] [background R G B A]
//            [rect X Y W H] [depth N] [cullingmask MASK]
//                                   a Camera component with those fields (WrittenCameras.h)
//     behaviour [NAMESPACE.]CLASS   a script component naming one of the scripts
//       field NAME number X         a value of the behaviour's script field NAME: a number
//       field NAME text WORDS       (bool, byte, int, float, double or enum), a string,
//       field NAME object OBJECT [CLASS]
//                                   a game object of the scene (or its component of that
//                                   class: Transform, a native class or a script class),
//       field NAME asset ASSET      or an asset of the scene's shared-assets file
//     material ASSET                an asset handed to the object's renderer
//     mesh ASSET                    the Mesh asset its MeshFilter draws
//     skinned MESH [quality N] [offscreen] / bones OBJECT ... / rootbone OBJECT /
//     blendweight CHANNEL WEIGHT    a SkinnedMeshRenderer (WrittenSkins.h)
//
// 3D physics: "physics [gravity X Y Z] [ignore LAYER LAYER]" before the first
// scene, "rigidbody [mass X] [drag X] [kinematic]", "constantforce [force
// X Y Z] ..." and "collider KIND ..." in an object, "physicmaterial ..."
// after an "asset PhysicMaterial" line (WrittenPhysics.h).
// Navigation meshes, agents, obstacles and off-mesh links: the statements
// of WrittenNavigation.h.
// Audio sources, the listener, filters and reverb zones: the statements of
// WrittenAudio.h.
// Particle systems and wind zones: the statements of WrittenParticles.h. Sprites, lines
// and trails: the statements of WrittenSprites.h; text
// meshes: those of WrittenText.h. Flares, halos, lens flares, projectors and
// occlusion portals: those of WrittenEffects.h; "effects [halostrength X]
// [flarestrength X] [flarefadespeed X]" sets the scene's RenderSettings for
// them. A scene's baked occlusion data and the renderers and
// portals it names: the "occlusion" statements of WrittenOcclusion.h.
//
// Class names are those of the engine's class table (MeshFilter, Light,
// TextAsset, ...). Each scene gets the five level managers. A "field" line
// belongs to the behaviour above it; fields given no value keep their
// class's defaults. Behaviours store their script fields when the writer
// is given the scripting runtime and the game's assemblies (which a game
// whose behaviours are given field values needs); without them, behaviours
// are stored without script fields, and their scripts must have none.

#include <string>
#include <vector>

#include "Tools/DataFolderWriter/DataFolderWriter.h"

// Fills `description` (starting from one with the writer's defaults) from
// `text`; `folder` is where relative file names are found. When the
// description's scripting-runtime files are set already, every "assembly"
// must be the file name of one of its managed assemblies. False with
// "line N: reason" in `error` for the first statement that cannot be used
// (for a problem found at the end, such as a behaviour naming no script, the
// line of the statement it concerns).
bool ReadGameDescription(const std::string& text, const std::string& folder, DataFolderDescription& description,
                         std::string& error);

// Reads the description file PATH (its folder is the base of relative names);
// problems read "PATH:N: reason". The description remembers PATH, so that the
// writer reports a script class or a field value it cannot use at its line.
// A number word (finite float) and a whole number within [low, high]; false
// leaves the value as it was.
bool ParseFloat(const std::string& word, float& value);
bool ParseInt(const std::string& word, int low, int high, int& value);
// `count` numbers (finite floats) or four colour bytes (0 to 255) from
// words[first] on; false when a word is missing or no such value.
bool ParseFloats(const std::vector<std::string>& words, size_t first, size_t count, float* out);
bool ParseBytes(const std::vector<std::string>& words, size_t first, unsigned char out[4]);

// The statements' shared readers: the index of the scene's asset of that
// name (-1: none); four bytes (0-255) and `count` numbers from w[first] on.
int FindSceneAsset(const SceneDescription& scene, const std::string& name);
bool ParseByteWords(const std::vector<std::string>& w, size_t first, unsigned char out[4]);
bool ParseFloatWords(const std::vector<std::string>& w, size_t first, size_t count, float* out);

bool ReadGameDescriptionFile(const std::string& path, DataFolderDescription& description, std::string& error);
