/*
 * Decides whether a byte buffer holds a well-formed managed assembly and, when it doesn't, gives
 * the first problem met as a short text. CheckManagedImage creates a Checker for the call, whose
 * Run goes from the outer layers inward: PE headers, metadata root, table layout, row values,
 * signatures, method bodies, field data and resources. The early steps store offsets, heap views,
 * row counts and column widths in the Checker, and the later ones read through them without
 * repeating the checks, so the order is fixed. Nothing is written to the buffer, and a failed
 * check ends the run.
 */
#include "Runtime/Mono/ManagedImageCheck.h"

#include <cstring>
#include <initializer_list>
#include <vector>

// The layouts are those of the common language infrastructure's file format
// (PE/COFF headers, the CLI header, the metadata root, the "#~" table stream
// and its 45 tables, signatures and method bodies), read little-endian.

namespace
{
// One more than the highest table number, kGenericParamConstraint at 0x2C. It sizes kSchemas and
// the per-table arrays of Checker, and TableHeader refuses a presence mask with a bit set at this
// position or above, so a loop over table numbers stays inside those arrays.
constexpr int kTableCount = 0x2D;

// The numbers are fixed by the file format and do four jobs here: bit position in the table
// stream's presence mask, high byte of a token, index into kSchemas and index into m_Rows.
// Renumbering an entry would break them together.
enum Table
{
    kModule = 0x00, kTypeRef = 0x01, kTypeDef = 0x02, kFieldPtr = 0x03, kField = 0x04, kMethodPtr = 0x05,
    kMethodDef = 0x06, kParamPtr = 0x07, kParam = 0x08, kInterfaceImpl = 0x09, kMemberRef = 0x0A, kConstant = 0x0B,
    kCustomAttribute = 0x0C, kFieldMarshal = 0x0D, kDeclSecurity = 0x0E, kClassLayout = 0x0F, kFieldLayout = 0x10,
    kStandAloneSig = 0x11, kEventMap = 0x12, kEventPtr = 0x13, kEvent = 0x14, kPropertyMap = 0x15,
    kPropertyPtr = 0x16, kProperty = 0x17, kMethodSemantics = 0x18, kMethodImpl = 0x19, kModuleRef = 0x1A,
    kTypeSpec = 0x1B, kImplMap = 0x1C, kFieldRVA = 0x1D, kEncLog = 0x1E, kEncMap = 0x1F, kAssembly = 0x20,
    kAssemblyProcessor = 0x21, kAssemblyOS = 0x22, kAssemblyRef = 0x23, kAssemblyRefProcessor = 0x24,
    kAssemblyRefOS = 0x25, kFile = 0x26, kExportedType = 0x27, kManifestResource = 0x28, kNestedClass = 0x29,
    kGenericParam = 0x2A, kMethodSpec = 0x2B, kGenericParamConstraint = 0x2C,
    kNone = -1 // an unused tag of a coded index
};

// The column kinds of the tables.
enum Column : int
{
    // The fixed and heap kinds are negative so that they can't be mistaken for a table-based
    // column, whose value is 0x100 or more. Rows relies on this when it compares a column with the
    // bases.
    kU16 = -1, kU32 = -2, kU8Pair = -3, // fixed sizes (a byte and its padding byte: 2)
    kString = -4, kGuid = -5, kBlob = -6,
    // Row index of a table: 0x100 + table; a list column may also be one past
    // the last row: 0x200 + table.
    kIndexBase = 0x100, kListBase = 0x200,
    // Coded indices: 0x300 + kind.
    kCodedBase = 0x300
};

// Each value is the position of its entry in kCodedKinds, so the two lists must keep the same
// order.
enum Coded
{
    kTypeDefOrRef, kHasConstant, kHasCustomAttribute, kHasFieldMarshal, kHasDeclSecurity, kMemberRefParent,
    kHasSemantics, kMethodDefOrRef, kMemberForwarded, kImplementation, kCustomAttributeType, kResolutionScope,
    kTypeOrMethodDef, kCodedCount
};

// A coded index packs a table choice and a row into one number: the low `bits` bits are a tag, the
// rest is a 1-based row. With 2 bits and the value 0x0A, the tag is 2 and the row is 2.
struct CodedKind
{
    int bits;
    int count;
    // Position is the tag value, so the order matters and unused tags need a kNone placeholder.
    // The longest list, kHasCustomAttribute, fills 22 of the 24 slots.
    int tables[24];
};

const CodedKind kCodedKinds[kCodedCount] = {
    {2, 3, {kTypeDef, kTypeRef, kTypeSpec}},
    {2, 3, {kField, kParam, kProperty}},
    {5, 22, {kMethodDef, kField, kTypeRef, kTypeDef, kParam, kInterfaceImpl, kMemberRef, kModule, kDeclSecurity,
             kProperty, kEvent, kStandAloneSig, kModuleRef, kTypeSpec, kAssembly, kAssemblyRef, kFile, kExportedType,
             kManifestResource, kGenericParam, kGenericParamConstraint, kMethodSpec}},
    {1, 2, {kField, kParam}},
    {2, 3, {kTypeDef, kMethodDef, kAssembly}},
    {3, 5, {kTypeDef, kTypeRef, kModuleRef, kMethodDef, kTypeSpec}},
    {1, 2, {kEvent, kProperty}},
    {1, 2, {kMethodDef, kMemberRef}},
    {1, 2, {kField, kMethodDef}},
    {2, 3, {kFile, kAssemblyRef, kExportedType}},
    {3, 5, {kNone, kNone, kMethodDef, kMemberRef, kNone}},
    {2, 4, {kModule, kModuleRef, kAssemblyRef, kTypeRef}},
    {1, 2, {kTypeDef, kMethodDef}},
};

// These three build the column numbers used in kSchemas. List(kParam) gives 0x208, for example,
// from which ColumnSize gets the table back by masking with 0xFF and Rows by subtracting the base.
constexpr int Index(int table) { return kIndexBase + table; }
constexpr int List(int table) { return kListBase + table; }
constexpr int CodedColumn(int kind) { return kCodedBase + kind; }

// The shape of one table's row. The order of the columns decides their byte offsets, and the
// column numbers passed to Cell are positions in this list. Checker's column arrays have the same
// room for 10 columns, so a longer row needs both enlarged.
struct Schema
{
    int columns[10];
    int count;
};

// Every table's columns in order.
const Schema kSchemas[kTableCount] = {
    /* Module */ {{kU16, kString, kGuid, kGuid, kGuid}, 5},
    /* TypeRef */ {{CodedColumn(kResolutionScope), kString, kString}, 3},
    /* TypeDef */ {{kU32, kString, kString, CodedColumn(kTypeDefOrRef), List(kField), List(kMethodDef)}, 6},
    /* FieldPtr */ {{Index(kField)}, 1},
    /* Field */ {{kU16, kString, kBlob}, 3},
    /* MethodPtr */ {{Index(kMethodDef)}, 1},
    /* MethodDef */ {{kU32, kU16, kU16, kString, kBlob, List(kParam)}, 6},
    /* ParamPtr */ {{Index(kParam)}, 1},
    /* Param */ {{kU16, kU16, kString}, 3},
    /* InterfaceImpl */ {{Index(kTypeDef), CodedColumn(kTypeDefOrRef)}, 2},
    /* MemberRef */ {{CodedColumn(kMemberRefParent), kString, kBlob}, 3},
    /* Constant */ {{kU8Pair, CodedColumn(kHasConstant), kBlob}, 3},
    /* CustomAttribute */ {{CodedColumn(kHasCustomAttribute), CodedColumn(kCustomAttributeType), kBlob}, 3},
    /* FieldMarshal */ {{CodedColumn(kHasFieldMarshal), kBlob}, 2},
    /* DeclSecurity */ {{kU16, CodedColumn(kHasDeclSecurity), kBlob}, 3},
    /* ClassLayout */ {{kU16, kU32, Index(kTypeDef)}, 3},
    /* FieldLayout */ {{kU32, Index(kField)}, 2},
    /* StandAloneSig */ {{kBlob}, 1},
    /* EventMap */ {{Index(kTypeDef), List(kEvent)}, 2},
    /* EventPtr */ {{Index(kEvent)}, 1},
    /* Event */ {{kU16, kString, CodedColumn(kTypeDefOrRef)}, 3},
    /* PropertyMap */ {{Index(kTypeDef), List(kProperty)}, 2},
    /* PropertyPtr */ {{Index(kProperty)}, 1},
    /* Property */ {{kU16, kString, kBlob}, 3},
    /* MethodSemantics */ {{kU16, Index(kMethodDef), CodedColumn(kHasSemantics)}, 3},
    /* MethodImpl */ {{Index(kTypeDef), CodedColumn(kMethodDefOrRef), CodedColumn(kMethodDefOrRef)}, 3},
    /* ModuleRef */ {{kString}, 1},
    /* TypeSpec */ {{kBlob}, 1},
    /* ImplMap */ {{kU16, CodedColumn(kMemberForwarded), kString, Index(kModuleRef)}, 4},
    /* FieldRVA */ {{kU32, Index(kField)}, 2},
    /* EncLog */ {{kU32, kU32}, 2},
    /* EncMap */ {{kU32}, 1},
    /* Assembly */ {{kU32, kU16, kU16, kU16, kU16, kU32, kBlob, kString, kString}, 9},
    /* AssemblyProcessor */ {{kU32}, 1},
    /* AssemblyOS */ {{kU32, kU32, kU32}, 3},
    /* AssemblyRef */ {{kU16, kU16, kU16, kU16, kU32, kBlob, kString, kString, kBlob}, 9},
    /* AssemblyRefProcessor */ {{kU32, Index(kAssemblyRef)}, 2},
    /* AssemblyRefOS */ {{kU32, kU32, kU32, Index(kAssemblyRef)}, 4},
    /* File */ {{kU32, kString, kBlob}, 3},
    /* ExportedType */ {{kU32, kU32, kString, kString, CodedColumn(kImplementation)}, 5},
    /* ManifestResource */ {{kU32, kU32, kString, CodedColumn(kImplementation)}, 4},
    /* NestedClass */ {{Index(kTypeDef), Index(kTypeDef)}, 2},
    /* GenericParam */ {{kU16, kU16, CodedColumn(kTypeOrMethodDef), kString}, 4},
    /* MethodSpec */ {{CodedColumn(kMethodDefOrRef), kBlob}, 2},
    /* GenericParamConstraint */ {{Index(kGenericParam), CodedColumn(kTypeDefOrRef)}, 2},
};

// Assembling the value byte by byte works at odd addresses and on either byte order; the bytes 34
// 12 give 0x1234. Neither reader checks bounds, so the caller must have proved that the 2 or 4
// bytes exist.
uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

// Links where a section sits once loaded (virtualAddress) with where its bytes sit in the file
// (rawOffset). Map uses it to turn one into the other.
struct Section
{
    uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

// A view of one metadata stream inside the image; it owns nothing. A stream that the file doesn't
// have keeps size 0 and a null pointer, so the size must be tested before the data is read.
struct Heap
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Holds the state of one check over one image. It borrows the buffer, which must outlive it.
// Fields found by one step are valid only after that step has returned true, so the steps aren't
// meant to be called out of the order used in Run.
class Checker
{
public:
    Checker(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool Run()
    {
        // The && chain both orders the steps and stops at the first failure. Rows needs the column
        // widths from TableHeader, Signatures needs the blob indices that Rows has checked, and
        // MethodBodies looks up tokens against the row counts.
        return Headers() && MetadataRoot() && TableHeader() && Rows() && Signatures() && MethodBodies() &&
               FieldData() && Resources();
    }

    // Points to a string literal passed to Fail, so it needs no freeing and stays valid after the
    // Checker is gone. It is still empty if no step has failed.
    const char* problem = "";

private:
    // Always returns false, which lets a step record the reason and leave in one statement.
    bool Fail(const char* why)
    {
        problem = why;
        return false;
    }

    // The offset is compared first, so the subtraction can't wrap, and offset + length is never
    // formed. For a 100-byte file, offset 90 with length 10 passes and length 11 fails; offset 100
    // passes only with length 0.
    bool InFile(uint64_t offset, uint64_t length) const { return offset <= m_Size && length <= m_Size - offset; }

    // The file offset of `length` bytes at an RVA, inside one section's raw
    // data; false when they are not all there.
    bool Map(uint32_t rva, uint32_t length, uint64_t& offset) const
    {
        for (const Section& s : m_Sections)
        {
            // The range is measured with rawSize because the bytes must be present in the file.
            // The first comparison keeps the subtraction from wrapping. A section with no raw data
            // never matches.
            if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize)
                continue;
            // With virtualAddress 0x2000 and rawOffset 0x200, RVA 0x2008 lies 8 bytes into the
            // section and maps to file offset 0x208.
            const uint64_t within = rva - s.virtualAddress;
            // A range that starts in this section but runs beyond its raw data is refused at once;
            // it isn't continued in the next section.
            if (length > s.rawSize - within)
                return false;
            offset = uint64_t(s.rawOffset) + within;
            return InFile(offset, length);
        }
        return false;
    }

