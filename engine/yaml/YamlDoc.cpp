#include "engine/yaml/YamlDoc.h"

#include <yaml-cpp/yaml.h>
#include <yaml.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace dw {

namespace yaml_detail {

struct NodeData {
    YamlKind kind = YamlKind::Null;
    bool plain = false;
    int32_t line = -1, column = -1;
    // A scalar's text in `texts`; a collection's children in `children` (a map's as key,
    // value pairs, `count` entries).
    uint32_t first = 0, count = 0;
};

struct DocData {
    std::vector<NodeData> nodes;
    std::vector<uint32_t> children;
    std::string texts;
};

}  // namespace yaml_detail

using yaml_detail::DocData;
using yaml_detail::NodeData;

// ---- nodes ----------------------------------------------------------------------------------

YamlKind YamlNode::kind() const { return data_ ? data_->nodes[index_].kind : YamlKind::Null; }

bool YamlNode::isPlain() const { return isScalar() && data_->nodes[index_].plain; }

std::string_view YamlNode::scalar() const {
    if (!isScalar()) return {};
    const NodeData& n = data_->nodes[index_];
    return std::string_view(data_->texts).substr(n.first, n.count);
}

size_t YamlNode::size() const {
    if (!isSequence() && !isMap()) return 0;
    return data_->nodes[index_].count;
}

YamlNode YamlNode::operator[](size_t i) const {
    if (!isSequence() || i >= data_->nodes[index_].count) return {};
    return {data_, data_->children[data_->nodes[index_].first + i]};
}

YamlNode YamlNode::operator[](std::string_view key) const {
    if (!isMap()) return {};
    const NodeData& n = data_->nodes[index_];
    for (uint32_t i = 0; i < n.count; ++i) {
        const YamlNode k(data_, data_->children[n.first + 2 * i]);
        if (k.isScalar() && k.scalar() == key) return {data_, data_->children[n.first + 2 * i + 1]};
    }
    return {};
}

YamlNode YamlNode::key(size_t i) const {
    if (!isMap() || i >= data_->nodes[index_].count) return {};
    return {data_, data_->children[data_->nodes[index_].first + 2 * i]};
}

YamlNode YamlNode::value(size_t i) const {
    if (!isMap() || i >= data_->nodes[index_].count) return {};
    return {data_, data_->children[data_->nodes[index_].first + 2 * i + 1]};
}

YamlMark YamlNode::mark() const {
    if (!data_) return {};
    return {data_->nodes[index_].line, data_->nodes[index_].column};
}

// ---- documents ------------------------------------------------------------------------------

YamlDoc::YamlDoc() : data_(std::make_unique<DocData>()) {
    data_->nodes.push_back({});  // an empty document: one null without a place
}
YamlDoc::YamlDoc(YamlDoc&&) noexcept = default;
YamlDoc& YamlDoc::operator=(YamlDoc&&) noexcept = default;
YamlDoc::~YamlDoc() = default;

YamlNode YamlDoc::root() const { return {data_.get(), 0}; }
size_t YamlDoc::nodeCount() const { return data_->nodes.size(); }

namespace {

// Past this nesting yaml-cpp decides (it refuses 2000 levels with its own message).
constexpr size_t kMaxNativeDepth = 500;

// Where libyaml's places (lines, and columns in characters) fall in the text's bytes,
// for yaml-cpp counts columns in bytes.
class Places {
public:
    explicit Places(std::string_view text) : text_(text) {
        bom_ = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        starts_.push_back(0);
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\n') starts_.push_back(i + 1);
            else if (static_cast<unsigned char>(c) >= 0x80) ascii_ = false;
        }
    }
    bool ascii() const { return ascii_; }

    size_t offset(size_t line, size_t column) const {
        if (line >= starts_.size()) return text_.size();
        size_t at = line == 0 ? bom_ : starts_[line];
        if (ascii_) return std::min(at + column, text_.size());
        for (size_t i = 0; i < column && at < text_.size(); ++i) {
            const auto lead = static_cast<unsigned char>(text_[at]);
            at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        }
        return std::min(at, text_.size());
    }

