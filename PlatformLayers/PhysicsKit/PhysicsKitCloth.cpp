// Cloth over Bullet's soft bodies, stepped by hand by its scene (the scene's
// world stays a rigid-body world): prediction, collision with the scene's
// convex shapes through the soft body's own distance-field handler, the
// soft body's constraint solve and integration, then the limits, the tears
// and the receive buffers.

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "PlatformLayers/PhysicsKit/PhysicsKitCloth.h"
#include "PlatformLayers/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
namespace
{
// CreateClothMesh compares this with the first dword of a stream, so data cooked for another
// purpose is refused before its counts are used.
const uint32_t kClothMeshMagic = 0x48544C43u; // "CLTH"
const uint32_t kClothMeshVersion = 1;
// A 16-bit index reaches 65535, so 65536 vertices is the most that the triangles can address.
const uint32_t kMaxClothVertices = 65536;
// Tears per step: a cloth opens along a seam over several steps.
const int kMaxTearsPerStep = 8;


// Strides are counted in bytes and may leave an index on an odd address, so the value is copied
// out rather than read through a uint16_t pointer. With a stride of 6, corner 1 of triangle 2 lies
// at byte 2 * 6 + 1 * 2 = 14.
uint32_t IndexAt(const void* triangles, uint32_t stride, uint32_t triangle, int corner)
{
    uint16_t value;
    std::memcpy(&value, static_cast<const char*>(triangles) + size_t(triangle) * stride + corner * 2, 2);
    return value;
}
} // namespace

// The cooked form of a cloth, shared by the cloths made from it. Each of them transforms the
// points into its own soft body, so the mesh itself is not changed by simulation or tearing.
class ClothMesh
{
public:
    KitVector<btVector3> points;
    KitVector<uint16_t> indices;
    uint32_t flags = 0;
    // Number of living cloths that point here: CreateCloth raises it, the Cloth destructor lowers
    // it, and ReleaseClothMesh refuses while it is above zero.
    int users = 0;
};

namespace
{
// Every cloth mesh made and not released (one SDK at a time).
KitVector<ClothMesh*>& ClothMeshes()
{
    static KitVector<ClothMesh*> s_Meshes;
    return s_Meshes;
}
} // namespace

// The particles held by one shape. The two lists run in parallel: masses[j] is what nodes[j]
// weighed before it was attached, and DetachFromShape gives it back. Node indices stay valid
// through tears because new nodes are appended at the end.
struct Attachment
{
    const Shape* shape = nullptr;
    btRigidBody* body = nullptr; // null: pinned to a static shape
    KitVector<int> nodes;
    KitVector<btScalar> masses;
};

struct Cloth::Impl
{
    Scene* scene = nullptr;
    ClothMesh* mesh = nullptr;
    // The soft body keeps a pointer to this, so it has to outlive the body; the Cloth destructor
    // deletes the body first for that reason.
    btSoftBodyWorldInfo info;
    btSoftBody* body = nullptr;
    btSoftBody::Material* linkMaterial = nullptr;
    btSoftBody::Material* bendMaterial = nullptr;
    // A private copy that the setters change. The pointers in its meshData remain the caller's,
    // and each step writes through them, so those buffers must live as long as the cloth does.
    ClothDesc desc;
    // The flags in force, kept apart from desc.flags because SetFlags and Tear change them later.
    uint32_t flags = 0;
    bool sleeping = false;
    float wakeCounter = 0.4f;
    Vec3 externalAcceleration;
    // Rest positions of every node (a torn node takes its parent's), and
    // each torn node's parent.
    KitVector<btVector3> rest;
    // Empty until the first tear, and therefore also the test for a torn cloth: RebuildLinks then
    // leaves out bending links and SetFlags keeps pressure off.
    KitVector<uint16_t> parents;
    KitVector<Attachment> attachments;
    // The following cloth's targets and limits (empty while it follows none).
    KitVector<btVector3> constrainPositions;
    KitVector<ClothConstrainCoefficients> coefficients;
    // The triangles change only when the cloth tears.
    mutable bool trianglesChanged = true;

    // Plain pointer distance, so the node has to lie in the body's current node array; a pointer
    // kept from before the array grew gives a meaningless index.
    int NodeIndex(const btSoftBody::Node* node) const { return int(node - &body->m_nodes[0]); }
    void ApplyFlags();
    void RebuildLinks();
    void Step(float elapsed);
    void Collide();
    void ApplyLimits();
    void Tear();
    void WriteBuffers() const;
};

bool ClothMeshDesc::IsValid() const
{
    // Twelve bytes hold three floats and six hold three 16-bit indices, the least a stride can be
    // without neighbouring entries overlapping. The 16-bit flag is required because IndexAt reads
    // no other width.
    return numVertices > 0 && numTriangles > 0 && points && triangles && pointStrideBytes >= 12 &&
           triangleStrideBytes >= 6 && (flags & kClothMesh16BitIndices) != 0;
}

