// The per-agent phases of a crowd update, in the order UpdateCrowd runs them:
// A neighbours, boundaries, corners and path checks (jobs); B off-mesh link
// triggering (main thread); C desired velocities, then separation (jobs);
// D velocity sampling, then integration (jobs); E collision resolution and
// F link traversal (main thread); G finishing the move (jobs).
//
// C and D are each two job groups: an arriving agent moves in C's first pass
// and D's integration moves every agent, while the second passes read the
// neighbours' positions and velocities. Split so, no job reads what another
// job of its group writes, and the result is the same for every job count.

#include <cfloat>
#include <cmath>

#include "Runtime/Navigation/Library/CrowdManager.h"
#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

using namespace NavGeometry;

namespace
{
// Flattens v to the ground plane before normalising. A vector without horizontal length comes back
// as zero instead of being divided by zero, so an agent standing on its corner gets no direction.
Vector3f Normalized2D(const Vector3f& v)
{
    Vector3f r(v.x, 0.0f, v.z);
    const float length = std::sqrt(r.x * r.x + r.z * r.z);
    if (length > 0.0f)
    {
        r.x /= length;
        r.z /= length;
    }
    return r;
}

// Toward target by at most maxStep (3D).
Vector3f MoveTowards(const Vector3f& from, const Vector3f& target, float maxStep)
{
    // A target within reach is returned itself, so repeated steps land on it exactly. Otherwise
    // the offset is scaled: a target 10 away with maxStep 2 gives the factor 0.2 and a move of 2.
    const Vector3f delta = target - from;
    const float distance = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
    if (distance <= maxStep || distance == 0.0f)
        return target;
    return from + delta * (maxStep / distance);
}

float LengthSqr3(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
} // namespace

// The share of an evasion that own takes on itself. Equal priorities split it in half; otherwise
// the agent with the lower number takes all of it, and the one with the higher number none.
float CrowdManager::PriorityFactor(const CrowdAgent& own, int32_t otherPriority) const
{
    if (own.params.avoidancePriority == otherPriority)
        return 0.5f;
    return own.params.avoidancePriority < otherPriority ? 1.0f : 0.0f;
}

// Collects the neighbours that the separation, sampling and collision phases use later in the same
// update. The stored index is a grid id, not an agent slot, so it only has meaning with this
// update's active lists.
void CrowdManager::FindNeighbours(int slot)
{
    CrowdAgent& agent = m_Agents[slot];
    agent.neighbourCount = 0;
    const Vector3f& p = agent.position;
    const Vector3f& v = agent.velocity;
    const float r = agent.params.radius;
    // The search box covers two time units of travel, widened by the radius on every side. At x =
    // 10 with velocity -3 and radius 0.5 it spans 3.5 to 10.5.
    const float x0 = p.x, x1 = p.x + 2.0f * v.x;
    const float z0 = p.z, z1 = p.z + 2.0f * v.z;
    uint16_t ids[kMaxNeighbourQuery];
    const int count = m_Grid.QueryItems((x0 < x1 ? x0 : x1) - r, (z0 < z1 ? z0 : z1) - r, (x0 > x1 ? x0 : x1) + r,
                                        (z0 > z1 ? z0 : z1) + r, v.x, v.z, ids, kMaxNeighbourQuery);
    for (int i = 0; i < count; ++i)
    {
        const int id = ids[i];
        Vector3f otherPos, otherVel;
        float otherRadius, otherHeight;
        // Ids below m_GridAgentCount index the active agents; the rest, less that count, index the
        // active obstacles. Every later reader of the neighbour list has to make the same split.
        if (id < m_GridAgentCount)
        {
            const int other = m_ActiveAgents[id];
            if (other == slot)
                continue;
            const CrowdAgent& o = m_Agents[other];
            // An agent with a lower priority number is ignored because it does all the yielding:
            // it lists this agent and gets factor 1 from PriorityFactor.
            if (o.params.avoidancePriority < agent.params.avoidancePriority)
                continue;
            otherPos = o.position;
            otherVel = o.velocity;
            otherRadius = o.params.radius;
            otherHeight = o.params.height;
        }
        else
        {
            const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[id - m_GridAgentCount]];
            otherPos = o.position;
            otherVel = o.velocity;
            otherRadius = o.radius;
            otherHeight = o.height;
        }
        // Positions mark the bottom of a body, so this drops those whose height ranges do not
        // meet, such as agents on different floors.
        if (p.y > otherPos.y + otherHeight || otherPos.y > p.y + agent.params.height)
            continue;
        const float d = Distance2D(p.GetPtr(), otherPos.GetPtr());
        const float gap = d - r - otherRadius;
        float key;
        // Touching or overlapping bodies get the smallest possible key. They sort first and are
        // kept whatever their velocities are, even when they are moving apart.
        if (gap <= 0.00001f)
        {
            key = 0.0f;
        }
        else
        {
            const Vector3f relativeVelocity = v - otherVel;
            const Vector3f offset = otherPos - p;
            // The time until contact: the dot product divided by d is the closing speed, and the
            // gap is divided by that. With d = 5, a gap of 4 and a closing speed of 4, the dot
            // product is 20 and the key is 5 * 4 / 20 = 1.
            key = d * gap / Dot2D(relativeVelocity.GetPtr(), offset.GetPtr());
            // A negative key means the two are separating, and one above 2 means contact is too
            // far off. Written as a negation, the test also rejects a key that is not a number.
            if (!(key >= 0.0f && key <= 2.0f))
                continue;
        }
        // Keep the 8 smallest keys, ascending.
        int n = agent.neighbourCount;
        // With a full list, a candidate must beat the last entry strictly, so on equal keys the
        // one found earlier stays.
        if (n == CrowdAgent::kMaxNeighbours && !(key < agent.neighbours[n - 1].distance))
            continue;
        // Insertion from the back. In a full list the hole starts at the last entry, which is
        // thereby dropped; larger keys then shift up by one until the new key fits.
        int at = n < CrowdAgent::kMaxNeighbours ? n : CrowdAgent::kMaxNeighbours - 1;
        while (at > 0 && agent.neighbours[at - 1].distance > key)
        {
            if (at < CrowdAgent::kMaxNeighbours)
                agent.neighbours[at] = agent.neighbours[at - 1];
            at--;
        }
        agent.neighbours[at].index = id;
        agent.neighbours[at].distance = key;
        if (agent.neighbourCount < CrowdAgent::kMaxNeighbours)
            agent.neighbourCount++;
    }
}

