// The maths API as scripts call it: expected values worked out by hand from
// the documented formulas (tolerances beside each), and single components of
// fixed calls that the C++ test compares with the engine's own routines.
using System;
using KavioEngine;

namespace TransformTests
{
    public static class MathsChecks
    {
        const float kTight = 1e-6f;
        const float kLoose = 1e-5f;

        public static string PowersOfTwoAndScalars()
        {
            Checks c = new Checks();
            int[] closestIn = { 0, 3, 5, 6, 1023, 1025, 1, 2 };
            int[] closestOut = { 0, 4, 4, 8, 1024, 1024, 1, 2 };
            for (int i = 0; i < closestIn.Length; i++)
                c.That(Mathf.ClosestPowerOfTwo(closestIn[i]) == closestOut[i], "Closest" + closestIn[i]);
            int[] nextIn = { 0, 1, 5, 1024, 1025 };
            int[] nextOut = { 0, 1, 8, 1024, 2048 };
            for (int i = 0; i < nextIn.Length; i++)
                c.That(Mathf.NextPowerOfTwo(nextIn[i]) == nextOut[i], "Next" + nextIn[i]);
            c.That(Mathf.IsPowerOfTwo(0), "IsPow0");
            c.That(!Mathf.IsPowerOfTwo(6), "IsPow6");
            c.That(Mathf.IsPowerOfTwo(8), "IsPow8");
            c.That(Mathf.IsPowerOfTwo(int.MinValue) && !Mathf.IsPowerOfTwo(-1), "IsPowSignBit");
            c.That(Mathf.NextPowerOfTwo(int.MinValue) == int.MinValue && Mathf.ClosestPowerOfTwo(-1) == 0, "PowersOfNegative");

            // The noise vanishes on lattice points: only the offset and scale remain.
            const float lattice = 0.69f / 1.483f;
            c.Near(Mathf.PerlinNoise(0f, 0f), lattice, kTight, "PerlinOrigin");
            c.Near(Mathf.PerlinNoise(1f, 5f), lattice, kTight, "PerlinLattice");
            c.That(Mathf.PerlinNoise(-2.3f, 1.7f) == Mathf.PerlinNoise(2.3f, 1.7f), "PerlinSymmetric");
            c.That(Mathf.PerlinNoise(2.3f, 1.7f) != lattice, "PerlinVaries");

            // (0.555 / 1.055)^2.4 and back through the 0.41666 exponent.
            c.Near(Mathf.GammaToLinearSpace(0.5f), 0.214041f, 1e-5f, "GammaToLinear");
            c.Near(Mathf.LinearToGammaSpace(0.214041f), 0.5f, 1e-4f, "LinearToGamma");
            c.That(Mathf.LinearToGammaSpace(-1f) == 0f, "LinearToGammaNegative");
            c.Near(Mathf.GammaToLinearSpace(0.04f), 0.04f / 12.92f, kTight, "GammaToLinearToe");

            c.That(Mathf.Clamp(5, 0, 3) == 3 && Mathf.Clamp01(-1f) == 0f, "Clamp");
            c.Near(Mathf.Lerp(2f, 4f, 0.25f), 2.5f, kTight, "Lerp");
            c.Near(Mathf.DeltaAngle(350f, 10f), 20f, kLoose, "DeltaAngle");
            c.Near(Mathf.Repeat(-1f, 3f), 2f, kTight, "Repeat");
            c.Near(Mathf.InverseLerp(2f, 4f, 3f), 0.5f, kTight, "InverseLerp");
            return c.Failures;
        }