bool CookClothMesh(const ClothMeshDesc& desc, Stream& stream)
{
    if (!IsCookingStarted())
        return false;
    if (!desc.IsValid() || desc.numVertices > kMaxClothVertices)
    {
        ReportCookingError("CookClothMesh: the descriptor has no vertices, no triangles, 32-bit indices or strides "
                           "too small");
        return false;
    }
    // Points and indices are all checked before the first store, so a rejected mesh leaves nothing
    // half written in the stream.
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        float p[3];
        std::memcpy(p, static_cast<const char*>(desc.points) + size_t(i) * desc.pointStrideBytes, sizeof(p));
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        {
            ReportCookingError("CookClothMesh: a point is not finite");
            return false;
        }
    }
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
        for (int c = 0; c < 3; ++c)
            if (IndexAt(desc.triangles, desc.triangleStrideBytes, t, c) >= desc.numVertices)
            {
                ReportCookingError("CookClothMesh: an index is past the vertices");
                return false;
            }
    // The layout is five dwords, then three floats per point, then three words per triangle, with
    // the source strides dropped. Four points and two triangles take 20 + 48 + 12 = 80 bytes.
    // CreateClothMesh reads the same order, so a change here needs one there and a new version
    // number.
    stream.StoreDword(kClothMeshMagic).StoreDword(kClothMeshVersion).StoreDword(desc.flags);
    stream.StoreDword(desc.numVertices).StoreDword(desc.numTriangles);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        float p[3];
        std::memcpy(p, static_cast<const char*>(desc.points) + size_t(i) * desc.pointStrideBytes, sizeof(p));
        stream.StoreFloat(p[0]).StoreFloat(p[1]).StoreFloat(p[2]);
    }
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
        for (int c = 0; c < 3; ++c)
            stream.StoreWord(uint16_t(IndexAt(desc.triangles, desc.triangleStrideBytes, t, c)));
    return true;
}

ClothMesh* CreateClothMesh(SDK&, Stream& stream)
{
    uint32_t header[5];
    // The counts are bounded before the arrays are sized from them, so a damaged header cannot ask
    // for an enormous allocation.
    if (!stream.ReadBuffer(header, sizeof(header)) || header[0] != kClothMeshMagic ||
        header[1] != kClothMeshVersion || header[3] == 0 || header[3] > kMaxClothVertices ||
        header[4] > kMaxClothVertices * 2)
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createClothMesh: the stream is not a cooked cloth mesh");
        return nullptr;
    }
    ClothMesh* mesh = KitNew<ClothMesh>();
    mesh->flags = header[2];
    mesh->points.resize(header[3]);
    mesh->indices.resize(size_t(header[4]) * 3);
    bool ok = true;
    for (btVector3& p : mesh->points)
    {
        float v[3];
        // Once a read fails, the short circuit stops further reads, and the single check after the
        // loops disposes of the mesh.
        ok = ok && stream.ReadBuffer(v, sizeof(v));
        p = btVector3(v[0], v[1], v[2]);
    }
    ok = ok && (mesh->indices.empty() || stream.ReadBuffer(mesh->indices.data(), mesh->indices.size() * 2));
    // An index past the points would make appendFace refer to a node that does not exist, so one
    // bad index rejects the whole mesh.
    for (uint16_t index : mesh->indices)
        ok = ok && index < header[3];
    if (!ok)
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createClothMesh: the stream ends early");
        KitDelete(mesh);
        return nullptr;
    }
    ClothMeshes().push_back(mesh);
    return mesh;
}

void ReleaseClothMesh(SDK&, ClothMesh& mesh)
{
    // A cloth keeps a bare pointer to its mesh and reads the point count from it whenever it
    // writes parent indices, so the mesh has to stay until the last cloth is gone.
    if (mesh.users > 0)
    {
        KIT_ERROR(kErrorInvalidOperation, "SDK::releaseClothMesh: a cloth uses the mesh");
        return;
    }
    KitVector<ClothMesh*>& meshes = ClothMeshes();
    auto found = std::find(meshes.begin(), meshes.end(), &mesh);
    if (found == meshes.end())
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::releaseClothMesh: the mesh is not this SDK's");
        return;
    }
    meshes.erase(found);
    KitDelete(&mesh);
}

int GetClothMeshCount(const SDK&)
{
    return int(ClothMeshes().size());
}

// This does not look at the user counts. Cloths have to be released beforehand, since their
// destructor still lowers the count inside the mesh.
void ReleaseAllClothMeshes()
{
    for (ClothMesh* mesh : ClothMeshes())
        KitDelete(mesh);
    // Swapping with an empty vector gives back the list's storage as well, which clear would keep.
    KitVector<ClothMesh*>().swap(ClothMeshes());
}

bool ClothDesc::IsValid() const
{
    if (!clothMesh || !Positive(thickness) || !Positive(density) || !IsFinite(globalPose))
        return false;
    // The ranges are written as negated comparisons so that a NaN, for which every comparison is
    // false, is refused too.
    if (!(bendingStiffness >= 0.0f && bendingStiffness <= 1.0f) ||
        !(stretchingStiffness > 0.0f && stretchingStiffness <= 1.0f))
        return false;
    if (!(dampingCoefficient >= 0.0f && dampingCoefficient <= 1.0f) || !(friction >= 0.0f && friction <= 1.0f))
        return false;
    // A tear factor of 1 or less would let edges tear at their rest length, without any stretch.
    if (!NonNegative(pressure) || !(tearFactor > 1.0f) || !(attachmentTearFactor > 1.0f) ||
        !NonNegative(collisionResponseCoefficient) ||
        !(attachmentResponseCoefficient >= 0.0f && attachmentResponseCoefficient <= 1.0f))
        return false;
    // The buffers must at least take the untorn mesh. Vertices beyond that are the room for tears:
    // with maxVertices equal to the mesh's count, the cloth can never split a node.
    if (solverIterations < 1 || !meshData.vertices || !meshData.indices ||
        meshData.maxVertices < clothMesh->points.size() || meshData.maxIndices < clothMesh->indices.size())
        return false;
    return meshData.vertexStrideBytes >= 12 && meshData.indexStrideBytes >= 2 &&
           (!meshData.normals || meshData.normalStrideBytes >= 12);
}

