#include "framework/parallel_errors.h"

namespace fq {

void parallel_errors::Keep(int code) noexcept {
    bool expected = false;
    if (claimed_.compare_exchange_strong(expected, true)) {
        code_ = code;
        failed_.store(true);  // publishes code_
    }
}

void parallel_errors::Rethrow() const {
    if (failed_.load()) throw code_;
}

}  // namespace fq
