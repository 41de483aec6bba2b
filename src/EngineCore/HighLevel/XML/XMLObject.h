// An XML document as scripts, AI variables and the client hold it: whole texts and files in and out.
#pragma once

#include "EngineCore/HighLevel/XML/XMLDoc.h"

#include <atomic>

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

    // Unlike its address, no other document of the process ever has it.
    uint32_t GetSerialNumber() const { return m_serialNumber; }

private:
    static inline std::atomic<uint32_t> s_lastSerialNumber = 0;
    const uint32_t m_serialNumber = ++s_lastSerialNumber;
};

} // namespace Corvane::EngineCore
