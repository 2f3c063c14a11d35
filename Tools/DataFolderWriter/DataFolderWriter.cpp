/*
 * Writes a player's data folder from a description: scene files, their shared-assets files,
 * built-in resources and the scripting runtime's files. WriteDataFolder brings up the classes and,
 * for script fields, the runtime, makes the MonoScripts, checks all scenes and then writes them in
 * order. Within a scene the assets are made first, then the managers, then the game objects,
 * because later objects refer to earlier ones by instance id. The first scene goes first because
 * it gives the scripts the path ids that other scenes name. A failing step returns false and ends
 * the write; files already written stay.
 */
#include "Tools/DataFolderWriter/DataFolderWriter.h"

// How the folder is made: every object of a file is created in memory as an
// engine object of its registered class, its references are mapped to
// (file id, path id) in the file's writer, and it is stored through its own
// virtual transfer (so placeholders store what placeholders read, and a class
// a test registers stores its own fields). Path ids count from 1 in creation
// order; a shared-assets file starts with its PreloadData (local id 1, which
// the scene load reads first). Scene files name their shared-assets file as
// external 1.


#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <type_traits>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Camera/RenderLoops/GraphicsSettings.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Lighting/Effects/SceneEffects.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParseShaderText.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Serialize/CoreClassTransfers.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PreloadData.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Textures/Images/ImageCompression.h"
#include "Runtime/Textures/Images/ImageDecoding.h"
#include "Runtime/Textures/Images/ImageOperations.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/IMGUI/IMGUIClasses.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Settings/SettingsClasses.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/DataFolderWriter/WrittenProgramChecks.h"

namespace
{

// Stores an engine object through its own virtual transfer. The files are
// little-endian, so the swapped writer (which objects do not redirect) is
// never used.
struct ObjectRecord
{
    // The record goes by the name Object whatever it holds. The object's real class reaches the
    // file separately, as the GetClassID value that FileBuilder::Write hands to AddObject.
    static constexpr ClassID kClassID = ClassID::Object;
    static const char* GetClassStringStatic() { return "Object"; }
    // Borrowed: the object must stay alive until the record has been transferred.
    Object* object;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The test has to be a compile-time one. An ordinary if would still compile the call for
        // the swapped writer, for which objects have no redirect.
        if constexpr (!std::is_same_v<TransferFunction, StreamedBinaryWrite<true>>)
            object->VirtualRedirectTransfer(transfer);
    }
};

// Brings the class system up when no engine runs, and takes it down again.
class WriterClassScope
{
public:
    // A registered GameObject class is the sign that an engine runs. In that case the scope does
    // nothing, here or in its destructor, and the write uses the engine's own classes.
    WriterClassScope() : m_Standalone(Object::ClassIDToClassInfo(GameObject::kClassID) == nullptr)
    {
        if (!m_Standalone)
            return;
        // Compiled clips bind their curves through the handlers the classes
        // register at their set-up.
        m_OwnsBindingRegistry = GetAnimationBindingRegistry() == nullptr;
        // A registry that already exists is used as it is and left in place at the end; the flag
        // remembers which of the two cases applies.
        if (m_OwnsBindingRegistry)
            CreateAnimationBindingRegistry();
        // The input manager, the settings managers, the time manager, the
        // script classes, meshes, the shader objects, cameras and renderers
        // store their fields:
        // the folder carries them, and "mainData" holds a real MonoManager
        // and ScriptMapper.
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterInputManagerClass();
                RegisterSettingsClassOwners();
                RegisterTimeManagerClass();
                RegisterScriptingClasses();
                RegisterTextureClasses();
                RegisterMeshClass();
                RegisterShaderClasses();
                RegisterProceduralClasses();
                RegisterCameraClass();
                RegisterLODGroupClass();
                RegisterRendererClasses();
                RegisterSpriteClasses();
                RegisterUIModule();
                RegisterPhysicsModule();
                RegisterAudioClasses();
                RegisterPhysics2DModule();
                RegisterAnimationModule();
                RegisterAvatarClasses();
                RegisterAnimatorClass();
                RegisterLightingClasses();
                RegisterTextClasses();
                RegisterIMGUIClasses();
                RegisterGraphicsSettingsClass();
                RegisterSceneEffectsClasses();
                RegisterSceneSettingsClass();
                RegisterParticleSystemClass();
                RegisterParticleSystemRendererClass();
                RegisterLegacyParticleClasses();
                RegisterWindZoneClass();
                RegisterNetworkManagerClass();
                RegisterNavigationModule();
                RegisterTerrainModule();
            }
        } startup;
        // The class system is complete from here on. Before this call ProduceReset has no classes
        // to make objects of, which is why the scope is the first thing WriteDataFolder declares
        // in its writing block.
        RunClassStartup(startup);
    }
    ~WriterClassScope()
    {
        if (!m_Standalone)
            return;
        // Every object first (their destructors still see their classes),
        // then the class records and the message tables made for them; the
        // registry is left empty and no handler outlives the write.
        Object::ResetForTests();
        CallCleanupClassCallbacks();
        DestroyMessageHandler();
        if (m_OwnsBindingRegistry)
            DestroyAnimationBindingRegistry();
    }
    bool IsStandalone() const { return m_Standalone; }

private:
    bool m_Standalone;
    // True only when the constructor made the registry, so the destructor does not take away one
    // that belongs to somebody else.
    bool m_OwnsBindingRegistry = false;
};

// The objects made for one write, destroyed when the write ends (engine
// mode; a standalone scope resets the whole registry instead).
class MadeObjects
{
public:
    // Takes objects that nothing else in the write will destroy. For a hierarchy that is the
    // parentless game object alone: AddGameObjects does not add children or components.
    void AddRoot(Object* object) { m_InstanceIDs.push_back(object->GetInstanceID()); }
    // Looks each object up again by id instead of keeping pointers, so an object that has gone in
    // the meantime is simply passed over and not destroyed twice.
    ~MadeObjects()
    {
        for (int instanceID : m_InstanceIDs)
        {
            if (Object* object = Object::FindByInstanceID(instanceID))
                DestroyObjectChecked(object, true);
        }
    }

private:
    std::vector<int> m_InstanceIDs;
};

// False for an id that no class is registered under and for an abstract class, so a class that
// passes is one that can be produced. The null test has to come first, as the other two rely on a
// registered class.
bool IsConcreteClassDerivedFrom(int classID, int baseClassID)
{
    const ClassInfo* info = Object::ClassIDToClassInfo(classID);
    return info && !info->isAbstract && Object::IsClassDerivedFrom(classID, baseClassID);
}

// Makes an object with default fields. It returns null when the class cannot be produced, and
// callers must test for that. The object is not awakened; the one awake call in this code is for
// the MonoManager in WriterScriptingScope::Start.
Object* ProduceReset(int classID)
{
    Object* object = Object::Produce(ClassID(classID), 0, kMemBaseObject, kCreateObjectDefault);
    if (object)
        object->Reset();
    return object;
}

// The scripting runtime and a MonoManager with the game's assemblies, for a
// write that stores script fields: the manager sits in its slot while the
// write lasts, so that MonoScripts find their classes and behaviours make
// their instances. A runtime that already runs is used and left running;
// one started here is stopped at the end.
class WriterScriptingScope
{
public:
    // The runtime counts as running once its module is loaded, whoever loaded it.
    static bool RuntimeRuns() { return KAVIO_RUNTIME.module != nullptr; }

    // Each step that changes process state is recorded in a member as soon as it is done, so the
    // destructor can undo exactly what happened even when Start stops halfway and returns false.
    bool Start(const std::string& folder, const DataFolderDescription& description)
    {
        if (!RuntimeRuns())
        {
            const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(folder);
            if (!LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0))
            {
                ErrorString("Data folder: the scripting runtime of '" + folder +
                            "' did not start, and script fields need it");
                return false;
            }
            m_StartedRuntime = true;
        }
        // The manager loads the assemblies from the folder's "Managed".
        m_BasePath = GetBasePath();
        // The flag tells a saved path from none. The saved path may itself be empty, so testing
        // the string would not show whether it has to be restored.
        m_BasePathSet = true;
        SetBasePath(folder);
        MonoManager* manager = static_cast<MonoManager*>(ProduceReset(MonoManager::kClassID));
        if (!manager)
            return false;
        m_ManagerID = manager->GetInstanceID();
        // The names and the manager slot are both set before AwakeAfterLoad, so that the manager
        // already has its assembly list and can be found in its slot when it wakes.
        manager->GetAssemblyNames() = description.scriptAssemblyNames;
        SetGameManagerAt(kMonoManagerSlot, manager);
        manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        return true;
    }
    // Null before Start has made the manager and also once the object is gone, because the lookup
    // goes by instance id.
    MonoManager* Manager() const
    {
        return m_ManagerID ? dynamic_cast<MonoManager*>(Object::FindByInstanceID(m_ManagerID)) : nullptr;
    }
    // After every object of the write is gone.
    ~WriterScriptingScope()
    {
        if (Object* manager = Manager())
        {
            // The slot is emptied before the manager is destroyed, so it never points at a dead
            // object. The runtime is shut down last, after the manager that uses it.
            SetGameManagerAt(kMonoManagerSlot, nullptr);
            DestroyObjectChecked(manager, true);
        }
        if (m_BasePathSet)
            SetBasePath(m_BasePath);
        if (m_StartedRuntime)
        {
            ShutdownScriptingRuntime();
            UnloadScriptingRuntime();
        }
    }

private:
    bool m_StartedRuntime = false;
    bool m_BasePathSet = false;
    std::string m_BasePath;
    // 0 stands for no manager made, which Manager() turns into null without a lookup.
    int m_ManagerID = 0;
};

// The prefix of a problem with a described element: the description file
// and line that gave it, else the writer's own.
std::string ProblemPrefix(const DataFolderDescription& description, int line)
{
    if (line <= 0)
        return "Data folder: ";
    if (description.descriptionFile.empty())
        return Format("line %d: ", line);
    return Format("%s:%d: ", description.descriptionFile.c_str(), line);
}

