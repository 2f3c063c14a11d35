/*
 * Turns the text of a game description into a DataFolderDescription, line by line. SplitWords cuts
 * a line into words, Reader::Statement picks a handler by the first word, and the handler adds to
 * the current scene, its last asset or its last game object, so the order of lines carries
 * meaning. Names that may be defined further down wait in pending lists with their line numbers
 * and become indices when the scene ends or in Finish. An empty string means success and other
 * text is the reason for refusal; reading stops at the first reason, which leaves the description
 * partly filled. The entry points near the end put the line number before the reason.
 */
#include "Tools/DataFolderWriter/GameDescription.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

// A word counts as a number when strtof uses it up entirely: "1.5" and "-2e3" pass, while "1.5x"
// stops at the x and fails. `value` is written on success alone, so a caller's default survives a
// bad word.
bool ParseFloat(const std::string& word, float& value)
{
    // strtof sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    char* end = nullptr;
    errno = 0;
    const float parsed = std::strtof(word.c_str(), &end);
    // The empty test comes first because strtof leaves `end` on the terminator of an empty word,
    // which would otherwise pass as a complete parse of 0; a quoted "" in the text produces such a
    // word. The isfinite test turns away "inf" and "nan", which strtof reads without an error.
    if (word.empty() || *end != '\0' || errno != 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// Both bounds are included, and `value` keeps its old content on failure. The base is fixed at
// ten, so "010" is 10 and "0x10" fails at the x.
bool ParseInt(const std::string& word, int low, int high, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    // The range is compared while the number is still a long, before it is narrowed. A word such
    // as 4294967297 is refused here instead of turning into 1 in the cast to int.
    if (word.empty() || *end != '\0' || errno != 0 || parsed < low || parsed > high)
        return false;
    value = int(parsed);
    return true;
}

// Reads `count` neighbouring words starting at `first` and fails on a missing word as well as on a
// bad one, so callers need no word count test of their own. Elements before the failure are
// already overwritten: for the words 1 2 x, out[0] and out[1] become 1 and 2 and out[2] keeps its
// value.
bool ParseFloats(const std::vector<std::string>& w, size_t first, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
        if (first + i >= w.size() || !ParseFloat(w[first + i], out[i]))
            return false;
    return true;
}

// Four channel values from 0 to 255, taken from four neighbouring words. A short line fails at the
// first absent word, with the channels before it already stored in `out`.
bool ParseBytes(const std::vector<std::string>& w, size_t first, unsigned char out[4])
{
    for (int c = 0; c < 4; ++c)
    {
        int value = 0;
        if (first + size_t(c) >= w.size() || !ParseInt(w[first + size_t(c)], 0, 255, value))
            return false;
        out[c] = static_cast<unsigned char>(value);
    }
    return true;
}

namespace
{
// Splits a line into words; quotes group words and are dropped. False when
// a quote is left open.
bool SplitWords(const std::string& line, std::vector<std::string>& words)
{
    // The caller hands in the same vector for every line, so the words of the line before have to
    // go first. A blank line or one with nothing but a comment leaves it empty, which the caller
    // takes as nothing to do.
    words.clear();
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        // The carriage return counts as a blank so that text with CRLF line ends works; otherwise
        // it would stick to the last word of each line and make keywords and numbers fail.
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        // A comment runs to the end of the line and may follow a word without a blank, since the
        // loop for plain words also stops at '#'. Between quotes the character is ordinary text.
        if (c == '#')
            break;
        std::string word;
        if (c == '"')
        {
            // There is no escape, so a quoted word cannot contain a quote. For `"ab" x` the
            // opening quote is at 0 and the closing one at 3: the word is the 2 characters from 1,
            // and scanning goes on at 4. An empty pair of quotes gives an empty word, which still
            // counts towards the number of words.
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        else
        {
            // Quotes have a meaning at the start of a word alone; in `a"b` the quote is kept as
            // part of the word.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                word += line[i++];
        }
        words.push_back(word);
    }
    return true;
}

// The class table's id for a class name; -1 when there is none.
int ClassIDOfName(const std::string& name)
{
    // The match is exact, including upper and lower case, and the table is walked from the start
    // on each call.
    for (int i = 0; i < GetClassTableSize(); ++i)
        if (name == GetClassTableEntry(i).className)
            return GetClassTableEntry(i).classID;
    return -1;
}

// A class of the table that objects can be made of, `base` or below it.
bool IsConcreteTableClassBelow(int classID, int base)
{
    // An unknown id gives no entry and is refused together with abstract classes. The abstract
    // test is made on the class itself and not on those above it, so `base` may be abstract.
    const ClassTableEntry* entry = FindClassTableEntry(classID);
    if (!entry || entry->isAbstract)
        return false;
    // Climbs from the class through its base classes until it meets `base` or an id that the table
    // does not have. The class itself is compared first, so a concrete class counts as being below
    // itself.
    for (; entry; entry = FindClassTableEntry(entry->baseClassID))
        if (entry->classID == base)
            return true;
    return false;
}

// The assemblies load from the data folder's "Managed" by file name.
bool IsPlainFileName(const std::string& name)
{
    // "." and ".." contain no slash, so they need tests of their own; both name folders, not
    // files.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string FileNameOf(const std::string& path)
{
    // A path without a slash is already a file name. For "libs/Game.dll" the slash is at 4 and the
    // result starts at 5, "Game.dll".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the statements in order. Each answers an empty string when it was
// used, else the reason it cannot be; the reason belongs to the statement's
// own line unless the reader names another in m_ProblemLine (a check made
// later, at the end of a scene or of the description, about an earlier
// statement).
class Reader
{
public:
    // Keeps a reference to the description and fills it in place, so the description must outlive
    // the reader. It is expected to hold no scenes yet: m_SceneLines starts empty and is indexed
    // with the same numbers as m_Out.scenes. `folder` is where relative file names in the text
    // start from.
    Reader(const std::string& folder, DataFolderDescription& description) : m_Folder(folder), m_Out(description) {}

    // The line the next statement is on; the line a problem is reported at.
    void SetLine(int line)
    {
        // Clearing the override matters: without it, a line that an earlier check had picked would
        // be reported for a problem of this statement.
        m_Line = line;
        m_ProblemLine = 0;
    }
    // Lines are counted from 1, which leaves 0 free to mean that no other line was named.
    int ProblemLine() const { return m_ProblemLine ? m_ProblemLine : m_Line; }

    // An empty answer: the statement was used.
    std::string Statement(const std::vector<std::string>& w)
    {
        // Branches are tried from the top and the first match wins, with the number of words being
        // part of the match. A known keyword with a count its branch does not take moves on down
        // the chain and, unless a later reader claims it, ends in the last else; that is why the
        // message there names both causes. `w` must hold at least one word, which ReadStatements
        // ensures by skipping empty lines.
        const std::string& keyword = w[0];
        const size_t n = w.size();
        if (keyword == "company" && n == 2)
            m_Out.companyName = w[1];
        else if (keyword == "product" && n == 2)
            m_Out.productName = w[1];
        else if (keyword == "screen" && n == 3)
        {
            // The numbers are parsed straight into the description. If the height is bad the width
            // has already changed, which does no harm because the whole read ends with the reason.
            if (!ParseInt(w[1], 1, 16384, m_Out.defaultScreenWidth) ||
                !ParseInt(w[2], 1, 16384, m_Out.defaultScreenHeight))
                return "the window size is two whole numbers from 1 to 16384";
        }
        else if (keyword == "vsync" && n == 2)
        {
            if (!ParseInt(w[1], 0, 4, m_Out.vSyncCount))
                return "the vertical syncs per frame are a whole number from 0 to 4";
        }
        else if (keyword == "gpuskinning" && n == 2)
        {
            // Both words are checked by name before the comparison below, since that comparison
            // alone would take a misspelt "on" as off.
            if (w[1] != "on" && w[1] != "off")
                return "GPU skinning is on or off";
            m_Out.gpuSkinning = w[1] == "on";
        }
        else if (keyword == "resolutiondialog" && n == 2)
        {
            if (!ParseInt(w[1], 0, 2, m_Out.displayResolutionDialog))
                return "the resolution dialog is 0 (never shown), 1 (shown) or 2 (shown while Shift, Control or Alt "
                       "is held)";
        }
        else if (keyword == "assembly" && n == 2)
            return Assembly(w[1]);
        else if (keyword == "script" && (n == 3 || n == 5))
            return Script(w);
        else if (keyword == "resource" && n == 3)
            return Resource(w[1], w[2]);
        else if (keyword == "scene" && n >= 2 && n <= 5)
            return Scene(w);
        else if (keyword == "asset" && n >= 3)
            return Asset(w);
        else if (keyword == "object" && n >= 2)
            return GameObject(w);
        else if ((keyword == "component" || keyword == "behaviour" || keyword == "material" || keyword == "mesh") &&
                 n == 2)
            return Part(w);
        else if (keyword == "field" && n >= 4)
            return Field(w);
        else if (keyword == "terrain" && n == 2)
            return TerrainLine(w[1]);
        else if (keyword == "light" && n >= 2)
            return LightLine(w);
        else if (keyword == "camera")
            return CameraLine(w);
        else if ((keyword == "ambient" && n == 5) || (keyword == "fog" && n >= 2) || (keyword == "skybox" && n == 2) ||
                 (keyword == "effects" && n >= 3))
            return RenderSettingsLine(w);
        else if ((keyword == "vertices" || keyword == "normals" || keyword == "uv" || keyword == "triangles") && n >= 2)
            return MeshList(w);
        else if ((keyword == "bindpose" || keyword == "bonepath" || keyword == "skin" || keyword == "blendshape" || keyword == "delta") && n >= 2)
            return MeshSkinLine(w);
        else if ((keyword == "skinned" || keyword == "bones" || keyword == "rootbone" || keyword == "blendweight") &&
                 n >= 2)
            return SkinnedRendererLine(w);
        else if ((keyword == "dependency" && n == 2) || (keyword == "float" && n == 3) ||
                 (keyword == "color" && n == 6) || (keyword == "texture" && n >= 2) ||
                 (keyword == "keywords" && n >= 2))
            return ShaderOrMaterialLine(w);
        else if (IsUIStatement(keyword))
            return ReadUIStatement(w, m_InObject ? &m_Out.scenes.back().gameObjects.back() : nullptr);
        else if (IsPhysicsStatement(keyword))
            return ReadPhysicsStatement(w, m_InObject ? &m_Out.scenes.back().gameObjects.back() : nullptr,
                                        m_Out.physics, m_Out.scenes.empty(),
                                        m_Out.scenes.empty() ? nullptr : &m_Out.scenes.back());
        else if (IsAudioStatement(keyword))
            return ReadAudioStatement(w, m_InObject ? &m_Out.scenes.back().gameObjects.back() : nullptr,
                                      m_Out.scenes.empty() ? m_NoScene : m_Out.scenes.back());
        else if (IsNetworkStatement(keyword))
            return ReadNetworkStatement(w, m_InObject ? &m_Out.scenes.back().gameObjects.back() : nullptr);
        else if (IsParticleStatement(keyword))
            return ReadParticleStatement(w, m_InObject ? &m_Out.scenes.back().gameObjects.back() : nullptr,
                                         m_Out.scenes.empty() ? nullptr : &m_Out.scenes.back());
        else if (IsNavigationStatement(keyword))
            return ReadNavigationStatement(w, m_InObject ? &m_Out.scenes.back().gameObjects.back() : nullptr);
        else if (IsPhysics2DStatement(keyword))
            return ReadPhysics2DStatement(w, m_InObject ? &m_Out.scenes.back().gameObjects.back() : nullptr);
        else if (IsTextStatement(keyword))
        {
            // This reader gets the scene and not a pointer to the game object, so the test that
            // there is an object is made here. It also guarantees a scene, because m_InObject
            // becomes true only after an object was added to one.
            if (!m_InObject)
                return "'" + keyword + "' belongs to a game object";
            return ReadTextStatement(w, m_Out.scenes.back());
        }
        else if (IsEffectsStatement(keyword))
            return ReadEffectsStatement(w, m_Out.scenes.empty() ? m_NoScene : m_Out.scenes.back(), m_OpenClass,
                                        m_InObject);
        else if (IsOcclusionStatement(keyword))
        {
            // Calling back() on an empty vector is undefined, so the scene must be known to exist
            // before it is passed on. Other readers that take a scene by reference get m_NoScene
            // in that case.
            if (m_Out.scenes.empty())
                return "'occlusion' belongs to a scene";
            return ReadOcclusionStatement(w, m_Out.scenes.back(), m_InObject, m_Folder, m_Line);
        }
        else if (IsAnimatorStatement(keyword))
            return ReadAnimatorStatement(w, m_InObject ? &m_Out.scenes.back().gameObjects.back() : nullptr,
                                         m_Out.scenes.empty() ? m_NoScene : m_Out.scenes.back());
        else if (IsLegacyAnimationStatement(keyword))
            return ReadLegacyAnimationStatement(w, m_InObject ? &m_Out.scenes.back().gameObjects.back() : nullptr,
                                                m_Out.scenes.empty() ? m_NoScene : m_Out.scenes.back());
        else if (IsAnimationStatement(keyword))
            return ReadAnimationStatement(w, m_Out.scenes.empty() ? m_NoScene : m_Out.scenes.back(), m_OpenClass);
        else if (IsControllerStatement(keyword))
            return ReadControllerStatement(w, m_Out.scenes.empty() ? m_NoScene : m_Out.scenes.back(), m_OpenClass);
        else if (IsAvatarStatement(keyword))
            return ReadAvatarStatement(w, m_Out.scenes.empty() ? m_NoScene : m_Out.scenes.back(), m_OpenClass);
        else if (IsSpriteStatement(keyword))
            return ReadSpriteStatement(w, m_Out.scenes.empty() ? m_NoScene : m_Out.scenes.back(), m_OpenClass,
                                       m_InObject);
        else if ((keyword == "kernel" && (n == 2 || n == 4)) || (keyword == "bind" && n == 4) ||
                 (keyword == "sampler" && n == 3) || (keyword == "cbuffer" && n == 3) || (keyword == "param" && n >= 4))
            return ComputeLine(w);
        else
            return "unknown statement '" + keyword + "' or wrong number of words";
        // Reached by the branches that stored their values themselves; those that hand the line to
        // a reader have returned its answer already.
        return std::string();
    }

    // After the last line: the names that statements anywhere may give (the
    // scripts of behaviours and their assemblies, the assets of resources).
    std::string Finish()
    {
        // The last scene has no following 'scene' line to end it, so the checks that Scene makes
        // on the scene before are repeated here. The mesh is closed first, while the line it began
        // on is still known.
        if (const std::string mesh = CloseMesh(); !mesh.empty())
            return mesh;
        // Has to come before the checks below, because ResolveAssetReferences takes the last scene
        // without asking whether there is one. No problem line is set, so the message goes to the
        // last statement read.
        if (m_Out.scenes.empty())
            return "the game has no scene: the first level is 'scene mainData'";
        const std::string references = ResolveObjectReferences();
        if (!references.empty())
            return references;
        if (const std::string filters = CheckMeshFilters(); !filters.empty())
            return filters;
        if (const std::string bones = ResolveSkinnedBones(); !bones.empty())
            return bones;
        if (const std::string assets = ResolveAssetReferences(); !assets.empty())
            return assets;
        for (const MonoScriptDescription& script : m_Out.scripts)
        {
            // Checked at the end so that an 'assembly' line may stand after the scripts that use
            // it. The engine's own assembly needs no such line, and Assembly refuses one for it.
            if (script.assemblyName != kEngineAssembly && !m_AssemblyLines.count(script.assemblyName))
            {
                m_ProblemLine = script.line;
                return "the script's assembly '" + script.assemblyName + "' is named by no 'assembly' statement";
            }
        }
        for (const NamedBehaviour& behaviour : m_Behaviours)
        {
            std::vector<int> lines;
            for (const MonoScriptDescription& script : m_Out.scripts)
                if (behaviour.script == FullName(script) || behaviour.script == script.className)
                    lines.push_back(script.line);
            // Set ahead of the tests because both refusals are about the behaviour's line, not the
            // last line of the text. The reset at the end of the method undoes it when nothing was
            // wrong.
            m_ProblemLine = behaviour.line;
            if (lines.empty())
                return "the behaviour's script '" + behaviour.script + "' is described by no 'script' statement";
            if (lines.size() > 1)
                return Format("the behaviour's script '%s' could be the one on line %d or on line %d; give its "
                              "namespace",
                              behaviour.script.c_str(), lines[0], lines[1]);
        }
        for (const PendingResource& resource : m_Resources)
        {
            // Resources are looked up among the assets of the first scene, whichever scene they
            // were written under. What gets stored is the index in that scene's asset list, which
            // stays valid because assets are appended and not moved.
            const int asset = FindAsset(m_Out.scenes[0], resource.asset);
            if (asset < 0)
            {
                m_ProblemLine = resource.line;
                return "the resource '" + resource.path + "' names '" + resource.asset +
                       "', no asset of the first scene";
            }
            m_Out.resources.push_back({resource.path, asset});
        }
        // The loops above leave the line of the last thing they checked. Clearing it makes
        // ProblemLine fall back to the last statement's line again.
        m_ProblemLine = 0;
        return std::string();
    }

private:
    // The last dot separates the namespace from the class: "Game.UI.Menu" gives the class Menu in
    // the namespace Game.UI, and "Menu" has no namespace. Whether the assembly is named anywhere
    // is left to Finish.
    std::string Script(const std::vector<std::string>& w)
    {
        MonoScriptDescription script;
        const size_t dot = w[1].rfind('.');
        script.className = dot == std::string::npos ? w[1] : w[1].substr(dot + 1);
        script.nameSpace = dot == std::string::npos ? std::string() : w[1].substr(0, dot);
        script.assemblyName = w[2];
        // With five words the fourth must be "order". The execution order is parsed inside the
        // same condition, so with three words it keeps the default of the description.
        if (w.size() == 5 && (w[3] != "order" || !ParseInt(w[4], -100000, 100000, script.executionOrder)))
            return "a script's execution order is 'order N'";
        // A name that ends in a dot, such as "Game.", leaves nothing after the last dot.
        if (script.className.empty())
            return "a script needs a class name";
        if (!IsPlainFileName(script.assemblyName))
            return "a script's assembly is a file name of the \"Managed\" folder, without folders";
        // Two scripts may share a class name if their namespaces differ. The assembly does not
        // count: the same full name in two assemblies is refused, since a behaviour could not tell
        // them apart.
        for (const MonoScriptDescription& other : m_Out.scripts)
            if (FullName(other) == FullName(script))
                return Format("the script '%s' is already described on line %d", FullName(script).c_str(),
                              other.line);
        script.line = m_Line;
        m_Out.scripts.push_back(script);
        return std::string();
    }

    // Records an assembly of the game's own. Its name goes both into m_AssemblyLines, where Finish
    // and the duplicate test find it, and into the description's list, which keeps the order of
    // the text.
    std::string Assembly(const std::string& name)
    {
        if (!IsPlainFileName(name))
            return "an assembly is a file name of the \"Managed\" folder, without folders";
        if (name == kEngineAssembly)
            return std::string("the engine's assembly '") + kEngineAssembly + "' is always loaded; name only the game's";
        if (const auto earlier = m_AssemblyLines.find(name); earlier != m_AssemblyLines.end())
            return Format("the assembly '%s' is already named on line %d", name.c_str(), earlier->second);
        // With the scripting runtime's files given, the folder gets exactly
        // those assemblies.
        const ScriptingRuntimeFilesDescription& files = m_Out.scriptingRuntime;
        // This works only if the caller has put the runtime files into the description before
        // reading starts. With an empty runtime library there is nothing to compare with, and any
        // plain file name is accepted.
        if (!files.runtimeLibrary.empty())
        {
            std::string given;
            bool found = false;
            for (const std::string& path : files.managedAssemblies)
            {
                // The files are given as paths and the statement as a bare name, so the comparison
                // uses the last part of the path. The loop does not stop at a match because
                // `given` also collects the names for the message, as in "KavioEngine.dll,
                // Game.dll".
                found = found || FileNameOf(path) == name;
                given += (given.empty() ? "" : ", ") + FileNameOf(path);
            }
            if (!found)
                return "the assembly '" + name + "' is not among the managed assemblies given (" + given + ")";
        }
        m_AssemblyLines[name] = m_Line;
        m_Out.scriptAssemblyNames.push_back(name);
        return std::string();
    }

    std::string Resource(const std::string& path, const std::string& asset)
    {
        // A path must be unique because it is what the resource is found by; the same asset may be
        // given under several paths. The asset name is not looked up here, as the first scene may
        // not have been read yet.
        for (const PendingResource& other : m_Resources)
            if (other.path == path)
                return Format("the resource '%s' is already given on line %d", path.c_str(), other.line);
        m_Resources.push_back({path, asset, m_Line});
        return std::string();
    }

    // Starting a scene also ends the one before it, and that part must run first. The checks work
    // on m_Out.scenes.back() and m_ObjectLines, which still belong to the old scene until the new
    // one is appended and the lists are cleared further down.
    std::string Scene(const std::vector<std::string>& w)
    {
        SceneDescription scene;
        if (const std::string mesh = CloseMesh(); !mesh.empty())
            return mesh;
        const std::string references = ResolveObjectReferences();
        if (!references.empty())
            return references;
        if (const std::string filters = CheckMeshFilters(); !filters.empty())
            return filters;
        if (const std::string bones = ResolveSkinnedBones(); !bones.empty())
            return bones;
        // Unlike the other checks, this one takes the last scene even when nothing is pending, so
        // it must be skipped ahead of the first scene.
        if (!m_Out.scenes.empty())
            if (const std::string assets = ResolveAssetReferences(); !assets.empty())
                return assets;
        m_OpenClass = -1;
        scene.scenePath = w[1];
        scene.levelManagers = DefaultLevelManagerClassIDs();
        // The build path is optional, so the third word is taken as one unless it is "shared". In
        // `scene level2 shared sharedassets3.assets` i stays at 2 and the path is empty; with a
        // path in between, i moves to 3 and "shared" is expected there.
        size_t i = 2;
        if (i < w.size() && w[i] != "shared")
            scene.buildScenePath = w[i++];
        if (i < w.size())
        {
            // i + 2 must be exactly the number of words: "shared" needs one file name and nothing
            // may follow it.
            if (w[i] != "shared" || i + 2 != w.size())
                return "a scene's shared-assets file is given as 'shared FILE'";
            scene.sharedAssetsPath = w[i + 1];
        }
        // The level is the number of scenes read so far, so scenes have to be written in build
        // order. The first must be called mainData; the fourth is level 3, stored as "level2" with
        // "sharedassets3.assets", so the two numbers differ by one.
        const int level = int(m_Out.scenes.size());
        if (scene.scenePath != BuildLevelFileName(level))
            return "scene " + std::to_string(level) + " of the build is stored as '" + BuildLevelFileName(level) + "'";
        // The player reads a level's shared-assets file by the level's number.
        if (!scene.sharedAssetsPath.empty() && scene.sharedAssetsPath != Format("sharedassets%d.assets", level))
            return Format("the shared-assets file of scene %d is 'sharedassets%d.assets'", level, level);
        // Scenes without a build path are left out of the comparison, so any number of them may
        // omit it. m_SceneLines has one entry per scene in the same order, which gives the line
        // for the message.
        if (!scene.buildScenePath.empty())
            for (size_t other = 0; other < m_Out.scenes.size(); ++other)
                if (m_Out.scenes[other].buildScenePath == scene.buildScenePath)
                    return Format("the build path '%s' is already scene %d's, on line %d",
                                  scene.buildScenePath.c_str(), int(other), m_SceneLines[other]);
        // From here on back() is the new scene. The line lists for objects and assets start over
        // with it, so names need to be unique within a scene and may be used again in the next.
        // Clearing m_InObject stops component lines from reaching for a game object that the new
        // scene does not have.
        m_Out.scenes.push_back(scene);
        m_SceneLines.push_back(m_Line);
        m_ObjectLines.clear();
        m_AssetLines.clear();
        m_InObject = false;
        return std::string();
    }

    // Builds the asset in a local variable and appends it after the options have passed, so during
    // the option loop scene.sharedAssets.size() is the index it will get. Appending it makes it
    // the asset that following lines, such as mesh lists, material properties or kernels, add to.
    std::string Asset(const std::vector<std::string>& w)
    {
        // Must run before anything is appended, because CloseMesh finds the mesh by taking the
        // scene's last asset.
        if (const std::string mesh = CloseMesh(); !mesh.empty())
            return mesh;
        if (m_Out.scenes.empty())
            return "an asset belongs to a scene";
        SceneDescription& scene = m_Out.scenes.back();
        if (scene.sharedAssetsPath.empty())
            return "the scene has no shared-assets file ('shared FILE')";
        SharedAssetDescription asset;
        asset.classID = ClassIDOfName(w[1]);
        if (asset.classID < 0)
            return "no class is named '" + w[1] + "'";
        // The table also holds classes that cannot stand alone as assets, components for example,
        // and abstract ones; both are refused here.
        if (!IsConcreteTableClassBelow(asset.classID, ClassID::NamedObject))
            return "'" + w[1] + "' is no asset class (a named object that is not abstract)";
        asset.name = w[2];
        std::string movieSoundName;
        bool textureColorGiven = false;
        std::string problem;
        if (const auto earlier = m_AssetLines.find(asset.name); earlier != m_AssetLines.end())
            return Format("the scene already has an asset named '%s', on line %d", asset.name.c_str(),
                          earlier->second);
        // Options tied to a class stand before general ones with the same word. "size" on
        // TerrainData takes three numbers and on others a width and a height; "file" on Texture2D
        // reads an image and on others fills the text. Moving a general branch up would take those
        // words away from the class. An option with too few words after it may fail the count in
        // its condition and end up as an unknown option.
        for (size_t i = 3; i < w.size(); ++i)
        {
            if (w[i] == "nopreload")
                asset.preload = false;
            else if (asset.classID == ClassID::Mesh && (w[i] == "cube" || w[i] == "quad" || w[i] == "sphere"))
            {
                if (!asset.mesh.shape.empty())
                    return "a mesh has one shape";
                asset.mesh.shape = w[i];
            }
            else if (asset.classID == ClassID::TerrainData && w[i] == "resolution" && i + 1 < w.size())
            {
                if (!ParseInt(w[++i], 33, 4097, asset.terrain.resolution))
                    return "a terrain's resolution is a whole number from 33 to 4097";
            }
            else if (asset.classID == ClassID::TerrainData && w[i] == "size")
            {
                if (!ParseFloats(w, i + 1, 3, asset.terrain.size) || asset.terrain.size[0] <= 0.0f ||
                    asset.terrain.size[2] <= 0.0f)
                    return "a terrain's size is 'size X HEIGHT Z', X and Z above 0";
                // Skips the values just read, and the loop's own ++i then moves to the next
                // option. With "size" at 3 the numbers are at 4 to 6, i becomes 6 and the next
                // round starts at 7.
                i += 3;
            }
            else if (asset.classID == ClassID::TerrainData && w[i] == "heights")
            {
                // Parsed into a local array first because the three numbers go to separate fields
                // and ParseFloats needs them side by side.
                float formula[3];
                if (!ParseFloats(w, i + 1, 3, formula))
                    return "a terrain's heights are 'heights BASE SLOPEX SLOPEZ' (normalized, over 0 to 1 across)";
                asset.terrain.base = formula[0];
                asset.terrain.slopeX = formula[1];
                asset.terrain.slopeZ = formula[2];
                i += 3;
            }
            else if (asset.classID == ClassID::TerrainData && w[i] == "splat" && i + 3 < w.size())
            {
                WrittenTerrainSplat splat;
                splat.texture = w[i + 1];
                if (!ParseFloats(w, i + 2, 2, splat.tileSize) || splat.tileSize[0] <= 0.0f || splat.tileSize[1] <= 0.0f)
                    return "a terrain's splat is 'splat TEXTURE TILEX TILEZ', the tile sizes above 0";
                asset.terrain.splats.push_back(splat);
                i += 3;
            }
            else if (asset.classID == ClassID::TerrainData && w[i] == "details")
            {
                int values[2];
                if (i + 2 >= w.size() || !ParseInt(w[i + 1], 1, 4048, values[0]) ||
                    !ParseInt(w[i + 2], 8, 1000, values[1]))
                    return "a terrain's details are 'details RESOLUTION PERPATCH', a resolution from 1 and 8 to 1000 "
                           "texels a patch";
                asset.terrain.detailResolution = values[0];
                asset.terrain.detailPerPatch = values[1];
                i += 2;
            }
            else if (asset.classID == ClassID::TerrainData && w[i] == "wave")
            {
                if (!ParseFloats(w, i + 1, 1, &asset.terrain.wavingGrassAmount))
                    return "a terrain's grass waving is 'wave AMOUNT'";
                i += 1;
            }
            else if (asset.classID == ClassID::TerrainData && w[i] == "grass" && i + 6 < w.size())
            {
                WrittenTerrainGrass grass;
                grass.texture = w[i + 1];
                float size[2];
                if (!ParseFloats(w, i + 2, 2, size) || size[0] <= 0.0f || size[1] <= 0.0f ||
                    !ParseInt(w[i + 4], 0, 255, grass.color[0]) || !ParseInt(w[i + 5], 0, 255, grass.color[1]) ||
                    !ParseInt(w[i + 6], 0, 255, grass.color[2]))
                    return "a terrain's grass is 'grass TEXTURE WIDTH HEIGHT R G B', the sizes above 0";
                grass.width = size[0];
                grass.height = size[1];
                asset.terrain.grass.push_back(grass);
                i += 6;
            }
            else if (asset.classID == ClassID::TerrainData && w[i] == "texel")
            {
                // Cells belong to the grass named last, so a 'grass' option must come before them,
                // and a second 'grass' directs later cells to itself. The upper limit of 4047 fits
                // the largest detail resolution of 4048, counted from 0.
                int texel[3];
                if (asset.terrain.grass.empty() || i + 3 >= w.size() || !ParseInt(w[i + 1], 0, 4047, texel[0]) ||
                    !ParseInt(w[i + 2], 0, 4047, texel[1]) || !ParseInt(w[i + 3], 0, 255, texel[2]))
                    return "a terrain's texel is 'texel X Z COUNT' after its 'grass', the count from 0 to 255";
                // Cells are kept as one flat list, three numbers each: x, z and count. After
                // 'texel 4 7 2 texel 5 7 3' it holds 4 7 2 5 7 3, so its length must stay a
                // multiple of three.
                asset.terrain.grass.back().texels.insert(asset.terrain.grass.back().texels.end(), texel, texel + 3);
                i += 3;
            }
            else if (asset.classID == ClassID::Mesh && w[i] == "compression" && i + 1 < w.size())
            {
                if (!ParseInt(w[++i], 0, 3, asset.mesh.compression))
                    return "a mesh's compression is a whole number from 0 (none) to 3 (high)";
            }
            else if (asset.classID == ClassID::Mesh && w[i] == "unreadable")
                asset.mesh.readable = false;
            else if (asset.classID == ClassID::Shader && w[i] == "baked")
                asset.shader.baked = true;
            else if (asset.classID == ClassID::Material && w[i] == "shader" && i + 1 < w.size())
                m_PendingAssets.push_back({scene.sharedAssets.size(), PendingAsset::kMaterialShader, 0, w[++i], m_Line});
            else if (asset.classID == ClassID::Material && w[i] == "builtin" && i + 1 < w.size())
            {
                // Checked at once, since the table of built-in shaders does not depend on the
                // text. A shader that is an asset of the scene has to wait, because it may be
                // written below the material.
                asset.material.builtinShader = w[++i];
                if (!IsBuiltinShaderName(asset.material.builtinShader))
                    return "no built-in shader is named '" + asset.material.builtinShader +
                           "'; the built-in shaders are " + BuiltinShaderNames();
            }
            else if (asset.classID == ClassID::Material && w[i] == "queue" && i + 1 < w.size())
            {
                if (!ParseInt(w[++i], 0, 5000, asset.material.customRenderQueue))
                    return "a material's queue is a whole number from 0 to 5000";
            }
            else if (asset.classID == ClassID::ProceduralMaterial && w[i] == "archive" && i + 1 < w.size())
                asset.procedural.archive = w[++i];
            else if (asset.classID == ClassID::ProceduralMaterial && w[i] == "behaviour" && i + 1 < w.size())
            {
                if (!ParseInt(w[++i], 0, 5, asset.procedural.loadingBehavior))
                    return "a procedural material's behaviour is a whole number from 0 to 5";
            }
            else if (asset.classID == ClassID::ProceduralMaterial && w[i] == "outputs" && i + 1 < w.size())
            {
                if (!ParseInt(w[++i], 0, 3, asset.procedural.format))
                    return "a procedural material's outputs are a format from 0 (compressed) to 3";
            }
            else if (asset.classID == ClassID::ProceduralMaterial && w[i] == "readable")
                asset.procedural.readable = true;
            else if (asset.classID == ClassID::AnimationClip && ReadAnimationClipOption(w, i, asset.animationClip, problem))
            {
                // The option reader answers true for a word it knows, even when the values after
                // it are bad. `problem` tells the two apart; without this test a bad value would
                // pass unnoticed.
                if (!problem.empty())
                    return problem;
            }
            else if (w[i] == "text" && i + 1 < w.size())
                asset.text = w[++i];
            else if (asset.classID == ClassID::Texture2D && w[i] == "file" && i + 1 < w.size())
            {
                asset.imageFile = w[++i];
                // A path that starts with a slash is used as it is, others start from the folder
                // of the description. Indexing an empty std::string at 0 gives a null character,
                // so an empty name takes the second way and fails when it is read.
                const std::string path = asset.imageFile[0] == '/' ? asset.imageFile : m_Folder + "/" + asset.imageFile;
                if (!ReadStringFromFile(asset.imageBytes, path))
                    return "the image '" + asset.imageFile + "' cannot be read: there is no such file, or it " +
                           "cannot be opened";
                // A negative colour space means that none was chosen. Setting it only then lets
                // 'linear' stand before or after 'file' with the same result, 0.
                if (asset.textureColorSpace < 0)
                    asset.textureColorSpace = 1;
            }
            else if (IsConcreteTableClassBelow(asset.classID, ClassID::Texture) && w[i] == "wrap" && i + 1 < w.size())
            {
                const std::string& mode = w[++i];
                // An unknown word is mapped to -1 so that a single test below can refuse it; -1
                // does not get past this branch as a wrap mode.
                asset.textureWrap = mode == "repeat" ? 0 : mode == "clamp" ? 1 : -1;
                if (asset.textureWrap < 0)
                    return "a texture's wrap mode is 'wrap repeat' or 'wrap clamp'";
            }
            else if (IsConcreteTableClassBelow(asset.classID, ClassID::Texture) && w[i] == "filter" &&
                     i + 1 < w.size())
            {
                const std::string& mode = w[++i];
                asset.textureFilter = mode == "point" ? 0 : mode == "bilinear" ? 1 : mode == "trilinear" ? 2 : -1;
                if (asset.textureFilter < 0)
                    return "a texture's filter is 'filter point', 'filter bilinear' or 'filter trilinear'";
            }
            else if (IsConcreteTableClassBelow(asset.classID, ClassID::Texture) && w[i] == "linear")
                asset.textureColorSpace = 0;
            else if (asset.classID == ClassID::MovieTexture && w[i] == "sound" && i + 1 < w.size())
                movieSoundName = w[++i];
            else if (w[i] == "file" && i + 1 < w.size())
            {
                // ++i happens in the first operand, so the later uses of i on this line already
                // mean the path and not the word "file". The contents go into asset.text, the same
                // field that the 'text' option fills.
                const std::string path = w[++i].size() && w[i][0] == '/' ? w[i] : m_Folder + "/" + w[i];
                if (!ReadStringFromFile(asset.text, path))
                    return "the asset's file '" + path + "' cannot be read";
                // The path is kept as proof that the contents came from a file. The audio and
                // movie checks after the loop test it, so 'text' is no substitute there.
                asset.filePath = path;
            }
            else if (w[i] == "size" && i + 2 < w.size())
            {
                if (!ParseInt(w[i + 1], 1, 10000, asset.textureWidth) ||
                    !ParseInt(w[i + 2], 1, 10000, asset.textureHeight))
                    return "a texture's size is 'size WIDTH HEIGHT', each 1 to 10000";
                i += 2;
            }
            else if (w[i] == "format" && i + 1 < w.size())
            {
                if (!ParseInt(w[++i], 1, 100, asset.textureFormat))
                    return "a texture's format is a format number";
                // The flag tells a format that was asked for from a default that happens to be the
                // same number.
                asset.textureFormatGiven = true;
            }
            else if (w[i] == "mipmaps")
                asset.textureMipMaps = true;
            else if (w[i] == "ramp")
                asset.textureRamp = true;
            else if (w[i] == "color" && i + 4 < w.size())
            {
                // Remembered separately because any colour is a valid value, so the stored
                // channels cannot show whether the line gave one. The check against image files
                // needs to know.
                textureColorGiven = true;
                for (int c = 0; c < 4; ++c)
                {
                    int value = 0;
                    if (!ParseInt(w[i + 1 + size_t(c)], 0, 255, value))
                        return "a texture's colour is 'color R G B A', each 0 to 255";
                    asset.textureColor[c] = static_cast<unsigned char>(value);
                }
                i += 4;
            }
            else
                return "unknown asset option '" + w[i] + "'";
        }
        // An entry for this asset's future index can only come from this line, because earlier
        // assets have smaller indices and the list is emptied when a scene ends. So a last entry
        // with that index means that 'shader' was given next to 'builtin'.
        if (asset.classID == ClassID::Material && !asset.material.builtinShader.empty() &&
            !m_PendingAssets.empty() && m_PendingAssets.back().asset == scene.sharedAssets.size() &&
            m_PendingAssets.back().kind == PendingAsset::kMaterialShader)
            return "a material has one shader: 'shader ASSET' or 'builtin NAME'";
        if (!asset.imageFile.empty() && (asset.textureWidth || asset.textureRamp || textureColorGiven))
            return "a texture read from an image file takes its size and texels from the image: it has no 'size', "
                   "'color' or 'ramp'";
        if (asset.classID == ClassID::AudioClip && asset.filePath.empty())
            return "an audio clip is 'asset AudioClip NAME file PATH'";
        if (asset.classID == ClassID::MovieTexture && asset.filePath.empty())
            return "a movie texture is 'asset MovieTexture NAME file PATH [sound CLIP]'";
        if (asset.classID == ClassID::ProceduralMaterial && asset.procedural.archive.empty())
            return "a procedural material names its archive: 'archive ASSET'";
        m_AssetLines[asset.name] = m_Line;
        asset.line = m_Line;
        // Any other class sets this to 0, and list lines are then refused. While it is not 0, the
        // last asset of the scene is the mesh it stands for.
        m_MeshLine = asset.classID == ClassID::Mesh ? m_Line : 0;
        m_OpenClass = asset.classID;
        // A new asset has no constant buffer yet, so a 'param' line must not slip through on the
        // strength of the one before.
        m_ConstantBufferOpen = false;
        // The movie has not been appended yet, so the current size is its own index and one more
        // is the index of the sound, which is appended right after it. With 4 assets so far the
        // movie becomes 4 and the sound 5. Nothing may be placed between the two.
        if (!movieSoundName.empty())
            asset.movieSound = int(scene.sharedAssets.size()) + 1;
        scene.sharedAssets.push_back(asset);
        // A scene's terrains draw with the engine's terrain shaders: they
        // come with the first terrain data, registered under their names.
        if (asset.classID == ClassID::TerrainData)
            for (const char* file : {"TerrainEngine-FirstPass", "TerrainEngine-AddPass", "Normal-Diffuse",
                                     "TerrainEngine-Details-BillboardWavingDoublePass",
                                     "TerrainEngine-Details-Vertexlit", "TerrainEngine-Details-WavingDoublePass",
                                     "TerrainEngine-BillboardTree"})
            {
                // Skipping names that are already there keeps a second terrain from adding the
                // shaders again and lets the text bring its own asset under such a name if it
                // stands above the terrain. Below the terrain, the same name is refused as a
                // duplicate with the terrain's line.
                if (m_AssetLines.count(file))
                    continue;
                SharedAssetDescription shader;
                shader.classID = int(ClassID::Shader);
                shader.name = file;
                // The source text comes from the engine's built-in shaders, looked up under the
                // file name with ".shader" added; the asset itself keeps the name without the
                // ending.
                shader.text = GetBuiltinShaderText(std::string(file) + ".shader");
                shader.line = m_Line;
                m_AssetLines[shader.name] = m_Line;
                scene.sharedAssets.push_back(shader);
            }
        if (!movieSoundName.empty())
        {
            // The clip the movie's sound plays through: sources name it.
            SharedAssetDescription sound;
            sound.classID = int(ClassID::AudioClip);
            sound.name = movieSoundName;
            sound.movieFedClip = true;
            sound.line = m_Line;
            m_AssetLines[sound.name] = m_Line;
            scene.sharedAssets.push_back(sound);
        }
        return std::string();
    }

    // dependency ASSET (after a Shader asset); float NAME X, color NAME R G B
    // A, texture NAME [ASSET] [scale U V] [offset X Y], keywords WORD ...
    // (after a Material asset). Asset names are resolved when the scene ends.
    std::string ShaderOrMaterialLine(const std::vector<std::string>& w)
    {
        // 'dependency' is the one keyword here that goes with a shader. With m_OpenClass being
        // Shader or Material, the last asset of the scene is the one that opened it, so back()
        // below is the right target.
        const bool shaderLine = w[0] == "dependency";
        if (m_OpenClass != (shaderLine ? int(ClassID::Shader) : int(ClassID::Material)))
            return "'" + w[0] + "' belongs to a " + (shaderLine ? "Shader" : "Material") + " asset";
        SceneDescription& scene = m_Out.scenes.back();
        const size_t index = scene.sharedAssets.size() - 1;
        MaterialAssetDescription& material = scene.sharedAssets.back().material;
        if (shaderLine)
        {
            m_PendingAssets.push_back({index, PendingAsset::kDependency, 0, w[1], m_Line});
            return std::string();
        }
        if (w[0] == "keywords")
        {
            // Keywords are appended, so several 'keywords' lines of one material add up.
            material.keywords.insert(material.keywords.end(), w.begin() + 1, w.end());
            return std::string();
        }
        MaterialPropertyDescription property;
        property.name = w[1];
        if (w[0] == "float")
        {
            // The kind is not set for a float, which relies on float being the default kind of a
            // new property.
            if (!ParseFloat(w[2], property.values[0]))
                return "a material's float is 'float NAME X'";
        }
        else if (w[0] == "color")
        {
            property.kind = MaterialPropertyDescription::kColor;
            for (int c = 0; c < 4; ++c)
                if (!ParseFloat(w[2 + size_t(c)], property.values[c]))
                    return "a material's colour is 'color NAME R G B A', each a number";
        }
        else
        {
            property.kind = MaterialPropertyDescription::kTexture;
            size_t i = 2;
            // The asset name is optional, and the words "scale" and "offset" are taken as options,
            // so an asset with one of those names cannot be used here. The slot is the number of
            // properties so far, the index this one gets when it is appended at the end.
            if (i < w.size() && w[i] != "scale" && w[i] != "offset")
                m_PendingAssets.push_back({index, PendingAsset::kTexture, material.properties.size(), w[i++], m_Line});
            // Moves in steps of three words. In 'texture _MainTex Rock scale 2 2' the asset name
            // moves i from 2 to 3, the pair is read from 4 and 5, and i becomes 6, the end. Either
            // option may be left out, and the two may come in any order.
            for (; i < w.size(); i += 3)
            {
                float* pair = w[i] == "scale" ? property.scale : w[i] == "offset" ? property.offset : nullptr;
                if (!pair || i + 2 >= w.size() || !ParseFloat(w[i + 1], pair[0]) || !ParseFloat(w[i + 2], pair[1]))
                    return "a texture property is 'texture NAME [ASSET] [scale U V] [offset X Y]'";
            }
        }
        material.properties.push_back(property);
        return std::string();
    }

    // kernel NAME [code WORDS], bind cbuffer|texture|input|output NAME POINT
    // and sampler N POINT (of the kernel above), cbuffer NAME SIZE, param
    // NAME float|int|bool OFFSET [rows R] [columns C] [array N] (of the
    // constant buffer above); after a ComputeShader asset.
    std::string ComputeLine(const std::vector<std::string>& w)
    {
        if (m_OpenClass != int(ClassID::ComputeShader))
            return "'" + w[0] + "' belongs to a ComputeShader asset";
        ComputeShaderAssetDescription& compute = m_Out.scenes.back().sharedAssets.back().compute;
        if (w[0] == "kernel")
        {
            // The code is a single word to the splitter, so code that contains blanks has to be
            // quoted.
            if (w.size() == 4 && w[2] != "code")
                return "a kernel is 'kernel NAME [code WORDS]'";
            // The list of bindings starts empty and is filled by the 'bind' and 'sampler' lines
            // that follow, up to the next kernel.
            compute.kernels.push_back({w[1], w.size() == 4 ? w[3] : std::string(), {}});
            return std::string();
        }
        if (w[0] == "bind" || w[0] == "sampler")
        {
            if (compute.kernels.empty())
                return "'" + w[0] + "' belongs to a kernel ('kernel NAME')";
            ComputeBindingDescription binding;
            if (w[0] == "sampler")
            {
                binding.kind = ComputeBindingDescription::kSampler;
                if (!ParseInt(w[1], 0, 1000000, binding.sampler) || !ParseInt(w[2], 0, 1000000, binding.bindPoint))
                    return "a sampler binding is 'sampler N POINT', whole numbers from 0";
            }
            else
            {
                const std::string& kind = w[1];
                // Whatever is not one of the first three words becomes an output for the moment;
                // the condition below compares the word again and refuses it if it was not
                // "output" either. The binding is appended after that test.
                binding.kind = kind == "cbuffer"   ? ComputeBindingDescription::kConstantBuffer
                               : kind == "texture" ? ComputeBindingDescription::kTexture
                               : kind == "input"   ? ComputeBindingDescription::kInput
                                                   : ComputeBindingDescription::kOutput;
                binding.name = w[2];
                if ((kind != "cbuffer" && kind != "texture" && kind != "input" && kind != "output") ||
                    !ParseInt(w[3], 0, 1000000, binding.bindPoint))
                    return "a binding is 'bind cbuffer|texture|input|output NAME POINT'";
            }
            compute.kernels.back().bindings.push_back(binding);
            return std::string();
        }
        if (w[0] == "cbuffer")
        {
            ComputeConstantBufferDescription buffer;
            buffer.name = w[1];
            if (!ParseInt(w[2], 0, 65536, buffer.byteSize))
                return "a constant buffer is 'cbuffer NAME SIZE', the size 0 to 65536 bytes";
            compute.constantBuffers.push_back(buffer);
            // Stays set until the next asset, so a 'kernel' line in between does not end the
            // constant buffer: bindings go to the last kernel and parameters to the last buffer,
            // independently.
            m_ConstantBufferOpen = true;
            return std::string();
        }
        if (!m_ConstantBufferOpen)
            return "'param' belongs to a constant buffer ('cbuffer NAME SIZE')";
        const char* const usage = "a parameter is 'param NAME float|int|bool OFFSET [rows R] [columns C] [array N]'";
        ComputeParamDescription param;
        param.name = w[1];
        param.type = w[2] == "float" ? 0 : w[2] == "int" ? 1 : w[2] == "bool" ? 2 : -1;
        if (param.type < 0 || !ParseInt(w[3], 0, 65535, param.offset))
            return usage;
        // Options are pairs of a name and a number, hence the step of two. 'param World float 0
        // rows 4 columns 4' reads rows at 4 and columns at 6. An unknown name leaves `value` null
        // and a missing number runs past the end; both give the usage text.
        for (size_t i = 4; i < w.size(); i += 2)
        {
            int* value = w[i] == "rows" ? &param.rows : w[i] == "columns" ? &param.columns
                         : w[i] == "array" ? &param.arraySize : nullptr;
            if (!value || i + 1 >= w.size() || !ParseInt(w[i + 1], 0, 65535, *value))
                return usage;
        }
        compute.constantBuffers.back().params.push_back(param);
        return std::string();
    }

    // The assets the current scene's shaders and materials name.
    std::string ResolveAssetReferences()
    {
        // Taking the list away empties the member in one step, so the next scene starts without
        // leftovers. The entries hold indices into the scene's asset list and would point at the
        // wrong assets in another scene.
        std::vector<PendingAsset> pending;
        pending.swap(m_PendingAssets);
        SceneDescription& scene = m_Out.scenes.back();
        for (const PendingAsset& reference : pending)
        {
            // Set on every round, so that a refusal is reported where the name was written and not
            // at the line that ended the scene.
            m_ProblemLine = reference.line;
            SharedAssetDescription& owner = scene.sharedAssets[reference.asset];
            const int target = FindAsset(scene, reference.name);
            // A name that does not exist gets the class -1, so the tests below cover both a
            // missing asset and one of the wrong class with the same message.
            const int classID = target >= 0 ? scene.sharedAssets[size_t(target)].classID : -1;
            if (reference.kind == PendingAsset::kTexture)
            {
                if (classID < 0 || !IsConcreteTableClassBelow(classID, ClassID::Texture))
                    return "the texture '" + reference.name + "' is no texture asset of the scene";
                // The slot picks the property within the material that asked for the texture. One
                // material can have several textures pending at the same time.
                owner.material.properties[reference.slot].texture = target;
            }
            else if (classID != int(ClassID::Shader))
                return std::string(reference.kind == PendingAsset::kDependency ? "the dependency '" : "the material's shader '") +
                       reference.name + "' is no Shader asset of the scene";
            else if (reference.kind == PendingAsset::kDependency)
                owner.shader.dependencies.push_back(target);
            else
                owner.material.shader = target;
        }
        m_ProblemLine = 0;
        return std::string();
    }

    // Rows of the table are not all shaders, so the class is compared as well as the name; a
    // built-in mesh or texture with a fitting name does not count.
    static bool IsBuiltinShaderName(const std::string& name)
    {
        for (int i = 0; i < GetBuiltinResourceTableSize(); ++i)
        {
            const BuiltinResourceTableRow& row = GetBuiltinResourceTableRow(i);
            if (name == row.name && std::string(row.className) == "Shader")
                return true;
        }
        return false;
    }

    // The built-in resource file's shaders, in its order, for a message.
    static std::string BuiltinShaderNames()
    {
        std::string names;
        for (int i = 0; i < GetBuiltinResourceTableSize(); ++i)
        {
            const BuiltinResourceTableRow& row = GetBuiltinResourceTableRow(i);
            if (std::string(row.className) == "Shader")
                names += (names.empty() ? "" : ", ") + std::string(row.name);
        }
        return names;
    }

    // Options go into a local object that is appended last. Until then the scene holds the earlier
    // objects alone, which the search for the parent relies on.
    std::string GameObject(const std::vector<std::string>& w)
    {
        if (const std::string mesh = CloseMesh(); !mesh.empty())
            return mesh;
        if (m_Out.scenes.empty())
            return "a game object belongs to a scene";
        SceneDescription& scene = m_Out.scenes.back();
        // Ends the open asset, so shader, material and compute lines after this object are refused
        // until another asset is written. m_InObject works the other way: an 'asset' line leaves
        // it set, and a 'component' below still goes to the last game object.
        m_OpenClass = -1;
        GameObjectDescription object;
        object.name = w[1];
        for (size_t i = 2; i < w.size(); ++i)
        {
            if (w[i] == "inactive")
                object.active = false;
            else if (w[i] == "prefab")
                object.network.prefab = true;
            else if (w[i] == "parent" && i + 1 < w.size())
            {
                const std::string& parent = w[++i];
                std::string problem;
                // The search covers the objects read so far, so a parent has a smaller index than
                // its child. An object cannot be its own parent, and a loop of parents cannot be
                // written.
                object.parent = FindGameObject(scene, parent, scene.gameObjects.size(), problem);
                // Must be tested before the index, because FindGameObject also gives -1 for a name
                // used twice, and the message for that case is the more precise one.
                if (!problem.empty())
                    return "the parent '" + parent + "' " + problem;
                if (object.parent < 0)
                    return "the parent '" + parent + "' is no earlier game object of the scene";
                // A prefab's children are the prefab's.
                if (scene.gameObjects[size_t(object.parent)].network.prefab)
                    object.network.prefab = true;
            }
            else if (w[i] == "position" && i + 3 < w.size())
            {
                // ++i inside the loop takes the three numbers one after the other and stops on the
                // last of them, from where the outer loop moves on. The condition above has made
                // sure that all three words exist.
                for (int axis = 0; axis < 3; ++axis)
                    if (!ParseFloat(w[++i], object.localPosition[axis]))
                        return "a position is three numbers";
            }
            else if (w[i] == "rotation" && i + 3 < w.size())
            {
                for (int axis = 0; axis < 3; ++axis)
                    if (!ParseFloat(w[++i], object.localEulerAngles[axis]))
                        return "a rotation is three angles in degrees";
            }
            else
                return "unknown game-object option '" + w[i] + "'";
        }
        scene.gameObjects.push_back(object);
        // Appended together with the object, so that m_ObjectLines[k] is the line of object k.
        // FindGameObject reads it by that index.
        m_ObjectLines.push_back(m_Line);
        m_InObject = true;
        return std::string();
    }

    std::string Part(const std::vector<std::string>& w)
    {
        if (!m_InObject)
            return "'" + w[0] + "' belongs to a game object";
        SceneDescription& scene = m_Out.scenes.back();
        GameObjectDescription& object = scene.gameObjects.back();
        if (w[0] == "component")
        {
            const int classID = ClassIDOfName(w[1]);
            if (classID < 0)
                return "no class is named '" + w[1] + "'";
            // Transform and MonoBehaviour are turned away ahead of the general test because both
            // have a better answer than "no component class".
            if (classID == ClassID::Transform)
                return "every game object has its Transform already";
            if (classID == ClassID::MonoBehaviour)
                return "a script component is a 'behaviour' naming its script";
            if (!IsConcreteTableClassBelow(classID, ClassID::Component))
                return "'" + w[1] + "' is no component class (a component that is not abstract)";
            object.components.push_back(classID);
        }
        else if (w[0] == "behaviour")
        {
            // Scripts and their field lists grow together, one list per script. 'field' lines add
            // to the last list, and the pending references use the same index for both.
            object.scripts.push_back(w[1]);
            object.scriptFields.emplace_back();
            m_Behaviours.push_back({w[1], m_Line});
        }
        else if (w[0] == "mesh")
        {
            // Looked up straight away, so the Mesh asset must be written above the object, and the
            // index can be stored without a pending entry. Materials further down follow the same
            // rule.
            const int asset = FindAsset(scene, w[1]);
            if (asset < 0 || scene.sharedAssets[size_t(asset)].classID != int(ClassID::Mesh))
                return "the mesh '" + w[1] + "' is no Mesh asset of the scene";
            if (object.mesh >= 0)
                return "a game object's MeshFilter draws one mesh";
            object.mesh = asset;
            // Whether the object has a MeshFilter is not asked yet, because 'component MeshFilter'
            // may come on a later line. The statement is noted and checked when the scene ends.
            m_MeshStatements.push_back({scene.gameObjects.size() - 1, m_Line});
        }
        else
        {
            const int asset = FindAsset(scene, w[1]);
            if (asset < 0)
                return "the material '" + w[1] + "' is no asset of the scene";
            object.materials.push_back(asset);
        }
        return std::string();
    }

    // light TYPE [options]: a Light component with those fields.
    std::string LightLine(const std::vector<std::string>& w)
    {
        if (!m_InObject)
            return "'light' belongs to a game object";
        GameObjectDescription& object = m_Out.scenes.back().gameObjects.back();
        LightComponentDescription light;
        if (const std::string problem = ParseLightStatement(w, light); !problem.empty())
            return problem;
        if (!light.flareName.empty())
        {
            light.flare = FindAsset(m_Out.scenes.back(), light.flareName);
            if (light.flare < 0 || m_Out.scenes.back().sharedAssets[size_t(light.flare)].classID != int(ClassID::Flare))
                return "the light's flare '" + light.flareName + "' is no Flare asset of the scene";
        }
        // Lights given earlier as plain components keep their defaults.
        size_t plain = 0;
        // lights[k] describes the k-th Light among the components, so the list is padded with
        // defaults for Lights that came from plain 'component Light' lines. After one such line,
        // `plain` is 1, the list grows to one default entry, and the new light is appended as the
        // second, matching the second Light component.
        for (int classID : object.components)
            plain += classID == int(ClassID::Light) ? 1 : 0;
        // The resize must come before the append, and the component is added after the count; in
        // another order the new settings would land on the wrong Light.
        object.lights.resize(plain);
        object.lights.push_back(light);
        object.components.push_back(int(ClassID::Light));
        return std::string();
    }

    // camera [options]: a Camera component with those fields.
    std::string CameraLine(const std::vector<std::string>& w)
    {
        if (!m_InObject)
            return "'camera' belongs to a game object";
        GameObjectDescription& object = m_Out.scenes.back().gameObjects.back();
        CameraComponentDescription camera;
        if (const std::string problem = ParseCameraStatement(w, camera); !problem.empty())
            return problem;
        // Cameras given earlier as plain components keep their defaults.
        size_t plain = 0;
        // Pairs settings with components by position in the same way as the lights: for two plain
        // cameras and then this line, two defaults come first and these settings go to index 2.
        for (int classID : object.components)
            plain += classID == int(ClassID::Camera) ? 1 : 0;
        object.cameras.resize(plain);
        object.cameras.push_back(camera);
        object.components.push_back(int(ClassID::Camera));
        return std::string();
    }

    // ambient R G B A | fog on|off [options] | skybox ASSET: the scene's
    // RenderSettings.
    std::string RenderSettingsLine(const std::vector<std::string>& w)
    {
        if (m_Out.scenes.empty())
            return "'" + w[0] + "' belongs to a scene";
        SceneDescription& scene = m_Out.scenes.back();
        // All but the skybox are plain values and are parsed elsewhere. The skybox needs the
        // scene's assets, so it is handled here and must name a Material written above it.
        if (w[0] != "skybox")
            return ParseRenderSettingsStatement(w, scene.renderSettings);
        const int asset = FindAsset(scene, w[1]);
        if (asset < 0 || scene.sharedAssets[size_t(asset)].classID != int(ClassID::Material))
            return "the skybox '" + w[1] + "' is no Material asset of the scene";
        // The flag is set by hand here, because this path does not go through the parser for the
        // other settings.
        scene.renderSettings.given = true;
        scene.renderSettings.skyboxMaterial = asset;
        return std::string();
    }

    // terrain DATA: the engine's Terrain script component drawing that
    // terrain data (its script described once for the game).
    std::string TerrainLine(const std::string& data)
    {
        if (!m_InObject)
            return "'terrain' belongs to a game object";
        SceneDescription& scene = m_Out.scenes.back();
        const int asset = FindAsset(scene, data);
        if (asset < 0 || scene.sharedAssets[size_t(asset)].classID != int(ClassID::TerrainData))
            return "the terrain '" + data + "' is no TerrainData asset of the scene";
        // A game has one entry for the script however many terrains it draws, and one written by
        // hand in a 'script' line above is used as it is. A second entry would make the behaviour
        // below ambiguous in Finish.
        bool described = false;
        for (const MonoScriptDescription& script : m_Out.scripts)
            described = described || (script.nameSpace == "KavioEngine" && script.className == "Terrain");
        if (!described)
        {
            MonoScriptDescription script;
            script.className = "Terrain";
            script.nameSpace = "KavioEngine";
            script.assemblyName = kEngineAssembly;
            script.line = m_Line;
            m_Out.scripts.push_back(script);
        }
        GameObjectDescription& object = scene.gameObjects.back();
        // The name is added with its namespace, so a script of the game that is also called
        // Terrain cannot be confused with it.
        object.scripts.push_back("KavioEngine.Terrain");
        ScriptFieldDescription field;
        field.field = "m_TerrainData";
        field.kind = ScriptFieldDescription::kAsset;
        field.target = asset;
        field.line = m_Line;
        // The list for this script starts with one field already in it. 'field' lines that follow
        // add to it, and one that names m_TerrainData again is refused as a duplicate.
        object.scriptFields.push_back({field});
        m_Behaviours.push_back({"KavioEngine.Terrain", m_Line});
        return std::string();
    }

    // field NAME number X | text WORDS | object OBJECT [CLASS] | asset ASSET
    std::string Field(const std::vector<std::string>& w)
    {
        // The object test comes first because the second half takes the last scene and its last
        // object, which need not exist otherwise.
        if (!m_InObject || m_Out.scenes.back().gameObjects.back().scripts.empty())
            return "a field belongs to a behaviour";
        SceneDescription& scene = m_Out.scenes.back();
        GameObjectDescription& object = scene.gameObjects.back();
        ScriptFieldDescription field;
        field.field = w[1];
        field.line = m_Line;
        // The duplicate search looks at the last behaviour alone, so two behaviours of one object
        // may have fields of the same name.
        for (const ScriptFieldDescription& other : object.scriptFields.back())
            if (other.field == field.field)
                return Format("the field '%s' is already given on line %d", field.field.c_str(), other.line);
        const std::string& kind = w[2];
        const size_t n = w.size();
        if (kind == "number" && n == 4)
        {
            float value = 0.0f;
            if (!ParseFloat(w[3], value))
                return "a field's value is a number for 'number'";
            // The number has passed through single precision: 0.1 is stored as about 0.1000000015,
            // and whole numbers are exact up to 16777216.
            field.number = double(value);
        }
        else if (kind == "text" && n == 4)
        {
            field.kind = ScriptFieldDescription::kText;
            field.text = w[3];
        }
        else if (kind == "object" && (n == 4 || n == 5))
        {
            // Resolved when the scene ends: any game object of it may be named.
            field.kind = n == 5 ? ScriptFieldDescription::kComponent : ScriptFieldDescription::kGameObject;
            field.text = n == 5 ? w[4] : std::string();
            // The field is appended at the end of the method, so the current length of the list is
            // the index it will have. Indices are kept in place of pointers because the vectors
            // move their contents as they grow.
            m_Pending.push_back({scene.gameObjects.size() - 1, object.scripts.size() - 1,
                                 object.scriptFields.back().size(), w[3], m_Line});
        }
        else if (kind == "asset" && n == 4)
        {
            field.kind = ScriptFieldDescription::kAsset;
            // Assets are looked up at once, unlike objects, so the asset has to stand above the
            // field that names it.
            field.target = FindAsset(scene, w[3]);
            if (field.target < 0)
                return "the field's asset '" + w[3] + "' is no asset of the scene";
        }
        else
            return "a field is 'field NAME number X', 'text WORDS', 'object OBJECT [CLASS]' or 'asset ASSET'";
        object.scriptFields.back().push_back(field);
        return std::string();
    }

    // vertices X Y Z ... | normals X Y Z ... | uv U V ... | triangles I J K ...:
    // lists of the Mesh asset above, checked when it ends (CloseMesh).
    std::string MeshList(const std::vector<std::string>& w)
    {
        if (!m_MeshLine)
            return "'" + w[0] + "' belongs to a Mesh asset";
        MeshAssetDescription& mesh = m_Out.scenes.back().sharedAssets.back().mesh;
        if (!mesh.shape.empty())
            return "the mesh is a " + mesh.shape + "; a mesh with a shape takes no lists";
        // For 'triangles' this binds to the uv list, but the loop does not touch `numbers` in that
        // case. Lines of the same kind add up, so a long list can be spread over several of them.
        std::vector<float>& numbers = w[0] == "vertices" ? mesh.positions : w[0] == "normals" ? mesh.normals : mesh.uvs;
        for (size_t i = 1; i < w.size(); ++i)
        {
            int index = 0;
            float value = 0.0f;
            if (w[0] == "triangles")
            {
                // Only the general limit can be tested here, since the vertices may still follow.
                // Whether the lists fit together is checked when CloseMesh looks at the finished
                // asset.
                if (!ParseInt(w[i], 0, int(Mesh::kMaxEditableVertices) - 1, index))
                    return "'triangles' lists vertex numbers, counted from 0";
                mesh.triangles.push_back(index);
            }
            else if (!ParseFloat(w[i], value))
                return "'" + w[0] + "' lists numbers";
            else
                numbers.push_back(value);
        }
        return std::string();
    }

    // bindpose, bonepath, skin, blendshape, delta: the skin of the Mesh asset above
    // (WrittenSkins.h), checked with its lists.
    std::string MeshSkinLine(const std::vector<std::string>& w)
    {
        if (!m_MeshLine)
            return "'" + w[0] + "' belongs to a Mesh asset";
        // The skin goes to the same open mesh as the lists, and a ready-made shape excludes both:
        // it brings its own geometry.
        MeshAssetDescription& mesh = m_Out.scenes.back().sharedAssets.back().mesh;
        if (!mesh.shape.empty())
            return "the mesh is a " + mesh.shape + "; a mesh with a shape takes no skin";
        return ReadMeshSkinStatement(w, mesh.skin);
    }

    // skinned, bones, rootbone, blendweight: the game object's skinned mesh
    // renderer; bone names are resolved when the scene ends.
    std::string SkinnedRendererLine(const std::vector<std::string>& w)
    {
        if (!m_InObject)
            return "'" + w[0] + "' belongs to a game object";
        // Gives the statement reader a way to turn a mesh name into an index without handing it
        // the scene. The object lives for this call only, and so does the pointer in it.
        struct Lookup : SkinAssetLookup
        {
            const SceneDescription* scene;
            int FindMesh(const std::string& name) const override
            {
                for (size_t i = 0; i < scene->sharedAssets.size(); ++i)
                    if (scene->sharedAssets[i].name == name)
                        return scene->sharedAssets[i].classID == ClassID::Mesh ? int(i) : -1;
                return -1;
            }
        } lookup;
        SceneDescription& scene = m_Out.scenes.back();
        lookup.scene = &scene;
        return ReadSkinnedRendererStatement(w, m_Line, lookup, scene.gameObjects.back().skinned);
    }

    // The bones and root bones the scene's skinned renderers name.
    std::string ResolveSkinnedBones()
    {
        if (m_Out.scenes.empty())
            return std::string();
        SceneDescription& scene = m_Out.scenes.back();
        for (GameObjectDescription& object : scene.gameObjects)
        {
            SkinnedRendererDescription& skinned = object.skinned;
            // Passes over objects without a skinned renderer and those whose bones and root are
            // already indices. A renderer with no bone names and no root also counts as done,
            // because 0 equals 0.
            if (!skinned.present || (skinned.bones.size() == skinned.boneNames.size() &&
                                     (skinned.rootBoneName.empty() || skinned.rootBone >= 0)))
                continue;
            m_ProblemLine = skinned.line;
            // Starts again from nothing, so that the list ends up with one index per name in the
            // order of the names.
            skinned.bones.clear();
            std::vector<std::string> names = skinned.boneNames;
            // The root bone is put at the end of the list so that one loop can resolve both. With
            // the bones Hip and Knee and the root Hip, the names are Hip, Knee, Hip: positions 0
            // and 1 go to the bones, and position 2, past boneNames.size(), is the root.
            if (!skinned.rootBoneName.empty())
                names.push_back(skinned.rootBoneName);
            for (size_t i = 0; i < names.size(); ++i)
            {
                std::string problem;
                // All objects of the scene are searched, so bones may be written below the
                // renderer that uses them.
                const int found = FindGameObject(scene, names[i], scene.gameObjects.size(), problem);
                if (!problem.empty())
                    return "the bone '" + names[i] + "' " + problem;
                if (found < 0)
                    return "the bone '" + names[i] + "' of '" + object.name + "' is no game object of its scene";
                if (i < skinned.boneNames.size())
                    skinned.bones.push_back(found);
                else
                    skinned.rootBone = found;
            }
        }
        m_ProblemLine = 0;
        return std::string();
    }

    // The Mesh asset the lists belonged to ends (another statement than a
    // list follows): its lists must make a mesh.
    std::string CloseMesh()
    {
        // With no mesh open there may be no scene or asset at all, so this test also guards the
        // two back() calls below.
        if (!m_MeshLine)
            return std::string();
        const SharedAssetDescription& asset = m_Out.scenes.back().sharedAssets.back();
        const std::string reason = CheckMeshAssetDescription(asset.mesh);
        if (reason.empty())
        {
            // Forgets the line once the mesh has passed, so it is checked a single time and later
            // list lines are refused.
            m_MeshLine = 0;
            return std::string();
        }
        // The lists as a whole are at fault, so the report goes to the line of the Mesh asset and
        // not to the statement that happened to end it.
        m_ProblemLine = m_MeshLine;
        return reason + " (the mesh '" + asset.name + "')";
    }

    // A game object given a mesh draws it with its MeshFilter (given before
    // or after the mesh line).
    std::string CheckMeshFilters()
    {
        // Works on a copy that was swapped out, which leaves the member empty for the next scene;
        // the object indices in it mean nothing there.
        std::vector<MeshStatement> statements;
        statements.swap(m_MeshStatements);
        for (const MeshStatement& statement : statements)
        {
            const GameObjectDescription& object = m_Out.scenes.back().gameObjects[statement.object];
            if (std::find(object.components.begin(), object.components.end(), int(ClassID::MeshFilter)) ==
                object.components.end())
            {
                m_ProblemLine = statement.line;
                return "'mesh' needs a MeshFilter on the game object ('component MeshFilter')";
            }
        }
        return std::string();
    }

    // The game objects the current scene's fields name.
    std::string ResolveObjectReferences()
    {
        std::vector<PendingReference> pending;
        pending.swap(m_Pending);
        // Also covers the call made before the first scene, when there is no last scene to take.
        if (pending.empty())
            return std::string();
        SceneDescription& scene = m_Out.scenes.back();
        for (const PendingReference& reference : pending)
        {
            // The three indices lead back to the field that Field appended: the object, the script
            // on it and the place in that script's list.
            ScriptFieldDescription& field =
                scene.gameObjects[reference.object].scriptFields[reference.script][reference.field];
            std::string problem;
            field.target = FindGameObject(scene, reference.name, scene.gameObjects.size(), problem);
            // Set before the two tests because both refusals concern the line of the field, which
            // may be far above the line that ended the scene.
            m_ProblemLine = reference.line;
            if (!problem.empty())
                return "the field '" + field.field + "' names '" + reference.name + "', which " + problem;
            if (field.target < 0)
                return "the field '" + field.field + "' of '" + scene.gameObjects[reference.object].name +
                       "' names '" + reference.name + "', no game object of its scene";
        }
        m_ProblemLine = 0;
        return std::string();
    }

    // The one game object of the scene's first `count` called `name`; -1
    // when there is none, and a problem when more than one is.
    int FindGameObject(const SceneDescription& scene, const std::string& name, size_t count, std::string& problem)
    {
        // Names may repeat within a scene as long as no statement refers to them; the search
        // therefore goes on after the first hit to find a second one. The text in `problem` starts
        // with "is" because callers put the name in front of it.
        int found = -1;
        for (size_t i = 0; i < count; ++i)
        {
            if (scene.gameObjects[i].name != name)
                continue;
            if (found >= 0)
            {
                problem = Format("is the name of the game objects on lines %d and %d; a name that a statement "
                                 "refers to is unique in its scene",
                                 m_ObjectLines[size_t(found)], m_ObjectLines[i]);
                return -1;
            }
            found = int(i);
        }
        return found;
    }

    // The form that scripts are compared by. A script without a namespace is its class name alone,
    // with no leading dot.
    static std::string FullName(const MonoScriptDescription& script)
    {
        return script.nameSpace.empty() ? script.className : script.nameSpace + "." + script.className;
    }

    static int FindAsset(const SceneDescription& scene, const std::string& name) { return FindSceneAsset(scene, name); }

    // The one assembly that scripts may name without an 'assembly' line.
    static constexpr const char* kEngineAssembly = "KavioEngine.dll";

    std::string m_Folder;
    // Belongs to the caller. The handlers write to it directly, so there is nothing to undo or
    // copy when a statement is refused.
    DataFolderDescription& m_Out;
    int m_Line = 0;
    int m_ProblemLine = 0;
    struct PendingResource
    {
        std::string path, asset;
        int line;
    };
    // Kept for the whole text and resolved in Finish, unlike the lists below that are settled
    // scene by scene.
    std::vector<PendingResource> m_Resources;
    // Serves as the set of named assemblies as well as the source of line numbers for messages.
    std::map<std::string, int> m_AssemblyLines;
    struct NamedBehaviour
    {
        std::string script;
        int line;
    };
    // One entry per behaviour, including those that 'terrain' lines add, so that Finish can check
    // the scripts of the whole game at once.
    std::vector<NamedBehaviour> m_Behaviours;
    // The lines of the scenes, and of the current scene's game objects and
    // assets (by name).
    std::vector<int> m_SceneLines;
    // Runs parallel to the current scene's game objects: same length, same order.
    std::vector<int> m_ObjectLines;
    std::map<std::string, int> m_AssetLines;
    struct PendingReference
    {
        size_t object, script, field;
        std::string name;
        int line;
    };
    std::vector<PendingReference> m_Pending;
    struct MeshStatement
    {
        size_t object;
        int line;
    };
    std::vector<MeshStatement> m_MeshStatements;
    // Set by 'object' and cleared by 'scene'. While it is true,
    // m_Out.scenes.back().gameObjects.back() exists, and the handlers depend on that.
    bool m_InObject = false;
    // What statements that need a scene read before the first one.
    SceneDescription m_NoScene;
    // The line of the Mesh asset that list statements add to; 0: none.
    int m_MeshLine = 0;
    // The class of the asset the shader, material and compute lines add to
    // (the scene's last, up to the next game object or scene); -1: none.
    int m_OpenClass = -1;
    bool m_ConstantBufferOpen = false;
    // A name a shader or material gives, resolved when the scene ends.
    struct PendingAsset
    {
        enum Kind
        {
            kMaterialShader,
            kDependency,
            kTexture
        };
        // The index in the scene's asset list of the shader or material that gave the name, not of
        // the asset it names.
        size_t asset;
        Kind kind;
        size_t slot; // kTexture: the property
        std::string name;
        int line;
    };
    std::vector<PendingAsset> m_PendingAssets;
};
} // namespace

namespace
{
// Reads every statement; false with the problem's line and reason.
bool ReadStatements(const std::string& text, const std::string& folder, DataFolderDescription& description, int& line,
                    std::string& reason)
{
    // One reader serves the whole text, since the current scene, the open asset and the pending
    // names carry over from line to line.
    Reader reader(folder, description);
    size_t start = 0;
    int lineNumber = 0;
    std::vector<std::string> words;
    while (start <= text.size())
    {
        // The last line may lack a line break; the end of the text then closes it, `start` moves
        // past the size and the loop ends. A text that does end in a break gives one more empty
        // line, which is skipped.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++lineNumber;
        if (!SplitWords(text.substr(start, end - start), words))
        {
            line = lineNumber;
            reason = "a quote is not closed";
            return false;
        }
        if (!words.empty())
        {
            // The line must be set before the statement runs, because handlers store it with what
            // they add.
            reader.SetLine(lineNumber);
            reason = reader.Statement(words);
            if (!reason.empty())
            {
                line = reader.ProblemLine();
                return false;
            }
        }
        start = end + 1;
    }
    // A problem of the whole description (no scene) is the last statement's.
    reason = reader.Finish();
    line = std::max(reader.ProblemLine(), 1);
    return reason.empty();
}
} // namespace

// For text that is already in memory. There is no file name to show, so the message starts with
// "line N:"; relative paths in the text start from `folder`.
bool ReadGameDescription(const std::string& text, const std::string& folder, DataFolderDescription& description,
                         std::string& error)
{
    int line = 0;
    std::string reason;
    if (ReadStatements(text, folder, description, line, reason))
        return true;
    error = Format("line %d: %s", line, reason.c_str());
    return false;
}

// Reads the text from a file and reports problems as PATH:LINE: reason, for example
// "games/demo.txt:12: ...". On failure the description may already hold what the lines before the
// problem gave, so it should not be used.
bool ReadGameDescriptionFile(const std::string& path, DataFolderDescription& description, std::string& error)
{
    std::string text;
    if (!ReadStringFromFile(text, path))
    {
        error = "cannot read the game description '" + path + "'";
        return false;
    }
    const size_t slash = path.rfind('/');
    // Files named in the text are relative to the description and not to the working directory: in
    // games/demo.txt, 'file rock.png' means games/rock.png. For a path such as "/demo.txt" the
    // folder is empty, and adding "/" and the file name still gives a path from the root.
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    int line = 0;
    std::string reason;
    if (!ReadStatements(text, folder, description, line, reason))
    {
        error = Format("%s:%d: %s", path.c_str(), line, reason.c_str());
        return false;
    }
    // Recorded after a complete read, so a failed one leaves the field as it was.
    description.descriptionFile = path;
    return true;
}

// The result is an index into the scene's sharedAssets, or -1 when no asset has that name. Assets
// are appended in this code, so an index that was handed out keeps its meaning while more are
// read.
int FindSceneAsset(const SceneDescription& scene, const std::string& name)
{
    for (size_t i = 0; i < scene.sharedAssets.size(); ++i)
        if (scene.sharedAssets[i].name == name)
            return int(i);
    return -1;
}

// Takes four whole numbers from 0 to 255, starting at the word `first`. On false, `out` may be
// partly written.
bool ParseByteWords(const std::vector<std::string>& w, size_t first, unsigned char out[4])
{
    for (int c = 0; c < 4; ++c)
    {
        int value = 0;
        if (first + size_t(c) >= w.size() || !ParseInt(w[first + size_t(c)], 0, 255, value))
            return false;
        out[c] = static_cast<unsigned char>(value);
    }
    return true;
}

// Takes `count` numbers from the word `first` on and treats a line that ends too early like a bad
// number. `out` must have room for `count` values, and those before a failure are replaced.
bool ParseFloatWords(const std::vector<std::string>& w, size_t first, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
        if (first + i >= w.size() || !ParseFloat(w[first + i], out[i]))
            return false;
    return true;
}
