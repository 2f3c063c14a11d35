// The code is canonical: Huffman's construction gives each byte a code
// length from the weights below (ties broken by node order, so every build
// agrees), then codes are handed out in order of length and byte value.
// Decoding walks the code a bit at a time against the first code of each
// length; a code no byte has is a broken stream.

#include "PlatformLayers/NetworkTransport/StringCompressor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <queue>
#include <vector>

namespace NetworkTransport
{
namespace
{
const int kMaxCodeLength = 32;

struct Code
{
    uint32_t bits = 0;
    int length = 0;
};

struct CodeTable
{
    Code codes[256];
    // Per code length: the first code, the number of codes and the index of
    // the first symbol of that length in `sorted`.
    uint32_t firstCode[kMaxCodeLength + 1] = {};
    int count[kMaxCodeLength + 1] = {};
    int firstIndex[kMaxCodeLength + 1] = {};
    uint8_t sorted[256] = {};
    int maxLength = 0;
};

// Relative weights of the byte values: English letter frequencies, spaces,
// digits and the punctuation of names and messages; every byte has at least
// weight 1 so that any text can be written.
void FillWeights(uint32_t weights[256])
{
    for (int i = 0; i < 256; ++i)
        weights[i] = i >= 128 ? 2 : 1;
    for (int c = 33; c < 127; ++c)
        weights[c] = 10;
    static const struct
    {
        char letter;
        uint32_t weight;
    } kLetters[] = {{'e', 1200}, {'t', 900}, {'a', 800}, {'o', 750}, {'i', 700}, {'n', 700}, {'s', 630},
                    {'h', 600},  {'r', 600}, {'d', 420}, {'l', 400}, {'c', 280}, {'u', 280}, {'m', 240},
                    {'w', 240},  {'f', 220}, {'g', 200}, {'y', 200}, {'p', 190}, {'b', 150}, {'v', 100},
                    {'k', 80},   {'j', 15},  {'x', 15},  {'q', 10},  {'z', 8}};
    for (const auto& entry : kLetters)
    {
        weights[uint8_t(entry.letter)] = entry.weight;
        weights[uint8_t(entry.letter - 'a' + 'A')] = entry.weight / 8 + 5;
    }
    for (char c = '0'; c <= '9'; ++c)
        weights[uint8_t(c)] = 60;
    for (char c : std::string(".,'\":;-_()/!?"))
        weights[uint8_t(c)] = 30;
    weights[uint8_t(' ')] = 1800;
    weights[uint8_t('\n')] = 20;
    weights[uint8_t('\t')] = 10;
}

CodeTable BuildTable()
{
    uint32_t weights[256];
    FillWeights(weights);

    struct Node
    {
        uint64_t weight;
        int left, right;
    };
    std::vector<Node> nodes;
    nodes.reserve(511);
    typedef std::pair<uint64_t, int> Entry; // weight, node index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (int i = 0; i < 256; ++i)
    {
        nodes.push_back({weights[i], -1, -1});
        queue.push({weights[i], i});
    }
    while (queue.size() > 1)
    {
        const Entry a = queue.top();
        queue.pop();
        const Entry b = queue.top();
        queue.pop();
        nodes.push_back({a.first + b.first, a.second, b.second});
        queue.push({a.first + b.first, int(nodes.size()) - 1});
    }

    CodeTable table;
    // Depths by walking from the root.
    std::vector<std::pair<int, int>> stack = {{queue.top().second, 0}};
    while (!stack.empty())
    {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (nodes[size_t(node)].left < 0)
        {
            table.codes[node].length = depth;
            continue;
        }
        stack.push_back({nodes[size_t(node)].left, depth + 1});
        stack.push_back({nodes[size_t(node)].right, depth + 1});
    }

    std::vector<int> order(256);
    for (int i = 0; i < 256; ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return table.codes[a].length < table.codes[b].length; });
    uint32_t code = 0;
    int length = table.codes[order[0]].length;
    for (int i = 0; i < 256; ++i)
    {
        const int symbol = order[size_t(i)];
        const int symbolLength = table.codes[symbol].length;
        code <<= (symbolLength - length);
        length = symbolLength;
        if (table.count[length] == 0)
        {
            table.firstCode[length] = code;
            table.firstIndex[length] = i;
        }
        ++table.count[length];
        table.codes[symbol].bits = code;
        table.sorted[i] = uint8_t(symbol);
        ++code;
        table.maxLength = std::max(table.maxLength, length);
    }
    return table;
}

const CodeTable& Table()
{
    static const CodeTable s_Table = BuildTable();
    return s_Table;
}

size_t Utf8CutPoint(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    size_t cut = maxBytes;
    // Back off over continuation bytes (10xxxxxx) to the start of the
    // character that would be split.
    while (cut > 0 && (uint8_t(text[cut]) & 0xc0) == 0x80)
        --cut;
    return cut;
}
} // namespace

std::string CutToByteLimit(const std::string& text, size_t maxBytes)
{
    return text.substr(0, Utf8CutPoint(text, maxBytes));
}

void EncodeString(const std::string& text, size_t maxBytes, BitStream& out)
{
    const CodeTable& table = Table();
    const size_t length = Utf8CutPoint(text, maxBytes);
    uint32_t bitCount = 0;
    for (size_t i = 0; i < length; ++i)
        bitCount += uint32_t(table.codes[uint8_t(text[i])].length);
    out.Write(bitCount);
    for (size_t i = 0; i < length; ++i)
    {
        const Code& code = table.codes[uint8_t(text[i])];
        out.WriteBE(code.bits, code.length);
    }
}

bool DecodeString(std::string& text, size_t maxBytes, BitStream& in)
{
    const CodeTable& table = Table();
    const size_t start = in.GetReadOffset();
    text.clear();
    uint32_t bitCount = 0;
    if (!in.Read(bitCount) || bitCount > in.GetNumberOfUnreadBits())
    {
        in.SetReadOffset(start);
        return false;
    }
    const size_t end = in.GetReadOffset() + bitCount;
    while (in.GetReadOffset() < end)
    {
        uint32_t code = 0;
        bool found = false;
        for (int length = 1; length <= table.maxLength && in.GetReadOffset() < end; ++length)
        {
            bool bit = false;
            in.Read(bit);
            code = (code << 1) | (bit ? 1u : 0u);
            if (table.count[length] && code >= table.firstCode[length] &&
                code - table.firstCode[length] < uint32_t(table.count[length]))
            {
                text.push_back(char(table.sorted[table.firstIndex[length] + int(code - table.firstCode[length])]));
                found = true;
                break;
            }
        }
        if (!found || text.size() > maxBytes)
        {
            text.clear();
            in.SetReadOffset(start);
            return false;
        }
    }
    return true;
}
} // namespace NetworkTransport
