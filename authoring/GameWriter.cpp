#include "authoring/GameWriter.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace Corvane::Authoring {

namespace {

constexpr char kVersion = 16;
constexpr char kNumberType = 1;

// In the file's order, each with its default.
constexpr std::pair<uint32_t, uint32_t> kStoredOptions[] = {
    {1, 1},     {4, 0},  {9, 0},  {10, 1}, {11, 2}, {12, 0}, {13, 0}, {16, 4},
    {17, 1024}, {18, 1}, {19, 0}, {20, 0}, {21, 1}, {23, 2}, {24, 0},
};

constexpr uint32_t kTexturesQuality = 1;
constexpr uint32_t kShadowsQuality = 2;
constexpr uint32_t kAnisotropyLevel = 23;
constexpr uint32_t kFirstShadowDetail = 16;

// Buffer count, buffer size, blur and sample count, for the shadow qualities from 1 on.
constexpr uint32_t kShadowPresets[][4] = {
    {3, 1024, 0, 0}, {3, 1024, 1, 0}, {4, 1024, 1, 0}, {4, 1024, 1, 4}, {4, 1024, 1, 8},
};

// The file holds the options that the qualities set, rather than the qualities themselves.
std::map<uint32_t, uint32_t> ResolveOptions(std::map<uint32_t, uint32_t> options)
{
    if (const auto quality = options.find(kTexturesQuality); quality != options.end() && quality->second <= 4)
        options.try_emplace(kAnisotropyLevel, 1u << quality->second);
    if (const auto quality = options.extract(kShadowsQuality)) {
        if (quality.mapped() < 1 || quality.mapped() > std::size(kShadowPresets))
            throw std::runtime_error("a game file cannot switch dynamic shadows off");
        for (uint32_t i = 0; i < 4; ++i)
            options.try_emplace(kFirstShadowDetail + i, kShadowPresets[quality.mapped() - 1][i]);
    }
    for (const auto& [number, value] : options) {
        if (std::ranges::none_of(kStoredOptions, [&](const auto& stored) { return stored.first == number; }))
            throw std::runtime_error("a game file holds no option " + std::to_string(number));
    }
    return options;
}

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

    const std::map<uint32_t, uint32_t> resolved = ResolveOptions(options);
    std::string optionValues;
    for (const auto& [number, usual] : kStoredOptions)
        optionValues += Word(resolved.contains(number) ? resolved.at(number) : usual);

    const std::string info = Word(applicationID) + Sized("") + '\0';
    const std::string noUserModels = Sized("") + Sized("");
    const std::string noResourcesOrFiles = Word(0) + Word(0);
    const std::string noEditionData = Sized(std::string(2, '\0'));
    return Sized("VhX") + kVersion + info + Names(userAIModels) + noUserModels + Names(scenes, Word(0)) +
           noResourcesOrFiles + Sized(environment) + Sized(optionValues) + noEditionData + Sized(Names(nativePlugins));
}

} // namespace Corvane::Authoring
