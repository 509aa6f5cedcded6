#pragma once
// A plain shared object (not a script): made once per run on first use, which writes 0 under
// "ad_flag", "showChartboost" and "rateus" and saves the preference store.
#include <memory>

namespace dw {
class Prefs;
}

namespace game {

class UserPrefs {
public:
    // The single object, made (and its keys written to `prefs`) on the first call of the run.
    static UserPrefs& sharedInstance(dw::Prefs& prefs);

    void setPreferences(dw::Prefs& prefs);

    // Forgets the object, as a new launch does (tests start every case from here).
    static void restoreLaunchValues() { _instance.reset(); }

private:
    static inline std::unique_ptr<UserPrefs> _instance;
};

}  // namespace game
