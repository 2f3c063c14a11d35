#pragma once

// Writes a small game's data folder with the project's serialized-file
// writer: "mainData" (the global managers, the first scene's game objects and
// its level managers), one scene file per further level ("level0" for the
// second level, "level1", ... as BuildSettings names them), one
// shared-assets file per scene ("sharedassets0.assets", ...) whose object of
// local id 1 is the PreloadData listing what the scene load reads first, and
// the built-in resource files under "Resources/".
//
// Everything the folder holds is described by one DataFolderDescription, so
// that tests and benchmarks ask for variants (a level with N game objects,
// another survivor, no built-in resources) instead of writing files by hand.
//
// Objects are made as real engine objects of the classes registered at the
// time of writing and stored through their own transfer functions, so the
// files carry exactly the layouts the loader expects (including classes a
// test registers for an id of the class table). When no classes are
// registered yet, WriteDataFolder brings the class system up for the write
// and takes it down again afterwards (every object destroyed, the class
// records and the registry emptied), leaving the process as it found it for
// a later engine initialisation. When classes are registered (the engine
// runs), it uses them and destroys only the objects it made.
//
// Little-endian format 9 files with type trees. Main thread; not re-entrant.

#include <string>
#include <vector>

#include "Tools/DataFolderWriter/WrittenNetwork.h"
#include "Tools/DataFolderWriter/WrittenAnimation.h"
#include "Tools/DataFolderWriter/WrittenAvatars.h"
#include "Tools/DataFolderWriter/WrittenControllers.h"
#include "Tools/DataFolderWriter/WrittenCameras.h"
#include "Tools/DataFolderWriter/WrittenEffects.h"
#include "Tools/DataFolderWriter/WrittenLights.h"
#include "Tools/DataFolderWriter/WrittenMeshes.h"
#include "Tools/DataFolderWriter/WrittenOcclusion.h"
#include "Tools/DataFolderWriter/WrittenPhysics.h"
#include "Tools/DataFolderWriter/WrittenTerrain.h"
#include "Tools/DataFolderWriter/WrittenAudio.h"
#include "Tools/DataFolderWriter/WrittenPhysics2D.h"
#include "Tools/DataFolderWriter/WrittenNavigation.h"
#include "Tools/DataFolderWriter/WrittenProcedural.h"
#include "Tools/DataFolderWriter/WrittenShaderObjects.h"
#include "Tools/DataFolderWriter/WrittenSprites.h"
#include "Tools/DataFolderWriter/WrittenText.h"
#include "Tools/DataFolderWriter/WrittenUI.h"
#include "Tools/DataFolderWriter/WrittenParticles.h"

class Object;

// A value a description gives to a serialized field of a behaviour's script
// instance: a number (bool, byte, int, float, double or an enum of those), a
// string, or a reference to an engine object the writer made: a game object
// of the same scene, one of its components, or an asset of the scene's
// shared-assets file.
struct ScriptFieldDescription
{
    enum Kind
    {
        kNumber,
        kText,
        kGameObject,
        kComponent,
        kAsset
    };
    std::string field;
    Kind kind = kNumber;
    double number = 0.0;
    // kText: the string; kComponent: the component's class ("Transform",
    // another native class name, or a script class as the game object's
    // behaviours name it).
    std::string text;
    // kGameObject, kComponent: an index into the scene's game objects;
    // kAsset: an index into its shared assets.
    int target = 0;
    // The line of the description file that gave it (0: none), for messages.
    int line = 0;
};

