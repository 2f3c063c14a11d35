#pragma once

// The tests' own answer to "what does the camera see" in a world of rooms
// (the block builder's OcclusionWorld), computed from the world's boxes and
// nothing of the block or the runtime: one ray through the centre of each of
// the 128 x 128 pixels, from the near plane to the far plane, walks from
// room to room through the doorways it passes (open ones only) and stops at
// the first wall. What the rays meet on the way is seen; the depth where a
// ray stops is the depth up to which its pixel sees.
//
// Doubles throughout; the clip matrix is the query's: rows, clip z in
// [0, w] (0 at the near plane).

#include <cmath>
#include <cstdint>
#include <vector>

#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

namespace visibility_test
{
struct OracleView
{
    std::vector<bool> m_ObjectSeen;
    std::vector<bool> m_RoomSeen;
    std::vector<float> m_Depth; // row after row (y * 128 + x)
    int32_t m_RaysWithoutRoom = 0;
};

// The inverse of a 4 x 4 matrix (rows) by Gauss-Jordan elimination.
inline bool OracleInvert(const float m[16], double out[16])
{
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? double(m[4 * r + c]) : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (a[pivot][c] == 0.0)
            return false;
        for (int k = 0; k < 8; ++k)
            std::swap(a[c][k], a[pivot][k]);
        double inv = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] *= inv;
        for (int r = 0; r < 4; ++r)
            if (r != c)
            {
                double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = a[r][4 + c];
    return true;
}

class RayOracle
{
public:
    // doorOpen: per doorway (dynamic ones are passed only when open; empty: all open).
    RayOracle(const OcclusionWorld& world, std::vector<bool> doorOpen = {}) : m_World(world), m_DoorOpen(std::move(doorOpen))
    {
        size_t rooms = world.m_Rooms.size();
        m_RoomObjects.resize(rooms);
        m_RoomDoors.resize(rooms);
        for (size_t o = 0; o < world.m_Objects.size(); ++o)
            for (size_t r = 0; r < rooms; ++r)
                if (Touch(world.m_Objects[o].m_Box, world.m_Rooms[r]))
                    m_RoomObjects[r].push_back(uint32_t(o));
        for (size_t d = 0; d < world.m_Doorways.size(); ++d)
        {
            const OcclusionWorld::Doorway& door = world.m_Doorways[d];
            m_RoomDoors[size_t(door.m_RoomA)].push_back(uint32_t(d));
            if (door.m_RoomB >= 0)
                m_RoomDoors[size_t(door.m_RoomB)].push_back(uint32_t(d));
        }
    }

    OracleView Cast(const float clip[16]) const
    {
        OracleView view;
        view.m_ObjectSeen.assign(m_World.m_Objects.size(), false);
        view.m_RoomSeen.assign(m_World.m_Rooms.size(), false);
        view.m_Depth.assign(128 * 128, 0.0f);
        double inverse[16];
        if (!OracleInvert(clip, inverse))
            return view;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
            {
                double ndc[2] = {(x + 0.5) / 64.0 - 1.0, (y + 0.5) / 64.0 - 1.0};
                double nearPoint[3], farPoint[3];
                Unproject(inverse, ndc, 0.0, nearPoint);
                Unproject(inverse, ndc, 1.0, farPoint);
                view.m_Depth[size_t(y) * 128 + size_t(x)] = float(Walk(clip, nearPoint, farPoint, view));
            }
        return view;
    }

private:
    const OcclusionWorld& m_World;
    std::vector<bool> m_DoorOpen;
    std::vector<std::vector<uint32_t>> m_RoomObjects;
    std::vector<std::vector<uint32_t>> m_RoomDoors;
    mutable int32_t m_LastStart = -1;