        public static string Quaternions()
        {
            Checks c = new Checks();
            // The conjugate, not the reciprocal: a non-unit quaternion keeps its length.
            c.Exactly(Quaternion.Inverse(new Quaternion(0f, 0f, 0f, 2f)), new Quaternion(0f, 0f, 0f, 2f), "InverseNonUnit");
            c.Exactly(Quaternion.Inverse(new Quaternion(1f, 2f, 3f, 4f)), new Quaternion(-1f, -2f, -3f, 4f), "InverseConjugate");

            c.Exactly(Quaternion.AngleAxis(90f, Vector3.zero), Quaternion.identity, "AngleAxisZeroAxis");
            // A non-unit axis is normalised: sin(45 degrees) = cos(45 degrees) = 0.70710677.
            c.Near(Quaternion.AngleAxis(90f, new Vector3(0f, 2f, 0f)), new Quaternion(0f, 0.70710677f, 0f, 0.70710677f), kTight, "AngleAxisY");
            c.Near(Quaternion.AxisAngle(new Vector3(0f, 0f, 3f), (float)Math.PI), new Quaternion(0f, 0f, 1f, 0f), kTight, "AxisAngleRadians");

            Quaternion turn = Quaternion.AngleAxis(90f, Vector3.up);
            c.Exactly(Quaternion.Slerp(Quaternion.identity, turn, 1.5f), Quaternion.Slerp(Quaternion.identity, turn, 1f), "SlerpClamped");
            c.SameRotation(Quaternion.UnclampedSlerp(Quaternion.identity, turn, 1.5f), Quaternion.AngleAxis(135f, Vector3.up), kLoose, "SlerpUnclamped");
            c.SameRotation(Quaternion.Slerp(Quaternion.identity, turn, 0.5f), Quaternion.AngleAxis(45f, Vector3.up), kLoose, "SlerpHalf");
            c.Exactly(Quaternion.Lerp(Quaternion.identity, turn, 2f), Quaternion.Lerp(Quaternion.identity, turn, 1f), "LerpClamped");

            c.Exactly(Quaternion.LookRotation(Vector3.zero, Vector3.up), Quaternion.identity, "LookZero");
            // Forward along up: the shortest turn of +Z onto it.
            Quaternion alongUp = Quaternion.LookRotation(Vector3.up, Vector3.up);
            c.SameRotation(alongUp, Quaternion.FromToRotation(Vector3.forward, Vector3.up), kLoose, "LookAlongUp");
            c.Near(alongUp * Vector3.forward, Vector3.up, kLoose, "LookAlongUpForward");
            Quaternion right = Quaternion.LookRotation(Vector3.right, Vector3.up);
            c.Near(right * Vector3.forward, Vector3.right, kLoose, "LookRightForward");
            c.Near(right * Vector3.up, Vector3.up, kLoose, "LookRightUp");

            c.Near(Quaternion.FromToRotation(Vector3.right, Vector3.up) * Vector3.right, Vector3.up, kLoose, "FromTo");
            c.Exactly(Quaternion.FromToRotation(Vector3.zero, Vector3.up), Quaternion.identity, "FromToZero");

            c.SameRotation(Quaternion.Euler(0f, 90f, 0f), turn, kLoose, "EulerY");
            c.Near(Quaternion.Euler(10f, 20f, 30f).eulerAngles, new Vector3(10f, 20f, 30f), 1e-3f, "EulerRoundTrip");
            // Negative angles come back wrapped into [0, 360).
            c.Near(Quaternion.Euler(-10f, 0f, 0f).eulerAngles, new Vector3(350f, 0f, 0f), 1e-3f, "EulerWrapped");

            float angle;
            Vector3 axis;
            Quaternion.AngleAxis(60f, new Vector3(0f, 0f, 5f)).ToAngleAxis(out angle, out axis);
            c.Near(angle, 60f, 1e-3f, "ToAngleAxisAngle");
            c.Near(axis, Vector3.forward, kLoose, "ToAngleAxisAxis");
            Quaternion.identity.ToAngleAxis(out angle, out axis);
            c.That(angle == 0f, "ToAngleAxisIdentityAngle");
            c.Near(axis, Vector3.right, 0f, "ToAngleAxisIdentityAxis");
            // Not normalised by the caller: the call normalises first.
            new Quaternion(0f, 0f, 0f, 3f).ToAngleAxis(out angle, out axis);
            c.That(angle == 0f, "ToAngleAxisScaled");

            c.Near(turn * Vector3.right, new Vector3(0f, 0f, -1f), kLoose, "RotateVector");
            c.Near(Quaternion.Angle(Quaternion.identity, turn), 90f, 1e-3f, "Angle");
            return c.Failures;
        }

