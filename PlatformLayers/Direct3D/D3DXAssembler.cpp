/*
 * Turns shader assembly text into a vector of 32-bit tokens in one pass over its lines. Run strips
 * comments, reads the version from the first line with content, then hands the later lines to
 * Instruction, which sends definitions and declarations to their own methods and encodes the rest
 * through Destination and Source. An instruction token is pushed first, and Finish goes back to
 * add its length once the operands are in. Methods return false after Fail has stored a message,
 * and callers pass that straight up. The tokens or the message are copied into a heap buffer that
 * the caller releases.
 */
#include "PlatformLayers/Direct3D/D3DXAssembler.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// There is no reference count: Release deletes the object at once, so a holder calls it once and
// drops the pointer, along with whatever GetBufferPointer returned.
class Buffer final : public ID3DXBuffer
{
public:
    explicit Buffer(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    void* GetBufferPointer() override { return m_Bytes.data(); }
    size_t GetBufferSize() override { return m_Bytes.size(); }
    uint32_t Release() override
    {
        delete this;
        return 0;
    }

private:
    std::vector<uint8_t> m_Bytes;
};

// Register types of the token format.
enum RegisterType : uint32_t
{
    kTemp = 0,
    kInput = 1,
    kConst = 2,
    kAddr = 3, // vertex shaders; the texture registers t# of pixel shaders share the number
    kRastOut = 4,
    kAttrOut = 5,
    kOutput = 6, // oT# before 3.0, o# in 3.0
    kConstInt = 7,
    kColorOut = 8,
    kDepthOut = 9,
    kSampler = 10,
    kConstBool = 14,
    kLoop = 15,
    kMisc = 17,
    kLabel = 18,
    kPredicate = 19,
};

// One mnemonic with its operand counts, which Instruction adds up to check the operand list. A
// srcs of -1 marks a count that depends on the shader version and is settled there. Names can
// share a code: texld, texldp and texldb are all 66 and differ in the control bits.
struct OpcodeInfo
{
    const char* name;
    uint32_t code;
    int dst;  // destination operands
    int srcs; // source operands
};
const OpcodeInfo kOpcodes[] = {
    {"nop", 0, 0, 0},      {"mov", 1, 1, 1},     {"add", 2, 1, 2},     {"sub", 3, 1, 2},      {"mad", 4, 1, 3},
    {"mul", 5, 1, 2},      {"rcp", 6, 1, 1},     {"rsq", 7, 1, 1},     {"dp3", 8, 1, 2},      {"dp4", 9, 1, 2},
    {"min", 10, 1, 2},     {"max", 11, 1, 2},    {"slt", 12, 1, 2},    {"sge", 13, 1, 2},     {"exp", 14, 1, 1},
    {"log", 15, 1, 1},     {"lit", 16, 1, 1},    {"dst", 17, 1, 2},    {"lrp", 18, 1, 3},     {"frc", 19, 1, 1},
    {"m4x4", 20, 1, 2},    {"m4x3", 21, 1, 2},   {"m3x4", 22, 1, 2},   {"m3x3", 23, 1, 2},    {"m3x2", 24, 1, 2},
    {"call", 25, 0, 1},    {"callnz", 26, 0, 2}, {"loop", 27, 0, 2},   {"ret", 28, 0, 0},     {"endloop", 29, 0, 0},
    {"label", 30, 0, 1},   {"pow", 32, 1, 2},    {"crs", 33, 1, 2},    {"sgn", 34, 1, 3},     {"abs", 35, 1, 1},
    {"nrm", 36, 1, 1},     {"sincos", 37, 1, -1}, {"rep", 38, 0, 1},   {"endrep", 39, 0, 0},  {"if", 40, 0, 1},
    {"ifc", 41, 0, 2},     {"else", 42, 0, 0},   {"endif", 43, 0, 0},  {"break", 44, 0, 0},   {"breakc", 45, 0, 2},
    {"mova", 46, 1, 1},    {"texcoord", 64, 1, 0}, {"texkill", 65, 1, 0}, {"tex", 66, 1, 0},  {"texld", 66, 1, 2},
    {"texldp", 66, 1, 2},  {"texldb", 66, 1, 2}, {"expp", 78, 1, 1},   {"logp", 79, 1, 1},    {"cnd", 80, 1, 3},
    {"cmp", 88, 1, 3},     {"bem", 89, 1, 2},    {"dp2add", 90, 1, 3}, {"dsx", 91, 1, 1},     {"dsy", 92, 1, 1},
    {"texldd", 93, 1, 4},  {"setp", 94, 1, 2},   {"texldl", 95, 1, 2}, {"breakp", 96, 0, 1},
};
// A match is stored in control, where zero means no comparison, so no entry may use 0.
const struct
{
    const char* name;
    uint32_t control;
} kComparisons[] = {{"_gt", 1}, {"_eq", 2}, {"_ge", 3}, {"_lt", 4}, {"_ne", 5}, {"_le", 6}};
// Names are matched after trailing digits are cut off, so texcoord3 is found as texcoord with
// index 3.
const struct
{
    const char* name;
    uint32_t usage;
} kUsages[] = {{"position", 0}, {"blendweight", 1}, {"blendindices", 2}, {"normal", 3}, {"psize", 4},
               {"texcoord", 5}, {"tangent", 6},     {"binormal", 7},     {"tessfactor", 8}, {"positiont", 9},
               {"color", 10},   {"fog", 11},        {"depth", 12},       {"sample", 13}};

// State for one assembly: tokens, error and line are not reset, so a new text needs a new object.
// Version sets pixel and major, which decide the registers, lengths and operand counts accepted on
// later lines.
struct Assembler
{
    bool pixel = false;
    int major = 0, minor = 0;
    std::vector<uint32_t> tokens;
    std::string error;
    int line = 0;

