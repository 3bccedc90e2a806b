/*
 * Holds one lazily created review request: the constructor takes the store page from the
 * configuration, and ShowReviewDialog uses it up.
 */
#include "services/InAppReviewManager.h"

#include <memory>

#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/UrlOpener.h"
#include "state/GlobalData.h"

namespace lx {

namespace {
std::unique_ptr<InAppReviewManager>& Slot() {
    static std::unique_ptr<InAppReviewManager> s;
    return s;
}
}  // namespace

InAppReviewManager& InAppReviewManager::Instance() {
    // The constructor is private, so std::make_unique could not call it.
    if (!Slot()) Slot().reset(new InAppReviewManager());
    return *Slot();
}

void InAppReviewManager::ResetForTests() { Slot().reset(); }

InAppReviewManager::InAppReviewManager() { RequestReviewFlow(); }

void InAppReviewManager::RequestReviewFlow() {
    std::string store = Config::GetString("links.store");
    if (store.empty()) {
        LogInfo() << "review: request failed: NoStorePage";
        return;
    }
    _reviewInfo = store;
    GlobalData::IsReviewReadyToLunch = true;
}

void InAppReviewManager::ShowReviewDialog() {
    if (!_reviewInfo) {
        LogInfo() << "review: launch failed: NoReviewInfo";
        return;
    }
    std::string page = *_reviewInfo;
    // Cleared before opening, so one request gives one launch and a second call only logs
    // NoReviewInfo.
    _reviewInfo.reset();
    // Counted and saved before the page opens, so a failed open counts too.
    GlobalData::Prefs().SetInt("in_app_review_asked", GlobalData::Prefs().GetInt("in_app_review_asked", 0) + 1);
    GlobalData::Prefs().Save();
    if (!UrlOpener::Open(page)) LogInfo() << "review: launch failed: CannotOpenStorePage";
}

}  // namespace lx