        public static string Vectors()
        {
            Checks c = new Checks();
            const float h = 0.70710677f;
            c.Near(Vector3.Slerp(Vector3.right, Vector3.up, 0.5f), new Vector3(h, h, 0f), kLoose, "SlerpHalf");
            c.Near(Vector3.Slerp(Vector3.right, new Vector3(0f, 3f, 0f), 0.5f), new Vector3(2f * h, 2f * h, 0f), kLoose, "SlerpLength");
            c.Near(Vector3.Slerp(Vector3.right, Vector3.up, 2f), Vector3.up, kLoose, "SlerpClamped");
            // A zero vector falls back to linear interpolation.
            c.Near(Vector3.Slerp(Vector3.zero, new Vector3(0f, 4f, 0f), 0.25f), new Vector3(0f, 1f, 0f), kTight, "SlerpLinear");

            Vector3 a = new Vector3(2f, 0f, 0f), b = new Vector3(1f, 1f, 0f);
            Vector3.OrthoNormalize(ref a, ref b);
            c.Near(a, Vector3.right, kTight, "Ortho2A");
            c.Near(b, Vector3.up, kTight, "Ortho2B");
            a = new Vector3(2f, 0f, 0f); b = new Vector3(1f, 1f, 0f);
            Vector3 n = new Vector3(1f, 1f, 1f);
            Vector3.OrthoNormalize(ref a, ref b, ref n);
            c.Near(n, Vector3.forward, kTight, "Ortho3C");
            // A zero first vector becomes +X.
            a = Vector3.zero; b = Vector3.up;
            Vector3.OrthoNormalize(ref a, ref b);
            c.Near(a, Vector3.right, kTight, "Ortho2Zero");

            // 45 degrees of the 90 and half a unit of length: sqrt(1.5^2 / 2) = 1.0606602.
            c.Near(Vector3.RotateTowards(Vector3.right, new Vector3(0f, 2f, 0f), (float)(Math.PI / 4), 0.5f),
                   new Vector3(1.0606602f, 1.0606602f, 0f), kLoose, "RotateTowards");
            // Turning stops at the target's direction.
            c.Near(Vector3.RotateTowards(Vector3.right, Vector3.up, 10f, 0f), Vector3.up, kLoose, "RotateTowardsLimit");

            c.Near(Vector3.Cross(Vector3.right, Vector3.up), Vector3.forward, 0f, "Cross");
            c.Near(Vector3.Dot(new Vector3(1f, 2f, 3f), new Vector3(4f, 5f, 6f)), 32f, 0f, "Dot");
            c.Near(new Vector3(3f, 4f, 0f).magnitude, 5f, kTight, "Magnitude");
            c.Near(new Vector3(0f, 0f, 0.000001f).normalized, Vector3.zero, 0f, "NormalizeTiny");
            c.That(new Vector3(1f, 1f, 1f) == new Vector3(1f, 1f, 1.000001f), "EqualityTolerance");
            return c.Failures;
        }

        public static string Matrices()
        {
            Checks c = new Checks();
            Matrix4x4 zero = Matrix4x4.zero;
            c.That(Matrix4x4.Inverse(zero) == zero, "InverseSingular");
            c.That(Matrix4x4.identity.isIdentity, "IdentityIsIdentity");
            c.That(!zero.isIdentity, "ZeroNotIdentity");

            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.identity, new Vector3(2f, 2f, 2f));
            c.Near(trs.MultiplyPoint3x4(new Vector3(1f, 1f, 1f)), new Vector3(3f, 4f, 5f), kTight, "TRSPoint");
            Matrix4x4 turned = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.AngleAxis(30f, Vector3.up), new Vector3(1f, 2f, 3f));
            c.That((turned * turned.inverse).isIdentity, "InverseProduct");
            c.Near(turned.inverse.MultiplyPoint(turned.MultiplyPoint(new Vector3(4f, 5f, 6f))), new Vector3(4f, 5f, 6f), 1e-4f, "InverseRoundTrip");
            Matrix4x4 transposed = turned.transpose;
            c.That(transposed[1, 2] == turned[2, 1] && transposed[0, 3] == turned[3, 0], "Transpose");
            // Column-major storage: the translation sits in elements 12, 13, 14.
            c.That(trs[12] == 1f && trs[13] == 2f && trs[14] == 3f && trs.m03 == 1f, "ColumnMajor");

            Matrix4x4 ortho = Matrix4x4.Ortho(-1f, 3f, -2f, 2f, 0.5f, 10.5f);
            c.Near(ortho.m00, 0.5f, kTight, "OrthoM00");
            c.Near(ortho.m03, -0.5f, kTight, "OrthoM03");
            c.Near(ortho.m11, 0.5f, kTight, "OrthoM11");
            c.Near(ortho.m13, 0f, kTight, "OrthoM13");
            c.Near(ortho.m22, -0.2f, kTight, "OrthoM22");
            c.Near(ortho.m23, -1.1f, kTight, "OrthoM23");
            c.That(ortho.m33 == 1f && ortho.m32 == 0f, "OrthoRow3");

