/*
 * Checks finding transforms by path, from a given start and across the whole scene, and building a
 * path from a transform. The tests share one small hierarchy made in SetUp, which includes two
 * siblings with the same name. The last test adds a very deep chain by hand to check the depth
 * limit.
 */
#include "Runtime/Core/GameObjects/Tests/GameObjectTestFixture.h"

namespace gotest
{
class TransformPathTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Root / A / B / C, Root / A2, Root / Twin / X, Root / Twin / Y, Other (root)
        root = &TransformOf(*MakeGameObject("Root"));
        a = &TransformOf(*MakeGameObject("A", true, root));
        b = &TransformOf(*MakeGameObject("B", true, a));
        c = &TransformOf(*MakeGameObject("C", true, b));
        a2 = &TransformOf(*MakeGameObject("A2", true, root));
        // Two siblings named "Twin" with different children: finding "Twin/Y" means going on to
        // the second one after the first has no child Y.
        twin1 = &TransformOf(*MakeGameObject("Twin", true, root));
        x = &TransformOf(*MakeGameObject("X", true, twin1));
        twin2 = &TransformOf(*MakeGameObject("Twin", true, root));
        y = &TransformOf(*MakeGameObject("Y", true, twin2));
        other = &TransformOf(*MakeGameObject("Other"));
    }
    Transform *root, *a, *b, *c, *a2, *twin1, *x, *twin2, *y, *other;
};

TEST_F(TransformPathTest, RelativeLookups)
{
    struct Case
    {
        Transform* start;
        const char* path;
        Transform* expected;
    };
    // Names match whole and by case, so "a" and "AB" find nothing, and "..x" is a name, not a step
    // up. A trailing slash is ignored. In "B//Other" the rest after B is "/Other", which is looked
    // up among the root objects and so leaves the start's own hierarchy.
    const Case cases[] = {
        {root, "", root},           {root, "A/B/C", c},     {a, "B/C", c},          {root, "a", nullptr},
        {root, "A2", a2},           {root, "A/B/", b}, {b, "..", a},           {root, "..", nullptr},
        {b, "../..", root},         {a, "../A2", a2},        {root, "Twin/Y", y},    {root, "Twin/X", x},
        {root, "AB", nullptr},      {root, "A/B/C/D", nullptr}, {c, "..x", nullptr}, {a, "B//Other", other},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(Transform::Find(testCase.start, testCase.path), testCase.expected) << testCase.path;
}

TEST_F(TransformPathTest, GlobalLookups)
{
    EXPECT_EQ(FindGameObjectByPath("Root/A/B"), b);
    EXPECT_EQ(FindGameObjectByPath("/Root"), root);
    EXPECT_EQ(FindGameObjectByPath("/A"), nullptr);  // not a root
    EXPECT_EQ(FindGameObjectByPath("A/B"), b);       // any active game object named A
    EXPECT_EQ(FindGameObjectByPath("Roo"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("RootX"), nullptr);
    EXPECT_EQ(FindGameObjectByPath(""), nullptr);
    EXPECT_EQ(FindGameObjectByPath("/"), nullptr);
    b->GetGameObject().SetActive(false);
    // Global lookups skip what is inactive in the hierarchy: C's own flag is still set, but its
    // parent B is off.
    EXPECT_EQ(FindGameObjectByPath("Root/A/B"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("Root/A/B/C"), nullptr);
}

TEST_F(TransformPathTest, PathsFromAncestors)
{
    EXPECT_EQ(Transform::BuildPathFromAncestor(*c, root), "A/B/C");
    EXPECT_EQ(Transform::BuildPathFromAncestor(*c, nullptr), "Root/A/B/C");
    // Other is not an ancestor of C, so the walk runs up to the root, as it does for null.
    EXPECT_EQ(Transform::BuildPathFromAncestor(*c, other), "Root/A/B/C");
    std::string path;
    AppendPathComponent(path, "A");
    AppendPathComponent(path, "B");
    EXPECT_EQ(path, "A/B");
}

TEST_F(TransformPathTest, LookupsStopBeyond2000Levels)
{
    Transform* parent = other;
    for (int i = 0; i < 2001; ++i)
    {
        Transform& t = TransformOf(*MakeGameObject("n", false));
        // Both directions of the link are written directly, without SetParent: the parent id in
        // the child and the entry in the parent's child list.
        t.SetParentInstanceIDInternal(parent->GetInstanceID());
        parent->GetChildrenInternal().push_back(LazyPtr<Transform>(&t));
        parent = &t;
    }
    std::string path = "n";
    // The path starts with one component and gains 1999, which makes 2000. The chain has 2001
    // levels, so the longer path below names an existing transform and fails because of the limit
    // alone.
    for (int i = 1; i < 2000; ++i)
        path += "/n";
    EXPECT_NE(Transform::Find(other, path.c_str()), nullptr); // 2000 components: depth 2000
    path += "/n";
    EXPECT_EQ(Transform::Find(other, path.c_str()), nullptr);
}
} // namespace gotest
