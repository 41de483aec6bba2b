#include "ClientCore/Messaging/MessageBuilder_HTTP.h"

#include "EngineCore/HighLevel/AI/AIVariable.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/XML/XMLSettings.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <algorithm>

namespace Corvane::ClientCore::MessageBuilder_HTTP {

namespace {

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
constexpr std::string_view kXMLType = "text/xml; charset=utf-8";
constexpr uint32_t kBytesPerVariable = 100;

// A text bound for one header line must not end it, nor start another.
bool IsLineSafe(std::string_view text)
{
    return std::ranges::none_of(text, [](char c) { return static_cast<uint8_t>(c) < 0x20 || c == 0x7F; });
}

class Lines {
public:
    Lines(String& header, bool lineFeedOnly) : m_header(header), m_end(lineFeedOnly ? "\n" : "\r\n") {}
    Lines& operator<<(std::string_view text)
    {
        m_text += text;
        return *this;
    }
    Lines& End()
    {
        m_text += m_end;
        return *this;
    }
    ~Lines() { m_header = String(m_text); }
    std::string_view GetLineEnd() const { return m_end; }

private:
    String& m_header;
    std::string_view m_end;
    std::string m_text;
};

void AddRefererLine(Lines& lines, std::string_view referer, bool withReferer)
{
    if (withReferer && !referer.empty())
        (lines << "Referer: " << referer).End();
}

void AddCookieLine(Lines& lines, std::string_view cookies)
{
    if (!cookies.empty())
        (lines << "Cookie: " << cookies).End();
}

// The block before the first blank line, when every line of it is a header line.
std::optional<std::string_view> FindEmbeddedHeaders(std::string_view body)
{
    const size_t blank = body.find("\n\n");
    if (blank == std::string_view::npos)
        return std::nullopt;
    const std::string_view block = body.substr(0, blank + 1);
    for (size_t start = 0; start < block.size();) {
        const size_t end = block.find('\n', start);
        if (block.substr(start, end - start).find(':') == std::string_view::npos)
            return std::nullopt;
        start = end + 1;
    }
    return block;
}

bool BuildRequest(std::string_view method, std::string_view url, std::string_view host, std::string_view header,
                  Buffer& output)
{
    const uint32_t pathStart = FindPath(url);
    std::string path;
    for (const char c : url.substr(pathStart == String::kNotFound ? 0 : pathStart))
        path += c == ' ' ? std::string_view("%20") : std::string_view(&c, 1);
    if (!IsLineSafe(path) || !IsLineSafe(host))
        return false;
    std::string text;
    text.reserve(path.size() + host.size() + header.size() + 64);
    text.append(method).append(" ").append(path).append(" HTTP/1.0\r\n");
    text.append("Host: ").append(host).append("\r\n");
    text.append("User-Agent: ").append(kUserAgent).append("\r\n");
    text.append(header).append("\r\n");
    return output.AddData(text);
}

// XML

std::string Escape(std::string_view text)
{
    if (text.ends_with('\\')) {
        Log::WarningF(LogCategory::Loading, "Dropped the final backslash of '%.*s' in an XML text",
                      static_cast<int>(text.size()), text.data());
        text.remove_suffix(1);
    }
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto entity = std::ranges::find(kDefaultXMLEntities, c, &XMLEntity::character);
        if (entity != std::end(kDefaultXMLEntities))
            escaped += entity->reference;
        else
            escaped += c;
    }
    return escaped;
}

void AppendVariable(const AIVariable& value, std::string_view name, std::string& text)
{
    text += String::Format("<V t=\"%i\" ", static_cast<int>(value.GetType())).View();
    if (!name.empty())
        text.append("n=\"").append(Escape(name)).append("\" ");
    text += '>';
    switch (value.GetType()) {
    case AIVariable::Type::Number: text += String::Format("%f", double(value.GetNumberValue())).View(); break;
    case AIVariable::Type::String: text += Escape(value.GetStringValue()); break;
    case AIVariable::Type::Boolean: text += value.GetBooleanValue() ? "true" : "false"; break;
    case AIVariable::Type::Table:
        if (const AITable* table = value.GetTableValue()) {
            for (const AIVariable& item : *table)
                AppendVariable(item, {}, text);
        }
        break;
    default: break;
    }
    text += "</V>";
}

bool Matches(const String& name, std::string_view filter)
{
    return filter.find('*') != std::string_view::npos ? name.MatchesWildcard(filter) : name == filter;
}

bool WriteMatching(GamePlayer* player, std::string_view environmentName, std::string_view* filter, Buffer* output)
{
    if (!player || !output)
        return false;
    const AIHashTable& variables = player->GetEnvironment().variables;
    std::string text;
    text.reserve(size_t(variables.GetCount()) * kBytesPerVariable + 64);
    text += String::Format("<VE i=\"%i\" n=\"", static_cast<int>(player->GetUserID())).View();
    text.append(Escape(environmentName)).append("\">");
    for (uint32_t index = 0; index < variables.GetCount(); ++index) {
        if (!filter || Matches(variables.GetKeyAt(index), *filter))
            AppendVariable(variables.GetAt(index), variables.GetKeyAt(index), text);
    }
    text += "</VE>";
    return output->AddData(text);
}

} // namespace

