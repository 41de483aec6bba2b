#include "EngineCore/HighLevel/AI/AIVariable.h"

#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

namespace Corvane::EngineCore {
namespace {

using Testing::ByteBuilder;

constexpr const char* kDocument = "\r\n\r\n<a/>"; // a written document begins with two line breaks

bool Load(AIVariable& value, const ByteBuilder& record)
{
    File file;
    EXPECT_TRUE(file.OpenBytes(record.Get()));
    return value.Load(file);
}

std::optional<Testing::Bytes> Save(const AIVariable& value)
{
    File file;
    EXPECT_TRUE(file.OpenForSave("unwritten"));
    const bool saved = value.Save(file);
    const Testing::Bytes bytes(file.GetBuffer().GetBytes().begin(), file.GetBuffer().GetBytes().end());
    file.Discard();
    return saved ? std::optional(bytes) : std::nullopt;
}

ByteBuilder TableOf(std::initializer_list<ByteBuilder> items)
{
    ByteBuilder table = ByteBuilder().U8(4).U32(items.size());
    for (const ByteBuilder& item : items)
        table.Section(item);
    return table;
}

TEST(AIVariableTest, TheRecordHoldsEveryTypeButTheContentOfObjectsAndHashTables)
{
    const ByteBuilder record = TableOf({ByteBuilder().U8(0), ByteBuilder().U8(1).F32(-2), ByteBuilder().U8(2).Str("hi"),
                                        TableOf({ByteBuilder().U8(3, 1)}), ByteBuilder().U8(5), ByteBuilder().U8(6),
                                        ByteBuilder().U8(7).Str(kDocument)});
    AIVariable value;
    ASSERT_TRUE(Load(value, record));
    ASSERT_TRUE(Load(value, record)) << "a second load replaces the first";
    AITable& items = *value.GetTableValue();
    EXPECT_EQ(items[1].GetNumberValue(), -2);
    EXPECT_EQ(items[2].GetStringValue(), "hi");
    EXPECT_TRUE((*items[3].GetTableValue())[0].GetBooleanValue());
    EXPECT_EQ(items[6].GetXMLObjectValue()->GetFirstChild()->GetName(), "a");

    items[5].GetHashTableValue()->Add("not stored", AIVariable(1.0f));
    EXPECT_EQ(Save(AIVariable(value)), record.Get());
}

TEST(AIVariableTest, EndlessOrOverlappingTablesAreRefused)
{
    ByteBuilder record = TableOf({});
    AIVariable deep;
    for (int i = 0; i < 300; ++i) {
        record = TableOf({record});
        deep.SetTableValue({deep});
    }
    AIVariable value;
    EXPECT_FALSE(Load(value, record));
    EXPECT_FALSE(Save(deep));
    EXPECT_FALSE(Load(value, ByteBuilder().U8(4).U32(0xFFFFFFFF)));
    EXPECT_FALSE(Load(value, ByteBuilder().U8(4).U32(1, 0).U8(1).F32(0)));
}

TEST(AIVariableTest, AValueMayBeAssignedAPartOfItself)
{
    const ByteBuilder inner = TableOf({ByteBuilder().U8(2).Str("leaf"), ByteBuilder().U8(7).Str(kDocument)});
    const auto child = [](AIVariable& table, int index) -> AIVariable& { return (*table.GetTableValue())[index]; };
    AIVariable value;
    Load(value, TableOf({TableOf({inner})}));

    const AITable* address = value.GetTableValue();
    value.SetTableValue(*address);
    value.SetTableValue(*child(value, 0).GetTableValue());
    EXPECT_EQ(value.GetTableValue(), address);
    value = child(value, 0);
    EXPECT_EQ(Save(value), inner.Get());

    AIVariable copy = value;
    copy.SetXMLObjectValue(*child(copy, 1).GetXMLObjectValue());
    EXPECT_EQ(Save(copy), ByteBuilder().U8(7).Str(kDocument).Get());
    value.SetStringValue(child(value, 0).GetStringValue());
    EXPECT_EQ(value.GetStringValue(), "leaf");
}

TEST(AIVariableTest, OnlyAssignmentChangesTheStatus)
{
    AIVariable value;
    value.SetStatus(3);
    value.SetStringValue("text");
    value.SetXMLObjectValue(XMLObject());
    value.SetType(AIVariable::Type::Nil);
    EXPECT_EQ(AIVariable(value).GetStatus(), 3);
    value = AIVariable(true);
    EXPECT_EQ(value.GetStatus(), 0);
}

} // namespace
} // namespace Corvane::EngineCore