    // Goes from the DOS header to the PE header, the optional header, the section table and
    // finally the CLI header. The sections must be collected before the first Map call, since Map
    // searches m_Sections.
    bool Headers()
    {
        // 0x40 bytes are required because the offset of the PE header is the 4-byte field at 0x3C,
        // the last one of the DOS header.
        if (!InFile(0, 0x40) || m_Data[0] != 'M' || m_Data[1] != 'Z')
            return Fail("no DOS header");
        const uint32_t pe = Read32(m_Data + 0x3C);
        // The 24 bytes are the 4-byte signature and the 20-byte COFF header behind it, so the COFF
        // reads below are covered by this one test.
        if (!InFile(pe, 24) || std::memcmp(m_Data + pe, "PE\0\0", 4) != 0)
            return Fail("no PE signature");
        const uint8_t* coff = m_Data + pe + 4;
        const uint32_t sectionCount = Read16(coff + 2);
        const uint32_t optionalSize = Read16(coff + 16);
        const uint64_t optional = uint64_t(pe) + 24;
        // At least 2 bytes are needed for the magic number that is read next.
        if (!InFile(optional, optionalSize) || optionalSize < 2)
            return Fail("optional header past the file");
        const uint8_t* o = m_Data + optional;
        const uint32_t magic = Read16(o);
        uint32_t directoriesAt = 0;
        // The magic number tells the 32-bit form (0x10B) from the 64-bit form (0x20B), whose wider
        // fields move the data directories from offset 96 to 112. The directory count is the 4
        // bytes just before them in both forms.
        if (magic == 0x10B)
            directoriesAt = 96;
        else if (magic == 0x20B)
            directoriesAt = 112;
        else
            return Fail("unknown optional header");
        if (optionalSize < directoriesAt)
            return Fail("optional header too short");
        const uint32_t directoryCount = Read32(o + directoriesAt - 4);
        // The CLI header is directory 14, counted from 0, so at least 15 entries must exist. They
        // take 8 bytes each and must fit in the optional header; the product is formed in 64 bits
        // so that a huge count can't wrap.
        if (directoryCount < 15 || uint64_t(directoriesAt) + uint64_t(directoryCount) * 8 > optionalSize)
            return Fail("no CLI header directory");
        // For the 32-bit form this reads the RVA at 96 + 112 = 208 and the size at 212.
        const uint32_t cliRva = Read32(o + directoriesAt + 14 * 8);
        const uint32_t cliSize = Read32(o + directoriesAt + 14 * 8 + 4);
        const uint64_t sections = optional + optionalSize;
        // The section table follows the optional header directly, 40 bytes for each section. A
        // file without sections is refused because nothing could be mapped.
        if (sectionCount == 0 || sectionCount > 96 || !InFile(sections, uint64_t(sectionCount) * 40))
            return Fail("section table past the file");
        for (uint32_t i = 0; i < sectionCount; ++i)
        {
            const uint8_t* s = m_Data + sections + i * 40;
            // The fields are taken in the order of the Section struct, which differs from the
            // file: the virtual size is stored at 8, before the address at 12.
            Section section = {Read32(s + 12), Read32(s + 8), Read32(s + 16), Read32(s + 20)};
            // The raw offset of a section without raw data isn't tested, since no bytes are read
            // through it.
            if (section.rawSize != 0 && !InFile(section.rawOffset, section.rawSize))
                return Fail("section past the file");
            m_Sections.push_back(section);
        }
        uint64_t cli = 0;
        // The size stated in the directory and, below, the one stated in the header itself must
        // both reach 72, the extent of the fields of a CLI header.
        if (cliSize < 72 || !Map(cliRva, 72, cli))
            return Fail("CLI header past its section");
        const uint8_t* c = m_Data + cli;
        if (Read32(c) < 72)
            return Fail("CLI header too short");
        m_MetadataRva = Read32(c + 8);
        m_MetadataSize = Read32(c + 12);
        m_EntryPoint = Read32(c + 20);
        m_ResourcesRva = Read32(c + 24);
        m_ResourcesSize = Read32(c + 28);
        const uint32_t strongNameRva = Read32(c + 32), strongNameSize = Read32(c + 36);
        uint64_t ignored = 0;
        // The strong name signature is optional: size 0 means there is none. Its position isn't
        // kept, as no later step reads it.
        if (strongNameSize != 0 && !Map(strongNameRva, strongNameSize, ignored))
            return Fail("strong name signature past its section");
        // On success Map stores the file offset in m_Resources, which Resources uses later.
        // Without resources both the offset and the size stay 0.
        if (m_ResourcesSize != 0 && !Map(m_ResourcesRva, m_ResourcesSize, m_Resources))
            return Fail("resources past their section");
        // 20 bytes cover the fixed part of the metadata root up to the version text, so
        // MetadataRoot can read the signature and the version length without a test of its own.
        if (m_MetadataSize < 20 || !Map(m_MetadataRva, m_MetadataSize, m_Metadata))
            return Fail("metadata past its section");
        return true;
    }