    // Keeps the first message: when Version fails, Run calls Fail again with a more general text,
    // and the precise one has to survive.
    bool Fail(const std::string& message)
    {
        if (error.empty())
            error = "(" + std::to_string(line) + "): error: " + message;
        return false;
    }

    // Bits 0 to 2 of the type go to bits 28 to 30, and bits 3 and 4 go to bits 11 and 12; the top
    // bit marks a parameter token. Sampler s0 has type 10, binary 01010, so it becomes 0x80000000
    // | 0x20000000 | 0x800 = 0xA0000800.
    static uint32_t RegisterToken(uint32_t type, uint32_t number)
    {
        return 0x80000000u | ((type & 7) << 28) | ((type & 0x18) << 8) | (number & 0x7FF);
    }

    // A register name at s: letters then a number (or the fixed names).
    bool ParseRegister(std::string s, uint32_t& type, uint32_t& number, bool destination)
    {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        struct Fixed
        {
            const char* name;
            uint32_t type, number;
        };
        // Matched whole and first, because the parsing below refuses a name without digits. The
        // text is lower case by now, so oPos arrives as opos and aL as al.
        static const Fixed kFixed[] = {{"opos", kRastOut, 0}, {"ofog", kRastOut, 1}, {"opts", kRastOut, 2},
                                       {"odepth", kDepthOut, 0}, {"al", kLoop, 0},     {"vpos", kMisc, 0},
                                       {"vface", kMisc, 1}};
        for (const Fixed& f : kFixed)
            if (s == f.name)
            {
                type = f.type;
                number = f.number;
                return true;
            }
        size_t digits = 0;
        while (digits < s.size() && !std::isdigit(static_cast<unsigned char>(s[digits])))
            ++digits;
        const std::string prefix = s.substr(0, digits);
        if (digits == s.size())
            return Fail("bad register '" + s + "'");
        for (size_t i = digits; i < s.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(s[i])))
                return Fail("bad register '" + s + "'");
        const long n = std::strtol(s.c_str() + digits, nullptr, 10);
        // strtol gives LONG_MAX for a number too long to hold, so overflow ends here as well.
        // 0x7FF is the largest number RegisterToken can keep.
        if (n > 0x7FF)
            return Fail("register number out of range '" + s + "'");
        number = uint32_t(n);
        // The prefix is what stands before the first digit. Some depend on the shader: a# and t#
        // both map to kAddr, one for vertex and the other for pixel shaders, and o# needs a vertex
        // shader of version 3.
        if (prefix == "r")
            type = kTemp;
        else if (prefix == "v")
            type = kInput;
        else if (prefix == "c")
        {
            type = kConst;
            if (number > 255)
                return Fail("constant register out of range '" + s + "'");
        }
        else if (prefix == "a" && !pixel)
            type = kAddr;
        else if (prefix == "t" && pixel)
            type = kAddr;
        else if (prefix == "i")
            type = kConstInt;
        else if (prefix == "b")
            type = kConstBool;
        else if (prefix == "s")
            type = kSampler;
        else if (prefix == "p")
            type = kPredicate;
        else if (prefix == "l")
            type = kLabel;
        else if (prefix == "od" && !pixel)
            type = kAttrOut;
        else if ((prefix == "ot" && !pixel) || (prefix == "o" && !pixel && major >= 3))
            type = kOutput;
        else if (prefix == "oc" && pixel)
            type = kColorOut;
        else
            return Fail("unknown register '" + s + "'");
        (void)destination;
        return true;
    }