    size_t offsetOfBytes(const NodeData& n) const {
        if (n.line < 0 || static_cast<size_t>(n.line) >= starts_.size()) return text_.size();
        return std::min((n.line == 0 ? bom_ : starts_[static_cast<size_t>(n.line)]) + static_cast<size_t>(n.column), text_.size());
    }

    YamlMark at(size_t offset) const {
        const auto line = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin() - 1);
        const size_t first = line == 0 ? bom_ : starts_[line];
        return {static_cast<int>(line), static_cast<int>(offset - std::min(first, offset))};
    }

    YamlMark mark(const yaml_mark_t& m) const {
        if (ascii_ && bom_ == 0) return {static_cast<int>(m.line), static_cast<int>(m.column)};
        return at(offset(m.line, m.column));
    }

    // The place of the next token from `m` on (past blanks, breaks and comments): where the
    // full reader puts an empty value. At the end of the text, the blocks indented past the
    // last line's column end there, the others at that line's start; `blockColumn` is the column
    // of the block holding the value (-1 for none), `blockIsList` whether it is a list.
    YamlMark nextToken(const yaml_mark_t& m, int blockColumn, bool blockIsList) const {
        size_t o = offset(m.line, m.column);
        while (o < text_.size()) {
            const char c = text_[o];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++o;
            } else if (c == '#') {
                while (o < text_.size() && text_[o] != '\n' && text_[o] != '\r') ++o;
            } else {
                break;
            }
        }
        YamlMark place = at(o);
        if (o == text_.size() && !(blockColumn > place.column || (blockIsList && blockColumn == place.column)))
            place.column = 0;
        return place;
    }

private:
    std::string_view text_;
    std::vector<size_t> starts_;
    size_t bom_ = 0;
    bool ascii_ = true;
};

