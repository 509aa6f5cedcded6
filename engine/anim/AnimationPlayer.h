#pragma once
// The animation player and the state-machine animator: components that play a rig's clips
// by name, raise the clips' events on the scripts of their object, and give the renderer the
// world pose of every part.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ClipPlayback.h"
#include "engine/core/Engine.h"

namespace dw {

// Rigs and clip sets by name, read once from assets/rigs and assets/clips.
class AnimLibrary {
public:
    explicit AnimLibrary(Engine& e) : engine_(e) {}
    std::shared_ptr<const Rig> rig(const std::string& name);
    std::shared_ptr<const ClipSet> clips(const std::string& clipSet);
    // Reads the rig of that name under the asset folder `assets`, and its clips, into the
    // process's caches, so that a library asking for them later finds them read. Logs nothing
    // (a problem is written when a library asks); safe on any thread.
    static void readAhead(const std::filesystem::path& assets, const std::string& rigName);

private:
    Engine& engine_;
    std::map<std::string, std::shared_ptr<const Rig>> rigs_;
    std::map<std::string, std::shared_ptr<const ClipSet>> clips_;
};

struct PosedPart {
    PartShape shape;
    Mat4 model;  // unit primitive to world
    Vec4 colour;
};

class AnimationPlayer : public Component {
public:
    static constexpr const char* kType = "AnimationPlayer";
    std::string rig;          // assets/rigs/<rig>.yaml
    std::string clip;         // played when the object loads (optional)
    std::vector<std::string> recolour;  // "partName #rrggbb": colours of this character

    void play(const std::string& name);
    bool has(const std::string& name) const;
    float length(const std::string& name) const;  // seconds; 0 when absent
    void setSpeed(const std::string& name, float speed);
    float speed(const std::string& name) const;
    const std::string& current() const;
    bool isPlaying() const;
    void stop();

    void onLoad() override;
    void everyFrame() override;
    static void bind(Binding<AnimationPlayer>& b);

    // The world pose of every part (for drawing and for tests).
    void posedParts(std::vector<PosedPart>& out) const;
    const ClipPlayback* playback() const { return playback_.get(); }

protected:
    void ensureLoaded();
    std::unique_ptr<ClipPlayback> playback_;
    std::map<std::string, Vec3> colours_;
    bool loaded_ = false;
    mutable std::vector<JointPose> scratch_;
};

// A player driven by named boolean parameters: each transition "param=true -> clip" plays
// its clip when the parameter takes that value (the first matching transition wins).
class Animator : public AnimationPlayer {
public:
    static constexpr const char* kType = "Animator";
    std::vector<std::string> transitions;

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;

    void everyFrame() override;
    static void bind(Binding<Animator>& b);

private:
    struct Transition {
        std::string param;
        bool value;
        std::string clip;
    };
    void parse();
    std::vector<Transition> parsed_;
    bool parsedDone_ = false;
    std::map<std::string, bool, std::less<>> params_;
    std::map<std::string, bool, std::less<>> applied_;
};

void registerAnimTypes(Registry& r);

}  // namespace dw