    // Letters must come from one set, in order and without repeats, as the check against last
    // enforces: xz gives 1 | 4 = 5, while zx, xx and xg fail. An empty mask fails too, and mask is
    // written only on success.
    static bool ParseMask(const std::string& m, uint32_t& mask)
    {
        static const char* const kSets[] = {"xyzw", "rgba"};
        for (const char* set : kSets)
        {
            uint32_t result = 0;
            int last = -1;
            bool ok = !m.empty();
            for (char c : m)
            {
                const char* at = std::strchr(set, c);
                if (!at || int(at - set) <= last)
                {
                    ok = false;
                    break;
                }
                last = int(at - set);
                result |= 1u << last;
            }
            if (ok)
            {
                mask = result;
                return true;
            }
        }
        return false;
    }

    static bool ParseSwizzle(const std::string& m, uint32_t& swizzle)
    {
        if (m.empty() || m.size() > 4)
            return false;
        uint32_t parts[4];
        for (size_t i = 0; i < 4; ++i)
        {
            // A short swizzle repeats its last letter, so xy is read as xyyy.
            const char c = m[i < m.size() ? i : m.size() - 1];
            const char* at = std::strchr("xyzw", c);
            const char* atColor = std::strchr("rgba", c);
            if (c == 0 || (!at && !atColor))
                return false;
            parts[i] = uint32_t(at ? at - "xyzw" : atColor - "rgba");
        }
        // Two bits per component, lowest first: components 0, 1, 1, 1 pack to 0x54.
        swizzle = parts[0] | (parts[1] << 2) | (parts[2] << 4) | (parts[3] << 6);
        return true;
    }

    // Without a mask all four components are written (0xF). Mask, modifiers and shift start at
    // bits 16, 20 and 24: r1.xy with _sat gives 0x80000001 | 0x30000 | 0x100000 = 0x80130001.
    bool Destination(std::string text, uint32_t modifiers, uint32_t shift)
    {
        uint32_t mask = 0xF;
        const size_t dot = text.find('.');
        if (dot != std::string::npos)
        {
            if (!ParseMask(text.substr(dot + 1), mask))
                return Fail("bad write mask '" + text + "'");
            text = text.substr(0, dot);
        }
        uint32_t type, number;
        if (!ParseRegister(text, type, number, true))
            return false;
        tokens.push_back(RegisterToken(type, number) | (mask << 16) | (modifiers << 20) | (shift << 24));
        return true;
    }

