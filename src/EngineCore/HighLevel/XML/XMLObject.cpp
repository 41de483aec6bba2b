#include "EngineCore/HighLevel/XML/XMLObject.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

bool XMLObject::CreateFromString(const char* text)
{
    if (!text || !*text)
        return false;
    Empty();
    SetProgressTotal(static_cast<uint32_t>(std::strlen(text)));
    if (!Load(text)) {
        Empty();
        return false;
    }
    ResetError();
    return true;
}

bool XMLObject::CreateFromFile(const char* path)
{
    if (!path)
        return false;
    Empty();
    File file;
    if (!file.OpenForLoad(path, File::kWholeText) || file.GetBuffer().IsEmpty())
        return false;
    SetProgressTotal(file.GetBuffer().GetSize());
    return CreateFromString(String(file.GetBuffer().GetText()).CStr());
}

bool XMLObject::CopyFrom(const XMLObject& original)
{
    if (&original == this)
        return true;
    if (!CopyBranch(original))
        return false;
    ResetError();
    return true;
}

bool XMLObject::ToString(String& text) const
{
    if (HasError())
        return false;
    text = WriteToString();
    return true;
}

bool XMLObject::ToBuffer(Buffer& buffer) const
{
    String text;
    return ToString(text) && buffer.AddData(text.View());
}

} // namespace Corvane::EngineCore
