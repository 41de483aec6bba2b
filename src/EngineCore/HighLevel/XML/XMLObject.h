// An XML document as scripts, AI variables and the client hold it: whole texts and files in and out.
#pragma once

#include "EngineCore/HighLevel/XML/XMLDoc.h"

namespace Corvane::EngineCore {

class Buffer;

class XMLObject : public XMLDoc {
public:
    XMLDoc& GetDocument() { return *this; }
    const XMLDoc& GetDocument() const { return *this; }
    bool IsEmpty() const { return GetChildCount() == 0; }

    // Success resets the error. A text that does not parse leaves the document empty; no text at all leaves it alone.
    bool CreateFromString(const char* text);
    bool CreateFromFile(const char* path);
    // The content alone, not the settings. Success resets the error.
    bool CopyFrom(const XMLObject& original);

    // Both refuse while the document has an error. The buffer is appended to, without a terminator.
    bool ToString(String& text) const;
    bool ToBuffer(Buffer& buffer) const;
};

} // namespace Corvane::EngineCore
