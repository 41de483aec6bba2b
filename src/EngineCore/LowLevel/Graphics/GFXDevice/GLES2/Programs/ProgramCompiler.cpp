#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramCompiler.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"

#include <span>

namespace Corvane::EngineCore {

namespace {

// In the order of VertexAttribute.
constexpr const char* kAttributeNames[] = {"aPosition",  "aNormal",    "aColor",  "aTangent", "aLmpCoord",
                                           "aTexCoord0", "aTexCoord1", "aWeight", "aMatrix"};

// Uniforms with consecutive ids; a '#' in the name counts through them.
struct UniformRun {
    const char* name;
    uint32_t count = 1;
};

constexpr UniformRun kVertexUniforms[] = {
    {"uVPUnknown"},         {"uVPModelViewRow#", 4}, {"uVPModelViewITRow#", 3}, {"uVPModelViewProjRow#", 4},
    {"uVPModelMatrixRow1"}, {"uVPTexGen#Row0", 4},   {"uVPTexGen#Row1", 4},     {"uVPTexGen#Row2", 4},
    {"uVPTexGen#Row3", 4},  {"uVPTexMod#Row0", 4},   {"uVPTexMod#Row1", 4},     {"uVPHeightFogParams"},
    {"uVPEmissive"},        {"uVPShininess"},        {"uVPSpecular"},           {"uVPLight#Dir", 6},
    {"uVPLight#Half", 6},   {"uVPLight#Color", 6},   {"uVPLight#Pos", 6},       {"uVPCustom#", 8},
};

constexpr UniformRun kFragmentUniforms[] = {
    {"uFPUnknown"},        {"uFPEffectParams"}, {"uFPFogParams"},    {"uFPAlphaParams"},
    {"uFPSpecular"},       {"uFPFresnel"},      {"uFPLight#Dir", 6}, {"uFPLight#Half", 6},
    {"uFPLight#Color", 6}, {"uFPLight#Pos", 6}, {"uFPCustom#", 10},
};

constexpr UniformRun kSamplers[] = {{"uFPTexture#", kProgramSamplerCount}};

constexpr size_t CountUniforms(std::span<const UniformRun> runs)
{
    return runs.empty() ? 0 : runs.front().count + CountUniforms(runs.subspan(1));
}

static_assert(CountUniforms(kVertexUniforms) == size_t(VertexUniform::Count));
static_assert(CountUniforms(kFragmentUniforms) == size_t(FragmentUniform::Count));

void FindUniforms(GLuint program, std::span<const UniformRun> runs, std::span<int32_t> locations)
{
    auto location = locations.begin();
    for (const UniformRun& run : runs) {
        for (uint32_t index = 0; index < run.count; ++index) {
            std::string name = run.name;
            std::ranges::replace(name, '#', char('0' + index));
            *location++ = gl.GetUniformLocation(program, name.c_str());
        }
    }
}

GLint Query(auto getParameter, GLuint object, GLenum parameter)
{
    GLint value = 0;
    getParameter(object, parameter, &value);
    return value;
}

std::string ReadInfoLog(auto getParameter, auto getInfoLog, GLuint object)
{
    const GLint size = Query(getParameter, object, GL_INFO_LOG_LENGTH);
    if (size <= 1)
        return {};
    std::string log(size_t(size), '\0');
    getInfoLog(object, size, nullptr, log.data());
    return log;
}

GLuint CompileShader(GLenum type, const char* typeName, const std::string& source)
{
    const GLuint shader = gl.CreateShader(type);
    if (shader == 0)
        return 0;

    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    if (Query(gl.GetShaderiv, shader, GL_COMPILE_STATUS))
        return shader;

    if (const std::string log = ReadInfoLog(gl.GetShaderiv, gl.GetShaderInfoLog, shader); !log.empty()) {
        Log::WarningF(LogCategory::Rendering, "Error compiling %s shader : %s", typeName, log.c_str());
        // Longer than a formatted line may be.
        Log::Warning(LogCategory::Rendering, ("Shader source :\n" + source).c_str());
    }
    gl.DeleteShader(shader);
    return 0;
}

} // namespace

uint32_t CompileVertexShader(const std::string& source)
{
    return CompileShader(GL_VERTEX_SHADER, "vertex", source);
}

uint32_t CompileFragmentShader(const std::string& source)
{
    return CompileShader(GL_FRAGMENT_SHADER, "fragment", source);
}

std::optional<LinkedProgram> LinkShaders(uint32_t vertexShader, uint32_t fragmentShader)
{
    const GLuint name = gl.CreateProgram();
    if (name == 0)
        return {};

    gl.AttachShader(name, vertexShader);
    gl.AttachShader(name, fragmentShader);
    for (GLuint location = 0; location < std::size(kAttributeNames); ++location)
        gl.BindAttribLocation(name, location, kAttributeNames[location]);
    gl.LinkProgram(name);

    if (!Query(gl.GetProgramiv, name, GL_LINK_STATUS)) {
        if (const std::string log = ReadInfoLog(gl.GetProgramiv, gl.GetProgramInfoLog, name); !log.empty())
            Log::WarningF(LogCategory::Rendering, "Error linking program : %s", log.c_str());
        gl.DeleteProgram(name);
        return {};
    }

    LinkedProgram program{.name = name};
    FindUniforms(name, kVertexUniforms, program.vertexLocations);
    FindUniforms(name, kFragmentUniforms, program.fragmentLocations);
    FindUniforms(name, kSamplers, program.samplerLocations);
    return program;
}

void DumpProgramSource(uint32_t id, const std::string& source, bool special, bool fragment)
{
    const String& home = FileContext::Get().GetHomeDirectory();
    if (!CreateDirectory(home + "Shaders"))
        return;

    char name[32];
    std::snprintf(name, sizeof name, "Shaders/%c%c_%#.8x.txt", special ? 'S' : 'G', fragment ? 'F' : 'V', id);
    File file;
    if (file.OpenForSave(home + name, false)) {
        file.WriteBuffer(source.data(), 1, uint32_t(source.size()));
        file.Close();
    }
}

} // namespace Corvane::EngineCore
