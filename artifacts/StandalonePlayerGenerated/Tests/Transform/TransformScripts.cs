// The Transform API as scripts call it, on hierarchies the C++ test builds:
// A at (1, 2, 3), turned 90 degrees about +Y, scale 2, with the children B
// (first, no children, local position (1, 0, 0)) and B (second, with the
// child C); D a root of its own.
using System;
using KavioEngine;

namespace TransformTests
{
    public static class TransformChecks
    {
        const float kTolerance = 1e-5f;
        static Transform s_Kept;

        public static string Hierarchy(Transform a)
        {
            Checks c = new Checks();
            c.That(a.childCount == 2 && a.GetChildCount() == 2, "ChildCount");
            Transform b1 = a.GetChild(0), b2 = a.GetChild(1);
            Transform found = a.Find("B/C");
            c.That(found != null && found.parent == b2, "FindSecondB");
            c.That(a.Find("") == a, "FindEmpty");
            c.That(a.Find("..") == null, "FindParentOfRoot");
            c.That(b2.Find("..") == a, "FindParent");
            c.That(b2.Find("../B/C") == found, "FindThroughParent");
            c.That(a.Find("b") == null && a.Find("B/X") == null, "FindMisses");
            c.That(found.root == a && a.root == a, "Root");
            c.That(a.parent == null && b1.parent == a, "Parent");
            c.That(found.IsChildOf(a) && found.IsChildOf(found) && !a.IsChildOf(found) && !b1.IsChildOf(b2), "IsChildOf");
            c.That(a.GetSiblingIndex() == 0 && b2.GetSiblingIndex() == 1, "SiblingIndex");
            int enumerated = 0;
            foreach (Transform child in a)
                c.That(child.parent == a, "EnumeratedParent" + enumerated++);
            c.That(enumerated == 2, "Enumerated");

            b2.SetSiblingIndex(-1);
            c.That(a.GetChild(0) == b2, "SiblingNegativeToFront");
            b2.SetSiblingIndex(99);
            c.That(a.GetChild(1) == b2, "SiblingPastEndToBack");
            b2.SetAsFirstSibling();
            c.That(b2.GetSiblingIndex() == 0, "AsFirst");
            b2.SetAsLastSibling();
            c.That(b2.GetSiblingIndex() == 1, "AsLast");
            a.SetSiblingIndex(3);
            c.That(a.GetSiblingIndex() == 0, "SiblingOfRoot");

            // Reparenting keeps the world pose.
            Vector3 world = found.position;
            Quaternion worldRotation = found.rotation;
            found.parent = b1;
            c.That(found.parent == b1 && b1.childCount == 1 && b2.childCount == 0, "Reparented");
            c.Near(found.position, world, kTolerance, "ReparentKeepsPosition");
            c.SameRotation(found.rotation, worldRotation, kTolerance, "ReparentKeepsRotation");
            found.parent = null;
            c.That(found.parent == null && found.root == found && b1.childCount == 0, "Unparented");
            c.Near(found.position, world, kTolerance, "UnparentKeepsPosition");
            found.parent = b2;

            // A descendant as parent: nothing changes.
            a.parent = found;
            c.That(a.parent == null && found.parent == b2, "ParentToDescendant");
            a.parent = a;
            c.That(a.parent == null, "ParentToSelf");
            return c.Failures;
        }

