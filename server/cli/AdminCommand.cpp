/*
 * Runs one moderation command on the server's database and returns the exit status. RunAdmin
 * splits the arguments, settles who is acting, brings the schema up to date and opens a connection
 * of its own. Reading commands print tab-separated tables straight away; changing ones go through
 * InTransaction, where a returned text means refusal and rollback. Errors end up in Fail, which
 * prints them and gives status 1.
 */
#include "cli/AdminCommand.h"

#include "api/Validation.h"
#include "cli/CommandArgs.h"
#include "storage/ModerationActions.h"
#include "storage/PostgresConnection.h"
#include "storage/SqliteConnection.h"
#include "storage/Storage.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace lx::server {

namespace {

namespace mod = moderation;

int Fail(const std::string& what) {
    std::fprintf(stderr, "lexorra-server admin: %s\n", what.c_str());
    return 1;
}

// Who acts, for the audit: --as, else the login that ran the command (through sudo too).
std::string Actor(const CommandArgs& a) {
    // An empty --as is returned as it is, not replaced by the login; RunAdmin then refuses it.
    if (a.Has("--as")) return a.Value("--as");
    // SUDO_USER goes first because under sudo USER usually names root, which would hide the person
    // in the audit. Variables that are set but empty are skipped.
    for (const char* name : {"SUDO_USER", "USER", "LOGNAME"})
        if (const char* v = std::getenv(name); v && *v) return v;
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_name;
    return "uid " + std::to_string(getuid());
}

// Always UTC, so rows compare across machines: 0 gives 1970-01-01T00:00:00Z.
std::string Date(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return out;
}

void PrintPlayers(const std::vector<mod::Player>& players) {
    std::printf("id\tusername\tdevice id\tstars\tstate\tcreated\n");
    for (const auto& p : players) {
        // The marks are joined by a comma with the reason last: a player banned for "spam" and
        // also hidden shows "banned,hidden (spam)". A reason is shown only while the ban stands.
        std::string state = p.banned ? "banned" : "";
        if (p.hidden) state += state.empty() ? "hidden" : ",hidden";
        if (p.banned && !p.banReason.empty()) state += " (" + p.banReason + ")";
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", p.id.c_str(), p.username.empty() ? "-" : p.username.c_str(),
                    p.customId.c_str(), p.score ? std::to_string(*p.score).c_str() : "-",
                    state.empty() ? "-" : state.c_str(), Date(p.createTime).c_str());
    }
}

std::unique_ptr<DbConnection> Connect(const std::string& url) {
    if (url.rfind("postgres", 0) == 0) return std::make_unique<PostgresConnection>(url);
    return std::make_unique<SqliteConnection>(url);
}

// One action in one transaction beside the running servers: SQLite's writer lock is taken at the
// start (waiting for the server's writer between its batches), PostgreSQL locks the rows.
std::optional<std::string> InTransaction(DbConnection& db, bool sqlite,
                                         const std::function<std::optional<std::string>()>& action) {
    db.ExecScript(sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    try {
        auto err = action();
        // The action reports a refusal as text, so a value means undo and none means keep. A
        // COMMIT that throws lands in the handler below like any other failure.
        db.ExecScript(err ? "ROLLBACK" : "COMMIT");
        return err;
    } catch (...) {
        db.ExecScript("ROLLBACK");
        // Passed on after the rollback so that RunAdmin prints it as a database error.
        throw;
    }
}

int Limit(const CommandArgs& a) {
    // atoi gives 0 for text that is no number, so "abc", 0 and -5 all fall back to 50, while
    // 500000 is cut to 100000.
    const int n = std::atoi(a.Value("--limit", "50").c_str());
    return n < 1 ? 50 : std::min(n, 100000);
}

}  // namespace

const char* AdminUsage() {
    return "usage: lexorra-server admin [--data-dir DIR | --database URL] [--as NAME] COMMAND\n"
           "  list [--banned | --hidden] [--limit N]   players, newest first\n"
           "  search TEXT [--limit N]                 by id, device id, or a part of the name\n"
           "  rename ID NAME                          the player's next board shows NAME\n"
           "  hide ID | unhide ID                     keep the player's record off the board, or bring it back\n"
           "  remove ID                               delete the player's record\n"
           "  ban ID [--reason TEXT] | unban ID       refuse the player's sign-ins and writes\n"
           "  log [--limit N]                         the moderation audit, newest first\n"
           "Every action is logged with who did it (--as, else the login) and when; running servers\n"
           "take it up within a second.\n";
}

