#pragma once
// A non-owning view of a 1-based grid and the loop over the domain cells,
// for the loops of the components and the signatures of their kernels.
#include "framework/grid_domain.h"
#include "framework/zone_record.h"

namespace fq {

// A float matrix of rows 1..nrows and columns 1..ncols (row pointers), with
// the nodata value of its cells; the view owns nothing.
struct grid_view {
    float** cells = nullptr;
    int nrows = 0;
    int ncols = 0;
    float nodata = 0.0f;

    float* operator[](int r) const { return cells[r]; }
};

// The domain of a reference grid (the zone grid): its cells above nodata,
// within the row extents when there are any.
inline grid_domain DomainOf(const grid_view& reference, const row_extent* extents = nullptr) {
    return grid_domain{reference.nrows, reference.ncols, extents, reference.cells, reference.nodata};
}

// As DomainOf with the rule IsDataCell: the reference grid's cells that are not nodata.
inline grid_domain DataCellsOf(const grid_view& reference, const row_extent* extents = nullptr) {
    grid_domain d = DomainOf(reference, extents);
    d.rule = domain_rule::not_nodata;
    return d;
}

// body(r, col) for the domain cells of row r, column by column: for rows the
// caller spreads itself or ends with work of its own.
template <class Body>
void ForEachDomainCellInRow(const grid_domain& d, int r, Body&& body) {
    int first = 0, last = 0;
    if (!d.Columns(r, first, last)) return;
    const float* ref = d.ReferenceRow(r);
    for (int c = first; c <= last; ++c)
        if (d.Counts(ref, c)) body(r, c);
}

// body(row, col) for every domain cell, row by row and column by column.
template <class Body>
void ForEachDomainCell(const grid_domain& d, Body&& body) {
    for (int r = 1; r <= d.nrows; ++r) ForEachDomainCellInRow(d, r, body);
}

// pred(row, col) for the domain cells in the order of ForEachDomainCell up to
// the first that gives false; whether none did.
template <class Pred>
bool AllDomainCells(const grid_domain& d, Pred&& pred) {
    for (int r = 1; r <= d.nrows; ++r) {
        int first = 0, last = 0;
        if (!d.Columns(r, first, last)) continue;
        const float* ref = d.ReferenceRow(r);
        for (int c = first; c <= last; ++c)
            if (d.Counts(ref, c) && !pred(r, c)) return false;
    }
    return true;
}

// body(r, col, domain) for the cells of row r within the extents, column by
// column, domain telling whether it is a domain cell: the row form of
// ForEachCellWithin, for rows the caller spreads itself.
template <class Body>
void ForEachCellWithinRow(const grid_domain& d, int r, Body&& body) {
    int first = 0, last = 0;
    if (!d.Columns(r, first, last)) return;
    const float* ref = d.ReferenceRow(r);
    for (int c = first; c <= last; ++c) body(r, c, d.Counts(ref, c));
}

// body(row, col, domain) for every cell within the extents, domain telling
// whether it is a domain cell: for loops that also write the cells outside.
template <class Body>
void ForEachCellWithin(const grid_domain& d, Body&& body) {
    for (int r = 1; r <= d.nrows; ++r) ForEachCellWithinRow(d, r, body);
}

}  // namespace fq
