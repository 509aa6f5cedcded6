/*
 * Assembles the GLSL text of the renderer's programs from string pieces; nothing is compiled here
 * and no state is kept. shaderSource picks a vertex and a fragment body by program kind, then puts
 * the dialect's header, the shared varyings, the name macros and the defines in front of them. The
 * order matters: the version line must come first, and macros and declarations must precede the
 * bodies that use them. For the world it also writes one call per light into the fragment body, so
 * a different mix of lights means a different text.
 */
#include "engine/render/Shaders.h"

#include <algorithm>
#include <string>

#include "engine/render/RenderFrame.h"

namespace dw {

namespace {

// Both dialects accept everything below: layout locations on inputs and fragment outputs,
// flat varyings, uniform arrays indexed by constants, gl_VertexID.

// The world, the sky and the shadows hand their fragments the same varyings, the world's, and
// each fragment shader reads all of them (behind a branch on uZero that is never taken). A
// software renderer builds a set-up routine for each different set of fragment inputs it meets,
// a few milliseconds each before the first frame: with one set, it builds one for the three.
// The screen's programs share another set; giving them the world's would cost every lit pixel.
const char* kSceneVaryings = R"(
DW_VARYING vec3 vWorldPos;
DW_VARYING vec3 vNormal;
// The same for the whole mesh: flat ones cost nothing to interpolate.
flat DW_VARYING vec4 vColour;
flat DW_VARYING float vEmissive;

uniform float uZero;  // never set, so 0
)";

// Zeros the compiler cannot see through, a different one for each component: it drops a
// varying it can tell is constant, or the same as another, and the inputs would differ again.
const char* kClearVaryings = R"(
void clearVaryings() {
    vec4 id = vec4(float(gl_VertexID)) + vec4(1.0, 2.0, 3.0, 4.0);
    vWorldPos = uZero * id.xyz;
    vNormal = uZero * (id.xyz + 4.0);
    vColour = uZero * (id + 8.0);
    vEmissive = uZero * (id.w + 12.0);
}
)";

// Called by the sky and shadow fragments in their branch on uZero. Each of the four varyings has
// to stay in the sum: one left out could be dropped as unused, and the programs' inputs would
// differ again. The world's fragment body reads them itself.
const char* kEveryVarying = R"(
vec4 everyVarying() { return vec4(vWorldPos + vNormal, vEmissive) + vColour; }
)";

// The sky's ray travels in vWorldPos under another name, so it adds no varying. Writing vRay
// overwrites vWorldPos, which is why the vertex body clears first and writes the ray afterwards.
const char* kSkyNames = R"(
#define vRay vWorldPos
)";

// The disc coordinate and the alpha share one vec3. The alpha is interpolated along with it, but
// as it is the same at all four corners of a disc it arrives unchanged.
const char* kShadowNames = R"(
#define vLocal vWorldPos.xy
#define vAlpha vWorldPos.z
)";

// The matrices arrive as columns, one attribute each, since an instance attribute holds at most a
// vec4. The normal matrix needs only three components a column, which leaves aNormal0.w free for
// the emissive flag. vNormal is not unit length after the matrix and interpolation, so the
// fragment normalizes it. The locations are a contract with the code that sets up the vertex
// array: changing one here means changing it there.
const char* kWorldVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aNormal0;  // w: 1 for emissive
layout(location = 7) in vec4 aNormal1;
layout(location = 8) in vec4 aNormal2;
layout(location = 9) in vec4 aColour;

uniform mat4 uViewProj;

void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = mat3(aNormal0.xyz, aNormal1.xyz, aNormal2.xyz) * aNormal;
    vColour = aColour;
    vEmissive = aNormal0.w;
    gl_Position = uViewProj * world;
}
)";

