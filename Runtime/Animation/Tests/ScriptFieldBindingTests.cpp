// Curve bindings into script behaviours over a started scripting runtime: a
// data folder by the project's writer with the test scripts' assembly and
// their MonoScripts; fields found in the managed instance by their names'
// hashes (generic) and by their type-tree paths (legacy), a binding made for
// a base class reaching a derived behaviour, and the enabled flag.

#include <gtest/gtest.h>

#include <string>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Serialize/Loading/GameManagerLoading.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

namespace script_field_binding_tests
{
bool s_Loaded = false;
// Starts non-empty, so a set-up that stopped before PlayerLoadGlobalManagers cannot pass for the
// empty string that the fixture takes as success.
std::string s_LoadError = "not run";

// Brings the scripting runtime up once for the whole test program. SetUp cannot fail a test by
// itself: its early returns just leave s_Loaded false, and the fixture turns that into a failure
// of each test.
class ScriptRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ResetEngineStateForTests();
        InstallScriptingBindings();
        const std::string folder = MakeScriptingDataFolder("ScriptFieldBindings_Data", false, {"AnimatedScripts.dll"});
        DataFolderDescription description;
        description.builtinResources = false;
        SceneDescription scene;
        scene.scenePath = "mainData";
        description.scenes.push_back(scene);
        description.scriptAssemblyNames = {"KavioEngine.dll", "", "AnimatedScripts.dll"};
        description.scripts.push_back({"AnimatedBase", "Game", "AnimatedScripts.dll", 0});
        description.scripts.push_back({"AnimatedDerived", "Game", "AnimatedScripts.dll", 0});
        if (!WriteDataFolder(folder, description))
            return;
        // The registry before the classes, as the start-up callbacks make it.
        CreateAnimationBinder();
        CreateAnimationBindingRegistry();
        // The base's owners are registered first and the scripting classes added after them, so
        // the single RunClassStartup call covers both.
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterScriptingClasses();
            }
        } startup;
        RunClassStartup(startup);
        const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(folder);
        // The runtime has to be in before the managers are read from the data folder, because that
        // folder's scripts refer to classes in the loaded assemblies.
        s_Loaded = LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0);
        if (!s_Loaded)
            return;
        SetBasePath(folder);
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(folder);
        s_LoadError = PlayerLoadGlobalManagers("mainData");
    }
    void TearDown() override
    {
        if (!s_Loaded)
            return;
        // Engine state goes first, while the registry, the binder and the runtime it may refer to
        // still exist. The runtime is then shut down before its library is unloaded, since the
        // shutdown itself runs code from that library.
        ResetEngineStateForTests();
        DestroyAnimationBindingRegistry();
        DestroyAnimationBinder();
        ShutdownScriptingRuntime();
        UnloadScriptingRuntime();
    }
};

// The initializer runs before main, which is what gets the environment registered in time. The
// test framework takes ownership of the object, so nothing here deletes it.
const auto* const s_Environment = ::testing::AddGlobalTestEnvironment(new ScriptRuntimeEnvironment);

