#pragma once
// The status hand-over of component constructors: the int a failure throws
// becomes the status, any other exception kUnexpectedFailure, which is
// never handed over without a line saying where and what failed.
#include <exception>
#include <ostream>
#include <string>

#include "framework/error_codes.h"

namespace fq {

// Called inside a catch block: prints "unexpected failure in <where>: "
// and the exception's text (or that it is none of the standard ones).
inline void ReportUnexpectedFailure(std::ostream& os, const std::string& where) {
    os << "unexpected failure in " << where << ": ";
    try {
        throw;
    } catch (const std::exception& e) {
        os << e.what();
    } catch (...) {
        os << "an exception of no known kind";
    }
    os << "\n";
    os.flush();
}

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

// As above, reporting any failure that is not one of the model's codes.
template <class Body>
void CaptureStatus(int& status, std::ostream& os, const std::string& where, Body&& body) {
    try {
        body();
    } catch (int code) {
        status = code;
    } catch (...) {
        ReportUnexpectedFailure(os, where);
        status = kUnexpectedFailure;
    }
}

}  // namespace fq
