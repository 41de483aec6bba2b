// XML text, parsed and written out again.
#include "EngineCore/HighLevel/XML/XMLDoc.h"
#include "fuzz/FuzzSupport.h"

#include <string>

using namespace Corvane::EngineCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    XMLDoc document;
    if (document.Load(text.c_str()))
        (void)document.WriteToString();
    return 0;
}
