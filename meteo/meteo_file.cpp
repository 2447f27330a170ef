/*
 * Reads a binary stream line by line and keeps its position exact, so that Tell() after a line
 * gives a place Seek() can return to. ReadLine gathers a line from chunks and asks LoneCrAtEnd
 * when a CR is the last character of a chunk. Seek, Tell and ReadLine need an open file.
 */
#include "meteo/meteo_file.h"

#include <sys/types.h>

#include <string_view>

namespace fq {

meteo_file& meteo_file::operator=(meteo_file&& o) noexcept {
    if (this != &o) {
        if (f_) std::fclose(f_);
        f_ = o.f_;
        o.f_ = nullptr;
    }
    return *this;
}

bool meteo_file::Close() {
    if (!f_) return true;
    const int rc = std::fclose(f_);
    f_ = nullptr;
    return rc == 0;
}

bool meteo_file::Seek(std::int64_t position) { return fseeko(f_, static_cast<off_t>(position), SEEK_SET) == 0; }

std::int64_t meteo_file::Tell() const { return static_cast<std::int64_t>(ftello(f_)); }

// At the end of the file EOF is no line feed, so a final CR ends its line.
bool meteo_file::LoneCrAtEnd() {
    const int next = std::getc(f_);
    if (next != EOF) std::ungetc(next, f_);
    return next != '\n';
}

bool meteo_file::ReadLine(std::string& line) {
    line.clear();
    char chunk[8192];
    bool any = false;
    while (std::fgets(chunk, sizeof chunk, f_)) {
        any = true;
        std::string_view piece(chunk);
        // A lone CR ends a line too (old Mac files): the line stops there and
        // the file stands after the CR, for Tell() and the next line.
        const std::size_t cr = piece.find('\r');
        if (cr != std::string_view::npos && (cr + 1 < piece.size() ? piece[cr + 1] != '\n' : LoneCrAtEnd())) {
            line.append(piece.substr(0, cr));
            const std::size_t after = piece.size() - cr - 1;
            // Goes back over what was read past the CR: for ab CR cd LF, size 6 and cr 2 give 3,
            // so cd comes next.
            if (after > 0) fseeko(f_, -static_cast<off_t>(after), SEEK_CUR);
            return true;
        }
        if (!piece.empty() && piece.back() == '\n') {
            piece.remove_suffix(1);
            line.append(piece);
            return true;
        }
        line.append(piece);
    }
    return any;
}

}  // namespace fq