// The MonoScripts, made before any scene so that the behaviours of every
// scene name the same objects: "mainData" stores them with the MonoManager,
// the other scene files reach them through an external reference to it.
struct ScriptObjects
{
    // The three vectors run in parallel: index i means the same script in each. MakeScripts
    // appends to all three together, and Find returns an index into them.
    std::vector<MonoScript*> scripts;            // the description's order
    std::vector<SInt32> pathIDs;                 // in "mainData"; 0 until it is assembled
    std::vector<std::string> names;              // "Namespace.Class" or "Class"
    // The running MonoManager of a write that stores script fields; null:
    // behaviours are stored without them.
    MonoManager* liveManager = nullptr;

    // The script a game object names, by full name or by class name alone.
    int Find(const std::string& name) const
    {
        // The first entry that matches either way wins. With "A.Door" and "B.Door", in that order,
        // "Door" finds index 0 and "B.Door" index 1. A bare class name that occurs twice therefore
        // always means the earlier script.
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name || scripts[i]->GetScriptClassName() == name)
                return int(i);
        return -1;
    }
};

// One serialized file being assembled.
class FileBuilder
{
public:
    // Maps the object into this file at the next path id and queues it.
    SInt32 Add(Object& object)
    {
        // The path id is the position in m_Objects plus one: the third object added gets 3. Write
        // numbers the objects by the same rule, so the list may only grow at its end, or
        // references already mapped would point at the wrong objects.
        const SInt32 pathID = SInt32(m_Objects.size()) + 1;
        // File id 0 means the file being assembled itself; external files get their ids from
        // AddExternal.
        m_Writer.MapReference(object.GetInstanceID(), 0, pathID);
        m_Objects.push_back(&object);
        return pathID;
    }
    SerializedFileWriter& Writer() { return m_Writer; }
    // The file id of that external file, added the first time.
    int External(const std::string& path)
    {
        // A path asked for twice gets the same id, and the file names it once. Externals that are
        // added straight through Writer() are not in this map, so a path should be added in one of
        // the two ways and not in both.
        const auto found = m_Externals.find(path);
        if (found != m_Externals.end())
            return found->second;
        return m_Externals[path] = m_Writer.AddExternal(path);
    }
    const std::vector<Object*>& Objects() const { return m_Objects; }
    // Objects are turned into bytes here and not in Add. Whatever is filled in between the two
    // calls is still stored, which the code below relies on for bones, joints, script fields and
    // occlusion lists. For the same reason every reference must be mapped before this call.
    bool Write(const std::string& path)
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            ObjectRecord record{m_Objects[i]};
            m_Writer.AddObject(SInt32(i) + 1, record, m_Objects[i]->GetClassID());
        }
        if (!m_Writer.WriteToFile(path))
        {
            ErrorString(Format("Could not write the data file '%s'", path.c_str()));
            return false;
        }
        return true;
    }

private:
    SerializedFileWriter m_Writer;
    // Borrowed pointers in path id order. The objects belong to the write's MadeObjects, or to the
    // game object they hang on, and must live until Write has run.
    std::vector<Object*> m_Objects;
    std::map<std::string, int> m_Externals;
};

bool MakeFolder(const std::string& path)
{
    if (MakeDirectoryEntry(path))
        return true;
    ErrorString(Format("Could not create the folder '%s'", path.c_str()));
    return false;
}

// Rejects a bad scene before any object of it is made. The code that builds the scene depends on
// this: it indexes transforms and assets with the description's numbers and casts components
// without testing them again.
bool CheckScene(const SceneDescription& scene, bool engineMode, bool firstScene, const ScriptObjects& scripts,
                bool scriptsStored)
{
    for (size_t i = 0; i < scene.gameObjects.size(); ++i)
    {
        const GameObjectDescription& desc = scene.gameObjects[i];
        // A parent must come earlier in the list, since AddGameObjects goes through it once and
        // reads the parent's transform by index. Entry 2 may name 0 or 1, or -1 for no parent; 2
        // itself or 5 is refused.
        if (desc.parent >= int(i) || desc.parent < -1)
        {
            ErrorString(Format("Data folder: game object %d of '%s' names parent %d, not an earlier entry", int(i),
                               scene.scenePath.c_str(), desc.parent));
            return false;
        }
        // AddGameObjects casts whatever it produces for these ids to a component, so anything else
        // has to be stopped here.
        for (int classID : desc.components)
        {
            if (!IsConcreteClassDerivedFrom(classID, ClassID::Component))
            {
                ErrorString(Format("Data folder: class %d of game object '%s' is no component class", classID,
                                   desc.name.c_str()));
                return false;
            }
        }
        // A known script is not enough. The scripts are stored along with the global managers, so
        // without those no scene can refer to one.
        for (const std::string& script : desc.scripts)
        {
            if (!scriptsStored || scripts.Find(script) < 0)
            {
                ErrorString(Format("Data folder: game object '%s' names the script '%s', which is no MonoScript of "
                                   "\"mainData\"",
                                   desc.name.c_str(), script.c_str()));
                return false;
            }
        }
        for (int asset : desc.materials)
        {
            if (asset < 0 || asset >= int(scene.sharedAssets.size()))
            {
                ErrorString(Format("Data folder: game object '%s' names asset %d of %d", desc.name.c_str(), asset,
                                   int(scene.sharedAssets.size())));
                return false;
            }
        }
        // A negative mesh index means that no mesh is given and passes. The bound is tested first,
        // which keeps the second half from reading past the assets.
        if (desc.mesh >= int(scene.sharedAssets.size()) ||
            (desc.mesh >= 0 && scene.sharedAssets[size_t(desc.mesh)].classID != int(ClassID::Mesh)))
        {
            ErrorString(Format("Data folder: the mesh of game object '%s' (asset %d) is no Mesh asset of the scene",
                               desc.name.c_str(), desc.mesh));
            return false;
        }
    }
    // Only classes below LevelGameManager pass, so a global manager cannot slip into a scene's own
    // list.
    for (int classID : scene.levelManagers)
    {
        if (!IsConcreteClassDerivedFrom(classID, LevelGameManager::kClassID))
        {
            ErrorString(Format("Data folder: class %d is no level manager class", classID));
            return false;
        }
    }
    for (const SharedAssetDescription& asset : scene.sharedAssets)
    {
        if (!IsConcreteClassDerivedFrom(asset.classID, NamedObject::kClassID))
        {
            ErrorString(Format("Data folder: asset '%s' has class %d, no named-object class", asset.name.c_str(),
                               asset.classID));
            return false;
        }
    }
    // Both paths are joined to the folder when the files are written, and an empty shared-assets
    // path makes WriteSharedAssets produce nothing. Assets without such a path would have no file
    // to go to.
    if (scene.scenePath.empty() || (!scene.sharedAssets.empty() && scene.sharedAssetsPath.empty()))
    {
        ErrorString("Data folder: a scene needs a path, and a shared-assets path when it has assets");
        return false;
    }
    if (firstScene && engineMode)
    {
        // A second TagManager would take over the running engine's.
        ErrorString("Data folder: the global managers of \"mainData\" are written only while no engine runs");
        return false;
    }
    return true;
}

// A texture's texels as the description gives them; false (logged) for a
// texture the engine cannot make or whose format has no encoder here.
bool FillTexture(Object& asset, const SharedAssetDescription& desc)
{
    // A width of 0 means that no plain texels are asked for. That is a success, and it is how
    // assets that are not textures at all get through here.
    if (desc.textureWidth == 0)
        return true;
    Texture2D* texture = dynamic_cast<Texture2D*>(&asset);
    const TextureFormat format = TextureFormat(desc.textureFormat);
    const bool dxt = format == kTexFormatDXT1 || format == kTexFormatDXT5;
    // The tests that only look come before InitTexture, which changes the texture. Among the
    // compressed formats DXT1 and DXT5 are accepted, as those two are what the branch below can
    // encode.
    if (!texture || (IsCompressedTextureFormat(format) && !dxt) ||
        !texture->InitTexture(desc.textureWidth, desc.textureHeight, format,
                              desc.textureMipMaps ? Texture2D::kMipmapMask : 0, 1))
    {
        ErrorString(Format("Data folder: asset '%s' cannot hold %d x %d texels of format %d", desc.name.c_str(),
                           desc.textureWidth, desc.textureHeight, desc.textureFormat));
        return false;
    }
    const ColorRGBA32 color(desc.textureColor[0], desc.textureColor[1], desc.textureColor[2], desc.textureColor[3]);
    // Each level is painted from the description instead of being scaled down from the one above.
    // Sizes halve and stop at 1, so 8 x 2 goes on as 4 x 1, 2 x 1 and 1 x 1.
    for (int image = 0; image < texture->GetImageCount(); ++image)
        for (int level = 0; level < texture->CountDataMipmaps(); ++level)
        {
            const int width = std::max(desc.textureWidth >> level, 1), height = std::max(desc.textureHeight >> level, 1);
            Image rgba(width, height, kTexFormatRGBA32);
            rgba.ClearImage(color);
            // The ramp writes each texel's own position into red and green, so a reader can tell
            // which texel it got. The values wrap at 256: column 300 is stored as 44. Blue and
            // alpha keep the plain colour, and so do the smaller levels as a whole.
            if (desc.textureRamp && level == 0)
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                    {
                        uint8_t* texel = rgba.GetImageData() + (size_t(y) * size_t(width) + size_t(x)) * 4;
                        texel[0] = uint8_t(x);
                        texel[1] = uint8_t(y);
                    }
            ImageReference destination;
            // DXT blocks are written straight into the texture's raw data at the level's offset,
            // which is computed for the texture's own format. Other formats go through an image
            // reference, and the blit converts them from RGBA32.
            if (dxt)
                CompressImageDXT(width, height, rgba.GetImageData(),
                                 texture->GetRawImageData(image) +
                                     CalculateMipMapOffset(desc.textureWidth, desc.textureHeight, format, level),
                                 format == kTexFormatDXT5, false);
            else if (texture->GetWriteImageReference(&destination, image, level))
                destination.BlitImage(rgba);
        }
    return true;
}

