#include "BareLoop.h"

#include <GLES2/gl2.h>
#include <numbers>
#include <vector>

namespace Corvane::Bench {

namespace {

constexpr int kIndexCount = 36;

constexpr const char* kVertexShader = R"(
    uniform mat4 model, viewProjection;
    uniform vec3 toSun, color;
    attribute vec3 position, normal;
    varying vec3 lit;
    void main()
    {
        gl_Position = viewProjection * (model * vec4(position, 1.0));
        lit = color * max(dot((model * vec4(normal, 0.0)).xyz, toSun), 0.0);
    })";

constexpr const char* kFragmentShader = R"(
    varying mediump vec3 lit;
    void main() { gl_FragColor = vec4(lit, 1.0); })";

GLuint UseProgram()
{
    const GLuint program = glCreateProgram();
    for (const auto& [type, source] :
         {std::pair{GL_VERTEX_SHADER, kVertexShader}, {GL_FRAGMENT_SHADER, kFragmentShader}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "normal");
    glLinkProgram(program);
    glUseProgram(program);
    return program;
}

template <class T>
void BindNewBuffer(GLenum target, const std::vector<T>& content)
{
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, content.size() * sizeof(T), content.data(), GL_STATIC_DRAW);
}

void BindCube()
{
    const Vector3 axes[] = {Vector3::UnitX(), Vector3::UnitY(), Vector3::UnitZ()};
    std::vector<Vector3> vertices; // position, normal
    std::vector<GLushort> indices;
    for (int face = 0; face < 6; ++face) {
        const Vector3 normal = face < 3 ? axes[face] : -axes[face - 3];
        const Vector3 right = axes[(face + 1) % 3];
        const Vector3 up = normal.CrossProduct(right);
        for (const Vector3& corner : {-right - up, right - up, up - right, right + up})
            vertices.insert(vertices.end(), {(normal + corner) * 0.5f, normal});
        for (const int corner : {0, 1, 2, 2, 1, 3})
            indices.push_back(4 * face + corner);
    }

    BindNewBuffer(GL_ARRAY_BUFFER, vertices);
    BindNewBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    for (const size_t attribute : {0, 1}) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vector3),
                              reinterpret_cast<void*>(attribute * sizeof(Vector3)));
    }
}

} // namespace

BareLoop::BareLoop(const CubeField& field) : m_field(field)
{
    const GLuint program = UseProgram();
    BindCube();

    const float distance = field.GetCameraDistance();
    const float depthScale = (kFarDistance + 1) / (kFarDistance - 1);
    const float viewProjection[4][4] = {
        {kScreen.height / (kViewSlope * kScreen.width), 0, 0, 0},
        {0, 1 / kViewSlope, 0, 0},
        {0, 0, -depthScale, -1},
        {0, 0, depthScale * (distance - 1) - 1, distance},
    };
    glUniformMatrix4fv(glGetUniformLocation(program, "viewProjection"), 1, GL_FALSE, viewProjection[0]);
    glUniform3f(glGetUniformLocation(program, "toSun"), kToSun.x, kToSun.y, kToSun.z);
    glUniform3f(glGetUniformLocation(program, "color"), kCubeColor.x, kCubeColor.y, kCubeColor.z);
    m_modelLocation = glGetUniformLocation(program, "model");

    glViewport(0, 0, kScreen.width, kScreen.height);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

bool BareLoop::RunFrame()
{
    const float angle = ++m_frame * kDegreesPerFrame * std::numbers::pi_v<float> / 180;
    const float sine = std::sin(angle);
    const float cosine = std::cos(angle);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (int cube = 0; cube < m_field.count; ++cube) {
        const Vector3 place = m_field.GetPosition(cube);
        const float model[4][4] = {{cosine, 0, -sine, 0}, {0, 1, 0, 0}, {sine, 0, cosine, 0}, {place.x, place.y, 0, 1}};
        glUniformMatrix4fv(m_modelLocation, 1, GL_FALSE, model[0]);
        glDrawElements(GL_TRIANGLES, kIndexCount, GL_UNSIGNED_SHORT, nullptr);
    }
    return glGetError() == GL_NO_ERROR;
}

} // namespace Corvane::Bench
