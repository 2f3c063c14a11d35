/*
 * Reads the skin, blend-shape and skinned-renderer statements into descriptions, checks a skin
 * against its mesh, and fills the engine's Mesh and SkinnedMeshRenderer from them. The readers and
 * the check return an empty string on success, else the reason. Statements depend on order: a
 * delta goes to the last frame read, and bones, root bone and blend weights need the 'skinned'
 * statement first. CheckMeshSkin has to pass before FillWrittenSkin, which does not check indices
 * itself. The renderer's reader only collects bone names; the caller resolves them into the
 * indices that FillWrittenSkinnedRenderer uses.
 */
#include "Tools/DataFolderWriter/WrittenSkins.h"

#include <cstdlib>

#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/Bundles/CRC32.h"

namespace
{
// The whole word has to be a number. `out` is written even on failure: "1.5x" stores 1.5 and
// returns false.
bool Number(const std::string& word, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == '\0';
}

// Unlike Number, this leaves `out` alone on failure. Base 10 is fixed, so "010" is ten and not
// octal.
bool WholeNumber(const std::string& word, int low, int high, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || !end || *end != '\0' || value < low || value > high)
        return false;
    out = int(value);
    return true;
}
} // namespace

std::string ReadMeshSkinStatement(const std::vector<std::string>& w, MeshSkinDescription& skin)
{
    // The words must not be empty, since the first is read unchecked. A keyword that matches no
    // branch is read as a delta, so the caller passes only the five skin keywords.
    const std::string& keyword = w[0];
    if (keyword == "bindpose")
    {
        if (w.size() != 17)
            return "a bind pose is 16 numbers, row by row";
        Matrix4x4f m;
        // Word 0 is the keyword, so number i is word i + 1: i = 6 is word 7 and goes to row 1,
        // column 2. The matrix joins the list only when complete, so a bad number leaves the skin
        // unchanged.
        for (int i = 0; i < 16; ++i)
            if (!Number(w[size_t(i) + 1], m.Get(i / 4, i % 4)))
                return "a bind pose is 16 numbers, row by row";
        skin.bindPoses.push_back(m);
        return std::string();
    }
    if (keyword == "bonepath")
    {
        if (w.size() != 2)
            return "a bone path is one path: 'bonepath PATH'";
        skin.bonePaths.push_back(w[1]);
        return std::string();
    }
    if (keyword == "skin")
    {
        // 16 numbers on a line are two vertices; a bare 'skin' passes and adds nothing.
        if ((w.size() - 1) % 8 != 0)
            return "'skin' lists eight numbers a vertex: bone index and weight four times";
        for (size_t i = 1; i < w.size(); ++i)
        {
            float value = 0.0f;
            int index = 0;
            // Odd words are bone indices and even words weights. Indices are stored as floats
            // beside the weights, which is exact up to the limit of 65535.
            if ((i % 2 == 1 && !WholeNumber(w[i], 0, 65535, index)) || !Number(w[i], value))
                return "'skin' lists bone indices (whole numbers from 0) and weights";
            skin.skin.push_back(value);
        }
        return std::string();
    }
    if (keyword == "blendshape")
    {
        MeshSkinDescription::Frame frame;
        // Written as a negated "greater than" so that NaN is refused along with zero and negative
        // weights.
        if (w.size() != 3 || !Number(w[2], frame.fullWeight) || !(frame.fullWeight > 0.0f))
            return "a blend-shape frame is 'blendshape NAME WEIGHT' with a weight above 0";
        frame.channel = w[1];
        if (!skin.frames.empty() && skin.frames.back().channel == frame.channel &&
            !(frame.fullWeight > skin.frames.back().fullWeight))
            return "a channel's frames go up in weight";
        // Refuses A, B, A: the channel was seen before but is not the last one. FillWrittenSkin
        // starts a channel at each change of name, so split frames would end up as two channels of
        // one name.
        for (size_t i = 0; i + 1 < skin.frames.size(); ++i)
            if (skin.frames[i].channel == frame.channel && skin.frames.back().channel != frame.channel)
                return "the frames of the channel '" + frame.channel + "' follow one another";
        skin.frames.push_back(frame);
        return std::string();
    }
    // delta V DX DY DZ [NX NY NZ]
    if (skin.frames.empty())
        return "a 'delta' belongs to a 'blendshape' frame";
    if (w.size() != 5 && w.size() != 8)
        return "a delta is 'delta VERTEX DX DY DZ [NX NY NZ]'";
    MeshSkinDescription::Delta delta;
    // This only bounds the number by what a mesh can hold; CheckMeshSkin compares it with the real
    // vertex count.
    if (!WholeNumber(w[1], 0, int(Mesh::kMaxEditableVertices) - 1, delta.vertex))
        return "a delta's vertex is a vertex number, counted from 0";
    // Words 2 to 4 are the position and words 5 to 7 the normal, read only when all eight words
    // are there.
    for (int k = 0; k < 3; ++k)
        if (!Number(w[size_t(k) + 2], delta.position[k]) || (w.size() == 8 && !Number(w[size_t(k) + 5], delta.normal[k])))
            return "a delta's moves are numbers";
    delta.hasNormal = w.size() == 8;
    skin.frames.back().deltas.push_back(delta);
    return std::string();
}

