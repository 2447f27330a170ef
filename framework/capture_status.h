#pragma once
// The status hand-over of component constructors: the int a failure throws
// becomes the status, any other exception kUnexpectedFailure.
#include "framework/error_codes.h"

namespace fq {

template <class Body>
void CaptureStatus(int& status, Body&& body) {
    try {
        body();
    } catch (int code) {
        status = code;
    } catch (...) {
        status = kUnexpectedFailure;
    }
}

}  // namespace fq
