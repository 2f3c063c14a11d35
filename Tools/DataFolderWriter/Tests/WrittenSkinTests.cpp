// Skinned meshes in a game description: the skin and blend-shape lists of a
// Mesh asset and a game object's skinned mesh renderer arrive in the
// description as written, and statements that cannot be used are refused at
// their line. (The player's frames test plays such a folder.)

#include <gtest/gtest.h>

#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// One valid description that both tests share; the second test breaks it one statement at a time.
// The numbers in the trailing comments are the lines of the text itself, which the expected errors
// quote, so a statement added or removed here shifts the line in the errors below it.
const char kArm[] = "scene mainData shared sharedassets0.assets\n"           // 1
                    "asset Mesh Arm\n"                                        // 2
                    "  vertices 0 0 0  1 0 0  2 0 0\n"                        // 3
                    "  triangles 0 1 2\n"                                     // 4
                    "  bindpose 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"         // 5
                    "  bindpose 0 -1 0 0  1 0 0 -1  0 0 1 0  0 0 0 1\n"       // 6
                    "  skin 0 1 1 0 0 0 0 0  0 0.5 1 0.5 0 0 0 0\n"           // 7
                    "  skin 0 0 1 1 0 0 0 0\n"                                // 8
                    "  blendshape bulge 50\n"                                 // 9
                    "  delta 2 0 0 2 0 1 0\n"                                 // 10
                    "  blendshape bulge 100\n"                                // 11
                    "  delta 2 0 0 4\n"                                       // 12
                    "object Arm\n"                                            // 13
                    "  skinned Arm quality 4 offscreen\n"                     // 14
                    "  bones Bone0 Bone1\n"                                   // 15
                    "  rootbone Bone0\n"                                      // 16
                    "  blendweight 0 75\n"                                    // 17
                    "object Bone0 parent Arm\n"                               // 18
                    "object Bone1 parent Bone0 position 1 0 0\n";             // 19

TEST(WrittenSkins, TheArmArrivesInTheDescription)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadGameDescription(kArm, ".", description, error)) << error;
    const SceneDescription& scene = description.scenes[0];
    const MeshSkinDescription& skin = scene.sharedAssets[0].mesh.skin;
    ASSERT_EQ(skin.bindPoses.size(), 2u);
    // The second bind pose begins 0 -1 0 0, then 1 0 0 -1. Taken column by column, the same
    // numbers would give 1 here and 0 at (1, 3).
    EXPECT_EQ(skin.bindPoses[1].Get(0, 1), -1.0f) << "row by row";
    EXPECT_EQ(skin.bindPoses[1].Get(1, 3), -1.0f);
    // Three vertices times eight numbers. The first skin statement covers two vertices and the
    // second one, so the statements add up in one list.
    EXPECT_EQ(skin.skin.size(), 24u);
    // Both statements name the channel bulge, and each of them opens a frame of its own.
    ASSERT_EQ(skin.frames.size(), 2u);
    EXPECT_EQ(skin.frames[1].fullWeight, 100.0f);
    // A delta is a vertex index, three numbers of movement and, if wanted, three of normal. The
    // first frame's delta has all seven numbers, the second's stops after four.
    EXPECT_TRUE(skin.frames[0].deltas[0].hasNormal);
    EXPECT_FALSE(skin.frames[1].deltas[0].hasNormal);
    const SkinnedRendererDescription& renderer = scene.gameObjects[0].skinned;
    EXPECT_TRUE(renderer.present);
    // An index into the scene's shared assets, where Arm is the first.
    EXPECT_EQ(renderer.mesh, 0);
    EXPECT_EQ(renderer.quality, 4);
    EXPECT_TRUE(renderer.updateWhenOffscreen);
    // Indices into the scene's game objects: Arm is 0, Bone0 is 1 and Bone1 is 2. The bones are
    // declared after the statement that names them, so names have to be looked up once the later
    // objects are known.
    EXPECT_EQ(renderer.bones, (std::vector<int>{1, 2}));
    EXPECT_EQ(renderer.rootBone, 1);
    EXPECT_EQ(renderer.blendWeights, (std::vector<float>{75.0f}));
}

TEST(WrittenSkins, StatementsThatCannotBeUsedAreRefusedAtTheirLine)
{
    const struct
    {
        std::string from, to, error;
    } cases[] = {
        {"  skin 0 0 1 1 0 0 0 0\n", "  skin 0 0 1 1 0 0 0\n",
         "line 8: 'skin' lists eight numbers a vertex: bone index and weight four times"},
        {"  skin 0 0 1 1 0 0 0 0\n", "",
         "line 2: 'skin' gives every vertex its bones or none (the mesh 'Arm')"},
        {"  skin 0 0 1 1 0 0 0 0\n", "  skin 0 0 2 1 0 0 0 0\n",
         "line 2: a vertex names a bone that has no bind pose (the mesh 'Arm')"},
        {"  delta 2 0 0 4\n", "  delta 3 0 0 4\n",
         "line 2: a delta names a vertex the mesh does not have (the mesh 'Arm')"},
        {"  blendshape bulge 100\n", "  blendshape bulge 40\n", "line 11: a channel's frames go up in weight"},
        {"  bindpose 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n", "  bindpose 1 0 0\n",
         "line 5: a bind pose is 16 numbers, row by row"},
        {"  skinned Arm quality 4 offscreen\n", "  skinned Ghost\n",
         "line 14: the mesh 'Ghost' is no Mesh asset of the scene"},
        {"  skinned Arm quality 4 offscreen\n", "  skinned Arm quality 3\n",
         "line 14: a skinned mesh renderer's quality is 0 (the quality settings'), 1, 2 or 4 bones"},
        {"  bones Bone0 Bone1\n", "  bones Bone0 Elbow\n",
         "line 14: the bone 'Elbow' of 'Arm' is no game object of its scene"},
        {"  skinned Arm quality 4 offscreen\n", "",
         "line 14: 'bones' belongs to a 'skinned' game object"}, // the line above is gone
    };
    for (const auto& c : cases)
    {
        std::string text = kArm;
        // Only the first match is replaced. The assertion after it catches a case whose statement
        // no longer stands in kArm word for word, which would otherwise test the unbroken text.
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(text, ".", description, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}
} // namespace
