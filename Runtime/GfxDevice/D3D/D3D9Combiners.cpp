/*
 * Turns packed combiner words, one for colour and one for alpha per stage, into Direct3D 9 work in
 * two independent ways. BuildCombinerShaderText decodes them through Instruction and OperandText
 * and joins the resulting lines into ps_1_1 assembly, where r0 carries the result from stage to
 * stage. TranslateCombiner maps a single word to a texture-stage operation and its arguments,
 * limited by the adapter's caps. Both decode the same bit layout separately, so a change to the
 * word format has to be made in both.
 */
#include "Runtime/GfxDevice/D3D/D3D9Combiners.h"

#include <vector>

namespace
{
// The top byte is a multiplier, rounded down to 1, 2 or 4 and returned as an index: 3 gives 1
// (times two), 0 gives 0.
int ScaleIndex(uint32_t word)
{
    const uint32_t scale = word >> 24;
    return scale >= 4 ? 2 : scale >= 2 ? 1 : 0;
}

struct Operand
{
    int reg = 0;
    int modifier = 0; // 0 none, 1 alpha, 2 one minus, 3 one minus alpha
};

struct Channel
{
    std::string prep;        // preparatory lines
    std::string line;        // the instruction
    // Asks for the r0 written by the stage before to be clamped to 0..1; BuildCombinerShaderText
    // acts on it, as that line already exists.
    bool saturatePrevious = false;
};

// Stage 0 has no previous result, so register 0 reads the primary colour there. Without vertex
// colours the primary is c4, just past the c0 to c3 of the stages.
std::string RegisterName(int reg, int stage, bool hasVertexColor)
{
    const std::string primary = hasVertexColor ? "v0" : "c4";
    switch (reg)
    {
    case 0: return stage == 0 ? primary : "r0";
    case 1: return "t" + std::to_string(stage);
    case 2: return "c" + std::to_string(stage);
    default: return primary;
    }
}

// The operand's text; a constant that needs a modifier ps_1_1 does not
// allow on constants ("1-", "_bias", "_bx2") is first copied into r1.
std::string OperandText(const Operand& o, int stage, bool hasVertexColor, bool isAlpha, const char* suffix,
                        std::string& prep)
{
    const bool oneMinus = o.modifier == 2 || o.modifier == 3;
    const bool alpha = (o.modifier == 1 || o.modifier == 3) && !isAlpha;
    std::string reg = RegisterName(o.reg, stage, hasVertexColor);
    // This includes c4. For example, c1 with modifier 2 in a colour instruction adds "mov_sat
    // r1.rgb, c1" to prep and yields "1-r1".
    const bool constant = reg[0] == 'c';
    if (constant && (oneMinus || *suffix))
    {
        prep += std::string(isAlpha ? "+mov_sat r1.a, " : "mov_sat r1.rgb, ") + reg + (alpha ? ".a" : "") + "\n";
        reg = "r1";
    }
    return (oneMinus ? "1-" : "") + reg + suffix + (alpha ? ".a" : "");
}

// Bits 16-19 hold operand A, 8-15 the operation and 0-3 operand B; in an operand the low two bits
// are the register, the next two the modifier. At stage 1, 0x04010100 becomes "mul_x4 r0.rgb, t1,
// r0". An operation without a case leaves the line empty, which the caller takes as failure.
Channel Instruction(uint32_t word, int stage, bool hasVertexColor, bool isAlpha)
{
    Channel out;
    const uint32_t op = (word >> 8) & 0xFF;
    Operand a{int((word >> 16) & 3), int((word >> 18) & 3)};
    Operand b{int(word & 3), int((word >> 2) & 3)};
    static const char* const kScaled[3] = {"", "_x2", "_x4"};
    const int scale = ScaleIndex(word);
    std::string destination;
    auto text = [&](const Operand& o, const char* suffix = "") {
        return OperandText(o, stage, hasVertexColor, isAlpha, suffix, out.prep);
    };
    // The leading "+" pairs an alpha instruction with the colour instruction before it. A last
    // separator of ", -" negates the final operand, making a mad compute a*c - b.
    auto finish = [&](const char* name, bool wholeRegister, std::initializer_list<std::string> operands,
                      const char* lastSeparator = ", ") {
        std::string l = std::string(isAlpha ? "+" : "") + name + kScaled[scale] +
                        (wholeRegister ? " r0" : isAlpha ? " r0.a" : " r0.rgb");
        size_t i = 0;
        for (const std::string& operand : operands)
        {
            l += (++i == operands.size() && i > 1) ? lastSeparator : ", ";
            l += operand;
        }
        out.line = l + "\n";
    };
    // Bits 5 and 6 pick the kind, bit 3 complements C and bits 0 and 1 are its register: 0x89 is a
    // lrp whose factor is one minus the texture's alpha.
    if (op & 0x80)
    {
        // Three operands: C is always alpha-replicated.
        Operand c{int(op & 3), (op & 8) ? 3 : 1};
        const int kind = int((op >> 5) & 3);
        const std::string ta = text(a), tc = text(c);
        switch (kind)
        {
        case 0:
            finish("lrp", false, {tc, ta, text(b)});
            // A factor outside 0..1 would extrapolate instead of blend, so the line that produced
            // it gets clamped.
            out.saturatePrevious = c.reg == 0;
            break;
        case 1: finish("mad", false, {ta, tc, text(b)}); break;
        case 2:
            finish("mad", false, {ta, tc, text(b, "_bias")});
            out.saturatePrevious = b.reg == 0;
            break;
        default: finish("mad", false, {ta, tc, text(b)}, ", -"); break;
        }
        return out;
    }
    switch (op)
    {
    case 0: finish("mov", false, {text(a)}); break;
    case 1: finish("mul", false, {text(a), text(b)}); break;
    case 2: finish("add", false, {text(a), text(b)}); break;
    case 3:
        finish("add", false, {text(a), text(b, "_bias")});
        out.saturatePrevious = b.reg == 0;
        break;
    case 4: finish("sub", false, {text(a), text(b)}); break;
    case 5:
    {
        // Interpolation by the previous result, as the stage states do it
        // (LERP with the current colour as the factor).
        const Operand previous{0, 0};
        finish("lrp", false, {text(previous), text(a), text(b)});
        break;
    }
    case 6:
        if (isAlpha)
            finish("mov", false, {text(a)});
        else
            finish("dp3", false, {text(a, "_bx2"), text(b, "_bx2")});
        break;
    case 7: finish("dp3", true, {text(a, "_bx2"), text(b, "_bx2")}); break;
    default: out.line.clear(); break;
    }
    return out;
}

// Appends the modifier to the opcode: "mul_x2 r0.rgb" becomes "mul_x2_sat r0.rgb". A line that
// already has it is left alone, so repeated calls do no harm.
void Saturate(std::string& line)
{
    const size_t blank = line.find(' ');
    if (blank != std::string::npos && line.rfind("_sat", blank) == std::string::npos)
        line.insert(blank, "_sat");
}
} // namespace

