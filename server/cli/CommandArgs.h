#pragma once
#include "ServerOptions.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lx::server {

// A command's own options (`--to FILE`, …) taken out of its arguments, and the database the rest
// name: --data-dir, --database and --config as the server reads them (with the environment and
// the config file).
struct CommandArgs {
    std::map<std::string, std::string> values;  // the command's options, by name
    std::vector<std::string> words;             // what is neither option nor value
    ServerOptions server;

    // `own` names the command's options that take a value; `flags` those that take none.
    static std::optional<std::string> Parse(const std::vector<std::string>& args, const std::set<std::string>& own,
                                            const std::set<std::string>& flags, CommandArgs& out);
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    bool Has(const std::string& name) const { return values.count(name) > 0; }
};

}  // namespace lx::server