    // Finds the metadata streams by name and stores a view of each known one. Offsets here count
    // from the start of the metadata, not from the start of the file.
    bool MetadataRoot()
    {
        const uint8_t* m = m_Data + m_Metadata;
        if (Read32(m) != 0x424A5342)
            return Fail("no metadata signature");
        const uint32_t versionLength = Read32(m + 12);
        // The version text is padded to a multiple of 4. A length of 12 puts `at` at 28, where 2
        // bytes of flags and the 2-byte stream count follow. The sum is made in 64 bits, so a huge
        // length is still caught by the test below.
        uint64_t at = 16 + ((uint64_t(versionLength) + 3) & ~uint64_t(3));
        if (versionLength > 255 || at + 4 > m_MetadataSize)
            return Fail("metadata version past the metadata");
        const uint32_t streams = Read16(m + at + 2);
        at += 4;
        bool haveTables = false;
        for (uint32_t i = 0; i < streams; ++i)
        {
            if (at + 8 > m_MetadataSize)
                return Fail("stream header past the metadata");
            const uint32_t offset = Read32(m + at), size = Read32(m + at + 4);
            at += 8;
            const uint8_t* name = m + at;
            size_t length = 0;
            // The name is read byte by byte because its length isn't stored. The search ends at
            // the zero byte, at the end of the metadata or after 32 characters, and the last two
            // are refused below.
            while (at + length < m_MetadataSize && length < 32 && name[length] != 0)
                ++length;
            if (at + length >= m_MetadataSize || length == 32)
                return Fail("stream name past the metadata");
            // Skips the name, its zero byte and the padding to 4 bytes: "#~" has length 2 and
            // takes 4 bytes, \"#Strings\" has length 8 and takes 12.
            at += (length + 4) & ~size_t(3);
            // Offset and size are added in 64 bits, so two large 32-bit values can't wrap round to
            // a small sum.
            if (uint64_t(offset) + size > m_MetadataSize)
                return Fail("stream past the metadata");
            const Heap heap = {m + offset, size};
            const std::string text(reinterpret_cast<const char*>(name), length);
            // Both names of the table stream are accepted and read with the same layout. If a name
            // occurs twice, the later stream replaces the earlier one; unknown names are passed
            // over.
            if (text == "#~" || text == "#-")
                m_Tables = heap, haveTables = true;
            else if (text == "#Strings")
                m_Strings = heap;
            else if (text == "#US")
                m_UserStrings = heap;
            else if (text == "#Blob")
                m_Blobs = heap;
            else if (text == "#GUID")
                m_Guids = heap;
        }
        if (!haveTables)
            return Fail("no table stream");
        // A string read at any index ends inside its heap.
        if (m_Strings.size != 0 && m_Strings.data[m_Strings.size - 1] != 0)
            return Fail("string heap not terminated");
        // The user strings are blob-form entries one after another.
        for (uint32_t i = 0; i < m_UserStrings.size;)
        {
            uint32_t length = 0, header = 0;
            if (!BlobLength(m_UserStrings, i, length, header))
                return Fail("user string past its heap");
            // An entry takes at least its one header byte, so the walk always moves forward, and
            // BlobLength has proved that the entry ends within the heap.
            i += header + length;
        }
        return true;
    }

    // The compressed length at `index` of a blob-form heap.
    static bool BlobLength(const Heap& heap, uint32_t index, uint32_t& length, uint32_t& header)
    {
        // Also covers an empty heap, where even index 0 is refused before the data pointer is
        // used.
        if (index >= heap.size)
            return false;
        const uint8_t* p = heap.data + index;
        const uint32_t left = heap.size - index;
        // The top bits of the first byte give the size of the length field: 0 means one byte, 10
        // two bytes, 110 four. The bytes 81 02 give length 0x102 = 258 with a 2-byte header. A
        // first byte starting with 111 is refused.
        if ((p[0] & 0x80) == 0)
            length = p[0], header = 1;
        else if ((p[0] & 0xC0) == 0x80 && left >= 2)
            length = (uint32_t(p[0] & 0x3F) << 8) | p[1], header = 2;
        else if ((p[0] & 0xE0) == 0xC0 && left >= 4)
            length = (uint32_t(p[0] & 0x1F) << 24) | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3], header = 4;
        else
            return false;
        // Each accepted form has shown that its header fits in `left`, so the subtraction can't
        // wrap. Callers may then read `length` bytes behind the header.
        return length <= left - header;
    }