uint32_t FindPath(std::string_view url)
{
    const size_t slash = url.size() > 8 ? url.find('/', 8) : std::string_view::npos;
    return slash == std::string_view::npos ? String::kNotFound : static_cast<uint32_t>(slash);
}

bool BuildGetHeaders(std::string_view, std::string_view cookies, std::string_view referer, bool lineFeedOnly,
                     String& header)
{
    if (!IsLineSafe(cookies) || !IsLineSafe(referer))
        return false;
    Lines lines(header, lineFeedOnly);
    (lines << "Content-Type: " << kFormType).End() << "Connection: close";
    lines.End();
    AddCookieLine(lines, cookies);
    AddRefererLine(lines, referer, true);
    return true;
}

bool BuildPostHeaders(std::string_view, std::string_view cookies, std::string_view referer, const Buffer& body,
                      bool lineFeedOnly, String& header, Buffer& bodyOut)
{
    if (!IsLineSafe(cookies) || !IsLineSafe(referer))
        return false;
    const std::string_view text = body.GetText();
    const std::optional<std::string_view> block = FindEmbeddedHeaders(text);
    const std::string_view proper = block ? text.substr(block->size() + 1) : text;
    {
        Lines lines(header, lineFeedOnly);
        lines << "Content-Type: " << (text.find("<soap") != std::string_view::npos ? kXMLType : kFormType);
        (lines.End() << "Connection: close").End();
        AddRefererLine(lines, referer, !block || block->find("Referer:") == std::string_view::npos);
        if (block)
            lines << *block;
        (lines << "Content-Length: " << String::Format("%u", static_cast<unsigned>(proper.size())).View()).End();
        AddCookieLine(lines, cookies);
    }
    Buffer copy;
    if (!copy.AddData(proper))
        return false;
    bodyOut = std::move(copy);
    return true;
}

bool BuildFilePostHeaders(std::string_view, std::string_view cookies, std::string_view referer, const Buffer& file,
                          std::string_view fileName, bool lineFeedOnly, String& header, Buffer& bodyOut)
{
    if (!IsLineSafe(cookies) || !IsLineSafe(referer) || !IsLineSafe(fileName))
        return false;
    const std::string_view end = lineFeedOnly ? "\n" : "\r\n";
    std::string quotedName;
    for (const char c : fileName)
        quotedName += c == '"' ? std::string_view("%22") : std::string_view(&c, 1);

    std::string head;
    head.append("--").append(kBoundary).append(end);
    head.append("Content-Disposition: form-data; name=\"QMFile\"; filename=\"").append(quotedName).append("\"");
    head.append(end).append("Content-Type: application/octet-stream").append(end);
    head.append("Content-Transfer-Encoding: binary").append(end).append(end);
    std::string tail;
    tail.append(end).append("--").append(kBoundary).append("--").append(end);

    Buffer body;
    if (!body.Reserve(uint32_t(head.size() + file.GetSize() + tail.size())) || !body.AddData(head) ||
        !body.AddData(file.GetBytes()) || !body.AddData(tail))
        return false;
    {
        Lines lines(header, lineFeedOnly);
        (lines << "Content-Type: multipart/form-data; boundary=" << kBoundary).End() << "Connection: close";
        lines.End();
        AddRefererLine(lines, referer, true);
        (lines << "Content-Length: " << String::Format("%u", body.GetSize()).View()).End();
        AddCookieLine(lines, cookies);
    }
    bodyOut = std::move(body);
    return true;
}

bool BuildGetRequest(std::string_view url, std::string_view host, std::string_view header, Buffer& output)
{
    return BuildRequest("GET", url, host, header, output);
}

bool BuildPostRequest(std::string_view url, std::string_view host, std::string_view header, const Buffer& body,
                      Buffer& output)
{
    return BuildRequest("POST", url, host, header, output) && output.AddData(body.GetBytes());
}

void WriteVariable(const AIVariable& value, std::string_view name, Buffer& output)
{
    std::string text;
    AppendVariable(value, name, text);
    output.Reserve(output.GetSize() + kBytesPerVariable);
    output.AddData(text);
}

bool WriteEnvironment(GamePlayer* player, std::string_view environmentName, Buffer* output)
{
    return WriteMatching(player, environmentName, nullptr, output);
}

bool WriteEnvironmentFiltered(GamePlayer* player, std::string_view environmentName, std::string_view filter,
                              Buffer* output)
{
    return WriteMatching(player, environmentName, &filter, output);
}

} // namespace Corvane::ClientCore::MessageBuilder_HTTP
