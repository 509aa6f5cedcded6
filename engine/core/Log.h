#pragma once
// The game's log: plain text lines, echoed to standard output and kept in memory for tests
// and for the headless program's stop conditions.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

class Log {
public:
    void write(std::string_view line);
    void setEcho(bool echo) { echo_ = echo; }
    bool echo() const { return echo_; }

    const std::vector<std::string>& lines() const { return lines_; }
    // Game time of each line (0 while no clock is attached).
    const std::vector<double>& times() const { return times_; }
    bool contains(std::string_view text) const;
    size_t count(std::string_view text) const;
    void clear() {
        lines_.clear();
        times_.clear();
    }

    // Called with every new line (the headless program watches for --until-log with it).
    std::function<void(const std::string&)> onLine;

    // Lines are prefixed with the game time when a clock is attached, "[12.350] text".
    void setClock(const double* gameTime) { clock_ = gameTime; }

private:
    std::vector<std::string> lines_;
    std::vector<double> times_;
    bool echo_ = true;
    const double* clock_ = nullptr;
};

}  // namespace dw
