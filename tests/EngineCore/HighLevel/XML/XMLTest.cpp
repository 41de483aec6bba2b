#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace Corvane::EngineCore {
namespace {

constexpr const char* kSample = "<?xml version='1.0'?>\n<!DOCTYPE game>\n<game id=\"&lt;7&gt;\" empty=''>\n"
                                "  <!-- a <comment> -->\n  <name>R&amp;D</name>\n  <raw><![CDATA[a<&b]]></raw>\n"
                                "  <mixed>text<br/></mixed>\n</game>";

// The tree in a notation that owes nothing to the writer: name@attribute=value'text'(children).
std::string Outline(const XMLNode& node)
{
    std::string text(node.GetName());
    for (const auto& attribute : node.GetAttributes())
        text.append("@").append(attribute->name.View()).append("=").append(attribute->value.View());
    if (!node.GetValue().IsEmpty())
        text.append("'").append(node.GetValue().View()).append("'");
    for (const auto& child : node.GetChildren()) {
        EXPECT_EQ(child->GetParent(), &node);
        text += (child.get() == node.GetFirstChild() ? "(" : " ") + Outline(*child);
    }
    return node.GetChildCount() > 0 ? text + ")" : text;
}

std::string Parse(const char* text, const ParseInfo& settings = {})
{
    XMLObject xml;
    xml.GetParseInfo() = settings;
    return xml.CreateFromString(text) ? Outline(xml) : xml.GetError().message;
}

std::string Nested(int depth)
{
    std::string opening, closing;
    for (int i = 0; i < depth; ++i) {
        opening += "<a>";
        closing += "</a>";
    }
    return opening + "<!--x-->" + closing;
}

TEST(XMLParser, BuildsTheTreeOfForgivableTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {kSample, "(xml@version=1.0 #DOCTYPE' game' game@id=<7>@empty=(#COMMENT' a <comment> ' name'R&D' "
                  "raw(#CDATA'a<&b') mixed'text'(br)))"},
        {"<a b = 1 c d='\"' b=\"2\"/>", "(a@b=1@c=@d=\"@b=2)"},
        {"<a>  </a>", "(a)"},
        {"<a>\t x \n</a>", "(a' x ')"},
        {"<a>&amp;lt;&#65;&apos;&quot;</a>", "(a'&lt;&#65;'\"')"},
        {"<a b='\\''>1\\<2</a>", "(a@b=\\''1\\<2')"},
        {"<a><b/>first<c/>second</a>", "(a'first'(b c))"},
        {"<a><b></b ><c></ c\n></a>", "(a(b c))"},
        {"<a><?go now?>text</a>", "(go@now= a'text')"},
        {"\xEF\xBB\xBF<!doctype x><a/> <!--end--> <b/>", "(#DOCTYPE' x' a #COMMENT'end')"},
    };
    for (const auto& [text, outline] : cases)
        EXPECT_EQ(Parse(text), outline) << text;
}

TEST(XMLParser, FollowsItsSettings)
{
    ParseInfo settings;
    settings.trimValues = true;
    settings.translateReferences = false;
    settings.forceParse = true;
    EXPECT_EQ(Parse("<a b=' 1 '> &lt; <c/></x><d/></a>", settings), "(a@b=1'&lt;'(c d))");
    EXPECT_EQ(Parse("<a><b/></c>", settings), "(a(b))");
}