// Tests only the stretch of the corridor up to the next goal, so a blocked polygon further along
// does not invalidate it yet. A corridor that is already invalid is left so; this method never
// revives it.
void CrowdManager::CheckPathValidity(int slot, NavMeshQuery* query)
{
    CrowdAgent& agent = m_Agents[slot];
    if (!agent.corridor.IsValid())
        return;
    const PolygonRef* path = agent.corridor.GetPath();
    const int count = agent.corridor.GetPathCount();
    if (count < 1)
        return;
    PolygonRef goal;
    // The goal is the polygon of the next corner or, without corners, the second polygon of the
    // path. A goal of 0 leaves the valid flag as it is.
    if (agent.cornerCount > 0)
        goal = agent.cornerRefs[0];
    else
        goal = count > 1 ? path[1] : path[0];
    if (!goal)
        return;
    const QueryFilter& filter = m_Filters[slot];
    const TiledNavMesh* mesh = query->GetAttachedNavMesh();
    // Polygons before the goal must pass the agent's filter, while the goal itself is not
    // filtered. If the goal is not on the path, the whole path is tested.
    for (int i = 0; i < count; ++i)
    {
        if (path[i] == goal)
        {
            // A dynamic link can be detached from the polygon in front of it while both still
            // exist, so the connection itself is checked when the goal is such a link.
            if (i > 0 && mesh->GetDynamicOffMeshLink(goal) && !mesh->IsLinkedToConnection(path[i - 1], goal))
            {
                agent.corridor.Invalidate();
                return;
            }
            break;
        }
        if (!query->PassFilter(path[i], &filter))
        {
            agent.corridor.Invalidate();
            return;
        }
    }
    agent.corridor.SetValid();
}