    // Peels the text from the outside in: leading sign, trailing swizzle, modifier suffix, then
    // the bracketed address, which leaves a bare register name for ParseRegister. For -c5_bx2.x
    // the swizzle x comes off first, then _bx2, which together with the minus selects modifier 5.
    bool Source(std::string text)
    {
        uint32_t modifier = 0;
        bool negate = false;
        if (text.compare(0, 2, "1-") == 0)
        {
            modifier = 6;
            text = text.substr(2);
        }
        else if (!text.empty() && text[0] == '-')
        {
            negate = true;
            text = text.substr(1);
        }
        else if (!text.empty() && text[0] == '!')
        {
            modifier = 13;
            text = text.substr(1);
        }
        std::string swizzleText;
        const size_t dot = text.rfind('.');
        const size_t bracket = text.find(']');
        // A dot inside the brackets belongs to the address, so c61[a0.x] has no swizzle of its own
        // while c61[a0.x].y does.
        if (dot != std::string::npos && (bracket == std::string::npos || dot > bracket))
        {
            swizzleText = text.substr(dot + 1);
            text = text.substr(0, dot);
        }
        static const struct
        {
            const char* suffix;
            uint32_t plain, negated;
        } kSuffixes[] = {{"_bias", 2, 3}, {"_bx2", 4, 5}, {"_x2", 7, 8}, {"_dz", 9, 9}, {"_dw", 10, 10},
                         {"_db", 9, 9},   {"_da", 10, 10}, {"_abs", 11, 12}};
        bool suffixed = false;
        for (const auto& s : kSuffixes)
        {
            const size_t n = std::strlen(s.suffix);
            if (text.size() > n && text.compare(text.size() - n, n, s.suffix) == 0)
            {
                // modifier is still zero after a leading minus, which is held in negate, so a
                // minus can combine with a suffix; 1- and ! cannot.
                if (modifier)
                    return Fail("two source modifiers '" + text + "'");
                modifier = negate ? s.negated : s.plain;
                text = text.substr(0, text.size() - n);
                suffixed = true;
                break;
            }
        }
        if (negate && !suffixed)
            modifier = 1;
        // 0xE4 packs 0, 1, 2, 3, the swizzle that leaves the components in place.
        uint32_t swizzle = 0xE4;
        if (!swizzleText.empty() && !ParseSwizzle(swizzleText, swizzle))
            return Fail("bad swizzle '" + swizzleText + "'");
        // Relative addressing: c61[a0.x] or c[a0.x + 61].
        std::string relative;
        const size_t open = text.find('[');
        if (open != std::string::npos)
        {
            if (bracket == std::string::npos || bracket < open)
                return Fail("bad relative address '" + text + "'");
            relative = text.substr(open + 1, bracket - open - 1);
            text = text.substr(0, open);
        }
        uint32_t type, number;
        if (!ParseRegister(text, type, number, false))
            return false;
        uint32_t token = RegisterToken(type, number) | (swizzle << 16) | (modifier << 24);
        if (relative.empty())
        {
            tokens.push_back(token);
            return true;
        }
        // Bit 13 flags relative addressing; unless the early return below applies, a token for the
        // address register must follow this one.
        tokens.push_back(token | 0x2000u);
        if (major < 2 && !pixel)
            return true; // vs_1_1 addresses through a0.x without a token
        std::string address = relative;
        uint32_t component = 0;
        const size_t adot = address.find('.');
        if (adot != std::string::npos)
        {
            uint32_t s;
            if (!ParseSwizzle(address.substr(adot + 1), s))
                return Fail("bad relative address '" + relative + "'");
            component = s & 3;
            address = address.substr(0, adot);
        }
        uint32_t atype, anumber;
        if (!ParseRegister(address, atype, anumber, false))
            return false;
        if (atype != kAddr && atype != kLoop)
            return Fail("bad relative address '" + relative + "'");
        // Multiplying by 0x55 copies the two-bit component into all four swizzle slots: y is 1 and
        // gives 0x55, w is 3 and gives 0xFF.
        tokens.push_back(RegisterToken(atype, anumber) | ((component * 0x55u) << 16));
        return true;
    }

