#include "ScriptFixture.h"

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

class XMLPackage : public ScriptFixture {
protected:
    // With the root element in `root`, and `names(element)` for the names of an element's children.
    std::string Edit(const std::string& code)
    {
        return Run("local root = xml.getRootElement(document) "
                   "local function names(element) "
                   "  local text, child = '', xml.getElementFirstChild(element) "
                   "  while child do "
                   "    text, child = text .. xml.getElementName(child), xml.getElementNextSibling(child) "
                   "  end "
                   "  return text "
                   "end " +
                   code);
    }

    std::string Parse(const std::string& text) { return Evaluate("xml.createFromString(document, '" + text + "')"); }
};

TEST_F(XMLPackage, WalksElementsAndAttributes)
{
    ASSERT_EQ(Parse(R"(<r k="1" k="2"><a>x</a><!-- note --><b/><a>y</a></r>)"), "true");
    EXPECT_EQ(
        Edit("local a = xml.getElementFirstChildWithName(root, 'a') "
             "probe.trace(xml.getElementChildCount(root), xml.getElementChildAt(root, 4), xml.getElementParent(root)) "
             "probe.trace(xml.getElementName(xml.getElementParent(a)), xml.getElementValue(a)) "
             "probe.trace(xml.getElementValue(xml.getElementNextSiblingWithName(a, 'a'))) "
             "probe.trace(xml.getAttributeValue(xml.getElementAttributeWithName(root, 'k'))) "
             "probe.trace(xml.getAttributeValue(xml.getElementAttributeAt(root, 1)))"),
        "4,nil,nil r,x y 1 2");
}

TEST_F(XMLPackage, InsertsBehindEveryIndexButZero)
{
    for (const auto& [index, order] : {std::pair{"0", "SPQR"}, {"1", "PQSR"}, {"2", "PQRS"}, {"9", "PQRS"}}) {
        Parse("<r><P/><Q/><R/></r>");
        EXPECT_EQ(Edit(std::string("xml.insertElementChildAt(root, ") + index + ", 'S') probe.trace(names(root))"),
                  order);
    }
}

TEST_F(XMLPackage, BuildsAndWritesADocument)
{
    Run("xml.empty(document)");
    EXPECT_EQ(Edit("local child = xml.appendElementChild(root, 'a', '<') "
                   "xml.setAttributeValue(xml.appendElementAttribute(child, 'k', 'old'), 'v') "
                   "probe.trace(xml.appendElementChild(child, 'refused'), xml.toString(root))"),
              "nil,\r\n<xml>\r\n\t<a k=\"v\" >&lt;</a>\r\n</xml>");
}

TEST_F(XMLPackage, CopiesAnElementIntoItsOwnChild)
{
    Parse("<r><a/></r>");
    EXPECT_EQ(Edit("local a = xml.getElementFirstChild(root) "
                   "local copy = xml.appendElementChildElement(a, root) "
                   "probe.trace(names(a), names(copy), xml.getElementChildCount(xml.getElementFirstChild(copy)))"),
              "r,a,0");
}

TEST_F(XMLPackage, HandlesIntoWhatWasFreedResolveToNothing)
{
    for (const auto& [removal, after] : {std::pair{"xml.removeElementChildAt(root, 0)", ",,"},
                                         {"xml.removeElementChild(root, a)", ",,"},
                                         {"xml.removeElementChildAt(a, 0)", "a,,"},
                                         {"xml.removeElementAttributeAt(b, 0)", "a,b,"},
                                         {"xml.removeElementAttribute(b, k)", "a,b,"},
                                         {"xml.empty(document)", ",,"},
                                         {"xml.createFromString(document, '<new/>')", ",,"}}) {
        Parse(R"(<r><a><b k="v"/></a></r>)");
        EXPECT_EQ(Edit("local a = xml.getElementFirstChild(root) local b = xml.getElementFirstChild(a) "
                       "local k = xml.getElementAttributeAt(b, 0) "
                       "local function show() "
                       "  probe.trace(xml.getElementName(a), xml.getElementName(b), xml.getAttributeName(k)) "
                       "end show() " +
                       std::string(removal) + " show()"),
                  std::string("a,b,k ") + after)
            << removal;
    }
}

