// Preset text: the writer's fixed XML-like layout, and the line scanner that
// reads it back (values queued through the script setter, then a rebuild).

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"

namespace
{
// The values of an attribute: after the first occurrence of the name, "=\""
// and then comma-separated values up to the next quote.
std::vector<std::string> AttributeValues(const std::string& line, const char* name)
{
    std::vector<std::string> values;
    size_t at = line.find(name);
    if (at == std::string::npos)
        return values;
    std::string rest = line.substr(at + std::strlen(name));
    // At least one character must follow the opening quote, so an attribute cut off right after it
    // yields no values.
    if (rest.size() <= 2 || rest[0] != '=' || rest[1] != '"')
        return values;
    std::string current;
    for (size_t i = 2; i < rest.size() && rest[i] != '"'; ++i)
    {
        if (rest[i] == ',')
        {
            values.push_back(current);
            current.clear();
        }
        else
            current.push_back(rest[i]);
    }
    // A trailing empty value is dropped but an inner one is kept: "1,2," gives two values, "1,,2"
    // gives three with an empty one in the middle.
    if (!current.empty())
        values.push_back(current);
    return values;
}

// The text up to the next line feed (or the end); the position moves past it.
std::string ReadLine(const std::string& text, size_t& position)
{
    size_t end = text.find('\n', position);
    std::string line = text.substr(position, end == std::string::npos ? std::string::npos : end - position);
    // Without a further line feed the position becomes the text's size, which ends the loop in
    // ApplyPresetText.
    position = end == std::string::npos ? text.size() : end + 1;
    return line;
}
} // namespace

std::string ProceduralMaterialCore::GetPresetText()
{
    SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
    std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
    text += " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n";
    for (const SubstanceInput& input : m_Inputs)
    {
        std::string value;
        // Type 5 has no numeric components to print, so its line is written with an empty value
        // and is skipped again on reading.
        int count = input.internalType == 5 ? 0 : SubstanceComponentCount(input.internalType);
        for (int c = 0; c < count; ++c)
        {
            if (c)
                value += ",";
            // Integer types are truncated before printing, so they read back as whole numbers. A
            // two-component float input holding 0.5 and 1 is written as value="0.500000,1.000000".
            if (IsSubstanceIntegerType(input.internalType))
                value += Format("%d", TruncateSubstanceComponent(input.value.scalar[c]));
            else
                value += Format("%f", double(input.value.scalar[c]));
        }
        text += Format("  <presetinput identifier=\"%s\" uid=\"%d\" type=\"%d\" value=\"%s\"/>\n", input.name.c_str(),
                       int32_t(input.internalIdentifier), input.internalType, value.c_str());
    }
    text += " </sbspreset>\n";
    text += "</sbspresets>\n";
    return text;
}

bool ProceduralMaterialCore::ApplyPresetText(const std::string& text)
{
    size_t position = 0;
    std::string line = ReadLine(text, position);
    // The version must stand on the very first line; otherwise nothing has been changed when false
    // is returned.
    if (line.find("formatversion=\"1.0\"") == std::string::npos)
        return false;
    while (position < text.size() && line.find("/sbspreset") == std::string::npos)
    {
        line = ReadLine(text, position);
        if (line.find("presetinput") == std::string::npos)
            continue;
        std::vector<std::string> identifier = AttributeValues(line, "identifier");
        if (identifier.size() != 1)
            continue;
        int internalType = 0;
        {
            // The lock covers just the lookup and the copy of the type. The input pointer is not
            // used after this scope, and the setter below runs without this lock.
            SubstanceInputMutex::AutoLock lock(SubstanceInputLock());
            SubstanceInput* input = FindInput(identifier[0]);
            if (!input || input->name == "$normalformat" || input->name == "$outputsize")
                continue;
            internalType = input->internalType;
        }
        std::vector<std::string> type = AttributeValues(line, "type");
        // A line applies only if its type equals the type the input has now.
        if (type.size() != 1 || std::strtol(type[0].c_str(), nullptr, 10) != long(internalType) || internalType == 5)
            continue;
        std::vector<std::string> values = AttributeValues(line, "value");
        int count = SubstanceComponentCount(internalType);
        // The number of values must match exactly: a three-component input given "1,2" keeps its
        // current value instead of being half set.
        if (int(values.size()) != count)
            continue;
        float v[4] = {0, 0, 0, 0};
        for (int c = 0; c < count; ++c)
            v[c] = std::strtof(values[size_t(c)].c_str(), nullptr);
        SetProceduralVector(identifier[0], v);
    }
    // One rebuild follows all the queued values. True means the header was accepted, even if every
    // input line was skipped.
    RebuildTextures();
    return true;
}
