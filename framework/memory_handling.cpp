/*
 * Allocates zeroed matrices as an array of row pointers into a few large blocks, and stacks as
 * arrays of such matrices. No block sizes are stored: release works the layout out again from
 * last_row and last_col, so both must be the values used at allocation. A failed allocation prints
 * a message and throws an error code, after giving back what the call had already made.
 */
#include "framework/memory_handling.h"

#include <cstdlib>
#include <type_traits>

#include "framework/error_codes.h"
#include "framework/matrix_blocks.h"

template <class T>
T** memory_handling::matrix(long /*first_row*/, long last_row, long /*first_col*/, long last_col) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
    if (fq::matrix_row_too_long(last_col, sizeof(T))) {
        *out << (std::is_same_v<T, float> ? "too long matrix rows\n" : "too long grid rows\n");
        throw fq::kOutOfMemory;
    }
    const long nrows = last_row + 1;
    const std::size_t ncols = static_cast<std::size_t>(last_col + 1);
    T** rows = static_cast<T**>(std::calloc(static_cast<std::size_t>(nrows), sizeof(T*)));
    if (rows == nullptr) {
        *out << "memory allocation error 1 in matrix()\n";
        throw fq::kOutOfMemory;
    }
    long first = 0;
    for (long g : fq::matrix_block_rows(last_row, last_col, sizeof(T))) {
        // calloc supplies the zeros that callers count on.
        T* block = static_cast<T*>(std::calloc(static_cast<std::size_t>(g) * ncols, sizeof(T)));
        if (block == nullptr) {
            // Give back what was made so far instead of leaking it.
            long k = 0;
            for (long h : fq::matrix_block_rows(last_row, last_col, sizeof(T))) {
                // first still counts just the rows of blocks already placed, so the loop stops
                // ahead of the block that failed.
                if (k >= first) break;
                std::free(rows[k]);
                k += h;
            }
            std::free(rows);
            *out << "memory allocation error 2 in matrix()\n";
            throw fq::kOutOfMemory;
        }
        // Each row points into its block, ncols elements after the one before; rows[first] is the
        // block's own address.
        for (long r = 0; r < g; ++r) rows[first + r] = block + static_cast<std::size_t>(r) * ncols;
        first += g;
    }
    return rows;
}

// The template's body is in this file, so the two element types in use are instantiated here for
// the other sources.
template float** memory_handling::matrix<float>(long, long, long, long);
template double** memory_handling::matrix<double>(long, long, long, long);

template <class T>
void memory_handling::free_matrix_blocks(T** m, long last_row, long last_col) {
    // Null is accepted; the clean-up in AllocMatrix3D relies on it for layers not yet made.
    if (m == nullptr) return;
    if (fq::matrix_row_too_long(last_col, sizeof(T))) {
        *out << "too long matrix rows\n";
        throw fq::kOutOfMemory;
    }
    long first = 0;
    for (long g : fq::matrix_block_rows(last_row, last_col, sizeof(T))) {
        // Only the first row of a block holds an address calloc returned. Row pointers must
        // therefore not be swapped or replaced between allocation and release.
        std::free(m[first]);
        first += g;
    }
    std::free(m);
}

void memory_handling::FreeDoubleMatrix(double** m, long, long last_row, long, long last_col) {
    free_matrix_blocks(m, last_row, last_col);
}

void memory_handling::FreeMatrix(float** m, long, long last_row, long, long last_col) {
    free_matrix_blocks(m, last_row, last_col);
}

float*** memory_handling::AllocMatrix3D(long, long last, long, long last_row, long last_col) {
    auto** p = static_cast<float***>(std::calloc(static_cast<std::size_t>(last + 1), sizeof(float**)));
    if (p == nullptr) {
        *out << "memory allocation error (1) in 3_d_matrix()\n";
        throw fq::kOutOfMemory;
    }
    try {
        for (long i = 0; i <= last; ++i) p[i] = matrix<float>(1, last_row, 1, last_col);
    } catch (...) {
        // The layer that threw and those after it are still null from calloc and are skipped.
        for (long i = 0; i <= last; ++i) FreeMatrix(p[i], 1, last_row, 1, last_col);
        std::free(p);
        throw;
    }
    return p;
}

void memory_handling::FreeMatrix3D(float*** m, long, long last, long, long last_row, long last_col) {
    if (m == nullptr) return;
    for (long i = 0; i <= last; ++i) FreeMatrix(m[i], 1, last_row, 1, last_col);
    std::free(m);
}

void* memory_handling::CallocOrFail(int size, int code) {
    // A size of zero or less asks for one byte, because calloc may return null for zero bytes and
    // that would look like a failure.
    void* p = std::calloc(static_cast<std::size_t>(size > 0 ? size : 1), 1);
    if (p == nullptr) AllocationError(code);
    return p;
}

void memory_handling::AllocationError(int code) {
    *out << "Speicherbelegungsfehler in " << object_name << " (" << code << "\n";
    // The caller's code is itself the exception, thrown as an int.
    throw code;
}

double memory_handling::Log2Count(double x) { return fq::log2_count(x); }