// A texture of a PNG or JPEG file: decoded by the engine's own decoder (as a
// script's LoadImage would), then converted to the format asked for, DXT by
// the engine's coder, with the mip chain built from the decoded image. A file
// the decoder refuses, or a JPEG it could only partly read, stops the write
// at the asset's line with the decoder's reason.
bool FillImageTexture(const DataFolderDescription& description, Object& asset, const SharedAssetDescription& desc)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(&asset);
    // An asset that names no image, or that is no Texture2D, needs nothing from here and counts as
    // done.
    if (desc.imageFile.empty() || !texture)
        return true;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(desc.imageBytes.data());
    const size_t size = desc.imageBytes.size();
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The kind is told by the file's first bytes, not by its extension. The size is tested first
    // so that a very short file is not read past its end.
    const bool png = size >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0;
    const bool jpeg = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    std::string problem;
    uint8_t* noBuffer = nullptr;
    bool decoded = false;
    if (png)
        decoded = DecodePNG(*texture, bytes, size, false, &noBuffer, &problem);
    else if (jpeg)
        decoded = DecodeJPEG(*texture, bytes, size, false, &noBuffer, &problem);
    else
        problem = "it is neither a PNG nor a JPEG file";
    // Both conditions are needed: a decoder may report success and still leave a problem text, as
    // for an image it could only partly read.
    if (!decoded || !problem.empty())
    {
        ErrorString(ProblemPrefix(description, desc.line) +
                    Format("the image '%s' cannot be read: %s", desc.imageFile.c_str(),
                           problem.empty() ? "the decoder failed" : problem.c_str()));
        return false;
    }
    // The size is the decoder's, read back from the texture; textureWidth and textureHeight play
    // no part here. The decoder's format is kept too unless the description gives one.
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    const TextureFormat format = desc.textureFormatGiven ? TextureFormat(desc.textureFormat) : texture->GetTextureFormat();
    const bool dxt = format == kTexFormatDXT1 || format == kTexFormatDXT5;
    ImageReference decodedImage;
    texture->GetWriteImageReference(&decodedImage, 0, 0);
    // The whole chain's room in RGBA32, level 0 the decoded image.
    std::vector<uint8_t> rgba(size_t(CalculateImageMipMapSize(width, height, kTexFormatRGBA32)));
    // The decoded texels have to be copied out at this point. InitTexture below sets up the same
    // texture again in its final format, after which the reference to the decoded image must not
    // be used.
    ImageReference(width, height, width * 4, kTexFormatRGBA32, rgba.data()).BlitImage(decodedImage);
    if (!IsValidTextureFormat(format) || (IsCompressedTextureFormat(format) && !dxt) ||
        !texture->InitTexture(width, height, format, desc.textureMipMaps ? Texture2D::kMipmapMask : 0, 1))
    {
        ErrorString(ProblemPrefix(description, desc.line) +
                    Format("the texture '%s' cannot hold the image's %d x %d texels in format %d", desc.name.c_str(),
                           width, height, int(format)));
        return false;
    }
    // Builds the smaller levels inside the same buffer from level 0, so it has to follow the copy
    // of the decoded image. Without mip maps the rest of the buffer stays unused.
    if (desc.textureMipMaps)
        CreateMipMap(rgba.data(), width, height, 1, kTexFormatRGBA32);
    for (int level = 0; level < texture->CountDataMipmaps(); ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        // The source offset is counted in RGBA32 and the DXT destination's in the texture's own
        // format. The same level lies at different offsets in the two.
        uint8_t* source = rgba.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level);
        ImageReference destination;
        if (dxt)
            CompressImageDXT(w, h, source,
                             texture->GetRawImageData() + CalculateMipMapOffset(width, height, format, level),
                             format == kTexFormatDXT5, false);
        else if (texture->GetWriteImageReference(&destination, 0, level))
            destination.BlitImage(ImageReference(w, h, w * 4, kTexFormatRGBA32, source));
    }
    return true;
}

// Any texture's sampler settings and colour space as the description gives
// them.
void ApplyTextureSettings(Object& asset, const SharedAssetDescription& desc)
{
    // Takes any kind of texture, not just Texture2D. A negative setting means that the description
    // leaves it open, and the value from the object's reset stays.
    Texture* texture = dynamic_cast<Texture*>(&asset);
    if (!texture)
        return;
    if (desc.textureWrap >= 0)
        texture->GetSettings().m_WrapMode = desc.textureWrap;
    if (desc.textureFilter >= 0)
        texture->GetSettings().m_FilterMode = desc.textureFilter;
    if (desc.textureColorSpace >= 0)
        texture->SetStoredColorSpaceNoApply(desc.textureColorSpace);
}

// The built-in resource file as the data files name it.
const char* const kBuiltinResourcesPath = "Library/kavio default resources";

// A shader, material or compute shader gets what its description gives
// (other assets are left alone). A material's built-in shader is written as
// a reference into the built-in resource file, at the entry's local id.
bool FillShaderObject(FileBuilder& file, Object& asset, const SharedAssetDescription& desc,
                      const std::vector<Object*>& assets)
{
    // Runs after all assets of the scene exist, as `assets` is what the shader's and material's
    // references are resolved against.
    if (Shader* shader = dynamic_cast<Shader*>(&asset))
        FillWrittenShader(*shader, desc.shader, assets);
    else if (ComputeShader* compute = dynamic_cast<ComputeShader*>(&asset))
        FillWrittenComputeShader(*compute, desc.compute);
    else if (Material* material = dynamic_cast<Material*>(&asset))
    {
        FillWrittenMaterial(*material, desc.material, assets);
        if (!desc.material.builtinShader.empty())
        {
            const BuiltinResourceTableRow* row = nullptr;
            // The table holds resources of several classes, so the class is compared as well as
            // the name. The search stops at the first row that fits.
            for (int i = 0; i < GetBuiltinResourceTableSize() && !row; ++i)
            {
                const BuiltinResourceTableRow& candidate = GetBuiltinResourceTableRow(i);
                if (!std::strcmp(candidate.className, "Shader") && desc.material.builtinShader == candidate.name)
                    row = &candidate;
            }
            if (!row)
            {
                ErrorString(Format("Data folder: material '%s': no built-in shader is named '%s'", desc.name.c_str(),
                                   desc.material.builtinShader.c_str()));
                return false;
            }
            // An id no object has stands for the entry while the file is written.
            const SInt32 standIn = -row->localID;
            // An entry with local id 30 is referred to as instance id -30, and the writer maps -30
            // to (the built-in file's id, 30). The mapping must go to the builder that stores the
            // material, since each file has its own table of references.
            material->SetShaderReference(PPtr<Shader>(standIn));
            file.Writer().MapReference(standIn, file.External(kBuiltinResourcesPath), row->localID);
        }
    }
    return true;
}

// A renderer's one material: the built-in material of that name, written as
// a reference into the built-in resource file.
bool GiveBuiltinMaterial(FileBuilder& file, Object& component, const char* name)
{
    for (int i = 0; i < GetBuiltinResourceTableSize(); ++i)
    {
        const BuiltinResourceTableRow& row = GetBuiltinResourceTableRow(i);
        // strcmp gives 0 for equal strings, so this skips a row when its class is not Material or
        // its name differs.
        if (std::strcmp(row.className, "Material") || std::strcmp(row.name, name))
            continue;
        // The cast is not tested: AddGameObjects calls this for components derived from Renderer
        // alone. The material count is set first so that index 0 exists.
        Renderer& renderer = static_cast<Renderer&>(component);
        const SInt32 standIn = -row.localID;
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(standIn), 0);
        file.Writer().MapReference(standIn, file.External(kBuiltinResourcesPath), row.localID);
        return true;
    }
    ErrorString(Format("Data folder: no built-in material is named '%s'", name));
    return false;
}

// Makes the shared assets of a scene and writes their file; `assets` gets the
// objects in the scene's order.
// A shader text the engine's parser refuses would load as the default
// shader without a word: it stops the write, at the asset's line, with the
// parser's first error and the line of the text it is on. A text that parses
// has its GLSL programs compiled (WrittenProgramChecks.h): one the player's
// device would refuse, drawing magenta, stops the write too.
bool CheckShaderText(const DataFolderDescription& description, const SharedAssetDescription& desc)
{
    // Parsing for the OpenGL renderer happens on the side, and the tree is dropped afterwards. The
    // asset itself is filled from the text later, so this function changes nothing in what is
    // written.
    ShaderErrors errors;
    const std::unique_ptr<ShaderParseResult> tree = ParseShaderText(desc.text, kGfxRendererOpenGL, errors);
    SetLastParsedShaderName("");
    if (tree && !errors.HasErrors())
    {
        const std::string problem = CheckGLSLPrograms(*tree, desc.text);
        if (problem.empty())
            return true;
        ErrorString(ProblemPrefix(description, desc.line) +
                    Format("shader '%s': %s", desc.name.c_str(), problem.c_str()));
        return false;
    }
    // A text cut short is told where it ends, not at the quote of the
    // string it breaks off in (which the scanner reads as a lone quote).
    const int lastLine = LastShaderTextLine(desc.text);
    // A value above 0 is the line on which a string begins that never closes; otherwise the text
    // has no such string.
    const int openString = UnclosedShaderStringLine(desc.text);
    std::string reason = "the parser gives no reason";
    for (const ShaderError& error : errors.GetErrors())
        if (!error.warning)
        {
            const int line = openString > 0 || error.line > lastLine ? lastLine : error.line;
            reason = line > 0 ? Format("%s at line %d of its text", error.message.c_str(), line) : error.message;
            if (openString > 0)
                reason += Format(", where the text ends inside the string that begins on line %d", openString);
            break;
        }
    ErrorString(ProblemPrefix(description, desc.line) +
                Format("the shader '%s' does not parse: %s", desc.name.c_str(), reason.c_str()));
    return false;
}