    // Works out where each table, row and column lies. It takes three passes in a fixed order: the
    // row counts, then the column widths, which depend on the counts of other tables, then the
    // table positions, which depend on the row sizes.
    bool TableHeader()
    {
        const Heap& t = m_Tables;
        if (t.size < 24)
            return Fail("table stream too short");
        const uint8_t heapSizes = t.data[6];
        // One flag bit for each heap chooses 4-byte indices into it in place of 2-byte ones.
        m_StringSize = heapSizes & 1 ? 4 : 2;
        m_GuidSize = heapSizes & 2 ? 4 : 2;
        m_BlobSize = heapSizes & 4 ? 4 : 2;
        uint64_t valid = uint64_t(Read32(t.data + 8)) | uint64_t(Read32(t.data + 12)) << 32;
        // A table with an unknown number has no schema, so its row size and the positions of what
        // follows couldn't be worked out.
        if (valid >> kTableCount)
            return Fail("unknown tables");
        uint64_t at = 24;
        for (int i = 0; i < kTableCount; ++i)
        {
            m_Rows[i] = 0;
            // Row counts are stored only for the tables present, so `at` moves on only when the
            // bit is set. An absent table counts as 0 rows.
            if (!(valid >> i & 1))
                continue;
            if (at + 4 > t.size)
                return Fail("row counts past the table stream");
            m_Rows[i] = Read32(t.data + at);
            // A token keeps 24 bits for the row. The limit also keeps the later products of row
            // count and row size far inside 64 bits.
            if (m_Rows[i] > 0x00FFFFFF)
                return Fail("more rows than a token can name");
            at += 4;
        }
        // Extra data after the row counts, as the runtime reads it.
        if (heapSizes & 0x40)
            at += 4;
        for (int i = 0; i < kTableCount; ++i)
        {
            m_RowSize[i] = 0;
            for (int c = 0; c < kSchemas[i].count; ++c)
            {
                // The running row size is the offset of the next column. A MethodDef row with
                // 2-byte indices has its columns at 0, 4, 6, 8, 10 and 12 and is 14 bytes long.
                m_ColumnAt[i][c] = m_RowSize[i];
                m_ColumnSize[i][c] = ColumnSize(kSchemas[i].columns[c]);
                m_RowSize[i] += m_ColumnSize[i][c];
            }
        }
        for (int i = 0; i < kTableCount; ++i)
        {
            // The tables lie one behind the other in number order, and those without rows take no
            // space. Once the end of each is known to be in the stream, Cell and Rows read without
            // further bounds tests.
            m_TableAt[i] = at;
            at += uint64_t(m_Rows[i]) * m_RowSize[i];
            if (at > t.size)
                return Fail("tables past the table stream");
        }
        return true;
    }

    // The width depends on the size of the table referred to, not of the one holding the column:
    // 65535 rows give 2 bytes, 65536 give 4.
    uint32_t IndexSize(int table) const { return m_Rows[table] < 0x10000 ? 2 : 4; }

    // The tag takes `bits` bits of the index, which leaves 16 - bits for the row in the short
    // form. With 2 tag bits, the largest table referred to may have 16383 rows before the column
    // grows to 4 bytes.
    uint32_t CodedSize(int kind) const
    {
        const CodedKind& k = kCodedKinds[kind];
        uint32_t largest = 0;
        for (int i = 0; i < k.count; ++i)
            if (k.tables[i] != kNone && m_Rows[k.tables[i]] > largest)
                largest = m_Rows[k.tables[i]];
        return largest < (1u << (16 - k.bits)) ? 2 : 4;
    }

    uint32_t ColumnSize(int column) const
    {
        switch (column)
        {
        case kU16:
        case kU8Pair: return 2;
        case kU32: return 4;
        case kString: return m_StringSize;
        case kGuid: return m_GuidSize;
        case kBlob: return m_BlobSize;
        default: break;
        }
        if (column >= kCodedBase)
            return CodedSize(column - kCodedBase);
        // Plain and list columns are both row indices. The mask removes the base, so 0x208 and
        // 0x108 both lead to table 8.
        return IndexSize(column & 0xFF);
    }

    // Sizes come from ColumnSize, which returns 2 or 4, so two cases are enough.
    uint32_t ReadColumn(const uint8_t* p, uint32_t size) const { return size == 2 ? Read16(p) : Read32(p); }

    // The value of column c of row r (0-based) of a table.
    uint32_t Cell(int table, uint32_t row, int column) const
    {
        // Neither table, row nor column is tested here; the caller keeps the row below
        // m_Rows[table] and the column within the schema.
        const uint8_t* p = m_Tables.data + m_TableAt[table] + uint64_t(row) * m_RowSize[table] + m_ColumnAt[table][column];
        return ReadColumn(p, m_ColumnSize[table][column]);
    }

    bool BlobIndex(uint32_t index) const
    {
        uint32_t length = 0, header = 0;
        // Index 0 stands for "no blob" and is accepted even if the file has no blob heap. Other
        // indices must lead to an entry that fits.
        return index == 0 ? m_Blobs.size == 0 || BlobLength(m_Blobs, 0, length, header)
                          : BlobLength(m_Blobs, index, length, header);
    }

    // Tests each cell of each table against what its column refers to. This only shows that a
    // reference has a target; the contents of the signature blobs are left to Signatures.
    bool Rows()
    {
        for (int table = 0; table < kTableCount; ++table)
        {
            const Schema& schema = kSchemas[table];
            for (uint32_t row = 0; row < m_Rows[table]; ++row)
            {
                const uint8_t* p = m_Tables.data + m_TableAt[table] + uint64_t(row) * m_RowSize[table];
                for (int c = 0; c < schema.count; ++c)
                {
                    const int column = schema.columns[c];
                    const uint32_t size = m_ColumnSize[table][c];
                    const uint32_t value = ReadColumn(p, size);
                    p += size;
                    // With an empty string heap the limit becomes 1, so that index 0, meaning no
                    // name, still passes.
                    if (column == kString && value >= (m_Strings.size == 0 ? 1 : m_Strings.size))
                        return Fail("string index past its heap");
                    // GUID indices count 16-byte entries from 1. A heap of 16 bytes allows 0 for
                    // none and 1 for its single entry.
                    if (column == kGuid && uint64_t(value) * 16 > m_Guids.size)
                        return Fail("GUID index past its heap");
                    if (column == kBlob && !BlobIndex(value))
                        return Fail("blob index past its heap");
                    // The bases are tested from the largest down. In the other order a coded
                    // column, 0x300 or more, would be taken for a plain row index.
                    if (column >= kCodedBase)
                    {
                        const CodedKind& kind = kCodedKinds[column - kCodedBase];
                        const uint32_t tag = value & ((1u << kind.bits) - 1);
                        const uint32_t target = value >> kind.bits;
                        if (tag >= uint32_t(kind.count) || kind.tables[tag] == kNone)
                        {
                            // A kCustomAttributeType cell of 0 has tag 0, which names no table. It
                            // is accepted as an empty reference, while another value with such a
                            // tag is refused.
                            if (value != 0)
                                return Fail("coded index of an unknown table");
                            continue;
                        }
                        // Rows count from 1, so the target may equal the row count, and 0 means no
                        // row.
                        if (target > m_Rows[kind.tables[tag]])
                            return Fail("coded index past its table");
                    }
                    else if (column >= kListBase)
                    {
                        // A list column gives the first row of a run that lasts until the next
                        // owner's run. With 10 rows the value 11 is allowed; it marks an empty run
                        // at the end.
                        if (value > m_Rows[column - kListBase] + 1)
                            return Fail("list index past its table");
                    }
                    else if (column >= kIndexBase)
                    {
                        if (value > m_Rows[column - kIndexBase])
                            return Fail("row index past its table");
                    }
                }
            }
        }
        if (m_Rows[kModule] == 0)
            return Fail("no module row");
        // The entry point token: 0, or a method of this module (a file token
        // for a multi-file assembly).
        if (m_EntryPoint != 0 && !TokenValid(m_EntryPoint, {kMethodDef, kFile}))
            return Fail("entry point past its table");
        return true;
    }