TEST_F(XMLPackage, WalksAndRemovesInEitherDirection)
{
    const std::string walk = "local function walk(name) "
                             "  local text, child = '', xml.getElementFirstChildWithName(root, name) "
                             "  while child do "
                             "    text = text .. xml.getElementValue(child) "
                             "    child = xml.getElementNextSiblingWithName(child, name) "
                             "  end "
                             "  return text "
                             "end ";
    Parse("<r><a>1</a><b>2</b><a>3</a><b>4</b><a>5</a><c>6</c></r>");
    EXPECT_EQ(Edit(walk + "probe.trace(walk('a'), walk('b'), walk('c'), walk('d'))"), "135,24,6,");

    Parse("<r><a/><b/><c/><d/></r>");
    EXPECT_EQ(Edit("local last = xml.getElementChildAt(root, 3) "
                   "for i = xml.getElementChildCount(root) - 1, 0, -1 do "
                   "  xml.removeElementChildAt(root, i) probe.trace(names(root)) "
                   "end "
                   "probe.trace(xml.getElementName(last))"),
              "abc ab a  ");

    Parse("<r><a/><b/><c/><d/></r>");
    EXPECT_EQ(Edit("local children = {} "
                   "for i = 0, 3 do children[i] = xml.getElementChildAt(root, i) end "
                   "for _, i in ipairs({2, 3, 1, 0}) do "
                   "  xml.removeElementChild(root, children[i]) probe.trace(names(root)) "
                   "end "
                   "probe.trace(xml.getElementName(children[0]))"),
              "abd ab a  ");
}

// Stands in for the client's cache, with one file.
class XMLTransfer : public XMLPackage {
public:
    XMLTransfer()
    {
        kernel.SetReceiveFileCallback(Kernel::ReceiveFileHook::Bind<&XMLTransfer::Store>(*this));
        kernel.SetSendFileCallback(Kernel::SendFileHook::Bind<&XMLTransfer::Send>(*this));
        kernel.SetAddFileCallback(Kernel::AddFileHook::Bind<&XMLTransfer::Fetch>(*this));
        kernel.SetFileStatusCallback(Kernel::FileStatusHook::Bind<&XMLTransfer::GetStatus>(*this));
    }

    bool Store(const String& name, const Buffer& bytes)
    {
        fileName = name.CStr();
        content = bytes.GetText();
        return true;
    }
    bool Send(const String&, const String& uri) { return !(request = uri.CStr()).empty(); }
    void Fetch(const String&, const String& uri, const String& header, bool) { request = (uri + '|' + header).CStr(); }
    float GetStatus(const String&) { return status; }

    void Arrive(std::string_view text)
    {
        kernel.GetFileManager()->AddToCache(fileName, Bytes(text.begin(), text.end()));
        status = 1.0f;
    }

    std::string fileName, content, request;
    float status = 0.5f;
};

TEST_F(XMLTransfer, SendsAgainAfterAFailedParse)
{
    EXPECT_EQ(Parse("<a><b></a>"), "false");
    EXPECT_EQ(Edit("probe.trace(xml.getElementName(root))"), "xml");
    EXPECT_EQ(Parse("<good/>"), "true");
    EXPECT_EQ(Parse(""), "false");
    EXPECT_EQ(Evaluate("xml.send(document, 'uri'), xml.getSendStatus(list)"), "true,-1");
    EXPECT_THAT(content, testing::HasSubstr("<good/>"));
    EXPECT_EQ(request, "uri");
}

TEST_F(XMLTransfer, ParsesWhatHasArrived)
{
    EXPECT_EQ(Evaluate("xml.receive(document, 'uri', 'a=1'), xml.getReceiveStatus(document)"), "true,0.5");
    EXPECT_EQ(request, "uri|a=1");

    Arrive("<a><b></a>");
    EXPECT_EQ(Evaluate("xml.getReceiveStatus(document), xml.getRootElement(document)"), "-3,nil");
    EXPECT_TRUE(log.Contains("Parse XML failed : "));

    Arrive("<news/>");
    EXPECT_EQ(Evaluate("xml.getReceiveStatus(document), xml.getElementName(xml.getRootElement(document))"), "1,news");

    // Each look at a complete file parses it again, and frees what was there.
    EXPECT_EQ(Run("local old = xml.getRootElement(document) xml.setElementName(old, 'changed') "
                  "local status = xml.getReceiveStatus(document) "
                  "probe.trace(status, xml.getElementName(old), xml.getElementName(xml.getRootElement(document)))"),
              "1,,news");
}

} // namespace
} // namespace Corvane::Testing