            // cot(45 degrees) = 1.
            Matrix4x4 perspective = Matrix4x4.Perspective(90f, 2f, 1f, 3f);
            c.Near(perspective.m00, 0.5f, kLoose, "PerspectiveM00");
            c.Near(perspective.m11, 1f, kLoose, "PerspectiveM11");
            c.Near(perspective.m22, -2f, kTight, "PerspectiveM22");
            c.Near(perspective.m23, -3f, kTight, "PerspectiveM23");
            c.That(perspective.m32 == -1f && perspective.m33 == 0f, "PerspectiveRow3");
            return c.Failures;
        }

        public static string BoundsAndRays()
        {
            Checks c = new Checks();
            Bounds box = new Bounds(Vector3.zero, new Vector3(2f, 2f, 2f));
            c.That(box.Contains(new Vector3(1f, 1f, 1f)), "ContainsCorner");
            c.That(!box.Contains(new Vector3(1.01f, 0f, 0f)), "ContainsOutside");
            c.Near(box.SqrDistance(new Vector3(3f, 0f, 0f)), 4f, kTight, "SqrDistanceFace");
            c.Near(box.SqrDistance(new Vector3(2f, 2f, 0f)), 2f, kTight, "SqrDistanceEdge");
            c.Near(box.SqrDistance(new Vector3(0.5f, 0f, 0f)), 0f, 0f, "SqrDistanceInside");

            float distance;
            c.That(box.IntersectRay(new Ray(new Vector3(-5f, 0f, 0f), Vector3.right), out distance), "RayHits");
            c.Near(distance, 4f, kTight, "RayEntry");
            c.That(box.IntersectRay(new Ray(Vector3.zero, Vector3.right), out distance), "RayInside");
            c.Near(distance, -1f, kTight, "RayInsideNegative");
            c.That(!box.IntersectRay(new Ray(new Vector3(-5f, 3f, 0f), Vector3.right)), "RayMisses");
            c.That(!box.IntersectRay(new Ray(new Vector3(5f, 0f, 0f), Vector3.right)), "RayBehind");
            c.That(box.IntersectRay(new Ray(new Vector3(-5f, -5f, 0f), new Vector3(1f, 1f, 0f))), "RayDiagonal");

            box.Encapsulate(new Vector3(3f, 0f, 0f));
            c.Near(box.min, new Vector3(-1f, -1f, -1f), 0f, "EncapsulateMin");
            c.Near(box.max, new Vector3(3f, 1f, 1f), 0f, "EncapsulateMax");
            return c.Failures;
        }

        // Single components of fixed calls, compared by the C++ test with the
        // engine's routines.
        public static float Component(string call, int index)
        {
            switch (call)
            {
                case "Vector3.Slerp": return Vector3.Slerp(new Vector3(1f, 2f, 3f), new Vector3(-2f, 0.5f, 1f), 0.3f)[index];
                case "Vector3.RotateTowards": return Vector3.RotateTowards(new Vector3(1f, 2f, 3f), new Vector3(-2f, 0.5f, 1f), 0.4f, 0.25f)[index];
                case "Quaternion.Slerp": return Quaternion.Slerp(new Quaternion(0.1f, 0.2f, 0.3f, 0.927362f), new Quaternion(-0.5f, 0.5f, 0.5f, 0.5f), 0.7f)[index];
                case "Quaternion.Lerp": return Quaternion.Lerp(new Quaternion(0.1f, 0.2f, 0.3f, 0.927362f), new Quaternion(-0.5f, 0.5f, 0.5f, 0.5f), 0.7f)[index];
                case "Quaternion.Euler": return Quaternion.Euler(30f, -45f, 100f)[index];
                case "Quaternion.eulerAngles": return new Quaternion(0.1f, 0.2f, 0.3f, 0.927362f).eulerAngles[index];
                case "Quaternion.LookRotation": return Quaternion.LookRotation(new Vector3(1f, 2f, -3f), new Vector3(0.2f, 1f, 0f))[index];
                case "Quaternion.FromToRotation": return Quaternion.FromToRotation(new Vector3(1f, 2f, -3f), new Vector3(0.2f, 1f, 0f))[index];
                case "Matrix4x4.Inverse":
                    return Matrix4x4.Inverse(Matrix4x4.TRS(new Vector3(1f, 2f, 3f), new Quaternion(0.1f, 0.2f, 0.3f, 0.927362f), new Vector3(1f, 2f, 0.5f)))[index];
                case "Mathf.PerlinNoise": return Mathf.PerlinNoise(3.7f + index, 12.25f);
                default: return float.NaN;
            }
        }
    }
}
