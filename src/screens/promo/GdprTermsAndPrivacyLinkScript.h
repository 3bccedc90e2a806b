#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"

namespace lx {

// Makes the <link=ID> runs of the node's Text tappable. With a listener on onLinkSelection the
// tap goes there (id, link text, index); without one the link's id is opened as an address.
class GdprTermsAndPrivacyLinkScript : public Component {
public:
    Event<std::string, std::string, int> onLinkSelection;

    static void Register();
    bool RaycastTarget() const override { return true; }
    bool OnPointerClick(PointerEvent& e) override;
};

}  // namespace lx