// The light counts are compiled in (DW_DIRECTIONAL_LIGHTS and so on) and each light gets its
// own written-out call in place of DW_LIGHT_CALLS: software renderers run loops, even of a
// known length, far slower than straight code. Nor are there early outs, as they run both
// sides of a branch anyway: a light out of range or a surface facing away adds nothing
// through the arithmetic instead. Inverse square roots stand in for lengths and divisions.
const char* kWorldFragment = R"(
uniform vec3 uCameraPos;
uniform vec3 uAmbient;
uniform vec4 uDirDirection[8];   // xyz: towards the light
uniform vec4 uDirColour[8];      // rgb: colour * intensity
uniform vec4 uPointPosition[8];  // w: 1 / range^2
uniform vec4 uPointColour[8];
uniform vec4 uSpotPosition[8];   // w: 1 / range^2
uniform vec4 uSpotDirection[8];  // xyz: the way the cone points, w: cos of the outer half angle
uniform vec4 uSpotColour[8];     // w: cos of the inner half angle

layout(location = 0) out vec4 fragColour;

const float kSpecular = 0.25;

// One light arriving from direction l (unit, towards the light) with colour * attenuation.
// nv is dot(n, v), the same for every light.
void addLight(vec3 n, vec3 v, float nv, vec3 l, vec3 colour, float attenuation,
              inout vec3 diffuse, inout vec3 specular) {
    float cosine = dot(n, l);
    // dot(n, h) for the half vector h = normalize(l + v), as |l + v|^2 = 2 + 2 dot(l, v).
    float s = max((cosine + nv) * inversesqrt(max(2.0 + 2.0 * dot(l, v), 1e-8)), 0.0);
    // A highlight of power 32 by squaring (cheaper than pow), on the lit side only.
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    diffuse += colour * (max(cosine, 0.0) * attenuation);
    specular += colour * ((cosine > 0.0 ? kSpecular * s : 0.0) * attenuation);
}

// (1 - (distance / range)^2)^2, zero at and beyond the range.
float falloff(float distanceSquared, float inverseRangeSquared) {
    float window = 1.0 - min(distanceSquared * inverseRangeSquared, 1.0);
    return window * window;
}

void addDirectionalLight(int i, vec3 n, vec3 v, float nv, inout vec3 diffuse,
                         inout vec3 specular) {
    addLight(n, v, nv, uDirDirection[i].xyz, uDirColour[i].rgb, 1.0, diffuse, specular);
}

void addPointLight(int i, vec3 n, vec3 v, float nv, inout vec3 diffuse, inout vec3 specular) {
    vec3 d = uPointPosition[i].xyz - vWorldPos;
    float distanceSquared = dot(d, d);
    vec3 l = d * inversesqrt(max(distanceSquared, 1e-8));
    addLight(n, v, nv, l, uPointColour[i].rgb, falloff(distanceSquared, uPointPosition[i].w),
             diffuse, specular);
}

void addSpotLight(int i, vec3 n, vec3 v, float nv, inout vec3 diffuse, inout vec3 specular) {
    vec3 d = uSpotPosition[i].xyz - vWorldPos;
    float distanceSquared = dot(d, d);
    vec3 l = d * inversesqrt(max(distanceSquared, 1e-8));
    float cone =
        smoothstep(uSpotDirection[i].w, uSpotColour[i].w, dot(-l, uSpotDirection[i].xyz));
    addLight(n, v, nv, l, uSpotColour[i].rgb,
             cone * falloff(distanceSquared, uSpotPosition[i].w), diffuse, specular);
}

void main() {
    // Every light mix reads every input (vColour below), though the unlit ones never here.
    if (uZero > 0.5) {
        fragColour = vec4(vWorldPos + vNormal, vEmissive);
        return;
    }
    if (vEmissive > 0.5) {
        fragColour = vColour;
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorldPos);
    float nv = dot(n, v);
    vec3 diffuse = uAmbient;
    vec3 specular = vec3(0.0);
DW_LIGHT_CALLS
    fragColour = vec4(vColour.rgb * diffuse + specular, vColour.a);
}
)";

