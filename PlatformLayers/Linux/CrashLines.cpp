/*
 * Turns a code address into a file name and line by reading the module's own ELF file.
 * LookupCrashSourceLine opens the file, lets FindSections locate the tables, then goes through the
 * line section unit by unit: ReadUnitHeader, FindRow and, on a hit, ResolveFileName. These steps
 * share one Reader, whose position each of them moves, so each seeks to its own start first or
 * carries on exactly where the step before stopped. The header has to be read first, because it
 * gives the offsets and opcode sizes the other two depend on.
 */
#include "PlatformLayers/Linux/CrashSignals.h"

// The source line of a code address, from the module file's DWARF line
// tables (.debug_line, versions 2 to 5), safe inside a signal handler: the
// file is read through one small window with pread, names are copied into the
// caller's buffer, nothing is allocated.
//
// Each unit's line program is run until a row at or below the address is
// followed by a row above it in the same sequence; that first row is the
// answer. The file name comes from the unit's file table (joined with its
// directory when relative). Compressed sections are not read.

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// A byte cursor over part of the file. Positions and the end are file offsets, not section
// offsets. Failure is sticky: neither Seek nor SetEnd clears it, and reads past the end give 0, so
// loops driven by file data must test Failed() to stop on a cut file.
class Reader
{
public:
    Reader(int file, uint64_t start, uint64_t end) : m_File(file), m_Position(start), m_End(end) {}

    bool Failed() const { return m_Failed; }
    uint64_t Position() const { return m_Position; }
    void Seek(uint64_t position) { m_Position = position; }
    void Skip(uint64_t count) { m_Position += count; }
    void SetEnd(uint64_t end) { m_End = end; }

    uint8_t U8()
    {
        if (m_Position >= m_End)
        {
            m_Failed = true;
            return 0;
        }
        // Seek and Skip leave the window alone, so a move inside it costs no system call. A move
        // outside it, backwards too, refills the window from the new position.
        if (m_Position < m_WindowStart || m_Position >= m_WindowStart + m_WindowLength)
        {
            ssize_t n = pread(m_File, m_Window, sizeof(m_Window), off_t(m_Position));
            if (n <= 0)
            {
                m_Failed = true;
                return 0;
            }
            m_WindowStart = m_Position;
            m_WindowLength = size_t(n);
        }
        return m_Window[m_Position++ - m_WindowStart];
    }
    uint64_t Fixed(int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t(U8()) << (8 * i);
        return value;
    }
    // Seven bits per byte, lowest first, the top bit meaning more follows: 0x90 0x03 gives 16 + (3
    // << 7) = 400. The shift limit stops a run of continuation bytes after ten.
    uint64_t Uleb()
    {
        uint64_t value = 0;
        for (int shift = 0; shift < 64 && !m_Failed; shift += 7)
        {
            uint8_t byte = U8();
            value |= uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
        }
        return value;
    }
    int64_t Sleb()
    {
        int64_t value = 0;
        int shift = 0;
        uint8_t byte = 0;
        do
        {
            byte = U8();
            value |= int64_t(byte & 0x7F) << shift;
            shift += 7;
        } while ((byte & 0x80) && shift < 64 && !m_Failed);
        // Bit 0x40 of the last byte is the sign and is spread over the bits above it: the single
        // byte 0x7D is 125 with shift 7, and setting the bits from 128 up makes it -3.
        if (shift < 64 && (byte & 0x40))
            value |= -(int64_t(1) << shift);
        return value;
    }
    // A terminated string; kept (cut) into out when out is not null.
    void String(char* out, size_t capacity)
    {
        size_t n = 0;
        for (;;)
        {
            uint8_t c = U8();
            if (c == 0 || m_Failed)
                break;
            // Reading goes on to the terminator even when out is full or null, so that the next
            // field starts at the right place. With capacity 4, "abcdef" is kept as "abc".
            if (out && n + 1 < capacity)
                out[n++] = char(c);
        }
        if (out && capacity)
            out[n] = 0;
    }

private:
    int m_File;
    uint64_t m_Position, m_End;
    uint8_t m_Window[2048];
    uint64_t m_WindowStart = 0;
    size_t m_WindowLength = 0;
    bool m_Failed = false;
};

