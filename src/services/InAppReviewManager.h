#pragma once
#include <optional>
#include <string>

namespace lx {

// The in-app review request. Phones have a platform review service; the desktop build has its
// own small one here: the request is ready at once, and "launching the review flow" opens the
// game's store page (configuration "links.store") and records that the player was asked
// ("in_app_review_asked", a count), so the game can tell it did.
class InAppReviewManager {
public:
    // Created at start-up; creating it requests the review information.
    static InAppReviewManager& Instance();

    // Launches the review flow with the kept information; afterwards the information is gone.
    void ShowReviewDialog();
    bool HasReviewInfo() const { return _reviewInfo.has_value(); }

    static void ResetForTests();

private:
    InAppReviewManager();
    void RequestReviewFlow();
    std::optional<std::string> _reviewInfo;  // the store page to open
};

}  // namespace lx
