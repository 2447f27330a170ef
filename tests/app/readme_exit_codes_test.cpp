// The README's table of exit codes and the sources agree: every code the
// program can end with (the codes thrown in the sources, the shared named
// codes, the exit paths of the program entry and of the run) has its row,
// its row says what the code means, and every row is a code the program
// can end with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error. For the README this leads to an
// empty table, which SetUp of the fixture reports.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The rows of the table under "## Exit codes": each code of the first
// column ("8, 9", "300 to 303" or one code) with the row's meaning.
std::map<int, std::string> TableRows(const std::string& readme) {
    std::map<int, std::string> rows;
    // The heading must fill its line, and the line feeds on both sides belong to the match.
    // Without it the result is empty.
    const auto start = readme.find("\n## Exit codes\n");
    if (start == std::string::npos) return rows;
    // The search starts one character on, so that it does not find the same heading again. When no
    // further heading follows, end is npos and the length below reaches past the text, which
    // substr cuts to what is there.
    const auto end = readme.find("\n## ", start + 1);
    std::istringstream in(readme.substr(start, end - start));
    static const std::regex range(R"((\d+) to (\d+))");
    static const std::regex number(R"(\d+)");
    for (std::string line; std::getline(in, line);) {
        // The header row passes this test too, but a first cell without digits adds no code
        // further down.
        if (line.rfind("| ", 0) != 0) continue;
        const auto cell_end = line.find(" | ", 2);
        if (cell_end == std::string::npos) continue;
        const std::string cell = line.substr(2, cell_end - 2);
        // The meaning ends at the next " | ", so a further column has to follow it. In a last
        // column the closing bar would stay in the text, and the phrases tied to the end with "$"
        // would no longer fit.
        const auto meaning_end = line.find(" | ", cell_end + 3);
        const std::string meaning = line.substr(cell_end + 3, meaning_end - cell_end - 3);
        std::smatch m;
        // The whole cell must be a range. "300 to 303" fills four rows, 300, 301, 302 and 303,
        // with one meaning, whereas the number loop below would enter just the two ends.
        if (std::regex_match(cell, m, range)) {
            for (int c = std::stoi(m[1]); c <= std::stoi(m[2]); ++c) rows[c] = meaning;
            continue;
        }
        // Takes every number of the cell, so "8, 9" gives two rows with the same text. A code that
        // appears again in a later row of the table replaces the earlier meaning.
        for (auto it = std::sregex_iterator(cell.begin(), cell.end(), number); it != std::sregex_iterator(); ++it)
            rows[std::stoi(it->str())] = meaning;
    }
    return rows;
}

