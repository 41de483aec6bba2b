#include "ScriptFixture.h"

namespace Corvane::Testing {
namespace {

using StringPackage = ScriptFixture;

TEST_F(StringPackage, MeasuresAndSearchesBytesFromZero)
{
    Expect({
        {"string.isEmpty(nil), string.isEmpty(''), string.isEmpty(0), string.getLength(12)", "true,true,false,2"},
        {"string.getByte('A', 1), string.getByte('A', -3), string.getByte('\\233', 0)", "-1,65,-23"},
        {"string.compare('a', 'b'), string.compare('\\233', 'b'), string.compare(nil, '')", "-1,1,0"},
        {"string.contains('abc', ''), string.contains(nil, ''), string.contains('abc', nil)", "true,false,true"},
        {"string.findFirst('abcabc', 'bc', 2), string.findFirst('abc', '', 0), string.findFirst('abc', 'c', 7)",
         "4,-1,-1"},
        {"string.findFirstMatching('key=42', '%d+', 0)", "4,2"},
        {"string.findFirstMatching('abab', '^b', 1)", "1,1"},
        {"string.findFirstMatching('abab', '^b', 0)", "-1,0"},
        {"string.sub('abc', 2), string.gsub('abc', 'b', 'x')", "bc,axc,1"},
    });
}

// Such a text is refused, as an absent one gives: no byte there, and nothing found. Lua's own functions take it whole.
TEST_F(StringPackage, ATextWithAZeroByteIsNeitherReadNorFound)
{
    Expect({
        {"string.getByte('a\\0', 0), string.findFirst('abc', 'a\\0', 0)", "-1,-1"},
        {"string.findFirstMatching('a\\0b', 'a', 0)", "-1,0"},
        {"string.len('a\\0b'), string.find('a\\0b', 'b', 1, true)", "3,3,3"},
    });
    const auto warning = [](const char* row) {
        return testing::StartsWith(std::string(row) + " is a text with a zero byte in it where a text is read");
    };
    EXPECT_THAT(log.Problems(), testing::ElementsAre(warning("string.getByte : argument 1 (sString)"),
                                                     warning("string.findFirst : argument 2 (sPattern)"),
                                                     warning("string.findFirstMatching : argument 1 (sString)")));
}

TEST_F(StringPackage, CutsChangesAndParses)
{
    Expect({
        {"string.replace('a-b-c', '-', '+'), string.replace('aaab', 'aab', 'x'), string.replace('ab', '', 'x')",
         "a+b+c,ax,ab"},
        {"string.upper('a\\233z'), string.lower('AZ'), string.reverse('abc')", "A\351Z,az,cba"},
        {"string.getLength(string.reverse(string.rep('x', 5000)))", "5000"},
        {"string.getSubString('abcdef', -2, 10), string.getSubString('abcdef', -9, 2)", "ef,ab"},
        {"string.getSubString('abcdef', 6, 1), string.getSubString('abcdef', 1, -1)", ","},
        {"string.toNumber('0x1Fz'), string.toNumber('-1.5e2')", "31,-150"},
        {"string.toNumber('0X1F'), string.toNumber(' 5'), string.toNumber('')", "nil,nil"},
        {"string.explode('abc', list, ','), string.explode(',a,,b,', list, ',')", "false,true"},
        {"string.explode('c--d', list, '--'), table.getRangeAt(list, 0, 9)", "true,,a,,b,c,d"},
    });
}

// The digests are those that RFC 1321, FIPS 180-1 and RFC 2202 publish.
TEST_F(StringPackage, DigestsAndEncodingsAreTheStandardOnes)
{
    Expect({
        {"string.crc32('123456789'), string.crc32('')", "cbf43926,00000000"},
        {"string.md5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        {"string.sha1('abc')", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"string.hmacsha1('what do ya want for nothing?', 'Jefe')", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"string.encodeURL('a b&c'), string.decodeURL('a+b%26c'), string.decodeURL('a+b')", "a+b%26c,a b&c,a b"},
        {"string.encodeHTML('<a>'), string.decodeHTML('&lt;a&#62;')", "&#60;a&#62;,<a>"},
        {"string.encodeBase64('fooba'), string.encodeBase64('666F6f', true)", "Zm9vYmE=,Zm9v"},
        {"string.encodeBase64('666', true), string.encodeBase64('6g', true)", ","},
    });
}

TEST_F(StringPackage, FormatsLikePrintf)
{
    Expect({
        {"string.format('%5.2f|%-3d|%x|%s|%c|100%%', 3.14159, 7, 255, 'ok', 65)", " 3.14|7  |ff|ok|A|100%"},
        {"string.format('%d %u %d [%s]', -2.7, -1)", "-2 0 0 []"},
        {"string.format('%.3s %s', string.rep('x', 150), string.rep('y', 9000))", "xxx " + std::string(9000, 'y')},
    });
    EXPECT_THAT(log.Problems(), testing::IsEmpty());
}

TEST_F(StringPackage, ABadDirectiveWarnsTakesItsValueAndAddsNothing)
{
    constexpr const char* kBadOption = "invalid option to `format'";
    EXPECT_EQ(Evaluate("string.format('%n|%123d|%0000000000000000000d|%d|%', 1, 2, 3, 4)"), "|d||4|");
    EXPECT_THAT(log.Problems(), testing::ElementsAre(kBadOption, "invalid format (width or precision too long)",
                                                     kBadOption, "invalid format (too long)", kBadOption));
}

} // namespace
} // namespace Corvane::Testing
