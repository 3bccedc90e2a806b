// What the leaderboard's name field keeps of what is typed, and what a refused name tells.
#include <gtest/gtest.h>

#include "screens/leaderboard/LeaderboardMenuController.h"
#include "screens/leaderboard/UsernameRules.h"

namespace lx {
namespace {

TEST(UsernameRules, TheFieldKeepsOnlyWhatTheServerTakesAndNeverSpacesOrDigits) {
    struct Case { const char* typed; const char* kept; };
    const Case cases[] = {
        {"Zed", "Zed"},
        {"Zed 9x", "Zedx"},                  // spaces and digits, as ever
        {"Zed-x", "Zedx"},                   // the server refuses '-' ...
        {"Ann!?.@", "Ann"},                  // ... and punctuation
        {"Jos\xc3\xa9", "Jos"},              // an accented letter goes whole, both bytes
        {"\xe2\x98\x85star\xf0\x9f\x98\x80", "star"},
        {"snake_case_", "snake_case_"},      // '_' is a name character
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},  // 20 at most
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UsernameRules::FilterInput(c.typed), c.kept) << c.typed;
}

TEST(UsernameRules, ARefusedNameAsksForAnotherLikeATakenOne) {
    EXPECT_EQ(LeaderboardMenuController::SubmitFailureMessage(gdbStatusCode::UsernameAlreadyTaken),
              "Username is already in use, please try another one!");
    EXPECT_EQ(LeaderboardMenuController::SubmitFailureMessage(gdbStatusCode::UsernameNotAllowed),
              "This username is not allowed, please try another one!");
    EXPECT_EQ(LeaderboardMenuController::SubmitFailureMessage(gdbStatusCode::Error),
              "We are unable to process your request at this moment, please try again later!");
    EXPECT_EQ(UsernameFailureCode("HTTP 400: A username is 1-20 letters, digits or '_'. (invalid_username)"),
              gdbStatusCode::UsernameNotAllowed);
    EXPECT_EQ(UsernameFailureCode("HTTP 409: Username is already in use. (username_taken)"),
              gdbStatusCode::UsernameAlreadyTaken);
    EXPECT_EQ(UsernameFailureCode("HTTP 500: Internal error. (internal)"), gdbStatusCode::Error);
}

}  // namespace
}  // namespace lx