std::string CheckMeshSkin(const MeshSkinDescription& skin, size_t vertexCount)
{
    // A mesh of 3 vertices needs exactly 24 numbers, or none at all.
    if (!skin.skin.empty() && skin.skin.size() != 8 * vertexCount)
        return "'skin' gives every vertex its bones or none";
    // Steps over the weights and tests each index, even one whose weight is 0. An unused slot
    // therefore still has to name an existing bone, and any skin needs at least one bind pose.
    for (size_t i = 0; i < skin.skin.size(); i += 2)
        if (size_t(skin.skin[i]) >= skin.bindPoses.size())
            return "a vertex names a bone that has no bind pose";
    // Paths and bind poses are matched by position alone, so their counts must agree.
    if (!skin.bonePaths.empty() && skin.bonePaths.size() != skin.bindPoses.size())
        return "'bonepath' gives every bone with a bind pose its path or none";
    for (const MeshSkinDescription::Frame& frame : skin.frames)
        for (const MeshSkinDescription::Delta& delta : frame.deltas)
            if (size_t(delta.vertex) >= vertexCount)
                return "a delta names a vertex the mesh does not have";
    return std::string();
}

void FillWrittenSkin(Mesh& mesh, const MeshSkinDescription& skin)
{
    // Each part that is empty is skipped, so the mesh keeps what it had for it.
    if (!skin.bindPoses.empty())
        mesh.SetBindposes(skin.bindPoses.data(), skin.bindPoses.size());
    if (!skin.bonePaths.empty())
    {
        std::vector<UInt32> hashes;
        for (const std::string& path : skin.bonePaths)
            hashes.push_back(CRC32OfString(path.c_str()));
        mesh.SetBoneNameHashes(hashes.data(), hashes.size());
    }
    if (!skin.skin.empty())
    {
        std::vector<BoneInfluence> influences(skin.skin.size() / 8);
        for (size_t v = 0; v < influences.size(); ++v)
            for (int k = 0; k < 4; ++k)
            {
                // Each vertex takes 8 numbers: for vertex 2 and slot 1 the index is number 18 and
                // the weight number 19.
                influences[v].boneIndex[k] = SInt32(skin.skin[v * 8 + size_t(k) * 2]);
                influences[v].weight[k] = skin.skin[v * 8 + size_t(k) * 2 + 1];
            }
        mesh.SetBoneWeights(influences.data(), influences.size());
    }
    if (skin.frames.empty())
        return;
    BlendShapeData& shapes = mesh.GetBlendShapeDataForEditing();
    shapes.Clear();
    for (const MeshSkinDescription::Frame& frame : skin.frames)
    {
        // Comparing with the last channel is enough, because the reader keeps a channel's frames
        // together.
        if (shapes.channels.empty() || shapes.channels.back().name != frame.channel)
        {
            MeshBlendShapeChannel channel;
            channel.name = frame.channel;
            channel.nameHash = Crc32Finish(Crc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(frame.channel.data()),
                                                       uint32_t(frame.channel.size())));
            // The channel's first frame is the next shape to be added, so this is taken before the
            // push below. With two frames in A and one in B, A starts at 0 with count 2 and B at 2
            // with count 1.
            channel.frameIndex = SInt32(shapes.shapes.size());
            shapes.channels.push_back(channel);
        }
        ++shapes.channels.back().frameCount;
        MeshBlendShape shape;
        // All frames share one vertex list, and each shape marks its run in it. After a first
        // frame of 3 deltas, a second one of 2 starts at 3. The start must be read before the loop
        // adds vertices.
        shape.firstVertex = UInt32(shapes.vertices.size());
        shape.vertexCount = UInt32(frame.deltas.size());
        for (const MeshSkinDescription::Delta& delta : frame.deltas)
        {
            BlendShapeVertex vertex;
            vertex.vertex = Vector3f(delta.position);
            vertex.normal = Vector3f(delta.normal);
            vertex.index = UInt32(delta.vertex);
            // One delta with a normal marks the whole frame; deltas without one keep a zero
            // normal.
            shape.hasNormals = shape.hasNormals || delta.hasNormal;
            shapes.vertices.push_back(vertex);
        }
        shapes.shapes.push_back(shape);
        // Pushed once per shape, so that weights and shapes stay parallel.
        shapes.fullWeights.push_back(frame.fullWeight);
    }
    // Blend shapes move the mesh to the skinned stream layout.
    mesh.ResizeVerticesWithLayouts(mesh.GetVertexCount(), mesh.GetAvailableChannels());
}

