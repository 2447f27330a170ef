#pragma once
// The grids a component makes and registers itself, and their release:
// each takes the first free entry of the grid table from the component's
// next entry on, is filled, registered under its label and freed again by
// Release, which first unregisters every entry that holds one of them.
#include <string>
#include <vector>

#include "framework/free_grid_entry.h"
#include "framework/modelobject.h"
#include "framework/registered_grid_check.h"
#include "framework/value_checks.h"

namespace fq {

class owned_grids {
public:
    // A new nrows x ncols grid of m, value(r, c) in every cell, registered
    // in a free entry (stored in entry) under label with its output file
    // and write code. full is what a full table prints (see
    // TakeFreeGridEntry): a full_table_message or a std::string.
    template <class Value, class FullTable>
    float** Own(modelobject& m, const std::string& label, const std::string& file_name, int write_code,
                Value&& value, const FullTable& full, int* entry = nullptr) {
        const int index = TakeFreeGridEntry(*m.out, m.gridinfo, next_entry, full);
        float** g = Make(m, value);
        Register(m, index, g, nullptr, 1, label, file_name, write_code, entry);
        return g;
    }

    // As Own for a grid the component already holds (read from a file): it
    // is freed by Release from now on.
    template <class FullTable>
    float** Adopt(modelobject& m, float** g, const std::string& label, const std::string& file_name,
                  int write_code, const FullTable& full, int* entry = nullptr) {
        // Owned first: a full table does not leak it.
        grids_.push_back(g);
        const int index = TakeFreeGridEntry(*m.out, m.gridinfo, next_entry, full);
        Register(m, index, g, nullptr, 1, label, file_name, write_code, entry);
        return g;
    }

    // As Adopt for a stack of levels 0..levels and the one-level grid its
    // entry shows beside it: Release frees both.
    template <class FullTable>
    float** AdoptStack(modelobject& m, float** g, float*** stack, int levels, const std::string& label,
                       const std::string& file_name, int write_code, const FullTable& full, int* entry = nullptr) {
        grids_.push_back(g);
        stacks_.push_back({stack, levels});
        const int index = TakeFreeGridEntry(*m.out, m.gridinfo, next_entry, full);
        Register(m, index, g, stack, levels, label, file_name, write_code, entry);
        return g;
    }

    // As Own for a new stack of levels 0..levels (in *stack) and its
    // one-level grid, value(r, c) in every cell of both, registered as
    // AdoptStack does. A full table is reported before anything is made.
    template <class Value, class FullTable>
    float** OwnStack(modelobject& m, const std::string& label, const std::string& file_name, int write_code,
                     int levels, Value&& value, const FullTable& full, float**** stack, int* entry = nullptr) {
        TakeFreeGridEntry(*m.out, m.gridinfo, next_entry, full);
        float*** s = m.AllocMatrix3D(1, m.nrows, 1, m.ncols, levels);
        stacks_.push_back({s, levels});
        float** g = m.matrix<float>(1, m.nrows, 1, m.ncols);
        grids_.push_back(g);
        for (int r = 1; r <= m.nrows; ++r)
            for (int c = 1; c <= m.ncols; ++c) {
                const float v = value(r, c);
                for (int l = 0; l <= levels; ++l) s[r][c][l] = v;
                g[r][c] = v;
            }
        *stack = s;
        const int index = TakeFreeGridEntry(*m.out, m.gridinfo, next_entry, full);
        Register(m, index, g, s, levels, label, file_name, write_code, entry);
        return g;
    }

    // As Own into the given entry, free or not (RegisterGrid refuses one
    // outside the table): for a grid whose entry the caller was given.
    template <class Value>
    float** OwnAt(modelobject& m, int index, const std::string& label, const std::string& file_name, int write_code,
                  Value&& value) {
        float** g = Make(m, value);
        Register(m, index, g, nullptr, 1, label, file_name, write_code, nullptr);
        return g;
    }

    // As Own with value where inside(r, c) holds and nodata elsewhere.
    template <class Inside, class FullTable>
    float** OwnInDomain(modelobject& m, const std::string& label, const std::string& file_name, int write_code,
                        float value, Inside&& inside, const FullTable& full, int* entry = nullptr) {
        return Own(
            m, label, file_name, write_code, [&](int r, int c) { return inside(r, c) ? value : m.nodata; }, full,
            entry);
    }

