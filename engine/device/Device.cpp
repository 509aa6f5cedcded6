/*
 * Converts platform names to and from text, latches a quit request and filters addresses before
 * they reach the system's opener. openURL asks allowedURL first; a refused address goes only to
 * the log, escaped by printable. An accepted one is logged and recorded before the opener runs, so
 * the recorded list also holds addresses whose opening then failed.
 */
#include "engine/device/Device.h"

#include <cstdio>

#include "engine/core/Log.h"

namespace dw {

namespace {

constexpr std::string_view kAllowedSchemes[] = {"http://", "https://", "market://", "itms-apps://"};

// Folds only ASCII A-Z, so the result does not depend on the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Taking unsigned char keeps bytes from 0x80 up positive, so UTF-8 text does not count as control
// characters.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Control characters are shown escaped so a refused address cannot split or forge log lines.
std::string printable(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (isControl(c)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

// The match is exact, case included: "Android" gives nullopt.
std::optional<Device::Platform> Device::parsePlatform(std::string_view text) {
    if (text == "iphone") return Platform::IPhone;
    if (text == "android") return Platform::Android;
    if (text == "other") return Platform::Other;
    return std::nullopt;
}

std::string_view Device::platformName(Platform p) {
    switch (p) {
        case Platform::IPhone: return "iphone";
        case Platform::Android: return "android";
        case Platform::Other: break;
    }
    // Also reached by a value outside the enumeration.
    return "other";
}

bool Device::allowedURL(std::string_view url) {
    for (unsigned char c : url)
        if (isControl(c)) return false;
    for (std::string_view scheme : kAllowedSchemes) {
        if (url.size() > scheme.size() && equalsIgnoringCase(url.substr(0, scheme.size()), scheme))
            return true;
    }
    return false;
}

void Device::requestQuit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    log_.write("quit requested");
}

bool Device::openURL(std::string_view url) {
    if (!allowedURL(url)) {
        log_.write("open URL refused: " + printable(url));
        return false;
    }
    std::string text(url);
    log_.write("open URL: " + text);
    opened_.push_back(text);
    if (!opener) return true;
    if (opener(text)) return true;
    log_.write("open URL failed: " + text);
    return false;
}

}  // namespace dw