// The program's sources without their line comments, by file name.
std::map<std::string, std::string> Sources() {
    // Keys are paths relative to the source folder, such as framework/error_codes.h, which
    // SourceCodes looks up by exactly that name. The folders are listed by hand and searched
    // without their subfolders, so a new source folder has to be added to the list before its
    // codes count.
    std::map<std::string, std::string> files;
    static const std::regex comment(R"(//[^\n]*)");
    for (const char* folder : {"framework", "control", "meteo", "surface", "soil", "lateral", "routing", "app"})
        for (const auto& e : fs::directory_iterator(fs::path(FQ_SOURCE_DIR) / folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            // Comments are cut so that a code merely mentioned in one does not count as thrown.
            // The pattern works on plain text: it also cuts a string literal from a double slash
            // on, and it leaves block comments in place.
            files[e.path().lexically_relative(FQ_SOURCE_DIR).string()] =
                std::regex_replace(ReadFile(e.path()), comment, "");
        }
    return files;
}

// A way the program ends with a code: the named constant thrown, handed
// on or exited with, or the literal ("throw 47", "exit(98)",
// "run_state = 1"), or the signal; with the files where it is.
using origins = std::map<std::string, std::set<std::string>>;

// Thrown inside one reader and caught there: ends no run.
const std::set<std::string> kEndsNoRun = {"kEntryUnreadableHere"};

// Where each code is thrown or the program exits with it, by origin.
std::map<int, origins> SourceCodes() {
    // Works in two passes over the same texts: first the values of all named constants, then the
    // places that use them, because a constant may be defined in another file than the one that
    // throws it.
    const std::map<std::string, std::string> files = Sources();
    // One name can have several values when files define it separately. A use of the name is then
    // counted for each value, since the scan does not know which definition is in scope.
    std::map<std::string, std::set<int>> constants;
    // Only definitions with a plain decimal number match; a constant set from an expression gets
    // no value here.
    static const std::regex constant(R"(\b(?:constexpr|const)\s+int\s+(k\w+)\s*=\s*(\d+)\s*;)");
    for (const auto& [name, text] : files)
        for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it)
            constants[(*it)[1]].insert(std::stoi((*it)[2]));
    std::map<int, origins> codes;
    // Enters one use of a code under its origin. A literal keeps the way it was used, as in "throw
    // 47" or "exit(98)", with the bracket closed again because the kind ends in an open one. A
    // named constant is entered under its name alone, so throwing it and handing it on count as
    // one origin with several files.
    const auto add = [&](const std::string& kind, const std::string& token, const std::string& where) {
        if (std::isdigit(static_cast<unsigned char>(token[0])) != 0) {
            codes[std::stoi(token)][kind + token + (kind == "exit(" ? ")" : "")].insert(where);
            return;
        }
        // The namespace prefix is dropped so that fq::kName and kName are one origin and both find
        // the definition collected above.
        const std::string bare = token.rfind("fq::", 0) == 0 ? token.substr(4) : token;
        if (kEndsNoRun.contains(bare)) return;
        // A name without a collected definition has an empty set and adds no code.
        for (int v : constants[bare]) codes[v][bare].insert(where);
    };
    // A code thrown, a code handed to a helper that throws it, an exit.
    static const std::regex thrown(R"(\bthrow\s+((?:fq::)?k\w+|\d+)\s*;)");
    // The code must be the last argument and have another before it: "fail(a, b, 47);" gives 47.
    // The middle part may span lines but no semicolon or brace, which keeps the match inside one
    // statement. A new helper that throws the code it is given must be added to these names.
    static const std::regex handed(
        R"(\b(?:RefuseValue|CheckValue|CheckGridCell|WriteError|ReadError|OpenControlFile|AllocationError|CallocOrFail|fail)\(([^;{}]*?),\s*((?:fq::)?k\w+|\d+)\)\s*;)");
    // Covers exit and _exit, with or without std::. The word boundary keeps longer names that
    // merely end in exit, such as atexit, from matching.
    static const std::regex exits(R"(\b(?:std::)?_?exit\(((?:fq::)?k\w+|\d+)\))");
    // Matches this exact spacing and a literal number only.
    static const std::regex run_states(R"(\brun_state = (\d+);)");
    for (const auto& [name, text] : files) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), thrown); it != std::sregex_iterator(); ++it)
            add("throw ", (*it)[1], name);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), handed); it != std::sregex_iterator(); ++it)
            add("handed ", (*it)[2], name);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), exits); it != std::sregex_iterator(); ++it)
            add("exit(", (*it)[1], name);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), run_states); it != std::sregex_iterator(); ++it)
            add("run_state = ", (*it)[1], name);
        // Signals that end a run, and codes beyond an exit status.
        if (text.find("TerminationStatus(") != std::string::npos) {
            // These two codes are not read from the text: the mere name of the function in a file
            // stands for them. They follow the shell's rule of 128 plus the signal number, giving
            // 129 and 143.
            codes[128 + 1]["SIGHUP"].insert(name);
            codes[128 + 15]["SIGTERM"].insert(name);
        }
        // Codes too large for an exit status end as 255, so the file that declares the function
        // stands as their origin.
        if (text.find("int ExitStatusFor(") != std::string::npos) codes[255]["ExitStatusFor"].insert(name);
    }
    // Every shared named code, thrown or not.
    const std::string shared = files.at("framework/error_codes.h");
    // The blank before the name and the " =" after it make the match a whole word, so a name that
    // is only the start of a longer one is not taken for shared. Entering these names even when
    // nothing throws them means that each needs a row and a phrase too.
    for (const auto& [name, values] : constants)
        if (shared.find(" " + name + " =") != std::string::npos && !kEndsNoRun.contains(name))
            for (int v : values) codes[v][name].insert("framework/error_codes.h");
    return codes;
}