Cloth* CreateCloth(Scene& scene, const ClothDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::createCloth: the descriptor is not valid");
        return nullptr;
    }
    Cloth* cloth = KitNew<Cloth>();
    cloth->m_Impl = KitNew<Cloth::Impl>();
    Cloth::Impl& c = *cloth->m_Impl;
    c.scene = &scene;
    c.mesh = desc.clothMesh;
    ++c.mesh->users;
    c.desc = desc;
    c.flags = desc.flags;
    c.externalAcceleration = desc.externalAcceleration;
    c.sleeping = false;
    c.wakeCounter = desc.wakeUpCounter;
    cloth->userData = desc.userData;
    // The distance field's cell table has to be set up before the first collision looks anything
    // up in it.
    c.info.m_sparsesdf.Initialize();
    c.info.air_density = 0.0f;
    c.info.water_density = 0.0f;

    const btTransform pose(ToBt(desc.globalPose.rotation), ToBt(desc.globalPose.position));
    const size_t n = c.mesh->points.size();
    KitVector<btVector3> positions(n);
    for (size_t i = 0; i < n; ++i)
        positions[i] = pose * c.mesh->points[i];
    // With no masses given, Bullet starts each node at mass 1; setTotalMass below replaces that
    // once the faces are known.
    c.body = new btSoftBody(&c.info, int(n), positions.data(), nullptr);
    // Taken in world space from the initial pose. Later rest lengths are measured between these
    // points, not between the moving nodes.
    c.rest = positions;
    c.linkMaterial = c.body->appendMaterial();
    c.bendMaterial = c.body->appendMaterial();
    for (size_t t = 0; t + 2 < c.mesh->indices.size(); t += 3)
        c.body->appendFace(c.mesh->indices[t], c.mesh->indices[t + 1], c.mesh->indices[t + 2], c.linkMaterial);
    // The faces and the rest positions must be in place by now: the links are derived from the
    // faces and their lengths from the rest positions.
    c.RebuildLinks();

    // Mass from density x area, spread by the faces.
    btScalar area = 0.0f;
    for (int i = 0; i < c.body->m_faces.size(); ++i)
    {
        const btSoftBody::Face& f = c.body->m_faces[i];
        area += 0.5f * (f.m_n[1]->m_x - f.m_n[0]->m_x).cross(f.m_n[2]->m_x - f.m_n[0]->m_x).length();
    }
    // The true argument shares the total by the area of the faces around each node. A cloth of
    // area 3 and density 0.2 weighs 0.6 in total; the small minimum keeps the total above zero
    // when the triangles have no area.
    c.body->setTotalMass(std::max(area * desc.density, btScalar(1e-6f)), true);
    c.body->getCollisionShape()->setMargin(desc.thickness);
    c.body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    c.body->m_cfg.aeromodel = btSoftBody::eAeroModel::V_Point;
    c.ApplyFlags();
    c.body->setPose(true, false);
    c.body->updateNormals();
    // The receive buffers are filled here already, so the caller can draw the cloth before its
    // first step.
    c.WriteBuffers();

    scene.m_Impl->cloths.push_back(cloth);
    return cloth;
}

void ReleaseCloth(Scene& scene, Cloth& cloth)
{
    KitVector<Cloth*>& cloths = scene.m_Impl->cloths;
    auto found = std::find(cloths.begin(), cloths.end(), &cloth);
    if (found == cloths.end())
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::releaseCloth: the cloth is not this scene's");
        return;
    }
    cloths.erase(found);
    KitDelete(&cloth);
}

int GetClothCount(const Scene& scene)
{
    return int(scene.m_Impl->cloths.size());
}

// The array belongs to the scene, and creating or releasing a cloth may move or shorten it, so the
// pointer should not be kept across such calls.
Cloth* const* GetCloths(const Scene& scene)
{
    return scene.m_Impl->cloths.data();
}

Cloth::~Cloth()
{
    if (!m_Impl)
        return;
    delete m_Impl->body;
    if (m_Impl->mesh)
        --m_Impl->mesh->users;
    KitDelete(m_Impl);
}