struct Sections
{
    Elf64_Shdr line = {}, lineStrings = {}, strings = {};
    bool haveLine = false, haveLineStrings = false, haveStrings = false;
};

// Uses its own pread, so a reader in the middle of a table keeps its position. An offset outside
// the section or a failed read leaves an empty string; capacity must be at least 1.
void ReadStringAt(int file, const Elf64_Shdr& section, uint64_t offset, char* out, size_t capacity)
{
    out[0] = 0;
    if (offset >= section.sh_size)
        return;
    ssize_t n = pread(file, out, capacity - 1, off_t(section.sh_offset + offset));
    out[n > 0 ? size_t(n) : 0] = 0;
}

// A file-table entry's path (or directory) in a form; other forms skipped.
void ReadFormString(Reader& reader, int file, const Sections& sections, uint64_t form, bool offset64, char* out,
                    size_t capacity)
{
    switch (form)
    {
    case 0x08: reader.String(out, capacity); return; // DW_FORM_string
    case 0x1f:                                      // DW_FORM_line_strp
    case 0x0e:                                      // DW_FORM_strp
    {
        // The offset is taken from the stream before anything is decided, since the next field
        // follows it in any case. When the string section is absent, out stays as the caller set
        // it, which is why ResolveFileName starts with empty buffers.
        uint64_t offset = reader.Fixed(offset64 ? 8 : 4);
        const Elf64_Shdr& section = form == 0x1f ? sections.lineStrings : sections.strings;
        bool have = form == 0x1f ? sections.haveLineStrings : sections.haveStrings;
        if (out && have)
            ReadStringAt(file, section, offset, out, capacity);
        return;
    }
    default: break;
    }
    if (out && capacity)
        out[0] = 0;
}

// Also serves columns nobody wants, such as sizes and digests: what counts for those is that the
// reader moves past them. Strings, blocks and digests are consumed and answer 0.
uint64_t ReadFormNumber(Reader& reader, uint64_t form, bool offset64)
{
    switch (form)
    {
    case 0x0b: return reader.Fixed(1);
    case 0x05: return reader.Fixed(2);
    case 0x06: return reader.Fixed(4);
    case 0x07: return reader.Fixed(8);
    case 0x0f: return reader.Uleb();
    case 0x1e: reader.Skip(16); return 0; // DW_FORM_data16 (a digest)
    case 0x09: reader.Skip(reader.Uleb()); return 0;
    case 0x08: reader.String(nullptr, 0); return 0;
    case 0x1f:
    case 0x0e: reader.Fixed(offset64 ? 8 : 4); return 0;
    default: return 0;
    }
}

struct UnitHeader
{
    int version = 0;
    bool offset64 = false;
    uint64_t end = 0, programStart = 0, fileTableStart = 0;
    int minimumInstructionLength = 1;
    bool defaultIsStatement = true;
    int lineBase = 0, lineRange = 1, opcodeBase = 1;
    uint8_t opcodeLengths[256] = {};
};

