#include "engine/scene/SceneLoader.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include "engine/yaml/YamlDoc.h"

#include "engine/core/CharConv.h"
#include "engine/core/ReadFile.h"

#include <algorithm>
#include <charconv>

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

namespace dw {

std::string describeYamlError(const YAML::Exception& e) {
    // The reader's own word for too deep a nesting is "bad file", which hides the cause.
    if (const auto* deep = dynamic_cast<const YAML::DeepRecursion*>(&e))
        return "nested deeper than the YAML reader allows (" + std::to_string(deep->depth()) + " levels)";
    return e.msg;
}

namespace {

// Everything one load needs while it walks the files.
struct Context {
    Engine& engine;
    std::filesystem::path dir;
    std::vector<std::string>& errors;
    std::vector<std::string> fileStack;  // names of the files being read, for include cycles

    struct PendingRef {
        std::string file;
        int line;
        std::string field;
        std::string path;
        Object* scopeRoot;  // prefab instance root, or null for the scene
        Component* component;
        const FieldInfo* info;
        FieldValue value;  // holds the list shape for lists
        int listIndex;     // -1 for a single reference
    };
    std::vector<PendingRef> refs;
    std::vector<std::shared_ptr<Object>>* roots = nullptr;
    std::vector<std::shared_ptr<Object>>* made = nullptr;  // keeps every object alive
    size_t items = 0;         // objects, components and field values read so far
    bool overBudget = false;  // said once
    // Each prefab file is read and parsed once per load, however often it is included; a
    // failed one is remembered as a null node and reported once.
    struct Prefab {
        std::shared_ptr<const YamlDoc> doc;  // null when it could not be read or parsed
        size_t bytes = 0;
    };
    std::map<std::string, Prefab> prefabs;
    // Bytes of the scene plus those of every prefab at each include: the work of the load.
    size_t bytes = 0;
    bool overBytes = false;  // said once
};

// YAML aliases let a short file repeat a part of itself (or itself, inside itself) over and
// over: past this many objects, components and field values a load stops instead of filling
// the memory. The game's largest scene holds a few thousand.
constexpr size_t kMaxItems = 100000;

// Past this many problems in one load, one more line (at the place of the next) says so.
constexpr size_t kMaxProblems = 200;

// `line` is "file:line: field: what".
void addProblem(Context& cx, std::string line) {
    if (cx.errors.size() < kMaxProblems) {
        cx.errors.push_back(std::move(line));
    } else if (cx.errors.size() == kMaxProblems) {
        const auto colon = line.find(':');
        const auto place = colon == std::string::npos ? colon : line.find(':', colon + 1);
        cx.errors.push_back(line.substr(0, place) + ": file: more than " + std::to_string(kMaxProblems) +
                            " problems; the rest are not listed");
    }
}

int lineOf(const YamlNode& n) { return n.mark().line >= 0 ? n.mark().line + 1 : 0; }

void error(Context& cx, const YamlNode& n, const std::string& field, const std::string& what) {
    addProblem(cx, cx.fileStack.back() + ":" + std::to_string(lineOf(n)) + ": " + field + ": " + what);
}

// Counts `count` more items of the load; false (and one problem line) once there are too many.
bool spend(Context& cx, const YamlNode& at, size_t count) {
    cx.items += count;
    if (cx.items <= kMaxItems) return true;
    if (!cx.overBudget)
        error(cx, at, "file", "more than " + std::to_string(kMaxItems) +
                                  " objects, components and values (aliases repeating themselves?)");
    cx.overBudget = true;
    return false;
}

// The entries of a map (none for anything else), looked up by key text.
class Fields {
public:
    explicit Fields(const YamlNode& n) : map_(n.isMap() ? n : YamlNode()) {}
    // The value of the first entry whose key is this text; undefined when there is none.
    YamlNode find(std::string_view key) const { return map_[key]; }
    YamlEntries entries() const { return map_.entries(); }

private:
    YamlNode map_;
};

// The YAML reader's own reading of a text as a value (0x1f, 017, .inf, yes, On...).
template <class T>
bool convertAsYamlDoes(std::string_view text, T& out) {
    try {
        out = YAML::Node(std::string(text)).as<T>();
        return true;
    } catch (...) {
        return false;
    }
}

bool readNumber(const YamlNode& n, double& out) {
    if (!n.isScalar()) return false;
    // Plain decimals are read here, to the same value; anything else (a leading +, .inf, an
    // out-of-range exponent) goes to the YAML reader, whose text streams cost far more.
    const std::string_view s = n.scalar();
    if (!s.empty() && s.find_first_not_of("0123456789.eE+-") == std::string::npos) {
        double d = 0;
        const auto r = fromChars(s.data(), s.data() + s.size(), d);
        if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
            out = d;
            return true;
        }
    }
    return convertAsYamlDoes(s, out);
}

bool readVec(const YamlNode& n, size_t minCount, size_t maxCount, Vec4& out) {
    if (!n.isSequence() || n.size() < minCount || n.size() > maxCount) return false;
    for (size_t i = 0; i < n.size(); ++i) {
        double d;
        if (!readNumber(n[i], d)) return false;
        out[static_cast<int>(i)] = static_cast<float>(d);
    }
    return true;
}

bool readColour(const YamlNode& n, Vec4& out) {
    if (n.isScalar()) {
        const std::string_view s = n.scalar();
        if (s.size() != 7 || s[0] != '#') return false;
        unsigned v = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            const char ch = s[i];
            const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                          : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                   : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
        }
        out = Vec4(((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f);
        return true;
    }
    out = Vec4(0, 0, 0, 1);
    return readVec(n, 3, 4, out);
}

// "0", or digits with no leading zero after an optional minus, short enough for a long long.
bool plainInteger(std::string_view s) {
    if (s == "0") return true;
    const size_t first = !s.empty() && s[0] == '-' ? 1 : 0;
    return s.size() > first && s.size() - first <= 18 && s[first] >= '1' && s[first] <= '9' &&
           s.find_first_not_of("0123456789", first) == std::string_view::npos;
}

// Parses one value of a field kind; object kinds keep the path text for later resolution.
bool parseScalarKind(FieldKind kind, const YamlNode& n, FieldValue& v) {
    v.kind = kind;
    switch (kind) {
        case FieldKind::Number: return readNumber(n, v.number);
        case FieldKind::Integer: {
            if (!n.isScalar()) return false;
            // Plain decimals here; the YAML reader takes the rest (it reads 017 as octal, 0x1f as hex).
            if (const std::string_view s = n.scalar(); plainInteger(s)) {
                const auto r = std::from_chars(s.data(), s.data() + s.size(), v.integer);
                if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return v.integer >= INT32_MIN && v.integer <= INT32_MAX;
            }
            if (!convertAsYamlDoes(n.scalar(), v.integer)) return false;
            return v.integer >= INT32_MIN && v.integer <= INT32_MAX;
        }
        case FieldKind::Flag: {
            if (!n.isScalar()) return false;
            if (n.scalar() == "true" || n.scalar() == "false") {
                v.flag = n.scalar() == "true";
                return true;
            }
            return convertAsYamlDoes(n.scalar(), v.flag);
        }
        case FieldKind::Text:
            if (n.isNull()) {
                v.text.clear();
                return true;
            }
            if (!n.isScalar()) return false;
            v.text = n.text();
            return true;
        case FieldKind::Vector3: v.vec = Vec4(0, 0, 0, 0); return readVec(n, 2, 3, v.vec);  // [x, y] leaves z at 0
        case FieldKind::Colour: return readColour(n, v.vec);
        case FieldKind::Object:
        case FieldKind::Transform:
        case FieldKind::Component:
            if (n.isNull()) {
                v.text.clear();
                return true;
            }
            if (!n.isScalar()) return false;
            v.text = n.text();
            return true;
        case FieldKind::List: return false;
    }
    return false;
}

bool isRefKind(FieldKind k) {
    return k == FieldKind::Object || k == FieldKind::Transform || k == FieldKind::Component;
}

void setComponentFields(Context& cx, Component& comp, const TypeInfo& type, const Fields& node,
                        Object* scopeRoot) {
    for (const auto& [keyNode, value] : node.entries()) {
        const std::string key = keyNode.text();
        if (key == "type" || key == "enabled") continue;
        const FieldInfo* f = type.field(key);
        if (!f) {
            error(cx, keyNode, type.name + "." + key, "unknown field of " + type.name);
            continue;
        }
        const std::string fieldName = type.name + "." + key;
        FieldValue v;
        if (f->kind == FieldKind::List) {
            v.kind = FieldKind::List;
            if (value.isNull()) {
                f->set(comp, v);
                continue;
            }
            if (!value.isSequence()) {
                error(cx, value, fieldName, std::string("expected a list of ") + fieldKindName(f->element));
                continue;
            }
            if (!spend(cx, value, value.size())) return;
            bool ok = true;
            for (size_t i = 0; i < value.size(); ++i) {
                FieldValue e;
                if (!parseScalarKind(f->element, value[i], e)) {
                    error(cx, value[i], fieldName + "[" + std::to_string(i) + "]",
                          std::string("expected ") + fieldKindName(f->element));
                    ok = false;
                    break;
                }
                v.list.push_back(std::move(e));
            }
            if (!ok) continue;
            if (isRefKind(f->element)) {
                cx.refs.push_back({cx.fileStack.back(), lineOf(value), fieldName, "", scopeRoot, &comp, f, v, -2});
            } else {
                f->set(comp, v);
            }
            continue;
        }
        if (!parseScalarKind(f->kind, value, v)) {
            error(cx, value, fieldName, std::string("expected ") + fieldKindName(f->kind));
            continue;
        }
        if (isRefKind(f->kind)) {
            if (!v.text.empty())
                cx.refs.push_back({cx.fileStack.back(), lineOf(value), fieldName, v.text, scopeRoot, &comp, f, v, -1});
        } else {
            f->set(comp, v);
        }
    }
}

// `overrides`: the list belongs to a prefab entry or a `set` of one, where a component of a
// type the object already has sets the fields of that one instead of adding another.
void readComponents(Context& cx, Object& obj, const YamlNode& list, Object* scopeRoot, bool overrides) {
    if (!list.isSequence()) {
        error(cx, list, "components", "expected a list of components");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const YamlNode c = list[i];
        if (!spend(cx, c, c.isMap() ? c.size() : 1)) return;  // the component and each of its fields
        const Fields fields(c);
        const YamlNode typeNode = fields.find("type");
        if (!c.isMap() || !typeNode || !typeNode.isScalar()) {
            error(cx, c, "components", "each component needs a type");
            continue;
        }
        const std::string typeName = typeNode.text();
        const TypeInfo* type = cx.engine.registry.find(typeName);
        if (!type) {
            error(cx, typeNode, "type", "unknown component or script \"" + typeName + "\"");
            continue;
        }
        // An override of a prefab's component sets the fields of the one already there.
        std::shared_ptr<Component> comp;
        if (overrides)  // (not looked for otherwise: an object of many components stays quick to read)
            for (auto& existing : obj.components())
                if (existing->typeName() == typeName) {
                    comp = existing;
                    break;
                }
        if (!comp) {
            comp = cx.engine.registry.make(typeName, cx.engine);
            obj.attach(comp);
        }
        if (const YamlNode enabled = fields.find("enabled")) {
            FieldValue v;
            if (!parseScalarKind(FieldKind::Flag, enabled, v)) error(cx, enabled, "enabled", "expected flag");
            else comp->setEnabled(v.flag);
        }
        setComponentFields(cx, *comp, *type, fields, scopeRoot);
    }
}

// What an entry of an object list is: a plain object, a prefab entry, or one of its `set` overrides.
enum class Entry { Plain, Prefab, Set };

bool readObjectKeys(Context& cx, Object& obj, const Fields& n, Entry entry) {
    static constexpr std::string_view known[] = {"name",   "tag",     "active",     "position", "rotation",
                                                 "scale",  "survive", "components", "children"};
    bool ok = true;
    for (const auto& [keyNode, value] : n.entries()) {
        const std::string key = keyNode.text();
        if (std::find(std::begin(known), std::end(known), key) != std::end(known)) {
            if (entry == Entry::Set && key == "children") {
                error(cx, keyNode, key, "a set override takes no children; add them on the prefab entry");
                ok = false;
            }
            continue;
        }
        if ((key == "prefab" || key == "set") && entry == Entry::Prefab) continue;
        if (key == "path" && entry == Entry::Set) continue;
        if (key == "set" || key == "path") error(cx, keyNode, key, "only a prefab entry takes " + key);
        else error(cx, keyNode, key, "unknown object field");
        ok = false;
    }
    if (const YamlNode name = n.find("name")) {
        if (!name.isScalar()) error(cx, name, "name", "expected text");
        else obj.setName(name.text());
    }
    if (const YamlNode tag = n.find("tag")) {
        if (!tag.isScalar()) error(cx, tag, "tag", "expected text");
        else obj.setTag(tag.text());
    }
    FieldValue v;
    if (const YamlNode active = n.find("active")) {
        if (!parseScalarKind(FieldKind::Flag, active, v)) error(cx, active, "active", "expected flag");
        else obj.setActive(v.flag);
    }
    if (const YamlNode survive = n.find("survive")) {
        if (!parseScalarKind(FieldKind::Flag, survive, v)) error(cx, survive, "survive", "expected flag");
        else obj.setSurvivesLoads(v.flag);
    }
    Vec4 vec;
    if (const YamlNode position = n.find("position")) {
        if (!readVec(position, 3, 3, vec)) error(cx, position, "position", "expected [x, y, z]");
        else obj.transform().setLocalPosition(Vec3(vec));
    }
    if (const YamlNode rotation = n.find("rotation")) {
        if (!readVec(rotation, 3, 3, vec)) error(cx, rotation, "rotation", "expected [x, y, z] in degrees");
        else obj.transform().setLocalEulerAngles(Vec3(vec));
    }
    if (const YamlNode scale = n.find("scale")) {
        double sc;
        if (readNumber(scale, sc)) obj.transform().setLocalScale(Vec3(static_cast<float>(sc)));
        else if (!readVec(scale, 3, 3, vec)) error(cx, scale, "scale", "expected [x, y, z] or a number");
        else obj.transform().setLocalScale(Vec3(vec));
    }
    return ok;
}

Object* childByPath(Object& root, const std::string& path) {
    Object* o = &root;
    for (size_t at = 0; at <= path.size();) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string_view part = std::string_view(path).substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        Object* next = nullptr;
        for (Object* k : o->children())
            if (k->name() == part) {
                next = k;
                break;
            }
        if (!next) return nullptr;
        o = next;
    }
    return o;
}

// Scene and prefab texts are parsed once per process: every load of a scene, and every load
// that includes a prefab, meets the same text again. Keyed by the text itself, so a file
// changed on disk is parsed anew; a text that does not parse throws each time and is not kept.
// The documents are only ever read. A parsed tree takes several times the memory of its
// text, so what is kept stays within a budget of text, the longest unused going first, and
// room is made before a new text is parsed: a run through every level would otherwise hold the
// trees of all of them.
std::shared_ptr<const YamlDoc> parsedOnce(const std::string& text) {
    constexpr size_t kKeptBytes = 128 * 1024;  // the largest level with its prefabs and a menu
    struct Kept {
        std::shared_ptr<const YamlDoc> doc;
        uint64_t used = 0;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Kept> parsed;
    static size_t bytes = 0;
    static uint64_t clock = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = parsed.find(text); it != parsed.end()) {
            it->second.used = ++clock;
            return it->second.doc;
        }
        while (!parsed.empty() && bytes + text.size() > kKeptBytes) {
            auto oldest = parsed.begin();
            for (auto it = parsed.begin(); it != parsed.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            bytes -= oldest->first.size();
            parsed.erase(oldest);
        }
    }
    auto doc = std::make_shared<const YamlDoc>(YamlDoc::parse(text));
    std::lock_guard<std::mutex> lock(mutex);
    if (text.size() <= kKeptBytes && parsed.emplace(text, Kept{doc, ++clock}).second) bytes += text.size();
    return doc;
}

std::shared_ptr<Object> readObject(Context& cx, const YamlNode& n, Object* parent, Object* scopeRoot, int depth,
                                   bool prefabRoot = false);

std::shared_ptr<Object> readPrefab(Context& cx, const Fields& n, const YamlNode& prefab, Object* parent,
                                   Object* scopeRoot, int depth) {
    const std::string rel = prefab.text();
    if (static_cast<int>(cx.fileStack.size()) > SceneLoader::kMaxPrefabDepth) {
        error(cx, prefab, "prefab", "prefabs nested too deep");
        return nullptr;
    }
    // Compared in a normal spelling: "prefabs/./A.yaml" is "prefabs/A.yaml".
    const std::string normal = std::filesystem::path(rel).lexically_normal().generic_string();
    for (const auto& f : cx.fileStack)
        if (f == normal) {
            error(cx, prefab, "prefab", "\"" + rel + "\" includes itself");
            return nullptr;
        }
    if (rel.find("..") != std::string::npos || (!rel.empty() && rel[0] == '/')) {
        error(cx, prefab, "prefab", "prefab paths stay inside the scene folder");
        return nullptr;
    }
    auto cached = cx.prefabs.find(normal);
    if (cached == cx.prefabs.end()) {
        Context::Prefab parsed;
        std::string text, why;
        bool tooLarge = false;
        if (!readFileBounded(cx.dir / rel, SceneLoader::kMaxFileBytes, text, why, &tooLarge)) {
            error(cx, prefab, "prefab",
                  tooLarge ? "\"" + rel + "\" is too large (more than " + std::to_string(SceneLoader::kMaxFileBytes) +
                                 " bytes)"
                           : "cannot read \"" + rel + "\"");
        } else {
            try {
                parsed.doc = parsedOnce(text);
                parsed.bytes = text.size();
            } catch (const YAML::Exception& e) {
                addProblem(cx, rel + ":" + std::to_string(e.mark.line + 1) + ": yaml: " + describeYamlError(e));
                parsed.doc = nullptr;
            }
        }
        cached = cx.prefabs.emplace(normal, parsed).first;
    }
    // Held while this include is read: the process's kept texts may let it go meanwhile.
    const std::shared_ptr<const YamlDoc> kept = cached->second.doc;
    if (!kept) return nullptr;  // reported when it was first read
    if (kept->root().isNull()) {
        // Empty, "~" or only comments: the include would vanish without a word.
        addProblem(cx, rel + ":1: object: the prefab file is empty");
        return nullptr;
    }
    cx.bytes += cached->second.bytes;
    if (cx.bytes > SceneLoader::kMaxLoadBytes) {
        if (!cx.overBytes)
            error(cx, prefab, "prefab",
                  "the scene and its prefabs, counted at each include, come to more than " +
                      std::to_string(SceneLoader::kMaxLoadBytes) + " bytes (a large prefab included too often?)");
        cx.overBytes = true;
        return nullptr;
    }
    // Looked up only in a map: indexing any other node would turn it into one.
    const YamlNode file = kept->root();
    const YamlNode root = file.isMap() && file["object"] ? file["object"] : file;
    if (!root.isMap()) {
        addProblem(cx, rel + ":1: object: a prefab file holds one object");
        return nullptr;
    }
    cx.fileStack.push_back(normal);
    auto obj = readObject(cx, root, parent, nullptr, depth + 1, true);
    cx.fileStack.pop_back();
    if (!obj) return nullptr;
    // The including entry's own keys override the prefab's root.
    readObjectKeys(cx, *obj, n, Entry::Prefab);
    if (const YamlNode components = n.find("components")) readComponents(cx, *obj, components, scopeRoot, true);
    if (const YamlNode set = n.find("set")) {
        if (!set.isSequence()) {
            error(cx, set, "set", "expected a list of overrides");
        } else {
            for (size_t i = 0; i < set.size(); ++i) {
                const YamlNode o = set[i];
                if (!spend(cx, o, o.isMap() ? o.size() : 1)) break;
                if (!o.isMap()) {
                    error(cx, o, "set", "each override is a map with a path");
                    continue;
                }
                const Fields of(o);
                const YamlNode path = of.find("path");
                const std::string p = path && path.isScalar() ? path.text() : "";
                Object* target = childByPath(*obj, p);
                if (!target) {
                    error(cx, o, "set.path", "no object \"" + p + "\" in the prefab");
                    continue;
                }
                readObjectKeys(cx, *target, of, Entry::Set);
                if (const YamlNode components = of.find("components"))
                    readComponents(cx, *target, components, obj.get(), true);
            }
        }
    }
    if (const YamlNode children = n.find("children")) {
        if (!children.isSequence()) error(cx, children, "children", "expected a list of objects");
        else
            for (size_t i = 0; i < children.size(); ++i) readObject(cx, children[i], obj.get(), scopeRoot, depth + 1);
    }
    return obj;
}

std::shared_ptr<Object> readObject(Context& cx, const YamlNode& n, Object* parent, Object* scopeRoot, int depth,
                                   bool prefabRoot) {
    if (!spend(cx, n, n.isMap() ? n.size() : 1)) return nullptr;  // the object and each of its keys
    if (depth > SceneLoader::kMaxDepth) {
        error(cx, n, "children", "objects nested too deep");
        return nullptr;
    }
    if (!n.isMap()) {
        error(cx, n, "object", "expected an object (a map)");
        return nullptr;
    }
    const Fields fields(n);
    if (const YamlNode prefab = fields.find("prefab")) {
        if (!prefab.isScalar()) {
            error(cx, prefab, "prefab", "expected a file name");
            return nullptr;
        }
        return readPrefab(cx, fields, prefab, parent, scopeRoot, depth);
    }
    auto obj = cx.engine.makeDetached("Object");
    cx.made->push_back(obj);
    if (parent) obj->transform().setParent(&parent->transform(), false);
    // Inside a prefab, paths are resolved from the prefab's own root first.
    Object* scope = prefabRoot ? obj.get() : scopeRoot;
    readObjectKeys(cx, *obj, fields, Entry::Plain);
    if (const YamlNode components = fields.find("components")) readComponents(cx, *obj, components, scope, false);
    if (const YamlNode children = fields.find("children")) {
        if (!children.isSequence()) error(cx, children, "children", "expected a list of objects");
        else
            for (size_t i = 0; i < children.size(); ++i) readObject(cx, children[i], obj.get(), scope, depth + 1);
    }
    return obj;
}

Object* resolvePath(Context& cx, const std::string& path, Object* scopeRoot) {
    if (scopeRoot) {
        if (path == ".") return scopeRoot;
        if (Object* o = childByPath(*scopeRoot, path)) return o != scopeRoot ? o : scopeRoot;
    }
    const auto slash = path.find('/');
    const std::string first = path.substr(0, slash);
    const std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    for (auto& r : *cx.roots)
        if (r->name() == first) {
            if (rest.empty()) return r.get();
            if (Object* o = childByPath(*r, rest); o && o != r.get()) return o;
        }
    // Objects that survived the last scene load.
    for (Object* o : cx.engine.allObjects())
        if (o->survivesLoads() && !o->parent() && o->name() == first) {
            if (rest.empty()) return o;
            if (Object* c = childByPath(*o, rest); c && c != o) return c;
        }
    return nullptr;
}

void resolveRefs(Context& cx) {
    for (auto& r : cx.refs) {
        auto locate = [&](const std::string& path, FieldKind kind, std::shared_ptr<Object>& out) -> bool {
            Object* o = resolvePath(cx, path, r.scopeRoot);
            if (!o) {
                addProblem(cx, r.file + ":" + std::to_string(r.line) + ": " + r.field + ": no object \"" + path + "\"");
                return false;
            }
            if (kind == FieldKind::Component && r.info->accepts && !r.info->accepts(*o)) {
                addProblem(cx, r.file + ":" + std::to_string(r.line) + ": " + r.field + ": \"" + path +
                                   "\" has no " + r.info->componentType);
                return false;
            }
            out = o->shared_from_this();
            return true;
        };
        if (r.listIndex == -2) {
            bool ok = true;
            for (auto& e : r.value.list)
                if (!e.text.empty() && !locate(e.text, r.info->element, e.object)) ok = false;
            if (ok) r.info->set(*r.component, r.value);
        } else {
            FieldValue v = r.value;
            if (locate(r.path, r.info->kind, v.object)) r.info->set(*r.component, v);
        }
    }
}

bool readSettings(Context& cx, const YamlNode& s, SceneSettings& out) {
    if (!s.isMap()) {
        error(cx, s, "settings", "expected a map");
        return false;
    }
    for (const auto [k, v] : s.entries()) {
        const std::string key = k.text();
        Vec4 c;
        if (key == "sky") {
            if (!v.isScalar()) error(cx, v, "settings.sky", "expected a sky name");
            else out.sky = v.text();
        } else if (key == "skyTop" || key == "skyBottom" || key == "ambient") {
            if (!readColour(v, c)) {
                error(cx, v, "settings." + key, "expected a colour");
                continue;
            }
            if (key == "skyTop") out.skyTop = c;
            if (key == "skyBottom") out.skyBottom = c;
            if (key == "ambient") out.ambient = c;
        } else {
            error(cx, k, "settings." + key, "unknown setting");
        }
    }
    return true;
}

LoadedScene loadDocument(Engine& engine, const std::filesystem::path& dir, const YamlNode& doc,
                         const std::string& name, size_t bytes) {
    LoadedScene out;
    Context cx{engine, dir, out.errors, {name}, {}, &out.roots, &out.objects};
    cx.bytes = bytes;
    if (!doc.isMap()) {
        out.errors.push_back(name + ":1: scene: expected a map with objects");
        return out;
    }
    for (const auto [k, v] : doc.entries()) {
        const std::string key = k.text();
        if (key != "objects" && key != "settings" && key != "hints") error(cx, k, key, "unknown scene field");
    }
    if (doc["settings"]) readSettings(cx, doc["settings"], out.settings);
    if (const YamlNode h = doc["hints"]) {
        if (!h.isMap()) error(cx, h, "hints", "expected a map of names to values");
        else
            for (const auto [k, given] : h.entries()) {
                if (!spend(cx, given, 1 + given.size())) break;
                auto& values = out.hints[k.text()];
                if (given.isScalar()) values.push_back(given.text());
                else if (given.isSequence())
                    for (size_t i = 0; i < given.size(); ++i)
                        if (given[i].isScalar()) values.push_back(given[i].text());
            }
    }
    const YamlNode objs = doc["objects"];
    if (objs && !objs.isSequence()) {
        error(cx, objs, "objects", "expected a list of objects");
    } else if (objs) {
        for (size_t i = 0; i < objs.size(); ++i)
            if (auto obj = readObject(cx, objs[i], nullptr, nullptr, 0)) out.roots.push_back(obj);
    }
    resolveRefs(cx);
    if (!out.ok()) {
        out.roots.clear();
        out.objects.clear();
    }
    return out;
}

// ---- reading ahead ----------------------------------------------------------------------

struct ReadAhead {
    std::filesystem::path dir;
    const std::string& field;
    const SceneLoader::FieldSeen& seen;
    std::set<std::string> prefabs;  // each read (and shown) once
    size_t items = 0;
    size_t bytes = 0;
};

void readAheadObject(ReadAhead& ra, const YamlNode& n, int depth, int prefabDepth);

void readAheadComponents(ReadAhead& ra, const YamlNode& list) {
    if (!list.isSequence()) return;
    for (size_t i = 0; i < list.size(); ++i) {
        const YamlNode c = list[i];
        if (++ra.items > kMaxItems) return;
        const Fields fields(c);
        const YamlNode type = fields.find("type");
        const YamlNode value = fields.find(ra.field);
        if (type && type.isScalar() && value && value.isScalar() && ra.seen) ra.seen(type.text(), value.text());
    }
}

void readAheadPrefab(ReadAhead& ra, const std::string& rel, int depth, int prefabDepth) {
    if (prefabDepth > SceneLoader::kMaxPrefabDepth || rel.find("..") != std::string::npos ||
        (!rel.empty() && rel[0] == '/'))
        return;
    const std::string normal = std::filesystem::path(rel).lexically_normal().generic_string();
    if (!ra.prefabs.insert(normal).second) return;
    std::string text, why;
    if (!readFileBounded(ra.dir / rel, SceneLoader::kMaxFileBytes, text, why)) return;
    ra.bytes += text.size();
    if (ra.bytes > SceneLoader::kMaxLoadBytes) return;
    std::shared_ptr<const YamlDoc> doc;
    try {
        doc = parsedOnce(text);
    } catch (const YAML::Exception&) {
        return;
    }
    const YamlNode file = doc->root();
    readAheadObject(ra, file.isMap() && file["object"] ? file["object"] : file, depth + 1, prefabDepth + 1);
}

void readAheadObject(ReadAhead& ra, const YamlNode& n, int depth, int prefabDepth) {
    if (depth > SceneLoader::kMaxDepth || !n.isMap() || ++ra.items > kMaxItems) return;
    const Fields fields(n);
    if (const YamlNode prefab = fields.find("prefab"); prefab && prefab.isScalar())
        readAheadPrefab(ra, prefab.text(), depth, prefabDepth);
    if (const YamlNode components = fields.find("components")) readAheadComponents(ra, components);
    if (const YamlNode set = fields.find("set"); set && set.isSequence())
        for (size_t i = 0; i < set.size(); ++i) {
            const Fields override(set[i]);
            if (const YamlNode components = override.find("components")) readAheadComponents(ra, components);
        }
    if (const YamlNode children = fields.find("children"); children && children.isSequence())
        for (size_t i = 0; i < children.size(); ++i) readAheadObject(ra, children[i], depth + 1, prefabDepth);
}

}  // namespace