// Links along every triangle edge once, at the rest lengths; bending links
// across pairs of triangles when bending is on and nothing has torn.
void Cloth::Impl::RebuildLinks()
{
    body->m_links.resize(0);
    // Holds each edge with its smaller node first, so that neighbouring triangles, which run along
    // a shared edge in opposite directions, find the same entry. Triangles 0-1-2 and 2-1-3 name
    // six edges and give five links.
    std::set<std::pair<int, int>> edges;
    for (int i = 0; i < body->m_faces.size(); ++i)
    {
        const btSoftBody::Face& f = body->m_faces[i];
        for (int e = 0; e < 3; ++e)
        {
            int a = NodeIndex(f.m_n[e]), b = NodeIndex(f.m_n[(e + 1) % 3]);
            if (a > b)
                std::swap(a, b);
            if (edges.insert({a, b}).second)
                body->appendLink(a, b, linkMaterial);
        }
    }
    // Bullet finds nodes two links apart by walking the links already there, so this has to follow
    // the edge links.
    if ((flags & kClothBending) && parents.empty())
        body->generateBendingConstraints(2, bendMaterial);
    // This call measures rest lengths from the nodes where they are now, which in a moving cloth
    // are stretched. The loop below therefore overwrites them from the rest positions, and the
    // link constants, which depend on those lengths, are computed again afterwards.
    body->updateConstants();
    for (int i = 0; i < body->m_links.size(); ++i)
    {
        btSoftBody::Link& link = body->m_links[i];
        link.m_rl = (rest[NodeIndex(link.m_n[0])] - rest[NodeIndex(link.m_n[1])]).length();
    }
    body->updateLinkConstants();
    // Left set, this would make the next prediction repeat the update and take the stretched
    // lengths as rest lengths.
    body->m_bUpdateRtCst = false;
}

// Derives the solver settings afresh from desc and flags, so it can be called after any change to
// either, in any order.
void Cloth::Impl::ApplyFlags()
{
    linkMaterial->m_kLST = desc.stretchingStiffness;
    bendMaterial->m_kLST = (flags & kClothBending) ? desc.bendingStiffness : 0.0f;
    body->m_cfg.kDP = (flags & kClothDamping) ? desc.dampingCoefficient : 0.0f;
    body->m_cfg.kDF = desc.friction;
    body->m_cfg.kPR = (flags & kClothPressure) ? desc.pressure : 0.0f;
    body->m_cfg.kCHR = 1.0f;
    body->m_cfg.piterations = int(desc.solverIterations);
    body->m_cfg.collisions =
        btSoftBody::fCollision::SDF_RS | ((flags & kClothSelfCollision) ? btSoftBody::fCollision::VF_SS : 0);
    body->getCollisionShape()->setMargin(desc.thickness);
    // Each link caches a constant computed from its material's stiffness, so a new stiffness has
    // no effect on existing links until this runs.
    body->updateLinkConstants();
}

void Cloth::Impl::Collide()
{
    btVector3 low, high;
    // These are the bounds left by the prediction that Step has just run, so shapes are tested
    // against where the cloth is heading.
    body->getAabb(low, high);
    Scene::Impl& s = *scene->m_Impl;
    for (Actor* actor : s.actors)
    {
        Actor::Impl& a = KitAccess::Of(*actor);
        if (!a.body)
            continue;
        const btTransform actorPose = a.ActorPose();
        for (Shape* shape : a.shapes)
        {
            Shape::Impl& sh = KitAccess::Of(*shape);
            // The distance field measures shapes with a convex solver, so other kinds cannot be
            // passed to it. The group test takes the cloth's row and the shape's bit: cloth group
            // 3 meets shape group 5 when bit 5 of row 3 is set. The masks keep the row and the
            // shift below 32.
            if (!sh.shape || !sh.shape->isConvex() || (sh.flags & (kShapeTrigger | kShapeDisableCollision)) ||
                (s.groupCollision[desc.collisionGroup & 31] & (1u << (sh.group & 31))) == 0)
                continue;
            const btTransform world = actorPose * sh.localPose;
            btVector3 shapeLow, shapeHigh;
            sh.shape->getAabb(world, shapeLow, shapeHigh);
            if (!TestAabbAgainstAabb2(low, high, shapeLow, shapeHigh))
                continue;
            // The wrapper carries the shape's own world pose, because a shape with a local offset
            // does not sit at its body's origin. The handler only records contacts;
            // solveConstraints acts on them later.
            btCollisionObjectWrapper wrapper(nullptr, sh.shape, a.body, world, -1, -1);
            body->defaultCollisionHandler(&wrapper);
        }
    }
}

// A particle following given positions stays within its maximum distance
// of them (0: exactly on them).
void Cloth::Impl::ApplyLimits()
{
    if (constrainPositions.empty())
        return;
    // Nodes made by a tear after the positions were given lie past the end of the list and move
    // freely until the caller sends a new one.
    const int n = std::min(body->m_nodes.size(), int(constrainPositions.size()));
    for (int i = 0; i < n; ++i)
    {
        btSoftBody::Node& node = body->m_nodes[i];
        const float reach =
            i < int(coefficients.size()) ? std::max(0.0f, coefficients[i].maxDistance) : 0.0f;
        const btVector3 offset = node.m_x - constrainPositions[i];
        const btScalar length = offset.length();
        if (length > reach)
        {
            // The offset is shortened along its own direction: with a reach of 0.5 and a length of
            // 2 it is scaled by 0.25. The previous position m_q moves along because Bullet takes
            // velocity from the difference of the two, and the correction should not count as
            // motion.
            node.m_x = length > 0.0f ? constrainPositions[i] + offset * (reach / length) : constrainPositions[i];
            node.m_q = node.m_x;
        }
    }
}