bool ReadUnitHeader(Reader& reader, UnitHeader& unit)
{
    uint64_t length = reader.Fixed(4);
    unit.offset64 = length == 0xFFFFFFFFu;
    if (unit.offset64)
        length = reader.Fixed(8);
    // The length counts from just after the length field, so this must be worked out before any
    // further read moves the position.
    unit.end = reader.Position() + length;
    unit.version = int(reader.Fixed(2));
    if (unit.version < 2 || unit.version > 5)
        return false;
    if (unit.version >= 5)
        reader.Skip(2); // address size, segment selector size
    uint64_t headerLength = reader.Fixed(unit.offset64 ? 8 : 4);
    unit.programStart = reader.Position() + headerLength;
    unit.minimumInstructionLength = reader.U8();
    if (unit.version >= 4)
        reader.U8(); // maximum operations per instruction
    unit.defaultIsStatement = reader.U8() != 0;
    unit.lineBase = int8_t(reader.U8());
    unit.lineRange = reader.U8();
    unit.opcodeBase = reader.U8();
    if (unit.lineRange == 0)
        return false;
    // Opcode 0 has no length entry, so an opcodeBase of 13 means twelve bytes, stored at 1 to 12.
    // FindRow uses them to step over opcodes it doesn't interpret.
    for (int i = 1; i < unit.opcodeBase; ++i)
        unit.opcodeLengths[i] = reader.U8();
    unit.fileTableStart = reader.Position();
    return !reader.Failed();
}

// The entry formats of a version-5 directory or file table.
struct EntryFormats
{
    uint64_t count = 0;
    uint64_t type[16] = {}, form[16] = {};

    void Read(Reader& reader)
    {
        count = reader.U8();
        for (uint64_t f = 0; f < count; ++f)
        {
            uint64_t t = reader.Uleb(), fm = reader.Uleb();
            if (f < 16)
                type[f] = t, form[f] = fm;
        }
        if (count > 16)
            count = 16;
    }
};

// Walks a version-5 table; entry `wanted` leaves its path (and directory
// index) in the outputs.
void WalkEntries(Reader& reader, int file, const Sections& sections, const UnitHeader& unit, const EntryFormats& formats,
                 uint64_t wanted, char* path, size_t capacity, uint64_t* directoryIndex)
{
    uint64_t count = reader.Uleb();
    for (uint64_t e = 0; e < count && !reader.Failed(); ++e)
        for (uint64_t f = 0; f < formats.count; ++f)
        {
            // The walk doesn't stop at the wanted entry: it reads the table to its end, because
            // the next table begins there.
            bool keep = e == wanted;
            if (formats.type[f] == 1) // DW_LNCT_path
                ReadFormString(reader, file, sections, formats.form[f], unit.offset64, keep ? path : nullptr, capacity);
            else if (formats.type[f] == 2 && keep && directoryIndex) // DW_LNCT_directory_index
                *directoryIndex = ReadFormNumber(reader, formats.form[f], unit.offset64);
            else
                ReadFormNumber(reader, formats.form[f], unit.offset64);
        }
}

// Version 2-4: a list of strings ended by an empty one; files carry three
// numbers after their name.
void WalkOldEntries(Reader& reader, bool files, uint64_t wanted, char* path, size_t capacity, uint64_t* directoryIndex)
{
    // Counting from 1 means that a wanted of 0 matches nothing and the call only moves the reader
    // past the list; path may be null only then.
    for (uint64_t e = 1;; ++e)
    {
        char entry[1024];
        reader.String(entry, sizeof(entry));
        if (entry[0] == 0 || reader.Failed())
            return;
        uint64_t directory = files ? reader.Uleb() : 0;
        if (files)
        {
            reader.Uleb();
            reader.Uleb();
        }
        if (e == wanted)
        {
            size_t length = std::strlen(entry);
            if (length >= capacity)
                length = capacity - 1;
            std::memcpy(path, entry, length);
            path[length] = 0;
            if (directoryIndex)
                *directoryIndex = directory;
        }
    }
}