// Gives each test a fresh m_Made list and helpers that look at a behaviour from the managed side,
// so that what a binding wrote is checked without going through the binding again.
class ScriptFieldBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_Loaded);
        ASSERT_EQ("", s_LoadError);
        ASSERT_NE(nullptr, GetAnimationBindingRegistry());
    }
    void TearDown() override
    {
        for (Kavio::GameObject* gameObject : m_Made)
            DestroyGameObjectHierarchy(*gameObject);
    }

    MonoBehaviour& Add(const char* name, const char* script)
    {
        Kavio::GameObject* gameObject = CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr);
        // Kept so that TearDown destroys the object; the tests themselves only hold the behaviour.
        m_Made.push_back(gameObject);
        Kavio::Component* component = AddComponentByName(*gameObject, script);
        EXPECT_NE(nullptr, component) << script;
        return *static_cast<MonoBehaviour*>(component);
    }
    // Asks the Mono runtime directly instead of a bound curve. The walk begins at the behaviour's
    // own class and climbs through the parents until the name is found, so a field of the base
    // script is reached from a derived instance. A result of -1 means no such field, a value that
    // no test here expects.
    static float ManagedFloat(MonoBehaviour& behaviour, const char* field)
    {
        MonoObject* instance = behaviour.GetInstance();
        MonoClassField* found = nullptr;
        for (MonoClass* k = behaviour.GetClass(); k && !found; k = KAVIO_RUNTIME.mono_class_get_parent(k))
            found = KAVIO_RUNTIME.mono_class_get_field_from_name(k, field);
        float value = -1;
        if (found)
            KAVIO_RUNTIME.mono_field_get_value(instance, found, &value);
        return value;
    }
    // The lookup begins at the parent of the behaviour's class, so this suits a derived behaviour
    // whose field is declared by the base script. The bool is read as one byte, and anything but 0
    // counts as true.
    static bool ManagedBool(MonoBehaviour& behaviour, const char* field)
    {
        MonoClassField* found = KAVIO_RUNTIME.mono_class_get_field_from_name(
            KAVIO_RUNTIME.mono_class_get_parent(behaviour.GetClass()), field);
        UInt8 value = 2;
        KAVIO_RUNTIME.mono_field_get_value(behaviour.GetInstance(), found, &value);
        return value != 0;
    }
    // The behaviour passed in supplies only its script's instance ID; the object that gets bound
    // is chosen by the transform handed to BindFloatValue. That is how a test can pair the base
    // script with the derived object. The field name travels only as its CRC32.
    static GenericBinding ScriptBinding(MonoBehaviour& scriptOf, const char* attribute, int customType = 0)
    {
        GenericBinding binding;
        binding.attribute = CRC32OfString(attribute);
        binding.classID = UInt16(ClassID::MonoBehaviour);
        binding.customType = UInt8(customType);
        binding.script = PPtr<Object>(scriptOf.GetScript().GetInstanceID());
        return binding;
    }

    std::vector<Kavio::GameObject*> m_Made;
};

