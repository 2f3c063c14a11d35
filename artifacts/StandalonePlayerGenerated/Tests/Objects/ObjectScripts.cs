// Scripts of the Object, Component and GameObject tests. Each check answers
// an int: 0 when everything held, else the number of the first failed step,
// so a failure names its step without formatting numbers in managed code.
using System;
using KavioEngine;
using Object = KavioEngine.Object;

namespace ObjectTests
{
    // A script whose fields point into and out of its hierarchy.
    public class Holder : MonoBehaviour
    {
        public GameObject child;
        public GameObject outside;
        public int value;
        public string text;
        public static int awakes;
        public static bool childSeenInAwake;
        public static Vector3 positionInAwake;
        void Awake()
        {
            ++awakes;
            childSeenInAwake = child != null;
            positionInAwake = transform.position;
        }
    }

    // Adding it adds a Receiver first.
    [RequireComponent(typeof(Receiver))]
    public class Needy : MonoBehaviour {}

    [DisallowMultipleComponent]
    public class Single : MonoBehaviour {}

    public class Receiver : MonoBehaviour
    {
        public static int received;
        public static object lastValue;
        void Hello(object value) { ++received; lastValue = value; }
    }

    public class Destroyer : MonoBehaviour
    {
        public static int received;
        void Hello() { ++received; Object.DestroyImmediate(gameObject); }
    }

    // Destroyed from their own OnDisable, while Destroy switches them off.
    public class SelfDestroyer : MonoBehaviour
    {
        public static int disabled;
        void OnDisable() { ++disabled; Object.DestroyImmediate(this); }
    }

    public class GameObjectDestroyer : MonoBehaviour
    {
        public static int disabled;
        void OnDisable() { ++disabled; Object.DestroyImmediate(gameObject); }
    }

    // Destroys its parent's game object (and so itself) when switched off.
    public class ParentDestroyer : MonoBehaviour
    {
        public static int disabled;
        void OnDisable()
        {
            ++disabled;
            if (transform.parent != null)
                Object.DestroyImmediate(transform.parent.gameObject);
        }
    }

    // Its constructor destroys the object named by `victim` (once): a copy
    // made by Instantiate runs it in the middle of the hierarchy walk.
    public class ConstructorDestroyer : MonoBehaviour
    {
        public static Object victim;
        public static int destroyed;
        public ConstructorDestroyer()
        {
            Object target = victim;
            victim = null;
            if (target != null)
            {
                Object.DestroyImmediate(target);
                ++destroyed;
            }
        }
    }

    public class Note : ScriptableObject
    {
        public int number = 7;
    }

    public class NotAScriptableObject : MonoBehaviour {}

    // A script named like an engine class is still a script.
    public class Camera : MonoBehaviour {}

    public static class Checks
    {
        // Fields of the copied script: the child inside points at the copy's
        // child, the object outside stays; the copy is named "(Clone)".
        public static GameObject CloneHierarchy(GameObject root, GameObject child, GameObject outside)
        {
            Holder holder = root.AddComponent<Holder>();
            holder.child = child;
            holder.outside = outside;
            holder.value = 41;
            // Longer than several of the copy's 256-byte blocks.
            holder.text = new string('x', 1000) + "end";
            Holder.awakes = 0;
            GameObject copy = (GameObject)Object.Instantiate(root);
            Holder copied = copy.GetComponent<Holder>();
            if (copy.name != "A(Clone)" || copied == null || copied == holder) return null;
            if (copied.value != 41 || copied.text != holder.text || copied.outside != outside || copied.child == child || copied.child == null) return null;
            if (copied.child.name != "C" || Holder.awakes != 1 || !Holder.childSeenInAwake) return null;
            return copied.child;
        }