    // The high byte of a token names the table and the low 24 bits the row, from 1. 0x06000003 is
    // row 3 of MethodDef. The table number is used as an index only after it has matched an
    // allowed table, so a stray high byte can't read outside m_Rows.
    bool TokenValid(uint32_t token, std::initializer_list<int> tables) const
    {
        const int table = int(token >> 24);
        const uint32_t row = token & 0x00FFFFFF;
        for (int allowed : tables)
            if (allowed == table)
                return row >= 1 && row <= m_Rows[table];
        return false;
    }

    // --- signatures ----------------------------------------------------------

    struct Reader
    {
        // A cursor over one blob: `p` moves towards `end`, and the methods refuse to read at or
        // past it. A failed read may already have used up bytes, so callers give up on the whole
        // signature.
        const uint8_t* p;
        const uint8_t* end;
        bool Byte(uint8_t& out)
        {
            if (p >= end)
                return false;
            out = *p++;
            return true;
        }
        bool Peek(uint8_t& out) const
        {
            if (p >= end)
                return false;
            out = *p;
            return true;
        }
        // Uses the same number form as BlobLength, but reads through the cursor, so each extra
        // byte has its own end test.
        bool Compressed(uint32_t& out)
        {
            uint8_t b = 0;
            if (!Byte(b))
                return false;
            if ((b & 0x80) == 0)
            {
                out = b;
                return true;
            }
            uint8_t more[3];
            if ((b & 0xC0) == 0x80)
            {
                if (!Byte(more[0]))
                    return false;
                out = uint32_t(b & 0x3F) << 8 | more[0];
                return true;
            }
            if ((b & 0xE0) == 0xC0)
            {
                if (!Byte(more[0]) || !Byte(more[1]) || !Byte(more[2]))
                    return false;
                out = uint32_t(b & 0x1F) << 24 | uint32_t(more[0]) << 16 | uint32_t(more[1]) << 8 | more[2];
                return true;
            }
            return false;
        }
    };

    // Places the reader on the contents of a blob, behind its length header. An empty blob gives a
    // reader with nothing to read, on which each of the signature forms below fails.
    bool Blob(uint32_t index, Reader& reader) const
    {
        uint32_t length = 0, header = 0;
        if (!BlobLength(m_Blobs, index, length, header))
            return false;
        reader.p = m_Blobs.data + index + header;
        reader.end = reader.p + length;
        return true;
    }

    bool TypeDefOrRefEncoded(Reader& r) const
    {
        uint32_t coded = 0;
        if (!r.Compressed(coded))
            return false;
        // The low 2 bits choose TypeDef, TypeRef or TypeSpec. The value 0x49 has tag 1 and row 18,
        // so TypeRef must have at least 18 rows. Unlike in a table cell, row 0 is refused, because
        // a signature has to name a type.
        const uint32_t tag = coded & 3, row = coded >> 2;
        if (tag > 2)
            return false;
        const int table = kCodedKinds[kTypeDefOrRef].tables[tag];
        return row >= 1 && row <= m_Rows[table];
    }

    // Steps over a run of required (0x1F) and optional (0x20) modifiers, each followed by a type.
    // Having none is valid, so this leaves the cursor alone and returns true when something else
    // comes next.
    bool CustomMods(Reader& r) const
    {
        uint8_t b = 0;
        while (r.Peek(b) && (b == 0x1F || b == 0x20))
        {
            ++r.p;
            if (!TypeDefOrRefEncoded(r))
                return false;
        }
        return true;
    }

    // Reads one type, calling itself for the types nested in it. A single-dimensional array of int
    // is 1D 08: the first byte leads to a second call that reads 08. On success the cursor stands
    // just behind the type.
    bool Type(Reader& r, int depth) const
    {
        // Each nesting level costs as little as one byte of the blob but a whole stack frame here,
        // so without a limit a long run of 1D bytes could exhaust the stack.
        if (depth > 64)
            return false;
        uint8_t b = 0;
        if (!r.Byte(b))
            return false;
        uint32_t n = 0;
        switch (b)
        {
        // These types are complete in one byte. Void (0x01) is among them so that a pointer to
        // void, 0F 01, can be read.
        case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09:
        case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x16: case 0x18: case 0x19: case 0x1C:
            return true;
        case 0x0F: // pointer
        case 0x10: // by reference
        case 0x1D: // single-dimensional array
        case 0x45: // pinned
            return CustomMods(r) && Type(r, depth + 1);
        case 0x11: // value type
        case 0x12: // class
            return TypeDefOrRefEncoded(r);
        case 0x13: // type parameter
        case 0x1E: // method type parameter
            return r.Compressed(n);
        case 0x14: // array
        {
            // The element type comes first, then the rank, the sizes and the lower bounds, each of
            // the last two with its own count. A two-dimensional int array without either is 14 08
            // 02 00 00. Neither count may exceed the rank.
            uint32_t rank = 0, sizes = 0, bounds = 0, value = 0;
            if (!Type(r, depth + 1) || !r.Compressed(rank) || !r.Compressed(sizes) || sizes > rank)
                return false;
            for (uint32_t i = 0; i < sizes; ++i)
                if (!r.Compressed(value))
                    return false;
            if (!r.Compressed(bounds) || bounds > rank)
                return false;
            // Lower bounds are signed, but the first byte gives their length in the same way, so
            // reading them as unsigned moves the cursor correctly.
            for (uint32_t i = 0; i < bounds; ++i)
                if (!r.Compressed(value))
                    return false;
            return true;
        }
        case 0x15: // generic instance
        {
            uint8_t kind = 0;
            // After 0x15 come class or value type, the generic type, the argument count and the
            // arguments. A generic class over int is 15 12, the encoded type, 01, 08. A count of 0
            // is refused.
            if (!r.Byte(kind) || (kind != 0x11 && kind != 0x12) || !TypeDefOrRefEncoded(r) || !r.Compressed(n) ||
                n == 0)
                return false;
            for (uint32_t i = 0; i < n; ++i)
                if (!Type(r, depth + 1))
                    return false;
            return true;
        }
        case 0x1B: // function pointer
            // The depth is handed on, so function pointers nested in each other's parameters run
            // into the same limit as other types.
            return MethodSignature(r, depth + 1);
        case 0x1F: // required modifier
        case 0x20: // optional modifier
            return TypeDefOrRefEncoded(r) && Type(r, depth + 1);
        default:
            return false;
        }
    }

