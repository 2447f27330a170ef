#pragma once
// A list of names as the messages spell it: "a", "a or b", "a, b or c"
// (a message may set the separators apart).
#include <string>
#include <vector>

namespace fq {

inline std::string OrList(const std::vector<std::string>& items, const char* comma = ", ", const char* last = " or ") {
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) text += k + 1 == items.size() ? last : comma;
        text += items[k];
    }
    return text;
}

}  // namespace fq
