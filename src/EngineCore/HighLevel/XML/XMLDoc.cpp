#include "EngineCore/HighLevel/XML/XMLDoc.h"

#include "EngineCore/HighLevel/XML/XMLParser.h"

namespace Corvane::EngineCore {

const char* XMLDoc::Load(const char* text, ParseInfo* info)
{
    XMLParser parser(text, this, info ? *info : m_parseInfo);
    if (!parser.ReadDocument())
        return nullptr;
    SetProgressCurrent(GetProgressTotal());
    return parser.GetRest();
}

XMLNode* XMLDoc::GetRootElement() const
{
    for (const Owned<XMLNode>& child : GetChildren()) {
        if (child->GetKind() == Kind::Element)
            return child.get();
    }
    return nullptr;
}

} // namespace Corvane::EngineCore
