#pragma once
// The renderer's GLSL, written once in the subset shared by desktop GL 3.3 core and GLES 3.0;
// only the first lines differ between the two dialects.
#include <cstdint>
#include <string>

namespace dw {

enum class ShaderDialect : uint8_t {
    Glsl330,  // "#version 330 core" (desktop OpenGL 3.3 core)
    Gles300,  // "#version 300 es" with default precisions (phones, WebGL 2)
};

enum class ShaderProgramKind : uint8_t {
    World,   // lit primitives, instanced
    Sky,     // full-screen gradient behind the world
    Shadow,  // contact shadow discs on the ground
    Screen,  // rectangles and text on top: plain (and rounded, outlined) rectangles,
    ScreenText,  // text from a glyph atlas,
    ScreenFill,  // rectangles filled part way (bars, dials)
};
constexpr int kShaderProgramKinds = 6;

struct ShaderSource {
    std::string vertex;
    std::string fragment;
};

// The version line (and, for GLES, the precision lines) that starts every shader.
std::string shaderHeader(ShaderDialect dialect);

// How many lights of each kind the world program is built for (0 to kMaxLightsPerKind).
struct LightCounts {
    int directional = 0;
    int point = 0;
    int spot = 0;
};

ShaderSource shaderSource(ShaderProgramKind kind, ShaderDialect dialect,
                          const LightCounts& lights = {});

}  // namespace dw