// One game object of a scene: a Transform, then the listed components.
struct GameObjectDescription
{
    std::string name;
    // Index of the parent in the scene's list (an earlier entry); -1: a root.
    int parent = -1;
    // Class ids of the components after the Transform.
    std::vector<int> components;
    // Indices into the scene's shared assets handed to the first component
    // that is a Renderer (25), through DataFolderDescription::assignMaterials.
    std::vector<int> materials;
    // Index into the scene's shared assets of the Mesh its MeshFilter draws;
    // -1: none.
    int mesh = -1;
    bool active = true;
    float localPosition[3] = {0.0f, 0.0f, 0.0f};
    float localEulerAngles[3] = {0.0f, 0.0f, 0.0f}; // degrees, as the Transform takes them
    // The fields of the game object's Light components, in their order
    // (fewer: the remaining ones keep the class's defaults).
    std::vector<LightComponentDescription> lights;
    // The fields of its Camera components, likewise.
    std::vector<CameraComponentDescription> cameras;
    // Script components after the other components: class names of
    // DataFolderDescription::scripts ("Namespace.Class" or "Class"), each
    // a MonoBehaviour whose script is that MonoScript of "mainData".
    std::vector<std::string> scripts;
    // The field values of each script's instance, in the order of `scripts`
    // (shorter: the remaining ones keep their class's defaults). A behaviour
    // whose script has serialized fields needs the scripting runtime for the
    // write (see WriteDataFolder).
    std::vector<std::vector<ScriptFieldDescription>> scriptFields;
    // The settings of its sprite, line and trail renderers.
    WrittenRendererSettings renderers;
    // A SkinnedMeshRenderer after the components (WrittenSkins.h).
    SkinnedRendererDescription skinned;
    // The settings of its text components (WrittenText.h).
    WrittenTextSettings text;
    // The settings of its halo, lens flare, projector and portal.
    WrittenEffectsSettings effects;
    // Its renderer's and portal's entries in the scene's occlusion lists.
    WrittenOcclusionEntries occlusion;
    // The settings of its Canvas and RectTransform (WrittenUI.h).
    WrittenUISettings ui;
    // The settings of its Rigidbody and ConstantForce (WrittenPhysics.h).
    WrittenPhysicsSettings physics;
    // The settings of its ParticleSystem (WrittenParticles.h).
    WrittenParticleSettings particles;
    // The settings of its audio source, filters and reverb zone (WrittenAudio.h).
    WrittenAudioSettings audio;
    // Its Rigidbody2D and 2D colliders (WrittenPhysics2D.h).
    WrittenPhysics2DSettings physics2d;
    // Its Animation component (WrittenAnimation.h).
    WrittenLegacyAnimationSettings legacyAnimation;
    // Its Animator (WrittenControllers.h).
    WrittenAnimatorSettings animator;
    // Its navigation agent, obstacle and off-mesh link (WrittenNavigation.h).
    WrittenNavigationSettings navigation;
    // Its network view (WrittenNetwork.h).
    WrittenNetworkSettings network;
};

// One asset of a shared-assets file (a class deriving from NamedObject).
struct SharedAssetDescription
{
    std::string name;
    int classID = 21;    // Material
    bool preload = true; // listed in the file's PreloadData
    std::string text;    // a TextAsset's text (49), a Shader's (48), an AudioClip's file bytes (83)
    std::string filePath; // the file its text was read from ('file PATH'), empty when none
    // A movie texture's sound: the index of the audio clip it feeds ('sound
    // NAME' makes that clip), -1 when none; the clip itself is marked as fed.
    int movieSound = -1;
    bool movieFedClip = false;
    // A Texture2D's (28) or Cubemap's (89) texels: every texel of every
    // image and mip level is textureColor (bytes R, G, B, A), in an
    // uncompressed format or DXT1 / DXT5. Width 0: no texels.
    int textureWidth = 0;
    int textureHeight = 0;
    int textureFormat = 4; // RGBA32
    bool textureMipMaps = false;
    unsigned char textureColor[4] = {255, 255, 255, 255};
    // A ramp instead: texel (x, y) of the first level has red x and green y
    // (bytes, so each side at most 256), blue and alpha textureColor's.
    bool textureRamp = false;
    // A Texture2D read from a PNG or JPEG file instead (imageFile, as the
    // description names it, for messages; its bytes in imageBytes): decoded
    // by the engine's own decoder, in its format (ARGB32 for a PNG, RGB24 for
    // a JPEG) unless textureFormatGiven, then converted to textureFormat
    // (DXT1 and DXT5 by the engine's DXT coder), with a mip chain when
    // textureMipMaps.
    std::string imageFile;
    std::string imageBytes;
    bool textureFormatGiven = false;
    // The sampler settings and colour space of any texture: wrap 0 repeat,
    // 1 clamp; filter 0 point, 1 bilinear, 2 trilinear; colour space 1 gamma
    // (sRGB) encoded, 0 linear. -1: as the texture has them (repeat,
    // bilinear, linear; an image file's colour space is gamma).
    int textureWrap = -1;
    int textureFilter = -1;
    int textureColorSpace = -1;
    MeshAssetDescription mesh; // a Mesh's geometry (43)
    SpriteAssetDescription sprite; // a Sprite's texture rectangle and set-up (213)
    // A Shader's dependency list and baked flag (48); the shaders of the
    // first scene are also registered in the ScriptMapper of "mainData"
    // under the names their texts declare.
    ShaderAssetDescription shader;
    MaterialAssetDescription material;       // a Material's shader, keywords and saved properties (21)
    ComputeShaderAssetDescription compute;   // a ComputeShader's kernels and constant buffers (72)
    // A ProceduralMaterial's archive and settings (185); a SubstanceArchive's
    // package is its text (184).
    ProceduralMaterialAssetDescription procedural;
    FlareAssetDescription flare; // a Flare's atlas and elements (121)
    AnimationClipAssetDescription animationClip; // an AnimationClip's curves and events (74)
    WrittenPhysicMaterialSettings physicMaterial; // a PhysicMaterial's values (134)
    // An AnimatorController's layers, states and transitions (91), an
    // AnimatorOverrideController's base and overrides (221).
    AnimatorControllerAssetDescription animatorController;
    WrittenTerrainSettings terrain; // a TerrainData's heightmap and splats (156)
    AvatarAssetDescription avatar;  // an Avatar's hierarchy and human bones (90)
    // The line of the description file that gave it (0: none), for messages.
    int line = 0;
};

