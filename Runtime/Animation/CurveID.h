#pragma once

// The identity of one legacy curve: the path of the transform it animates
// below the animated root, the class of the animated component, the
// attribute and, for script fields, the script. Clips name their curves so;
// the Animation component keeps a map from these to the indices of its bound
// curves.
//
// The hash: the ELF hash of the path XOR the ELF hash of the attribute XOR 4,
// raised to 2 when below 2 (0 marks a hash not computed yet, 1 the map's
// deleted key). Two ids are equal when hash, class id, path, attribute and
// script are.

#include <string>

#include <sparsehash/dense_hash_map>

class Object;

struct CurveID
{
    std::string path;
    int classID = 0;
    std::string attribute;
    Object* script = nullptr; // the MonoScript of a script field; null for native classes
    unsigned hash = 0;

    CurveID() {}
    // The hash is computed here.
    CurveID(const std::string& inPath, int inClassID, const std::string& inAttribute, Object* inScript);

    void CalculateHash();
    bool operator==(const CurveID& other) const
    {
        return hash == other.hash && classID == other.classID && path == other.path && attribute == other.attribute &&
               script == other.script;
    }
};

// h = (h << 4) + c over the bytes as signed chars; the top nibble folded
// down and cleared at each step.
unsigned ElfHash(const char* text);
unsigned ComputeCurveIDHash(const char* path, const char* attribute);

// Curve ids to curve indices, numbered in first-insertion order. Open
// addressing (a dense hash map), sized for 1,024 curves up front.
class CurveIDLookup
{
public:
    struct Hasher
    {
        size_t operator()(const CurveID& id) const { return id.hash; }
    };
    typedef google::dense_hash_map<CurveID, int, Hasher> Map;

    CurveIDLookup();
    // The id's index: its existing one, or the next (the count before).
    int Insert(const CurveID& id);
    // -1 when absent.
    int Find(const CurveID& id) const;
    size_t size() const { return m_Map.size(); }
    void clear() { m_Map.clear(); }
    Map::const_iterator begin() const { return m_Map.begin(); }
    Map::const_iterator end() const { return m_Map.end(); }

private:
    Map m_Map;
};