    // A return type or parameter: modifiers, then by-reference, typed
    // reference, void or a type.
    bool Parameter(Reader& r, int depth, bool isReturn) const
    {
        if (!CustomMods(r))
            return false;
        uint8_t b = 0;
        if (!r.Peek(b))
            return false;
        // Both cases are complete in one byte and have no type behind them.
        if (b == 0x16 || (isReturn && b == 0x01))
        {
            ++r.p;
            return true;
        }
        if (b == 0x10)
        {
            ++r.p;
            if (!CustomMods(r))
                return false;
        }
        return Type(r, depth + 1);
    }

    // Reads the calling convention, the generic parameter count if flagged, the parameter count,
    // the return type and the parameters. A static method that takes an int and returns void is 00
    // 01 01 08.
    bool MethodSignature(Reader& r, int depth) const
    {
        uint8_t flags = 0;
        uint32_t generic = 0, count = 0;
        // The low 4 bits are the calling convention, of which 0 to 5 are accepted here; field,
        // locals and property signatures use higher values. The upper bits are flags such as 0x10
        // for generic.
        if (!r.Byte(flags) || (flags & 0x0F) > 0x05)
            return false;
        if ((flags & 0x10) && !r.Compressed(generic))
            return false;
        if (!r.Compressed(count) || !Parameter(r, depth, true))
            return false;
        bool sentinel = false;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint8_t b = 0;
            // 0x41 separates the fixed arguments from the variable ones at a call. It isn't
            // included in `count`, so it is skipped before the parameter behind it is read, and it
            // may occur once.
            if (r.Peek(b) && b == 0x41)
            {
                if (sentinel)
                    return false;
                sentinel = true;
                ++r.p;
            }
            if (!Parameter(r, depth, false))
                return false;
        }
        return true;
    }

    bool FieldSignature(Reader& r) const
    {
        uint8_t b = 0;
        return r.Byte(b) && b == 0x06 && CustomMods(r) && Type(r, 0);
    }

