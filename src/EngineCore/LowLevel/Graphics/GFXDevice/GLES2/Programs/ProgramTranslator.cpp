#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramTranslator.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

namespace Corvane::EngineCore {

namespace {

using std::string;
using std::string_view;

constexpr int kUnitCount = 8;

enum class Form {
    Value,     // converted to the destination's width
    Sample,    // needs no conversion for a whole register
    Statement, // stands alone
};

// In a pattern $d is the destination, $a to $c are the sources, and $t is "Rect" for a target other than 2D.
struct Opcode {
    string_view name;
    string_view pattern;
    Form form = Form::Value;
};

// Sums and products of colours cannot fall below 0, nor dot products of unit vectors exceed 1, so those
// instructions saturate on one side only.
constexpr Opcode kOpcodes[] = {
    {"MOV", "$a"},
    {"MOV_SAT", "clamp($a, 0.0, 1.0)"},
    {"ADD", "$a + $b"},
    {"ADD_SAT", "min($a + $b, 1.0)"},
    {"MAD", "$a * $b + $c"},
    {"MAD_SAT", "min($a * $b + $c, 1.0)"},
    {"DP3", "dot(vec3($a), vec3($b))"},
    {"DP3_SAT", "max(dot(vec3($a), vec3($b)), 0.0)"},
    {"DP4", "dot($a, $b)"},
    {"DP4_SAT", "clamp(dot($a, $b), 0.0, 1.0)"},
    {"ABS", "abs($a)"},
    {"ABS_SAT", "clamp(abs($a), 0.0, 1.0)"},
    {"MAX", "max($a, $b)"},
    {"MAX_SAT", "clamp(max($a, $b), 0.0, 1.0)"},
    {"MIN", "min($a, $b)"},
    {"MIN_SAT", "clamp(min($a, $b), 0.0, 1.0)"},
    {"FRC", "fract($a)"},
    {"FRC_SAT", "clamp(fract($a), 0.0, 1.0)"},
    {"MUL", "$a * $b"},
    {"MUL_SAT", "min($a * $b, 1.0)"},
    {"POW", "pow($a, $b)"},
    {"POW_SAT", "clamp(pow($a, $b), 0.0, 1.0)"},
    {"RSQ", "inversesqrt($a)"},
    {"RSQ_SAT", "min(inversesqrt($a), 1.0)"},
    {"RCP", "1.0 / $a"},
    {"RCP_SAT", "clamp(1.0 / $a, 0.0, 1.0)"},
    {"SUB", "$a - $b"},
    {"SUB_SAT", "clamp($a - $b, 0.0, 1.0)"},
    {"XPD", "vec4(cross(vec3($a), vec3($b)), 0.0)"},
    {"XPD_SAT", "clamp(vec4(cross(vec3($a), vec3($b)), 0.0), 0.0, 1.0)"},
    {"TEX", "texture2D$t($b, vec2($a))", Form::Sample},
    {"TEX_SAT", "clamp(texture2D$t($b, vec2($a)), 0.0, 1.0)", Form::Sample},
    {"TXP", "texture2D$tProj($b, vec4($a))", Form::Sample},
    {"TXP_SAT", "clamp(texture2D$tProj($b, vec4($a)), 0.0, 1.0)", Form::Sample},
    {"LRP", "mix($c, $b, $a)"},
    {"LRP_SAT", "clamp(mix($c, $b, $a), 0.0, 1.0)"},
    {"SGE", "step($b, $a)"},
    {"SGE_SAT", "step($b, $a)"},
    {"SLT", "($a<$b)?1.0:0.0"},
    {"SLT_SAT", "($a<$b)?1.0:0.0"},
    {"EX2", "exp2($a)"},
    {"EX2_SAT", "clamp(exp2($a), 0.0, 1.0)"},
    {"KIL", "if($d<0.0) discard", Form::Statement},
    {"DSC", "if($d<=$a) discard", Form::Statement},
    {"NRM", "$d = normalize($a)", Form::Statement},
};

struct Operands {
    string destination;
    std::array<string, 3> sources;
};

void Skip(string_view& text, string_view characters)
{
    text.remove_prefix(std::min(text.find_first_not_of(characters), text.size()));
}

string_view TakeUntil(string_view& text, string_view delimiters)
{
    const string_view taken = text.substr(0, text.find_first_of(delimiters));
    text.remove_prefix(taken.size());
    return taken;
}

bool Contains(string_view text, string_view part)
{
    return text.find(part) != string_view::npos;
}

bool ReadProgramLine(string_view& cursor, string_view& statement)
{
    Skip(cursor, " \n;");
    statement = TakeUntil(cursor, ";\n");
    return !statement.empty();
}

string Indexed(string_view array, int index)
{
    return string(array) + '[' + char('0' + index) + ']';
}

string ReplaceOperand(string_view operand)
{
    const auto rename = [&](string_view from, string to, std::initializer_list<string_view> suffixes) {
        const bool matches = operand.starts_with(from) && std::ranges::count(suffixes, operand.substr(from.size()));
        return matches ? to.append(operand.substr(from.size())) : string();
    };
    const std::initializer_list<string_view> components = {"", ".x", ".y", ".z", ".w"};

    string name = rename("result.position", "gl_Position", components) +
                  rename("result.color", "gl_FragColor", {"", ".rgb", ".a"});
    for (int unit = 0; unit < kUnitCount && name.empty() && Contains(operand, "["); ++unit) {
        name = rename(Indexed("fragment.texcoord", unit), "vTexCoord" + std::to_string(unit), components) +
               rename(Indexed("texture", unit), "uFPTexture" + std::to_string(unit), {""});
    }
    return name.empty() ? string(operand) : name;
}

string ReadOperand(string_view& text)
{
    Skip(text, " ");
    const string_view operand = TakeUntil(text, " ,");
    if (!text.empty())
        text.remove_prefix(1);
    return ReplaceOperand(operand);
}

string Expand(string_view pattern, const Operands& operands)
{
    string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '$')
            text += pattern[i];
        else if (const char name = pattern[++i]; name == 'd')
            text += operands.destination;
        else if (name == 't')
            text += operands.sources[2] == "2D" ? "" : "Rect";
        else
            text += operands.sources[name - 'a'];
    }
    return text;
}