    static bool Touch(const OcclusionBox& a, const OcclusionBox& b)
    {
        for (int i = 0; i < 3; ++i)
            if (a.m_Max[i] < b.m_Min[i] || a.m_Min[i] > b.m_Max[i])
                return false;
        return true;
    }
    static void Unproject(const double inv[16], const double ndc[2], double z, double out[3])
    {
        double p[4] = {ndc[0], ndc[1], z, 1.0}, q[4];
        for (int r = 0; r < 4; ++r)
            q[r] = inv[4 * r] * p[0] + inv[4 * r + 1] * p[1] + inv[4 * r + 2] * p[2] + inv[4 * r + 3] * p[3];
        for (int i = 0; i < 3; ++i)
            out[i] = q[i] / q[3];
    }
    // The segment's parameter interval inside the box (closed); false when none.
    static bool Slab(const double p[3], const double d[3], const OcclusionBox& box, double& s0, double& s1)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (d[i] == 0.0)
            {
                if (p[i] < box.m_Min[i] || p[i] > box.m_Max[i])
                    return false;
                continue;
            }
            double a = (box.m_Min[i] - p[i]) / d[i], b = (box.m_Max[i] - p[i]) / d[i];
            if (a > b)
                std::swap(a, b);
            s0 = a > s0 ? a : s0;
            s1 = b < s1 ? b : s1;
        }
        return s0 <= s1;
    }
    static bool Inside(const double p[3], const OcclusionBox& box)
    {
        for (int i = 0; i < 3; ++i)
            if (p[i] < box.m_Min[i] || p[i] > box.m_Max[i])
                return false;
        return true;
    }
    double DepthAt(const float clip[16], const double p[3]) const
    {
        double z = clip[8] * p[0] + clip[9] * p[1] + clip[10] * p[2] + clip[11];
        double w = clip[12] * p[0] + clip[13] * p[1] + clip[14] * p[2] + clip[15];
        double d = z / w;
        return d < 0.0 ? 0.0 : (d > 1.0 ? 1.0 : d);
    }
    // The doorway of room r through which the point x on the face (axis, max
    // side or not) leads, or -1.
    int32_t DoorAt(int32_t r, const double x[3], int axis, bool maxSide) const
    {
        const OcclusionBox& room = m_World.m_Rooms[size_t(r)];
        double face = maxSide ? room.m_Max[axis] : room.m_Min[axis];
        for (uint32_t d : m_RoomDoors[size_t(r)])
        {
            const OcclusionWorld::Doorway& door = m_World.m_Doorways[d];
            if (door.m_Dynamic && !m_DoorOpen.empty() && !m_DoorOpen[d])
                continue;
            const OcclusionBox& b = door.m_Box;
            int thin = 0;
            for (int a = 1; a < 3; ++a)
                if (b.m_Max[a] - b.m_Min[a] < b.m_Max[thin] - b.m_Min[thin])
                    thin = a;
            if (thin != axis || double(b.m_Min[axis]) != face)
                continue;
            bool within = true;
            for (int a = 0; a < 3; ++a)
                if (a != axis && (x[a] < b.m_Min[a] || x[a] > b.m_Max[a]))
                    within = false;
            if (within)
                return int32_t(d);
        }
        return -1;
    }
    // Walks one ray; its pixel's depth.
    double Walk(const float clip[16], const double p0[3], const double p1[3], OracleView& view) const
    {
        double dir[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        // Neighbouring rays mostly start in the same room.
        int32_t room = m_LastStart >= 0 && Inside(p0, m_World.m_Rooms[size_t(m_LastStart)]) ? m_LastStart : -1;
        for (size_t r = 0; r < m_World.m_Rooms.size() && room < 0; ++r)
            if (Inside(p0, m_World.m_Rooms[r]))
                room = int32_t(r);
        m_LastStart = room;
        if (room < 0)
        {
            ++view.m_RaysWithoutRoom;
            return 0.0;
        }
        double s = 0.0;
        for (int steps = 0; steps < 100000; ++steps)
        {
            view.m_RoomSeen[size_t(room)] = true;
            const OcclusionBox& box = m_World.m_Rooms[size_t(room)];
            // Where the ray leaves the room.
            double exit = 1e300;
            int exitAxis = -1;
            for (int a = 0; a < 3; ++a)
            {
                if (dir[a] == 0.0)
                    continue;
                double t = ((dir[a] > 0.0 ? box.m_Max[a] : box.m_Min[a]) - p0[a]) / dir[a];
                if (t < exit)
                {
                    exit = t;
                    exitAxis = a;
                }
            }
            double end = exit < 1.0 ? exit : 1.0;
            for (uint32_t o : m_RoomObjects[size_t(room)])
            {
                double a = s, b = end;
                if (!view.m_ObjectSeen[o] && Slab(p0, dir, m_World.m_Objects[o].m_Box, a, b))
                {
                    // Only the part of the object inside the room counts here.
                    double c = s, e = end;
                    if (Slab(p0, dir, box, c, e) && a <= e && c <= b)
                        view.m_ObjectSeen[o] = true;
                }
            }
            if (exit >= 1.0 || exitAxis < 0)
                return 1.0;
            double x[3] = {p0[0] + exit * dir[0], p0[1] + exit * dir[1], p0[2] + exit * dir[2]};
            int32_t door = DoorAt(room, x, exitAxis, dir[exitAxis] > 0.0);
            if (door < 0)
                return DepthAt(clip, x);
            const OcclusionWorld::Doorway& d = m_World.m_Doorways[size_t(door)];
            int32_t next = d.m_RoomA == room ? d.m_RoomB : d.m_RoomA;
            if (next < 0)
                return 1.0; // out of the data
            room = next;
            s = exit;
        }
        return 1.0;
    }
};
} // namespace visibility_test