    // A state grid: read as ReadAndAdopt does (inside is where it must hold
    // a value within bounds) when read holds, else new as OwnInDomain with 0.
    template <class Inside, class FullTable>
    float** ReadOrOwn(modelobject& m, bool read, const std::string& label, const std::string& file_name,
                      int write_code, Inside&& inside, const value_bounds& bounds, const FullTable& full,
                      int* entry = nullptr) {
        if (read) return ReadAndAdopt(m, label, file_name, write_code, inside, bounds, full, entry);
        return OwnInDomain(m, label, file_name, write_code, 0.0f, inside, full, entry);
    }

    // A grid read from file_name (fill as ReadGrid's) whose cells where
    // needed(r, c) holds lie within bounds; owned, registered nowhere. A
    // refused cell frees it and throws kGridValueRefused; the message names
    // the values by shown_as.
    template <class Needed>
    float** ReadChecked(modelobject& m, const std::string& file_name, int fill, Needed&& needed,
                        const value_bounds& bounds, const std::string& shown_as) {
        float** g = nullptr;
        m.ReadGrid(file_name, &g, fill, true, true);
        value_place p;
        p.file = file_name;
        p.name = shown_as;
        try {
            CheckGridCells(*m.out, g, m.nrows, m.ncols, m.nodata, needed, bounds, p, kGridValueRefused);
        } catch (int) {
            m.FreeMatrix(g, 1, m.nrows, 1, m.ncols);
            throw;
        }
        grids_.push_back(g);
        return g;
    }

    // As Adopt for a state grid of a previous run, read from file_name: the
    // entry is taken first, so that a full table is reported before the file
    // is read; then checked as ReadChecked does (fill 1), the values named
    // by shown_as, by the label without it.
    template <class Needed, class FullTable>
    float** ReadAndAdopt(modelobject& m, const std::string& label, const std::string& file_name, int write_code,
                         Needed&& needed, const value_bounds& bounds, const FullTable& full, int* entry = nullptr,
                         const std::string& shown_as = "") {
        TakeFreeGridEntry(*m.out, m.gridinfo, next_entry, full);
        float** g = ReadChecked(m, file_name, 1, needed, bounds, shown_as.empty() ? label : shown_as);
        const int index = TakeFreeGridEntry(*m.out, m.gridinfo, next_entry, full);
        Register(m, index, g, nullptr, 1, label, file_name, write_code, entry);
        return g;
    }

    // Registers a grid the component works on but does not own (one
    // another component made) in a free entry; Release unregisters that
    // entry and leaves the grid.
    template <class FullTable>
    int Show(modelobject& m, float** g, const std::string& label, const std::string& file_name, int write_code,
             const FullTable& full) {
        const int index = TakeFreeGridEntry(*m.out, m.gridinfo, next_entry, full);
        shown_.push_back({index, g});
        Register(m, index, g, nullptr, 1, label, file_name, write_code, nullptr);
        return index;
    }

    // Unregisters the entries that hold the owned grid g and frees it before
    // Release; nothing without g.
    void Free(modelobject& m, float** g);

    // Unregisters the entries that hold one of the grids and those of the
    // shown ones, then frees the grids; also after a failed set-up. Nothing
    // is owned afterwards.
    void Release(modelobject& m);

    bool Owns(const float* const* g) const;
    std::size_t size() const { return grids_.size(); }
    // The entries registered so far, owned and shown, in their order.
    const std::vector<int>& Entries() const { return entries_; }
    // The entry of the owned grid registered under label; 0 without one.
    int EntryOf(const modelobject& m, const std::string& label) const;

    int next_entry = 1;  // where the search for a free entry starts
    int last_entry = 0;  // the entry registered last; 0 before the first

private:
    struct owned_stack {
        float*** levels;
        int last_level;
    };
    struct shown_grid {
        int index;
        float** grid;
    };
    void Register(modelobject& m, int index, float** g, float*** stack, int levels, const std::string& label,
                  const std::string& file_name, int write_code, int* entry);
    // A new owned grid, value(r, c) in every cell.
    template <class Value>
    float** Make(modelobject& m, Value&& value) {
        float** g = m.matrix<float>(1, m.nrows, 1, m.ncols);
        grids_.push_back(g);
        for (int r = 1; r <= m.nrows; ++r)
            for (int c = 1; c <= m.ncols; ++c) g[r][c] = value(r, c);
        return g;
    }

    std::vector<float**> grids_;
    std::vector<owned_stack> stacks_;
    std::vector<shown_grid> shown_;
    std::vector<int> entries_;
};

}  // namespace fq
