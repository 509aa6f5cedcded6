// The game's own sounds in assets/sounds: every file synthesises cleanly, each sound has a
// believable length, and the sound board finds a sound for every one of its sources.
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundDescription.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dw {
namespace {

std::filesystem::path soundsFolder() {
    const char* data = std::getenv("DOGWATCH_DATA");
    std::filesystem::path base = data && *data ? data : DOGWATCH_DATA_DIR;
    return base / "assets" / "sounds";
}

struct SoundCase {
    const char* name;
    double shortest;
    double longest;
};

// Lengths in seconds. The board's sources first, then the other sounds of the game.
const SoundCase kSounds[] = {
    {"gameplay_music", 30.0, 40.0}, {"tiger_attack", 0.5, 2.5}, {"crocodile_attack", 0.4, 2.0},
    {"level_complete", 1.0, 4.0},  {"level_fail", 1.0, 4.0},   {"eating", 0.5, 3.0},
    {"tiger_death", 0.8, 3.0},     {"small_attack", 0.2, 1.5}, {"run", 0.5, 3.0},
    {"water_splash", 0.5, 2.5},    {"howl", 1.8, 2.4},         {"elephant", 0.6, 2.5},
    {"deer_death", 0.4, 2.0},      {"horse_death", 0.6, 2.5},  {"zebra_death", 0.5, 2.5},
    {"click", 0.01, 0.15},         {"menu_music", 8.0, 16.0},  {"bark", 0.15, 1.0},
    {"siren", 1.0, 8.0},           {"footsteps", 0.5, 4.0},    {"car", 0.5, 4.0},
    {"crash", 0.5, 3.0},           {"gunshot", 0.3, 2.0},      {"whistle", 0.3, 2.0},
    {"crowd", 1.0, 6.0},           {"sniff", 0.2, 1.5},        {"scream", 0.5, 2.0},
    {"door", 0.3, 2.0},
};

class GameSounds : public ::testing::TestWithParam<SoundCase> {};

TEST_P(GameSounds, SynthesiseCleanlyAtABelievableLength) {
    const SoundCase& c = GetParam();
    Log log;
    log.setEcho(false);
    ClipLibrary library(soundsFolder(), log);
    const AudioClip* clip = library.get(c.name);
    ASSERT_NE(clip, nullptr) << c.name;
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_GE(clip->length(), c.shortest);
    EXPECT_LE(clip->length(), c.longest);
    float peak = 0.0f;
    for (float s : clip->samples) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LE(peak, 1.0f);
    // As loud as its kind asks (or as loud as its peak allows), never too quiet to be heard.
    const double level = sound::loudness(clip->samples, clip->sampleRate);
    if (peak < sound::kPeakLimit - 1e-3f) {
        EXPECT_GT(level, sound::kMusicLoudness - 1.0) << "too quiet to be heard";
    }
    EXPECT_GT(level, -24.0) << "too quiet to be heard";
}

INSTANTIATE_TEST_SUITE_P(Assets, GameSounds, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameSoundFiles, EveryFileInTheFolderIsASound) {
    Log log;
    log.setEcho(false);
    ClipLibrary library(soundsFolder(), log);
    std::vector<std::string> names = library.names();
    ASSERT_FALSE(names.empty()) << soundsFolder();
    for (const std::string& name : names) {
        const AudioClip* clip = library.get(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_FALSE(clip->empty()) << name;
    }
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

}  // namespace
}  // namespace dw
