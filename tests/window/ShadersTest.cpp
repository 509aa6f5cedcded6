// One shader text, two dialects: the desktop 3.3 core one and the GLES 3.0 one both build.
#include <sstream>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "RenderFixture.h"
#include "engine/render/Shaders.h"

namespace dw::test {
namespace {

// Checks the generated shader text first as plain strings, which needs no GL context, and then by
// compiling and linking it in the fixture's context. shaderSource() turns a program kind, a
// dialect and light counts into a vertex and a fragment text, and the tests compare such texts
// across dialects and kinds. The loops over dialects and builds run over the list below, so a new
// kind must be added here to be covered, and to its group in the varyings test.
constexpr ShaderProgramKind kKinds[] = {ShaderProgramKind::World,      ShaderProgramKind::Sky,
                                        ShaderProgramKind::Shadow,     ShaderProgramKind::Screen,
                                        ShaderProgramKind::ScreenText, ShaderProgramKind::ScreenFill};

// rfind() with position 0 looks at the start alone, so it serves as a "starts with" test. The
// expectation does not stop the test: on a mismatch the text is still cut by the header's length,
// and substr() throws if the text is shorter than that.
std::string withoutFirstLines(const std::string& text, const std::string& header) {
    EXPECT_EQ(text.rfind(header, 0), 0u) << "does not start with\n" << header;
    return text.substr(header.size());
}

// Removes the header from both versions and requires the rest to be identical, so a fix to a
// shader body cannot reach one dialect and miss the other.
TEST(ShaderDialects, DifferOnlyInTheirHeader) {
    const std::string desktop = shaderHeader(ShaderDialect::Glsl330);
    const std::string gles = shaderHeader(ShaderDialect::Gles300);
    EXPECT_EQ(desktop, "#version 330 core\n");
    EXPECT_EQ(gles.rfind("#version 300 es\n", 0), 0u);
    EXPECT_NE(gles.find("precision highp float;"), std::string::npos);
    for (ShaderProgramKind kind : kKinds) {
        const ShaderSource a = shaderSource(kind, ShaderDialect::Glsl330, {2, 1, 3});
        const ShaderSource b = shaderSource(kind, ShaderDialect::Gles300, {2, 1, 3});
        EXPECT_EQ(withoutFirstLines(a.vertex, desktop), withoutFirstLines(b.vertex, gles));
        EXPECT_EQ(withoutFirstLines(a.fragment, desktop), withoutFirstLines(b.fragment, gles));
        // As the bodies are equal, this also shows that the GLES text gets its precision
        // statements from the header alone.
        EXPECT_EQ(a.fragment.find("precision"), std::string::npos);
    }
}

TEST(ShaderDialects, WorldProgramIsBuiltForItsLightCounts) {
    const ShaderSource s =
        shaderSource(ShaderProgramKind::World, ShaderDialect::Glsl330, {2, 0, 12});
    // The counts are given as directional, point, spot. The line break in the searched text
    // matters: without it "2" would also match 20 or 21.
    EXPECT_NE(s.fragment.find("#define DW_DIRECTIONAL_LIGHTS 2\n"), std::string::npos);
    EXPECT_NE(s.fragment.find("#define DW_POINT_LIGHTS 0\n"), std::string::npos);
    // Twelve were asked for and 8 come out.
    EXPECT_NE(s.fragment.find("#define DW_SPOT_LIGHTS 8\n"), std::string::npos)
        << "counts are capped at the arrays' size";
}

// A software renderer builds a set-up routine for each set of fragment inputs it meets, and
// each costs milliseconds before the first frame: the world, the sky and the shadows pass one
// set, the screen's programs another, and every fragment shader reads all of its set.
TEST(ShaderDialects, ProgramsShareTheirVaryingsInTwoSets) {
    // The lines declaring what a stage hands on or takes in, layouts aside.
    auto varyings = [](const std::string& text) {
        // Works on text, not on parsed GLSL: a declaration is found if its line starts with one of
        // the three words in the first column, so indented lines and lines starting with layout
        // are passed over.
        std::vector<std::string> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // "flat " is dropped just for the match. The stored line keeps it, so two programs
            // that differ in interpolation do not compare equal: "flat in vec4 a; // x" is kept as
            // "flat in vec4 a".
            const std::string bare = line.rfind("flat ", 0) == 0 ? line.substr(5) : line;
            for (const char* way : {"out ", "in ", "DW_VARYING "})
                if (bare.rfind(way, 0) == 0) found.push_back(line.substr(0, line.find(';')));
        }
        return found;
    };
    const ShaderProgramKind groups[][3] = {
        {ShaderProgramKind::World, ShaderProgramKind::Sky, ShaderProgramKind::Shadow},
        {ShaderProgramKind::Screen, ShaderProgramKind::ScreenText, ShaderProgramKind::ScreenFill}};
    for (const auto& group : groups) {
        // Built with the default light counts while the loop below uses {2, 1, 3}, so the
        // comparison also shows that light counts do not alter the varyings.
        const ShaderSource first = shaderSource(group[0], ShaderDialect::Glsl330);
        const std::vector<std::string> out = varyings(first.vertex), in = varyings(first.fragment);
        // Without this, a search that found nothing would compare empty lists and pass.
        ASSERT_FALSE(out.empty());
        // Sizes alone are compared here, because the two stages may declare the same varying with
        // different words.
        EXPECT_EQ(out.size(), in.size());
        for (ShaderProgramKind kind : group) {
            const int k = static_cast<int>(kind);
            const ShaderSource s = shaderSource(kind, ShaderDialect::Glsl330, {2, 1, 3});
            EXPECT_EQ(varyings(s.vertex), out) << "program " << k;
            EXPECT_EQ(varyings(s.fragment), in) << "program " << k;
            EXPECT_NE(s.fragment.find("if (uZero > 0.5)"), std::string::npos)
                << "program " << k << " must read every varying";
        }
    }
}

// Compiles and links one program in the current context; the failure message is the log.
::testing::AssertionResult builds(const ShaderSource& source) {
    // Collects the logs and doubles as the failure mark: the link step runs just when it is still
    // empty.
    std::string error;
    GLuint stages[2] = {};
    const std::string* texts[2] = {&source.vertex, &source.fragment};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        stages[i] = glCreateShader(kinds[i]);
        const char* text = texts[i]->c_str();
        glShaderSource(stages[i], 1, &text, nullptr);
        glCompileShader(stages[i]);
        GLint ok = GL_FALSE;
        glGetShaderiv(stages[i], GL_COMPILE_STATUS, &ok);
        // Does not return early, so the faults of both stages appear in one message and the GL
        // objects are still deleted below.
        if (!ok) {
            char info[2048] = {};
            glGetShaderInfoLog(stages[i], sizeof(info) - 1, nullptr, info);
            error += info;
        }
        glAttachShader(program, stages[i]);
    }
    GLint linked = GL_FALSE;
    if (error.empty()) {
        glLinkProgram(program);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            char info[2048] = {};
            glGetProgramInfoLog(program, sizeof(info) - 1, nullptr, info);
            error += info;
        }
    }
    // A shader attached to a program is merely marked here; it is freed when the program itself is
    // deleted on the next line.
    for (GLuint stage : stages) glDeleteShader(stage);
    glDeleteProgram(program);
    // Both conditions are needed: a driver may fail without writing a log, and then linked is
    // still false.
    if (error.empty() && linked) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
}

TEST_F(RenderFixture, EveryProgramBuildsInBothDialects) {
    EXPECT_EQ(renderer_->dialect(), ShaderDialect::Glsl330);
    // Desktop GL runs GLES 3.0 shaders where it offers ES3 compatibility (Mesa does).
    const bool esToo = epoxy_has_gl_extension("GL_ARB_ES3_compatibility");
    // The two ends of the range: no lights at all, where loops and arrays may vanish, and 8 of
    // each kind, the full arrays.
    for (const LightCounts& lights : {LightCounts{0, 0, 0}, LightCounts{8, 8, 8}}) {
        for (ShaderProgramKind kind : kKinds) {
            const int k = static_cast<int>(kind);
            EXPECT_TRUE(builds(shaderSource(kind, ShaderDialect::Glsl330, lights)))
                << "program " << k;
            if (esToo) {
                EXPECT_TRUE(builds(shaderSource(kind, ShaderDialect::Gles300, lights)))
                    << "program " << k << " (GLES)";
            }
        }
    }
    // Prints a note instead of skipping, since the desktop half of the test did run and its result
    // counts.
    if (!esToo) std::printf("this GL cannot build GLES shaders; only the 330 ones were built\n");
}

}  // namespace
}  // namespace dw::test