LoadedScene SceneLoader::loadText(const std::string& text, const std::string& name) {
    if (text.size() > kMaxFileBytes) {
        LoadedScene out;
        out.errors.push_back(name + ":1: file: too large (" + std::to_string(text.size()) + " bytes)");
        return out;
    }
    std::shared_ptr<const YamlDoc> doc;
    try {
        doc = parsedOnce(text);
    } catch (const YAML::Exception& e) {
        LoadedScene out;
        out.errors.push_back(name + ":" + std::to_string(e.mark.line + 1) + ": yaml: " + describeYamlError(e));
        return out;
    }
    try {
        return loadDocument(engine_, dir_, doc->root(), name, text.size());
    } catch (const YAML::Exception& e) {
        LoadedScene out;
        out.errors.push_back(name + ":" + std::to_string(e.mark.line + 1) + ": yaml: " + describeYamlError(e));
        return out;
    }
}

LoadedScene SceneLoader::load(const std::filesystem::path& file) {
    const auto path = file.is_absolute() ? file : dir_ / file;
    const std::string name = file.generic_string();
    std::string text, why;
    bool tooLarge = false;
    if (!readFileBounded(path, kMaxFileBytes, text, why, &tooLarge)) {
        LoadedScene out;
        out.errors.push_back(tooLarge ? name + ":1: file: too large (more than " + std::to_string(kMaxFileBytes) + " bytes)"
                                      : name + ":0: file: cannot be read");
        return out;
    }
    return loadText(text, name);
}

void SceneLoader::readAhead(const std::filesystem::path& sceneDir, const std::filesystem::path& file,
                            const std::string& field, const FieldSeen& seen) {
    const auto path = file.is_absolute() ? file : sceneDir / file;
    std::string text, why;
    if (!readFileBounded(path, kMaxFileBytes, text, why)) return;
    ReadAhead ra{sceneDir, field, seen, {}, 0, text.size()};
    try {
        const std::shared_ptr<const YamlDoc> kept = parsedOnce(text);
        const YamlNode doc = kept->root();
        if (!doc.isMap()) return;
        const Fields fields(doc);
        if (const YamlNode objects = fields.find("objects"); objects && objects.isSequence())
            for (size_t i = 0; i < objects.size(); ++i) readAheadObject(ra, objects[i], 0, 0);
    } catch (const YAML::Exception&) {
        // Left for the load to report.
    }
}

}  // namespace dw