// Fills the shared-assets file's builder; the scene's writer adds the
// scene's prefabs to it and writes it.
bool WriteSharedAssets(const DataFolderDescription& description, const SceneDescription& scene, MadeObjects& made,
                       std::vector<Object*>& assets, FileBuilder& file)
{
    // No path means no shared-assets file. CheckScene has made sure that the scene has no assets
    // then, so `assets` rightly stays empty.
    if (scene.sharedAssetsPath.empty())
        return true;
    PreloadData* preload = static_cast<PreloadData*>(ProduceReset(PreloadData::kClassID));
    if (!preload)
        return false;
    made.AddRoot(preload);
    preload->SetName("");
    // The preload object must be the first one added, which gives it path id 1 and the scene's
    // assets the ids from 2 on.
    file.Add(*preload);
    for (const SharedAssetDescription& desc : scene.sharedAssets)
    {
        // The text is checked before the object is made, so a shader that would not load never
        // reaches the file.
        if (desc.classID == int(ClassID::Shader) && !desc.text.empty() && !CheckShaderText(description, desc))
            return false;
        Object* asset = ProduceReset(desc.classID);
        if (!asset)
            return false;
        made.AddRoot(asset);
        asset->SetName(desc.name.c_str());
        if (TextAsset* text = dynamic_cast<TextAsset*>(asset))
            text->SetScript(desc.text);
        if (AudioClip* clip = dynamic_cast<AudioClip*>(asset); clip && !desc.movieFedClip)
        {
            // The file's bytes as they are, decoded on load; the type from
            // the file's extension, the format read back from the kit.
            const size_t dot = desc.filePath.find_last_of('.');
            // The extension goes in without its dot: "music/theme.ogg" asks for "ogg". A path
            // without a dot gets type 0.
            const int type = dot == std::string::npos ? 0 : AudioClip::GetFormatFromExtension(desc.filePath.substr(dot + 1));
            clip->SetEncodedData(reinterpret_cast<const UInt8*>(desc.text.data()), desc.text.size(), type, 0, true,
                                 AudioClip::kStreamDecompressOnLoad);
        }
        if (desc.classID == int(ClassID::NavMesh))
            FillWrittenNavMeshAsset(*asset, desc.text);
        if (MovieTexture* movie = dynamic_cast<MovieTexture*>(asset))
            movie->SetMovieData(reinterpret_cast<const uint8_t*>(desc.text.data()), desc.text.size());
        if (SubstanceArchive* archive = dynamic_cast<SubstanceArchive*>(asset))
            FillWrittenArchive(*archive, desc.text);
        // An image file is handled first. FillTexture then returns at once if the description
        // gives no width of its own.
        if (!FillImageTexture(description, *asset, desc) || !FillTexture(*asset, desc))
            return false;
        // Comes after both fills, because they set the texture up through InitTexture and the
        // sampler settings should be the last word.
        ApplyTextureSettings(*asset, desc);
        std::string problem;
        if (Mesh* mesh = dynamic_cast<Mesh*>(asset); mesh && !FillWrittenMesh(*mesh, desc.mesh, problem))
        {
            ErrorString(Format("Data folder: mesh '%s': %s", desc.name.c_str(), problem.c_str()));
            return false;
        }
        // From here to the controller the fill functions see only the assets made so far, so what
        // one of them names has to stand earlier in the scene's list. Shaders and materials wait
        // for the second pass below.
        FillWrittenFlare(*asset, desc.flare, assets);
        FillWrittenPhysicMaterial(*asset, desc.physicMaterial);
        if (!FillWrittenSprite(*asset, desc.sprite, assets, problem))
        {
            ErrorString(Format("Data folder: sprite '%s': %s", desc.name.c_str(), problem.c_str()));
            return false;
        }
        if (!FillWrittenAnimationClip(*asset, desc.animationClip, assets, problem))
        {
            ErrorString(Format("Data folder: animation clip '%s': %s", desc.name.c_str(), problem.c_str()));
            return false;
        }
        if (!FillWrittenController(*asset, desc.animatorController, assets, problem))
        {
            ErrorString(Format("Data folder: animator controller '%s': %s", desc.name.c_str(), problem.c_str()));
            return false;
        }
        // Add and push_back go together: assets[i] gets path id i + 2, and WriteScene maps the
        // assets into the scene file by that formula. Nothing else may be added to this file
        // inside the loop.
        file.Add(*asset);
        assets.push_back(asset);
        // Only assets with the flag are listed in the preload object. The others are in the file
        // all the same.
        if (desc.preload)
            preload->m_Assets.push_back(PPtr<Object>(asset->GetInstanceID()));
    }
    // After all are made: a shader's or material's references may name any
    // asset of the scene.
    for (size_t i = 0; i < assets.size(); ++i)
        if (!FillShaderObject(file, *assets[i], scene.sharedAssets[i], assets))
            return false;
    // A movie's sound: the clip made for it, stored without data of its own
    // (the movie feeds it).
    for (size_t i = 0; i < assets.size(); ++i)
        if (MovieTexture* movie = dynamic_cast<MovieTexture*>(assets[i]))
        {
            // An index that is negative or past the end is passed over without a message, and the
            // movie simply has no sound.
            const int sound = scene.sharedAssets[i].movieSound;
            if (sound >= 0 && size_t(sound) < assets.size())
                movie->SetMovieAudioClip(PPtr<AudioClip>(assets[size_t(sound)]->GetInstanceID()));
        }
    // A procedural material's textures follow the scene's assets.
    std::vector<std::string> names;
    // Runs parallel to `assets`, so that terrains and procedural materials can find an asset by
    // its name.
    for (const SharedAssetDescription& desc : scene.sharedAssets)
        names.push_back(desc.name);
    // So do a terrain's alphamap textures.
    for (size_t i = 0; i < assets.size(); ++i)
    {
        // The textures made for a terrain are stored behind the scene's assets, which leaves the i
        // + 2 numbering alone. They are not put into `assets`, so the scene file gets no mapping
        // for them; what refers to them must be in this file.
        std::vector<Object*> alphamaps;
        std::string problem;
        if (!FillWrittenTerrain(*assets[i], scene.sharedAssets[i].terrain, assets, names, alphamaps, problem))
        {
            ErrorString(ProblemPrefix(description, scene.sharedAssets[i].line) + problem);
            return false;
        }
        for (Object* alphamap : alphamaps)
        {
            made.AddRoot(alphamap);
            file.Add(*alphamap);
        }
    }
    for (size_t i = 0; i < assets.size(); ++i)
        if (ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(assets[i]))
        {
            // Works like the alphamaps above: extra textures get path ids of their own behind
            // everything added so far, and are destroyed with the rest of the write.
            std::vector<Object*> textures;
            std::string problem;
            if (!FillWrittenProceduralMaterial(*material, scene.sharedAssets[i].procedural, assets, names, textures,
                                               problem))
            {
                ErrorString(Format("Data folder: procedural material '%s': %s", scene.sharedAssets[i].name.c_str(),
                                   problem.c_str()));
                return false;
            }
            for (Object* texture : textures)
            {
                made.AddRoot(texture);
                file.Add(*texture);
            }
        }
    // The caller's hook comes last, when all references are in place. The file is written later by
    // WriteScene, so changes the hook makes to an asset are stored.
    if (PrepareSceneObjectFunction prepare = description.prepareAsset)
        for (Object* asset : assets)
            prepare(*asset, assets);
    return true;
}

// Gives the path a scene has in the build settings, which is not the name of the file written.
// Without one of its own, "level0" becomes "Assets/level0.scene".
std::string BuildScenePath(const SceneDescription& scene)
{
    return scene.buildScenePath.empty() ? "Assets/" + scene.scenePath + ".scene" : scene.buildScenePath;
}

// Called for every global manager; the class id decides what is filled, and managers of other
// classes pass through unchanged.
void FillSettings(Object& manager, const DataFolderDescription& description)
{
    if (manager.GetClassID() == PlayerSettings::kClassID)
    {
        PlayerSettings& settings = static_cast<PlayerSettings&>(manager);
        settings.companyName = description.companyName;
        settings.productName = description.productName;
        settings.defaultScreenWidth = description.defaultScreenWidth;
        settings.defaultScreenHeight = description.defaultScreenHeight;
        settings.defaultIsFullScreen = description.defaultIsFullScreen;
        settings.forceSingleInstance = description.forceSingleInstance;
        settings.gpuSkinning = description.gpuSkinning;
        settings.displayResolutionDialog = description.displayResolutionDialog;
    }
    else if (manager.GetClassID() == QualitySettings::kClassID && description.vSyncCount >= 0)
    {
        // All quality levels get the same count, so the choice of level does not change it. A
        // negative count in the description leaves each level its default.
        for (QualitySetting& level : static_cast<QualitySettings&>(manager).GetLevelsInternal())
            level.vSyncCount = description.vSyncCount;
    }
    else if (manager.GetClassID() == BuildSettings::kClassID)
    {
        BuildSettings& build = static_cast<BuildSettings&>(manager);
        // The list follows the order of the description and takes the scenes of the build alone.
        // WriteDataFolder has checked file names against the same count, so entry i here belongs
        // to the file BuildLevelFileName(i).
        build.levels.clear();
        for (const SceneDescription& scene : description.scenes)
            if (scene.inBuild)
                build.levels.push_back(BuildScenePath(scene));
        build.m_Version = description.engineVersion;
    }
}

bool MakeScripts(const DataFolderDescription& description, ScriptObjects& scripts, MadeObjects& made)
{
    for (const MonoScriptDescription& desc : description.scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(ProduceReset(MonoScript::kClassID));
        if (!script)
            return false;
        made.AddRoot(script);
        script->Init("", desc.className, desc.nameSpace, desc.assemblyName, false);
        script->SetExecutionOrder(desc.executionOrder);
        script->SetName(desc.className.c_str());
        // Only a running runtime can tell whether the class exists. Without it the script is
        // stored by its names, and a misspelled class goes unnoticed here.
        if (scripts.liveManager)
        {
            script->Rebuild();
            if (!script->GetClass())
            {
                ErrorString(ProblemPrefix(description, desc.line) +
                            Format("the script class '%s' is not in the assembly '%s'",
                                   script->GetScriptFullClassName().c_str(), desc.assemblyName.c_str()));
                return false;
            }
        }
        scripts.scripts.push_back(script);
        // 0 is no valid path id, as ids start at 1. AddScripts replaces it, and AddGameObjects
        // takes a 0 that is left as a script no file holds.
        scripts.pathIDs.push_back(0);
        scripts.names.push_back(desc.nameSpace.empty() ? desc.className : desc.nameSpace + "." + desc.className);
    }
    return true;
}

