#pragma once
// The coupling with an external model through files: the [ExternalCoupling]
// section, the internal grids and statistics it names, the import of the
// external grids and the export of sums, means and running totals. The
// control-file reader owns one and lends it itself as host: its control
// file, grid table, geometry, grid reader and writer and output stream.
#include <string>

#include "framework/coupling_record.h"
#include "framework/statistics_registry.h"

class modelobject;

class external_coupling {
public:
    // Reads the section from the host's open control file (absent: off).
    void Read(modelobject& host);
    // Resolves the internal names once every component has registered its
    // grids and statistics. Nothing to do when off.
    void Link(modelobject& host, statistics_registry* registry, int capacity);
    // Fills the internal grids from the external files, disposes of the
    // files by their rename codes and deletes the semaphore file.
    void ReadExternalGrids(modelobject& host, long year, long month, long day, long hour);
    // After a step without export.
    void Accumulate(modelobject& host);
    // After an export step: writes every grid and statistic. The date is
    // that of the last import, for the end-of-period names.
    void Write(modelobject& host, int day, int month, int year, bool day_ended, bool month_ended, bool year_ended);
    // Frees the accumulators and empties the lists.
    void Release(modelobject& host);

    bool IsOn() const { return settings.mode == coupling_settings::kCouple; }
    // A read grid fills the soil model's external groundwater table.
    bool HasExternalGWTable() const;

    coupling_settings settings;

private:
    // The three lists, the inform semaphore file and its content.
    void ReadLists(modelobject& host);
    // Said after a refusal that may follow from a field missing earlier.
    void SayLayoutNote(modelobject& host) const;

    // The first list entry that does not stand on a line of its own: the
    // lists' fields run on over line ends, so a field missing there moves
    // every field after it, and the error shows only at a later item.
    std::string layout_note_;
};
