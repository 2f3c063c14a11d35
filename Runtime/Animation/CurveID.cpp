/*
 * Hashes curve identities and numbers them through a dense hash map, whose two marker keys take
 * hashes 0 and 1, which computed hashes never take.
 */
#include "Runtime/Animation/CurveID.h"

CurveID::CurveID(const std::string& inPath, int inClassID, const std::string& inAttribute, Object* inScript)
    : path(inPath), classID(inClassID), attribute(inAttribute), script(inScript)
{
    CalculateHash();
}

void CurveID::CalculateHash()
{
    hash = ComputeCurveIDHash(path.c_str(), attribute.c_str());
}

unsigned ElfHash(const char* text)
{
    unsigned h = 0;
    for (const char* p = text; *p; ++p)
    {
        // Bytes from 0x80 up count as negative, so 0xFF adds -1 whatever the platform's plain char
        // is.
        h = (h << 4) + unsigned(int(static_cast<signed char>(*p)));
        const unsigned g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

unsigned ComputeCurveIDHash(const char* path, const char* attribute)
{
    const unsigned hash = ElfHash(path) ^ ElfHash(attribute) ^ 4u;
    // Path "a" (97) and attribute "e" (101) XOR to 4, then with 4 to 0, which becomes 2.
    return hash < 2 ? 2 : hash;
}

namespace
{
CurveID MakeKey(unsigned hash)
{
    CurveID key;
    key.classID = -1;
    key.hash = hash;
    return key;
}
} // namespace

CurveIDLookup::CurveIDLookup() : m_Map(1024)
{
    m_Map.set_empty_key(MakeKey(0));
    m_Map.set_deleted_key(MakeKey(1));
}

int CurveIDLookup::Insert(const CurveID& id)
{
    // Taken before the insert; an id already present ignores it.
    const int next = int(m_Map.size());
    return m_Map.insert(Map::value_type(id, next)).first->second;
}

int CurveIDLookup::Find(const CurveID& id) const
{
    Map::const_iterator found = m_Map.find(id);
    return found == m_Map.end() ? -1 : found->second;
}
