#pragma once

// The kit's private model of a graph: inputs, outputs with linear channel
// formulas, the package and linked-text parsers and writers, and the pixel
// evaluation and block coding (PackageFormat.md).

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ProceduralKit
{
struct Term
{
    enum Kind : uint8_t
    {
        kConstant,
        kX,
        kY,
        kInputValue,
        kImage
    };
    float coefficient = 1.0f;
    Kind kind = kConstant;
    uint32_t input = 0; // identifier
    int component = 0;
};

struct Formula
{
    std::vector<Term> terms;
};

struct GraphInput
{
    uint32_t identifier = 0;
    uint32_t type = 0;
    std::string name;
    float value[4] = {0, 0, 0, 0};
};

struct GraphOutput
{
    uint32_t identifier = 0;
    uint32_t log2Width = 0;
    uint32_t log2Height = 0;
    uint32_t formatCode = 0;
    int mipSetting = 1;
    Formula channels[4];
};

struct Graph
{
    std::vector<GraphInput> inputs;
    std::vector<GraphOutput> outputs;
    // Positions by identifier, made when a graph is parsed. A graph changed
    // afterwards (a linker's renames and shuffles) may hold stale entries:
    // a look-up checks the entry and walks the list when it does not match.
    std::unordered_map<uint32_t, size_t> inputIndex;
    std::unordered_map<uint32_t, size_t> outputIndex;

    const GraphInput* FindInput(uint32_t identifier) const;
    GraphInput* FindInput(uint32_t identifier);
    const GraphInput* FindInputByName(const std::string& name) const;
    const GraphOutput* FindOutput(uint32_t identifier) const;
    void Index();
};

// False for text that is not a package (or not linked text).
bool ParsePackage(const char* data, size_t size, Graph& graph);
bool ParseLinked(const char* data, size_t size, Graph& graph);
// The byte size of linked text from its first line (0 when not linked text).
size_t LinkedTextSize(const char* data);
std::string WriteLinked(const Graph& graph);

// Input components as floats, for a formula's input terms.
typedef std::function<float(uint32_t input, int component)> InputSource;
// Image channel bytes at a level pixel; 0 when there is no image.
typedef std::function<uint8_t(uint32_t input, int channel, uint32_t px, uint32_t py, uint32_t width,
                              uint32_t height)>
    ImageSource;

uint32_t LevelCount(const GraphOutput& output, uint32_t width, uint32_t height);
// Byte size of one level in a format code.
size_t LevelByteSize(uint32_t formatCode, uint32_t width, uint32_t height);
// Every level of the output, level 0 first, in its format, into data (its
// storage reused); scratch holds a level's pixels meanwhile.
void ComputeOutput(const GraphOutput& output, uint32_t width, uint32_t height, uint32_t levels,
                   const InputSource& inputs, const ImageSource& images, std::vector<uint8_t>& data,
                   std::vector<uint8_t>& scratch);
} // namespace ProceduralKit