        // A copy of a component is a component of a copied game object.
        public static int CloneComponent(GameObject root)
        {
            Holder holder = root.GetComponent<Holder>();
            Holder copied = Object.Instantiate(holder) as Holder;
            if (copied == null) return 1;
            if (copied.gameObject == root) return 2;
            if (copied.gameObject.name != "A(Clone)") return 3;
            Holder again = Object.Instantiate(copied) as Holder;
            if (again.gameObject.name != "A(Clone)(Clone)") return 4;
            Quaternion turn = new Quaternion(0f, 0.6f, 0f, 0.8f);
            GameObject placed = (GameObject)Object.Instantiate(root, new Vector3(1, 2, 3), turn);
            if (placed.name != "A(Clone)") return 5;
            // Placed before Awake runs; the world rotation as given.
            Vector3 p = Holder.positionInAwake;
            if (p.x != 1f || p.y != 2f || p.z != 3f) return 7;
            Quaternion r = placed.transform.rotation;
            if (Mathf.Abs(r.y - 0.6f) > 1e-6f || Mathf.Abs(r.w - 0.8f) > 1e-6f) return 8;
            try { Object.Instantiate(null); return 6; }
            catch (NullReferenceException) {}
            Object.DestroyImmediate(copied.gameObject);
            Object.DestroyImmediate(again.gameObject);
            Object.DestroyImmediate(placed);
            return 0;
        }

        // A component that belongs to no game object.
        public static int Detached(Transform detached)
        {
            if (detached.gameObject != null || detached.active) return 1;
            try { detached.GetComponent<Receiver>(); return 2; }
            catch (KavioException e) { if (e.Message != "The component is not attached to any game object!") return 3; }
            try { Transform t = detached.transform; return 4; }
            catch (KavioException) {}
            try { detached.SendMessage("Hello", 1); return 5; }
            catch (KavioException) {}
            return 0;
        }

        // A component hands out its transform again without asking the
        // engine, but only while both still exist: a destroyed component
        // raises as before, and so does one whose game object went.
        public static int TransformsOfComponentsThatGo()
        {
            GameObject made = new GameObject("Cached", typeof(Receiver));
            Receiver first = made.GetComponent<Receiver>();
            Holder second = made.AddComponent<Holder>();
            Transform transform = first.transform;
            if ((object)transform == null || (object)first.transform != (object)transform) return 1;
            if ((object)made.transform != (object)transform || (object)second.transform != (object)transform) return 2;
            Object.DestroyImmediate(first);
            try { Transform t = first.transform; return 3; }
            catch (NullReferenceException) {}
            try { Transform t = first.transform; return 4; }
            catch (NullReferenceException) {}
            if ((object)second.transform != (object)transform) return 5;
            Object.DestroyImmediate(made);
            try { Transform t = second.transform; return 6; }
            catch (NullReferenceException) {}
            if (transform != null) return 7;
            return 0;
        }

        public static GameObject Find(string path) { return GameObject.Find(path); }

        public static string FindWithTag(string tag)
        {
            try { GameObject.FindWithTag(tag); return "no exception"; }
            catch (KavioException e) { return e.Message; }
        }

        public static int RequiredAndSingleComponents()
        {
            GameObject made = new GameObject("Needing");
            if (made.AddComponent<Needy>() == null) return 1;
            if (made.GetComponents<Receiver>().Length != 1) return 2;
            if (made.AddComponent<Single>() == null) return 3;
            if (made.AddComponent<Single>() != null) return 4;
            if (made.GetComponents<Single>().Length != 1) return 5;
            Object.DestroyImmediate(made);
            return 0;
        }

