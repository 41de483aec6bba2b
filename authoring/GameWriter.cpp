#include "authoring/GameWriter.h"

#include <bit>

namespace Corvane::Authoring {

namespace {

constexpr char kVersion = 16;
constexpr char kNumberType = 1;

// In the file's order, each with its default.
constexpr std::pair<uint32_t, uint32_t> kStoredOptions[] = {
    {1, 1},     {4, 0},  {9, 0},  {10, 1}, {11, 2}, {12, 0}, {13, 0}, {16, 4},
    {17, 1024}, {18, 1}, {19, 0}, {20, 0}, {21, 1}, {23, 2}, {24, 0},
};

std::string Word(size_t value)
{
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// Both a string and a section.
std::string Sized(const std::string& bytes)
{
    return Word(bytes.size()) + bytes;
}

std::string Names(const std::vector<std::string>& names, const std::string& afterEach = "")
{
    std::string list = Word(names.size());
    for (const std::string& name : names)
        list += Sized(name) + afterEach;
    return list;
}

} // namespace

std::string GameWriter::Build() const
{
    std::string environment = Word(numberVariables.size());
    for (const auto& [variable, value] : numberVariables)
        environment += Sized(variable) + kNumberType + Word(std::bit_cast<uint32_t>(value));

    std::string optionValues;
    for (const auto& [number, usual] : kStoredOptions)
        optionValues += Word(options.contains(number) ? options.at(number) : usual);

    const std::string info = Word(applicationID) + Sized("") + '\0';
    const std::string noUserModels = Sized("") + Sized("");
    const std::string noResourcesOrFiles = Word(0) + Word(0);
    const std::string noEditionData = Sized(std::string(2, '\0'));
    return Sized("VhX") + kVersion + info + Names(userAIModels) + noUserModels + Names(scenes, Word(0)) +
           noResourcesOrFiles + Sized(environment) + Sized(optionValues) + noEditionData + Sized(Names(nativePlugins));
}

} // namespace Corvane::Authoring