// The script manager's assembly names and its scripts.
void AddScripts(FileBuilder& file, const DataFolderDescription& description, MonoManager& manager,
                ScriptObjects& scripts)
{
    manager.GetAssemblyNames() = description.scriptAssemblyNames;
    for (size_t i = 0; i < scripts.scripts.size(); ++i)
    {
        manager.AddScript(scripts.scripts[i]);
        // The path id is kept because files of other scenes need it. The scripts come before their
        // manager in the file, since AddGlobalManagers adds the manager after this call.
        scripts.pathIDs[i] = file.Add(*scripts.scripts[i]);
    }
}

void AddGlobalManagers(FileBuilder& file, const DataFolderDescription& description,
                       const std::vector<Object*>& firstSceneAssets, ScriptObjects& scripts, MadeObjects& made)
{
    // Managers are added in slot order, but a slot may be left out, so a manager's path id cannot
    // be worked out from its slot number. The scripts added along with the MonoManager shift the
    // later ids further.
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int classID = Object::StringToClassID(GetManagerSlotClassName(slot));
        if (classID == -1 || !IsConcreteClassDerivedFrom(classID, GlobalGameManager::kClassID))
            continue;
        Object* manager = nullptr;
        // The live manager already has its assemblies loaded, so that object is stored and no
        // second one made. It is not given to `made`, because WriterScriptingScope destroys it.
        if (classID == MonoManager::kClassID && scripts.liveManager)
            manager = scripts.liveManager;
        else
        {
            manager = ProduceReset(classID);
            if (!manager)
                continue;
            made.AddRoot(manager);
        }
        FillSettings(*manager, description);
        FillWrittenPhysicsManager(*manager, description.physics);
        if (classID == ResourceManager::kClassID)
        {
            ResourceManager& resources = static_cast<ResourceManager&>(*manager);
            for (const ResourceEntryDescription& entry : description.resources)
            {
                // Entries refer to the first scene's assets by index, and one out of range is left
                // out without a message. In the default description {"texts/readme", 3} names the
                // fourth asset, ReadmeText.
                if (entry.asset >= 0 && entry.asset < int(firstSceneAssets.size()))
                    resources.AddResource(entry.path,
                                          PPtr<Object>(firstSceneAssets[size_t(entry.asset)]->GetInstanceID()));
            }
        }
        if (MonoManager* mono = dynamic_cast<MonoManager*>(manager))
            AddScripts(file, description, *mono, scripts);
        if (ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(manager))
        {
            // Shaders are listed under the name declared in their text, which may differ from the
            // asset's name. Shaders of later scenes are not included.
            for (Object* asset : firstSceneAssets)
                if (Shader* shader = dynamic_cast<Shader*>(asset))
                    mapper->AddShader(shader, DeclaredShaderName(shader->GetScript()));
        }
        file.Add(*manager);
    }
}

// The `index`th behaviour of a game object.
MonoBehaviour* FindBehaviour(GameObject& go, int index)
{
    // The counter goes down at behaviours alone. For index 1 on an object with a Transform, a
    // collider and two scripts, the first script takes it from 1 to 0 and the second is returned.
    // This matches the order of the description's script list.
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(go.GetComponentPtrAtIndex(i)))
            if (index-- == 0)
                return behaviour;
    return nullptr;
}

// The component of a game object a field names by class: a native class
// name, or a behaviour's script class ("Namespace.Class" or "Class").
Object* FindComponentByClass(GameObject& go, const std::string& name)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Kavio::Component* component = go.GetComponentPtrAtIndex(i);
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component);
        // A behaviour is compared by its script's names and any other component by its class name,
        // so "MonoBehaviour" finds nothing here. With two components of one class the first is
        // taken.
        if (behaviour ? behaviour->GetScriptClassName() == name || behaviour->GetScriptFullClassName() == name
                      : Object::ClassIDToString(component->GetClassID()) == name)
            return component;
    }
    return nullptr;
}

// Begins at the object's own class and goes to the parent when the name is not found there, so a
// field of the derived class wins over one of the same name in a base class. Returns null when the
// chain ends.
MonoClassField* FindInstanceField(MonoClass* klass, const char* name)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    for (; klass; klass = api.mono_class_get_parent(klass))
        if (MonoClassField* field = api.mono_class_get_field_from_name(klass, name))
            return field;
    return nullptr;
}

// Stores a number as the field's own type; false when the field holds no
// number (or an enum of another width).
bool SetNumberField(MonoObject* instance, MonoClassField* field, double number)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoType* type = api.mono_field_get_type(field);
    int code = api.mono_type_get_type(type);
    // Among value types only an enum can take a number. Its code is replaced by that of its
    // underlying type, so an enum based on int is stored like an int, while a struct is refused.
    if (code == kScriptTypeValueType)
    {
        MonoClass* klass = api.mono_class_from_mono_type(type);
        if (!klass || !api.mono_class_is_enum(klass))
            return false;
        code = api.mono_type_get_type(api.mono_class_enum_basetype(klass));
    }
    // The runtime copies as many bytes as the field is wide from the address it gets. Each case
    // therefore converts to a local of exactly that width first; a bool and a byte are both one
    // byte.
    switch (code)
    {
    case kScriptTypeBoolean:
    case kScriptTypeUInt8:
    {
        UInt8 value = UInt8(number);
        api.mono_field_set_value(instance, field, &value);
        return true;
    }
    case kScriptTypeInt32:
    {
        // The fraction is cut off and not rounded: 2.9 is stored as 2.
        SInt32 value = SInt32(number);
        api.mono_field_set_value(instance, field, &value);
        return true;
    }
    case kScriptTypeFloat:
    {
        float value = float(number);
        api.mono_field_set_value(instance, field, &value);
        return true;
    }
    case kScriptTypeDouble:
        api.mono_field_set_value(instance, field, &number);
        return true;
    default:
        return false;
    }
}

// Stores one described value in the live script instance, from which the behaviour's fields are
// later written. Each failure is logged with the description's line and ends the write. `owner` is
// the game object's name and is used for messages only.
bool SetScriptField(const DataFolderDescription& description, MonoBehaviour& behaviour,
                    const ScriptFieldDescription& desc, const std::vector<GameObject*>& gameObjects,
                    const std::vector<Object*>& assets, const std::string& owner)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoObject* instance = behaviour.GetInstance();
    // A behaviour without an instance is treated like one whose class lacks the field, so both
    // cases end in the same message.
    MonoClassField* field = instance ? FindInstanceField(api.mono_object_get_class(instance), desc.field.c_str()) : nullptr;
    const std::string where = "the field '" + desc.field + "' of the script '" + behaviour.GetScriptFullClassName() +
                              "' on game object '" + owner + "'";
    if (!field)
    {
        ErrorString(ProblemPrefix(description, desc.line) + where + " does not exist");
        return false;
    }
    MonoType* type = api.mono_field_get_type(field);
    const int code = api.mono_type_get_type(type);
    bool set = false;
    if (desc.kind == ScriptFieldDescription::kNumber)
        set = SetNumberField(instance, field, desc.number);
    else if (desc.kind == ScriptFieldDescription::kText)
    {
        if (code == kScriptTypeString)
        {
            // A reference field takes the managed object itself, where the number cases pass the
            // address of a value. The wrapper below is handed over in the same way.
            api.mono_field_set_value(instance, field, Scripting::StdStringToManaged(desc.text.c_str()));
            set = true;
        }
    }
    else
    {
        // An index out of range leaves this null, as does a component class that the game object
        // lacks. Both are reported as an object the scene does not have.
        Object* target = nullptr;
        if (desc.kind == ScriptFieldDescription::kAsset)
            target = desc.target >= 0 && desc.target < int(assets.size()) ? assets[size_t(desc.target)] : nullptr;
        else if (desc.target >= 0 && desc.target < int(gameObjects.size()))
        {
            GameObject& go = *gameObjects[size_t(desc.target)];
            target = desc.kind == ScriptFieldDescription::kGameObject ? &go : FindComponentByClass(go, desc.text);
        }
        if (!target)
        {
            ErrorString(ProblemPrefix(description, desc.line) + where + " names an object the scene does not have");
            return false;
        }
        MonoObject* wrapper = code == kScriptTypeClass ? Scripting::ScriptingWrapperFor(target) : nullptr;
        // The test against the field's type keeps the runtime from holding an object of the wrong
        // class: a field declared as Transform does not take a GameObject. Such a mismatch falls
        // through to the last message.
        if (wrapper && api.mono_object_isinst(wrapper, api.mono_class_from_mono_type(type)))
        {
            api.mono_field_set_value(instance, field, wrapper);
            set = true;
        }
    }
    if (!set)
        ErrorString(ProblemPrefix(description, desc.line) + where + " cannot hold the value given");
    return set;
}

// Where one game object's objects are added: the scene file, or for a
// prefab the shared-assets file, mapped into the scene file too.
class PrefabFile
{
public:
    // Without a shared file the object stands for the scene file alone, which is the case of a
    // normal game object.
    PrefabFile(FileBuilder& scene, FileBuilder* shared, int sharedFileID)
        : m_Scene(scene), m_Shared(shared), m_SharedFileID(sharedFileID)
    {
    }
    SInt32 Add(Object& object)
    {
        if (!m_Shared)
            return m_Scene.Add(object);
        const SInt32 pathID = m_Shared->Add(object);
        // The object is now known in both tables: as a local object in the shared file and as
        // (shared file, path id) in the scene file. The returned path id is that of the file which
        // stores the object.
        m_Scene.Writer().MapReference(object.GetInstanceID(), m_SharedFileID, pathID);
        return pathID;
    }
    // Lets GiveBuiltinMaterial work on the file that will hold the component. An external
    // reference registered in the other file would not be found when the component is stored.
    operator FileBuilder&() { return m_Shared ? *m_Shared : m_Scene; }

private:
    FileBuilder& m_Scene;
    FileBuilder* m_Shared;
    int m_SharedFileID;
};