// Needs no vertex buffer, just a draw of three vertices. Ids 0, 1 and 2 give the corners (0, 0),
// (2, 0) and (0, 2), which become (-1, -1), (3, -1) and (-1, 3): the screen's square lies inside
// that triangle. Depth comes out as exactly 1, so against a buffer cleared to 1 the sky passes
// only a test that accepts equal values. The ray is not divided by w, as only its direction
// matters.
const char* kSkyVertex = R"(
uniform mat4 uInverseViewProj;  // of the camera's rotation only

// The view ray through the vertex, vRay, is affine in the screen position (the far plane's w
// is the same everywhere), so the interpolated ray is exact and the fragments need no matrix.
void main() {
    clearVaryings();
    // One triangle that covers the screen.
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vec2 ndc = corner * 2.0 - 1.0;
    vRay = (uInverseViewProj * vec4(ndc, 1.0, 1.0)).xyz;
    gl_Position = vec4(ndc, 1.0, 1.0);  // at the far plane
}
)";

// The ray arrives with varying length, so `up` is its y over its length: 1 straight up, 0 at the
// horizon, -1 straight down. The blend 1 - (1 - |up|)^2 leaves the horizon colour quickly and
// flattens towards the poles: 0.5 gives 0.75. The clamp keeps rounding from taking `up` past 1.
const char* kSkyFragment = R"(
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;

layout(location = 0) out vec4 fragColour;

void main() {
    if (uZero > 0.5) {
        fragColour = everyVarying();
        return;
    }
    float up = clamp(vRay.y * inversesqrt(dot(vRay, vRay)), -1.0, 1.0);
    float t = 1.0 - (1.0 - abs(up)) * (1.0 - abs(up));
    vec3 colour = up >= 0.0 ? mix(uHorizon, uTop, t) : mix(uHorizon, uBottom, t);
    fragColour = vec4(colour, 1.0);
}
)";

// Spreads a square's corners along the ellipse's half axes. With centre (10, 5) and axes (2, 0)
// and (0, 1), corner (1, 1) lands at x 12, z 6. vLocal keeps the plain corner, so the rim is at
// length 1 whatever the ellipse's shape. clearVaryings must run first, because vLocal and vAlpha
// are parts of vWorldPos and would be wiped by a later call. The attribute layout must match the
// instances that drawShadows fills.
const char* kShadowVertex = R"(
layout(location = 0) in vec2 aCorner;  // -1..1
layout(location = 1) in vec4 aDisc;    // centre x, centre z, alpha, unused
layout(location = 2) in vec4 aAxes;    // the ellipse's two half axes on the ground (x, z each)

uniform mat4 uViewProj;

// A centimetre above the ground keeps the discs in front of it at any angle out to a couple of
// hundred metres, without a polygon offset (which would need a set-up routine of its own).
const float kLift = 0.01;

void main() {
    clearVaryings();
    vLocal = aCorner;
    vAlpha = aDisc.z;
    vec2 ground = aDisc.xy + aAxes.xy * aCorner.x + aAxes.zw * aCorner.y;
    gl_Position = uViewProj * vec4(ground.x, kLift, ground.y, 1.0);
}
)";

// Full strength out to 0.35 of the radius, then a smooth fall to nothing at the rim: at 0.675,
// halfway between, an alpha of 0.4 has dropped to 0.2. The square's corners lie beyond length 1
// and are discarded. The colour is black, so blending with this alpha only darkens the ground.
const char* kShadowFragment = R"(
layout(location = 0) out vec4 fragColour;

void main() {
    if (uZero > 0.5) {
        fragColour = everyVarying();
        return;
    }
    float r = length(vLocal);
    float a = vAlpha * (1.0 - smoothstep(0.35, 1.0, r));
    if (a <= 0.0) discard;
    fragColour = vec4(0.0, 0.0, 0.0, a);
}
)";

