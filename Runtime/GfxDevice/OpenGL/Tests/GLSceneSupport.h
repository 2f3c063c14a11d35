#pragma once

// The scene the frame tests draw: a unit cube (24 vertices with face normals,
// 36 indices) turned 30 degrees about y and 20 about x, 3 units in front of
// the camera, under a 60-degree perspective into the 64 x 64 window; and what
// the test computes of it (where each point lands, which pixels the cube
// covers, the colour fixed-function lighting gives a face).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/GfxDevice/OpenGL/VBOGL.h"

struct SceneVertex
{
    float position[3];
    float normal[3];
};

// Column-major 4 x 4 products and rotations of the test's own.
struct SceneMatrix
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static SceneMatrix Multiply(const SceneMatrix& a, const SceneMatrix& b)
    {
        SceneMatrix r;
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
            {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += a.m[k * 4 + row] * b.m[column * 4 + k];
                r.m[column * 4 + row] = sum;
            }
        return r;
    }
    static SceneMatrix RotationY(float degrees)
    {
        const float a = degrees * float(M_PI) / 180.0f;
        SceneMatrix r;
        r.m[0] = std::cos(a);
        r.m[2] = -std::sin(a);
        r.m[8] = std::sin(a);
        r.m[10] = std::cos(a);
        return r;
    }
    static SceneMatrix RotationX(float degrees)
    {
        const float a = degrees * float(M_PI) / 180.0f;
        SceneMatrix r;
        r.m[5] = std::cos(a);
        r.m[6] = std::sin(a);
        r.m[9] = -std::sin(a);
        r.m[10] = std::cos(a);
        return r;
    }
    static SceneMatrix Translation(float x, float y, float z)
    {
        SceneMatrix r;
        r.m[12] = x;
        r.m[13] = y;
        r.m[14] = z;
        return r;
    }
    static SceneMatrix Perspective(float fovYDegrees, float zNear, float zFar)
    {
        const float f = 1.0f / std::tan(fovYDegrees * float(M_PI) / 360.0f);
        SceneMatrix r;
        r.m[0] = f;
        r.m[5] = f;
        r.m[10] = (zFar + zNear) / (zNear - zFar);
        r.m[11] = -1;
        r.m[14] = 2 * zFar * zNear / (zNear - zFar);
        r.m[15] = 0;
        return r;
    }
    void Transform(const float in[4], float out[4]) const
    {
        for (int row = 0; row < 4; ++row)
            out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
    }
};

struct CubeScene
{
    static constexpr int kSize = 64;
    SceneMatrix model = SceneMatrix::Multiply(SceneMatrix::RotationY(30), SceneMatrix::RotationX(20));
    SceneMatrix view = SceneMatrix::Translation(0, 0, -3);
    SceneMatrix projection = SceneMatrix::Perspective(60, 1, 10);
    std::vector<SceneVertex> vertices;
    std::vector<uint16_t> indices;

    CubeScene()
    {
        // Per face: the normal axis and sign, and two axes spanning it.
        const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
        for (int face = 0; face < 6; ++face)
        {
            const float sign = face % 2 == 0 ? 1.0f : -1.0f;
            const int n = axes[face][0], u = axes[face][1], v = axes[face][2];
            const uint16_t base = uint16_t(vertices.size());
            const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (const auto& corner : corners)
            {
                SceneVertex vertex = {};
                vertex.position[n] = 0.5f * sign;
                vertex.position[u] = corner[0];
                vertex.position[v] = corner[1];
                vertex.normal[n] = sign;
                vertices.push_back(vertex);
            }
            for (int i : {0, 1, 2, 0, 2, 3})
                indices.push_back(uint16_t(base + i));
        }
    }

