#pragma once
// The end of a run releases every component even after one failed: each
// step runs through Run, and the first error code is kept for the caller.
#include <optional>

#include "framework/capture_status.h"

namespace fq {

class release_errors {
public:
    // An int thrown is its code; any other exception (not only a standard
    // one) counts as 103 and never escapes, so that no step is skipped.
    template <class Body>
    void Run(Body&& body) {
        if (const std::optional<int> code = FailureCode(body)) Keep(*code);
    }
    int First() const { return first_; }

private:
    void Keep(int code) {
        if (first_ == 0) first_ = code;
    }
    int first_ = 0;
};

}  // namespace fq