// The first scene's prefabs (roots of prefab objects) in the network
// manager's map, each under the GUID its name hashes to.
bool GivePrefabsToNetworkManager(FileBuilder& file, const SceneDescription& scene,
                                 const std::vector<GameObject*>& gameObjects)
{
    NetworkManager* manager = nullptr;
    // Only a scene file that was given the global managers has a NetworkManager. For other scenes
    // this stays null, which matters only when a prefab turns up.
    for (Object* object : file.Objects())
        if (NetworkManager* found = dynamic_cast<NetworkManager*>(object))
            manager = found;
    for (size_t i = 0; i < scene.gameObjects.size() && i < gameObjects.size(); ++i)
    {
        const GameObjectDescription& desc = scene.gameObjects[i];
        // A prefab object whose parent belongs to a prefab is part of that one. If A is a prefab
        // and B its child prefab object, only A enters the map.
        const bool root = desc.parent < 0 || !scene.gameObjects[size_t(desc.parent)].network.prefab;
        if (!desc.network.prefab || !root)
            continue;
        if (!manager)
        {
            ErrorString(Format("Data folder: the prefab '%s' belongs to the first scene, whose network manager "
                               "names it",
                               desc.name.c_str()));
            return false;
        }
        // The reference can be written because PrefabFile::Add has mapped the game object into the
        // scene file, where the manager is stored. Two prefabs of one name would share a GUID, and
        // the later one would take the entry.
        manager->GetAssetToPrefab()[WrittenPrefabGUID(desc.name)] = PPtr<Kavio::GameObject>(gameObjects[i]);
    }
    return true;
}

// Builds the game objects in the order of the description and connects them in later passes. What
// is filled at once depends on assets, which all exist; what refers to other game objects waits
// until the first loop is over.
bool AddGameObjects(FileBuilder& sceneFile, const DataFolderDescription& description, const SceneDescription& scene,
                    const std::vector<Object*>& assets, const ScriptObjects& scripts, MadeObjects& made,
                    std::vector<GameObject*>& gameObjects, FileBuilder* sharedFile, int sharedFileID)
{
    std::vector<Transform*> transforms;
    // Renderers to be completed after the loop. The second pointer refers into the scene's
    // description, which does not change while the scene is written.
    std::vector<std::pair<Object*, const SkinnedRendererDescription*>> skinnedRenderers;
    transforms.reserve(scene.gameObjects.size());
    for (const GameObjectDescription& desc : scene.gameObjects)
    {
        // A prefab's objects go to the shared-assets file, out of the scene;
        // the scene file reaches them there.
        PrefabFile file(sceneFile, desc.network.prefab ? sharedFile : nullptr, sharedFileID);
        // Scripts are refused because their MonoScript references are mapped into the scene file
        // and not into the shared one.
        if (desc.network.prefab && (!sharedFile || !desc.scripts.empty()))
        {
            ErrorString(Format("Data folder: the prefab '%s' needs a shared-assets file and holds no scripts",
                               desc.name.c_str()));
            return false;
        }
        GameObject* go = static_cast<GameObject*>(ProduceReset(GameObject::kClassID));
        Transform* transform = static_cast<Transform*>(ProduceReset(Transform::kClassID));
        if (!go || !transform)
            return false;
        go->SetName(desc.name.c_str());
        // A game object holding behaviours with instances counts as
        // persistent (as if read from a file) and so never as active: none of
        // its scripts' Awake, OnEnable or Start runs in the writer.
        if (scripts.liveManager && !desc.scripts.empty())
            go->SetPersistent(true);
        // The flag only: nothing is awakened for writing.
        go->SetActiveRecursively(desc.active);
        go->AddComponentInternal(transform);
        // Parented first: SetParent keeps the world placement, and the
        // description's position and rotation are local to the parent.
        if (desc.parent >= 0)
            transform->SetParent(transforms[size_t(desc.parent)]);
        else
            made.AddRoot(go);
        transform->SetLocalPosition(Vector3f(desc.localPosition[0], desc.localPosition[1], desc.localPosition[2]));
        transform->SetLocalEulerAngles(
            Vector3f(desc.localEulerAngles[0], desc.localEulerAngles[1], desc.localEulerAngles[2]));
        // Runs parallel to scene.gameObjects, so a later entry finds its parent's transform by
        // index. Each pass through the loop must append exactly one.
        transforms.push_back(transform);

        file.Add(*go);
        file.Add(*transform);
        bool materialsGiven = false;
        // Starts as true when no mesh is asked for, so the test after the components only fails
        // for a mesh that found no MeshFilter.
        bool meshGiven = desc.mesh < 0;
        // The first Light component takes the first described light, the second the next.
        // Components beyond the list keep their defaults.
        size_t lightsGiven = 0;
        size_t camerasGiven = 0;
        // Counts the components of each class already made on this game object, which lets the
        // fill functions pick the entry for the first, second and so on. The count goes up in the
        // FillWrittenText call, the last to use it; raising it earlier would shift the 2D physics
        // entries.
        std::map<int, int> madeOfClass;
        for (int classID : desc.components)
        {
            Object* component = ProduceReset(classID);
            if (!component)
                return false;
            if (classID == int(ClassID::Light) && lightsGiven < desc.lights.size())
                ApplyWrittenLight(*component, desc.lights[lightsGiven++], assets);
            if (classID == int(ClassID::Camera) && camerasGiven < desc.cameras.size())
                ApplyWrittenCamera(*component, desc.cameras[camerasGiven++]);
            // Only the first MeshFilter gets the mesh. The index needs no test here, as CheckScene
            // has confirmed that it names a Mesh asset.
            if (!meshGiven && classID == int(ClassID::MeshFilter))
            {
                static_cast<MeshFilter*>(component)->SetSharedMesh(
                    PPtr<Mesh>(assets[size_t(desc.mesh)]->GetInstanceID()));
                meshGiven = true;
            }
            go->AddComponentInternal(static_cast<Kavio::Component*>(component));
            FillWrittenRenderer(*component, desc.renderers, assets);
            FillWrittenUI(*component, desc.ui);
            FillWrittenPhysics(*component, desc.physics, assets);
            FillWrittenParticles(*component, desc.particles);
            FillWrittenAudio(*component, desc.audio, assets);
            FillWrittenPhysics2D(*component, desc.physics2d, madeOfClass[classID]);
            FillWrittenLegacyAnimation(*component, desc.legacyAnimation, assets);
            FillWrittenAnimator(*component, desc.animator, assets);
            FillWrittenNavigation(*component, desc.navigation);
            FillWrittenEffects(*component, desc.effects, assets);
            FillWrittenText(*component, desc.text, madeOfClass[classID]++, assets);
            // A renderer without described materials may still need a built-in one, chosen by
            // BuiltinRendererMaterial. A null name means that none is needed.
            if (desc.materials.empty() && component->IsDerivedFrom(ClassID::Renderer))
                if (const char* builtin = BuiltinRendererMaterial(desc))
                    if (!GiveBuiltinMaterial(file, *component, builtin))
                        return false;
            // The materials go to the first renderer of the game object and to no other. Without
            // the description's assignMaterials function they are not assigned at all.
            if (!materialsGiven && description.assignMaterials && !desc.materials.empty() &&
                component->IsDerivedFrom(ClassID::Renderer))
            {
                std::vector<Object*> materials;
                for (int asset : desc.materials)
                    materials.push_back(assets[size_t(asset)]);
                description.assignMaterials(*component, materials);
                materialsGiven = true;
            }
            // Adding settles the component's path id, so the file follows the order of the
            // description. The values may still change until the file is written.
            file.Add(*component);
        }
        if (!meshGiven)
        {
            ErrorString(Format("Data folder: game object '%s' is given a mesh but has no MeshFilter to draw it",
                               desc.name.c_str()));
            return false;
        }
        if (desc.skinned.present)
        {
            // Filled when every transform of the scene exists (bones may be
            // any game object's).
            Object* skinned = ProduceReset(int(ClassID::SkinnedMeshRenderer));
            if (!skinned)
                return false;
            go->AddComponentInternal(static_cast<Kavio::Component*>(skinned));
            // Takes the materials only if no renderer among the components has had them already.
            if (!materialsGiven && description.assignMaterials && !desc.materials.empty())
            {
                std::vector<Object*> materials;
                for (int asset : desc.materials)
                    materials.push_back(assets[size_t(asset)]);
                description.assignMaterials(*skinned, materials);
                materialsGiven = true;
            }
            file.Add(*skinned);
            skinnedRenderers.push_back({skinned, &desc.skinned});
        }
        for (const std::string& name : desc.scripts)
        {
            // CheckScene has already looked the name up, so a missing index is not expected here.
            // The test keeps the lookups below from using -1.
            const int index = scripts.Find(name);
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(ProduceReset(MonoBehaviour::kClassID));
            if (index < 0 || !behaviour)
                return false;
            if (scripts.pathIDs[size_t(index)] == 0)
            {
                // No MonoManager of its own class in "mainData" took it.
                ErrorString(Format("Data folder: the script '%s' of game object '%s' is not stored in \"mainData\"",
                                   name.c_str(), desc.name.c_str()));
                return false;
            }
            go->AddComponentInternal(behaviour);
            const PPtr<MonoScript> script(scripts.scripts[size_t(index)]->GetInstanceID());
            // With the live manager the behaviour gets its script for real and makes an instance,
            // which the field values need. Otherwise only the reference is stored, since no class
            // could be found for it.
            if (scripts.liveManager)
                behaviour->SetScript(script);
            else
                behaviour->SetScriptReferenceForWriting(script);
            file.Add(*behaviour);
        }
        FillWrittenNetwork(*go, desc.network);
        // Runs parallel to scene.gameObjects like `transforms`; the passes below index both lists
        // with the same number.
        gameObjects.push_back(go);
    }
    for (const auto& [renderer, skinned] : skinnedRenderers)
        FillWrittenSkinnedRenderer(*renderer, *skinned, assets, transforms);
    // Joints and links name other game objects by entry, so they are connected once all exist.
    // Links are tried only when the joints gave no error, so the first problem is the one
    // reported.
    for (size_t i = 0; i < scene.gameObjects.size() && i < gameObjects.size(); ++i)
    {
        std::string error = ConnectWrittenJoints2D(*gameObjects[i], scene.gameObjects[i].physics2d, gameObjects);
        if (error.empty())
            error = ConnectWrittenOffMeshLinks(*gameObjects[i], scene.gameObjects[i].navigation, gameObjects);
        if (!error.empty())
        {
            ErrorString("Data folder: " + error);
            return false;
        }
    }
    // Particle systems' meshes and sub-emitters: any asset or game object.
    for (size_t i = 0; i < scene.gameObjects.size(); ++i)
        if (!FillWrittenParticleReferences(*gameObjects[i], scene.gameObjects[i].particles, scene, assets, gameObjects))
            return false;
    // The field values last: they may name any game object of the scene.
    for (size_t i = 0; i < scene.gameObjects.size(); ++i)
    {
        const GameObjectDescription& desc = scene.gameObjects[i];
        // scriptFields[s] belongs to scripts[s]. Lists beyond the last script are not read, and
        // scripts without a list keep the values their instances were made with.
        for (size_t s = 0; s < desc.scriptFields.size() && s < desc.scripts.size(); ++s)
        {
            MonoBehaviour* behaviour = FindBehaviour(*gameObjects[i], int(s));
            for (const ScriptFieldDescription& field : desc.scriptFields[s])
                if (!behaviour || !SetScriptField(description, *behaviour, field, gameObjects, assets, desc.name))
                    return false;
        }
    }
    return true;
}