// The path of file `index` of a unit, joined with its directory when it is
// relative.
void ResolveFileName(Reader& reader, int file, const Sections& sections, const UnitHeader& unit, uint64_t index,
                     char* out, size_t capacity)
{
    char directory[1024] = {};
    char name[1024] = {};
    uint64_t directoryIndex = 0;
    reader.Seek(unit.fileTableStart);
    if (unit.version >= 5)
    {
        // Files and directories count from 0 (directory 0 is the unit's own).
        EntryFormats directories, files;
        directories.Read(reader);
        // No entry has this index, so the directory table is just passed over to reach the file
        // table behind it. The directory's number is known only after the file entry is read,
        // hence the second walk from the start below.
        WalkEntries(reader, file, sections, unit, directories, ~uint64_t(0), nullptr, 0, nullptr);
        files.Read(reader);
        WalkEntries(reader, file, sections, unit, files, index, name, sizeof(name), &directoryIndex);
        reader.Seek(unit.fileTableStart);
        directories.Read(reader);
        WalkEntries(reader, file, sections, unit, directories, directoryIndex, directory, sizeof(directory), nullptr);
    }
    else
    {
        // Files and directories count from 1 (directory 0 is the unit's own,
        // not in the table).
        WalkOldEntries(reader, false, 0, nullptr, 0, nullptr);
        WalkOldEntries(reader, true, index, name, sizeof(name), &directoryIndex);
        if (directoryIndex != 0)
        {
            reader.Seek(unit.fileTableStart);
            WalkOldEntries(reader, false, directoryIndex, directory, sizeof(directory), nullptr);
        }
    }
    size_t at = 0;
    // "/src/app" and "main.cpp" become "/src/app/main.cpp", while an absolute name is copied
    // alone. Both copies stop one short of capacity to leave room for the terminator.
    if (name[0] != '/' && directory[0] != 0)
    {
        for (size_t i = 0; directory[i] && at + 1 < capacity; ++i)
            out[at++] = directory[i];
        if (at + 1 < capacity)
            out[at++] = '/';
    }
    for (size_t i = 0; name[i] && at + 1 < capacity; ++i)
        out[at++] = name[i];
    out[at] = 0;
}

// The line program's registers with their starting values; a new sequence begins from a fresh Row.
// The line is signed because the program also steps it backwards.
struct Row
{
    uint64_t address = 0, file = 1;
    int64_t line = 1;
};

// Runs one unit's program; true with the row that holds the address.
bool FindRow(Reader& reader, const UnitHeader& unit, uint64_t address, Row& found)
{
    reader.Seek(unit.programStart);
    Row row, previous;
    bool havePrevious = false;
    auto emit = [&]() {
        if (havePrevious && previous.address <= address && address < row.address)
        {
            found = previous;
            return true;
        }
        previous = row;
        havePrevious = true;
        return false;
    };
    while (reader.Position() < unit.end && !reader.Failed())
    {
        uint8_t opcode = reader.U8();
        if (opcode >= unit.opcodeBase)
        {
            // One opcode advances both address and line, then emits a row. With opcodeBase 13,
            // lineBase -5 and lineRange 14, opcode 75 gives 62: the address moves by 62 / 14 = 4
            // instruction lengths and the line by -5 + 6 = 1.
            int adjusted = opcode - unit.opcodeBase;
            row.address += uint64_t(adjusted / unit.lineRange) * uint64_t(unit.minimumInstructionLength);
            row.line += unit.lineBase + adjusted % unit.lineRange;
            if (emit())
                return true;
            continue;
        }
        switch (opcode)
        {
        case 0:
        {
            uint64_t length = reader.Uleb();
            uint64_t next = reader.Position() + length;
            uint8_t sub = length ? reader.U8() : 0;
            if (sub == 1) // end of sequence
            {
                if (emit())
                    return true;
                row = Row();
                // Without this, an address in the gap between two sequences would be credited to
                // the last row of the earlier one.
                havePrevious = false;
            }
            else if (sub == 2)
                row.address = reader.Fixed(int(length - 1));
            // Lands behind the whole instruction whatever was read of it, so unknown extended
            // opcodes are stepped over.
            reader.Seek(next);
            break;
        }
        case 1:
            if (emit())
                return true;
            break;
        case 2: row.address += reader.Uleb() * uint64_t(unit.minimumInstructionLength); break;
        case 3: row.line += reader.Sleb(); break;
        case 4: row.file = reader.Uleb(); break;
        case 8:
            // The address step of special opcode 255 without its line step or row: (255 - 13) / 14
            // = 17 instruction lengths with the numbers above.
            row.address += uint64_t((255 - unit.opcodeBase) / unit.lineRange) * uint64_t(unit.minimumInstructionLength);
            break;
        // This operand is a plain two-byte count, not scaled by the instruction length as the
        // other advances are.
        case 9: row.address += reader.Fixed(2); break;
        default:
            for (int i = 0; i < unit.opcodeLengths[opcode]; ++i)
                reader.Uleb();
            break;
        }
    }
    return false;
}