// What the row of each origin's code must say: a phrase of its meaning
// ("^" and "$" tie it to the meaning's start or end), so that a code given
// to another fault, or a row moved to another code, fails.
const std::map<std::string, std::string> kMeaningOf = {
    {"run_state = 0", "normal end"},
    {"kOutOfMemory", "memory exhausted"},
    {"kStatisticsNotSetUp", "a code of the output list for which no zone exists"},
    {"run_state = 1", "a Ctrl-C pressed in the last time step and never answered"},
    {"kNoControlFile", "no control file named"},
    {"kZoneCodeRefused", "code outside its range"},
    {"kTooManyZones", "too many zones"},
    {"kSubbasinWithoutTravelTimes", "without any cell of travel time"},
    {"kEmptyZoneGrid", "is nodata"},
    {"kControlCellRowOutside", "the control cell (row, column)"},
    {"kControlCellColumnOutside", "the control cell (row, column)"},
    {"kCoefficientUnreadable", "a coefficient or a parameter row"},
    {"kCloseFailed", "^a file could not be closed$"},
    {"kGridTableFull", "the grid table is full"},
    {"kStackLevelsWrong", "wrong number of levels"},
    {"kStatisticsFileNotCreated", "a statistics file cannot be created"},
    {"kStatisticsFileIncomplete", "^a statistics file could not be written completely$"},
    {"kControlFileError", "a section or value of the control file is missing"},
    {"kGridNotWrittenWhole", "^a grid, or the coupling's statistics file, could not be written completely$"},
    {"kGridFileNotOpened", "a grid file or the control file cannot be opened"},
    {"kGridFileUnreadable", "a grid file cannot be read"},
    {"kGridFileNotClosed", "^a grid file cannot be closed$"},
    {"kGridGeometryDiffers", "rows, columns, corner or cell size"},
    {"kGridHoleTooLarge", "a hole of nodata cells"},
    {"kGridFileNotOpenedForIo", "cannot be opened for reading or writing"},
    {"kGridFileNotClosedAfterWrite", "after writing"},
    {"kControlFileNotOpened", "without their ponding grids"},
    {"kParameterTableError", "an entry of a parameter table"},
    {"kSoilLayerCountsDiffer", "the soil types of the soil table have different numbers of layers"},
    {"kLanduseCodeUnknown", "a code grid (land use, irrigation; soil)"},
    {"kSoilCodeUnknown", "a code grid (land use, irrigation; soil)"},
    {"kGridMissing", "a grid a submodel needs is missing"},
    {"kRuleTableUnreadable", "a rule table"},
    {"kRoutingEntryIncomplete", "entry lacks a key"},
    {"kSeriesDateWrong", "has not its step's date"},
    {"kRoutingFileNotOpened", "reservoir file cannot be opened"},
    {"kSeriesStartMissing", "lacks the start date"},
    {"kRoutingLineTooLong", "a line of a routing description is too long"},
    {"kRoutingSubbasinUnknown", "names a subbasin that is not in"},
    {"kRoutingModeUnknown", "mode that does not exist"},
    {"kRoutingInputsMissing", "without precipitation and the soil model"},
    {"kMethodNotPossible", "cannot work with this time step"},
    {"kMonthlyFactorsMissing", "monthly factors"},
    {"kMeteoVariableMissing", "a meteorological variable the evapotranspiration needs"},
    {"kScenarioRowError", "a row of a scenario file"},
    {"kStationFileNotOpened", "grid-list file cannot be opened"},
    {"kStationFileNotClosed", "regression file cannot be closed"},
    {"kStartDateNotInFile", "the start date is not in"},
    {"kRegressionDatesDiffer", "not dated as the first variable's"},
    {"kInterpolationMethodUnknown", "an interpolation method number"},
    {"kAnisotropyRefused", "an anisotropy slope"},
    {"kTracerLineError", "a tracer line is wrong"},
    {"kZonesDoNotFit", "does not fit the zones"},
    {"kTooManyTracers", "more than 9 tracers"},
    {"kTracerOrGlacierRefused", "a tracer setting is refused"},
    {"kRoutingMissing", "irrigation from surface water"},
    {"kResultFileFailed", "a file of results or notes"},
    {"kFirstTravelTimeEmpty", "the first travel-time interval of a subbasin holds no cell"},
    {"kIntervalEndTooLong", "`min_to_int_end` is longer"},
    {"kCellSizeZero", "a cell size of 0"},
    {"kMethodNotAllowed", "a spline or glacier method"},
    {"kRestartFileRefused", "the restart file"},
    {"kBadStationRecord", "a record line of a station file cannot be used"},
    {"kInterpolationInconsistent", "an internal inconsistency of the interpolation"},
    {"kStationsCoincide", "two stations at the same coordinate"},
    {"kSoilMethodUnknown", "a soil-model method"},
    {"kOutputListUnsorted", "not in ascending order"},
    {"kStoppedAtOnce", "stopped at once"},
    {"exit(98)", "stopped at once"},
    {"kStoppedAfterStep", "after the step"},
    {"run_state = 99", "after the step"},
    {"kUnexpectedFailure", "a failure that carries no code of its own"},
    {"kFolderInUse", "another run is going in the working folder"},
    {"kMultilayerEntryError", "an entry of the multilayer land-use table cannot be read"},
    {"kMultilayerLayersDiffer", "different layer counts"},
    {"kSeriesDayOutside", "a date outside the calendar in a land-use series"},
    {"kSeriesMonthOutside", "a date outside the calendar in a land-use series"},
    {"kFixPointOutside", "a land-use fix point without an elevation"},
    {"kGridCodeNoEntry", "(land use, soil types, irrigation codes, river links, the zone grid)"},
    {"kTableValueRefused", "a value of an inflow or table file is refused"},
    {"kTableWithoutRows", "a table file without data rows"},
    {"kTableRowTooLong", "a row too long for its buffer"},
    {"kLakeInitMethod", "a lake set-up method that does not exist"},
    {"kLakesWithoutPonds", "lakes without ponds"},
    {"kLakeLevelsDiffer", "share one water level"},
    {"kLakeInSeveralSubbasins", "a lake lies in more than one subbasin"},
    {"kLakeTableNotWritten", "a waterlevel-volume table cannot be written"},
    {"kAbstractionWithSeveralInflows", "(AL and ZL) are not connected one to one"},
    {"kConnectionInOneSubbasin", "(AL and ZL) are not connected one to one"},
    {"kInflowWithoutAbstraction", "(AL and ZL) are not connected one to one"},
    {"kAbstractionWithoutInflow", "(AL and ZL) are not connected one to one"},
    {"kMultilayerCodeUnknown", "the multilayer land-use grid holds a code"},
    {"kCouplingReadFailed", "a grid of the external coupling cannot be read"},
    {"kCouplingRenameFailed", "a grid of the external coupling cannot be read, renamed"},
    {"kCouplingNameUnknown", "a grid of the external coupling cannot be read, renamed, or found"},
    {"kFpeAbortStatus", "an arithmetic fault that cannot be resumed"},
    {"SIGHUP", "ended by SIGHUP or SIGTERM"},
    {"SIGTERM", "ended by SIGHUP or SIGTERM"},
    {"ExitStatusFor", "a code above 255"},
};

