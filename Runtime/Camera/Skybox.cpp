/*
 * Draws a skybox material as a cube around a camera and implements the component that gives a
 * camera its own material. GetCameraOwnSkyboxMaterial finds that material through the camera's
 * game object, and RenderSkybox accepts the null it may return. RenderSkybox saves the device's
 * matrices, loads those from CalculateSkyboxMatrices, draws the cube face by face or whole
 * depending on the pass count, and then restores what it saved.
 */
#include "Runtime/Camera/Skybox.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// A cube from -1 to 1 with its faces in the order +z, -z, +x, -x, +y, -y. With six passes the row
// number is also the pass number, so reordering rows would put images on the wrong faces.
const float kSkyboxFaceVertices[6][4][5] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
};

namespace
{
constexpr TransferMetaFlags kSkyboxFieldOrderFlag = TransferMetaFlags(0x800);
// Position and the first texture coordinate.
constexpr uint32_t kSkyboxChannels = 9;
} // namespace

Skybox::Skybox(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

Skybox::~Skybox() = default;

template <class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    // The base's fields come first; reading and writing share this function, so the order of the
    // calls is the order of the data.
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kSkyboxFieldOrderFlag);
}

KAVIO_INSTANTIATE_TRANSFER(Skybox)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Skybox)

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Resolve();
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material);
}

Material* GetCameraOwnSkyboxMaterial(const Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    const Skybox* skybox = gameObject->QueryComponent<Skybox>();
    return skybox && skybox->GetEnabled() ? skybox->GetMaterial() : nullptr;
}

void CalculateSkyboxMatrices(const Camera& camera, bool stereo, Matrix4x4f& world, Matrix4x4f& projection)
{
    const float farClip = camera.GetFar();
    // A cube's corner is sqrt(3) times its half side away, so in stereo, where the far plane still
    // clips, far 1000 gives a scale of about 571.6 and corners at 990.
    const float scale = stereo ? farClip * 0.99f / std::sqrt(3.0f) : 10.0f * farClip;
    world.SetScale(Vector3f(scale, scale, scale));
    world.SetPosition(camera.GetPosition());
    if (stereo)
        return;
    const float nearPlane = camera.GetNear() * 0.01f;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        projection = camera.GetProjectionMatrixWithNear(nearPlane);
    // The far plane at infinity: z maps to just inside the far clip.
    uint32_t bits = 0xBF7FFFEFu;
    // The bits are a float of about -0.999999. With n the adjusted near distance, a point at depth
    // n gets clip z -n and w n, hence -1, while the ratio for ever deeper points approaches
    // 0.999999 and so never reaches the far limit of 1.
    std::memcpy(&projection.Get(2, 2), &bits, sizeof(float));
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = nearPlane * -1.999999f;
}

void RenderSkybox(Material* material, const Camera& camera)
{
    if (!material)
        return;
    Shader* shader = material->GetShader();
    GfxDevice& device = GetGfxDevice();
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);

    const bool stereo = device.GetStereoMode() != 0;
    Matrix4x4f world, projection;
    CalculateSkyboxMatrices(camera, stereo, world, projection);
    device.SetWorldMatrix(world.GetPtr());
    // In stereo the local projection was never written, so loading it would hand the device
    // undefined values.
    if (!stereo)
        device.SetProjectionMatrix(projection);

    const int subShader = shader ? shader->GetActiveSubShaderIndex() : 0;
    const int passes = material->GetPassCount();
    if (passes == 6)
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        for (int face = 0; face < 6; ++face)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            // A face whose buffer space is refused is skipped, and the others are still drawn.
            if (!vbo.GetChunk(kSkyboxChannels, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
                continue;
            // A row is four vertices of five floats, which is exactly the layout of the requested
            // channels: three for position, two for the texture coordinate.
            std::memcpy(vertices, kSkyboxFaceVertices[face], sizeof(kSkyboxFaceVertices[face]));
            vbo.ReleaseChunk(4, 0);
            // Setting the pass returns the channel bindings the draw needs; without them this face
            // is not drawn.
            const VertexChannelBindings* channels = material->SetPassWithShader(face, shader, subShader);
            if (channels)
                vbo.DrawChunk(*channels);
        }
    }
    else
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            material->SetPassWithShader(pass, shader, subShader);
            device.ImmediateBegin(kPrimitiveQuads);
            for (const auto& face : kSkyboxFaceVertices)
                for (const float* v : face)
                {
                    // The corner's position doubles as a three-part texture coordinate, a
                    // direction from the cube's centre such as a cube map lookup takes. It is set
                    // before the vertex that uses it.
                    device.ImmediateTexCoordAll(v[0], v[1], v[2]);
                    device.ImmediateVertex(v[0], v[1], v[2]);
                }
            device.ImmediateEnd();
        }
    }
    RestoreDeviceMatrices(saved);
}

namespace
{
void RegisterClass_Skybox()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::Skybox), int(ClassID::Behaviour), "Skybox", int(sizeof(Skybox)),
                          ProduceObjectOfClass<Skybox>, false);
}
} // namespace

void RegisterSkyboxClass()
{
    RegisterClassImplementation(int(ClassID::Skybox), ClassCallbacks {RegisterClass_Skybox, nullptr, nullptr, nullptr});
}
