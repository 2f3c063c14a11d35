#include "Runtime/Player/CrashReporter/CrashDump.h"

// Layout (little-endian, x86_64):
//   ELF header (64 bytes): ET_CORE, EM_X86_64, program headers at 64.
//   PT_NOTE header, then PT_LOAD header (56 bytes each).
//   Note: namesz 5, descsz 336, type NT_PRSTATUS (1), "CORE\0" padded to 8,
//   then the prstatus record: signal number, code and errno, the current
//   signal, the thread id, and at 112 the 27 registers in the kernel's
//   user_regs_struct order.
//   The stack bytes, loaded at the stack pointer.

#include <cstring>

namespace
{
constexpr size_t kElfHeaderSize = 64;
constexpr size_t kProgramHeaderSize = 56;
constexpr size_t kNoteOffset = kElfHeaderSize + 2 * kProgramHeaderSize;
constexpr size_t kNoteHeaderSize = 12 + 8; // sizes, type, "CORE\0" padded
constexpr size_t kPrStatusSize = 336;
constexpr size_t kRegistersOffset = 112;
static_assert(kNoteOffset + kNoteHeaderSize + kPrStatusSize == kCrashDumpHeaderSize, "dump header size");

void Put16(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}
void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}
void Put64(uint8_t* at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = uint8_t(value >> (8 * i));
}
} // namespace

void BuildCrashDumpHeader(const CrashRecord& record, size_t stackSize, uint8_t (&out)[kCrashDumpHeaderSize])
{
    std::memset(out, 0, sizeof(out));
    // ELF header.
    const uint8_t identity[8] = {0x7F, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* little-endian */, 1 /* version */, 0};
    std::memcpy(out, identity, sizeof(identity));
    Put16(out + 16, 4);  // ET_CORE
    Put16(out + 18, 62); // EM_X86_64
    Put32(out + 20, 1);
    Put64(out + 32, kElfHeaderSize); // program headers
    Put16(out + 52, kElfHeaderSize);
    Put16(out + 54, kProgramHeaderSize);
    Put16(out + 56, 2);
    Put16(out + 58, 64); // section header entry size (no sections)

    // PT_NOTE.
    uint8_t* note = out + kElfHeaderSize;
    Put32(note, 4);
    Put64(note + 8, kNoteOffset);
    Put64(note + 32, kNoteHeaderSize + kPrStatusSize);
    Put64(note + 48, 4);
    // PT_LOAD: the stack, readable and writable.
    uint8_t* load = out + kElfHeaderSize + kProgramHeaderSize;
    Put32(load, 1);
    Put32(load + 4, 6); // PF_R | PF_W
    Put64(load + 8, kCrashDumpHeaderSize);
    Put64(load + 16, record.rsp);
    Put64(load + 32, stackSize);
    Put64(load + 40, stackSize);
    Put64(load + 48, 1);

    // The note itself.
    uint8_t* n = out + kNoteOffset;
    Put32(n, 5);
    Put32(n + 4, kPrStatusSize);
    Put32(n + 8, 1); // NT_PRSTATUS
    std::memcpy(n + 12, "CORE", 5);
    uint8_t* status = n + kNoteHeaderSize;
    Put32(status, uint32_t(record.signalNumber));
    Put32(status + 4, uint32_t(record.signalCode));
    Put16(status + 12, uint32_t(record.signalNumber));
    Put32(status + 32, uint32_t(record.threadId));
    const uint64_t registers[27] = {record.r15, record.r14, record.r13, record.r12, record.rbp, record.rbx, record.r11,
                                    record.r10, record.r9,  record.r8,  record.rax, record.rcx, record.rdx, record.rsi,
                                    record.rdi, 0 /* orig_rax */, record.rip, record.cs, record.eflags, record.rsp,
                                    record.ss,  0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 27; ++i)
        Put64(status + kRegistersOffset + 8 * i, registers[i]);
}

bool WriteCrashDump(int file, const CrashRecord& record, const uint8_t* stack, size_t stackSize)
{
    static uint8_t s_Header[kCrashDumpHeaderSize];
    BuildCrashDumpHeader(record, stackSize, s_Header);
    return WriteCrashFile(file, s_Header, sizeof(s_Header)) && (stackSize == 0 || WriteCrashFile(file, stack, stackSize));
}