void CrowdManager::PhaseNeighboursAndCorners(int slot, NavMeshQuery* query)
{
    CrowdAgent& agent = m_Agents[slot];
    const QueryFilter& filter = m_Filters[slot];
    if (agent.state != kCrowdAgentStateOffMesh && (agent.params.updateFlags & UpdateFlagAvoidance))
    {
        FindNeighbours(slot);
        // These corners are still the ones from before this call, since FindCorners runs further
        // down. When the next corner is the path's end or a link, or the corridor stays in one
        // polygon, the boundary is dropped so that no wall segments steer the agent away from it.
        const bool atEnd = agent.cornerCount > 0 && (agent.cornerFlags[0] & (StraightPathEnd | StraightPathOffMeshConnection));
        if (agent.corridor.GetFirstPoly() == agent.corridor.GetLastPoly() || atEnd)
        {
            agent.boundary.ResetBoundary();
        }
        else
        {
            // The boundary reaches two time units of travel plus the radius and is rebuilt only
            // after the agent has moved a quarter of that from its centre. At speed 3.5 and radius
            // 0.5 the range is 7.5 and the rebuild comes at 1.875.
            const float range = 2.0f * std::sqrt(LengthSqr3(agent.velocity)) + agent.params.radius;
            if (Distance2D(agent.boundary.GetCentre(), agent.position.GetPtr()) >= range * 0.25f)
                agent.boundary.UpdateBoundary(agent.corridor.GetFirstPoly(), agent.position, range, query, &filter);
        }
    }
    else
    {
        // The list has to be emptied here, because its old ids would point into the lists of an
        // earlier update.
        agent.neighbourCount = 0;
    }

    // Only walking agents look for corners. One waiting at a link keeps the link corner that
    // PhaseTriggerOffMeshLinks tests again in each update.
    if (agent.state == kCrowdAgentStateWalking)
    {
        int n = 0;
        const NavStatus status =
            agent.corridor.FindCorners(agent.cornerVerts, agent.cornerFlags, agent.cornerRefs, &n, 3, query);
        agent.cornerCount = n;
        const Vector3f& pos = agent.corridor.GetPosition();
        // With a single corner the agent heads straight for it, so the corridor is cut along that
        // line. A partial result invalidates the corridor instead, and a corner within 0.01 is too
        // close to give a useful ray.
        if (n == 1)
        {
            if (status & kNavStatusPartialResult)
                agent.corridor.Invalidate();
            else if (Distance2DSqr(agent.cornerVerts[0].GetPtr(), pos.GetPtr()) > 0.01f * 0.01f)
                agent.corridor.ShortcutByRay(agent.cornerVerts[0], query, &filter);
        }
        else if (n >= 2 && Distance2DSqr(agent.cornerVerts[1].GetPtr(), pos.GetPtr()) > 0.01f * 0.01f)
        {
            float t, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f;
            Vector3f normal;
            uint32_t flags;
            const PolygonRef first = agent.corridor.GetFirstPoly();
            const NavStatus s1 = query->RaycastWithCost(first, pos, agent.cornerVerts[1], &filter, &t, &normal, &flags, &c1, nullptr);
            if (!NavStatusFailed(s1) && t == 1.0f)
            {
                float t2, t3;
                const NavStatus s2 =
                    query->RaycastWithCost(first, pos, agent.cornerVerts[0], &filter, &t2, &normal, &flags, &c2, nullptr);
                const NavStatus s3 = query->RaycastWithCost(agent.cornerRefs[0], agent.cornerVerts[0], agent.cornerVerts[1],
                                                            &filter, &t3, &normal, &flags, &c3, nullptr);
                // The shortcut is taken only when it is strictly cheaper. If the direct line
                // crosses costly ground at 12 while the two legs cost 4 and 5, then 9 > 12 fails
                // and the detour stays.
                if (!NavStatusFailed(s2) && !NavStatusFailed(s3) && c2 + c3 > c1)
                    agent.corridor.ShortcutByRay(agent.cornerVerts[1], query, &filter);
            }
        }
    }
    // Runs last so that it sees the corners just found and the corridor after any shortcut. It
    // covers agents in every state, not only walking ones.
    CheckPathValidity(slot, query);
}

