#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lx {

// A level table that cannot be used (duplicate key, short row, missing file). The message
// names the file and line.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text-table rules every level reader shares.
class LevelTable {
public:
    // Splits at every line feed and keeps the data rows: piece 0 is the header, the piece
    // after the final line feed is dropped, a carriage return stays in the row.
    static std::vector<std::string> DataRows(const std::string& text);
    // The quote-aware column splitter: only the first quoted field is kept whole; in a row
    // with a quote, empty unquoted pieces vanish; nothing is trimmed.
    static std::vector<std::string> GetColumnValues(const std::string& row);
    // Decimal 32-bit integer; text that does not parse gives 0.
    static int ParseInt(const std::string& text);
    // Reads "Data/<name>" from the built-in assets; throws ContentError when absent.
    static std::string ReadResource(const std::string& path);
    // "Data/puzzles_data line 7: …" (line numbers count the header as line 1).
    // Reads and parses a table; on a content error logs it, calls `clear` and returns false,
    // so the game runs on with the level missing instead of crashing.
    static bool LoadOrLog(const std::string& fileName, const std::function<void(const std::string&)>& parse,
                          const std::function<void()>& clear);
    [[noreturn]] static void Fail(const std::string& path, size_t rowIndex, const std::string& what);
    // The process-wide reader, created and its table read on first access, kept until exit.
    template <class Reader>
    static Reader& LazyInstance() {
        static Reader* instance = [] {
            auto* r = new Reader();
            r->InitData(Reader::kPath);
            return r;
        }();
        return *instance;
    }
    static void RequireColumns(const std::string& path, size_t rowIndex, const std::vector<std::string>& cols,
                               size_t needed);
};

}  // namespace lx
