/*
 * Gathers fixed strings into four namespaces by what they name, so a misspelt constant fails to
 * compile instead of quietly finding nothing at run time. The constants are plain character
 * pointers: == between two of them compares addresses, so text has to be compared through
 * std::string or strcmp. Case, spaces and underscores belong to the value and differ from group to
 * group. Changing the text of a preference key leaves values saved under the old text unread.
 */
#pragma once
// Every preference key, scene name, object name and tag the game uses, spelled once.

namespace game {

namespace Keys {
// Progress
inline constexpr const char* LevelsUnlocked = "Levels Unlocked";
inline constexpr const char* SelectedLevel = "Selected Level";
inline constexpr const char* LevelsCount = "LevelsCount";
// There is no such key for level 1. The campaign test builds the same text from a number, "Level_"
// + 4 + "_Unlocked", so the pattern has to hold from 2 to 6.
inline constexpr const char* Level_2_Unlocked = "Level_2_Unlocked";
inline constexpr const char* Level_3_Unlocked = "Level_3_Unlocked";
inline constexpr const char* Level_4_Unlocked = "Level_4_Unlocked";
inline constexpr const char* Level_5_Unlocked = "Level_5_Unlocked";
inline constexpr const char* Level_6_Unlocked = "Level_6_Unlocked";
// Rate us
inline constexpr const char* ShowRateDialog = "ShowRateDialog";
inline constexpr const char* AlreadyRated = "AlreadyRated";
inline constexpr const char* rateus = "rateus";
// Advertising
inline constexpr const char* once = "once";
inline constexpr const char* showAds = "showAds";
inline constexpr const char* skipFirstMainMenu = "skipFirstMainMenu";
inline constexpr const char* skipFirstGamePlay = "skipFirstGamePlay";
inline constexpr const char* skipFirstPause = "skipFirstPause";
inline constexpr const char* levelSelection = "levelSelection";
inline constexpr const char* canHitApi = "canHitApi";
inline constexpr const char* mainMenu = "mainMenu";
inline constexpr const char* gamePlay = "gamePlay";
inline constexpr const char* pause = "pause";
inline constexpr const char* Ads = "Ads";
inline constexpr const char* ChartBoastPart = "ChartBoastPart";
inline constexpr const char* ad_flag = "ad_flag";
inline constexpr const char* showChartboost = "showChartboost";
// Per-level data written when a level is chosen
inline constexpr const char* Objective = "Objective";
inline constexpr const char* BusStopsCount = "Bus Stops Count";
inline constexpr const char* PassengersCount = "Passengers Count";
inline constexpr const char* LevelTime = "Level Time";
}  // namespace Keys

namespace Scenes {
inline constexpr const char* MainMenu = "MainMenu";
inline constexpr const char* Loading = "Loading";
inline constexpr const char* LevelSelectionScroll = "LevelSelectionScroll";
inline constexpr const char* BusSelectionScene = "BusSelectionScene";
// A separate scene name from MainMenu above, differing in case and underscore.
inline constexpr const char* main_menu = "main_menu";
// Lower case with a space, unlike the "Level1" that LevelPrefix gives. The difference matters: the
// flow test finds Level_2_Unlocked stored after a catch in "level 1" but not after one in
// "Level1".
inline constexpr const char* level1 = "level 1";
inline constexpr const char* level2 = "level 2";
inline constexpr const char* level3 = "level 3";
inline constexpr const char* level4 = "level 4";
inline constexpr const char* level5 = "level 5";
inline constexpr const char* level6 = "level 6";
inline constexpr const char* Level7 = "Level7";
inline constexpr const char* Level10 = "Level10";
inline constexpr const char* LevelPrefix = "Level";  // "Level1" to "Level10"
}  // namespace Scenes

namespace Objects {
inline constexpr const char* GermanShepherd = "GermanShepherd";
inline constexpr const char* JoyStick = "JoyStick";
inline constexpr const char* HudCamera = "HudCamera";
inline constexpr const char* MainCamera = "Main Camera";
inline constexpr const char* Buttons = "Buttons";
inline constexpr const char* Controls = "Controls";
// Lower-case s: in the market test's path "Dog Sense/Dog sense/Button" this object sits under a
// parent whose name differs only in that letter.
inline constexpr const char* DogSense = "Dog sense";
inline constexpr const char* GameplaySound = "Gameplay sound";
inline constexpr const char* MM = "MM";
inline constexpr const char* Levels = "Levels";
// Recognised by name on contact
inline constexpr const char* Thug = "Thug";
inline constexpr const char* Hitter = "Hitter";
inline constexpr const char* GangsterCollider = "GangsterCollider";
inline constexpr const char* hit = "hit";
}  // namespace Objects

namespace Tags {
inline constexpr const char* Player = "Player";
inline constexpr const char* Music = "Music";
}  // namespace Tags

}  // namespace game