        public static string Values(Transform a)
        {
            Checks c = new Checks();
            Transform b1 = a.GetChild(0);
            c.Near(a.position, new Vector3(1f, 2f, 3f), kTolerance, "Position");
            c.Near(b1.localPosition, new Vector3(1f, 0f, 0f), 0f, "LocalPosition");
            // (1, 0, 0) scaled by 2 and turned 90 degrees about +Y is (0, 0, -2).
            c.Near(b1.position, new Vector3(1f, 2f, 1f), kTolerance, "ChildPosition");
            c.Near(a.TransformPoint(new Vector3(1f, 0f, 0f)), new Vector3(1f, 2f, 1f), kTolerance, "TransformPoint");
            c.Near(a.InverseTransformPoint(new Vector3(1f, 2f, 1f)), new Vector3(1f, 0f, 0f), kTolerance, "InverseTransformPoint");
            c.Near(a.TransformPoint(1f, 0f, 0f), b1.position, kTolerance, "TransformPointXYZ");
            // Directions ignore scale and position.
            c.Near(a.TransformDirection(Vector3.right), new Vector3(0f, 0f, -1f), kTolerance, "TransformDirection");
            c.Near(a.InverseTransformDirection(new Vector3(0f, 0f, -1f)), Vector3.right, kTolerance, "InverseTransformDirection");
            c.Near(b1.lossyScale, new Vector3(2f, 2f, 2f), kTolerance, "LossyScale");
            c.Near(a.localScale, new Vector3(2f, 2f, 2f), 0f, "LocalScale");
            c.Near(a.right, new Vector3(0f, 0f, -1f), kTolerance, "Right");
            c.Near(a.forward, Vector3.right, kTolerance, "Forward");

            Vector3 p = new Vector3(0.5f, -4f, 7f);
            c.Near(a.localToWorldMatrix.MultiplyPoint3x4(p), a.TransformPoint(p), kTolerance, "LocalToWorld");
            c.Near(a.worldToLocalMatrix.MultiplyPoint3x4(a.TransformPoint(p)), p, 1e-4f, "WorldToLocal");
            c.That((a.worldToLocalMatrix * a.localToWorldMatrix).isIdentity, "MatricesInverse");

            c.Near(a.localEulerAngles, new Vector3(0f, 90f, 0f), 1e-3f, "LocalEuler");
            c.Near(a.eulerAngles, new Vector3(0f, 90f, 0f), 1e-3f, "Euler");
            c.SameRotation(a.rotation, Quaternion.AngleAxis(90f, Vector3.up), kTolerance, "Rotation");
            c.SameRotation(b1.rotation, a.rotation, kTolerance, "ChildRotation");

            // Stored normalised; too short a quaternion becomes identity.
            Transform d = b1;
            d.localRotation = new Quaternion(0f, 0f, 0f, 2f);
            c.Exactly(d.localRotation, Quaternion.identity, "LocalRotationNormalised");
            d.localRotation = new Quaternion(0f, 0.000001f, 0f, 0f);
            c.Exactly(d.localRotation, Quaternion.identity, "LocalRotationTiny");
            d.localEulerAngles = new Vector3(0f, 0f, 45f);
            c.SameRotation(d.localRotation, Quaternion.Euler(0f, 0f, 45f), kTolerance, "SetLocalEuler");
            d.rotation = Quaternion.identity;
            c.SameRotation(d.rotation, Quaternion.identity, kTolerance, "SetWorldRotation");
            c.SameRotation(d.localRotation, Quaternion.AngleAxis(-90f, Vector3.up), kTolerance, "SetWorldRotationLocal");
            d.position = new Vector3(1f, 2f, 5f);
            c.Near(d.localPosition, new Vector3(-1f, 0f, 0f), kTolerance, "SetWorldPosition");
            d.localPosition = new Vector3(1f, 0f, 0f);
            d.localRotation = Quaternion.identity;

            a.hasChanged = false;
            c.That(!a.hasChanged, "HasChangedCleared");
            a.hasChanged = true;
            c.That(a.hasChanged, "HasChangedSet");
            a.hasChanged = false;
            a.localScale = new Vector3(2f, 2f, 2f);
            c.That(a.hasChanged, "HasChangedByChange");
            return c.Failures;
        }

