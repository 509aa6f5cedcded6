/*
 * Holds flags and numbers as inline static members, so all files that include the header share one
 * copy and no instance is needed. Loading a scene does not reset them by itself; one of the two
 * reset methods has to be called. The fields are plain, not atomic, so they give no protection
 * between threads.
 */
#pragma once
// State shared by every scene for the whole run: plain static fields, never stored.

namespace game {

class StaticVariables {
public:
    static inline bool soundsEnabled = true;
    static inline bool game_Pause = false;
    static inline bool isTouchPressed = false;

    // Declared by the game and left at their first values.
    static inline bool isHorseMoving = false;
    static inline int mScore = 0;
    static inline float mHealth = 100;
    static inline bool TigerAttack = false;
    static inline bool isDeathAppear = false;
    static inline bool CrocodileHealth = false;
    static inline int gameMode = 2;
    static inline float timeFloat = 60;
    static inline bool isJumpButton = false;
    static inline int hurdlecrossed = 0;
    static inline bool hurdleTouched = false;
    static inline int score = 0;
    static inline bool isGameOver = false;
    static inline int TigerID = 1;
    static inline int currentLevel = 0;
    static inline bool iseffects = true;
    static inline bool isSound = true;
    static inline bool issetting = true;
    static inline float xpos = 0;
    static inline float ypos = 0;
    static inline float zpos = 0;
    static inline int HorseSelect = 0;
    static inline int NoofAnimalsDied = 0;
    static inline bool isAttackAppear = false;

    // A partial reset of seven fields. Settings such as soundsEnabled, and also score and
    // isGameOver, keep their current values.
    static void resetValues() {
        CrocodileHealth = false;
        isDeathAppear = false;
        TigerAttack = false;
        game_Pause = false;
        timeFloat = 60;
        mHealth = 100;
        NoofAnimalsDied = 0;
    }

    // Back to the values of a fresh launch (tests start every case from here).
    static void restoreLaunchValues() {
        // Each value repeats the initialiser of its field above. A new field, or a changed
        // initialiser, has to be carried over here, or a later game in the same process starts
        // differently from the first.
        soundsEnabled = true;
        game_Pause = false;
        isTouchPressed = false;
        isHorseMoving = false;
        mScore = 0;
        mHealth = 100;
        TigerAttack = false;
        isDeathAppear = false;
        CrocodileHealth = false;
        gameMode = 2;
        timeFloat = 60;
        isJumpButton = false;
        hurdlecrossed = 0;
        hurdleTouched = false;
        score = 0;
        isGameOver = false;
        TigerID = 1;
        currentLevel = 0;
        iseffects = true;
        isSound = true;
        issetting = true;
        xpos = ypos = zpos = 0;
        HorseSelect = 0;
        NoofAnimalsDied = 0;
        isAttackAppear = false;
    }
};

}  // namespace game
