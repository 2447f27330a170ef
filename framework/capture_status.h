#pragma once
// The status hand-over of component constructors: the int a failure throws
// becomes the status, any other exception kUnexpectedFailure, which is
// never handed over without a line saying where and what failed.
#include <exception>
#include <new>
#include <optional>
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

// Runs body and lets nothing escape: a failure comes back as its code,
// the int thrown or kUnexpectedFailure for any other exception; nothing
// when body returned. Also the capture of bodies in OpenMP regions.
template <class Body>
std::optional<int> FailureCode(Body&& body) noexcept {
    try {
        body();
    } catch (int code) {
        return code;
    } catch (...) {
        return kUnexpectedFailure;
    }
    return std::nullopt;
}

template <class Body>
void CaptureStatus(int& status, Body&& body) {
    if (const std::optional<int> code = FailureCode(body)) status = *code;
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

// The text most components print when memory runs out:
// "Speicherbelegungsfehler in <where> (1\n".
inline std::string OutOfMemoryIn(const std::string& where) {
    return std::string("Speicherbelegungsfehler in ").append(where).append(" (1\n");
}

// As above, and memory running out prints out_of_memory (the component's
// own text, see OutOfMemoryIn) and makes the status kOutOfMemory.
template <class Body>
void CaptureStatus(int& status, std::ostream& os, const std::string& where, const std::string& out_of_memory,
                   Body&& body) {
    try {
        body();
    } catch (int code) {
        status = code;
    } catch (const std::bad_alloc&) {
        os << out_of_memory;
        status = kOutOfMemory;
    } catch (...) {
        ReportUnexpectedFailure(os, where);
        status = kUnexpectedFailure;
    }
}

// For code that throws its failure on: body(), and memory running out
// prints out_of_memory and throws kOutOfMemory.
template <class Body>
decltype(auto) ThrowOutOfMemory(std::ostream& os, const std::string& out_of_memory, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        os << out_of_memory;
        throw kOutOfMemory;
    }
}

}  // namespace fq
