#pragma once
// Device services the game asks of the phone: which platform it runs on, the application
// identifier, network reachability and opening a web or store address.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

class Log;

class Device {
public:
    enum class Platform { IPhone, Android, Other };
    enum class Reachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };

    explicit Device(Log& log) : log_(log) {}

    Platform platform() const { return platform_; }
    void setPlatform(Platform p) { platform_ = p; }
    // "iphone", "android" or "other" (as the --platform flag spells them); nothing otherwise.
    static std::optional<Platform> parsePlatform(std::string_view text);
    static std::string_view platformName(Platform p);

    // Settings.
    std::string applicationIdentifier = "com.dogwatch.game";
    Reachability reachability = Reachability::ViaLocalAreaNetwork;

    // Opens a web page or a store page. Only http://, https://, market:// and itms-apps://
    // addresses are let through (logged "open URL: <url>" and handed to `opener`); anything
    // else is logged "open URL refused: <url>" and false is returned. Without an opener (the
    // headless program) an allowed address counts as opened.
    bool openURL(std::string_view url);
    static bool allowedURL(std::string_view url);

    // Set by the window program to the system's URL opener.
    std::function<bool(const std::string&)> opener;

    // Asks the program to end after the current frame (the desktop's way out of the main
    // menu); logged "quit requested" once.
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }

    // Every address let through, in order.
    const std::vector<std::string>& openedURLs() const { return opened_; }

private:
    Log& log_;
    Platform platform_ = Platform::Other;
    std::vector<std::string> opened_;
    bool quitRequested_ = false;
};

}  // namespace dw