// One entry of the ResourceManager's container: a path naming an asset of
// the first scene's shared-assets file.
struct ResourceEntryDescription
{
    std::string path;
    int asset = 0; // index into scenes[0].sharedAssets
};

struct SceneDescription
{
    // The file: for the build's levels "mainData" for the first, then
    // "level%d" numbered from 0 (the second level is "level0"); for a scene
    // outside the build (inBuild false) any name, such as "BuildPlayer-Arena".
    std::string scenePath;
    // Listed in BuildSettings' levels (in order) under buildScenePath (empty:
    // "Assets/" + scenePath + ".scene").
    bool inBuild = true;
    std::string buildScenePath;
    std::string sharedAssetsPath; // "sharedassets%d.assets"; empty: none
    std::vector<GameObjectDescription> gameObjects;
    // Class ids of the scene's level managers (slots 17-21 by default).
    std::vector<int> levelManagers;
    std::vector<SharedAssetDescription> sharedAssets;
    // The fields of the scene's RenderSettings (when it is a level manager).
    RenderSettingsDescription renderSettings;
    // The baked occlusion data of its SceneSettings (when it is a level manager).
    WrittenOcclusionSettings occlusion;
};

// Hands the renderer of a game object its materials (the assets of the
// scene's shared-assets file, already made). Classes whose renderers store no
// materials (the placeholders) need none.
typedef void (*AssignMaterialsFunction)(Object& renderer, const std::vector<Object*>& materials);

// The writer tool's assignment: the renderer's material slots are the given
// assets that are Materials, in their order (the others are left out).
void AssignRendererMaterials(Object& renderer, const std::vector<Object*>& materials);

// Gives a made object of a scene test data no statement describes (a
// texture's texels, a LightProbes asset's probes, a level manager's
// fields); `assets` are the scene's shared assets, all made.
typedef void (*PrepareSceneObjectFunction)(Object& object, const std::vector<Object*>& assets);

// The scripting runtime's files of a data folder: the runtime library as
// "Mono/libmono.so", managed assemblies (the engine's "KavioEngine.dll", game
// scripts) in "Managed", each with its symbol file (the same name with
// ".mdb" appended) when one lies beside it, and the system Mono's class libraries and
// configuration reached through links: "Managed/mono" (where the runtime
// looks for its core library and assembly cache under the assembly root) and
// "Mono/etc/mono" (the configuration root's "mono" folder), and the native
// helpers of those class libraries in "lib".
struct ScriptingRuntimeFilesDescription
{
    std::string runtimeLibrary; // empty: no scripting runtime files at all
    std::vector<std::string> managedAssemblies;
    std::string systemClassLibraries = "/usr/lib/mono";
    std::string systemConfiguration = "/etc/mono";
    // The folder of the class libraries' native helpers; each one present
    // there is linked into the data folder's "lib", where the configuration's
    // library map looks for it.
    std::string systemNativeHelpers = "/usr/lib";
};

// Writes only the scripting runtime's files (folders made when missing);
// false, with the reason logged, when a file cannot be read or written.
bool WriteScriptingRuntimeFiles(const std::string& folder, const ScriptingRuntimeFilesDescription& description);

// One MonoScript of "mainData": the script class it names.
struct MonoScriptDescription
{
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    int executionOrder = 0;
    // The line of the description file that gave it (0: none), for messages.
    int line = 0;
};

