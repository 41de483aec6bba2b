// Times what a document of many siblings costs to read, to build one child after the other, and to copy, for several
// counts side by side: each should cost in proportion to its count. Each figure is the best of a few rounds.
//   corvane-bench-xml [COUNT...]     100,000, 200,000, 400,000 and 800,000 when none is given

#include "EngineCore/HighLevel/XML/XMLObject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Corvane::EngineCore;

namespace {

constexpr int kRounds = 3;

double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class Work>
double Best(Work work)
{
    double best = HUGE_VAL;
    for (int round = 0; round < kRounds; ++round) {
        const double start = NowSeconds();
        work();
        best = std::min(best, NowSeconds() - start);
    }
    return best;
}

void Require(bool condition, const char* failure)
{
    if (!condition) {
        std::fprintf(stderr, "corvane-bench-xml: %s\n", failure);
        std::exit(EXIT_FAILURE);
    }
}

struct Figures {
    double parse, append, copy;
};

Figures Measure(uint32_t count)
{
    std::string text = "<list>";
    for (uint32_t i = 0; i < count; ++i)
        text += "<item n=\"" + std::to_string(i) + "\"/>";
    text += "</list>";

    Figures figures{};
    XMLObject read;
    figures.parse = Best([&] { Require(read.CreateFromString(text.c_str()), "the text does not parse"); });
    Require(read.GetRootElement()->GetChildCount() == count, "the text lost siblings");

    figures.append = Best([&] {
        XMLObject built;
        XMLNode* list = built.AppendChild("list");
        for (uint32_t i = 0; i < count; ++i)
            Require(list->AppendChild("item") != nullptr, "no memory for a child");
    });

    figures.copy = Best([&] {
        XMLObject copy;
        Require(copy.CopyFrom(read), "no memory for the copy");
    });
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<uint32_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)));
    if (counts.empty())
        counts = {100000, 200000, 400000, 800000};

    std::printf("%-12s %12s %12s %12s %18s\n", "siblings", "read (s)", "append (s)", "copy (s)", "read / first read");
    double firstParse = 0;
    for (const uint32_t count : counts) {
        const Figures figures = Measure(count);
        if (firstParse == 0)
            firstParse = figures.parse;
        std::printf("%-12u %12.3f %12.3f %12.3f %18.2f\n", count, figures.parse, figures.append, figures.copy,
                    figures.parse / firstParse);
    }
    return EXIT_SUCCESS;
}
