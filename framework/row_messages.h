#pragma once
// Messages printed from the rows of a parallel loop, in row order: each row
// writes into its own buffer, and Print hands the buffers to the stream in
// row order after the loop, so the text is that of a loop on one thread
// whatever the threads' timing. For loops whose rows may also fail, see
// ParallelRowsInOrder (framework/parallel_rows.h).
#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fq {

class row_messages {
public:
    // Rows first..last.
    row_messages(int first, int last)
        : first_(first), text_(last >= first ? static_cast<std::size_t>(last - first) + 1 : 0) {}

    // Appends the parts, streamed with a stream's default format, to row
    // r's text; one thread per row.
    template <class... Parts>
    void Add(int r, const Parts&... parts) {
        std::ostringstream s;
        (s << ... << parts);
        text_[static_cast<std::size_t>(r - first_)].append(s.str());
    }

    // Whether row r has text, and its text.
    bool Has(int r) const { return !Text(r).empty(); }
    const std::string& Text(int r) const { return text_[static_cast<std::size_t>(r - first_)]; }

    // The rows' texts in row order up to and including row stop (all by
    // default); flushes when anything was printed.
    void Print(std::ostream& os, int stop = -1) const {
        bool printed = false;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (stop >= first_ && static_cast<int>(i) + first_ > stop) break;
            if (text_[i].empty()) continue;
            os << text_[i];
            printed = true;
        }
        if (printed) os.flush();
    }

private:
    int first_;
    std::vector<std::string> text_;
};

}  // namespace fq