std::string BuildCombinerShaderText(int count, const uint32_t* colorWords, const uint32_t* alphaWords,
                                    bool hasVertexColor, bool addSpecular)
{
    if (count < 0 || count > 4)
        return std::string();
    // Lines stay separate until the end because a later stage may still alter an earlier one.
    // ps_1_1 requires the texture reads to precede the arithmetic.
    std::vector<std::string> lines = {"ps_1_1\n"};
    for (int i = 0; i < count; ++i)
        lines.push_back("tex t" + std::to_string(i) + "\n");
    int previousColor = -1, previousAlpha = -1;
    for (int i = 0; i < count; ++i)
    {
        const Channel color = Instruction(colorWords[i], i, hasVertexColor, false);
        // Operation 7 writes r0.a as well, so the alpha word of such a stage is not read.
        const bool rgba = ((colorWords[i] >> 8) & 0xFF) == 7;
        Channel alpha;
        if (!rgba)
            alpha = Instruction(alphaWords[i], i, hasVertexColor, true);
        if (color.line.empty() || (!rgba && alpha.line.empty()))
            return std::string();
        if (i > 0 && color.saturatePrevious && previousColor >= 0)
            Saturate(lines[size_t(previousColor)]);
        if (i > 0 && alpha.saturatePrevious && previousAlpha >= 0)
            Saturate(lines[size_t(previousAlpha)]);
        // Both preparations go first, so that the "+" line directly follows its colour line.
        lines.push_back(color.prep + alpha.prep);
        lines.push_back(color.line);
        previousColor = int(lines.size()) - 1;
        if (!rgba)
        {
            lines.push_back(alpha.line);
            previousAlpha = int(lines.size()) - 1;
        }
    }
    std::string text;
    for (const std::string& line : lines)
        text += line;
    if (addSpecular)
        text += "add r0.rgb, r0, v1\n";
    return text;
}

