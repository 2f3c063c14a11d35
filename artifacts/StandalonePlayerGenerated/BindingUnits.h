#pragma once

// The binding units: the native functions behind the internal calls of the
// engine's managed API ("KavioEngine." + class + "::" + method), one unit per
// group of managed classes. A unit holds two parallel tables in the same
// order, its managed names ended by a null entry and its native functions,
// and one registration routine that hands each pair to the scripting runtime.
//
// Registration runs once per process, on the main thread, when the scripting
// runtime has made its root domain and before any assembly loads (the
// scripting host calls RegisterAllScriptingBindings then); the tables are
// static and read-only, and a name is never registered twice.

// Hands names[i] and functions[i] to the current sink, from the first entry
// to the null name.
void RegisterBindingUnit(const char* const* names, const void* const* functions);

// The units, in their registration order.
void RegisterBindingUnit_KavioEngineScriptableObject();
void RegisterBindingUnit_KavioEngineCrashReport();
void RegisterBindingUnit_KavioEngineAssetBundle();
void RegisterBindingUnit_KavioEngineGradient();
void RegisterBindingUnit_KavioEngineGraphics();
void RegisterBindingUnit_KavioEngineTexture();
void RegisterBindingUnit_KavioEngineGUI();
void RegisterBindingUnit_KavioEngineGUIElement();
void RegisterBindingUnit_KavioEngineGUIUtility();
void RegisterBindingUnit_KavioEngineGUILayoutUtility();
void RegisterBindingUnit_KavioEngineGUISettings();
void RegisterBindingUnit_KavioEngineGUIStyle();
void RegisterBindingUnit_KavioEngineEvent();
void RegisterBindingUnit_KavioEngineGizmos();
void RegisterBindingUnit_KavioEngineMath();
void RegisterBindingUnit_KavioEngineParticleSystem();
void RegisterBindingUnit_KavioEngineAsyncOperation();
void RegisterBindingUnit_KavioEngineObject();
void RegisterBindingUnit_KavioEngineCamera();
void RegisterBindingUnit_KavioEngineComponent();
void RegisterBindingUnit_KavioEngineCompute();
void RegisterBindingUnit_KavioEngineGameObject();
void RegisterBindingUnit_KavioEngineMonoBehaviour();
void RegisterBindingUnit_KavioEngineTransform();
void RegisterBindingUnit_KavioEngineLODGroup();
void RegisterBindingUnit_KavioEngineMaterial();
void RegisterBindingUnit_KavioEngineTime();
void RegisterBindingUnit_KavioEngineBehaviour();
void RegisterBindingUnit_KavioEngineDebug();
void RegisterBindingUnit_KavioEngineDisplay();
void RegisterBindingUnit_KavioEngineLight();
void RegisterBindingUnit_KavioEngineRandom();
void RegisterBindingUnit_KavioEngineInput();
void RegisterBindingUnit_KavioEngineApplication();
void RegisterBindingUnit_KavioEngineSprite();
void RegisterBindingUnit_KavioEngineLightProbeGroup();
void RegisterBindingUnit_KavioEngineCursor();
void RegisterBindingUnit_KavioEnginePlayerPrefs();
void RegisterBindingUnit_KavioEngineNetwork();
void RegisterBindingUnit_KavioEngineTextAsset();
void RegisterBindingUnit_KavioEngineWWW();
void RegisterBindingUnit_KavioEngineProceduralMaterial();
void RegisterBindingUnit_KavioEngineWindZone();
void RegisterBindingUnit_KavioEngineLegacyParticles();
void RegisterBindingUnit_KavioEngineTerrain();

enum { kScriptingBindingUnitCount = 44 };

// The units of the built-in modules: each is its module's binding function
// (SetBuiltinModuleBindings), run when the modules' bindings are registered,
// after the core units, rather than as core groups.
void RegisterBindingUnit_KavioEnginePhysics();
void RegisterBindingUnit_KavioEngineAudio();
void RegisterBindingUnit_KavioEngineNavigation();
// MovieTexture and WebCamTexture, registered with the audio unit.
void RegisterBindingUnit_KavioEngineVideoTexture();
void RegisterBindingUnit_KavioEnginePhysics2D();
void RegisterBindingUnit_KavioEngineAnimation();
// The animation module's second unit (AnimatorOverrideController), run by
// its first.
void RegisterBindingUnit_KavioEngineAnimatorOverrideController();
// The animation module's avatar units (AvatarBuilder; Avatar and HumanTrait),
// run by its first.
void RegisterBindingUnit_KavioEngineAvatarBuilder();
void RegisterBindingUnit_KavioEngineAvatar();
// The animation module's Animator unit (Animator and AnimationInfo), run by
// its first.
void RegisterBindingUnit_KavioEngineAnimator();

// Installs the units as the core binding groups and the module units as
// their modules' bindings, so that the scripting host's start-up registers
// them (RegisterAllScriptingBindings). Idempotent; call it before the
// scripting runtime starts.
void InstallScriptingBindings();

// Runs every unit in order (the modules' last) into `sink` instead of the
// runtime: the names and functions exactly as registration hands them over
// (tests and tools).
typedef void (*ScriptingBindingSink)(const char* name, const void* function, void* userData);
void ForEachScriptingBinding(ScriptingBindingSink sink, void* userData);