struct DataFolderDescription
{
    ScriptingRuntimeFilesDescription scriptingRuntime;
    // scenes[0] is the first scene and goes into "mainData" with the global
    // managers; scene index i is scenes[i].
    std::vector<SceneDescription> scenes;
    std::vector<ResourceEntryDescription> resources;
    // PlayerSettings: the preference key's company and product names, and
    // the default window.
    std::string companyName = "Kavio Samples";
    std::string productName = "Demo Game";
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    bool defaultIsFullScreen = false;
    bool forceSingleInstance = false;
    // Skinned meshes use the device's GPU skinner where it has one.
    bool gpuSkinning = false;
    // The configuration dialog at start-up: 0 never, 1 always, 2 only while
    // Shift, Control or Alt is held.
    int displayResolutionDialog = 1;
    // QualitySettings: the vertical syncs every level waits for per frame
    // (0: frames are not paced by the display); -1 keeps the levels' own.
    int vSyncCount = -1;
    // BuildSettings: the engine version that wrote the data.
    std::string engineVersion = "4.5.1f3";
    // False: scenes[0] is written as a plain scene (the only form allowed
    // while an engine runs, whose own TagManager a second one would replace).
    bool globalManagers = true;
    // Writes "Resources/kavio default resources" and "Resources/kavio_builtin_extra".
    bool builtinResources = true;
    AssignMaterialsFunction assignMaterials = nullptr;
    // Called for every shared asset before its file is written, and for
    // every level manager before its scene's file is written.
    PrepareSceneObjectFunction prepareAsset = nullptr;
    PrepareSceneObjectFunction prepareLevelManager = nullptr;
    // The MonoManager's assembly file names (the engine's, the editor's, then
    // the game's, all loaded from "Managed") and the MonoScripts written with
    // it into "mainData"; both only while the MonoManager class is registered
    // as itself (not as a placeholder).
    std::vector<std::string> scriptAssemblyNames = {"KavioEngine.dll", ""};
    std::vector<MonoScriptDescription> scripts;
    // Starts the scripting runtime for the write even when no field value is
    // given, so that behaviours store their classes' defaults: for a process
    // of its own (the writer tool), as the runtime cannot start again after.
    bool startScriptingRuntime = false;
    // The PhysicsManager's gravity and ignored layer pairs (WrittenPhysics.h).
    WrittenPhysicsManagerSettings physics;
    // The text file the game was read from (empty: none): a problem with a
    // script or a field value that has a line is reported as "FILE:LINE:
    // reason" (or "line LINE: reason" without a file).
    std::string descriptionFile;
};

// The file of build level `index`: "mainData", then "level%d" with index - 1.
std::string BuildLevelFileName(int index);

// The class ids of the five level managers, in slot order 17-21.
std::vector<int> DefaultLevelManagerClassIDs();

// The demo game: the first scene ("Main Camera", "Player" with a model child
// whose renderer uses "PlayerMaterial", "Survivor" with a child whose renderer
// uses "SurvivorMaterial", "Sun"), "level0" and "level1" (levels 1 and 2: a few game objects
// each, renderers using their own shared assets), and a shared-assets file
// per scene with one asset nothing refers to ("UnusedTexture0", ...).
DataFolderDescription DefaultDataFolderDescription();

// A scene of `gameObjectCount` game objects with a Transform and two more
// components each (MeshFilter 33 and MeshRenderer 23), in chains of
// `depth` (1: every one a root), with the five level managers and a
// shared-assets file holding one material.
SceneDescription GeneratedScene(const std::string& scenePath, const std::string& sharedAssetsPath, int gameObjectCount,
                         int depth = 4);

// Writes the folder (created when missing, with its "Resources" folder).
// Script fields: when the description names scripts and a behaviour is
// given field values, a scripting runtime already runs in this process, or
// startScriptingRuntime is set, the scripting runtime's files go first, then
// the runtime makes each behaviour's instance of its script class, the
// described values are set and the script fields are stored with the
// behaviour (its class's defaults for fields given no value). A runtime this
// process already runs is used as it is; otherwise the writer starts it from
// the folder's runtime files (so the description names them) and stops it
// when done, which a process can do only once. The folder's "Managed" then
// needs the assemblies the scripts name. Otherwise no runtime is touched and
// behaviours are stored without script fields.
// False, with the reason logged, when a file cannot be written or the
// description is inconsistent (no first scene, a parent index that is not an
// earlier entry, an asset index outside the scene's list, a class id that is
// no registered class of the kind the entry needs, a build level whose file
// is not the one BuildSettings names for its index, a game object's script
// that is not among the MonoScripts, or scripts without global managers, a
// field value that the script's field cannot take, a mesh for a game object
// without a MeshFilter, a Shader asset whose text does not parse; a script
// class its assembly lacks, a field value and a shader's text are reported at
// their description line when they have one, see
// DataFolderDescription::descriptionFile).
bool WriteDataFolder(const std::string& folder, const DataFolderDescription& description);
