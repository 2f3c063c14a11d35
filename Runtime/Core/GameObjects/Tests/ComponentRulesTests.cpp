// Adding components under the rule tables, and the script rules through a
// scripting host that knows a few script classes.

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"

namespace gotest
{
namespace
{
// Builds game objects through the fixture, asks for components by class id, script class or name,
// and compares the resulting component order and refusal texts word for word. Native classes are
// picked by id alone, while scripts pass id 114 together with a ScriptingClass. The script tests
// add a fake scripting host, which is filled in before a script is requested. Later checks in a
// test build on the objects and counts left by earlier ones, so the order of the statements
// matters.
typedef UtilityTest ComponentRulesTest;

TEST_F(ComponentRulesTest, RequirementsComeFirstAndTheRequestedComponentIsReturned)
{
    // The names form a variable argument list, so the closing nullptr is what ends it.
    GameObject* go = CreateGameObject("Door", "Transform", nullptr);
    std::string error = "untouched";
    Component* joint = AddComponent(*go, ID("HingeJoint"), nullptr, &error);
    ASSERT_NE(joint, nullptr);
    // The Rigidbody is added before the joint, so handing back the first component made instead of
    // the requested one would fail here.
    EXPECT_EQ(joint->GetClassName(), "HingeJoint");
    EXPECT_EQ(ComponentNames(*go), (std::vector<std::string> {"Transform", "Rigidbody", "HingeJoint"}));

    // A bare game object: TextMesh needs Transform and MeshRenderer, and
    // MeshRenderer (a Renderer) needs the Transform already planned.
    GameObject* bare = CreateGameObject("Label", nullptr);
    ASSERT_NE(AddComponentByName(*bare, "TextMesh"), nullptr);
    EXPECT_EQ(ComponentNames(*bare), (std::vector<std::string> {"Transform", "MeshRenderer", "TextMesh"}));

    // Creating with a list: the Transform comes in as the mesh filter's requirement.
    GameObject* listed = CreateGameObject("Box", "MeshFilter", "BoxCollider", "MeshRenderer", nullptr);
    EXPECT_TRUE(listed->IsActive());
    // MeshRenderer also needs a Transform, but finds the one already brought in by MeshFilter, so
    // the list holds it once.
    EXPECT_EQ(ComponentNames(*listed),
              (std::vector<std::string> {"Transform", "MeshFilter", "BoxCollider", "MeshRenderer"}));
}

TEST_F(ComponentRulesTest, RefusalsHandBackTheTextAndChangeNothing)
{
    // One refused addition: the components put on top of a Transform first, the class then asked
    // for, and the whole expected message.
    struct Case
    {
        std::vector<const char*> existing;
        const char* added;
        const char* text;
    };
    // In the last case TextMesh is requested but the message names MeshRenderer: the conflict lies
    // in a requirement. Since the game object must stay unchanged, the whole plan has to be
    // checked before its first component is added.
    const Case cases[] = {
        {{"Rigidbody"}, "BoxCollider2D",
         "Can't add component 'BoxCollider2D' to Go because it conflicts with the existing 'Rigidbody' derived component!"},
        {{"MeshRenderer"}, "MeshRenderer",
         "Can't add component 'MeshRenderer' to Go because such a component is already added to the game object!"},
        {{}, "Collider",
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead."},
        {{}, "GameObject", "Can't add component because 'GameObject' is not derived from Component."},
        {{"SpriteRenderer"}, "TextMesh",
         "Can't add component 'MeshRenderer' to Go because it conflicts with the existing 'SpriteRenderer' derived "
         "component!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.added);
        GameObject* go = CreateGameObject("Go", "Transform", nullptr);
        for (const char* name : c.existing)
            ASSERT_NE(AddComponentByName(*go, name), nullptr) << name;
        // Taken after the preparing additions and before the refused one, so a requirement left
        // behind by a half-finished addition would show up.
        const std::vector<std::string> before = ComponentNames(*go);
        const size_t logged = CapturedLog::Messages().size();
        std::string error;
        EXPECT_EQ(AddComponent(*go, ID(c.added), nullptr, &error), nullptr);
        EXPECT_EQ(error, c.text);
        EXPECT_EQ(ComponentNames(*go), before);
        EXPECT_EQ(CapturedLog::Messages().size(), logged) << "refusals are handed back, not logged";
    }
}

TEST_F(ComponentRulesTest, MultipleAllowedHoldsExactClasses)
{
    GameObject* go = CreateGameObject("Go", "Transform", nullptr);
    EXPECT_NE(AddComponent(*go, ID("BoxCollider")), nullptr);
    EXPECT_NE(AddComponent(*go, ID("BoxCollider")), nullptr);
    EXPECT_NE(AddComponent(*go, ID("MeshCollider")), nullptr);
    // Collider answers false although two BoxColliders were accepted above: the answer for a base
    // says nothing about the classes derived from it.
    EXPECT_FALSE(IsMultipleAllowed(ID("Collider")));
    EXPECT_TRUE(IsMultipleAllowed(ID("MonoBehaviour")));
    // The comparison covers the order too: 4, the Transform, comes before 50.
    EXPECT_EQ(FindRequiredComponents(ID("Joint2D")), (std::vector<int> {4, 50}));
    // Derived classes inherit the rows of their bases.
    EXPECT_EQ(FindRequiredComponents(ID("HingeJoint2D")), (std::vector<int> {4, 50}));
    EXPECT_EQ(FindRequiredComponents(ID("AudioEchoFilter")), (std::vector<int> {180}));
}

TEST_F(ComponentRulesTest, AddingByName)
{
    GameObject* go = CreateGameObject("Go", "Transform", nullptr);
    // The class is found with its namespace prefix, and the component then reports the bare class
    // name.
    Component* light = AddComponentByName(*go, "KavioEngine.Light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetClassName(), "Light");
    std::string error;
    EXPECT_EQ(AddComponentByName(*go, "Nothing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'Nothing' doesn't exist!");
    // Mesh is a known class, so it gets past the lookup that refused 'Nothing' and fails on its
    // base class instead. The same string is reused, so the new text must replace the old one, not
    // be appended.
    EXPECT_EQ(AddComponentByName(*go, "Mesh", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Mesh' is not derived from Component.");

    // A generated prefab (persistent, hide-flag bit 3) is never modified.
    GameObject* prefab = CreateGameObjectWithHideFlags("Prefab", false, 8, "Transform", nullptr);
    // The flags value 8 is bit 3 (1 << 3). It reaches both the game object and the Transform made
    // with it.
    EXPECT_EQ(prefab->GetHideFlags(), 8);
    EXPECT_FALSE(prefab->IsActive());
    EXPECT_EQ(prefab->QueryTransform()->GetHideFlags(), 8);
    // The hide flag is already set by creation; persistence supplies the other half of the
    // condition, just for the refused call.
    prefab->SetPersistent(true);
    EXPECT_EQ(AddComponentByName(*prefab, "Light", &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Light' to Prefab because the game object is a generated prefab and can only "
                     "be modified through an AssetPostprocessor.");
    prefab->SetPersistent(false);

    // A list logs each failure as an error and goes on.
    AddComponentsByNames(*go, "Nothing", "Camera", nullptr);
    // The list form takes no error string, so its failures can only be seen in the log. Camera,
    // named after the failing entry, must still arrive.
    EXPECT_EQ(CapturedLog::Count("Can't add component because class 'Nothing' doesn't exist!"), 1u);
    EXPECT_NE(go->QueryComponentByClassID(ID("Camera")), nullptr);
}

// Gives the host five script classes and two engine types that scripts can name as requirements.
// Tests may change a class description later, because the host is handed pointers to these members
// and not copies.
class ScriptRulesTest : public UtilityTest
{
protected:
    void SetUp() override
    {
        UtilityTest::SetUp();
        SetScriptingHostInterface(&m_Host);
        m_Collider.name = "Collider";
        m_Collider.nameSpace = "KavioEngine";
        m_Rigidbody.name = "Rigidbody";
        m_Rigidbody.nameSpace = "KavioEngine";
        m_Host.engineClasses[ID("Rigidbody")] = &m_Rigidbody;
        for (ScriptingClass* klass : {&m_Player, &m_Boss, &m_NeedsCollider, &m_NeedsBody, &m_Broken})
        {
            // Each script class gets an object of its own as its script, so behaviours that share
            // one native class can be told apart by that pointer.
            m_Scripts.push_back(static_cast<Object*>(Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault)));
            klass->script = m_Scripts.back();
            m_Host.classes.push_back(klass);
        }
        m_Player.name = "Player";
        m_Player.single = true;
        m_Boss.name = "Boss";
        // Boss does not set single itself, so a refusal to add it next to a Player has to come
        // from the base class.
        m_Boss.base = &m_Player;
        m_NeedsCollider.name = "NeedsCollider";
        m_NeedsCollider.required = {&m_Collider};
        m_NeedsBody.name = "NeedsBody";
        m_NeedsBody.required = {&m_Rigidbody};
        m_Broken.name = "Broken";
    }

    FakeScriptingHost m_Host;
    ScriptingClass m_Collider, m_Rigidbody, m_Player, m_Boss, m_NeedsCollider, m_NeedsBody, m_Broken;
    std::vector<Object*> m_Scripts;
};

TEST_F(ScriptRulesTest, SingleInstanceAndScriptRequirements)
{
    GameObject* go = CreateGameObject("Hero", "Transform", nullptr);
    std::string error;
    ASSERT_NE(AddComponentByName(*go, "Player", &error), nullptr) << error;
    // Id 114 gives a MonoBehaviour whatever the script; the ScriptingClass argument tells which
    // script is meant.
    EXPECT_EQ(AddComponent(*go, 114, &m_Player, &error), nullptr);
    EXPECT_EQ(error, "Can't add 'Player' to Hero because a 'Player' is already added to the game object!");
    EXPECT_EQ(AddComponent(*go, 114, &m_Boss, &error), nullptr);
    EXPECT_EQ(error, "Can't add 'Boss' to Hero because a 'Player' is already added to the game object!");

    // The requirement is Collider, which is abstract and cannot be created on the script's behalf.
    // The addition is refused, and the message offers the concrete classes instead.
    EXPECT_EQ(AddComponent(*go, 114, &m_NeedsCollider, &error), nullptr);
    EXPECT_EQ(error, "Adding component failed. Add required component of type 'MeshCollider' or 'BoxCollider' or "
                     "'SphereCollider' or 'CapsuleCollider' or 'RaycastCollider' or 'CharacterController' or "
                     "'WheelCollider' or 'TerrainCollider' to the game object 'Hero' first.");
    // The two are the Transform and the Player behaviour: the three refusals above added nothing.
    EXPECT_EQ(go->GetComponentCount(), 2);

    // An engine type named by a script requirement is planned before the script.
    ASSERT_NE(AddComponent(*go, 114, &m_NeedsBody, &error), nullptr);
    // The first MonoBehaviour is Player from above, the last is NeedsBody, with its Rigidbody
    // placed just before it.
    EXPECT_EQ(ComponentNames(*go),
              (std::vector<std::string> {"Transform", "MonoBehaviour", "Rigidbody", "MonoBehaviour"}));
    // Removing the rigidbody is refused on the script's behalf.
    Component* body = go->QueryComponentByClassID(ID("Rigidbody"));
    // This only asks and does not remove: the body is still found on the game object further down.
    EXPECT_FALSE(CanRemoveComponent(*body, error));
    EXPECT_EQ(error, "Can't remove Rigidbody because NeedsBody (Script) depends on it");

    // Looking a behaviour up by its script, and the names messages use.
    Component* needsBody = GetComponentByScript(*go, 114, m_NeedsBody.script);
    // Player is the first MonoBehaviour on this object, so matching by class id alone would return
    // the wrong one.
    ASSERT_NE(needsBody, nullptr);
    EXPECT_EQ(GetComponentTypeName(needsBody), "NeedsBody (Script)");
    // The type name carries the suffix (Script), while the display name puts the bare script name
    // in brackets after the game object's name.
    EXPECT_EQ(GetObjectDisplayName(needsBody), "Hero (NeedsBody)");
    // A null script matches no behaviour, although two are present. For a native class such as
    // Rigidbody the id decides and null is the normal argument.
    EXPECT_EQ(GetComponentByScript(*go, 114, nullptr), nullptr);
    EXPECT_EQ(GetComponentByScript(*go, 114, m_Broken.script), nullptr);
    EXPECT_EQ(GetComponentByScript(*go, ID("Rigidbody"), nullptr), body);

    // The checked lookup both answers -1 and raises one exception through the host.
    EXPECT_EQ(TagNameToIDChecked("NoSuchTag"), -1);
    EXPECT_EQ(m_Host.exceptions, (std::vector<std::string> {"Tag: NoSuchTag is not defined!"}));
}

TEST_F(ScriptRulesTest, ScriptStatesRefuseWithTheirTexts)
{
    const std::pair<int, const char*> cases[] = {
        {-3, "Can't add script behaviour Broken. The scripts file name does not match the name of the class defined in "
             "the script!"},
        {-1, "Script Broken has not finished compilation yet. Please wait until compilation of the script has finished "
             "and try again."},
        {-4, "Can't add script behaviour Broken. The script class can't be abstract!"},
        {-5, "Can't add script behaviour Broken. The script can't be an interface!"},
        {-6, "Can't add script behaviour Broken. Generic MonoBehaviours are not supported!"},
        {-2, "Can't add script behaviour Broken. The script needs to derive from MonoBehaviour!"},
    };
    GameObject* go = CreateGameObject("Go", "Transform", nullptr);
    for (const auto& c : cases)
    {
        // The same class description is changed before each attempt, so the state has to be read
        // anew on every addition and not remembered from an earlier one.
        m_Broken.state = c.first;
        std::string error;
        EXPECT_EQ(AddComponent(*go, 114, &m_Broken, &error), nullptr);
        EXPECT_EQ(error, c.second);
    }
    // Only the Transform is left after six refusals.
    EXPECT_EQ(go->GetComponentCount(), 1);
}
} // namespace
} // namespace gotest