int RunAdmin(const std::vector<std::string>& args) {
    CommandArgs a;
    // Options that take a value and bare flags are listed apart; a new one has to be added here
    // and in AdminUsage.
    if (auto err = CommandArgs::Parse(args, {"--as", "--limit", "--reason"}, {"--banned", "--hidden"}, a))
        return Fail(*err + "\n" + AdminUsage());
    if (a.words.empty()) return Fail(std::string("which command?\n") + AdminUsage());
    const std::string command = a.words[0];
    // Answered before the database is opened, so help works without one.
    if (command == "help") {
        std::fputs(AdminUsage(), stdout);
        return 0;
    }
    const std::vector<std::string> rest(a.words.begin() + 1, a.words.end());
    const std::string url = a.server.DatabaseUrl();
    const bool sqlite = url.rfind("postgres", 0) != 0;
    const std::string actor = Actor(a);
    // Covers a login found by Actor as well as --as, and applies to the reading commands too. The
    // limit counts bytes.
    if (!IsPrintableText(actor) || actor.empty() || actor.size() > 64) return Fail("--as wants a name of 1-64 characters");
    try {
        // The schema this command speaks, applied if an older server left it behind.
        Storage(url, 1).Migrate(false);
        // A separate connection: the temporary Storage that ran the migration is already gone by
        // this line.
        auto db = Connect(url);
        // Counts must match exactly. "list extra" fits no branch and ends at the unknown command
        // message with the usage.
        auto want = [&](size_t n) { return rest.size() == n; };
        if (command == "list" && want(0)) {
            // With both flags given, --banned wins.
            PrintPlayers(mod::List(*db, a.Has("--banned") ? "banned" : a.Has("--hidden") ? "hidden" : "", Limit(a)));
            return 0;
        }
        if (command == "search" && want(1)) {
            PrintPlayers(mod::Search(*db, rest[0], Limit(a)));
            return 0;
        }
        if (command == "log" && want(0)) {
            std::printf("id\twhen\twho\taction\tplayer\tdetail\n");
            for (const auto& e : mod::Log(*db, Limit(a)))
                std::printf("%lld\t%s\t%s\t%s\t%s\t%s\n", static_cast<long long>(e.id), Date(e.at).c_str(),
                            e.actor.c_str(), e.action.c_str(), e.target.c_str(), e.detail.c_str());
            return 0;
        }
        std::optional<std::string> err;
        if (command == "rename" && want(2)) {
            // Checked before InTransaction, so a bad name is refused without taking the database's
            // writer lock. The ban reason below is handled the same way.
            if (!ValidUsername(rest[1])) return Fail("a username is 1-20 letters, digits or '_'");
            err = InTransaction(*db, sqlite, [&] { return mod::Rename(*db, actor, rest[0], rest[1]); });
        } else if (command == "ban" && want(1)) {
            const std::string reason = a.Value("--reason");
            if (!IsPrintableText(reason) || reason.size() > 200) return Fail("--reason wants up to 200 characters of text");
            err = InTransaction(*db, sqlite, [&] { return mod::Ban(*db, actor, rest[0], reason); });
        } else if (command == "unban" && want(1)) {
            err = InTransaction(*db, sqlite, [&] { return mod::Unban(*db, actor, rest[0]); });
        } else if (command == "hide" && want(1)) {
            err = InTransaction(*db, sqlite, [&] { return mod::Hide(*db, actor, rest[0]); });
        } else if (command == "unhide" && want(1)) {
            err = InTransaction(*db, sqlite, [&] { return mod::Unhide(*db, actor, rest[0]); });
        } else if (command == "remove" && want(1)) {
            err = InTransaction(*db, sqlite, [&] { return mod::Remove(*db, actor, rest[0]); });
        } else {
            return Fail("unknown command or wrong arguments: " + command + "\n" + AdminUsage());
        }
        // The transaction has been rolled back by now, so nothing of the refused action remains.
        if (err) return Fail(*err);
        // rest[0] exists here: each branch that reaches this line asked for at least one argument.
        std::printf("%s %s: done (logged as %s)\n", command.c_str(), rest[0].c_str(), actor.c_str());
        return 0;
    } catch (const std::exception& e) {
        // Catches what the migration, the connection or a query throws, so the operator gets one
        // line and status 1 instead of an abort.
        return Fail(std::string("database: ") + e.what());
    }
}

}  // namespace lx::server