// Walks the active list in order on one thread because the links in use are shared: of several
// agents waiting for the same link, the first in the list gets it.
void CrowdManager::PhaseTriggerOffMeshLinks()
{
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const int slot = m_ActiveAgents[i];
        CrowdAgent& agent = m_Agents[slot];
        if (agent.state == kCrowdAgentStateOffMesh || agent.state == kCrowdAgentStateIdle)
            continue;
        // This is -1 without corners. The count is tested before the index is used, and an agent
        // can only remain waiting past the state check below if it has a corner.
        const int last = agent.cornerCount - 1;
        const float triggerRadius = agent.params.radius * 2.25f;
        if (agent.cornerCount > 0 && (agent.cornerFlags[last] & StraightPathOffMeshConnection) &&
            Distance2DSqr(agent.cornerVerts[last].GetPtr(), agent.position.GetPtr()) < triggerRadius * triggerRadius)
            agent.state = kCrowdAgentStateWaitingForOffMesh;
        else if (agent.state == kCrowdAgentStateWaitingForOffMesh)
            agent.state = kCrowdAgentStateWalking;
        if (agent.state != kCrowdAgentStateWaitingForOffMesh)
            continue;
        const PolygonRef ref = agent.cornerRefs[last];
        // The agent stays in the waiting state, where PhaseDesiredVelocity gives it speed 0, and
        // tries again in the next update.
        if (IsLinkInUse(ref))
            continue;
        LinkTraversal& traversal = m_Traversals[slot];
        if (!agent.corridor.EnterOffMeshConnection(ref, &traversal.startPosition, &traversal.endPosition, m_Query))
        {
            agent.corridor.Invalidate();
            continue;
        }
        // Reserved at once, so that agents later in this same loop already find the link taken.
        AddLinkInUse(ref);
        traversal.initialPosition = agent.position;
        traversal.linkRef = ref;
        traversal.t = 0.0f;
        traversal.length = Distance2D(traversal.startPosition.GetPtr(), traversal.endPosition.GetPtr());
        agent.state = kCrowdAgentStateOffMesh;
        // The corners led up to the link and the neighbours belong to the walk on the ground, so
        // neither may be used during the traversal.
        agent.cornerCount = 0;
        agent.neighbourCount = 0;
    }
}

void CrowdManager::PhaseDesiredVelocity(int slot, float dt, NavMeshQuery* query)
{
    CrowdAgent& agent = m_Agents[slot];
    // Cleared in every update; only the auto-braking below sets it again, and PhaseIntegrate then
    // picks its rule for changing the velocity by it.
    agent.braking = 0;
    if (agent.state == kCrowdAgentStateIdle || agent.state == kCrowdAgentStateOffMesh)
    {
        agent.desiredSpeed = 0.0f;
        agent.desiredVelocity = Vector3f();
        return;
    }
    Vector3f direction;
    // Heads for the next corner, or for the corridor's target when no corners are known.
    if (agent.cornerCount > 0)
        direction = Normalized2D(agent.cornerVerts[0] - agent.position);
    else if (agent.corridor.GetPathCount() > 0)
        direction = Normalized2D(agent.corridor.GetTarget() - agent.position);
    agent.desiredSpeed = (agent.stopped || agent.state == kCrowdAgentStateWaitingForOffMesh) ? 0.0f : agent.params.maxSpeed;

    if (agent.params.updateFlags & UpdateFlagAutoBraking)
    {
        const float s = 2.0f * agent.params.radius;
        // Distance to the end of the path, capped at x. If the last known corner is not the end, x
        // itself is returned, so a result below x means that the goal is really that near.
        auto goalDistance = [&](float x) {
            if (agent.cornerCount == 0)
            {
                const float d = Distance2D(agent.position.GetPtr(), agent.corridor.GetTarget().GetPtr());
                return d < x ? d : x;
            }
            const int last = agent.cornerCount - 1;
            if (agent.cornerFlags[last] & StraightPathEnd)
            {
                const float d = Distance2D(agent.position.GetPtr(), agent.cornerVerts[last].GetPtr());
                return d < x ? d : x;
            }
            return x;
        };
        const float v = std::sqrt(LengthSqr3(agent.velocity));
        const float step = dt * v;
        const float gs = goalDistance(s);
        // The first test catches a step that would cover the rest of the way; its small margin
        // lets an agent resting on the target arrive too. The second handles steps longer than the
        // braking zone: with s = 1, a step of 2 and a goal 1.5 away, gs is capped at 1 and only
        // this test notices the arrival.
        if ((step + 0.0001f > gs && s > gs) || (step > s && step > goalDistance(step)))
        {
            // Arrival: stop exactly at the target.
            agent.desiredSpeed = 0.0f;
            agent.corridor.JumpToTarget();
            agent.position = agent.corridor.GetPosition();
            // Without this, PhaseIntegrate would carry the agent past the target, since it moves
            // by the current velocity.
            agent.velocity = Vector3f();
            agent.boundary.ResetBoundary();
            agent.braking = 1;
        }
        else if (gs < s && gs * agent.params.maxSpeed < s * v)
        {
            // Constant deceleration that would reach zero at the goal. With v = 2, gs = 0.4 and dt
            // = 0.02 the result is 2 - 0.02 * 4 / 0.8 = 1.9. The arrival test has already taken gs
            // = 0 and steps longer than gs, so the division holds and the speed stays above half
            // of v.
            agent.desiredSpeed = v - dt * v * v / (2.0f * gs);
            agent.boundary.ResetBoundary();
            agent.braking = 1;
        }
    }
    agent.desiredVelocity = direction * agent.desiredSpeed;
    (void)query;
}