// Tells whether a scene file needs "mainData" as an external file. One that names no script is
// written without that entry.
bool NamesScripts(const SceneDescription& scene)
{
    for (const GameObjectDescription& desc : scene.gameObjects)
        if (!desc.scripts.empty())
            return true;
    return false;
}

// Writes one scene with its shared-assets file. Both files are kept open as builders until
// everything is connected: prefabs and avatars still change the shared file while the scene is
// being made.
bool WriteScene(const std::string& folder, const DataFolderDescription& description, size_t index,
                ScriptObjects& scripts)
{
    const SceneDescription& scene = description.scenes[index];
    // Declared first so that it is destroyed last. The objects thus outlive both builders that
    // point at them, and they go on every early return as well.
    MadeObjects made;
    std::vector<Object*> assets;
    FileBuilder shared;
    if (!WriteSharedAssets(description, scene, made, assets, shared))
        return false;

    FileBuilder file;
    int sharedFileID = -1;
    if (!scene.sharedAssetsPath.empty())
    {
        const int fileID = file.Writer().AddExternal(scene.sharedAssetsPath);
        sharedFileID = fileID;
        // The first asset has path id 2, because the preload object holds 1. Asset i is therefore
        // at i + 2.
        for (size_t i = 0; i < assets.size(); ++i)
            file.Writer().MapReference(assets[i]->GetInstanceID(), fileID, SInt32(i) + 2);
    }
    // The first scene stores the scripts themselves and the others refer to them. If the first
    // scene comes without global managers, CheckScene has already refused any script it names.
    if (index == 0 && description.globalManagers)
        AddGlobalManagers(file, description, assets, scripts, made);
    else if (NamesScripts(scene))
    {
        // The path ids were set while the first scene was made, so this works only because the
        // scenes are written in order.
        const int fileID = file.Writer().AddExternal("mainData");
        for (size_t i = 0; i < scripts.scripts.size(); ++i)
            file.Writer().MapReference(scripts.scripts[i]->GetInstanceID(), fileID, scripts.pathIDs[i]);
    }
    // Remembered for the end of the function, as its occlusion data needs game objects that do not
    // exist yet.
    Object* sceneSettings = nullptr;
    for (int classID : scene.levelManagers)
    {
        Object* manager = ProduceReset(classID);
        if (!manager)
            return false;
        if (classID == int(ClassID::RenderSettings) && scene.renderSettings.given)
        {
            const int skybox = scene.renderSettings.skyboxMaterial;
            // An index outside the assets gives a null skybox and is not an error.
            ApplyWrittenRenderSettings(*manager, scene.renderSettings,
                                       skybox >= 0 && size_t(skybox) < assets.size() ? assets[size_t(skybox)] : nullptr);
        }
        FillWrittenNavMeshSettings(*manager, assets);
        // The hook runs after the described settings are in place, so what it sets takes
        // precedence.
        if (description.prepareLevelManager)
            description.prepareLevelManager(*manager, assets);
        if (classID == int(ClassID::SceneSettings))
            sceneSettings = manager;
        made.AddRoot(manager);
        file.Add(*manager);
    }
    std::vector<GameObject*> gameObjects;
    // The shared builder is passed on only if the scene has a shared-assets path; a prefab in a
    // scene without one is refused there.
    if (!AddGameObjects(file, description, scene, assets, scripts, made, gameObjects,
                        sharedFileID >= 0 ? &shared : nullptr, sharedFileID))
        return false;
    if (!GivePrefabsToNetworkManager(file, scene, gameObjects))
        return false;
    {
        std::string problem;
        // Needs the finished game objects, and has to run before the shared file is written,
        // because the avatars are among its assets.
        if (!FillWrittenAvatars(scene, assets, gameObjects, problem))
        {
            ErrorString("Data folder: " + problem);
            return false;
        }
    }
    // From here on a change to an asset or a prefab would not be stored any more. Only the scene
    // file is still open.
    if (!scene.sharedAssetsPath.empty() && !shared.Write(folder + "/" + scene.sharedAssetsPath))
        return false;
    // The occlusion lists name the scene's renderers and portals.
    std::string problem;
    // 0 unless the fill function names a line, in which case the message begins with the
    // description's file and line.
    int problemLine = 0;
    if (sceneSettings && !FillWrittenSceneSettings(*sceneSettings, scene, gameObjects, problem, problemLine))
    {
        ErrorString(ProblemPrefix(description, problemLine) + problem);
        return false;
    }
    return file.Write(folder + "/" + scene.scenePath);
}
} // namespace