// Maps pixels to clip space: on an 800 by 600 screen, (400, 150) becomes (0, -0.5). Flat outputs
// take their value from a single vertex of each triangle, so a quad must carry equal values at its
// four corners, as addQuad gives it. The order of the attributes follows the fields that addQuad
// fills in. vLocal alone is interpolated, and serves as a distance from the centre for rectangles
// and as a texture coordinate for text.
const char* kScreenVertex = R"(
layout(location = 0) in vec2 aPosition;  // pixels, origin bottom left
layout(location = 1) in vec2 aLocal;     // pixels from the rect's centre; atlas uv for text
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec4 aRect;  // half width, half height, corner radius, outline width
layout(location = 5) in vec4 aFill;  // mode (0 none, 1 horizontal, 2 vertical, 3 radial,
                                     // 4 text), amount, reversed, unused

uniform vec2 uScreenSize;

// All but vLocal are the same at the four corners: flat ones cost nothing to interpolate.
out vec2 vLocal;
flat out vec4 vColour;
flat out vec4 vOutline;
flat out vec4 vRect;
flat out vec4 vFill;

void main() {
    vLocal = aLocal;
    vColour = aColour;
    vOutline = aOutline;
    vRect = aRect;
    vFill = aFill;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One source for the three screen programs; each keeps only its own part (DW_SCREEN_TEXT,
// DW_SCREEN_FILL), as a software renderer runs every part of a shader for every pixel.
const char* kScreenFragment = R"(
in vec2 vLocal;
flat in vec4 vColour;
flat in vec4 vOutline;
flat in vec4 vRect;
flat in vec4 vFill;

uniform sampler2D uAtlas;
uniform float uZero;  // never set, so 0

layout(location = 0) out vec4 fragColour;

const float kTwoPi = 6.28318530718;

float roundedBoxDistance(vec2 p, vec2 halfSize, float radius) {
    vec2 q = abs(p) - halfSize + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

void main() {
#ifdef DW_SCREEN_TEXT
    float coverage = texture(uAtlas, vLocal).r;
    if (coverage <= 0.0) discard;
    fragColour = vec4(vColour.rgb, vColour.a * coverage);
#else
    vec2 halfSize = vRect.xy;
#ifdef DW_SCREEN_FILL
    int mode = int(vFill.x + 0.5);
    if (vFill.y < 1.0) {
        float t;
        if (mode == 1) {
            t = (vLocal.x + halfSize.x) / (2.0 * halfSize.x);
        } else if (mode == 2) {
            t = (vLocal.y + halfSize.y) / (2.0 * halfSize.y);
        } else {
            t = atan(vLocal.x, vLocal.y) / kTwoPi;  // 0 at 12 o'clock, growing clockwise
            if (t < 0.0) t += 1.0;
        }
        if (vFill.z > 0.5) t = 1.0 - t;
        if (t > vFill.y) discard;
    }
#endif
    float radius = min(vRect.z, min(halfSize.x, halfSize.y));
    float d = roundedBoxDistance(vLocal, halfSize, radius);
    float coverage = clamp(0.5 - d, 0.0, 1.0);
    if (coverage <= 0.0) discard;
    vec4 colour = vColour;
    if (vRect.w > 0.0) colour = mix(vOutline, vColour, clamp(0.5 - (d + vRect.w), 0.0, 1.0));
    fragColour = vec4(colour.rgb, colour.a * coverage);
#endif
    // Each screen program reads every input, though never here, so that a software
    // renderer sets up their triangles with one routine, built once, instead of one each.
    if (uZero > 0.5) fragColour = vLocal.xyxy + vColour + vOutline + vRect + vFill;
}
)";

}  // namespace

std::string shaderHeader(ShaderDialect dialect) {
    // GLES gives fragment shaders no default precision for floats, so one must be declared.
    // Setting it for both stages also keeps uniforms that they share, such as uZero, at one
    // precision, which linking requires.
    if (dialect == ShaderDialect::Gles300)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    return "#version 330 core\n";
}

// Returns both texts of one program. `lights` matters for the world alone; the other kinds ignore
// it.
ShaderSource shaderSource(ShaderProgramKind kind, ShaderDialect dialect,
                          const LightCounts& lights) {
    // The world is the default, so its case below has nothing to set.
    const char* vertex = kWorldVertex;
    const char* fragment = kWorldFragment;
    const char* names = "";
    bool scene = true;  // in the world's varyings
    switch (kind) {
        case ShaderProgramKind::World: break;
        case ShaderProgramKind::Sky:
            vertex = kSkyVertex;
            fragment = kSkyFragment;
            names = kSkyNames;
            break;
        case ShaderProgramKind::Shadow:
            vertex = kShadowVertex;
            fragment = kShadowFragment;
            names = kShadowNames;
            break;
        case ShaderProgramKind::Screen:
        case ShaderProgramKind::ScreenText:
        case ShaderProgramKind::ScreenFill:
            vertex = kScreenVertex;
            fragment = kScreenFragment;
            // Screen bodies declare their own varyings and uZero, so the scene's pieces must stay
            // out of them.
            scene = false;
            break;
    }
    // `header` grows into everything that precedes the fragment body, so the vertex text takes its
    // copy while it is still just the version and precision lines.
    std::string header = shaderHeader(dialect);
    std::string vertexText = header;
    if (scene) {
        // One set of declarations serves both stages, as `out` here and `in` below, so the two
        // sides cannot drift apart and fail to link. clearVaryings goes only into the vertex text,
        // as it writes the varyings and reads gl_VertexID.
        vertexText += std::string("#define DW_VARYING out\n") + kSceneVaryings + kClearVaryings;
        header += std::string("#define DW_VARYING in\n") + kSceneVaryings + kEveryVarying;
    }
    // Macros do not carry over from one shader to the other, so both texts get the names, ahead of
    // the body that uses them.
    vertexText += std::string(names) + vertex;
    header += names;
    // Stays empty for the sky, the shadows and plain rectangles. It goes into the fragment text
    // only.
    std::string defines;
    if (kind == ShaderProgramKind::ScreenText) defines = "#define DW_SCREEN_TEXT\n";
    if (kind == ShaderProgramKind::ScreenFill) defines = "#define DW_SCREEN_FILL\n";
    if (kind == ShaderProgramKind::World) {
        // Counts out of range go to the nearest end, so -1 builds the program for no lights of
        // that kind.
        auto count = [](int n) { return std::to_string(std::clamp(n, 0, kMaxLightsPerKind)); };
        defines = "#define DW_DIRECTIONAL_LIGHTS " + count(lights.directional) +
                  "\n#define DW_POINT_LIGHTS " + count(lights.point) +
                  "\n#define DW_SPOT_LIGHTS " + count(lights.spot) + "\n";
        std::string calls;
        // The names must match the functions in kWorldFragment, as they are pasted into its text.
        const struct {
            const char* function;
            int count;
        } kinds[] = {{"addDirectionalLight", lights.directional},
                     {"addPointLight", lights.point},
                     {"addSpotLight", lights.spot}};
        // Two directional lights and one point light give addDirectionalLight(0, ...),
        // addDirectionalLight(1, ...) and addPointLight(0, ...). The arguments are local variables
        // of the shader's main, so renaming one there means renaming it here.
        for (const auto& kind : kinds)
            for (int i = 0; i < std::clamp(kind.count, 0, kMaxLightsPerKind); ++i)
                calls += std::string("    ") + kind.function + "(" + std::to_string(i) +
                         ", n, v, nv, diffuse, specular);\n";
        std::string body = fragment;
        // The line break is part of the marker, so the whole line is replaced. With no lights it
        // simply vanishes, and surfaces get the ambient light alone.
        const std::string marker = "DW_LIGHT_CALLS\n";
        if (const size_t at = body.find(marker); at != std::string::npos)
            body.replace(at, marker.size(), calls);
        return {vertexText, header + defines + body};
    }
    return {vertexText, header + defines + fragment};
}

}  // namespace dw