        public static int ComponentsTagsLayers()
        {
            GameObject made = new GameObject("Made", typeof(Receiver));
            if (made.name != "Made" || made.transform == null) return 1;
            if (made.GetComponent<Receiver>() == null || made.GetComponent("Receiver") == null) return 2;
            if (made.GetComponent("Transform") != made.transform) return 3;
            if (made.GetComponent<Holder>() != null || made.camera != null) return 4;
            Component added = made.AddComponent("Holder");
            if (!(added is Holder) || made.GetComponents<MonoBehaviour>().Length != 2) return 5;
            if (made.GetComponents(typeof(Component)).Length != 3) return 6;
            if (made.AddComponent("NoSuchComponentClass") != null) return 7;
            Transform transform = made.transform;
            if (transform.gameObject != made || transform.GetComponent<Receiver>() == null) return 8;

            if (made.tag != "Untagged" || !made.CompareTag("Untagged")) return 9;
            made.tag = "Player";
            if (made.tag != "Player" || !transform.CompareTag("Player")) return 10;
            if (GameObject.FindWithTag("Player") != made || GameObject.FindGameObjectsWithTag("Player").Length != 1) return 11;
            if (GameObject.FindGameObjectsWithTag("Respawn").Length != 0) return 12;
            // Untagged objects are not on the tagged list.
            if (GameObject.FindWithTag("Untagged") != null || GameObject.FindGameObjectsWithTag("Untagged").Length != 0) return 25;
            try { made.CompareTag("NoSuchTag"); return 13; } catch (KavioException) {}

            made.layer = 5;
            if (made.layer != 5) return 14;
            made.layer = 40;
            if (made.layer != 5) return 15;

            made.SetActive(false);
            if (made.activeSelf || made.activeInHierarchy || transform.active) return 16;
            if (GameObject.Find("Made") != null || GameObject.FindWithTag("Player") != null) return 17;
            made.SetActive(true);
            if (!made.activeSelf || !made.activeInHierarchy) return 18;

            made.hideFlags = HideFlags.NotEditable;
            if (made.hideFlags != HideFlags.NotEditable) return 19;
            made.hideFlags = 0;
            if (made.ToString() != "Made (KavioEngine.GameObject)") return 20;

            Object.DestroyImmediate(transform);
            if (made.transform != transform) return 23;
            GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
            if (cube == null || cube.name != "Cube" || cube.transform == null) return 26;
            Object.DestroyImmediate(cube);
            if (GameObject.CreatePrimitive((PrimitiveType)6) != null) return 27;
            GameObject unnamed = new GameObject();
            if (unnamed.name != "New Game Object") return 24;
            Object.DestroyImmediate(unnamed);

            Object.DestroyImmediate(made);
            if (made != null || (object)made == null) return 21;
            try { string name = made.name; return 22; } catch (NullReferenceException) {}
            Object.Destroy(null);
            Object.DestroyImmediate(null);
            return 0;
        }

        public static int Messages(GameObject parent, GameObject child)
        {
            Receiver.received = 0;
            parent.BroadcastMessage("Hello", "x");
            if (Receiver.received != 2 || (string)Receiver.lastValue != "x") return 1;
            child.SendMessageUpwards("Hello", 2);
            if (Receiver.received != 4) return 2;
            child.GetComponent<Receiver>().SendMessage("Hello", 3);
            if (Receiver.received != 5) return 3;
            child.SetActive(false);
            child.SendMessage("Hello", 4);
            if (Receiver.received != 5) return 4;
            child.SetActive(true);
            parent.SendMessage("NoSuchMethod", SendMessageOptions.RequireReceiver);
            return 0;
        }

        public static int SendMessageToADestroyer()
        {
            GameObject doomed = new GameObject("Doomed", typeof(Destroyer), typeof(Destroyer));
            Destroyer.received = 0;
            doomed.SendMessage("Hello");
            return doomed == null && Destroyer.received == 1 ? 0 : 1;
        }

        public static void Destroy(GameObject target, float delay) { Object.Destroy(target, delay); }

        // Instantiate while a copied script's constructor destroys a source
        // object the walk has not reached yet: a sibling, or the game object
        // being copied.
        public static int InstantiateWhileASourceGoes()
        {
            ConstructorDestroyer.destroyed = 0;
            GameObject parent = new GameObject("Walked");
            GameObject first = new GameObject("First", typeof(ConstructorDestroyer));
            GameObject second = new GameObject("Second", typeof(Receiver));
            first.transform.parent = parent.transform;
            second.transform.parent = parent.transform;
            ConstructorDestroyer.victim = second;
            GameObject copy = Object.Instantiate(parent) as GameObject;
            if (ConstructorDestroyer.destroyed != 1 || second != null) return 1;
            if (copy == null || copy.name != "Walked(Clone)") return 2;
            if (copy.transform.childCount != 1 || copy.transform.GetChild(0).name != "First") return 3;
            Object.DestroyImmediate(copy);
            Object.DestroyImmediate(parent);

            GameObject self = new GameObject("Self", typeof(ConstructorDestroyer), typeof(Receiver));
            ConstructorDestroyer.victim = self;
            Object.Instantiate(self);
            if (ConstructorDestroyer.destroyed != 2 || self != null) return 4;
            GameObject leftover = GameObject.Find("Self(Clone)");
            if (leftover != null) Object.DestroyImmediate(leftover);
            return 0;
        }