    // Splits on commas and drops blanks anywhere, so "1 - r0" reads as 1-r0. An empty piece
    // between or after commas is kept, so a stray comma shows up as a wrong operand count or a bad
    // register. An empty string gives no operands.
    static std::vector<std::string> Operands(const std::string& rest)
    {
        std::vector<std::string> out;
        std::string current;
        for (char c : rest)
        {
            if (c == ',')
            {
                out.push_back(current);
                current.clear();
            }
            else if (c != ' ' && c != '\t')
                current += c;
        }
        if (!current.empty() || !out.empty())
            out.push_back(current);
        return out;
    }

    // Matched exactly, so the version must be in lower case. The 2_x profiles are stored as 2.1:
    // vs_2_x pushes 0xFFFE0201.
    bool Version(const std::string& word)
    {
        static const struct
        {
            const char* name;
            bool pixel;
            int major, minor;
        } kVersions[] = {{"vs_1_1", false, 1, 1}, {"vs_2_0", false, 2, 0}, {"vs_2_x", false, 2, 1},
                         {"vs_3_0", false, 3, 0}, {"ps_1_1", true, 1, 1},  {"ps_1_2", true, 1, 2},
                         {"ps_1_3", true, 1, 3},  {"ps_1_4", true, 1, 4},  {"ps_2_0", true, 2, 0},
                         {"ps_2_x", true, 2, 1},  {"ps_3_0", true, 3, 0}};
        for (const auto& v : kVersions)
            if (word == v.name)
            {
                pixel = v.pixel;
                major = v.major;
                minor = v.minor;
                const uint32_t minorToken = v.minor == 1 && v.major == 2 ? 1 : uint32_t(v.minor);
                tokens.push_back((pixel ? 0xFFFF0000u : 0xFFFE0000u) | (uint32_t(v.major) << 8) | minorToken);
                return true;
            }
        return Fail("unknown shader version '" + word + "'");
    }

    // Must run after the last operand is pushed: the length is the number of tokens behind the
    // instruction token, kept in bits 24 and up. A mov with one destination and one source gets 2,
    // so its token is 0x02000001. Version 1 tokens carry no length.
    void Finish(size_t instruction)
    {
        if (major >= 2)
            tokens[instruction] |= uint32_t(tokens.size() - instruction - 1) << 24;
    }

    // def takes four floats stored bit for bit, defi four integers and defb one boolean. op must
    // be one of these three, as anything else is treated as defb. A def ends up with length 5: the
    // register and its values.
    bool Definition(const std::string& op, const std::vector<std::string>& operands)
    {
        const uint32_t code = op == "def" ? 81 : op == "defi" ? 48 : 47;
        const size_t values = code == 47 ? 1 : 4;
        if (operands.size() != values + 1)
            return Fail("'" + op + "' takes a register and " + std::to_string(values) + " values");
        const size_t at = tokens.size();
        tokens.push_back(code);
        if (!Destination(operands[0], 0, 0))
            return false;
        for (size_t i = 1; i < operands.size(); ++i)
        {
            char* end = nullptr;
            const std::string& v = operands[i];
            if (code == 81)
            {
                const float f = std::strtof(v.c_str(), &end);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                tokens.push_back(bits);
            }
            else if (code == 48)
                tokens.push_back(uint32_t(int32_t(std::strtol(v.c_str(), &end, 10))));
            else
            {
                tokens.push_back(v == "true" ? 1 : 0);
                end = const_cast<char*>(v.c_str() + ((v == "true" || v == "false") ? v.size() : 0));
            }
            // end must have reached the end of the string, so 1.0f is refused in a def and yes in
            // a defb. Empty text needs its own test because there the start already looks like the
            // end.
            if (!end || *end != 0 || v.empty())
                return Fail("bad value '" + v + "'");
        }
        Finish(at);
        return true;
    }

