#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/DifficultyCurve.h"

namespace lx {

// Checks the built-in level tables against their readers and the game's answer rules, and
// (through the injected checker) that every picture a level asks for exists and rasterises.
class ContentValidator {
public:
    enum class Kind { Main, FourColumn, WordPetals, Riddles, EndTexts };
    struct TableSpec {
        std::string path;          // "Data/Animal"
        Kind kind;
        int firstKey = 1, count = 0;
        std::string picturePrefix;  // "" = no pictures; main table uses level_id
        bool aboveMain = false;     // a hard table: its mean must lead the main table's last range
    };
    // Returns "" when the picture at a resource path is fine, else the problem.
    using PictureCheck = std::function<std::string(const std::string& resourcePath)>;
    // What a picture shows, in a form where two equal pictures compare equal ("" = unknown).
    using PictureSignature = std::function<std::string(const std::string& resourcePath)>;

    // Every table the game ships, with its mode's level count.
    static std::vector<TableSpec> ShippedTables();
    // The answer rules: A-Z and single blanks; the two-row split defined with rows of at most
    // 17 characters; a single word of at most 16 letters. Returns "" when fine.
    static std::string CheckAnswer(const std::string& answer);
    // The play screen's row split of a multi-word answer over 16 characters; {"", ""} when undefined.
    static std::pair<std::string, std::string> SplitRows(const std::string& answer);

    explicit ContentValidator(PictureCheck pictures = nullptr, PictureSignature signature = nullptr)
        : _pictures(std::move(pictures)), _signature(std::move(signature)) {}
    // Validates one table; problems are appended as "Data/X line N: …". With a signature, a
    // picture that another level of any table validated so far already shows for a different
    // answer is a problem too: that picture fits two answers.
    void Validate(const TableSpec& spec);
    const std::vector<std::string>& Problems() const { return _problems; }
    // Each table's difficulty curve from its clue-kind sidecar (DifficultyCurve), in the order
    // the tables were validated.
    struct Curve {
        std::string table;
        bool aboveMain = false;
        int levels = 0;
        double mean = 0;
        std::vector<DifficultyCurve::Range> ranges;
        std::map<ClueKind, int> kinds;
    };
    const std::vector<Curve>& Curves() const { return _curves; }
    // After every table: a hard table whose mean does not lead the main table's last range by
    // DifficultyCurve::kHardLead is a problem.
    void CheckCurveOrder(const std::string& mainTable = "Data/puzzles_data");
    // One block per table: its mean, its kinds and the mean of each range.
    std::string CurveReport() const;
    int RowsChecked() const { return _rows; }

    // One level of a table as the game reads it; `picture` is its picture's resource path.
    struct Row { int line; int key; std::string answer, hint, levelEnd, picture; std::vector<std::string> extra; };
    // Reads a table through its reader (throws ContentError); not for the end-text table.
    static std::vector<Row> ReadRows(const TableSpec& spec, const std::string& text);

private:
    void Problem(const TableSpec& spec, int line, const std::string& what);
    void CheckRows(const TableSpec& spec, const std::vector<Row>& rows);
    void CheckKinds(const TableSpec& spec, const std::vector<Row>& rows);
    std::vector<Curve> _curves;
    PictureCheck _pictures;
    PictureSignature _signature;
    struct Shown { std::string table; int line; std::string answer; };
    std::map<std::string, Shown> _shown;  // signature -> first level that showed it
    std::vector<std::string> _problems;
    int _rows = 0;
};

}  // namespace lx