void CrowdManager::PhaseSeparation(int slot)
{
    CrowdAgent& agent = m_Agents[slot];
    if (agent.state == kCrowdAgentStateIdle || agent.state == kCrowdAgentStateOffMesh)
        return;
    // Measured between centres. Only agents count here; obstacles are left to the sampler and
    // PhaseCollisions.
    const float separationDistance = 2.5f * agent.params.radius;
    const float invSeparationDistance = separationDistance > 0.0f ? 1.0f / separationDistance : 0.0f;
    Vector3f sum;
    int count = 0;
    for (int i = 0; i < agent.neighbourCount; ++i)
    {
        const int id = agent.neighbours[i].index;
        if (id >= m_GridAgentCount)
            continue;
        const CrowdAgent& other = m_Agents[m_ActiveAgents[id]];
        Vector3f diff(agent.position.x - other.position.x, 0.0f, agent.position.z - other.position.z);
        const float distSqr = diff.x * diff.x + diff.z * diff.z;
        // Agents at almost the same spot give no usable direction; PhaseCollisions moves them
        // apart.
        if (distSqr < 0.00001f || distSqr > separationDistance * separationDistance)
            continue;
        const float dist = std::sqrt(distSqr);
        const float ratio = dist * invSeparationDistance;
        // Falls from 0.7 at distance zero to 0 at the limit. With radius 0.5 the limit is 1.25; at
        // distance 0.75 the ratio is 0.6 and the weight 0.448. The factor 2 below lets equal
        // priorities, at 0.5 each, apply that weight in full.
        const float weight = (1.0f - ratio * ratio) * 0.7f;
        const float factor = PriorityFactor(agent, other.params.avoidancePriority);
        sum += diff * (2.0f * factor * weight / dist);
        count++;
    }
    if (count == 0)
        return;
    agent.desiredVelocity += sum * (1.0f / float(count));
    const float speedSqr = LengthSqr3(agent.desiredVelocity);
    const float desiredSqr = agent.desiredSpeed * agent.desiredSpeed;
    // Separation may turn the agent but not speed it up. An agent with desired speed 0 gets a zero
    // vector here, so its neighbours cannot set it walking.
    if (speedSqr > desiredSqr)
        agent.desiredVelocity *= desiredSqr / speedSqr;
}

