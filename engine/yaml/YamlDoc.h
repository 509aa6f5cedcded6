#pragma once
// A read-only YAML document for the engine's file readers: maps (keys in file order), lists,
// texts and nulls, each with the place it starts as yaml-cpp counts it, and aliases shared.
// One vector of nodes and one buffer of texts per document, read by libyaml (several times
// faster); a text libyaml refuses, or one where the two readers part (tags, merge keys,
// explicit keys, block texts, several documents, directives and a few more), is read by
// yaml-cpp instead, so its errors and its answers read as they always did.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace YAML {
class Node;
}

namespace dw {

// A place in the text, counted from 0 as yaml-cpp counts it (columns in bytes); -1 where a
// node has no place (the null of an empty document).
struct YamlMark {
    int line = -1;
    int column = -1;
    bool operator==(const YamlMark&) const = default;
};

enum class YamlKind : uint8_t { Null, Scalar, Sequence, Map };

namespace yaml_detail {
struct DocData;
}

class YamlEntries;

class YamlNode {
public:
    YamlNode() = default;  // undefined: what a lookup of a missing key or index gives

    bool isDefined() const { return data_ != nullptr; }
    explicit operator bool() const { return isDefined(); }
    YamlKind kind() const;
    bool isNull() const { return isDefined() && kind() == YamlKind::Null; }
    bool isScalar() const { return isDefined() && kind() == YamlKind::Scalar; }
    bool isSequence() const { return isDefined() && kind() == YamlKind::Sequence; }
    bool isMap() const { return isDefined() && kind() == YamlKind::Map; }
    // A scalar written without quotes or block marks (its text may still read as a number).
    bool isPlain() const;

    // The text of a scalar, escapes and folding applied; empty for every other node.
    std::string_view scalar() const;
    std::string text() const { return std::string(scalar()); }
    // Items of a sequence, entries of a map; 0 for the rest.
    size_t size() const;
    // Item `i` of a sequence; undefined for anything else or past the end.
    YamlNode operator[](size_t i) const;
    YamlNode operator[](int i) const { return i < 0 ? YamlNode() : (*this)[static_cast<size_t>(i)]; }
    // The value of the first entry (in file order) whose key is a scalar of this text;
    // undefined when there is none or this is not a map.
    YamlNode operator[](std::string_view key) const;
    YamlNode operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    // Entry `i` of a map; undefined for anything else or past the end.
    YamlNode key(size_t i) const;
    YamlNode value(size_t i) const;
    YamlMark mark() const;

    // The entries of a map in file order (`for (auto [k, v] : node.entries())`); none otherwise.
    YamlEntries entries() const;

private:
    friend class YamlDoc;
    YamlNode(const yaml_detail::DocData* data, uint32_t index) : data_(data), index_(index) {}
    const yaml_detail::DocData* data_ = nullptr;
    uint32_t index_ = 0;
};

struct YamlEntry {
    YamlNode key, value;
};

class YamlEntries {
public:
    class iterator {
    public:
        iterator(const YamlNode* map, size_t i) : map_(map), i_(i) {}
        YamlEntry operator*() const { return {map_->key(i_), map_->value(i_)}; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }

    private:
        const YamlNode* map_;
        size_t i_;
    };
    explicit YamlEntries(YamlNode map) : map_(map) {}
    iterator begin() const { return {&map_, 0}; }
    iterator end() const { return {&map_, map_.isMap() ? map_.size() : 0}; }

private:
    YamlNode map_;
};

inline YamlEntries YamlNode::entries() const { return YamlEntries(*this); }

class YamlDoc {
public:
    YamlDoc();
    YamlDoc(YamlDoc&&) noexcept;
    YamlDoc& operator=(YamlDoc&&) noexcept;
    ~YamlDoc();

    // Reads the first document of `text` (an empty text is one null without a place).
    // Throws yaml-cpp's own exception (YAML::Exception) when the text is not YAML.
    static YamlDoc parse(std::string_view text);
    // The same document made from yaml-cpp's tree (what parse does when it hands a
    // text over); nodes the tree shares (aliases) stay shared.
    static YamlDoc fromYamlCpp(const YAML::Node& root);
    // Whether parse would hand this text to yaml-cpp (for tests and the fuzzer).
    static bool needsFullReader(std::string_view text);

    // Nodes stay valid while the document lives, moved or not.
    YamlNode root() const;
    size_t nodeCount() const;

private:
    std::unique_ptr<yaml_detail::DocData> data_;
};

}  // namespace dw