TEST(XMLParser, NamesTheFaultAndLeavesNothingBehind)
{
    const struct {
        std::string text;
        uint32_t code;
        const char* message;
    } cases[] = {
        {"<a/ >", 2, "Element must be closed."},
        {"<a>text", 2, " not closed "},
        {"<a></a", 2, "not closed "},
        {"<a><b/>text", 2, "it must be closed "},
        {"<a/><!--", 2, " not closed "},
        {"<a><b/></c>", 3, "not wel-formed."},
        {"<a b/>", 4, "attribute has error "},
        {"<?xml?></a>", 5, "no root element"},
        {Nested(1001), 6, "elements nested too deeply"},
        {Nested(100'000), 6, "elements nested too deeply"},
    };
    for (const auto& [text, code, message] : cases) {
        XMLObject xml;
        EXPECT_FALSE(xml.CreateFromString(text.c_str()));
        EXPECT_EQ(uint32_t(xml.GetError().code), code) << message;
        EXPECT_STREQ(xml.GetError().message, message);
        EXPECT_TRUE(xml.IsEmpty());
    }
}

TEST(XMLParser, RefusesEveryCutOfADocumentWithoutLeaking)
{
    ASSERT_FALSE(Parse(kSample).empty()); // also brings up the string pools, which stay
    const size_t memoryBefore = Memory::GetUsedMemory();
    for (size_t length = 1; length < std::strlen(kSample); ++length) {
        XMLObject xml;
        EXPECT_FALSE(xml.CreateFromString(std::string(kSample, length).c_str())) << length;
        EXPECT_TRUE(xml.HasError()) << length;
    }
    EXPECT_EQ(Memory::GetUsedMemory(), memoryBefore);
}

TEST(XMLParser, InstructionsWithoutAnEndAreElementsAndCostNoMoreThanOthers)
{
    EXPECT_EQ(Parse("<?a?><b><?c/></b>"), "(a b(?c))");

    const auto timeToParse = [](std::string_view child) {
        std::string text = "<a>";
        for (int i = 0; i < 40'000; ++i)
            text += child;
        XMLObject xml;
        const std::clock_t start = std::clock();
        EXPECT_TRUE(xml.CreateFromString((text + "</a>").c_str()));
        return std::clock() - start;
    };
    EXPECT_LT(timeToParse("<?b/>"), 5 * timeToParse("<bb/>"));
}

TEST(XMLObject, KeepsItsFirstErrorAndRefusesToWriteUntilAParseSucceeds)
{
    XMLObject xml;
    String text;
    Buffer buffer;
    xml.CreateFromString("<a/ >");
    xml.CreateFromString("<a></b>");
    EXPECT_STREQ(xml.GetError().message, "Element must be closed.");
    EXPECT_EQ(xml.GetError().position, 3u);
    EXPECT_FALSE(xml.ToString(text) || xml.ToBuffer(buffer));

    ASSERT_TRUE(xml.CreateFromString("<a/>"));
    EXPECT_FALSE(xml.CreateFromString(""));
    EXPECT_TRUE(xml.ToBuffer(buffer) && xml.ToBuffer(buffer));
    EXPECT_EQ(buffer.GetText(), "\r\n\r\n<a/>\r\n\r\n<a/>");
}

TEST(XMLObject, LoadsAFileAndReportsItsProgress)
{
    static XMLObject* watched;
    static std::vector<uint32_t> positions;
    const Testing::TemporaryFolder folder;
    Testing::WriteText(folder / "a.xml", "<a> <b/> </a>");
    XMLObject xml;
    watched = &xml;
    positions.clear();
    xml.SetProgressCallback([] { positions.push_back(watched->GetProgressCurrent()); });

    ASSERT_TRUE(xml.CreateFromFile((folder / "a.xml").c_str()));
    EXPECT_EQ(Outline(xml), "(a(b))");
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    EXPECT_EQ(positions, (std::vector<uint32_t>{0, 4, 13}));

    EXPECT_FALSE(xml.CreateFromFile((folder / "missing.xml").c_str()));
    EXPECT_TRUE(xml.IsEmpty());
}

TEST(XMLWriter, WritesTheExactLayoutWhichParsesBackToTheSameTree)
{
    XMLObject xml;
    String text;
    ASSERT_TRUE(xml.CreateFromString(kSample) && xml.ToString(text));
    EXPECT_STREQ(text.CStr(), "\r\n"
                              "\r\n<?xml version=\"1.0\" ?>"
                              "\r\n<!DOCTYPE game>"
                              "\r\n<game id=\"&lt;7&gt;\" empty=\"\" >"
                              "\r\n\t<!-- a <comment> -->"
                              "\r\n\t<name>R&amp;D</name>"
                              "\r\n\t<raw>\r\n\t\t<![CDATA[a<&b]]>\r\n\t</raw>"
                              "\r\n\t<mixed>\r\n\t\t<br/>text\r\n\t</mixed>"
                              "\r\n</game>");
    EXPECT_EQ(Parse(text.CStr()), Outline(xml));
}

TEST(XMLWriter, FollowsItsOptions)
{
    XMLObject xml;
    ASSERT_TRUE(xml.CreateFromString("<a b='&lt;' c=''><d/></a>"));
    xml.GetRootElement()->AddAttribute("", "");
    const String text = xml.WriteToString({.newLines = false, .translateEntities = false, .quotationMark = '\''});
    EXPECT_STREQ(text.CStr(), "<a b='<' c=\"\" ><d/></a>");
}

TEST(XMLNode, InsertsFindsAndRemoves)
{
    XMLNode root;
    XMLNode* b = root.AppendChild("b", "text");
    XMLNode* first = root.InsertChildBefore(b, XMLNode::CreateNode("a"));
    XMLNode* last = root.InsertChildBefore(nullptr, XMLNode::CreateNode("a"));
    root.InsertChildAfter(b, XMLNode::CreateNode("c"));
    EXPECT_EQ(b->AppendChild("refused"), nullptr);
    EXPECT_EQ(Outline(root), "(a b'text' c a)");
    EXPECT_EQ(first->GetNextSibling(), b);
    EXPECT_EQ(first->GetNextSibling("a"), last);
    EXPECT_EQ(last->GetNextSibling("a"), nullptr);

    const XMLAttr* repeated = b->AddAttribute("k", "1");
    b->AddAttribute("k", "");
    EXPECT_STREQ(b->GetAttributeValue("k"), "1");
    EXPECT_TRUE(b->RemoveAttribute(repeated) && root.RemoveChild(first));
    EXPECT_STREQ(b->GetAttributeValue("k"), "");
    EXPECT_EQ(b->GetAttributeValue("other"), nullptr);
    EXPECT_FALSE(b->RemoveAttributeAt(1) || root.RemoveChild(&root));
    EXPECT_EQ(Outline(root), "(b@k='text' c a)");
}

// A walk remembers where it found a child; whatever changed in between, every look-up gives what a search from the
// first child gives.
TEST(XMLNode, FindsChildrenAndSiblingsWhereverTheyMoved)
{
    XMLNode root;
    std::vector<std::string> model;
    const auto check = [&](const char* step) {
        ASSERT_EQ(root.GetChildCount(), model.size()) << step;
        for (uint32_t i = 0; i < model.size(); ++i) {
            const XMLNode* child = root.GetChildAt(i);
            ASSERT_EQ(child->GetName().View(), model[i]) << step;
            ASSERT_EQ(root.IndexOfChild(child), i) << step;
            const auto next = std::find(model.begin() + i + 1, model.end(), model[i]);
            const XMLNode* sibling = child->GetNextSibling(model[i]);
            ASSERT_EQ(sibling ? root.IndexOfChild(sibling) : kNoIndex,
                      next == model.end() ? kNoIndex : uint32_t(next - model.begin()))
                << step;
        }
    };
    for (int i = 0; i < 40; ++i) {
        const std::string name = i % 3 == 0 ? "b" : "a";
        const uint32_t at = uint32_t(i * 7) % (model.size() + 1);
        ASSERT_TRUE(root.InsertChildAt(at, XMLNode::CreateNode(name)));
        model.insert(model.begin() + at, name);
    }
    check("inserted");
    for (const uint32_t index : {39u, 38u, 0u, 0u, 17u, 16u, 18u}) {
        ASSERT_TRUE(root.RemoveChild(root.GetChildAt(index)));
        model.erase(model.begin() + index);
        check("removed");
    }
    while (root.GetChildCount() > 0) {
        ASSERT_TRUE(root.RemoveChildAt(root.GetChildCount() - 1));
        model.pop_back();
    }
    check("emptied");
    EXPECT_EQ(root.IndexOfChild(&root), kNoIndex);
}

// The parser, copies and scripts all add children one after the other, so each must cost the same whatever the count:
// the storage of children and attributes moves a number of times that grows with the logarithm of the count.
TEST(XMLNode, AChildOrAnAttributeCostsTheSameWhateverTheCount)
{
    constexpr int kCount = 200'000;
    XMLNode node;
    int childMoves = 0, attributeMoves = 0;
    for (int i = 0; i < kCount; ++i) {
        const void* children = node.GetChildren().data();
        const void* attributes = node.GetAttributes().data();
        ASSERT_TRUE(node.AppendChild("c") && node.AddAttribute("a", ""));
        childMoves += node.GetChildren().data() != children;
        attributeMoves += node.GetAttributes().data() != attributes;
    }
    EXPECT_LE(childMoves, 20);
    EXPECT_LE(attributeMoves, 20);
    EXPECT_EQ(node.GetChildCount(), uint32_t(kCount));
    EXPECT_EQ(node.GetAttributeCount(), uint32_t(kCount));

    // The parser's storage grows the same way, so that it has as much room left as the count again, at most.
    std::string text = "<a>";
    for (int i = 0; i < kCount; ++i)
        text += "<b/>";
    XMLObject xml;
    ASSERT_TRUE(xml.CreateFromString((text + "</a>").c_str()));
    XMLNode& root = *xml.GetRootElement();
    const void* parsed = root.GetChildren().data();
    for (int i = 0; i < kCount / 10; ++i)
        ASSERT_TRUE(root.AppendChild("b"));
    EXPECT_EQ(root.GetChildren().data(), parsed);

    // Children inserted at the front leave those behind them where they are, but for the few times the storage grows.
    XMLNode front;
    const XMLNode* last = front.AppendChild("last");
    int lastMoves = 0;
    for (int i = 0; i < kCount; ++i) {
        const Owned<XMLNode>* slot = &front.GetChildren().back();
        ASSERT_TRUE(front.InsertChildAt(0, XMLNode::CreateNode("c")));
        lastMoves += &front.GetChildren().back() != slot;
    }
    EXPECT_LE(lastMoves, 40);
    ASSERT_EQ(front.GetChildCount(), uint32_t(kCount + 1));
    EXPECT_EQ(front.GetChildAt(uint32_t(kCount)), last);
    EXPECT_EQ(front.IndexOfChild(last), uint32_t(kCount));
}

// A node counts against the scripts' bound every slot that its children hold, those that removals at the front left
// free in front of the first as well, so that many nodes emptied from the front and filled again cannot hold memory
// past the bound uncounted.
TEST(XMLNode, CountsTheRoomThatRemovalsAtTheFrontLeave)
{
    const size_t before = ScriptMemory::GetValueBytes();
    const size_t child = [&] {
        const Owned<XMLNode> node = XMLNode::CreateNode("c");
        return ScriptMemory::GetValueBytes() - before;
    }();
    {
        XMLNode root;
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(root.AppendChild("c"));
        for (int i = 0; i < 48; ++i)
            ASSERT_TRUE(root.RemoveChildAt(0));
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(root.InsertChildAt(0, XMLNode::CreateNode("c")));
        ASSERT_EQ(root.GetChildCount(), 56u);
        const size_t slots = Memory::GetArrayCount(root.GetChildren().data());
        EXPECT_GE(slots, 64u);
        EXPECT_EQ(ScriptMemory::GetValueBytes() - before,
                  sizeof(XMLNode) + slots * sizeof(Owned<XMLNode>) + 56 * child);
    }
    EXPECT_EQ(ScriptMemory::GetValueBytes(), before);
}

TEST(XMLNode, CopiesItselfItsAncestorsAndItsDescendants)
{
    XMLObject xml, copy;
    ASSERT_TRUE(xml.CreateFromString("<a k='1'><b><c/>text</b><d/></a>"));
    ASSERT_TRUE(xml.CopyFrom(xml) && copy.CopyFrom(xml));
    EXPECT_EQ(Outline(copy), "(a@k=1(b'text'(c) d))");

    XMLNode& root = *xml.GetRootElement();
    ASSERT_TRUE(root.CopyFrom(root) && root.GetChild("d")->AppendChildCopy(root));
    EXPECT_EQ(Outline(xml), "(a@k=1(b'text'(c) d(a@k=1(b'text'(c) d))))");
    ASSERT_TRUE(root.CopyBranch(*root.GetChild("b")));
    EXPECT_EQ(Outline(xml), "(b'text'(c))");
    ASSERT_TRUE(root.CopyFrom(*copy.GetRootElement()));
    EXPECT_EQ(Outline(xml), "(a@k=1)");
}

TEST(XMLNode, CopiesTheDeepestDocumentButCannotBeNestedFurther)
{
    XMLObject xml, copy;
    ASSERT_TRUE(xml.CreateFromString(Nested(1000).c_str()));
    EXPECT_TRUE(copy.CopyFrom(xml));
    XMLNode& root = *xml.GetRootElement();
    EXPECT_EQ(root.AppendChildCopy(root), nullptr);
    EXPECT_FALSE(root.GetFirstChild()->CopyBranch(root));
}

} // namespace
} // namespace Corvane::EngineCore