    // Pushes three tokens: instruction, usage and register. dcl_texcoord3 gives the usage
    // 0x80000000 | 5 | 3 << 16 = 0x80030005, and dcl_2d gives 0x80000000 | 2 << 27 = 0x90000000. A
    // bare dcl leaves it at 0x80000000.
    bool Declaration(const std::string& op, const std::vector<std::string>& operands)
    {
        if (operands.size() != 1)
            return Fail("'" + op + "' takes one register");
        const size_t at = tokens.size();
        tokens.push_back(31);
        std::string kind = op.size() > 4 ? op.substr(4) : "";
        uint32_t usageToken = 0x80000000u;
        if (kind == "2d" || kind == "cube" || kind == "volume")
            usageToken |= uint32_t(kind == "2d" ? 2 : kind == "cube" ? 3 : 4) << 27;
        else if (!kind.empty())
        {
            size_t digits = kind.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(kind[digits - 1])))
                --digits;
            const uint32_t index = digits < kind.size() ? uint32_t(std::atoi(kind.c_str() + digits)) : 0;
            const std::string name = kind.substr(0, digits);
            bool found = false;
            for (const auto& u : kUsages)
                if (name == u.name)
                {
                    usageToken |= u.usage | (index << 16);
                    found = true;
                }
            if (!found)
                return Fail("unknown declaration '" + op + "'");
        }
        tokens.push_back(usageToken);
        if (!Destination(operands[0], 0, 0))
            return false;
        Finish(at);
        return true;
    }

    // The order matters: suffixes are resolved first because a comparison changes the name that is
    // looked up, and the operand count is checked before operands are read by index.
    bool Instruction(std::string word, const std::string& rest, bool coissue)
    {
        for (char& c : word)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::vector<std::string> operands = Operands(rest);
        if (word == "def" || word == "defi" || word == "defb")
            return Definition(word, operands);
        if (word.compare(0, 3, "dcl") == 0 && (word.size() == 3 || word[3] == '_'))
            return Declaration(word, operands);
        // Modifiers after the name: _sat _pp _centroid _x2 _x4 _x8 _d2 _d4 _d8,
        // and the comparisons of ifc / breakc / setp.
        uint32_t modifiers = 0, shift = 0, control = 0;
        std::string name = word;
        const size_t underscore = word.find('_');
        if (underscore != std::string::npos)
        {
            name = word.substr(0, underscore);
            std::string tail = word.substr(underscore);
            // Each round takes one suffix, up to the next underscore: mul_x2_sat yields _x2, then
            // _sat. Shifts are a four-bit signed power of two, so _x4 is 2 and _d2 is -1, stored
            // as 0xF. A second shift replaces the first, while the flags in modifiers add up.
            while (!tail.empty())
            {
                size_t next = tail.find('_', 1);
                const std::string m = tail.substr(0, next);
                tail = next == std::string::npos ? "" : tail.substr(next);
                bool known = true;
                if (m == "_sat")
                    modifiers |= 1;
                else if (m == "_pp")
                    modifiers |= 2;
                else if (m == "_centroid")
                    modifiers |= 4;
                else if (m == "_x2")
                    shift = 1;
                else if (m == "_x4")
                    shift = 2;
                else if (m == "_x8")
                    shift = 3;
                else if (m == "_d2")
                    shift = 0xF;
                else if (m == "_d4")
                    shift = 0xE;
                else if (m == "_d8")
                    shift = 0xD;
                else
                {
                    known = false;
                    for (const auto& c : kComparisons)
                        if (m == c.name)
                        {
                            control = c.control;
                            known = true;
                        }
                }
                if (!known)
                    return Fail("unknown instruction modifier '" + m + "' in '" + word + "'");
            }
            if (control)
                name += "c"; // if_gt is ifc, break_gt is breakc
            if (name == "setpc")
                name = "setp";
        }
        const OpcodeInfo* info = nullptr;
        for (const OpcodeInfo& o : kOpcodes)
            if (name == o.name)
                info = &o;
        if (!info)
            return Fail("unknown instruction '" + word + "'");
        if (name == "texldp")
            control = 1;
        else if (name == "texldb")
            control = 2;
        int srcCount = info->srcs;
        if (info->code == 66 && major < 2 && name == "tex")
            srcCount = 0;
        // sincos takes one source from version 3 on and three before that; this replaces the -1
        // from the table.
        if (info->code == 37)
            srcCount = major >= 3 ? 1 : 3;
        if (info->code == 65 || info->code == 64) // texkill / texcoord: one destination
            srcCount = 0;
        const size_t expected = size_t(info->dst + srcCount);
        if (operands.size() != expected)
            return Fail("'" + word + "' takes " + std::to_string(expected) + " operands");
        const size_t at = tokens.size();
        // Bit 30 marks co-issue with the instruction before.
        tokens.push_back(info->code | (control << 16) | (coissue ? 0x40000000u : 0));
        size_t i = 0;
        if (info->dst && !Destination(operands[i++], modifiers, shift))
            return false;
        for (; i < operands.size(); ++i)
            if (!Source(operands[i]))
                return false;
        Finish(at);
        return true;
    }

    bool Run(const std::string& text)
    {
        size_t pos = 0;
        bool versionSeen = false;
        // The bound is inclusive so that an empty text still gives one empty line; pos ends past
        // the size once the last line is taken.
        while (pos <= text.size())
        {
            size_t end = text.find_first_of("\n", pos);
            if (end == std::string::npos)
                end = text.size();
            std::string l = text.substr(pos, end - pos);
            pos = end + 1;
            // Counted before blank lines are skipped, so messages carry the line number of the
            // source text, starting at 1.
            ++line;
            for (const char* comment : {"//", ";", "#"})
            {
                const size_t c = l.find(comment);
                if (c != std::string::npos)
                    l = l.substr(0, c);
            }
            size_t b = l.find_first_not_of(" \t\r");
            if (b == std::string::npos)
                continue;
            size_t e = l.find_last_not_of(" \t\r");
            l = l.substr(b, e - b + 1);
            bool coissue = false;
            if (l[0] == '+')
            {
                coissue = true;
                l = l.substr(1);
                l = l.substr(l.find_first_not_of(" \t") == std::string::npos ? l.size() : l.find_first_not_of(" \t"));
            }
            const size_t space = l.find_first_of(" \t");
            const std::string word = l.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : l.substr(space + 1);
            if (!versionSeen)
            {
                if (!Version(word) || !rest.empty())
                    return Fail("the text must begin with a shader version");
                versionSeen = true;
                continue;
            }
            if (coissue && !(pixel && major == 1))
                return Fail("co-issue '+' only in ps_1_x");
            if (!Instruction(word, rest, coissue))
                return false;
        }
        if (!versionSeen)
            return Fail("the text must begin with a shader version");
        tokens.push_back(0x0000FFFFu);
        return true;
    }
};

// Copies, because the tokens and the error text belong to an Assembler that goes away when
// D3DXAssembleShader returns.
ID3DXBuffer* MakeBuffer(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return new Buffer(std::vector<uint8_t>(bytes, bytes + size));
}
} // namespace

HRESULT D3DXAssembleShader(const char* text, uint32_t length, const void* defines, void* include, uint32_t,
                           ID3DXBuffer** outShader, ID3DXBuffer** outErrors)
{
    if (outShader)
        *outShader = nullptr;
    if (outErrors)
        *outErrors = nullptr;
    Assembler assembler;
    bool ok;
    if (!text || defines || include)
        ok = assembler.Fail("no text, or defines or an include handler given");
    else
        ok = assembler.Run(std::string(text, strnlen(text, length)));
    if (!ok)
    {
        // The extra byte is the terminating zero, so the buffer can be read as a C string and its
        // size is one more than the text.
        if (outErrors)
            *outErrors = MakeBuffer(assembler.error.c_str(), assembler.error.size() + 1);
        return D3DERR_INVALIDCALL;
    }
    if (outShader)
        *outShader = MakeBuffer(assembler.tokens.data(), assembler.tokens.size() * 4);
    return D3D_OK;
}