std::string ReadSkinnedRendererStatement(const std::vector<std::string>& w, int line, const SkinAssetLookup& assets,
                                         SkinnedRendererDescription& renderer)
{
    const std::string& keyword = w[0];
    if (keyword == "skinned")
    {
        if (renderer.present)
            return "a game object has one skinned mesh renderer";
        if (w.size() < 2)
            return "a skinned mesh renderer is 'skinned MESH [quality N] [offscreen]'";
        renderer.mesh = assets.FindMesh(w[1]);
        if (renderer.mesh < 0)
            return "the mesh '" + w[1] + "' is no Mesh asset of the scene";
        for (size_t i = 2; i < w.size(); ++i)
        {
            if (w[i] == "offscreen")
                renderer.updateWhenOffscreen = true;
            else if (w[i] == "quality" && i + 1 < w.size())
            {
                // Takes the number along with the option. The range lets 3 through, so it is
                // refused separately; a 'quality' at the end of the line falls through to the
                // unknown options.
                if (!WholeNumber(w[++i], 0, 4, renderer.quality) || renderer.quality == 3)
                    return "a skinned mesh renderer's quality is 0 (the quality settings'), 1, 2 or 4 bones";
            }
            else
                return "unknown skinned mesh renderer option '" + w[i] + "'";
        }
        // Set last, so that a statement refused above does not count as the object's renderer.
        renderer.present = true;
        renderer.line = line;
        return std::string();
    }
    if (!renderer.present)
        return "'" + keyword + "' belongs to a 'skinned' game object";
    if (keyword == "bones")
    {
        if (w.size() < 2)
            return "'bones' names game objects";
        // Several 'bones' lines add up, and their order is the bone order that the vertices'
        // indices count in.
        renderer.boneNames.insert(renderer.boneNames.end(), w.begin() + 1, w.end());
    }
    else if (keyword == "rootbone")
    {
        if (w.size() != 2)
            return "'rootbone' names one game object";
        renderer.rootBoneName = w[1];
    }
    else
    {
        // Any other keyword is read as a blend weight.
        int channel = 0;
        float weight = 0.0f;
        if (w.size() != 3 || !WholeNumber(w[1], 0, 65535, channel) || !Number(w[2], weight))
            return "a blend-shape weight is 'blendweight CHANNEL WEIGHT'";
        // The list grows to reach the channel, with 0 for those between: channel 3 on an empty
        // list makes 4 entries. A lower channel later does not shrink it.
        if (renderer.blendWeights.size() <= size_t(channel))
            renderer.blendWeights.resize(size_t(channel) + 1, 0.0f);
        renderer.blendWeights[size_t(channel)] = weight;
    }
    return std::string();
}

void FillWrittenSkinnedRenderer(Object& object, const SkinnedRendererDescription& description,
                                const std::vector<Object*>& assets, const std::vector<Transform*>& transforms)
{
    // An object of another class is left untouched.
    SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(&object);
    if (!renderer)
        return;
    // An index out of range, or an asset that is not a Mesh, gives a null mesh.
    Mesh* mesh = description.mesh >= 0 && size_t(description.mesh) < assets.size()
                     ? dynamic_cast<Mesh*>(assets[size_t(description.mesh)])
                     : nullptr;
    renderer->SetMesh(mesh);
    renderer->SetQuality(description.quality);
    renderer->SetUpdateWhenOffscreen(description.updateWhenOffscreen);
    dynamic_array<PPtr<Transform>> bones;
    // A bone that cannot be found still takes its place, with instance ID 0. Dropping it would
    // shift the bones after it, and the vertices' indices would then point at the wrong ones.
    for (int bone : description.bones)
        bones.push_back(PPtr<Transform>(bone >= 0 && size_t(bone) < transforms.size()
                                            ? transforms[size_t(bone)]->GetInstanceID()
                                            : 0));
    renderer->SetBones(bones);
    // With no root bone resolved (-1) the renderer's own value stays.
    if (description.rootBone >= 0 && size_t(description.rootBone) < transforms.size())
        renderer->SetRootBone(PPtr<Transform>(transforms[size_t(description.rootBone)]->GetInstanceID()));
    for (size_t i = 0; i < description.blendWeights.size(); ++i)
        renderer->SetBlendShapeWeight(int(i), description.blendWeights[i]);
}
