/*
 * Checks how Device names its platform and which URLs openURL accepts. Each test builds its own
 * Log and Device, because the device reports what it did through that log and the assertions read
 * the lines back word for word. An accepted address is logged, kept in openedURLs() and given to
 * the opener if one is set; a refused one leaves a single log line and goes no further.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/device/Device.h"

using dw::Device;
using dw::Log;

namespace {

TEST(DeviceTest, SettingsStartAsOnADesktop) {
    Log log;
    Device device(log);
    EXPECT_EQ(device.platform(), Device::Platform::Other);
    EXPECT_EQ(device.applicationIdentifier, "com.dogwatch.game");
    EXPECT_EQ(device.reachability, Device::Reachability::ViaLocalAreaNetwork);
    device.setPlatform(Device::Platform::Android);
    EXPECT_EQ(device.platform(), Device::Platform::Android);
}

TEST(DeviceTest, ParsePlatform) {
    struct Case {
        const char* text;
        std::optional<Device::Platform> expected;
    };
    const Case cases[] = {
        {"iphone", Device::Platform::IPhone},
        {"android", Device::Platform::Android},
        {"other", Device::Platform::Other},
        {"", std::nullopt},
        {"ios", std::nullopt},
        {"android ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Device::parsePlatform(c.text), c.expected);
        // Accepted names must survive the way back: "iphone" gives IPhone, and platformName gives
        // "iphone" again. The rejected texts hold nullopt, which must not be dereferenced.
        if (c.expected) {
            EXPECT_EQ(Device::platformName(*c.expected), c.text);
        }
    }
}

TEST(DeviceTest, OnlyWebAndStoreAddressesAreOpened) {
    struct Case {
        // A std::string, as one address has a NUL inside: its length of 24 is 19 characters, the
        // NUL and "evil". A C string would end at the NUL and leave an address that is accepted.
        std::string url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://example.com/dogwatch", true},
        {"https://example.com/rate?id=1&x=2", true},
        {"market://details?id=com.dogwatch.game", true},
        {"itms-apps://itunes.example.com/app/id123", true},
        {"HTTPS://EXAMPLE.COM", true},  // schemes are case-insensitive
        {"", false},
        {"http://", false},  // a scheme with nothing after it
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"http:/example.com", false},
        {"ftp://example.com", false},
        {"intent://scan#Intent;end", false},
        {"mailto:someone@example.com", false},
        {" https://example.com", false},
        {"httpsx://example.com", false},
        {"https://example.com\n", false},
        {"https://exa\tmple.com", false},
        {std::string("https://example.com\0evil", 24), false},
        {"https://example.com\x7f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Log log;
        log.setEcho(false);
        Device device(log);
        std::vector<std::string> handedOver;
        // Answers true, so that the result of openURL depends on the address alone.
        device.opener = [&](const std::string& url) {
            handedOver.push_back(url);
            return true;
        };
        EXPECT_EQ(device.openURL(c.url), c.allowed);
        // An ASSERT, since both branches index lines()[0].
        ASSERT_EQ(log.lines().size(), 1u);
        if (c.allowed) {
            EXPECT_EQ(log.lines()[0], "open URL: " + c.url);
            EXPECT_EQ(handedOver, std::vector<std::string>{c.url});
            EXPECT_EQ(device.openedURLs(), std::vector<std::string>{c.url});
        } else {
            // rfind with position 0 looks at the start only, so this is a prefix test.
            EXPECT_EQ(log.lines()[0].rfind("open URL refused: ", 0), 0u) << log.lines()[0];
            EXPECT_TRUE(handedOver.empty());
            EXPECT_TRUE(device.openedURLs().empty());
        }
    }
}

TEST(DeviceTest, RefusedAddressCannotForgeLogLines) {
    Log log;
    log.setEcho(false);
    Device device(log);
    EXPECT_FALSE(device.openURL("javascript:x\nopen URL: https://fake"));
    // The newline is written out as the four characters \x0a, so the text after it stays inside
    // the one refusal line.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"open URL refused: javascript:x\\x0aopen URL: https://fake"});
}

TEST(DeviceTest, OpenerDecidesTheResult) {
    Log log;
    log.setEcho(false);
    Device device(log);
    // Headless: no opener, the log line is the whole effect.
    EXPECT_TRUE(device.openURL("https://example.com/a"));
    // A failing opener turns the result to false and adds a second log line, but the address stays
    // in openedURLs(): that list holds what was accepted, not what opened.
    device.opener = [](const std::string&) { return false; };
    EXPECT_FALSE(device.openURL("https://example.com/b"));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"open URL: https://example.com/a", "open URL: https://example.com/b",
                                                     "open URL failed: https://example.com/b"}));
    EXPECT_EQ(device.openedURLs(), (std::vector<std::string>{"https://example.com/a", "https://example.com/b"}));
}

}  // namespace
