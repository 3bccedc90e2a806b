/*
 * Starts the server binary in a child process with its output sent to a file, waits for it to end,
 * and returns its exit code with the file's text.
 */
#pragma once
// Runs one of lexorra-server's operator commands (backup, restore, admin …) to its end.
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace lx::server::test {

struct ToolResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline ToolResult RunTool(const std::vector<std::string>& args, const std::string& outputFile,
                          const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {LEXORRA_SERVER_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        // putenv keeps the pointer it is given, so each string is duplicated and left allocated.
        for (const auto& e : env) putenv(const_cast<char*>(strdup(e.c_str())));
        FILE* f = std::fopen(outputFile.c_str(), "w");
        if (f) {
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
        }
        std::vector<char*> c;
        for (auto& a : argv) c.push_back(a.data());
        c.push_back(nullptr);
        execv(c[0], c.data());
        // Reached only when execv fails. _exit skips the exit handlers that the child inherited
        // from the test program.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ToolResult r;
    // A tool ended by a signal has no exit code and gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outputFile);
    r.output.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

}  // namespace lx::server::test
