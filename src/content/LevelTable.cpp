/*
 * Turns a table resource into rows and columns for the level readers and gives them one way to
 * report bad content. LoadOrLog reads the file and hands its text to the reader's parse callback,
 * which calls DataRows, then splits and checks each row. Fail and ReadResource throw ContentError,
 * and LoadOrLog is where it is caught, so a reader that parses directly must handle it itself.
 */
#include "content/LevelTable.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace lx {

std::vector<std::string> LevelTable::DataRows(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) { pieces.push_back(text.substr(start)); break; }
        pieces.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    // A header, one row and the piece after the last line feed make three. "h\na\nb\n" splits into
    // h, a, b and an empty piece, which yields rows a and b; the last row is kept only if a line
    // feed ends it.
    if (pieces.size() < 3) return {};
    return std::vector<std::string>(pieces.begin() + 1, pieces.end() - 1);
}

std::vector<std::string> LevelTable::GetColumnValues(const std::string& row) {
    std::vector<std::string> segments;
    size_t start = 0;
    for (;;) {
        size_t q = row.find('"', start);
        if (q == std::string::npos) { segments.push_back(row.substr(start)); break; }
        segments.push_back(row.substr(start, q - start));
        start = q + 1;
    }
    auto splitCommas = [](const std::string& s, bool keepEmpty, std::vector<std::string>& out) {
        size_t b = 0;
        for (;;) {
            size_t c = s.find(',', b);
            std::string piece = s.substr(b, c == std::string::npos ? std::string::npos : c - b);
            if (keepEmpty || !piece.empty()) out.push_back(piece);
            if (c == std::string::npos) break;
            b = c + 1;
        }
    };
    std::vector<std::string> cols;
    if (segments.size() == 1) {
        splitCommas(row, true, cols);
        return cols;
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        // Segment 1 is the text between the first two quotes. The row 3,"A, B",hint,end gives 3 /
        // A, B / hint / end: the commas touching the quotes leave empty pieces, which must be
        // dropped to keep the columns in place.
        if (i == 1) cols.push_back(segments[1]);
        else splitCommas(segments[i], false, cols);
    }
    return cols;
}

int LevelTable::ParseInt(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && std::isspace((unsigned char)text[i])) ++i;
    while (n > i && std::isspace((unsigned char)text[n - 1])) --n;
    if (i == n) return 0;
    bool neg = false;
    if (text[i] == '+' || text[i] == '-') { neg = text[i] == '-'; ++i; }
    if (i == n) return 0;
    long long v = 0;
    for (; i < n; ++i) {
        if (!std::isdigit((unsigned char)text[i])) return 0;
        v = v * 10 + (text[i] - '0');
        // Checked after each digit so v cannot overflow however long the text is. INT_MAX + 1 is
        // let through because it is valid after a minus sign; the range check below rejects it
        // when positive.
        if (v > (long long)INT_MAX + 1) return 0;
    }
    if (neg) v = -v;
    if (v < INT_MIN || v > INT_MAX) return 0;
    return int(v);
}

std::string LevelTable::ReadResource(const std::string& path) {
    if (path.find("..") != std::string::npos || path.empty() || path[0] == '/')
        throw ContentError(path + ": not a resource path");
    for (const char* ext : {".csv", ".txt"}) {
        std::ifstream in(Paths::InAssets(path + ext), std::ios::binary);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    throw ContentError(path + ": table not found under " + Paths::AssetsDir());
}

bool LevelTable::LoadOrLog(const std::string& fileName, const std::function<void(const std::string&)>& parse,
                           const std::function<void()>& clear) {
    try {
        parse(ReadResource(fileName));
        return true;
    } catch (const ContentError& e) {
        // The parse may have stored some rows before it threw, so they are removed rather than
        // leaving half a table.
        clear();
        LogError() << "level table not loaded: " << e.what();
        return false;
    }
}

void LevelTable::Fail(const std::string& path, size_t rowIndex, const std::string& what) {
    throw ContentError(path + " line " + std::to_string(rowIndex + 2) + ": " + what);
}

void LevelTable::RequireColumns(const std::string& path, size_t rowIndex, const std::vector<std::string>& cols,
                                size_t needed) {
    if (cols.size() < needed)
        Fail(path, rowIndex, "row has " + std::to_string(cols.size()) + " columns, needs " + std::to_string(needed));
}

}  // namespace lx
