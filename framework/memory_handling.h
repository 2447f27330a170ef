#pragma once
// Root of every model component: matrix allocation and release, zeroed
// buffers and the fatal allocation error.
#include <cstddef>
#include <iostream>
#include <string>

// Matrices are arrays of row pointers, rows 0..R and columns 0..C, all zero
// after allocation; the model addresses rows 1..nrows and columns 1..ncols.
// A stack is [row 0..nrows][column 0..ncols][layer 0..last layer].
class memory_handling {
public:
    virtual ~memory_handling() = default;

    virtual float*** AllocMatrix3D(long first, long last, long first_row, long last_row, long last_col);
    virtual void FreeMatrix3D(float*** m, long first, long last, long first_row, long last_row, long last_col);

    // float and double matrices; first row and first column are ignored.
    template <class T>
    T** matrix(long first_row, long last_row, long first_col, long last_col);
    virtual void FreeDoubleMatrix(double** m, long first_row, long last_row, long first_col, long last_col);
    virtual void FreeMatrix(float** m, long first_row, long last_row, long first_col, long last_col);

    virtual void* CallocOrFail(int size, int code);
    [[noreturn]] virtual void AllocationError(int code);
    virtual double Log2Count(double x);

    int state = 0;  // state word; 1 once the owner has built the component
    std::ostream* out = &std::cout;
    std::string object_name;

protected:
    memory_handling() = default;
    explicit memory_handling(std::ostream& os) : out(&os) {}

private:
    template <class T>
    void free_matrix_blocks(T** m, long last_row, long last_col);
};

extern template float** memory_handling::matrix<float>(long, long, long, long);
extern template double** memory_handling::matrix<double>(long, long, long, long);