// An edge stretched past the tear factor times its rest length splits the
// node of its first end: the triangles on the edge take the new node.
void Cloth::Impl::Tear()
{
    if (!(flags & kClothTearable) || !desc.meshData.parentIndices)
        return;
    // A new node needs both a vertex slot and a parent entry in the caller's buffers, so the
    // smaller capacity decides.
    const uint32_t room = std::min(desc.meshData.maxVertices, desc.meshData.maxParentIndices);
    int tears = 0;
    bool changed = false;
    for (int l = 0; l < body->m_links.size() && tears < kMaxTearsPerStep; ++l)
    {
        const btSoftBody::Link& link = body->m_links[l];
        if (link.m_bbending || link.m_rl <= 0.0f)
            continue;
        // With a tear factor of 1.5, an edge of rest length 0.2 holds up to a length of 0.3 and
        // tears beyond it.
        if ((link.m_n[0]->m_x - link.m_n[1]->m_x).length() <= desc.tearFactor * link.m_rl)
            continue;
        if (uint32_t(body->m_nodes.size()) >= room)
            break;
        const int a = NodeIndex(link.m_n[0]), b = NodeIndex(link.m_n[1]);
        // Counts the triangles around node a and those that also contain b. With six around a and
        // two on the edge, the two go to the new node and four stay. A corner with a single
        // triangle counts one of each and is left alone.
        int sharing = 0, faces = 0;
        for (int f = 0; f < body->m_faces.size(); ++f)
        {
            const btSoftBody::Face& face = body->m_faces[f];
            const bool hasA = NodeIndex(face.m_n[0]) == a || NodeIndex(face.m_n[1]) == a || NodeIndex(face.m_n[2]) == a;
            const bool hasB = NodeIndex(face.m_n[0]) == b || NodeIndex(face.m_n[1]) == b || NodeIndex(face.m_n[2]) == b;
            faces += hasA;
            sharing += hasA && hasB;
        }
        // A node all of whose triangles lie on the edge has nothing to part from.
        if (sharing == 0 || sharing == faces)
            continue;
        // A copy, not a reference, since appendNode may move the node array. For the same reason
        // the faces' corners are noted as indices first and turned back into pointers afterwards.
        const btSoftBody::Node old = body->m_nodes[a];
        const btScalar mass = old.m_im > 0.0f ? btScalar(0.5f) / old.m_im : 0.0f;
        // The faces' corners by index: the new node takes some of them.
        KitVector<int> faceNodes;
        for (int f = 0; f < body->m_faces.size(); ++f)
            for (int k = 0; k < 3; ++k)
                faceNodes.push_back(NodeIndex(body->m_faces[f].m_n[k]));
        body->appendNode(old.m_x, mass);
        const int split = body->m_nodes.size() - 1;
        body->m_nodes[split].m_v = old.m_v;
        body->m_nodes[split].m_q = old.m_q;
        // Halving the mass means doubling its inverse. A node of mass 2 has inverse 0.5; it
        // becomes 1, and the new node gets 0.5 / 0.5 = 1, so the total is unchanged. A pinned node
        // has inverse 0, and both halves stay pinned.
        if (old.m_im > 0.0f)
            body->m_nodes[a].m_im = old.m_im * 2.0f;
        rest.push_back(rest[a]);
        // The first tear also creates entries for the original nodes. Their zeros mean nothing,
        // and WriteBuffers passes over them.
        parents.resize(body->m_nodes.size(), 0);
        parents[split] = uint16_t(a);
        for (int f = 0; f < body->m_faces.size(); ++f)
        {
            int* corners = &faceNodes[size_t(f) * 3];
            const bool hasA = corners[0] == a || corners[1] == a || corners[2] == a;
            const bool hasB = corners[0] == b || corners[1] == b || corners[2] == b;
            for (int k = 0; k < 3; ++k)
            {
                if (hasA && hasB && corners[k] == a)
                    corners[k] = split;
                body->m_faces[f].m_n[k] = &body->m_nodes[corners[k]];
            }
        }
        // This replaces the link list, so the link reference above must not be used from here on.
        // The loop continues at the next index of the new list, and edges that landed before it
        // wait for the next step.
        RebuildLinks();
        ++tears;
        changed = true;
    }
    if (changed)
    {
        // The tree's leaves are made anew around the nodes' present positions, and each node has
        // to hold the leaf that now stands for it.
        body->m_ndbvt.clear();
        for (int i = 0; i < body->m_nodes.size(); ++i)
        {
            btSoftBody::Node& node = body->m_nodes[i];
            node.m_leaf = body->m_ndbvt.insert(btDbvtVolume::FromCR(node.m_x, body->getCollisionShape()->getMargin()),
                                               &node);
        }
        body->m_fdbvt.clear();
        body->m_pose.m_bframe = false;
        // Pressure needs an enclosed volume, which a tear opens. Clearing the flag as well as the
        // setting keeps a later ApplyFlags from turning it back on.
        flags &= ~kClothPressure;
        body->m_cfg.kPR = 0.0f;
        trianglesChanged = true;
    }
}