void CrowdManager::PhaseSampleVelocity(int slot, AvoidanceSampler& sampler)
{
    CrowdAgent& agent = m_Agents[slot];
    if (agent.state == kCrowdAgentStateOffMesh)
        return;
    // Without avoidance the desired velocity is taken over unchanged, and PhaseIntegrate still
    // limits how fast the agent reaches it.
    if ((agent.params.updateFlags & UpdateFlagAvoidance) == 0)
    {
        agent.newVelocity = agent.desiredVelocity;
        return;
    }
    // One sampler serves all agents of a slice in turn, so the previous agent's circles and
    // segments have to go first.
    sampler.Clear();
    for (int i = 0; i < agent.neighbourCount; ++i)
    {
        const int id = agent.neighbours[i].index;
        if (id < m_GridAgentCount)
        {
            const CrowdAgent& other = m_Agents[m_ActiveAgents[id]];
            sampler.AddCircle(other.position, other.params.radius, PriorityFactor(agent, other.params.avoidancePriority),
                              other.velocity, other.desiredVelocity);
        }
        else
        {
            const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[id - m_GridAgentCount]];
            sampler.AddCircle(o.position, o.radius, 1.0f, o.velocity, o.velocity);
        }
    }
    for (int i = 0; i < agent.boundary.GetSegmentCount(); ++i)
    {
        const AgentBoundary::Segment& seg = agent.boundary.GetSegment(i);
        // Wall segments seen from their other side are left out.
        if (TriangleArea2D(agent.position.GetPtr(), seg.p, seg.q) < 0.0f)
            continue;
        sampler.AddSegment(seg.p, seg.q);
    }
    int type = agent.params.avoidanceType;
    type = type < kAvoidanceParamsCount ? type : kAvoidanceParamsCount - 1;
    // The result goes to newVelocity only. The velocity stays untouched because other jobs are
    // reading it for their own circles at the same time.
    sampler.SampleVelocity(agent.position, agent.params.radius, agent.desiredSpeed, agent.velocity, agent.desiredVelocity,
                           nullptr, &agent.newVelocity, m_AvoidanceParams[type]);
}

void CrowdManager::PhaseIntegrate(int slot, float dt)
{
    CrowdAgent& agent = m_Agents[slot];
    // Kept so that PhaseFinishMove can measure the movement, including the collision pushes.
    agent.previousPosition = agent.position;
    if (agent.state != kCrowdAgentStateOffMesh)
        agent.position += agent.velocity * dt;
    const float maxStep = dt * agent.params.maxAcceleration;
    if (agent.braking)
    {
        // When braking, slowing down is immediate and ignores maxAcceleration, or the agent would
        // overshoot its goal. Only speeding up is limited.
        if (LengthSqr3(agent.velocity) >= LengthSqr3(agent.desiredVelocity))
        {
            agent.velocity = agent.desiredVelocity;
            agent.newVelocity = agent.desiredVelocity;
        }
        else
        {
            agent.velocity = MoveTowards(agent.velocity, agent.desiredVelocity, maxStep);
            agent.desiredVelocity = agent.velocity;
            agent.newVelocity = agent.velocity;
        }
    }
    else
    {
        agent.velocity = MoveTowards(agent.velocity, agent.newVelocity, maxStep);
    }
}

// Each pass computes all pushes from unchanged positions and applies them afterwards, so the order
// of the agents does not matter. Further passes spread the pushes through a crowd, always with the
// neighbours found at the start of the update.
void CrowdManager::PhaseCollisions()
{
    for (int iteration = 0; iteration < 4; ++iteration)
    {
        for (int i = 0; i < m_ActiveAgentCount; ++i)
        {
            const int slot = m_ActiveAgents[i];
            CrowdAgent& agent = m_Agents[slot];
            if (agent.state == kCrowdAgentStateOffMesh)
                continue;
            agent.displacement = Vector3f();
            int count = 0;
            for (int j = 0; j < agent.neighbourCount; ++j)
            {
                const int id = agent.neighbours[j].index;
                Vector3f otherPos;
                float otherRadius;
                int32_t otherPriority;
                int otherIndex;
                if (id < m_GridAgentCount)
                {
                    otherIndex = m_ActiveAgents[id];
                    const CrowdAgent& other = m_Agents[otherIndex];
                    otherPos = other.position;
                    otherRadius = other.params.radius;
                    otherPriority = other.params.avoidancePriority;
                }
                else
                {
                    const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[id - m_GridAgentCount]];
                    otherPos = o.position;
                    otherRadius = o.radius;
                    // Makes an agent whose priority is below 255 take the whole correction, as an
                    // obstacle does not move out of the way.
                    otherPriority = 255;
                    otherIndex = m_ActiveAgentCount;
                }
                const float overlap = agent.params.radius + otherRadius;
                Vector3f diff(agent.position.x - otherPos.x, 0.0f, agent.position.z - otherPos.z);
                const float distSqr = diff.x * diff.x + diff.z * diff.z;
                if (distSqr > overlap * overlap)
                    continue;
                const float dist = std::sqrt(distSqr);
                float strength;
                if (dist < 0.0001f)
                {
                    // At one spot: apart sideways along the desired velocity.
                    const Vector3f& dv = agent.desiredVelocity;
                    // The side depends on the slot order, so two agents with the same desired
                    // velocity step to opposite sides instead of moving on together.
                    diff = otherIndex < slot ? Vector3f(-dv.z, 0.0f, dv.x) : Vector3f(dv.z, 0.0f, -dv.x);
                    strength = 0.01f;
                }
                else
                {
                    // Since diff has length dist, the push is the share times 0.7 of the overlap.
                    // Two equal agents of radius 0.5 at distance 0.8 overlap by 0.2 and move 0.07
                    // each, leaving 0.06 for the next pass.
                    strength = PriorityFactor(agent, otherPriority) * (overlap - dist) * 0.7f / dist;
                }
                agent.displacement += diff * strength;
                count++;
            }
            // The average over all contacts, so that an agent touched from one side by several
            // others is not thrown back several times as far.
            if (count)
                agent.displacement *= 1.0f / float(count);
        }
        for (int i = 0; i < m_ActiveAgentCount; ++i)
        {
            CrowdAgent& agent = m_Agents[m_ActiveAgents[i]];
            if (agent.state == kCrowdAgentStateOffMesh)
                continue;
            agent.position += agent.displacement;
        }
    }
}