bool FindSections(int file, Sections& sections)
{
    Elf64_Ehdr header;
    if (pread(file, &header, sizeof(header), 0) != ssize_t(sizeof(header)) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return false;
    Elf64_Shdr names;
    if (pread(file, &names, sizeof(names), off_t(header.e_shoff + uint64_t(header.e_shstrndx) * sizeof(Elf64_Shdr))) !=
        ssize_t(sizeof(names)))
        return false;
    for (unsigned i = 0; i < header.e_shnum; ++i)
    {
        Elf64_Shdr section;
        if (pread(file, &section, sizeof(section), off_t(header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr))) !=
            ssize_t(sizeof(section)))
            return false;
        if (section.sh_flags & SHF_COMPRESSED)
            continue;
        // Longer names are cut to 31 characters, which can't make them equal to one of the three
        // below.
        char name[32];
        ReadStringAt(file, names, section.sh_name, name, sizeof(name));
        if (std::strcmp(name, ".debug_line") == 0)
            sections.line = section, sections.haveLine = true;
        else if (std::strcmp(name, ".debug_line_str") == 0)
            sections.lineStrings = section, sections.haveLineStrings = true;
        else if (std::strcmp(name, ".debug_str") == 0)
            sections.strings = section, sections.haveStrings = true;
    }
    // Only the line table is required; without the string sections, names stored by offset come
    // out empty.
    return sections.haveLine;
}
} // namespace

bool LookupCrashSourceLine(const char* modulePath, uint64_t address, uint64_t base, CrashSourceLine& out)
{
    // Falls back to the running executable when the path can't be opened. From here on there is a
    // single way out, through the close at the end.
    int file = OpenCrashModuleFile(modulePath);
    if (file < 0)
        return false;
    bool found = false;
    Elf64_Ehdr header;
    Sections sections;
    if (pread(file, &header, sizeof(header), 0) == ssize_t(sizeof(header)) && FindSections(file, sections))
    {
        // Shared objects and position-independent programs are linked from 0: 0x555555555234 with
        // base 0x555555554000 is 0x1234 in the tables. Other executables already hold absolute
        // addresses.
        uint64_t fileAddress = header.e_type == ET_DYN ? address - base : address;
        Reader reader(file, sections.line.sh_offset, sections.line.sh_offset + sections.line.sh_size);
        uint64_t unitStart = sections.line.sh_offset;
        const uint64_t sectionEnd = sections.line.sh_offset + sections.line.sh_size;
        UnitHeader unit;
        while (!found && unitStart < sectionEnd)
        {
            // The end was narrowed to the previous unit, so it must be widened again before the
            // next header can be read.
            reader.SetEnd(sectionEnd);
            reader.Seek(unitStart);
            if (!ReadUnitHeader(reader, unit) || unit.end > sectionEnd)
                break;
            reader.SetEnd(unit.end);
            Row row;
            if (FindRow(reader, unit, fileAddress, row))
            {
                ResolveFileName(reader, file, sections, unit, row.file, out.file, sizeof(out.file));
                out.line = int(row.line);
                out.offsetFromLine = uint32_t(fileAddress - row.address);
                // A row without a usable name doesn't count and the search goes on with the next
                // unit. The line and offset are already written by then, so out means something
                // only when the answer is true.
                found = out.file[0] != 0;
            }
            unitStart = unit.end;
        }
    }
    close(file);
    return found;
}
