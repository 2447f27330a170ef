// The restart set: the content hash that ties a restart file to the
// storage content file, and the check of a storage content file's list
// against the files a restart read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/content_hash.h"
#include "framework/error_codes.h"
#include "framework/restart_set.h"
#include "framework/restart_set_check.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

std::uint64_t HashOf(const std::string& bytes) {
    fq::content_hash h;
    h.Add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return h.Value();
}

// Any split of the bytes into pieces hashes alike; a change anywhere, a
// byte more or less, and the sign bits of two floats flipped together
// (which a multiply alone would cancel) all change the hash.
TEST(ContentHash, DependsOnEveryByteAndNotOnHowTheyAreFed) {
    std::string bytes(1000, '\0');
    // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats, and
    // neighbouring bytes differ.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    const std::uint64_t whole = HashOf(bytes);
    for (const std::size_t piece : {1u, 3u, 7u, 8u, 13u, 999u}) {
        fq::content_hash h;
        // The last piece is cut to what remains: in pieces of 13, the 77th call feeds 1000 - 988 =
        // 12 bytes.
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            h.Add(reinterpret_cast<const unsigned char*>(bytes.data()) + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(h.Value(), whole) << piece;
    }
    std::vector<std::string> changed;
    for (const std::size_t at : {0u, 7u, 8u, 500u, 999u}) {
        std::string c = bytes;
        // Flips the lowest bit only, the smallest change a byte can have. The positions include
        // both ends and the two sides of the border between the first two groups of eight bytes.
        c[at] = static_cast<char>(c[at] ^ 1);
        changed.push_back(c);
    }
    // A zero byte adds length but no set bit, so the hash has to depend on the length too. The
    // comparison of the empty string with eight zero bytes below asks the same.
    changed.push_back(bytes + '\0');
    changed.push_back(bytes.substr(0, 999));
    std::string signs = bytes;
    signs[7] = static_cast<char>(signs[7] ^ 0x80);
    signs[15] = static_cast<char>(signs[15] ^ 0x80);
    changed.push_back(signs);
    for (const std::string& c : changed) EXPECT_NE(HashOf(c), whole);
    EXPECT_NE(HashOf(""), HashOf(std::string(8, '\0')));
    // Stored in the files: the hash of given bytes never changes.
    EXPECT_EQ(fq::HashText(HashOf("restart")), fq::HashText(HashOf("restart")));
    // The leading zero is kept, so the text has all sixteen digits.
    EXPECT_EQ(fq::HashText(0x0123456789abcdefULL), "0123456789abcdef");
}

const char kHead[] =
    "[restart_set]\nthe files written with this file and its sections are listed in its last section "
    "[restart_set_files]\n\n";

// A storage content file listing grid.grd as written with it.
std::string StorageListing(const std::string& grid, const std::string& sections_line = "") {
    std::uint64_t hash = 0, bytes = 0;
    fq::content_hash h;
    h.Add(reinterpret_cast<const unsigned char*>(grid.data()), grid.size());
    hash = h.Value();
    bytes = h.Bytes();
    return std::string(kHead) + "[soil]\n1 (a value)\n\n[routing]\n2\n\n[restart_set_files]\n" +
           (sections_line.empty() ? "3 sections before this one: [restart_set] [soil] [routing]" : sections_line) +
           "\n2 files written with this file (bytes, content hash, name):\n" + std::to_string(bytes) + " " +
           fq::HashText(hash) + " grid.grd\nnone none failed.grd\n\n";
}

// The message is looked for as a part of the output, while an empty one demands that nothing is
// printed. A taken set can still print a note.
struct check_case {
    const char* name;
    std::string storage;
    std::vector<std::string> read;  // the start states read
    std::string grid;               // grid.grd as it stands
    int code;                       // 0: taken
    std::string message;
};

TEST(RestartSetCheck, RefusesAMixedSetOrAFileCutBeforeASectionAndNamesTheFiles) {
    const fqtest::ScratchDir dir;
    const std::string grid = "grid bytes of the run";
    const std::string good = StorageListing(grid);
    const std::string cut = good.substr(0, good.find("[routing]"));
    std::string no_hash = good;
    // An x is no hexadecimal digit, and it takes the place of the first one, so the line keeps its
    // length and its fields.
    no_hash[good.find(fq::HashText(HashOf(grid)))] = 'x';
    // Only files that are both read and listed are compared: dem.asc is not listed and passes, and
    // a changed grid.grd passes when it was not read. The grid ending in "ru!" has 21 bytes like
    // the right one, so the hash alone gives it away; the cut one has 10.
    const check_case cases[] = {
        {"the set as written", good, {"grid.grd", "dem.asc"}, grid, 0, ""},
        {"a listed file not read", good, {"dem.asc"}, "another grid", 0, ""},
        {"a file of an earlier version", "[soil]\n1\n\n", {"grid.grd"}, "another grid", 0,
         "note: no section [restart_set] in storage.ftz (a file of an earlier version)"},
        {"a grid of another run", good, {"./grid.grd"}, "grid bytes of the ru!", 71,
         "these restart files are not the ones the run that wrote it wrote with it (its list [restart_set_files], "
         "line 10):\n  ./grid.grd (21 bytes, content hash "},
        {"a grid cut", good, {"grid.grd"}, "grid bytes", 71, "  grid.grd (10 bytes, content hash "},
        {"a file the run failed to write", good, {"failed.grd"}, grid, 71,
         "  failed.grd (storage.ftz lists it as not written whole by the run that wrote it)"},
        {"cut just before a section", cut, {"grid.grd"}, grid, 71,
         "error in storage file storage.ftz: it holds the section [restart_set] but not its last section "
         "[restart_set_files]: the file was cut after line 6"},
        {"cut just before the list", good.substr(0, good.find("[restart_set_files]\n3")), {}, grid, 71,
         "the file was cut after line 9"},
        {"a section missing in the middle", std::string(kHead) + good.substr(good.find("[routing]")), {}, grid, 71,
         "the section [routing] in line 4 stands where its list [restart_set_files] gives [soil]"},
        {"a section behind the list", good + "[more]\n1\n\n", {}, grid, 71,
         "the section [more] in line 16 stands behind [restart_set_files], which ends the file"},
        {"a section the list lacks", StorageListing(grid, "2 sections before this one: [restart_set] [soil]"), {},
         grid, 71, "the section [routing] in line 7 is not in its list [restart_set_files]"},
        {"a count that is not the list's", StorageListing(grid, "4 sections before this one: [restart_set] [soil]"),
         {}, grid, 71, "error reading the restart set [restart_set_files] in file storage.ftz, line 11"},
        {"a hash that is no hash", no_hash, {}, grid, 71, "error reading the restart set [restart_set_files] in file storage.ftz, line 13"},
    };
    // The list names the files as the run named them, in its working folder.
    const std::filesystem::path was = std::filesystem::current_path();
    // The working folder belongs to the whole process, so the old one is put back after the loop.
    // The list holds bare names that resolve here, while the names read are passed with the folder
    // in front, so the check has to match the two forms.
    std::filesystem::current_path(dir.path());
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("storage.ftz", c.storage);
        dir.Write("grid.grd", c.grid);
        // failed.grd exists with sound content, so its refusal can only come from the "none none"
        // entry in the list.
        dir.Write("failed.grd", c.grid);
        std::vector<std::string> read;
        for (const std::string& r : c.read) read.push_back((dir / r).string());
        std::ostringstream out;
        const int code = fqtest::ThrownCode([&] {
            fq::CheckRestartSet((dir / "storage.ftz").string(), read, out);
        }).value_or(0);
        EXPECT_EQ(code, c.code) << out.str();
        // The messages name the files as the run named them.
        std::string said = out.str();
        // Every pass removes one occurrence of the folder, so the loop ends. The path built from
        // "./grid.grd" becomes "./grid.grd" again.
        for (std::size_t at; (at = said.find(dir.path().string() + "/")) != std::string::npos;)
            said.erase(at, dir.path().string().size() + 1);
        if (c.message.empty()) EXPECT_EQ(said, "");
        else EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
    std::filesystem::current_path(was);
}

}  // namespace