// The texts libyaml would read otherwise than yaml-cpp: other encodings than
// UTF-8 (yaml-cpp guesses them from zero bytes), line breaks only one of them knows
// (a carriage return alone, the Unicode breaks), and explicit keys ("? " outside comments),
// whose places the two readers put apart.
bool outsideTheModel(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n')) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '?' && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\t' ||
                                text[i + 1] == '\n' || text[i + 1] == '\r')) {
            return true;
        }
    }
    if (text.find('\0') != std::string_view::npos) return true;
    for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n') return true;
    if (text.size() >= 2 && (text.compare(0, 2, "\xFE\xFF") == 0 || text.compare(0, 2, "\xFF\xFE") == 0)) return true;
    return text.find("\xC2\x85") != std::string_view::npos || text.find("\xE2\x80\xA8") != std::string_view::npos ||
           text.find("\xE2\x80\xA9") != std::string_view::npos;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text), places_(text), refused_(outsideTheModel(text)) {
        yaml_parser_initialize(&parser_);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        // Most of a file's bytes end up in its texts or its nodes.
        data_.texts.reserve(text.size() / 2);
        data_.nodes.reserve(text.size() / 12 + 1);
        data_.children.reserve(text.size() / 12 + 1);
    }
    ~Parser() { yaml_parser_delete(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // False when the text is for yaml-cpp.
    bool run() {
        if (refused_) return false;
        for (;;) {
            yaml_event_t ev;
            if (!yaml_parser_parse(&parser_, &ev)) return false;
            const bool ok = handle(ev);
            const yaml_event_type_t type = ev.type;
            yaml_event_delete(&ev);
            if (!ok) return false;
            if (type == YAML_STREAM_END_EVENT) return true;
        }
    }

    DocData take() { return std::move(data_); }

private:
    enum class Stage { BeforeDocument, InDocument, AfterDocument };
    struct Open {
        uint32_t node;
        size_t firstPending;
        bool flow;
        bool anchored;
    };

    bool handle(const yaml_event_t& ev) {
        switch (ev.type) {
            case YAML_STREAM_START_EVENT:
                return true;
            case YAML_STREAM_END_EVENT:
                if (stage_ == Stage::BeforeDocument) data_.nodes.push_back({});  // no document
                return true;
            case YAML_DOCUMENT_START_EVENT:
                if (stage_ != Stage::BeforeDocument) return false;  // a second document
                if (ev.data.document_start.version_directive ||
                    ev.data.document_start.tag_directives.start != ev.data.document_start.tag_directives.end)
                    return false;
                stage_ = Stage::InDocument;
                return true;
            case YAML_DOCUMENT_END_EVENT:
                stage_ = Stage::AfterDocument;
                return true;
            case YAML_ALIAS_EVENT: {
                if (!nameEnds(ev.start_mark, ev.data.alias.anchor)) return false;
                const auto it = anchors_.find(reinterpret_cast<const char*>(ev.data.alias.anchor));
                if (it == anchors_.end()) return false;  // yaml-cpp names the unknown anchor
                for (const Open& o : open_)
                    if (o.node == it->second) return false;  // a collection inside itself
                if (!open_.empty()) pending_.push_back(it->second);
                return true;
            }
            case YAML_SCALAR_EVENT: {
                const auto& s = ev.data.scalar;
                if (s.tag || !nameEnds(ev.start_mark, s.anchor)) return false;
                // Block texts ('|', '>') keep or drop their last blanks otherwise in each reader.
                if (s.style == YAML_LITERAL_SCALAR_STYLE || s.style == YAML_FOLDED_SCALAR_STYLE) return false;
                // After an anchor, yaml-cpp may end a text at its line's end.
                if (s.anchor && ev.start_mark.line != ev.end_mark.line) return false;
                const std::string_view value(reinterpret_cast<const char*>(s.value), s.length);
                const bool plain = s.style == YAML_PLAIN_SCALAR_STYLE;
                if (plain && value == "<<") return false;  // a merge key
                // Inside brackets the two readers end a plain text at a '?' or a ':' differently,
                // and only libyaml takes a text over several lines.
                if (flowDepth_ > 0 && ((plain && value.find_first_of("?:") != std::string_view::npos) ||
                                       ev.start_mark.line != ev.end_mark.line))
                    return false;
                if (explicitKeyInFlow(ev.start_mark) || (flowDepth_ > 0 && keyOverLines(ev.end_mark))) return false;
                NodeData n;
                setMark(n, places_.mark(ev.start_mark));
                if (plain && (value.empty() || value == "~" || value == "null" || value == "Null" || value == "NULL")) {
                    n.kind = YamlKind::Null;
                    if (value.empty() && !s.anchor) {
                        const NodeData* block = open_.empty() ? nullptr : &data_.nodes[open_.back().node];
                        setMark(n, places_.nextToken(ev.start_mark, block ? indentOf(open_.back(), ev.start_mark) : -1,
                                                     block && block->kind == YamlKind::Sequence));
                    }
                } else {
                    n.kind = YamlKind::Scalar;
                    n.plain = plain;
                    n.first = static_cast<uint32_t>(data_.texts.size());
                    n.count = static_cast<uint32_t>(value.size());
                    data_.texts.append(value);
                }
                name(add(n), s.anchor);
                return true;
            }
            case YAML_SEQUENCE_START_EVENT:
            case YAML_MAPPING_START_EVENT: {
                const bool seq = ev.type == YAML_SEQUENCE_START_EVENT;
                if (seq ? ev.data.sequence_start.tag : ev.data.mapping_start.tag) return false;
                if (!nameEnds(ev.start_mark, seq ? ev.data.sequence_start.anchor : ev.data.mapping_start.anchor))
                    return false;
                if (open_.size() >= kMaxNativeDepth || explicitKeyInFlow(ev.start_mark)) return false;
                if (flowDepth_ > 0 && nextIsKey()) return false;  // a list or map as a key, inside brackets
                NodeData n;
                n.kind = seq ? YamlKind::Sequence : YamlKind::Map;
                setMark(n, places_.mark(ev.start_mark));
                const uint32_t index = add(n);
                name(index, seq ? ev.data.sequence_start.anchor : ev.data.mapping_start.anchor);
                const bool flow = seq ? ev.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE
                                      : ev.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
                open_.push_back({index, pending_.size(), flow,
                                 (seq ? ev.data.sequence_start.anchor : ev.data.mapping_start.anchor) != nullptr});
                flowDepth_ += flow ? 1 : 0;
                return true;
            }
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT: {
                const Open o = open_.back();
                open_.pop_back();
                flowDepth_ -= o.flow ? 1 : 0;
                NodeData& n = data_.nodes[o.node];
                n.first = static_cast<uint32_t>(data_.children.size());
                const size_t kids = pending_.size() - o.firstPending;
                n.count = static_cast<uint32_t>(n.kind == YamlKind::Map ? kids / 2 : kids);
                data_.children.insert(data_.children.end(), pending_.begin() + static_cast<std::ptrdiff_t>(o.firstPending),
                                      pending_.end());
                pending_.resize(o.firstPending);
                if (!open_.empty()) pending_.push_back(o.node);
                return true;
            }
            case YAML_NO_EVENT:
                return false;
        }
        return false;
    }

    static void setMark(NodeData& n, YamlMark m) {
        n.line = m.line;
        n.column = m.column;
    }

    // A scalar joins its collection now; a collection when it ends (its children first).
    uint32_t add(const NodeData& n) {
        const auto index = static_cast<uint32_t>(data_.nodes.size());
        data_.nodes.push_back(n);
        if (!open_.empty() && n.kind != YamlKind::Sequence && n.kind != YamlKind::Map) pending_.push_back(index);
        return index;
    }

    // Whether an anchor or alias name written at `m` ("&name", "*name") ends where yaml-cpp
    // ends it too: libyaml stops at the first character other than a letter, a
    // digit, '-' or '_', yaml-cpp only at a blank, a break or a bracket or comma.
    bool nameEnds(const yaml_mark_t& m, const yaml_char_t* anchor) const {
        if (!anchor) return true;
        const size_t after = places_.offset(m.line, m.column) + 1 + std::char_traits<char>::length(reinterpret_cast<const char*>(anchor));
        if (after >= text_.size()) return true;
        const char c = text_[after];
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
    }

    // Inside brackets a '?' always starts an explicit key for libyaml: a node that
    // follows one is for yaml-cpp.
    bool explicitKeyInFlow(const yaml_mark_t& m) const {
        if (flowDepth_ == 0) return false;
        size_t at = places_.offset(m.line, m.column);
        while (at > 0 && (text_[at - 1] == ' ' || text_[at - 1] == '\t' || text_[at - 1] == '\n' || text_[at - 1] == '\r')) --at;
        return at > 0 && text_[at - 1] == '?';
    }

    // The column a block is indented to: where it starts, or for one with an anchor (which
    // starts at the '&'), where its first key or its first '-' stands. `inside` is the place of
    // a node of the block.
    int indentOf(const Open& o, const yaml_mark_t& inside) const {
        const NodeData& block = data_.nodes[o.node];
        if (!o.anchored) return block.column;
        if (block.kind == YamlKind::Map) return data_.nodes[pending_[o.firstPending]].column;
        size_t at = pending_.size() > o.firstPending ? places_.offsetOfBytes(data_.nodes[pending_[o.firstPending]])
                                                     : places_.offset(inside.line, inside.column);
        while (at > 0 && text_[at - 1] != '-' && text_[at - 1] != '\n') --at;
        return at > 0 && text_[at - 1] == '-' ? places_.at(at - 1).column : block.column;
    }

    // Whether the node about to be added is a key of the innermost open map.
    bool nextIsKey() const {
        return !open_.empty() && data_.nodes[open_.back().node].kind == YamlKind::Map &&
               (pending_.size() - open_.back().firstPending) % 2 == 0;
    }

    // Inside brackets yaml-cpp wants a key and its ':' (or the ',' or '}' after it) on
    // one line, and reads a ':' on the next line after a list's item as an error.
    bool keyOverLines(const yaml_mark_t& end) const {
        size_t at = places_.offset(end.line, end.column);
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
        if (at >= text_.size() || (text_[at] != '\n' && text_[at] != '\r' && text_[at] != '#')) return false;
        if (nextIsKey()) return true;
        while (at < text_.size()) {
            const char c = text_[at];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') ++at;
            else if (c == '#') while (at < text_.size() && text_[at] != '\n') ++at;
            else break;
        }
        return at < text_.size() && text_[at] == ':';
    }

    // A later anchor of the same name wins, as in yaml-cpp.
    void name(uint32_t index, const yaml_char_t* anchor) {
        if (anchor) anchors_[reinterpret_cast<const char*>(anchor)] = index;
    }

    std::string_view text_;
    Places places_;
    bool refused_;
    yaml_parser_t parser_;
    DocData data_;
    Stage stage_ = Stage::BeforeDocument;
    std::vector<Open> open_;
    int flowDepth_ = 0;
    std::vector<uint32_t> pending_;  // children of the open collections, innermost last
    std::unordered_map<std::string, uint32_t> anchors_;
};

// Builds a document from yaml-cpp's tree, a node it shares (an alias) once.
class Converter {
public:
    explicit Converter(DocData& data) : data_(data) {}

    uint32_t convert(const YAML::Node& n) {
        const YAML::Mark m = n.Mark();
        const auto key = std::make_tuple(m.line, m.column, static_cast<int>(n.Type()));
        auto& same = seen_[key];
        for (const auto& [node, index] : same)
            if (node.is(n)) return index;

        const auto index = static_cast<uint32_t>(data_.nodes.size());
        data_.nodes.push_back({});
        same.emplace_back(n, index);
        NodeData made;
        made.line = m.line;
        made.column = m.column;
        std::vector<uint32_t> kids;
        switch (n.Type()) {
            case YAML::NodeType::Scalar: {
                made.kind = YamlKind::Scalar;
                made.plain = n.Tag() == "?";
                made.first = static_cast<uint32_t>(data_.texts.size());
                made.count = static_cast<uint32_t>(n.Scalar().size());
                data_.texts += n.Scalar();
                break;
            }
            case YAML::NodeType::Sequence:
                made.kind = YamlKind::Sequence;
                for (auto it = n.begin(); it != n.end(); ++it) kids.push_back(convert(*it));
                made.count = static_cast<uint32_t>(kids.size());
                break;
            case YAML::NodeType::Map:
                made.kind = YamlKind::Map;
                for (auto it = n.begin(); it != n.end(); ++it) {
                    kids.push_back(convert(it->first));
                    kids.push_back(convert(it->second));
                }
                made.count = static_cast<uint32_t>(kids.size() / 2);
                break;
            case YAML::NodeType::Null:
            case YAML::NodeType::Undefined:
                made.kind = YamlKind::Null;
                break;
        }
        if (made.kind == YamlKind::Sequence || made.kind == YamlKind::Map) {
            made.first = static_cast<uint32_t>(data_.children.size());
            data_.children.insert(data_.children.end(), kids.begin(), kids.end());
        }
        data_.nodes[index] = made;
        return index;
    }

private:
    DocData& data_;
    std::map<std::tuple<int, int, int>, std::vector<std::pair<YAML::Node, uint32_t>>> seen_;
};

}  // namespace

YamlDoc YamlDoc::fromYamlCpp(const YAML::Node& root) {
    YamlDoc doc;
    doc.data_->nodes.clear();
    Converter(*doc.data_).convert(root);
    return doc;
}

YamlDoc YamlDoc::parse(std::string_view text) {
    {
        Parser p(text);
        if (p.run()) {
            YamlDoc doc;
            *doc.data_ = p.take();
            return doc;
        }
    }
    return fromYamlCpp(YAML::Load(std::string(text)));  // throws the reader's own error
}

bool YamlDoc::needsFullReader(std::string_view text) {
    Parser p(text);
    return !p.run();
}

}  // namespace dw