// The outputs count only when true is returned; op may already have been overwritten on a false
// return.
bool TranslateCombiner(uint32_t word, bool isAlpha, bool hasVertexColor, uint32_t textureOpCaps, uint32_t& op,
                       uint32_t& arg1, uint32_t& arg2, uint32_t& arg0)
{
    auto argument = [&](int reg, int modifier) {
        static const uint32_t kRegisters[3] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR};
        uint32_t a = reg < 3 ? kRegisters[reg] : (hasVertexColor ? D3DTA_DIFFUSE : D3DTA_TFACTOR);
        if ((modifier == 1 || modifier == 3) && !isAlpha)
            a |= D3DTA_ALPHAREPLICATE;
        if (modifier == 2 || modifier == 3)
            a |= D3DTA_COMPLEMENT;
        return a;
    };
    const uint32_t operation = (word >> 8) & 0xFF;
    const uint32_t a = argument(int((word >> 16) & 3), int((word >> 18) & 3));
    const uint32_t b = argument(int(word & 3), int((word >> 2) & 3));
    const int scale = ScaleIndex(word);
    // D3DTEXOPCAPS bits: 1 << (op - 1).
    auto capped = [&](uint32_t top) { return (textureOpCaps & (1u << (top - 1))) != 0; };
    if (operation & 0x80)
    {
        if (scale != 0)
            return false;
        uint32_t c = argument(int(operation & 3), (operation & 8) ? 3 : 1);
        if (isAlpha)
            c &= ~uint32_t(D3DTA_ALPHAREPLICATE);
        const uint32_t kind = (operation >> 5) & 3;
        if (kind == 0 && capped(D3DTOP_LERP))
        {
            op = D3DTOP_LERP;
            arg0 = c;
            arg1 = a;
            arg2 = b;
            return true;
        }
        if (kind == 1 && capped(D3DTOP_MULTIPLYADD))
        {
            // MULTIPLYADD computes arg0 + arg1 * arg2, so the addend B goes into arg0.
            op = D3DTOP_MULTIPLYADD;
            arg1 = a;
            arg2 = c;
            arg0 = b;
            return true;
        }
        return false;
    }
    // Rows are operations, columns are ScaleIndex results; DISABLE marks a pair that has no stage
    // equivalent.
    static const uint32_t kTable[8][3] = {
        {D3DTOP_SELECTARG1, D3DTOP_ADD, D3DTOP_DISABLE},          {D3DTOP_MODULATE, D3DTOP_MODULATE2X, D3DTOP_MODULATE4X},
        {D3DTOP_ADD, D3DTOP_DISABLE, D3DTOP_DISABLE},             {D3DTOP_ADDSIGNED, D3DTOP_ADDSIGNED2X, D3DTOP_DISABLE},
        {D3DTOP_SUBTRACT, D3DTOP_DISABLE, D3DTOP_DISABLE},        {D3DTOP_LERP, D3DTOP_DISABLE, D3DTOP_DISABLE},
        {D3DTOP_DOTPRODUCT3, D3DTOP_DISABLE, D3DTOP_DISABLE},     {D3DTOP_DOTPRODUCT3, D3DTOP_DISABLE, D3DTOP_DISABLE}};
    if (operation > 7)
        return false;
    op = kTable[operation][scale];
    if (op == D3DTOP_DISABLE || !capped(op))
        return false;
    arg1 = a;
    // A doubled move is done as ADD with A on both sides, giving A + A.
    arg2 = operation == 0 ? a : b;
    // Matters for operation 5, where LERP takes the current colour as its factor.
    arg0 = D3DTA_CURRENT;
    return true;
}