        // Object.Destroy switching off a behaviour (or a game object's
        // behaviours) whose OnDisable destroys it at once.
        public static int DestroyWhileSwitchingOff()
        {
            SelfDestroyer.disabled = GameObjectDestroyer.disabled = ParentDestroyer.disabled = 0;

            GameObject one = new GameObject("One", typeof(SelfDestroyer), typeof(Receiver));
            Object.Destroy(one.GetComponent<SelfDestroyer>());
            if (SelfDestroyer.disabled != 1 || one.GetComponent<SelfDestroyer>() != null) return 1;
            if (!one.GetComponent<Receiver>().enabled) return 2;
            Object.DestroyImmediate(one);

            // The first behaviour's OnDisable takes the game object and the
            // second behaviour with it.
            GameObject two = new GameObject("Two", typeof(GameObjectDestroyer), typeof(Receiver), typeof(SelfDestroyer));
            Object.Destroy(two);
            if (GameObjectDestroyer.disabled != 1 || two != null) return 3;

            // A child's OnDisable destroys the parent being destroyed, and the
            // other children with it.
            GameObject parent = new GameObject("Parent", typeof(Receiver));
            GameObject first = new GameObject("First", typeof(ParentDestroyer), typeof(Receiver));
            GameObject second = new GameObject("Second", typeof(GameObjectDestroyer));
            first.transform.parent = parent.transform;
            second.transform.parent = parent.transform;
            GameObjectDestroyer.disabled = 0;
            Object.Destroy(parent);
            if (ParentDestroyer.disabled != 1 || parent != null || first != null || second != null) return 4;
            // Being destroyed, the second child's behaviour is switched off once.
            if (GameObjectDestroyer.disabled != 1) return 5;
            return 0;
        }
        public static bool IsNull(Object target) { return target == null; }

        // `on` is active with its receiver switched off, `off` is inactive.
        public static int FindByType(GameObject on, GameObject off)
        {
            Note note = ScriptableObject.CreateInstance<Note>();
            Receiver[] found = Object.FindObjectsOfType<Receiver>();
            Object[] all = Object.FindObjectsOfTypeIncludingAssets(typeof(Receiver));
            int result = 0;
            if (found.Length == 0 || found[0].gameObject != on) result = 1;
            else if (Array.IndexOf(found, off.GetComponent<Receiver>()) >= 0) result = 2;
            else if (all.Length != found.Length + 1) result = 3;
            else if (Object.FindObjectOfType<Note>() != note) result = 4;
            else if (Object.FindObjectsOfType(typeof(string)) != null) result = 5;
            else if (Object.FindObjectsOfType(null) != null) result = 6;
            Object.DestroyImmediate(note);
            return result;
        }

        public static int ScriptableObjects()
        {
            Note byType = ScriptableObject.CreateInstance<Note>();
            if (byType == null || byType.number != 7) return 1;
            Note byName = ScriptableObject.CreateInstance("Note") as Note;
            if (byName == null || byName == byType || byName.number != 7) return 2;
            if (ScriptableObject.CreateInstance("NoSuchScript") != null) return 3;
            if (ScriptableObject.CreateInstance("NotAScriptableObject") != null) return 4;
            if (ScriptableObject.CreateInstance(typeof(GameObject)) != null) return 7;
            Note made = new Note();
            if (made == null || made.GetInstanceID() == 0 || made.number != 7) return 5;
            Object.DestroyImmediate(made);
            if (made != null) return 6;
            byType.number = 9;
            Note copy = Object.Instantiate(byType);
            if (copy == null || copy == byType || copy.number != 9) return 8;
            Object.DestroyImmediate(copy);
            Object.DestroyImmediate(byType);
            Object.DestroyImmediate(byName);
            return 0;
        }

        public static Type ScriptNamedCamera() { return typeof(Camera); }
        public static Type EngineType(string name) { return typeof(GameObject).Assembly.GetType("KavioEngine." + name); }

        public static void Throw() { throw new InvalidOperationException("thrown on purpose"); }
        public static Exception Caught()
        {
            try { Throw(); } catch (Exception e) { return e; }
            return null;
        }
    }
}