// Has the parameters that assignMaterials is called with. Null entries and assets that are no
// materials are skipped without leaving a gap: [texture, material, null] gives the renderer one
// material at index 0. An empty list takes all its materials away.
void AssignRendererMaterials(Object& object, const std::vector<Object*>& assets)
{
    Renderer* renderer = dynamic_cast<Renderer*>(&object);
    if (!renderer)
        return;
    std::vector<SInt32> materials;
    for (Object* asset : assets)
        if (asset && asset->IsDerivedFrom(ClassID::Material))
            materials.push_back(asset->GetInstanceID());
    renderer->SetMaterialCount(int(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
}

// Build index 0 is "mainData" and the rest are one behind: 1 is "level0" and 2 is "level1".
// WriteDataFolder holds the scenes of the build to these names.
std::string BuildLevelFileName(int index)
{
    return index == 0 ? std::string("mainData") : Format("level%d", index - 1);
}

// AddGlobalManagers covers the slots below kGlobalManagerCount and this list the ones from there
// on, so together they go through the slot table without overlap.
std::vector<int> DefaultLevelManagerClassIDs()
{
    // The level managers' slots, in slot order.
    return std::vector<int>(std::begin(kManagerSlotClasses) + kGlobalManagerCount, std::end(kManagerSlotClasses));
}

namespace
{
GameObjectDescription MakeDescription(const char* name, int parent, std::vector<int> components, std::vector<int> materials = {})
{
    GameObjectDescription desc;
    desc.name = name;
    desc.parent = parent;
    desc.components = std::move(components);
    desc.materials = std::move(materials);
    return desc;
}

SharedAssetDescription MakeAsset(const std::string& name, int classID, bool preload = true)
{
    SharedAssetDescription asset;
    asset.name = name;
    asset.classID = classID;
    asset.preload = preload;
    return asset;
}
} // namespace

// A small game with three scenes that need no files from outside. Entries refer to each other by
// index, so inserting an asset or a game object in the middle means adjusting the numbers behind
// it.
DataFolderDescription DefaultDataFolderDescription()
{
    DataFolderDescription description;

    SceneDescription first;
    first.scenePath = "mainData";
    first.buildScenePath = "Assets/Scenes/Main.scene";
    first.sharedAssetsPath = "sharedassets0.assets";
    first.levelManagers = DefaultLevelManagerClassIDs();
    first.sharedAssets = {MakeAsset("PlayerMaterial", ClassID::Material),
                          MakeAsset("SurvivorMaterial", ClassID::Material), MakeAsset("UnusedTexture0", ClassID::Texture2D),
                          MakeAsset("ReadmeText", ClassID::TextAsset)};
    // Parent 1 is Player and parent 3 is Survivor, both listed before their models. Material 0 is
    // PlayerMaterial and 1 is SurvivorMaterial in the asset list above.
    first.gameObjects = {
        MakeDescription("Main Camera", -1, {ClassID::Camera, ClassID::AudioListener}),
        MakeDescription("Player", -1, {ClassID::BoxCollider}),
        MakeDescription("PlayerModel", 1, {ClassID::MeshFilter, ClassID::MeshRenderer}, {0}),
        MakeDescription("Survivor", -1, {}),
        MakeDescription("SurvivorModel", 3, {ClassID::MeshFilter, ClassID::MeshRenderer}, {1}),
        MakeDescription("Sun", -1, {ClassID::Light}),
    };
    // Index 2 is PlayerModel. The position is local, so the model sits one unit above its parent.
    first.gameObjects[2].localPosition[1] = 1.0f;
    description.scenes.push_back(first);
    // 3 is the index of ReadmeText among the first scene's assets, which makes that text loadable
    // under the given resource path.
    description.resources = {{"texts/readme", 3}};

    for (int level = 1; level <= 2; ++level)
    {
        SceneDescription scene;
        // The file name lags one behind the other names: level 1 is written to "level0" but uses
        // "sharedassets1.assets" and "Level1.scene".
        scene.scenePath = BuildLevelFileName(level);
        scene.buildScenePath = Format("Assets/Scenes/Level%d.scene", level);
        scene.sharedAssetsPath = Format("sharedassets%d.assets", level);
        scene.levelManagers = DefaultLevelManagerClassIDs();
        scene.sharedAssets = {MakeAsset(Format("Level%dMaterial", level), ClassID::Material),
                              MakeAsset(Format("UnusedTexture%d", level), ClassID::Texture2D)};
        const std::string prefix = Format("Level%d", level);
        scene.gameObjects = {
            MakeDescription((prefix + "Root").c_str(), -1, {}),
            MakeDescription((prefix + "Crate").c_str(), 0, {ClassID::MeshFilter, ClassID::MeshRenderer, ClassID::BoxCollider}, {0}),
            MakeDescription((prefix + "Lamp").c_str(), -1, {ClassID::Light}),
        };
        description.scenes.push_back(scene);
    }
    return description;
}

// Makes a scene of any size from chains of objects. Each has a mesh renderer and, if there is a
// shared-assets file, the one generated material. A count of 0 or less gives a scene without game
// objects.
SceneDescription GeneratedScene(const std::string& scenePath, const std::string& sharedAssetsPath, int gameObjectCount,
                         int depth)
{
    SceneDescription scene;
    scene.scenePath = scenePath;
    scene.sharedAssetsPath = sharedAssetsPath;
    scene.levelManagers = DefaultLevelManagerClassIDs();
    if (!sharedAssetsPath.empty())
        scene.sharedAssets = {MakeAsset("GeneratedMaterial", ClassID::Material)};
    // Keeps the modulo below from dividing by zero. A depth of 1 makes every object a root.
    if (depth < 1)
        depth = 1;
    scene.gameObjects.reserve(size_t(gameObjectCount > 0 ? gameObjectCount : 0));
    for (int i = 0; i < gameObjectCount; ++i)
    {
        GameObjectDescription desc;
        desc.name = Format("Object%d", i);
        // With a depth of 3, objects 0, 1 and 2 get the parents -1, 0 and 1, and object 3 starts a
        // new chain. A parent is always the entry just before, as CheckScene demands.
        desc.parent = i % depth == 0 ? -1 : i - 1;
        desc.components = {ClassID::MeshFilter, ClassID::MeshRenderer};
        if (!sharedAssetsPath.empty())
            desc.materials = {0};
        // Rows of 100: object 250 gets x 50 and z 2. The position is local, so inside a chain
        // these offsets add up.
        desc.localPosition[0] = float(i % 100);
        desc.localPosition[2] = float(i / 100);
        scene.gameObjects.push_back(std::move(desc));
    }
    return scene;
}

namespace
{
// An empty list of fields does not count, so naming scripts alone does not make the write need a
// runtime.
bool GivesScriptFields(const DataFolderDescription& description)
{
    for (const SceneDescription& scene : description.scenes)
        for (const GameObjectDescription& desc : scene.gameObjects)
            for (const std::vector<ScriptFieldDescription>& fields : desc.scriptFields)
                if (!fields.empty())
                    return true;
    return false;
}
} // namespace

// The outcome is carried in `written`: once it is false the remaining steps are skipped, but the
// scopes still end in order and clean up.
bool WriteDataFolder(const std::string& folder, const DataFolderDescription& description)
{
    if (description.scenes.empty())
    {
        ErrorString("Data folder: the description has no first scene");
        return false;
    }
    if (!MakeFolder(folder) || !MakeFolder(folder + "/Resources"))
        return false;

    // Counts the scenes of the build only. With three scenes of which the second is outside the
    // build, the third must be written to "level0". Scenes outside the build may have other names.
    int buildIndex = 0;
    for (const SceneDescription& scene : description.scenes)
    {
        if (!scene.inBuild)
            continue;
        if (scene.scenePath != BuildLevelFileName(buildIndex))
        {
            ErrorString(Format("Data folder: build level %d is written to '%s', not to '%s'", buildIndex,
                               scene.scenePath.c_str(), BuildLevelFileName(buildIndex).c_str()));
            return false;
        }
        ++buildIndex;
    }

    // Script fields are stored through the scripting runtime, which starts
    // from the folder's own runtime files.
    const bool scriptFields = !description.scripts.empty() &&
                              (GivesScriptFields(description) || WriterScriptingScope::RuntimeRuns() ||
                               description.startScriptingRuntime);
    bool written = true;
    bool runtimeFilesWritten = false;
    // The runtime is started from the folder, so its files have to be there before the block
    // below. In the other case they are written at the very end, and the flag prevents doing it
    // twice.
    if (scriptFields && !description.scriptingRuntime.runtimeLibrary.empty())
    {
        written = WriteScriptingRuntimeFiles(folder, description.scriptingRuntime);
        runtimeFilesWritten = true;
    }
    if (written)
    {
        WriterClassScope scope;
        WriterScriptingScope scripting;
        // Destroyed before the scripting and class scopes end.
        MadeObjects made;
        ScriptObjects scripts;
        // Scripts are stored only while no engine runs (with the global
        // managers), so a running engine's MonoManager is never replaced.
        if (scriptFields && scope.IsStandalone())
        {
            // Manager() is null if Start failed before it made one. MakeScripts is then not
            // reached, because `written` is false.
            written = scripting.Start(folder, description);
            scripts.liveManager = scripting.Manager();
        }
        written = written && MakeScripts(description, scripts, made);
        // The scripts are stored only with the global managers of "mainData".
        const bool scriptsStored = description.globalManagers;
        // All scenes are checked before the first one is written, so a mistake in the last scene
        // does not leave a half-written set of new files.
        for (size_t i = 0; i < description.scenes.size() && written; ++i)
            written = CheckScene(description.scenes[i], !scope.IsStandalone(), i == 0 && description.globalManagers,
                                 scripts, scriptsStored);
        // The order matters: the scene at index 0 settles the scripts' path ids, which the others
        // store in their references.
        for (size_t i = 0; i < description.scenes.size() && written; ++i)
            written = WriteScene(folder, description, i, scripts);
    }
    // Runs after the block, when the classes and the runtime started for the scenes have been
    // taken down again.
    if (written && description.builtinResources)
        written = WriteBuiltinResourceFiles(folder);
    if (written && !runtimeFilesWritten && !description.scriptingRuntime.runtimeLibrary.empty())
        written = WriteScriptingRuntimeFiles(folder, description.scriptingRuntime);
    return written;
}

namespace
{
// Written beside the file, which is unlinked before the new one takes its
// name: a runtime library or assembly this process has mapped keeps its
// contents instead of being rewritten under it.
bool ReplaceFile(const std::string& bytes, const std::string& path)
{
    const std::string part = path + ".part";
    // The new content is complete on disk before the old file is touched. If this fails, the old
    // file is still there unchanged.
    if (!WriteBytesToFile(bytes.data(), int(bytes.size()), part))
        return false;
    if (FileExists(path))
        DeleteFileOrDirectory(path);
    return MoveFileOrFolder(part, path);
}

bool CopyFileInto(const std::string& source, const std::string& folder)
{
    std::string bytes;
    const size_t slash = source.rfind('/');
    // Keeps the last part of the path: "libs/Game.dll" becomes "Game.dll", and a name without a
    // slash is used whole.
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    if (!ReadStringFromFile(bytes, source) || !ReplaceFile(bytes, folder + "/" + name))
    {
        ErrorString("Data folder: cannot copy " + source + " into " + folder);
        return false;
    }
    return true;
}

bool LinkIfMissing(const std::string& target, const std::string& path)
{
    // Anything already present under that path is accepted, even if it leads somewhere else, so a
    // folder can be written again without an error. To change a link's target, the old one has to
    // be removed first.
    if (FileExists(path) || DirectoryExists(path) || CreateSymbolicLink(target, path))
        return true;
    ErrorString("Data folder: cannot link " + path + " to " + target);
    return false;
}
}

bool WriteScriptingRuntimeFiles(const std::string& folder, const ScriptingRuntimeFilesDescription& description)
{
    const std::string mono = folder + "/Mono";
    const std::string managed = folder + "/Managed";
    if (!MakeFolder(folder) || !MakeFolder(mono) || !MakeFolder(mono + "/etc") || !MakeFolder(managed))
        return false;
    std::string library;
    // The library is stored as "libmono.so" whatever its source is called, since the folder's
    // runtime is looked for by a fixed name.
    if (!ReadStringFromFile(library, description.runtimeLibrary) || !ReplaceFile(library, mono + "/libmono.so"))
    {
        ErrorString("Data folder: cannot copy the scripting runtime library " + description.runtimeLibrary);
        return false;
    }
    for (const std::string& assembly : description.managedAssemblies)
    {
        if (!CopyFileInto(assembly, managed))
            return false;
        // Debug symbols lie beside the assembly with ".mdb" added to the full name, as in
        // "Game.dll.mdb". They are optional: a missing file is no error, but one that exists and
        // cannot be copied is.
        const std::string symbols = assembly + ".mdb";
        if (FileExists(symbols) && !CopyFileInto(symbols, managed))
            return false;
    }
    // The class libraries and the configuration are linked and not copied, so the folder depends
    // on the system directories staying where they are.
    if (!LinkIfMissing(description.systemClassLibraries, managed + "/mono") ||
        !LinkIfMissing(description.systemConfiguration, mono + "/etc/mono"))
        return false;
    const std::string lib = folder + "/lib";
    for (const char* helper : {"libmono-native.so", "libMonoPosixHelper.so", "libmono-btls-shared.so"})
    {
        const std::string target = description.systemNativeHelpers + "/" + helper;
        // A helper that the system does not have is passed over. The "lib" folder is made only
        // once there is something to link into it.
        if (FileExists(target) && (!MakeFolder(lib) || !LinkIfMissing(target, lib + "/" + helper)))
            return false;
    }
    return true;
}
