/*
 * Turns rig and clip names into a running playback on an object and moves it on frame by frame.
 * AnimLibrary resolves names to shared, read-only rigs and clip sets and remembers the answers,
 * failures included. AnimationPlayer builds its ClipPlayback from these on first need; its frame
 * step advances the playback and hands the clip events to the object's components, and
 * posedParts() turns the sampled joints into world matrices. Animator sits on top: it compares its
 * boolean parameters with their values of the frame before, starts a clip on a change, then runs
 * the player's frame step.
 */
#include "engine/anim/AnimationPlayer.h"

#include <sstream>


namespace dw {

namespace {
std::filesystem::path assetDir(Engine& e) { return e.service<AssetFolder>().assets(); }
// The name becomes part of an asset path, so separators and ".." are refused, as is the empty
// name: "hero" passes, "a/b" and "../hero" do not.
bool safeName(const std::string& n) {
    return !n.empty() && n.find("..") == std::string::npos && n.find('/') == std::string::npos &&
           n.find('\\') == std::string::npos;
}
}  // namespace

std::shared_ptr<const Rig> AnimLibrary::rig(const std::string& name) {
    // A null entry counts as found: a rig that failed to load is neither tried nor logged again by
    // this library.
    if (auto it = rigs_.find(name); it != rigs_.end()) return it->second;
    std::shared_ptr<const Rig> r;
    if (!safeName(name)) {
        engine_.log.write("rig name \"" + name + "\" is not a plain name");
    } else {
        r = loadRigOnce((assetDir(engine_) / "rigs" / (name + ".yaml")).string(), engine_.log);
    }
    rigs_[name] = r;
    return r;
}

std::shared_ptr<const ClipSet> AnimLibrary::clips(const std::string& set) {
    if (auto it = clips_.find(set); it != clips_.end()) return it->second;
    std::shared_ptr<const ClipSet> c;
    if (safeName(set)) c = loadClipSetOnce((assetDir(engine_) / "clips" / set).string(), engine_.log);
    clips_[set] = c;
    return c;
}

void AnimLibrary::readAhead(const std::filesystem::path& assets, const std::string& rigName) {
    if (!safeName(rigName)) return;
    Log quiet;
    quiet.setEcho(false);
    const auto r = loadRigOnce((assets / "rigs" / (rigName + ".yaml")).string(), quiet);
    // A rig without a clipSet uses the set of its own name. ensureLoaded() makes the same choice,
    // and the two must agree or the wrong folder is read ahead. With no rig the set stays empty
    // and safeName() stops it.
    const std::string set = r ? (r->clipSet.empty() ? r->name : r->clipSet) : "";
    if (safeName(set)) loadClipSetOnce((assets / "clips" / set).string(), quiet);
}

void AnimationPlayer::bind(Binding<AnimationPlayer>& b) {
    b.field("rig", &AnimationPlayer::rig).field("clip", &AnimationPlayer::clip).field("recolour", &AnimationPlayer::recolour);
}

void Animator::bind(Binding<Animator>& b) {
    b.field("rig", &Animator::rig)
        .field("clip", &Animator::clip)
        .field("recolour", &Animator::recolour)
        .field("transitions", &Animator::transitions);
}

void registerAnimTypes(Registry& r) {
    r.addComponent<AnimationPlayer>("AnimationPlayer");
    r.addComponent<Animator>("Animator");
}

void AnimationPlayer::ensureLoaded() {
    if (loaded_) return;
    // Set before the work, so a failed load is not repeated each frame. After this call playback_
    // is never null, even without a rig, which is why the methods that call ensureLoaded() use it
    // unchecked.
    loaded_ = true;
    auto& lib = engine().service<AnimLibrary>();
    std::shared_ptr<const Rig> r = rig.empty() ? nullptr : lib.rig(rig);
    std::shared_ptr<const ClipSet> c = r ? lib.clips(r->clipSet.empty() ? r->name : r->clipSet) : nullptr;
    playback_ = std::make_unique<ClipPlayback>(r, c, engine().log, object().name());
    for (const auto& entry : recolour) {
        std::istringstream in(entry);
        std::string part, hex;
        in >> part >> hex;
        if (hex.size() == 7 && hex[0] == '#') {
            try {
                // "arm #ff8000" gives 0xff8000: red 255/255 = 1, green 128/255 = about 0.5, blue
                // 0. When stoul throws, the empty catch lets control fall through to the log line
                // below.
                const unsigned v = static_cast<unsigned>(std::stoul(hex.substr(1), nullptr, 16));
                colours_[part] = Vec3(((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f);
                continue;
            } catch (...) {
            }
        }
        engine().log.write(object().name() + ": recolour entry \"" + entry + "\" is not \"part #rrggbb\"");
    }
}

void AnimationPlayer::onLoad() {
    ensureLoaded();
    if (!clip.empty()) play(clip);
}

void AnimationPlayer::play(const std::string& name) {
    ensureLoaded();
    playback_->play(name);
}
bool AnimationPlayer::has(const std::string& name) const {
    // The const queries load on first use as well, so a script may ask before onLoad() has run.
    const_cast<AnimationPlayer*>(this)->ensureLoaded();
    return playback_->has(name);
}
float AnimationPlayer::length(const std::string& name) const {
    const_cast<AnimationPlayer*>(this)->ensureLoaded();
    return playback_->length(name);
}
void AnimationPlayer::setSpeed(const std::string& name, float s) {
    ensureLoaded();
    playback_->setSpeed(name, s);
}
float AnimationPlayer::speed(const std::string& name) const {
    const_cast<AnimationPlayer*>(this)->ensureLoaded();
    return playback_->speed(name);
}
const std::string& AnimationPlayer::current() const {
    const_cast<AnimationPlayer*>(this)->ensureLoaded();
    return playback_->current();
}
// Does not load: before the first load nothing can be playing.
bool AnimationPlayer::isPlaying() const { return playback_ && playback_->playing(); }
void AnimationPlayer::stop() {
    if (playback_) playback_->stop();
}

void AnimationPlayer::everyFrame() {
    ensureLoaded();
    std::vector<std::string> events;
    // Events are collected here and raised only after the advance is done, so a handler may call
    // play() or stop() without changing the playback in mid-step.
    playback_->advance(engine().time.deltaTime, events);
    for (const auto& ev : events) {
        // The event goes to every active component, with no stop at the first that takes it; the
        // log line appears only when none did.
        bool handled = false;
        auto comps = object().components();
        for (auto& c : comps)
            if (c->isActiveAndEnabled() && engine().registry.call(*c, ev)) handled = true;
        if (!handled) engine().log.write(object().name() + ": no script takes the animation event \"" + ev + "\"");
    }
}

void AnimationPlayer::posedParts(std::vector<PosedPart>& out) const {
    if (!playback_ || !playback_->rig()) return;
    const Rig& r = *playback_->rig();
    // scratch_ is kept between calls to reuse its storage. It is written from this const method,
    // so two threads must not pose the same player at once.
    playback_->samplePose(scratch_);
    const std::vector<JointPose> world = worldPose(r, scratch_, engine().log);
    const Mat4 base = transform().localToWorld();
    for (size_t j = 0; j < r.joints.size() && j < world.size(); ++j) {
        const Mat4 joint = glm::translate(Mat4(1.0f), world[j].position) * glm::mat4_cast(world[j].rotation);
        for (const RigPart& p : r.joints[j].parts) {
            Vec3 scale = p.size;
            // The renderer's unit capsule and cylinder are 2 tall: their size is a full height.
            if (p.shape == PartShape::Capsule || p.shape == PartShape::Cylinder) scale.y *= 0.5f;
            // Applied from right to left: scale the unit shape, turn it, move it to its offset in
            // the joint, then go through the joint and the object to the world. Scaling must come
            // first, or it would stretch the offset too.
            const Mat4 m = base * joint * glm::translate(Mat4(1.0f), p.offset) * glm::mat4_cast(p.rotationQuat) *
                           glm::scale(Mat4(1.0f), scale);
            auto it = colours_.find(p.name);
            const Vec3 c = it != colours_.end() ? it->second : p.colour;
            out.push_back({p.shape, m, Vec4(c, 1.0f)});
        }
    }
}

void Animator::parse() {
    // The list is parsed once, so changes to transitions after the first frame or setBool() have
    // no effect.
    if (parsedDone_) return;
    parsedDone_ = true;
    for (const auto& t : transitions) {
        // "trip=true -> trip"
        const auto arrow = t.find("->");
        const auto eq = t.find('=');
        // The last test refuses an "=" that stands only after the arrow, as in "trip -> a=b".
        if (arrow == std::string::npos || eq == std::string::npos || eq > arrow) {
            engine().log.write(object().name() + ": animator transition \"" + t + "\" is not \"param=true -> clip\"");
            continue;
        }
        auto trim = [](std::string s) {
            const auto a = s.find_first_not_of(' ');
            const auto b = s.find_last_not_of(' ');
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        const std::string value = trim(t.substr(eq + 1, arrow - eq - 1));
        // For "trip=true -> fall", eq is 4 and arrow is 10: the value is the 5 characters from 5,
        // trimmed to "true", and the clip is the text from 12, trimmed to "fall". A value other
        // than "true" counts as false.
        parsed_.push_back({trim(t.substr(0, eq)), value == "true", trim(t.substr(arrow + 2))});
    }
}

void Animator::setBool(const std::string& name, bool value) {
    parse();
    // Takes effect at the next everyFrame(); a value set and put back between two frames starts
    // nothing.
    params_[name] = value;
}

bool Animator::getBool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second;
}

void Animator::everyFrame() {
    parse();
    // A transition fires when its parameter has just come to its value; of those that fire in
    // one frame, the first listed wins.
    for (const Transition& t : parsed_) {
        const bool now = getBool(t.param);
        auto it = applied_.find(t.param);
        const bool before = it != applied_.end() && it->second;
        if (now == t.value && (it == applied_.end() || before != now)) {
            // A parameter seen for the first time may fire only a "true" transition. With
            // "trip=false -> walk", a trip that was never true plays nothing on the first frame;
            // going from true to false later plays walk.
            if (t.value || it != applied_.end()) {
                play(t.clip);
                break;
            }
        }
    }
    // Runs after the loop and for all parameters, so a transition passed over by the break does
    // not fire a frame late.
    for (const auto& [k, v] : params_) applied_[k] = v;
    // Comes last, so a clip started above already advances in this frame.
    AnimationPlayer::everyFrame();
}

}  // namespace dw
