/*
 * Splits a command's arguments three ways: its own options into values, the database options into
 * a made-up server command line, and everything else into words. ServerOptions::Parse then reads
 * that command line, so its error text is what Parse returns when the split itself succeeds.
 */
#include "cli/CommandArgs.h"

namespace lx::server {

std::optional<std::string> CommandArgs::Parse(const std::vector<std::string>& args, const std::set<std::string>& own,
                                              const std::set<std::string>& flags, CommandArgs& out) {
    static const std::set<std::string> database = {"--data-dir", "--database", "--config"};
    // Stands in for argv[0], the program's name.
    std::vector<std::string> serverArgs = {"lexorra-server"};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (flags.count(a)) {
            out.values[a] = "";
            continue;
        }
        if (own.count(a) || database.count(a)) {
            if (i + 1 >= args.size()) return "missing value for " + a;
            // The next argument is taken whatever it looks like, even with leading dashes. A
            // repeated option keeps its last value.
            if (own.count(a)) out.values[a] = args[++i];
            else {
                serverArgs.push_back(a);
                serverArgs.push_back(args[++i]);
            }
            continue;
        }
        if (a.rfind("--", 0) == 0) return "unknown option " + a;
        out.words.push_back(a);
    }
    // These pointers lead into serverArgs, which must not grow or change from here on.
    std::vector<char*> argv;
    for (auto& s : serverArgs) argv.push_back(s.data());
    return ServerOptions::Parse(static_cast<int>(argv.size()), argv.data(), out.server);
}

std::string CommandArgs::Value(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

}  // namespace lx::server