// The phrase is taken by value because its marks are cut off before comparing. With both marks the
// meaning must equal the phrase: "^a grid file cannot be closed$" refuses a row that says more
// than that. Without marks it may stand anywhere in the meaning.
bool Says(const std::string& meaning, std::string phrase) {
    const bool at_start = !phrase.empty() && phrase.front() == '^';
    if (at_start) phrase.erase(0, 1);
    // Asked again for emptiness, since a phrase of "^" alone has nothing left by now.
    const bool at_end = !phrase.empty() && phrase.back() == '$';
    if (at_end) phrase.pop_back();
    if (at_start && at_end) return meaning == phrase;
    if (at_start) return meaning.rfind(phrase, 0) == 0;
    if (at_end) return meaning.ends_with(phrase);
    return meaning.find(phrase) != std::string::npos;
}

// Puts a blank before each name, so the result joins directly onto "(from" in the trace. The set
// keeps the names sorted and free of repeats.
std::string Files(const std::set<std::string>& where) {
    std::string files;
    for (const std::string& f : where) files += " " + f;
    return files;
}

// Holds the two sides to be compared, the README's rows and the codes found in the sources. Each
// test reads them from one direction: samples of the scan, codes towards rows, rows towards codes.
class ReadmeExitCodes : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the sources are read and searched a single
    // time for all the tests.
    static void SetUpTestSuite() {
        table = TableRows(ReadFile(fs::path(FQ_SOURCE_DIR) / "README.md"));
        codes = SourceCodes();
    }
    // Checked before each test because the loop over the rows would pass on an empty table without
    // having compared anything.
    void SetUp() override { ASSERT_FALSE(table.empty()) << "README.md has no table under \"## Exit codes\""; }
    static inline std::map<int, std::string> table;
    static inline std::map<int, origins> codes;
};