    // Window coordinates (pixels, y up) and eye depth of a model-space point.
    void Project(const float point[3], float& x, float& y) const
    {
        const SceneMatrix all = SceneMatrix::Multiply(projection, SceneMatrix::Multiply(view, model));
        const float in[4] = {point[0], point[1], point[2], 1};
        float clip[4];
        all.Transform(in, clip);
        x = (clip[0] / clip[3] + 1) * 0.5f * kSize;
        y = (clip[1] / clip[3] + 1) * 0.5f * kSize;
    }
    // The eye-space z of a model-space point (negative in front).
    float EyeZ(const float point[3]) const
    {
        const SceneMatrix modelView = SceneMatrix::Multiply(view, model);
        const float in[4] = {point[0], point[1], point[2], 1};
        float eye[4];
        modelView.Transform(in, eye);
        return eye[2];
    }
    // The face normal in eye space (rotation only: view is a translation).
    void EyeNormal(int face, float out[3]) const
    {
        const SceneVertex& v = vertices[size_t(face) * 4];
        const float in[4] = {v.normal[0], v.normal[1], v.normal[2], 0};
        float eye[4];
        model.Transform(in, eye);
        out[0] = eye[0];
        out[1] = eye[1];
        out[2] = eye[2];
    }
    // The window position of a face's centre.
    void FaceCentre(int face, float& x, float& y) const
    {
        const SceneVertex& v = vertices[size_t(face) * 4];
        float centre[3];
        for (int c = 0; c < 3; ++c)
            centre[c] = v.normal[c] * 0.5f;
        Project(centre, x, y);
    }

    // Coverage of a pixel by the cube's silhouette (the convex hull of its
    // projected corners): 1 inside by more than a pixel, 0 outside by more
    // than a pixel, -1 on the border band the test does not judge.
    std::vector<int> ExpectedCoverage() const
    {
        std::vector<std::pair<float, float>> points;
        for (const SceneVertex& v : vertices)
        {
            float x, y;
            Project(v.position, x, y);
            points.emplace_back(x, y);
        }
        const std::vector<std::pair<float, float>> hull = ConvexHull(points);
        std::vector<int> coverage(size_t(kSize) * kSize, 0);
        for (int py = 0; py < kSize; ++py)
            for (int px = 0; px < kSize; ++px)
            {
                const float cx = px + 0.5f, cy = py + 0.5f;
                float nearest = 1e9f;
                for (size_t i = 0; i < hull.size(); ++i)
                {
                    const auto& a = hull[i];
                    const auto& b = hull[(i + 1) % hull.size()];
                    const float ex = b.first - a.first, ey = b.second - a.second;
                    const float length = std::sqrt(ex * ex + ey * ey);
                    // Counter-clockwise hull: inside is to the left.
                    const float distance = (ex * (cy - a.second) - ey * (cx - a.first)) / length;
                    nearest = std::min(nearest, distance);
                }
                coverage[size_t(py) * kSize + px] = nearest > 1.0f ? 1 : (nearest < -1.0f ? 0 : -1);
            }
        return coverage;
    }

    static std::vector<std::pair<float, float>> ConvexHull(std::vector<std::pair<float, float>> points)
    {
        std::sort(points.begin(), points.end());
        auto cross = [](const std::pair<float, float>& o, const std::pair<float, float>& a,
                        const std::pair<float, float>& b) {
            return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
        };
        std::vector<std::pair<float, float>> hull(points.size() * 2);
        size_t k = 0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
                --k;
            hull[k++] = points[i];
        }
        for (size_t i = points.size() - 1, t = k + 1; i > 0; --i)
        {
            while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
                --k;
            hull[k++] = points[i - 1];
        }
        hull.resize(k - 1);
        return hull;
    }

    // Loads the scene's matrices into the device.
    void SetMatrices(GfxDevice& device) const
    {
        device.SetProjectionMatrix(Matrix4x4f(projection.m));
        device.SetViewMatrix(view.m);
    }
    void SetWorld(GfxDevice& device) const { device.SetWorldMatrix(model.m); }
};

// The state every frame test draws with: depth test less-or-equal with
// writes, no culling, no blending.
inline void SetOpaqueState(GfxDevice& device)
{
    GfxDepthState depth;
    depth.depthFunc = kFuncLEqual;
    GfxRasterState raster;
    raster.cullMode = CullMode::kCullOff;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0);
}

// The three geometry paths of the device, drawing the scene's cube.
enum class CubePath
{
    kVBO,
    kDynamic,
    kImmediate
};

inline const char* CubePathName(CubePath path)
{
    return path == CubePath::kVBO ? "VBO" : (path == CubePath::kDynamic ? "dynamic" : "immediate");
}

inline VertexChannelBindings PositionNormalBindings()
{
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelNormal, kVertexCompNormal);
    return bindings;
}