        public static string Rotations(Transform t)
        {
            Checks c = new Checks();
            t.position = Vector3.zero;
            t.rotation = Quaternion.identity;
            Quaternion before = t.rotation;
            t.LookAt(t.position, Vector3.up);
            c.Exactly(t.rotation, before, "LookAtOwnPosition");
            t.LookAt(new Vector3(5f, 0f, 0f));
            c.Near(t.forward, Vector3.right, kTolerance, "LookAtRight");
            c.Near(t.up, Vector3.up, kTolerance, "LookAtUpKept");
            // Forward along up: the shortest turn of +Z onto the target direction.
            t.rotation = Quaternion.identity;
            t.LookAt(new Vector3(0f, 3f, 0f), Vector3.up);
            c.Near(t.forward, Vector3.up, kTolerance, "LookAtAlongUp");

            t.rotation = Quaternion.identity;
            t.position = new Vector3(1f, 0f, 0f);
            t.RotateAround(Vector3.zero, Vector3.up, 90f);
            c.Near(t.position, new Vector3(0f, 0f, -1f), kTolerance, "RotateAroundPoint");
            c.SameRotation(t.rotation, Quaternion.AngleAxis(90f, Vector3.up), kTolerance, "RotateAroundPointTurns");
            t.rotation = Quaternion.identity;
            t.RotateAround(new Vector3(0f, 0f, 2f), (float)(Math.PI / 2));
            c.SameRotation(t.rotation, Quaternion.AngleAxis(90f, Vector3.forward), kTolerance, "RotateAroundAxis");
            // A vanishing axis changes nothing.
            before = t.rotation;
            t.RotateAround(new Vector3(0.001f, 0f, 0f), 1f);
            t.RotateAroundLocal(Vector3.zero, 1f);
            c.Exactly(t.rotation, before, "RotateAroundTinyAxis");
            t.rotation = Quaternion.identity;
            t.RotateAroundLocal(Vector3.right, (float)(Math.PI / 2));
            c.SameRotation(t.rotation, Quaternion.AngleAxis(90f, Vector3.right), kTolerance, "RotateAroundLocal");
            // The axis is the transform's own: the turn comes after the rotation it has.
            t.rotation = Quaternion.AngleAxis(90f, Vector3.up);
            t.RotateAroundLocal(Vector3.right, (float)(Math.PI / 2));
            c.SameRotation(t.rotation, Quaternion.AngleAxis(90f, Vector3.up) * Quaternion.AngleAxis(90f, Vector3.right),
                           kTolerance, "RotateAroundLocalTurnsAboutTheLocalAxis");

            t.rotation = Quaternion.identity;
            t.position = Vector3.zero;
            t.Rotate(0f, 90f, 0f);
            t.Translate(0f, 0f, 2f);
            c.Near(t.position, new Vector3(2f, 0f, 0f), kTolerance, "RotateThenTranslateSelf");
            t.Translate(new Vector3(0f, 0f, 1f), Space.World);
            c.Near(t.position, new Vector3(2f, 0f, 1f), kTolerance, "TranslateWorld");
            return c.Failures;
        }

        // The child's sibling index (the host reads plain values only).
        public static int ChildAt(Transform t, int index) { return t.GetChild(index).GetSiblingIndex(); }
        public static bool IsChildOf(Transform t, Transform parent) { return t.IsChildOf(parent); }
        public static void Keep(Transform t) { s_Kept = t; }

        // The kept transform's object was destroyed in the meantime.
        public static string ParentToKept(Transform child)
        {
            Checks c = new Checks();
            child.parent = s_Kept;
            c.That(child.parent == null, "DestroyedParentMakesRoot");
            return c.Failures;
        }

        public static float KeptPosition() { return s_Kept.position.x; }
        public static int DetachAll(Transform t)
        {
            t.DetachChildren();
            return t.childCount;
        }
    }

    // Detaches the target's children while the target's game object is being
    // deactivated, which the hierarchy refuses for every child.
    public class DetachOnDisable : MonoBehaviour
    {
        static Transform s_Target;
        static int s_ChildrenLeft = -1;

        public static void SetTarget(Transform target) { s_Target = target; }
        public static int ChildrenLeft() { return s_ChildrenLeft; }

        void OnDisable()
        {
            if (s_Target == null)
                return;
            s_Target.DetachChildren();
            s_ChildrenLeft = s_Target.childCount;
        }
    }
}