// Guards the other tests against a scan that has gone blind: if a pattern stopped matching after a
// change of style in the sources, its codes would drop out of the comparison. One known sample
// stands for each way of finding a code.
TEST_F(ReadmeExitCodes, TheScanSeesEveryKindOfOrigin) {
    // Shared named codes thrown and handed on, a code named in its own
    // file, the exits of the Ctrl-C menu and of the run, the signals and
    // the codes beyond an exit status.
    const std::pair<int, const char*> seen[] = {{17, "kControlFileError"}, {46, "kMeteoVariableMissing"},
                                                {56, "kTracerLineError"},  {98, "exit(98)"},
                                                {1, "run_state = 1"},      {99, "run_state = 99"},
                                                {136, "kFpeAbortStatus"},  {143, "SIGTERM"},
                                                {255, "ExitStatusFor"}};
    for (const auto& [code, origin] : seen) EXPECT_TRUE(codes[code].contains(origin)) << code << " " << origin;
    // Asks for the key first, so that the index operator does not create an empty entry for 0 in
    // the map the tests share.
    EXPECT_FALSE(codes.contains(0) && codes[0].contains("kEntryUnreadableHere"));
}

// Checks by origin and not just by code: when several origins lead to one code, its single row
// must fit the phrase of each. Different codes may share a phrase, as 129 and 143 do for the two
// signals.
TEST_F(ReadmeExitCodes, EveryCodeOfTheSourcesHasItsRowAndTheRowSaysWhatTheCodeMeans) {
    for (const auto& [code, from] : codes) {
        const auto row = table.find(code);
        for (const auto& [origin, where] : from) {
            SCOPED_TRACE("exit code " + std::to_string(code) + " of " + origin + " (from" + Files(where) + ")");
            // A missing row does not end the check, so an origin that also lacks a phrase is
            // reported for both in one run.
            EXPECT_NE(row, table.end()) << "no row in README.md's table of exit codes";
            // A thrown literal has an origin such as "throw 47", which has no phrase in the map,
            // so it fails here even when the README has a row for 47.
            const auto meaning = kMeaningOf.find(origin);
            if (meaning == kMeaningOf.end()) {
                ADD_FAILURE() << "no meaning tied to it in this test's kMeaningOf (throw named codes only)";
                continue;
            }
            // Without a row there is no meaning to read, and the end iterator must not be
            // dereferenced.
            if (row == table.end()) continue;
            EXPECT_TRUE(Says(row->second, meaning->second))
                << "its row says \"" << row->second << "\", not \"" << meaning->second << "\"";
        }
    }
}

// The opposite direction: a row whose code has vanished from the sources fails, and so does a
// phrase whose origin has. Renaming a constant therefore needs its key in kMeaningOf renamed as
// well.
TEST_F(ReadmeExitCodes, EveryRowIsACodeTheProgramCanEndWith) {
    for (const auto& [code, meaning] : table)
        EXPECT_TRUE(codes.contains(code)) << "README.md's row of " << code << " (" << meaning
                                          << ") is no code the sources end with";
    // No meaning of a code that is gone.
    std::set<std::string> origins_seen;
    // Collects the origins across all codes first, because a phrase is tied to an origin and not
    // to a number; a constant that only changes its value still counts as present here.
    for (const auto& [code, from] : codes)
        for (const auto& [origin, where] : from) origins_seen.insert(origin);
    for (const auto& [origin, phrase] : kMeaningOf)
        EXPECT_TRUE(origins_seen.contains(origin)) << origin << " is in kMeaningOf but no longer in the sources";
}

}  // namespace
