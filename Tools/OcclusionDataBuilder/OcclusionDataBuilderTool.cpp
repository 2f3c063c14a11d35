// occlusion_data_builder: writes an occlusion-data block from a text
// description of a world, or prints the tables of a block.
//
//   occlusion_data_builder [--big-endian] DESCRIPTION OUTPUT
//   occlusion_data_builder --dump BLOCK
//
// A description has one statement a line ('#' starts a comment):
//   bounds X0 Y0 Z0 X1 Y1 Z1
//   distance-scale S
//   split PATH AXIS POSITION    PATH: "root", or the steps from it (l lower, u upper)
//   room X0 Y0 Z0 X1 Y1 Z1
//   door A B X0 Y0 Z0 X1 Y1 Z1 [dynamic USER-ID] [no-ray-walk]   (B -1: out of the data)
//   object X0 Y0 Z0 X1 Y1 Z1 USER-ID [NEAR FAR]
//   plane-tree-depth N | cell-runs | content-margin M | open-faces MASK
// Rooms and objects are numbered from 0 in the order given.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

namespace
{
// Succeeds only when all six numbers are there, the three minimum coordinates first. After a short
// or unreadable box the stream stays failed, so further reads from the same line fail too.
bool ReadBox(std::istringstream& in, OcclusionBox& box)
{
    return bool(in >> box.m_Min[0] >> box.m_Min[1] >> box.m_Min[2] >> box.m_Max[0] >> box.m_Max[1] >> box.m_Max[2]);
}

// Fills world one line at a time and stops at the first line it cannot read, leaving that line's
// number in error. Rooms, doorways and objects are appended to what world already holds; only the
// tile splits are emptied first.
bool Parse(std::istream& input, OcclusionWorld& world, std::string& error)
{
    // Maps each path of l and u steps to its index in m_TileSplits. The root is the empty path and
    // index 0, listed here before the node itself exists.
    std::map<std::string, int32_t> nodeOfPath{{"", 0}};
    world.m_TileSplits.clear();
    std::string line;
    for (int number = 1; std::getline(input, line); ++number)
    {
        // Without a '#', find returns npos and substr keeps the whole line. A blank or
        // comment-only line then yields no word and is skipped, but it still counts in number.
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        bool ok = true;
        if (word == "bounds")
            ok = ReadBox(in, world.m_Bounds);
        else if (word == "distance-scale")
            ok = bool(in >> world.m_DistanceScale);
        else if (word == "split")
        {
            std::string path;
            OcclusionTileSplit split;
            ok = bool(in >> path >> split.m_Axis >> split.m_Position);
            if (path == "root")
                path.clear();
            // Node 0 is made at the first split only, so a description without splits leaves the
            // vector empty, which stands for a single tile. It has to exist before the lookup
            // below reads entry 0.
            if (world.m_TileSplits.empty())
                world.m_TileSplits.push_back(OcclusionTileSplit{});
            auto found = nodeOfPath.find(path);
            // A path can be split only if an earlier line made its node and that node's axis is
            // still unset. So a parent's split must come before those of its children, and
            // splitting the same node again is refused.
            if (ok && (found == nodeOfPath.end() || world.m_TileSplits[size_t(found->second)].m_Axis >= 0))
            {
                error = "line " + std::to_string(number) + ": no tile to split at " + (path.empty() ? "root" : path);
                return false;
            }
            if (ok)
            {
                // Children are appended as a pair, so the upper one directly follows the lower.
                // Splitting the root makes nodes 1 and 2; splitting "u" next makes nodes 3 and 4,
                // which later lines reach as "ul" and "uu".
                split.m_Lower = int32_t(world.m_TileSplits.size());
                split.m_Upper = split.m_Lower + 1;
                world.m_TileSplits[size_t(found->second)] = split;
                world.m_TileSplits.push_back(OcclusionTileSplit{});
                world.m_TileSplits.push_back(OcclusionTileSplit{});
                nodeOfPath[path + "l"] = split.m_Lower;
                nodeOfPath[path + "u"] = split.m_Upper;
            }
        }
        else if (word == "room")
        {
            OcclusionBox box;
            ok = ReadBox(in, box);
            world.m_Rooms.push_back(box);
        }
        else if (word == "door")
        {
            OcclusionWorld::Doorway door;
            ok = bool(in >> door.m_RoomA >> door.m_RoomB) && ReadBox(in, door.m_Box);
            for (std::string flag; ok && in >> flag;)
            {
                // The single = is an assignment: once the user id has been read it marks the
                // doorway dynamic and yields true, so ok stays set.
                if (flag == "dynamic")
                    ok = bool(in >> door.m_UserId) && (door.m_Dynamic = true);
                else if (flag == "no-ray-walk")
                    door.m_NoRayWalk = true;
                else
                    ok = false;
            }
            world.m_Doorways.push_back(door);
        }
        else if (word == "object")
        {
            OcclusionWorld::Object object;
            ok = ReadBox(in, object.m_Box) && bool(in >> object.m_UserId);
            // The distances are optional, but NEAR without FAR fails the line. One object that has
            // them turns m_DistanceRanges on for the whole world, and objects without them keep 0
            // for both limits.
            if (ok && in >> object.m_NearLimit)
            {
                ok = bool(in >> object.m_FarLimit);
                world.m_DistanceRanges = true;
            }
            world.m_Objects.push_back(object);
        }
        else if (word == "plane-tree-depth")
            ok = bool(in >> world.m_PlaneTreeDepth);
        else if (word == "cell-runs")
            world.m_CellRuns = true;
        else if (word == "content-margin")
            ok = bool(in >> world.m_ContentMargin);
        else if (word == "open-faces")
            ok = bool(in >> world.m_OpenFaces);
        else
            ok = false;
        // A room, door or object that was only half read has already been appended here, so world
        // must not be used after a false return.
        if (!ok)
        {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

// The block is freed on both ways out. That can follow the printing directly, because the decoded
// tables are vectors with their own storage.
int Dump(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    OcclusionData* block = LoadOcclusionDataFromMemory(bytes.data(), bytes.size(), nullptr);
    DecodedOcclusionData decoded;
    if (block == nullptr || !DecodeOcclusionData(block, decoded))
    {
        fprintf(stderr, "%s: not a usable occlusion-data block\n", path);
        FreeOcclusionData(block, nullptr);
        return 1;
    }
    fputs(DumpOcclusionData(decoded).c_str(), stdout);
    FreeOcclusionData(block, nullptr);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--dump") == 0)
        return Dump(argv[2]);
    bool bigEndian = argc == 4 && strcmp(argv[1], "--big-endian") == 0;
    if (argc != 3 && !bigEndian)
    {
        fprintf(stderr, "usage: occlusion_data_builder [--big-endian] DESCRIPTION OUTPUT\n"
                        "       occlusion_data_builder --dump BLOCK\n");
        return 2;
    }
    // Counting from the end finds both names whether or not --big-endian comes before them.
    const char* description = argv[argc - 2];
    const char* output = argv[argc - 1];
    std::ifstream input(description);
    if (!input)
    {
        fprintf(stderr, "%s: cannot open\n", description);
        return 1;
    }
    OcclusionWorld world;
    std::string error;
    std::vector<uint8_t> block;
    // The || runs the builder only when Parse succeeded. Both report through error, so one message
    // serves either failure.
    if (!Parse(input, world, error) ||
        !BuildOcclusionData(world, bigEndian ? kOcclusionBigEndian : kOcclusionLittleEndian, block, &error))
    {
        fprintf(stderr, "%s: %s\n", description, error.c_str());
        return 1;
    }
    // The output is opened, and so truncated, only after a successful build; a bad description
    // leaves an existing file as it was.
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    if (!file)
    {
        fprintf(stderr, "%s: cannot write\n", output);
        return 1;
    }
    return 0;
}