void Cloth::Impl::Step(float elapsed)
{
    // A sleeping or static cloth returns before anything is touched: its buffers keep their last
    // contents, and forces already added wait in the nodes for the next step that runs.
    if (sleeping || (flags & kClothStatic))
        return;
    btVector3 gravity = (flags & kClothGravity) ? ToBt(scene->GetGravity()) : btVector3(0, 0, 0);
    // Set on each step, so a change of the scene's gravity or of the cloth's gravity flag takes
    // effect at once.
    info.m_gravity = gravity;
    const btVector3 acceleration = ToBt(externalAcceleration);
    if (!acceleration.isZero())
        for (int i = 0; i < body->m_nodes.size(); ++i)
        {
            btSoftBody::Node& node = body->m_nodes[i];
            // Dividing by the inverse mass turns the acceleration into a force, which the
            // prediction multiplies by the inverse again. For mass 0.5 and acceleration 2 the
            // force is 1, giving 2 once more. Pinned nodes, with inverse 0, are skipped.
            if (node.m_im > 0.0f)
                node.m_f += acceleration / node.m_im;
        }
    body->predictMotion(elapsed);
    KitVector<std::pair<btRigidBody*, std::pair<btVector3, btVector3>>> touched;
    if (!(flags & kClothDisableCollision))
    {
        Collide();
        // One-way collision: the bodies the cloth touched keep their motion.
        if (!(flags & kClothCollisionTwoWay))
            for (int i = 0; i < body->m_rcontacts.size(); ++i)
                if (btRigidBody* rigid = btRigidBody::upcast(
                        const_cast<btCollisionObject*>(body->m_rcontacts[i].m_cti.m_colObj)))
                    touched.push_back({rigid, {rigid->getLinearVelocity(), rigid->getAngularVelocity()}});
    }
    if (flags & kClothSelfCollision)
        body->defaultCollisionHandler(body);
    body->solveConstraints();
    for (auto& [rigid, motion] : touched)
    {
        rigid->setLinearVelocity(motion.first);
        rigid->setAngularVelocity(motion.second);
    }
    body->integrateMotion();
    // The order matters from here on: tears are judged on the limited positions, normals and
    // bounds are computed once the faces are final, and the buffers are written last.
    ApplyLimits();
    Tear();
    body->updateNormals();
    body->updateBounds();
    WriteBuffers();
    // Ages the cached distance cells and drops those long unused, so a cloth travelling past many
    // shapes does not gather them without end.
    info.m_sparsesdf.GarbageCollect();
}

void Cloth::Impl::WriteBuffers() const
{
    const ClothReceiveBuffers& out = desc.meshData;
    const uint32_t n = std::min(uint32_t(body->m_nodes.size()), out.maxVertices);
    for (uint32_t i = 0; i < n; ++i)
    {
        const btSoftBody::Node& node = body->m_nodes[int(i)];
        const float p[3] = {node.m_x.x(), node.m_x.y(), node.m_x.z()};
        std::memcpy(static_cast<char*>(out.vertices) + size_t(i) * out.vertexStrideBytes, p, sizeof(p));
        if (out.normals)
        {
            btVector3 normal = node.m_n;
            // A node whose faces have no area has a normal of zero length; it is written as it is,
            // since normalizing would divide by zero.
            if (normal.length2() > 1e-12f)
                normal.normalize();
            const float v[3] = {normal.x(), normal.y(), normal.z()};
            std::memcpy(static_cast<char*>(out.normals) + size_t(i) * out.normalStrideBytes, v, sizeof(v));
        }
    }
    if (out.numVertices)
        *out.numVertices = n;
    // Whole triangles only: room for 10 indices takes 3 triangles, and 9 is reported. The count is
    // written on every call, but the indices themselves only after creation or a tear.
    const uint32_t triangles = std::min(uint32_t(body->m_faces.size()), out.maxIndices / 3);
    for (uint32_t t = 0; t < triangles && trianglesChanged; ++t)
        for (int k = 0; k < 3; ++k)
        {
            const uint16_t index = uint16_t(NodeIndex(body->m_faces[int(t)].m_n[k]));
            std::memcpy(static_cast<char*>(out.indices) + size_t(t * 3 + k) * out.indexStrideBytes, &index, 2);
        }
    if (out.numIndices)
        *out.numIndices = triangles * 3;
    trianglesChanged = false;
    if (out.parentIndices)
    {
        const uint32_t count = std::min(n, out.maxParentIndices);
        for (uint32_t i = 0; i < count; ++i)
        {
            // An original vertex is its own parent, and a torn one names the node it was split
            // from. A four-vertex cloth torn at vertex 1 gives 0, 1, 2, 3, 1.
            const uint16_t parent = i < parents.size() && i >= mesh->points.size() ? parents[i] : uint16_t(i);
            std::memcpy(static_cast<char*>(out.parentIndices) + size_t(i) * out.parentIndexStrideBytes, &parent, 2);
        }
        if (out.numParentIndices)
            *out.numParentIndices = count;
    }
}

void StepSceneCloths(Scene& scene, float elapsed)
{
    for (Cloth* cloth : scene.m_Impl->cloths)
        cloth->m_Impl->Step(elapsed);
}

// Attachments hold bare pointers to the shape and its body, so this has to run while the actor and
// its shapes still exist.
void DetachClothsFrom(Scene& scene, const Actor& actor)
{
    for (Cloth* cloth : scene.m_Impl->cloths)
        for (Shape* shape : KitAccess::Of(actor).shapes)
            cloth->DetachFromShape(*shape);
}