inline void DrawCube(GfxDevice& device, const CubeScene& scene, CubePath path)
{
    const VertexChannelBindings bindings = PositionNormalBindings();
    switch (path)
    {
    case CubePath::kVBO:
    {
        VBO* vbo = device.CreateVBO();
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        data.streams[0] = {kShaderChannelsVertex | kShaderChannelsNormal, 0, sizeof(SceneVertex)};
        std::vector<SceneVertex> copy = scene.vertices;
        data.buffer = reinterpret_cast<uint8_t*>(copy.data());
        data.bufferSize = int(copy.size() * sizeof(SceneVertex));
        data.vertexCount = int(copy.size());
        vbo->UpdateVertexData(data);
        IndexBufferData indexData;
        indexData.indices = scene.indices.data();
        indexData.count = int(scene.indices.size());
        vbo->UpdateIndexData(indexData);
        vbo->DrawVBO(bindings, 0, scene.indices.size(), kPrimitiveTriangles, 0, int(scene.vertices.size()));
        device.DeleteVBO(vbo);
        break;
    }
    case CubePath::kDynamic:
    {
        DynamicVBO& dynamic = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex | kShaderChannelsNormal, int(scene.vertices.size()),
                                     int(scene.indices.size()), kDynamicGLIndexedTriangles, &vertices, &indices));
        std::memcpy(vertices, scene.vertices.data(), scene.vertices.size() * sizeof(SceneVertex));
        std::memcpy(indices, scene.indices.data(), scene.indices.size() * sizeof(uint16_t));
        dynamic.ReleaseChunk(int(scene.vertices.size()), int(scene.indices.size()));
        dynamic.DrawChunk(bindings);
        break;
    }
    case CubePath::kImmediate:
        device.ImmediateBegin(kPrimitiveTriangles);
        for (uint16_t index : scene.indices)
        {
            const SceneVertex& v = scene.vertices[index];
            device.ImmediateNormal(v.normal[0], v.normal[1], v.normal[2]);
            device.ImmediateVertex(v.position[0], v.position[1], v.position[2]);
        }
        device.ImmediateEnd();
        break;
    }
}

// The lit cube: scene ambient (0.2, 0.2, 0.2), material ambient white and
// diffuse (0.5, 0.8, 1.0), no specular, one directional light of colour
// (1, 0.9, 0.8) travelling along (-0.6, 0, -0.8), on black.
struct LitCubeScene : CubeScene
{
    static constexpr float kDiffuse[4] = {0.5f, 0.8f, 1.0f, 1};
    static constexpr float kLight[3] = {1.0f, 0.9f, 0.8f};

    void Draw(GfxDevice& device, CubePath path) const
    {
        const float clearColor[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearAll, clearColor, 1.0f, 0);
        SetOpaqueState(device);
        SetMatrices(device);
        device.SetFFLighting(true, false, kColorMatDisabled);
        const float ambient[4] = {1, 1, 1, 1};
        const float black[4] = {0, 0, 0, 1};
        device.SetMaterial(ambient, kDiffuse, black, black, 1.0f);
        const float sceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
        device.SetAmbient(sceneAmbient);
        GfxVertexLight light;
        light.position = Vector4f(-0.6f, 0, -0.8f, 0);
        light.color = Vector4f(kLight[0], kLight[1], kLight[2], 1);
        light.type = kLightDirectional;
        device.SetLight(0, light);
        device.DisableLights(1);
        device.SetNormalizationAndFlip(kNormalizationDisabled, false);
        SetWorld(device);
        DrawCube(device, *this, path);
    }

    // Each visible face's centre: scene ambient x material ambient + diffuse
    // x light x N.L, channel by channel, within 2 of 255.
    void ExpectLitFaces(const GLFrame& frame, const char* what) const
    {
        const float toLight[3] = {0.6f, 0, 0.8f};
        int faces = 0;
        for (int face = 0; face < 6; ++face)
        {
            float n[3];
            EyeNormal(face, n);
            if (n[2] < 0.25f)
                continue; // turned away or too edge-on to judge its centre
            ++faces;
            const float nDotL = std::max(0.0f, n[0] * toLight[0] + n[1] * toLight[1] + n[2] * toLight[2]);
            float x, y;
            FaceCentre(face, x, y);
            int expected[3];
            for (int c = 0; c < 3; ++c)
                expected[c] = int(std::lround(std::min(1.0f, 0.2f + kDiffuse[c] * kLight[c] * nDotL) * 255.0f));
            EXPECT_TRUE(PixelNear(frame, int(x), int(y), expected[0], expected[1], expected[2], 255, 2))
                << what << " face " << face << " N.L " << nDotL;
        }
        EXPECT_EQ(faces, 3) << what;
    }
};

// The largest difference of any channel between two frames.
inline int WorstChannelDifference(const GLFrame& a, const GLFrame& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}
