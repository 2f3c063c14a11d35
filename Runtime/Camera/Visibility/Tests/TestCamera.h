#pragma once

// Cameras made the way the engine makes them: a left-handed world (x right,
// y up, z forward for a camera at rest), a view matrix that looks down -z
// and a [-w, w] perspective (or orthographic) matrix, handed to the query column by column
// with depth kind 1. m_Clip holds the rows the query and the ray oracle read
// (clip z in [0, w]).

#include <cmath>
#include <cstring>

namespace visibility_test
{
struct TestCamera
{
    float m_ColumnMajor[16]; // the engine's matrix, z in [-w, w]
    float m_Clip[16];        // rows, z in [0, w]
    float m_Position[3];

    // A camera at eye looking at target; mirrored flips screen x. With an
    // orthoHalfHeight above 0 the view is orthographic (fovYDegrees unused).
    static TestCamera LookAt(const float eye[3], const float target[3], float fovYDegrees, float nearDistance,
                             float farDistance, bool mirrored = false, float orthoHalfHeight = 0.0f)
    {
        double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
        Normalise(f);
        double up[3] = {0.0, 1.0, 0.0};
        if (std::fabs(f[1]) > 0.99)
        {
            up[1] = 0.0;
            up[2] = 1.0;
        }
        double r[3];
        Cross(up, f, r);
        Normalise(r);
        double u[3];
        Cross(f, r, u);
        if (mirrored)
            for (double& v : r)
                v = -v;
        // View rows: right, up, -forward; translation by -eye.
        double view[4][4] = {};
        for (int i = 0; i < 3; ++i)
        {
            view[0][i] = r[i];
            view[1][i] = u[i];
            view[2][i] = -f[i];
        }
        for (int row = 0; row < 3; ++row)
            view[row][3] = -(view[row][0] * eye[0] + view[row][1] * eye[1] + view[row][2] * eye[2]);
        view[3][3] = 1.0;
        double n = nearDistance, fa = farDistance;
        double proj[4][4] = {};
        if (orthoHalfHeight > 0.0f)
        {
            // An orthographic view orthoHalfHeight either way of its axis.
            double s = 1.0 / double(orthoHalfHeight);
            proj[0][0] = proj[1][1] = s;
            proj[2][2] = 2.0 / (n - fa);
            proj[2][3] = (fa + n) / (n - fa);
            proj[3][3] = 1.0;
        }
        else
        {
            double t = 1.0 / std::tan(double(fovYDegrees) * 3.14159265358979 / 360.0);
            proj[0][0] = proj[1][1] = t;
            proj[2][2] = (fa + n) / (n - fa);
            proj[2][3] = 2.0 * fa * n / (n - fa);
            proj[3][2] = -1.0;
        }
        TestCamera camera;
        double clip[4][4];
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c)
            {
                double s = 0.0;
                for (int k = 0; k < 4; ++k)
                    s += proj[row][k] * view[k][c];
                clip[row][c] = s;
            }
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c)
            {
                camera.m_ColumnMajor[4 * c + row] = float(clip[row][c]);
                camera.m_Clip[4 * row + c] = float(clip[row][c]);
            }
        // Row 2 as depth kind 1 makes it, in the same float steps.
        for (int c = 0; c < 4; ++c)
            camera.m_Clip[8 + c] = (camera.m_Clip[8 + c] + camera.m_Clip[12 + c]) * 0.5f;
        memcpy(camera.m_Position, eye, sizeof(camera.m_Position));
        return camera;
    }

private:
    static void Normalise(double v[3])
    {
        double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
    }
    static void Cross(const double a[3], const double b[3], double out[3])
    {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    }
};

} // namespace visibility_test