void CrowdManager::PhaseLinkTraversal(float dt)
{
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const int slot = m_ActiveAgents[i];
        CrowdAgent& agent = m_Agents[slot];
        LinkTraversal& traversal = m_Traversals[slot];
        if (agent.stopped || !traversal.linkRef || (agent.params.updateFlags & UpdateFlagAutoTraverseLinks) == 0)
            continue;
        // Here t is a distance along the link, not a fraction, and it grows at twice the agent's
        // maximum speed.
        traversal.t += dt * 2.0f * agent.params.maxSpeed;
        if (traversal.t > traversal.length)
            CompleteOffMeshLink(slot);
        // Placed by this frame's interpolation even when the link was just
        // completed; the fraction stays within the link.
        const float a = 0.15f * traversal.length;
        const float b = 2.25f * agent.params.radius;
        // The first stretch leads from where the agent was triggered to the link's start. It takes
        // 15 percent of the length but at most 2.25 radii: with length 4 and radius 0.5 that is
        // 0.6 rather than 1.125.
        const float ta = a < b ? a : b;
        Vector3f direction;
        if (traversal.t < ta)
        {
            Lerp(agent.position.GetPtr(), traversal.initialPosition.GetPtr(), traversal.startPosition.GetPtr(), traversal.t / ta);
            direction = traversal.startPosition - traversal.initialPosition;
        }
        else
        {
            const float span = traversal.length - ta;
            // A link without horizontal length has ta = 0 and no span, so the agent is put
            // straight at its end instead of dividing by zero.
            const float u = span > 0.0f ? Clamp((traversal.t - ta) / span, 0.0f, 1.0f) : 1.0f;
            Lerp(agent.position.GetPtr(), traversal.startPosition.GetPtr(), traversal.endPosition.GetPtr(), u);
            direction = traversal.endPosition - traversal.startPosition;
        }
        // Replaces what PhaseIntegrate left, so that others see the agent moving along the link
        // and it comes off the link at full speed.
        agent.velocity = Normalized2D(direction) * agent.params.maxSpeed;
    }
}

void CrowdManager::PhaseFinishMove(int slot, float dt, NavMeshQuery* query)
{
    CrowdAgent& agent = m_Agents[slot];
    // From here on the field holds a velocity: the distance moved in this update divided by dt, or
    // zero when no time has passed.
    agent.previousPosition = dt > 0.0f ? (agent.position - agent.previousPosition) * (1.0f / dt) : Vector3f();
    if (agent.state == kCrowdAgentStateOffMesh)
    {
        // The way that remains is not measured during a link traversal. Returning here also keeps
        // the corridor from pulling the agent back to the walkable surface.
        agent.remainingDistance = INFINITY;
        return;
    }
    // Integration and collision pushes ignore the mesh. The corridor follows the agent along its
    // polygons, and the position it ends up with is taken back as the agent's own before corners
    // and remaining distance are computed from it.
    agent.corridor.MoveCorridorStart(agent.position, query, &m_Filters[slot]);
    agent.position = agent.corridor.GetPosition();
    UpdateCorners(agent, query);
    agent.remainingDistance = ComputeRemainingDistance(agent);
}
