// The world pass: what the camera sees, lit by the lights that reach each mesh, in
// instanced draws; then the sky behind, the shadows and the blended meshes.
#include "engine/render/RendererImpl.h"

namespace dw {

void Renderer::Impl::setInstanceOffset(size_t offset) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint k = 0; k < kInstanceVec4s; ++k)
        glVertexAttribPointer(kFirstInstanceLocation + k, 4, GL_FLOAT, GL_FALSE,
                              sizeof(InstanceData), byteOffset(offset + k * sizeof(glm::vec4)));
}

const PrimitiveRange& Renderer::Impl::rangeOf(int bucketKey) const {
    const int shape = bucketKey / 2;
    return ranges[shape / kDetailLevels][shape % kDetailLevels];
}

void Renderer::Impl::drawInstances(int bucketKey, size_t firstInstance, size_t count) {
    if (count == 0) return;
    const PrimitiveRange& range = rangeOf(bucketKey);
    // Our meshes are wound for a right-handed picture; the engine's world is left-handed, so
    // front faces come out clockwise on screen, and mirrored models flip that again.
    glFrontFace((bucketKey % 2) ? GL_CCW : GL_CW);
    setInstanceOffset(firstInstance * sizeof(InstanceData));
    glDrawElementsInstanced(GL_TRIANGLES, range.indexCount, GL_UNSIGNED_SHORT,
                            byteOffset(range.indexOffset), static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(count) * (range.indexCount / 3);
}

void Renderer::Impl::drawSky(const RenderFrame& frame, const glm::mat4& projection,
                             const glm::mat4& rotation) {
    const RenderSky& s = frame.sky;
    if (s.kind == SkyKind::Solid) return;  // the clear colour
    // Drawn after the opaque meshes at the far plane, so only uncovered pixels pay for it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    useProgram(programs[static_cast<int>(ShaderProgramKind::Sky)]);
    const glm::mat4 inverse = glm::inverse(projection * rotation);
    glUniformMatrix4fv(sky.inverseViewProj, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(sky.top, 1, glm::value_ptr(s.top));
    glUniform3fv(sky.horizon, 1, glm::value_ptr(s.horizon));
    glUniform3fv(sky.bottom, 1, glm::value_ptr(s.bottom));
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::prepareLights(const RenderFrame& frame) {
    const char* kinds[] = {"directional", "point", "spot"};
    const size_t counts[] = {frame.directionalLights.size(), frame.pointLights.size(),
                             frame.spotLights.size()};
    for (int k = 0; k < 3; ++k) {
        if (counts[k] > static_cast<size_t>(kMaxLightsPerKind) && !warnedLights[k]) {
            warnedLights[k] = true;
            logLine("Renderer: the frame has " + std::to_string(counts[k]) + " " + kinds[k] +
                    " lights; only the first " + std::to_string(kMaxLightsPerKind) +
                    " are drawn");
        }
    }
    auto safeDirection = [](glm::vec3 d, glm::vec3 fallback) {
        const float length = glm::length(d);
        return (std::isfinite(length) && length > 1e-6f) ? d / length : fallback;
    };
    auto radiance = [](glm::vec3 colour, float intensity) {
        return colour * std::max(intensity, 0.0f);
    };
    // The shader takes 1 / range^2. A light without range or brightness reaches nothing.
    auto reach = [](float range, glm::vec3 light) {
        const bool lit = std::isfinite(range) && range > 1e-4f && light != glm::vec3(0.0f);
        return lit ? range : -1.0f;
    };
    auto inverseSquare = [](float range) { return range > 0.0f ? 1.0f / (range * range) : 0.0f; };
    FrameLights& l = lights;

    l.directional = static_cast<int>(std::min<size_t>(counts[0], kMaxLightsPerKind));
    for (int i = 0; i < l.directional; ++i) {
        const DirectionalLight& light = frame.directionalLights[i];
        l.dirDirection[i] = glm::vec4(-safeDirection(light.direction, {0, -1, 0}), 0.0f);
        l.dirColour[i] = glm::vec4(radiance(light.colour, light.intensity), 0.0f);
    }
    l.point = static_cast<int>(std::min<size_t>(counts[1], kMaxLightsPerKind));
    for (int i = 0; i < l.point; ++i) {
        const PointLight& light = frame.pointLights[i];
        const glm::vec3 colour = radiance(light.colour, light.intensity);
        l.pointReach[i] = std::isfinite(glm::dot(light.position, glm::vec3(1.0f)))
                              ? reach(light.range, colour)
                              : -1.0f;
        l.pointPosition[i] = glm::vec4(light.position, inverseSquare(l.pointReach[i]));
        l.pointColour[i] = glm::vec4(colour, 0.0f);
    }
    l.spot = static_cast<int>(std::min<size_t>(counts[2], kMaxLightsPerKind));
    for (int i = 0; i < l.spot; ++i) {
        const SpotLight& light = frame.spotLights[i];
        const glm::vec3 colour = radiance(light.colour, light.intensity);
        const float half = 0.5f * std::clamp(light.angleDegrees, 1.0f, 179.0f);
        l.spotReach[i] = std::isfinite(glm::dot(light.position, glm::vec3(1.0f)))
                             ? reach(light.range, colour)
                             : -1.0f;
        l.spotPosition[i] = glm::vec4(light.position, inverseSquare(l.spotReach[i]));
        l.spotDirection[i] = glm::vec4(safeDirection(light.direction, {0, -1, 0}),
                                       std::cos(glm::radians(half)));
        l.spotColour[i] = glm::vec4(colour, std::cos(glm::radians(half * 0.8f)));
    }
}

// The lights whose range meets the mesh's bounding sphere; none for emissive meshes, which
// show their colour as is.
uint32_t Renderer::Impl::lightsReaching(glm::vec3 centre, float radius, bool emissive) const {
    if (emissive) return 0;
    uint32_t set = lights.directional > 0 ? kDirectionalBit : 0;
    auto reaches = [&](glm::vec4 position, float reach) {
        const glm::vec3 d = glm::vec3(position) - centre;
        const float limit = reach + radius;
        return reach > 0.0f && glm::dot(d, d) < limit * limit;
    };
    for (int i = 0; i < lights.point; ++i)
        if (reaches(lights.pointPosition[i], lights.pointReach[i])) set |= 1u << i;
    for (int i = 0; i < lights.spot; ++i)
        if (reaches(lights.spotPosition[i], lights.spotReach[i])) set |= 1u << (kSpotShift + i);
    return set;
}

// Makes the world program for the light set current, with the frame's uniforms and the set's
// lights packed to the front of the arrays. Null when it does not build.
const Renderer::Impl::WorldProgram* Renderer::Impl::useWorldProgram(uint32_t lightSet,
                                                                    const glm::mat4& viewProj,
                                                                    const RenderFrame& frame) {
    const uint32_t pointBits = lightSet & 0xffu;
    const uint32_t spotBits = (lightSet >> kSpotShift) & 0xffu;
    const int directional = (lightSet & kDirectionalBit) ? lights.directional : 0;
    const WorldProgram* world =
        worldProgram({directional, popcount(pointBits), popcount(spotBits)});
    if (!world) return nullptr;
    useProgram(world->program);
    glUniformMatrix4fv(world->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(world->cameraPos, 1, glm::value_ptr(frame.camera.position));
    const glm::vec3 ambient = glm::max(frame.ambient, glm::vec3(0.0f));
    glUniform3fv(world->ambient, 1, glm::value_ptr(ambient));
    if (directional) {
        glUniform4fv(world->dirDirection, directional, glm::value_ptr(lights.dirDirection[0]));
        glUniform4fv(world->dirColour, directional, glm::value_ptr(lights.dirColour[0]));
    }
    glm::vec4 a[kMaxLightsPerKind], b[kMaxLightsPerKind], c[kMaxLightsPerKind];
    int n = 0;
    for (int i = 0; i < lights.point; ++i) {
        if (!(pointBits & (1u << i))) continue;
        a[n] = lights.pointPosition[i];
        b[n++] = lights.pointColour[i];
    }
    if (n) {
        glUniform4fv(world->pointPosition, n, glm::value_ptr(a[0]));
        glUniform4fv(world->pointColour, n, glm::value_ptr(b[0]));
    }
    n = 0;
    for (int i = 0; i < lights.spot; ++i) {
        if (!(spotBits & (1u << i))) continue;
        a[n] = lights.spotPosition[i];
        b[n] = lights.spotDirection[i];
        c[n++] = lights.spotColour[i];
    }
    if (n) {
        glUniform4fv(world->spotPosition, n, glm::value_ptr(a[0]));
        glUniform4fv(world->spotDirection, n, glm::value_ptr(b[0]));
        glUniform4fv(world->spotColour, n, glm::value_ptr(c[0]));
    }
    return world;
}

// Draws a queue whose instances start at firstInstance: each run of neighbours with the same
// lights and bucket is one instanced draw. With flushAfterTriangles, flushes once when that
// many triangles have been sent.
void Renderer::Impl::drawQueued(const std::vector<Queued>& queue, size_t firstInstance,
                                const glm::mat4& viewProj, const RenderFrame& frame,
                                size_t flushAfterTriangles) {
    const WorldProgram* world = nullptr;
    size_t triangles = 0;
    size_t runStart = 0;
    for (size_t i = 1; i <= queue.size(); ++i) {
        const Queued& run = queue[runStart];
        if (i < queue.size() && queue[i].lights == run.lights && queue[i].key == run.key)
            continue;
        if (runStart == 0 || run.lights != queue[runStart - 1].lights)
            world = useWorldProgram(run.lights, viewProj, frame);
        if (world) drawInstances(run.key, firstInstance + runStart, i - runStart);
        const size_t before = triangles;
        triangles += (i - runStart) * static_cast<size_t>(rangeOf(run.key).indexCount / 3);
        if (flushAfterTriangles > 0 && before < flushAfterTriangles &&
            triangles >= flushAfterTriangles)
            glFlush();
        runStart = i;
    }
}

// The camera's matrices for a width x height drawable; a camera with broken numbers gets
// sane ones.
Renderer::Impl::View Renderer::Impl::viewOf(const RenderCamera& cam, int width, int height) {
    glm::quat rotation = cam.rotation;
    const float qLength = glm::length(rotation);
    rotation = (std::isfinite(qLength) && qLength > 1e-6f) ? rotation / qLength
                                                           : glm::quat(1, 0, 0, 0);
    const float fov = std::isfinite(cam.fovYDegrees) ? std::clamp(cam.fovYDegrees, 1.0f, 179.0f)
                                                     : 60.0f;
    const float nearPlane = std::isfinite(cam.nearPlane) ? std::max(cam.nearPlane, 0.001f) : 0.3f;
    const float farPlane = std::isfinite(cam.farPlane) ? std::max(cam.farPlane, nearPlane * 1.01f)
                                                       : 1000.0f;
    View v;
    v.rotation = glm::mat4_cast(glm::conjugate(rotation));
    v.view = v.rotation * glm::translate(glm::mat4(1.0f), -cam.position);
    v.projection = glm::perspectiveLH_NO(
        glm::radians(fov), static_cast<float>(width) / static_cast<float>(height), nearPlane,
        farPlane);
    v.viewProj = v.projection * v.view;
    return v;
}

// What is in view (inView), and the large opaque boxes among it that may hide the rest.
void Renderer::Impl::gatherInView(const RenderFrame& frame, const View& v, int width, int height) {
    // The view volume's planes, for skipping meshes out of sight (a.x*x + a.y*y + a.z*z + a.w
    // >= 0 inside).
    glm::vec4 planes[6];
    for (int axis = 0; axis < 3; ++axis) {
        const glm::vec4 row(v.viewProj[0][axis], v.viewProj[1][axis], v.viewProj[2][axis],
                            v.viewProj[3][axis]);
        const glm::vec4 w(v.viewProj[0][3], v.viewProj[1][3], v.viewProj[2][3], v.viewProj[3][3]);
        planes[axis * 2] = w + row;
        planes[axis * 2 + 1] = w - row;
    }
    const float pixelsPerUnitAtDepthOne = v.projection[1][1] * 0.5f * static_cast<float>(height);

    inView.clear();
    occlusion.reset(v.viewProj, width, height);
    for (size_t i = 0; i < frame.meshes.size(); ++i) {
        const RenderMesh& mesh = frame.meshes[i];
        const int p = static_cast<int>(mesh.primitive);
        if (p < 0 || p >= kPrimitiveCount) {
            if (!warnedPrimitive) {
                warnedPrimitive = true;
                logLine("Renderer: mesh " + std::to_string(i) + " has an unknown primitive kind " +
                        std::to_string(p) + "; it is not drawn");
            }
            continue;
        }
        const glm::mat4& m = mesh.model;
        const float det = glm::determinant(glm::mat3(m));
        if (!(std::fabs(det) > 1e-12f) || !(mesh.colour.a > 0.0f)) continue;  // nothing to see
        // Bounding sphere of the mesh's box.
        const glm::vec3 half = primitiveHalfExtents(mesh.primitive);
        const glm::vec3 extent = glm::abs(glm::vec3(m[0])) * half.x +
                                 glm::abs(glm::vec3(m[1])) * half.y +
                                 glm::abs(glm::vec3(m[2])) * half.z;
        const float radius = glm::length(extent);
        const glm::vec4 centre(glm::vec3(m[3]), 1.0f);
        bool visible = true;
        for (const glm::vec4& plane : planes)
            if (glm::dot(plane, centre) < -radius * glm::length(glm::vec3(plane))) visible = false;
        if (!visible) continue;
        const float depth = (v.view * centre).z;
        // Projected radius in pixels (unbounded when the camera is inside the sphere).
        const float pixels = depth > radius ? radius * pixelsPerUnitAtDepthOne / depth
                                            : std::numeric_limits<float>::infinity();
        const bool solid = !(mesh.colour.a < 0.999f);
        if (solid && mesh.primitive == Primitive::Box && pixels >= kOccluderPixels)
            occlusion.addOccluder(m, half);
        inView.push_back({depth, pixels, radius, static_cast<uint32_t>(i), det < 0.0f});
    }
}

// The queues of what is in view, leaving out what the occluders hide: opaque meshes grouped
// by the lights that reach them and by bucket (one instanced draw each) and near to far
// within, so that the depth test spares the shading of what is behind; blended ones far to
// near.
void Renderer::Impl::queueVisible(const RenderFrame& frame) {
    prepareLights(frame);
    opaque.clear();
    blended.clear();
    for (const InView& v : inView) {
        const RenderMesh& mesh = frame.meshes[v.mesh];
        if (occlusion.hides(mesh.model, primitiveHalfExtents(mesh.primitive))) continue;
        int detail = 0;  // boxes and planes look the same at every level
        if (mesh.primitive != Primitive::Box && mesh.primitive != Primitive::Plane)
            detail = v.pixels > kFineDetailPixels ? 0 : v.pixels > kMediumDetailPixels ? 1 : 2;
        const Queued queued{lightsReaching(glm::vec3(mesh.model[3]), v.radius, mesh.emissive),
                            bucketKey(static_cast<int>(mesh.primitive), detail, v.mirrored),
                            v.depth, v.mesh};
        (mesh.colour.a < 0.999f ? blended : opaque).push_back(queued);
    }
    std::sort(opaque.begin(), opaque.end(), [](const Queued& x, const Queued& y) {
        if (x.lights != y.lights) return x.lights < y.lights;
        if (x.key != y.key) return x.key < y.key;
        if (x.depth != y.depth) return x.depth < y.depth;
        return x.mesh < y.mesh;
    });
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Queued& x, const Queued& y) { return x.depth > y.depth; });
}

// The instance data of the queues, opaque first, in queue order.
void Renderer::Impl::fillInstances(const RenderFrame& frame) {
    instances.clear();
    auto addInstance = [this, &frame](const Queued& queued) {
        const RenderMesh& mesh = frame.meshes[queued.mesh];
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(mesh.model));
        InstanceData data;
        for (int c = 0; c < 4; ++c) data.model[c] = mesh.model[c];
        for (int c = 0; c < 3; ++c) data.normal[c] = glm::vec4(normalMatrix[c], 0.0f);
        data.normal[0].w = mesh.emissive ? 1.0f : 0.0f;
        data.colour = glm::clamp(mesh.colour, glm::vec4(0.0f), glm::vec4(1.0f));
        instances.push_back(data);
    };
    for (const Queued& queued : opaque) addInstance(queued);
    for (const Queued& queued : blended) addInstance(queued);
    stats.meshes = static_cast<int>(instances.size());
}

void Renderer::Impl::drawWorld(const RenderFrame& frame, int width, int height) {
    const View v = viewOf(frame.camera, width, height);
    const RenderSky& sky = frame.sky;
    const glm::vec3 clearColour = sky.kind == SkyKind::Solid ? sky.colour : sky.horizon;
    glClearColor(clamp01(clearColour.r), clamp01(clearColour.g), clamp01(clearColour.b), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    gatherInView(frame, v, width, height);
    queueVisible(frame);
    fillInstances(frame);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    if (!instances.empty()) {
        glBindVertexArray(meshVao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)),
                     instances.data(), GL_STREAM_DRAW);
        // A software rasteriser gets the first third of the opaque triangles to work on
        // while the rest are still being set up (a frame about a millisecond shorter on
        // llvmpipe); a GPU gets the frame in one go.
        size_t flushAfter = 0;
        if (feedRasteriserThreads) {
            for (const Queued& queued : opaque)
                flushAfter += static_cast<size_t>(rangeOf(queued.key).indexCount / 3);
            flushAfter /= 3;
        }
        drawQueued(opaque, 0, v.viewProj, frame, flushAfter);
    }
    drawSky(frame, v.projection, v.rotation);
    drawShadows(frame, v.viewProj);
    if (!blended.empty()) {
        glBindVertexArray(meshVao);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_CULL_FACE);
        drawQueued(blended, opaque.size(), v.viewProj, frame);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
}

}  // namespace dw
