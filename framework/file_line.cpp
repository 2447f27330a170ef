#include "framework/file_line.h"

namespace fq {

long LineOfPosition(std::FILE* f) {
    const long at = std::ftell(f);
    if (at < 0) return 0;
    std::rewind(f);
    long line = 1;
    for (long i = 0; i < at; ++i) {
        const int c = std::fgetc(f);
        if (c == EOF) break;
        if (c == '\n') ++line;
    }
    std::fseek(f, at, SEEK_SET);
    return line;
}

}  // namespace fq