void ReleaseSceneCloths(Scene& scene)
{
    for (Cloth* cloth : scene.m_Impl->cloths)
        KitDelete(cloth);
    scene.m_Impl->cloths.clear();
}

void Cloth::SetFlags(uint32_t flags)
{
    Impl& c = *m_Impl;
    const bool bendingChanged = ((c.flags ^ flags) & kClothBending) != 0;
    // A torn cloth stays without pressure.
    if (!c.parents.empty())
        flags &= ~kClothPressure;
    // Stored before RebuildLinks, which reads the bending flag from here to decide whether to make
    // bending links. ApplyFlags follows so that the new links also get the current stiffness.
    c.flags = flags;
    if (bendingChanged)
        c.RebuildLinks();
    c.ApplyFlags();
}

uint32_t Cloth::GetFlags() const
{
    return m_Impl->flags;
}

// Each setter checks its value, stores it in desc and applies all settings again. A refused value
// is reported and the old one stays; the comparisons are false for NaN, so that is refused as
// well.
#define CLOTH_VALUE(Name, field, check)                                                                                \
    void Cloth::Set##Name(float value)                                                                                 \
    {                                                                                                                  \
        if (!(check))                                                                                                  \
        {                                                                                                              \
            KIT_ERROR(kErrorInvalidParameter, "Cloth::set" #Name ": the value is out of range");                      \
            return;                                                                                                    \
        }                                                                                                              \
        m_Impl->desc.field = value;                                                                                    \
        m_Impl->ApplyFlags();                                                                                          \
    }
CLOTH_VALUE(BendingStiffness, bendingStiffness, value >= 0.0f && value <= 1.0f)
CLOTH_VALUE(StretchingStiffness, stretchingStiffness, value > 0.0f && value <= 1.0f)
CLOTH_VALUE(DampingCoefficient, dampingCoefficient, value >= 0.0f && value <= 1.0f)
CLOTH_VALUE(Thickness, thickness, Positive(value))
CLOTH_VALUE(SelfCollisionThickness, selfCollisionThickness, Positive(value))
CLOTH_VALUE(Friction, friction, value >= 0.0f && value <= 1.0f)
CLOTH_VALUE(Pressure, pressure, NonNegative(value))
CLOTH_VALUE(TearFactor, tearFactor, value > 1.0f && std::isfinite(value))
CLOTH_VALUE(AttachmentTearFactor, attachmentTearFactor, value > 1.0f && std::isfinite(value))
CLOTH_VALUE(CollisionResponseCoefficient, collisionResponseCoefficient, NonNegative(value))
CLOTH_VALUE(AttachmentResponseCoefficient, attachmentResponseCoefficient, value >= 0.0f && value <= 1.0f)
#undef CLOTH_VALUE

float Cloth::GetBendingStiffness() const
{
    return m_Impl->desc.bendingStiffness;
}
float Cloth::GetStretchingStiffness() const
{
    return m_Impl->desc.stretchingStiffness;
}
float Cloth::GetDampingCoefficient() const
{
    return m_Impl->desc.dampingCoefficient;
}
float Cloth::GetThickness() const
{
    return m_Impl->desc.thickness;
}
float Cloth::GetFriction() const
{
    return m_Impl->desc.friction;
}
float Cloth::GetPressure() const
{
    return m_Impl->desc.pressure;
}
float Cloth::GetTearFactor() const
{
    return m_Impl->desc.tearFactor;
}
float Cloth::GetDensity() const
{
    return m_Impl->desc.density;
}

void Cloth::SetExternalAcceleration(const Vec3& acceleration)
{
    // A value that is not finite is ignored without a report, and the previous acceleration stays
    // in force.
    if (IsFinite(acceleration))
        m_Impl->externalAcceleration = acceleration;
}

Vec3 Cloth::GetExternalAcceleration() const
{
    return m_Impl->externalAcceleration;
}

void Cloth::PutToSleep()
{
    m_Impl->sleeping = true;
}

void Cloth::WakeUp(float wakeCounter)
{
    m_Impl->sleeping = false;
    m_Impl->wakeCounter = wakeCounter;
}

bool Cloth::IsSleeping() const
{
    return m_Impl->sleeping;
}

void Cloth::AttachToShape(const Shape& shape, uint32_t)
{
    Impl& c = *m_Impl;
    const Shape::Impl& sh = KitAccess::Of(shape);
    if (!sh.shape || !sh.actor || !sh.shape->isConvex())
        return;
    const Actor::Impl& a = KitAccess::Of(*sh.actor);
    if (!a.body)
        return;
    // Attaching twice must not record the pinned state: without this, the second pass would note
    // mass 0 for nodes already pinned, and detaching would leave them fixed.
    DetachFromShape(shape);
    const btTransform world = a.ActorPose() * sh.localPose;
    const btConvexShape* convex = static_cast<const btConvexShape*>(sh.shape);
    Attachment attachment;
    attachment.shape = &shape;
    attachment.body = a.dynamic ? a.body : nullptr;
    for (int i = 0; i < c.body->m_nodes.size(); ++i)
    {
        btGjkEpaSolver2::sResults results;
        const btScalar distance =
            btGjkEpaSolver2::SignedDistance(c.body->m_nodes[i].m_x, 0.0f, convex, world, results);
        // The distance is negative inside the shape, so this takes particles within it as well as
        // those up to one thickness from its surface.
        if (distance > c.desc.thickness)
            continue;
        attachment.nodes.push_back(i);
        attachment.masses.push_back(c.body->getMass(i));
        // On a dynamic body an anchor ties the particle to the body, and each pulls the other.
        // Otherwise the particle gets mass 0, which Bullet treats as immovable, and stays where it
        // is.
        if (attachment.body)
            c.body->appendAnchor(i, attachment.body, true, 1.0f);
        else
            c.body->setMass(i, 0.0f);
    }
    if (!attachment.nodes.empty())
        c.attachments.push_back(std::move(attachment));
}

void Cloth::DetachFromShape(const Shape& shape)
{
    Impl& c = *m_Impl;
    for (size_t k = 0; k < c.attachments.size(); ++k)
    {
        Attachment& attachment = c.attachments[k];
        if (attachment.shape != &shape)
            continue;
        for (size_t j = 0; j < attachment.nodes.size(); ++j)
            c.body->setMass(attachment.nodes[j], attachment.masses[j]);
        if (attachment.body)
            for (int i = c.body->m_anchors.size() - 1; i >= 0; --i)
                if (c.body->m_anchors[i].m_body == attachment.body)
                {
                    // The last anchor takes the place of the removed one. Because the loop runs
                    // from the end, that anchor has already been examined and none is missed.
                    c.body->m_anchors.swap(i, c.body->m_anchors.size() - 1);
                    c.body->m_anchors.pop_back();
                }
        c.attachments.erase(c.attachments.begin() + long(k));
        return;
    }
}

void Cloth::AddDirectedForceAtPos(const Vec3& position, const Vec3& force, float radius, int mode)
{
    Impl& c = *m_Impl;
    if (!IsFinite(position) || !IsFinite(force) || !NonNegative(radius))
        return;
    const btVector3 at = ToBt(position), f = ToBt(force);
    for (int i = 0; i < c.body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = c.body->m_nodes[i];
        // Particles with no inverse mass are passed over, as they cannot move and the acceleration
        // case would divide by zero. Those within the radius get the full amount, with no falloff
        // towards its edge.
        if (node.m_im <= 0.0f || (node.m_x - at).length() > radius)
            continue;
        // For a particle of mass 0.5 and a value of 4, an impulse adds 8 to the velocity and a
        // velocity change adds 4, both at once. An acceleration adds a force of 2 and a plain
        // force adds 4, which wait for the next step. Unlisted modes act as a force.
        switch (mode)
        {
        case 1: node.m_v += f * node.m_im; break;       // impulse
        case 2: node.m_v += f; break;                   // velocity change
        case 5: node.m_f += f / node.m_im; break;       // acceleration
        default: node.m_f += f; break;                  // force
        }
    }
}

void Cloth::SetPositions(const void* positions, uint32_t strideBytes)
{
    Impl& c = *m_Impl;
    // The caller's array must cover the current particle count, which grows with each tear, and
    // not just the mesh's vertices.
    for (int i = 0; i < c.body->m_nodes.size(); ++i)
    {
        float p[3];
        std::memcpy(p, static_cast<const char*>(positions) + size_t(i) * strideBytes, sizeof(p));
        btSoftBody::Node& node = c.body->m_nodes[i];
        // Setting the previous position too and clearing the velocity makes this a jump: the cloth
        // does not fly on in the direction it was moved.
        node.m_x = node.m_q = btVector3(p[0], p[1], p[2]);
        node.m_v = btVector3(0, 0, 0);
    }
    c.body->updateBounds();
    c.WriteBuffers();
}

void Cloth::SetConstrainPositions(const void* positions, uint32_t strideBytes)
{
    Impl& c = *m_Impl;
    // Sized to the particles of this moment, so the source must hold that many entries. From the
    // next step on, ApplyLimits keeps the cloth near these points, exactly on them where no
    // coefficient is given.
    c.constrainPositions.resize(size_t(c.body->m_nodes.size()));
    for (size_t i = 0; i < c.constrainPositions.size(); ++i)
    {
        float p[3];
        std::memcpy(p, static_cast<const char*>(positions) + i * strideBytes, sizeof(p));
        c.constrainPositions[i] = btVector3(p[0], p[1], p[2]);
    }
}

void Cloth::SetConstrainNormals(const void*, uint32_t)
{
    // The limits here are distances only: the normals orient nothing yet.
}

void Cloth::SetConstrainCoefficients(const ClothConstrainCoefficients* coefficients, uint32_t strideBytes)
{
    Impl& c = *m_Impl;
    c.coefficients.resize(size_t(c.body->m_nodes.size()));
    for (size_t i = 0; i < c.coefficients.size(); ++i)
        std::memcpy(&c.coefficients[i], reinterpret_cast<const char*>(coefficients) + i * strideBytes,
                    sizeof(ClothConstrainCoefficients));
}

// Starts at the mesh's vertex count and grows by one with each split node, so callers should ask
// again before sizing arrays for the setters above.
uint32_t Cloth::GetNumberOfParticles() const
{
    return uint32_t(m_Impl->body->m_nodes.size());
}

ClothMesh* Cloth::GetClothMesh() const
{
    return m_Impl->mesh;
}

Scene& Cloth::GetScene() const
{
    return *m_Impl->scene;
}
} // namespace PhysicsKit
