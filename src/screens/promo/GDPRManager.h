#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Component.h"

namespace lx {

// Decides once whether the player must be asked for consent: an undecided player ("Gdpr_Control"
// 0) is looked up by network location; inside the consent region the consent panel opens,
// outside the player is settled at once. A failed lookup decides nothing (next launch again),
// and neither does one that cannot tell where the address is; where the rule hangs on a region
// the lookup cannot name (a US address without a city database), the panel asks.
class GDPRManager : public Component {
public:
    static constexpr const char* ControlKey = "Gdpr_Control";
    static constexpr const char* PanelTemplate = "ConsentPanel";

    static void Register();
    // GET of the lookup service; the parsed object, or none on any failure (logged).
    static void GetCountryInfoFromIp(std::function<void(std::optional<nlohmann::json>)> done);
    // The decision for one lookup reply (also what tests drive).
    static void MakeGdprTrans(const nlohmann::json& info);

    // Inside: ask (the panel, with the code its events carry). Outside: settled for good.
    // Unknown: the lookup could not place the address (no country): nothing is settled, the
    // next start asks the lookup again.
    enum class Placement { Inside, Outside, Unknown };
    struct Decision {
        Placement placement;
        std::string ipCountryCode;  // "" or "_US_Ca"; "_US" for a US address of unknown state
    };
    static Decision Decide(const std::string& country, const std::string& region);

    void Start() override;
};

}  // namespace lx