// Most bindings here name the base script while the target transform sits on the derived object,
// so a match shows that the class hierarchy is followed and not just an equal script.
TEST_F(ScriptFieldBindingTest, FieldsOfABaseScriptBindOnADerivedBehaviour)
{
    MonoBehaviour& base = Add("Base", "AnimatedBase");
    MonoBehaviour& derived = Add("Derived", "AnimatedDerived");
    Transform& target = *derived.GetGameObject().QueryTransform();
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();

    GenericBoundCurve speed;
    ASSERT_EQ(kBindingValueFloat, registry.BindFloatValue(ScriptBinding(base, "speed"), target, speed));
    EXPECT_EQ(&derived, speed.targetObject);
    EXPECT_EQ(1.0f, GetGenericBoundFloat(speed)) << "the field's initial value, read in the managed instance";
    SetGenericBoundFloat(speed, 5.5f);
    // Read back through Mono, which proves that 5.5 landed in the managed field and not in some
    // copy held by the curve.
    EXPECT_EQ(5.5f, ManagedFloat(derived, "speed"));
    GenericBoundDidModify(derived);

    // A private serialized field and a bool (stored as a flagged byte).
    GenericBoundCurve hidden, running;
    ASSERT_EQ(kBindingValueFloat, registry.BindFloatValue(ScriptBinding(base, "hidden"), target, hidden));
    EXPECT_EQ(3.0f, GetGenericBoundFloat(hidden));
    ASSERT_EQ(kBindingValueBool, registry.BindFloatValue(ScriptBinding(base, "running"), target, running));
    // The two values bracket the threshold for true: -0.002 counts although it is negative, while
    // 0.0005 is taken as zero. A plain test for nonzero would give true for both.
    SetGenericBoundFloat(running, -0.002f);
    EXPECT_TRUE(ManagedBool(derived, "running"));
    SetGenericBoundFloat(running, 0.0005f);
    EXPECT_FALSE(ManagedBool(derived, "running"));

    // The derived class's own field, for its own script; not on a base-only
    // behaviour.
    GenericBoundCurve extra;
    ASSERT_EQ(kBindingValueFloat, registry.BindFloatValue(ScriptBinding(derived, "extra"), target, extra));
    EXPECT_EQ(2.0f, GetGenericBoundFloat(extra));
    // The same binding that just succeeded fails here, because the only behaviour on this object
    // is of the base class, which lacks the derived script.
    EXPECT_EQ(kBindingFailed, registry.BindFloatValue(ScriptBinding(derived, "extra"),
                                                      *base.GetGameObject().QueryTransform(), extra));
    // Here the behaviour is found but no field has this name's hash, and that must also come back
    // as kBindingFailed.
    EXPECT_EQ(kBindingFailed, registry.BindFloatValue(ScriptBinding(base, "nothing"), target, extra));

    // The enabled flag through binding type 24.
    GenericBoundCurve enabled;
    ASSERT_EQ(kBindingValueBool, registry.BindFloatValue(ScriptBinding(base, "m_Enabled", 24), target, enabled));
    SetGenericBoundFloat(enabled, 0.0f);
    // Checked through GetEnabled on the behaviour itself, since this flag is not one of the
    // script's managed fields.
    EXPECT_FALSE(derived.GetEnabled());
    EXPECT_EQ(0.0f, GetGenericBoundFloat(enabled));
    SetGenericBoundFloat(enabled, 1.0f);
    EXPECT_TRUE(derived.GetEnabled());

    // A table per script class, rebuilt after the tables are cleared.
    registry.ClearScriptFieldTables();
    ASSERT_EQ(kBindingValueFloat, registry.BindFloatValue(ScriptBinding(base, "speed"), target, speed));
    // Still the 5.5 written above: clearing the tables drops the lookup data, not the values in
    // the instance.
    EXPECT_EQ(5.5f, GetGenericBoundFloat(speed));
}

// The legacy route takes the field by name and the script as a resolved object, where the generic
// route takes a hash and an instance ID. Both must end at the same managed field of the derived
// behaviour.
TEST_F(ScriptFieldBindingTest, LegacyCurvesFindScriptFieldsInTheManagedInstance)
{
    MonoBehaviour& base = Add("LegacyBase", "AnimatedBase");
    MonoBehaviour& derived = Add("LegacyDerived", "AnimatedDerived");
    Object* script = base.GetScript().Resolve();
    BoundCurve bound;
    ASSERT_TRUE(GetAnimationBinder()->BindCurve(CurveID("", int(ClassID::MonoBehaviour), "hidden", script), bound,
                                                *derived.GetGameObject().QueryTransform()));
    EXPECT_EQ(kBindFloat, bound.GetKind());
    EXPECT_EQ(&derived, bound.targetObject);
    EXPECT_TRUE(SetBoundCurveFloatValue(bound, 9.0f));
    EXPECT_EQ(9.0f, ManagedFloat(derived, "hidden"));
    ASSERT_TRUE(GetAnimationBinder()->BindCurve(CurveID("", int(ClassID::MonoBehaviour), "running", script), bound,
                                                *derived.GetGameObject().QueryTransform()));
    // The same BoundCurve is bound again and now reports a different kind, so a bool field is told
    // apart from the float bound before it.
    EXPECT_EQ(kBindFloatToBool, bound.GetKind());
    // Without the script there is no behaviour to bind.
    EXPECT_FALSE(GetAnimationBinder()->BindCurve(CurveID("", int(ClassID::MonoBehaviour), "hidden", nullptr), bound,
                                                 *derived.GetGameObject().QueryTransform()));
}
} // namespace script_field_binding_tests