    bool PropertySignature(Reader& r) const
    {
        uint8_t b = 0;
        uint32_t count = 0;
        // Clearing 0x20 lets 08 and 28 both pass, a static and an instance property. An int
        // property of an instance without index parameters is 28 00 08; the property's own type
        // comes before the index parameters.
        if (!r.Byte(b) || (b & ~0x20) != 0x08 || !r.Compressed(count) || !Parameter(r, 0, false))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!Parameter(r, 0, false))
                return false;
        return true;
    }

    // The list starts with 07 and a count, so an int and a string local are 07 02 08 0E. A typed
    // reference is complete in its one byte and skips the rest of the loop.
    bool LocalsSignature(Reader& r) const
    {
        uint8_t b = 0;
        uint32_t count = 0;
        if (!r.Byte(b) || b != 0x07 || !r.Compressed(count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!CustomMods(r))
                return false;
            uint8_t next = 0;
            if (!r.Peek(next))
                return false;
            if (next == 0x16)
            {
                ++r.p;
                continue;
            }
            // Pinned and by-reference may stand before the type.
            while (r.Peek(next) && (next == 0x45 || next == 0x10))
            {
                ++r.p;
                if (!CustomMods(r))
                    return false;
            }
            if (!Type(r, 0))
                return false;
        }
        return true;
    }

    bool MethodSpecSignature(Reader& r) const
    {
        uint8_t b = 0;
        uint32_t count = 0;
        // Starts with 0A and lists the type arguments of a generic method call, 0A 01 08 for a
        // single int. At least one argument is needed.
        if (!r.Byte(b) || b != 0x0A || !r.Compressed(count) || count == 0)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!Type(r, 0))
                return false;
        return true;
    }

    // Parses the signature blobs that the tables refer to. The last argument of each Cell call is
    // the position of the blob column in kSchemas, so a change to a schema must be matched here.
    bool Signatures()
    {
        Reader r = {};
        for (uint32_t row = 0; row < m_Rows[kField]; ++row)
            if (!Blob(Cell(kField, row, 2), r) || !FieldSignature(r))
                return Fail("damaged field signature");
        for (uint32_t row = 0; row < m_Rows[kMethodDef]; ++row)
            if (!Blob(Cell(kMethodDef, row, 4), r) || !MethodSignature(r, 0))
                return Fail("damaged method signature");
        for (uint32_t row = 0; row < m_Rows[kMemberRef]; ++row)
        {
            if (!Blob(Cell(kMemberRef, row, 2), r))
                return Fail("damaged member signature");
            uint8_t first = 0;
            // A member reference may name a field or a method, and the first byte tells which. It
            // is only peeked at because the chosen parser reads it again itself.
            const bool sound = r.Peek(first) && (first == 0x06 ? FieldSignature(r) : MethodSignature(r, 0));
            if (!sound)
                return Fail("damaged member signature");
        }
        for (uint32_t row = 0; row < m_Rows[kStandAloneSig]; ++row)
        {
            if (!Blob(Cell(kStandAloneSig, row, 0), r))
                return Fail("damaged stand-alone signature");
            uint8_t first = 0;
            // Three uses share this table: locals of a method body (07), a field form (06) and,
            // for other first bytes, the method signature of an indirect call.
            const bool sound = r.Peek(first) && (first == 0x07   ? LocalsSignature(r)
                                                 : first == 0x06 ? FieldSignature(r)
                                                                 : MethodSignature(r, 0));
            if (!sound)
                return Fail("damaged stand-alone signature");
        }
        for (uint32_t row = 0; row < m_Rows[kProperty]; ++row)
            if (!Blob(Cell(kProperty, row, 2), r) || !PropertySignature(r))
                return Fail("damaged property signature");
        for (uint32_t row = 0; row < m_Rows[kTypeSpec]; ++row)
            if (!Blob(Cell(kTypeSpec, row, 0), r) || !Type(r, 0))
                return Fail("damaged type specification");
        for (uint32_t row = 0; row < m_Rows[kMethodSpec]; ++row)
            if (!Blob(Cell(kMethodSpec, row, 1), r) || !MethodSpecSignature(r))
                return Fail("damaged method instantiation");
        return true;
    }

    // --- method bodies -------------------------------------------------------

    // Operand kinds of the instruction set.
    enum Operand : uint8_t
    {
        kInvalid, kNoOperand, kInt8, kUInt16, kInt32, kInt64, kBranch8, kBranch32, kSwitch,
        kMethodToken, kFieldToken, kTypeToken, kSigToken, kStringToken, kAnyToken
    };

    // Gives the operand that follows a one-byte instruction. The prefix 0xFE also ends up as
    // kInvalid here; Code replaces that result with the one for the second byte.
    static Operand OneByteOperand(uint8_t op)
    {
        if (op <= 0x0D) return kNoOperand;
        if (op <= 0x13) return kInt8; // short argument and local indices
        if (op <= 0x1E) return kNoOperand;
        switch (op)
        {
        case 0x1F: return kInt8;
        case 0x20: return kInt32;
        case 0x21: return kInt64;
        // Floats share the integer kinds since only the operand's length matters to Code.
        case 0x22: return kInt32; // a 4-byte float
        case 0x23: return kInt64; // an 8-byte float
        case 0x24: return kInvalid;
        case 0x25: case 0x26: return kNoOperand;
        case 0x27: case 0x28: return kMethodToken;
        case 0x29: return kSigToken;
        case 0x2A: return kNoOperand;
        case 0x45: return kSwitch;
        case 0x6F: return kMethodToken;
        case 0x70: case 0x71: return kTypeToken;
        case 0x72: return kStringToken;
        case 0x73: return kMethodToken;
        case 0x74: case 0x75: return kTypeToken;
        case 0x76: return kNoOperand;
        case 0x77: case 0x78: return kInvalid;
        case 0x79: return kTypeToken;
        case 0x7A: return kNoOperand;
        case 0x81: return kTypeToken;
        case 0x8C: case 0x8D: return kTypeToken;
        case 0x8E: return kNoOperand;
        case 0x8F: return kTypeToken;
        case 0xA3: case 0xA4: case 0xA5: return kTypeToken;
        case 0xC2: return kTypeToken;
        case 0xC3: return kNoOperand;
        case 0xC6: return kTypeToken;
        case 0xD0: return kAnyToken;
        case 0xDD: return kBranch32;
        case 0xDE: return kBranch8;
        case 0xDF: case 0xE0: return kNoOperand;
        default: break;
        }
        if (op >= 0x2B && op <= 0x37) return kBranch8;
        if (op >= 0x38 && op <= 0x44) return kBranch32;
        if (op >= 0x46 && op <= 0x6E) return kNoOperand;
        if (op >= 0x7B && op <= 0x80) return kFieldToken;
        if (op >= 0x82 && op <= 0x8B) return kNoOperand;
        if (op >= 0x90 && op <= 0xA2) return kNoOperand;
        if (op >= 0xB3 && op <= 0xBA) return kNoOperand;
        if (op >= 0xD1 && op <= 0xDC) return kNoOperand;
        return kInvalid;
    }

    // Covers the instructions written as 0xFE and a second byte, and takes that second byte.
    // Values not listed are refused.
    static Operand TwoByteOperand(uint8_t op)
    {
        switch (op)
        {
        case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: return kNoOperand;
        case 0x06: case 0x07: return kMethodToken;
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: return kUInt16;
        case 0x0F: case 0x11: return kNoOperand;
        case 0x12: return kInt8;
        case 0x13: case 0x14: return kNoOperand;
        case 0x15: case 0x16: return kTypeToken;
        case 0x17: case 0x18: return kNoOperand;
        case 0x19: return kInt8;
        case 0x1A: return kNoOperand;
        case 0x1C: return kTypeToken;
        case 0x1D: case 0x1E: return kNoOperand;
        default: return kInvalid;
        }
    }

    // Checks that a token in the code names a row of a table that suits the instruction. Several
    // tables are allowed where a target may be defined in this module, referenced from another or
    // instantiated from a generic.
    bool Token(Operand kind, uint32_t token) const
    {
        switch (kind)
        {
        case kMethodToken: return TokenValid(token, {kMethodDef, kMemberRef, kMethodSpec});
        case kFieldToken: return TokenValid(token, {kField, kMemberRef});
        case kTypeToken: return TokenValid(token, {kTypeDef, kTypeRef, kTypeSpec});
        case kSigToken: return TokenValid(token, {kStandAloneSig});
        case kAnyToken:
            return TokenValid(token, {kTypeDef, kTypeRef, kTypeSpec, kField, kMethodDef, kMemberRef, kMethodSpec});
        case kStringToken:
        {
            // 0x70 isn't a table number but marks a string literal. The low 24 bits are then a
            // byte offset into the user string heap, not a row.
            if (token >> 24 != 0x70)
                return false;
            uint32_t length = 0, header = 0;
            return BlobLength(m_UserStrings, token & 0x00FFFFFF, length, header);
        }
        default: return true;
        }
    }

    // Steps through the instructions one by one, checking operand lengths, jump targets and
    // tokens. It returns true only if the last instruction ends exactly at `size`; empty code
    // passes.
    bool Code(const uint8_t* code, uint32_t size) const
    {
        uint32_t at = 0;
        while (at < size)
        {
            Operand kind = OneByteOperand(code[at]);
            if (code[at] == 0xFE)
            {
                // The second byte must exist before it is read. `at` then moves once here and once
                // below, which puts it on the operand in both the one-byte and the two-byte case.
                if (at + 1 >= size)
                    return false;
                kind = TwoByteOperand(code[at + 1]);
                ++at;
            }
            ++at;
            uint32_t length = 0;
            switch (kind)
            {
            case kInvalid: return false;
            case kNoOperand: break;
            case kInt8: case kBranch8: length = 1; break;
            case kUInt16: length = 2; break;
            case kInt64: length = 8; break;
            case kSwitch:
            {
                if (size - at < 4)
                    return false;
                const uint64_t targets = Read32(code + at);
                // Dividing the space left, not multiplying the count, avoids overflow and makes
                // the 32-bit sum below valid.
                if (targets > (size - at - 4) / 4)
                    return false;
                // Jump distances count from the end of the whole table. With the count at offset 1
                // and 2 targets, `next` is 1 + 4 + 8 = 13, and a stored distance of -13 leads to
                // offset 0.
                const uint32_t next = at + 4 + uint32_t(targets) * 4;
                for (uint64_t i = 0; i < targets; ++i)
                {
                    const int64_t target = int64_t(next) + int32_t(Read32(code + at + 4 + i * 4));
                    if (target < 0 || target >= int64_t(size))
                        return false;
                }
                at = next;
                continue;
            }
            default: length = 4; break;
            }
            // `at` can't be greater than `size` here, so the subtraction doesn't wrap. This test
            // must come before the operand is read.
            if (size - at < length)
                return false;
            if (kind == kBranch8 || kind == kBranch32)
            {
                const int32_t offset = kind == kBranch8 ? int8_t(code[at]) : int32_t(Read32(code + at));
                // A jump counts from the end of its instruction. For 2B FE at offset 0, `at` is 1,
                // the length 1 and the distance -2, so the target is 0, the instruction itself. A
                // target equal to `size` is refused.
                const int64_t target = int64_t(at) + length + offset;
                if (target < 0 || target >= int64_t(size))
                    return false;
            }
            else if (length == 4 && kind != kInt32 && !Token(kind, Read32(code + at)))
                return false;
            at += length;
        }
        return true;
    }

    bool MethodBody(uint32_t rva) const
    {
        uint64_t at = 0;
        // One byte is enough to tell the two header forms apart; the rest is mapped when its size
        // is known.
        if (!Map(rva, 1, at))
            return false;
        const uint8_t first = m_Data[at];
        if ((first & 3) == 2) // tiny header: the code size in its upper six bits
        {
            // A first byte of 06 has the low bits 2 and gives a code size of 1. This form has
            // neither locals nor exception clauses, so the code is all there is to check.
            const uint32_t size = first >> 2;
            uint64_t code = 0;
            return Map(rva + 1, size, code) && Code(m_Data + code, size);
        }
        if ((first & 3) != 3)
            return false;
        uint64_t header = 0;
        if (!Map(rva, 12, header))
            return false;
        const uint8_t* h = m_Data + header;
        const uint32_t flags = Read16(h);
        // The top 4 bits hold the header's size in 4-byte units, and 3 stands for the 12 bytes
        // mapped above.
        if ((flags >> 12) != 3)
            return false;
        const uint32_t codeSize = Read32(h + 4), locals = Read32(h + 8);
        // A locals token of 0 means that the method has no local variables.
        if (locals != 0 && !TokenValid(locals, {kStandAloneSig}))
            return false;
        uint64_t code = 0;
        // The 64-bit sum is tested first, so that neither rva + 12 nor the end of the code can
        // wrap round in 32 bits.
        if (uint64_t(rva) + 12 + codeSize > 0xFFFFFFFFull || !Map(rva + 12, codeSize, code) ||
            !Code(m_Data + code, codeSize))
            return false;
        if (!(flags & 0x08))
            return true;
        // Extra sections (exception clauses), each 4-byte aligned.
        uint64_t next = (uint64_t(rva) + 12 + codeSize + 3) & ~uint64_t(3);
        // Each section states whether another follows. The bound of 64 ends a long chain, and the
        // body is refused if the last one allowed still announces more.
        for (int sections = 0; sections < 64; ++sections)
        {
            uint64_t s = 0;
            if (next > 0xFFFFFFFFull || !Map(uint32_t(next), 4, s))
                return false;
            const uint8_t kind = m_Data[s];
            const bool fat = (kind & 0x40) != 0;
            // The large form keeps a 3-byte size above the kind byte, the small form a single
            // byte. Both sizes include the 4-byte section header.
            const uint32_t dataSize = fat ? (Read32(m_Data + s) >> 8) : m_Data[s + 1];
            if ((kind & 0x3F) != 0x01 || dataSize < 4)
                return false;
            uint64_t data = 0;
            if (!Map(uint32_t(next), dataSize, data))
                return false;
            const uint32_t clauseSize = fat ? 24 : 12;
            // What remains after the header must be whole clauses: a small section with one clause
            // is 4 + 12 = 16 bytes, a large one 4 + 24 = 28. This keeps the reads in the loop
            // below within the mapped data.
            if ((dataSize - 4) % clauseSize != 0)
                return false;
            for (uint32_t c = 4; c < dataSize; c += clauseSize)
            {
                const uint8_t* clause = m_Data + data + c;
                uint32_t clauseFlags, tryOffset, tryLength, handlerOffset, handlerLength, token;
                if (fat)
                {
                    clauseFlags = Read32(clause), tryOffset = Read32(clause + 4), tryLength = Read32(clause + 8);
                    handlerOffset = Read32(clause + 12), handlerLength = Read32(clause + 16);
                    token = Read32(clause + 20);
                }
                else
                {
                    // The small clause packs its fields without padding, so the handler offset
                    // sits at the odd position 5. Read16 copes with that.
                    clauseFlags = Read16(clause), tryOffset = Read16(clause + 2), tryLength = clause[4];
                    handlerOffset = Read16(clause + 5), handlerLength = clause[7];
                    token = Read32(clause + 8);
                }
                if (uint64_t(tryOffset) + tryLength > codeSize || uint64_t(handlerOffset) + handlerLength > codeSize)
                    return false;
                // The last field depends on the clause kind: for a typed catch (0) it is the token
                // of the caught type, for a filter (1) the code offset where the filter starts.
                // For finally (2) and fault (4) it isn't looked at.
                if (clauseFlags == 0 && !TokenValid(token, {kTypeDef, kTypeRef, kTypeSpec}))
                    return false;
                if (clauseFlags == 1 && token >= codeSize)
                    return false;
                if (clauseFlags > 4 || clauseFlags == 3)
                    return false;
            }
            if (!(kind & 0x80))
                return true;
            // Moves to the next 4-byte boundary: a section at 0x2074 with 16 bytes leads to
            // 0x2084. As dataSize is at least 4, the position always grows.
            next = (next + dataSize + 3) & ~uint64_t(3);
        }
        return false;
    }

    bool MethodBodies()
    {
        for (uint32_t row = 0; row < m_Rows[kMethodDef]; ++row)
        {
            // Columns 0 to 2 of MethodDef are the body's RVA, the implementation flags and the
            // method flags. An RVA of 0 means no body.
            const uint32_t rva = Cell(kMethodDef, row, 0);
            const uint32_t implFlags = Cell(kMethodDef, row, 1);
            const uint32_t flags = Cell(kMethodDef, row, 2);
            // Only intermediate-language bodies are read by the runtime;
            // abstract, internal-call and platform-invoke methods have none.
            if (rva == 0 || (implFlags & 0x3) != 0 || (implFlags & 0x1000) || (flags & 0x2000) || (flags & 0x0400))
                continue;
            if (!MethodBody(rva))
                return Fail("damaged method body");
        }
        return true;
    }

    bool FieldData()
    {
        for (uint32_t row = 0; row < m_Rows[kFieldRVA]; ++row)
        {
            uint64_t at = 0;
            // One byte is asked for because the row holds just a start address; how long the data
            // is depends on the type of the field.
            if (!Map(Cell(kFieldRVA, row, 0), 1, at))
                return Fail("field data past its section");
        }
        return true;
    }

    bool Resources()
    {
        for (uint32_t row = 0; row < m_Rows[kManifestResource]; ++row)
        {
            // Resources of this file (no implementation) lie in its
            // resources directory: a 4-byte length, then the bytes.
            if (Cell(kManifestResource, row, 3) != 0)
                continue;
            // The first test guarantees that the 4 length bytes exist before they are read and
            // that the subtraction in the second can't wrap. In a directory of 100 bytes, a
            // resource at offset 40 may be up to 56 bytes long. With no directory at all the first
            // test already fails.
            const uint32_t offset = Cell(kManifestResource, row, 0);
            if (uint64_t(offset) + 4 > m_ResourcesSize ||
                uint64_t(Read32(m_Data + m_Resources + offset)) > m_ResourcesSize - offset - 4)
                return Fail("resource past the resources directory");
        }
        return true;
    }

    // Borrowed from the caller. The heaps and signature readers point into this same memory.
    const uint8_t* m_Data;
    size_t m_Size;
    std::vector<Section> m_Sections;
    uint32_t m_MetadataRva = 0, m_MetadataSize = 0, m_EntryPoint = 0, m_ResourcesRva = 0, m_ResourcesSize = 0;
    // File offsets found by Map, ready to be added to m_Data, unlike the RVA fields above.
    uint64_t m_Metadata = 0, m_Resources = 0;
    Heap m_Tables, m_Strings, m_UserStrings, m_Blobs, m_Guids;
    // Width in bytes of an index into the heap, 2 or 4, set from the flags in TableHeader.
    uint32_t m_StringSize = 2, m_GuidSize = 2, m_BlobSize = 2;
    uint32_t m_Rows[kTableCount] = {};
    uint32_t m_RowSize[kTableCount] = {};
    // Byte offset of a column from the start of its row; m_ColumnSize holds the matching width.
    uint32_t m_ColumnAt[kTableCount][10] = {};
    uint32_t m_ColumnSize[kTableCount][10] = {};
    // Offset of a table's first row, counted from the start of the table stream.
    uint64_t m_TableAt[kTableCount] = {};
};
} // namespace

bool CheckManagedImage(const uint8_t* data, size_t size, std::string* problem)
{
    // A null pointer is treated as an empty file whatever size came with it, so it is never read.
    if (!data)
        size = 0;
    Checker checker(data, size);
    const bool sound = size != 0 && checker.Run();
    // The caller may pass null if it doesn't want the reason. Otherwise the text is always
    // overwritten: emptied on success, and set to the failure's reason or "empty file" if not.
    if (problem)
        *problem = sound ? std::string() : size == 0 ? std::string("empty file") : std::string(checker.problem);
    return sound;
}
