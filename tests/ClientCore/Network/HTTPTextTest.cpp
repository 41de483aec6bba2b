// The bytes of requests, what is read from responses, and the address and cookie rules.
#include "ClientCore/Messaging/MessageBuilder_HTTP.h"
#include "ClientCore/Messaging/MessageParser_HTTP.h"
#include "ClientCore/Network/NetworkInfos.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/AI/AIVariable.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"

#include <gtest/gtest.h>

namespace Corvane::Testing {

using namespace ClientCore;
namespace Builder = MessageBuilder_HTTP;
namespace Parser = MessageParser_HTTP;

namespace {

Buffer Bytes(std::string_view text)
{
    Buffer buffer;
    buffer.AddData(text);
    return buffer;
}

std::string GetRequest(std::string_view url, std::string_view host, std::string_view cookies, std::string_view referer)
{
    String header;
    Buffer output;
    if (!Builder::BuildGetHeaders(url, cookies, referer, false, header) ||
        !Builder::BuildGetRequest(url, host, header, output))
        return "refused";
    return std::string(output.GetText());
}

std::string PostRequest(std::string_view body, std::string_view cookies = {}, std::string_view referer = "localhost")
{
    String header;
    Buffer sent;
    Buffer output;
    if (!Builder::BuildPostHeaders("http://h/p", cookies, referer, Bytes(body), false, header, sent) ||
        !Builder::BuildPostRequest("http://h/p", "h", header, sent, output))
        return "refused";
    return std::string(output.GetText());
}

} // namespace

TEST(HTTPTextTest, GetRequestsHaveTheirPathHostAndOptionalLines)
{
    const struct {
        const char* url;
        const char* host;
        const char* cookies;
        const char* referer;
        const char* expected;
    } cases[] = {
        {"http://example.org/", "example.org", "", "localhost",
         "GET / HTTP/1.0\r\nHost: example.org\r\nUser-Agent: Quill3D WebPlayer\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\nReferer: localhost\r\n\r\n"},
        {"http://example.org:8080/a/b.xml?x=1&y=2", "example.org", "sid=7; ", "",
         "GET /a/b.xml?x=1&y=2 HTTP/1.0\r\nHost: example.org\r\nUser-Agent: Quill3D WebPlayer\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\nCookie: sid=7; \r\n\r\n"},
        // A blank would end the path: it is encoded.
        {"http://h/a b", "h", "", "",
         "GET /a%20b HTTP/1.0\r\nHost: h\r\nUser-Agent: Quill3D WebPlayer\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n\r\n"},
        // Line ends in the path, a cookie or the referer would add lines of their own.
        {"http://h/a\r\nX-Evil: 1", "h", "", "", "refused"},
        {"http://h/", "h", "a=1\r\nX-Evil: 1", "", "refused"},
        {"http://h/", "h", "", "x\ny", "refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRequest(c.url, c.host, c.cookies, c.referer), c.expected) << c.url;
}

TEST(HTTPTextTest, PostBodiesCarryTheirTypeLengthAndEmbeddedHeaders)
{
    EXPECT_EQ(PostRequest("a=1&b=2", "sid=7; "),
              "POST /p HTTP/1.0\r\nHost: h\r\nUser-Agent: Quill3D WebPlayer\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\nReferer: localhost\r\n"
              "Content-Length: 7\r\nCookie: sid=7; \r\n\r\na=1&b=2");
    // Header lines at the start of the body join the request's; their Referer replaces the usual one.
    EXPECT_EQ(PostRequest("SOAPAction: go\nReferer: there\n\nabc"),
              "POST /p HTTP/1.0\r\nHost: h\r\nUser-Agent: Quill3D WebPlayer\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n"
              "SOAPAction: go\nReferer: there\nContent-Length: 3\r\n\r\nabc");
    // A line without a colon means that there are none.
    EXPECT_EQ(PostRequest("no header\n\nabc", {}, {}),
              "POST /p HTTP/1.0\r\nHost: h\r\nUser-Agent: Quill3D WebPlayer\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n"
              "Content-Length: 14\r\n\r\nno header\n\nabc");
    EXPECT_NE(PostRequest("<soap:Envelope/>").find("Content-Type: text/xml; charset=utf-8\r\n"), std::string::npos);
}

TEST(HTTPTextTest, UploadsCountTheWholeMultipartBody)
{
    String header;
    Buffer body;
    ASSERT_TRUE(
        Builder::BuildFilePostHeaders("http://h/up", {}, {}, Bytes("\x01\x02"), "a\"b.png", false, header, body));
    const std::string_view expectedBody = "--QuillFile\r\n"
                                          "Content-Disposition: form-data; name=\"QMFile\"; filename=\"a%22b.png\"\r\n"
                                          "Content-Type: application/octet-stream\r\n"
                                          "Content-Transfer-Encoding: binary\r\n\r\n"
                                          "\x01\x02\r\n--QuillFile--\r\n";
    EXPECT_EQ(body.GetText(), expectedBody);
    EXPECT_EQ(header.View(), "Content-Type: multipart/form-data; boundary=QuillFile\r\nConnection: close\r\n"
                             "Content-Length: " +
                                 std::to_string(expectedBody.size()) + "\r\n");
    EXPECT_FALSE(Builder::BuildFilePostHeaders("http://h/up", {}, {}, Bytes("x"), "a\r\nb", false, header, body));
    // Line feeds alone, in the header and in the body.
    ASSERT_TRUE(Builder::BuildFilePostHeaders("http://h/up", {}, {}, Bytes("x"), "f", true, header, body));
    EXPECT_EQ(std::string(body.GetText()).find('\r'), std::string::npos);
    EXPECT_EQ(header.View().find('\r'), std::string_view::npos);
}

TEST(HTTPTextTest, TheHeaderEndsAtTheFirstBlankLine)
{
    const struct {
        const char* received;
        const char* header; // null: not yet complete
        const char* body;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nA: 1\r\n\r\nbody", "HTTP/1.0 200 OK\r\nA: 1\r\n\r\n", "body"},
        {"HTTP/1.0 200 OK\nA: 1\n\nbody", "HTTP/1.0 200 OK\nA: 1\n\n", "body"},
        // A blank line in the body does not move the end.
        {"HTTP/1.0 200 OK\nA: 1\n\nx\r\n\r\ny", "HTTP/1.0 200 OK\nA: 1\n\n", "x\r\n\r\ny"},
        {"HTTP/1.0 200 OK\r\nA: 1\r\n", nullptr, ""},
    };
    for (const auto& c : cases) {
        Buffer received = Bytes(c.received);
        String header;
        Buffer body;
        EXPECT_EQ(Parser::SplitHeader(received, header, body), c.header != nullptr) << c.received;
        if (c.header) {
            EXPECT_EQ(header.View(), c.header);
            EXPECT_EQ(body.GetText(), c.body);
        } else {
            EXPECT_EQ(received.GetText(), c.received);
        }
    }
}

TEST(HTTPTextTest, TheSearchForTheEndGoesOnWhereItStopped)
{
    Buffer received = Bytes("HTTP/1.0 200 OK\r\nA: 1\r\n\r");
    String header;
    Buffer body;
    EXPECT_FALSE(Parser::SplitHeader(received, header, body));
    const uint32_t searched = received.GetSize();
    received.AddData("\nbody");
    EXPECT_TRUE(Parser::SplitHeader(received, header, body, searched));
    EXPECT_EQ(header.View(), "HTTP/1.0 200 OK\r\nA: 1\r\n\r\n");
    EXPECT_EQ(body.GetText(), "body");
}

TEST(HTTPTextTest, StatusFieldsAndCookiesAreReadFromTheirOwnLines)
{
    const std::string_view header = "HTTP/1.1 206 Partial Content\r\n"
                                    "X-Note: 404 Not Found; 200 OK\r\n"
                                    "content-length: 3000\r\n"
                                    "X-Content-Length: 9\r\n"
                                    "Set-Cookie: id=1; Path=/\r\n"
                                    "set-cookie: \"sid=2\"\r\n"
                                    "Location: /next;x\r\n\r\n";
    EXPECT_EQ(Parser::ParseStatusCode(header), 206u);
    EXPECT_TRUE(Parser::IsStatusAccepted(header));
    EXPECT_FALSE(Parser::IsRedirect(header));
    EXPECT_EQ(Parser::ParseContentLength(header), 3000u);
    String cookies = "old=0; ";
    EXPECT_TRUE(Parser::ParseCookies(header, cookies));
    EXPECT_EQ(cookies.View(), "old=0; id=1; sid=2; ");
    EXPECT_EQ(Parser::GetFieldValue(header, "location")->View(), "/next");

    // A reason phrase elsewhere in the header says nothing of the status.
    for (const char* status : {"HTTP/1.0 404 OK\r\n\r\n", "HTTP/1.0 201 Created\r\nX: 200 OK\r\n\r\n",
                               "HTTP/1.0 500 Internal Server Error\r\n\r\n", "200 OK\r\n\r\n"})
        EXPECT_FALSE(Parser::IsStatusAccepted(status)) << status;
    EXPECT_TRUE(Parser::IsRedirect("HTTP/1.0 307 Moved\r\n\r\n"));
    EXPECT_FALSE(Parser::ParseContentLength("HTTP/1.0 200 OK\r\nContent-Length: 12x\r\n\r\n"));
    // A length beyond 32 bits is still a length, and one beyond 64 bits the largest.
    EXPECT_EQ(Parser::ParseContentLength("HTTP/1.0 200 OK\r\nContent-Length: 099999999999\r\n\r\n"), 99999999999u);
    EXPECT_EQ(Parser::ParseContentLength("HTTP/1.0 200 OK\r\nContent-Length: 123456789012345678901\r\n\r\n"),
              UINT64_MAX);
}

TEST(HTTPTextTest, AddressesSplitAndResolve)
{
    String host;
    int32_t port = 0;
    bool tls = false;
    EXPECT_TRUE(NetworkManager::SplitURL("https://secure.example", host, port, tls));
    EXPECT_EQ(host.View(), "secure.example");
    EXPECT_EQ(port, 443);
    EXPECT_TRUE(tls);
    EXPECT_FALSE(NetworkManager::SplitURL("HTTP://h:8080/a", host, port, tls));
    EXPECT_EQ(host.View(), "h");
    EXPECT_EQ(port, 8080);
    EXPECT_FALSE(tls);

    NetworkManager::SplitHostPort("server", host, port);
    EXPECT_EQ(port, 5354);
    NetworkManager::SplitHostPort("server:7000", host, port);
    EXPECT_EQ(host.View(), "server");
    EXPECT_EQ(port, 7000);

    const struct {
        const char* base;
        const char* location;
        const char* expected;
    } redirects[] = {
        {"http://h:81/a/b?q=1", "c", "http://h:81/a/c"},
        {"http://h:81/a/b", "/c", "http://h:81/c"},
        {"https://h/a/", "//other/x", "https://other/x"},
        {"http://h/a", "https://other/x", "https://other/x"},
        {"http://h", "c", "http://h/c"},
    };
    for (const auto& r : redirects)
        EXPECT_EQ(ResolveURL(r.base, r.location).View(), r.expected) << r.location;
}

TEST(HTTPTextTest, TheSourcePageMakesAddressesAbsolute)
{
    NetworkManager network;
    network.Init(nullptr, nullptr);
    EXPECT_EQ(network.BuildAbsoluteURL("data/x.xml").View(), "data/x.xml");
    network.SetSourcePage("https://secure.example/a/"); // only a plain page counts
    network.SetSourcePage("http://example.org/games/main.qmk");
    network.SetSourcePage("http://other.org/");
    EXPECT_EQ(network.GetSourcePage().View(), "http://example.org/games/");
    EXPECT_EQ(network.BuildAbsoluteURL("data/x.xml").View(), "http://example.org/games/data/x.xml");
    EXPECT_EQ(network.BuildAbsoluteURL("/x.xml").View(), "http://example.org/x.xml");
    EXPECT_EQ(network.BuildAbsoluteURL("http://a.b/c").View(), "http://a.b/c");
    EXPECT_EQ(network.BuildAbsoluteURL("/x", "http://base.org/f/").View(), "http://base.org/x");
}

TEST(HTTPTextTest, AddressesToOpenGoToTheHostAsTheyAre)
{
    NetworkManager network;
    network.Init(nullptr, nullptr);
    std::vector<std::string> opened;
    network.SetOpenURLCallback({[](const char* url, const char* target, void* user) {
                                    static_cast<std::vector<std::string>*>(user)->push_back(std::string(url) + "|" +
                                                                                            target);
                                },
                                &opened});
    network.OnOpenURL("file:///tmp/a b;rm -rf x", "");
    network.OnOpenURL("http://example.org/", "_blank");
    network.OnOpenURL("", "_self");
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///tmp/a b;rm -rf x|_self", "http://example.org/|_blank"}));
}

TEST(HTTPTextTest, CookiesReplaceTheirOwnNameAndStayWithinTheirDomain)
{
    String session = "sid=1; id=2; theme=dark; ";
    MergeCookies(session, "id=3; lang=fr; ");
    EXPECT_EQ(session.View(), "sid=1; theme=dark; id=3; lang=fr; ");

    for (const auto& [host, parent] : {std::pair("www.example.org", ".example.org"), std::pair("a.com", ""),
                                       std::pair("127.0.0.1", ""), std::pair("localhost", "")})
        EXPECT_EQ(GetParentDomain(host).value_or(""), parent) << host;

    NetworkInfos infos;
    infos.RegisterServerURL("www.example.org", "sid=9; ");
    infos.RegisterServerURL("a.com", "x=1; ");
    EXPECT_EQ(infos.RegisterServerURL("api.example.org", {})->session.View(), "sid=9; ");
    EXPECT_EQ(infos.RegisterServerURL("b.com", {})->session.View(), "");
    EXPECT_EQ(infos.RegisterServerURL("127.0.0.2", {})->session.View(), "");
}

TEST(HTTPTextTest, VariablesAreWrittenAsXMLWithTheirTextsEscaped)
{
    AIVariable number;
    number.SetNumberValue(3);
    AIVariable text;
    text.SetStringValue("<a & 'b'>\\");
    AIVariable boolean;
    boolean.SetBooleanValue(false);
    AIVariable table;
    table.SetTableValue({});
    table.GetTableValue()->Add(number);
    table.GetTableValue()->Add(boolean);

    const struct {
        const AIVariable& value;
        const char* name;
        const char* expected;
    } cases[] = {
        {number, "score", R"(<V t="1" n="score" >3.000000</V>)"},
        // A final backslash would keep the closing tag from ending the text.
        {text, "a\"b", R"(<V t="2" n="a&quot;b" >&lt;a &amp; &apos;b&apos;&gt;</V>)"},
        {boolean, "", R"(<V t="3" >false</V>)"},
        {table, "list", R"(<V t="4" n="list" ><V t="1" >3.000000</V><V t="3" >false</V></V>)"},
        {AIVariable(), "none", R"(<V t="0" n="none" ></V>)"},
    };
    for (const auto& c : cases) {
        Buffer output;
        Builder::WriteVariable(c.value, c.name, output);
        EXPECT_EQ(output.GetText(), c.expected);
    }
}

} // namespace Corvane::Testing