string ConvertToWidth(string_view destination, Form form, const string& value)
{
    const size_t dot = destination.find('.');
    switch (dot == string_view::npos ? 4 : destination.size() - dot - 1) {
    case 1: return "float(" + value + ")";
    case 2: return "vec2(" + value + ")";
    case 3: return "vec3(" + value + ")";
    default: return form == Form::Sample ? value : "vec4(" + value + ")";
    }
}

// Gives nothing for a statement that is no instruction.
string TranslateARBInstruction(string_view statement)
{
    const Opcode* opcode = std::ranges::find(kOpcodes, TakeUntil(statement, " "), &Opcode::name);
    if (opcode == std::end(kOpcodes) || statement.empty())
        return {};

    Operands operands{ReadOperand(statement), {}};
    for (string& source : operands.sources)
        source = ReadOperand(statement);

    const string text = Expand(opcode->pattern, operands);
    if (opcode->form == Form::Statement)
        return text + ";\n";
    return operands.destination + " = " + ConvertToWidth(operands.destination, opcode->form, text) + ";\n";
}

class Translator {
public:
    explicit Translator(string_view assembly)
    {
        for (string_view statement; ReadProgramLine(assembly, statement);)
            m_statements.push_back(statement);
        m_isFragment = !m_statements.empty() && Contains(m_statements.front(), "!!ARBfp1.0");
    }

    string Translate()
    {
        if (m_isFragment)
            m_output = "precision highp float;\n";
        DeclareAll("ATTRIB ", m_isFragment ? "varying vec4 " : "attribute vec4 ");
        DeclareParametersAndSamplers();
        if (m_isFragment)
            DeclareCoordinateSets();
        else
            DeclareAll("OUTPUT ", "varying vec4 ");

        m_output += "void main()\n{\n";
        DeclareAll("TEMP ", "vec4 ");
        for (string_view statement : m_statements)
            m_output += TranslateARBInstruction(statement);
        return m_output + "}\n";
    }

private:
    using UnitSet = std::bitset<kUnitCount>;

    static string TakeName(string_view& statement, string_view keyword)
    {
        statement.remove_prefix(keyword.size());
        Skip(statement, " ");
        return string(TakeUntil(statement, " =["));
    }

    void DeclareAll(string_view keyword, const string& type)
    {
        for (string_view statement : m_statements) {
            if (statement.starts_with(keyword))
                m_output += type + TakeName(statement, keyword) + ";\n";
        }
    }

    // Declares the lowest element of the array that the statement names, unless that was done before.
    void DeclareElement(string_view statement, string_view array, const string& declaration, UnitSet& declared)
    {
        for (int unit = 0; unit < kUnitCount; ++unit) {
            if (!Contains(statement, Indexed(array, unit)))
                continue;
            if (!declared[unit])
                m_output += declaration + std::to_string(unit) + ";\n";
            declared[unit] = true;
            return;
        }
    }

    void DeclareParameter(string_view statement)
    {
        const bool isConstant = Contains(statement, "uVPConstant") || Contains(statement, "uFPConstant");
        const string name = TakeName(statement, "PARAM ");
        if (isConstant) {
            Skip(statement, "= {");
            m_output += "const vec4 " + name + " = vec4( " + string(TakeUntil(statement, "}")) + ");\n";
        } else {
            m_output += "uniform vec4 " + name + ";\n";
        }
    }

    void DeclareParametersAndSamplers()
    {
        UnitSet samplers;
        for (string_view statement : m_statements) {
            if (statement.starts_with("PARAM ")) {
                DeclareParameter(statement);
            } else if (m_isFragment && Contains(statement, "texture")) {
                statement.remove_prefix(statement.find("texture"));
                const string type = Contains(statement, "RECT") ? "sampler2DRect" : "sampler2D";
                DeclareElement(statement, "texture", "uniform lowp " + type + " uFPTexture", samplers);
            }
        }
    }

    void DeclareCoordinateSets()
    {
        UnitSet sets;
        for (string_view statement : m_statements) {
            if (!statement.starts_with("ATTRIB "))
                DeclareElement(statement, "fragment.texcoord", "varying vec4 vTexCoord", sets);
        }
    }

    std::vector<string_view> m_statements;
    bool m_isFragment = false;
    string m_output;
};

} // namespace

std::string TranslateARBProgramToGLSL(std::string_view assembly)
{
    return assembly.empty() ? string() : Translator(assembly).Translate();
}

} // namespace Corvane::EngineCore
