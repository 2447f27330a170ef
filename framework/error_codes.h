#pragma once
// The error codes of the model: the program prints the message that names
// the file, line or cell, and exits with the code (codes above 255 are
// printed and exit with 255). The numbers are what users and scripts see,
// so they never change; a code may serve several readers of the same kind
// of fault. Throw these names, never the bare numbers.

namespace fq {
// Thrown and caught inside one reader to leave a malformed entry; never
// leaves the reader (it reports the entry under its own code).
inline constexpr int kEntryUnreadableHere = 0;
// Memory exhausted, or a table too large for memory.
inline constexpr int kOutOfMemory = 1;
// A zone statistics series that cannot be set up: no zone records, or a
// code of the output list without a zone (the code of memory, as always).
inline constexpr int kStatisticsNotSetUp = 1;
// No control file named on the command line.
inline constexpr int kNoControlFile = 2;
// A zone, subbasin or region code outside its range, not whole, or 0 where
// it may not be.
inline constexpr int kZoneCodeRefused = 3;
// More zones, regions or subbasins than the tables hold.
inline constexpr int kTooManyZones = 4;
// A subbasin without any cell of travel time in flow_times.
inline constexpr int kSubbasinWithoutTravelTimes = 6;
// Every cell of the zone grid or of zonegrid_soilmodel is nodata.
inline constexpr int kEmptyZoneGrid = 7;
// The control cell of a detail output lies outside the basin: its row (8)
// or its column (9).
inline constexpr int kControlCellRowOutside = 8;
inline constexpr int kControlCellColumnOutside = 9;
// A coefficient or a parameter row of a section cannot be read.
inline constexpr int kCoefficientUnreadable = 10;
// A file could not be closed after reading or writing.
inline constexpr int kCloseFailed = 11;
// No free entry is left in the grid table.
inline constexpr int kGridTableFull = 12;
// A stack has another number of levels than the soil table's layers.
inline constexpr int kStackLevelsWrong = 13;
// A statistics file cannot be created, or not written completely.
inline constexpr int kStatisticsFileNotCreated = 15;
inline constexpr int kStatisticsFileIncomplete = 16;
// A section or value of the control file is missing, refused or
// inconsistent; or a file the run would write is one it reads.
inline constexpr int kControlFileError = 17;
// A grid, or the coupling's statistics file, could not be written
// completely.
inline constexpr int kGridNotWrittenWhole = 18;
// A grid file cannot be opened, read (or holds a value no run can use) or
// closed.
inline constexpr int kGridFileNotOpened = 21;
inline constexpr int kGridFileUnreadable = 22;
inline constexpr int kGridFileNotClosed = 23;
// A grid has not the zone grid's rows, columns, corner or cell size.
inline constexpr int kGridGeometryDiffers = 24;
// A grid has a hole of nodata cells too large to fill.
inline constexpr int kGridHoleTooLarge = 25;
// A grid file, or the coupling's statistics file, cannot be opened for
// reading or writing.
inline constexpr int kGridFileNotOpenedForIo = 26;
// A grid file cannot be closed (or take its name) after writing.
inline constexpr int kGridFileNotClosedAfterWrite = 27;
// The (compiled) control file cannot be opened, or lakes are on without
// their ponding grids.
inline constexpr int kControlFileNotOpened = 28;
// An entry of a parameter table (land use, soil, irrigation ...) cannot be read.
inline constexpr int kParameterTableError = 29;
// The soil types of the soil table have different numbers of layers.
inline constexpr int kSoilLayerCountsDiffer = 30;
// A code grid holds a code that is no entry of its table: land use or
// irrigation (31), soil (32).
inline constexpr int kLanduseCodeUnknown = 31;
inline constexpr int kSoilCodeUnknown = 32;
// A grid a component needs is not registered, or not in the form it needs.
inline constexpr int kGridMissing = 33;
// A rule table of a reservoir or an abstraction cannot be read.
inline constexpr int kRuleTableUnreadable = 34;
// A reservoir, lake or inflow entry lacks a key, or an inflow series ends
// before the end date.
inline constexpr int kRoutingEntryIncomplete = 35;
// A row of an inflow, abstraction or observed series has not its step's date.
inline constexpr int kSeriesDateWrong = 36;
// An inflow, abstraction or reservoir file cannot be opened or created.
inline constexpr int kRoutingFileNotOpened = 37;
// An inflow or abstraction series lacks the start date, or an entry is
// malformed.
inline constexpr int kSeriesStartMissing = 38;
// A line of a routing description is longer than 1200 characters.
inline constexpr int kRoutingLineTooLong = 40;
// A routing description names a subbasin that is not in zonegrid_soilmodel.
inline constexpr int kRoutingSubbasinUnknown = 41;
// An inflow or abstraction mode that does not exist.
inline constexpr int kRoutingModeUnknown = 42;
// The routing is on without precipitation and the soil model.
inline constexpr int kRoutingInputsMissing = 43;
// The evapotranspiration method cannot work with this time step, or an
// abstraction entry lacks a value.
inline constexpr int kMethodNotPossible = 44;
// Monthly factors of the evapotranspiration are missing.
inline constexpr int kMonthlyFactorsMissing = 45;
// A meteorological variable the evapotranspiration needs is missing.
inline constexpr int kMeteoVariableMissing = 46;
// A row of a scenario file cannot be read.
inline constexpr int kScenarioRowError = 48;
// A station, regression or grid-list file cannot be opened, or its header
// is wrong; or it cannot be closed (50).
inline constexpr int kStationFileNotOpened = 49;
inline constexpr int kStationFileNotClosed = 50;
// The start date is not in a station, grid-list or regression file.
inline constexpr int kStartDateNotInFile = 51;
// The dates of a regression file disagree with the station file's, or a
// value of it is not a number; or a variable's records are not dated as the
// first variable's.
inline constexpr int kRegressionDatesDiffer = 52;
// An interpolation method number outside 1 to 9.
inline constexpr int kInterpolationMethodUnknown = 53;
// An anisotropy slope outside -90 to 90 degrees.
inline constexpr int kAnisotropyRefused = 54;
// The tracer table ends before the tracers it counts, or a tracer line is
// wrong.
inline constexpr int kTracerLineError = 56;
// The soil model's runoff does not fit the zones (zone grid and
// zonegrid_soilmodel differ where the routing or a glacier meets them).
inline constexpr int kZonesDoNotFit = 57;
// More than kMaxTracers tracers.
inline constexpr int kTooManyTracers = 58;
// Glacier cells outside their glacier zone, or a tracer setting refused.
inline constexpr int kTracerOrGlacierRefused = 59;
// Irrigation from surface water without the discharge routing.
inline constexpr int kRoutingMissing = 60;
// A file of results or notes (log, balance, detail, restart) cannot be
// opened or written completely.
inline constexpr int kResultFileFailed = 61;
// The first travel-time interval of a subbasin holds no cell (the code of
// the result files, as it always was).
inline constexpr int kFirstTravelTimeEmpty = 61;
// min_to_int_end is longer than the time step.
inline constexpr int kIntervalEndTooLong = 63;
// A cell size of 0 in the cell-size grids.
inline constexpr int kCellSizeZero = 64;
// A spline or glacier method that the stations or the section do not allow.
inline constexpr int kMethodNotAllowed = 70;
// The restart file lacks a section or holds a value that does not fit.
inline constexpr int kRestartFileRefused = 71;
// A record line of a station file cannot be used, or the files' dates differ.
inline constexpr int kBadStationRecord = 73;
// An internal inconsistency of the interpolation.
inline constexpr int kInterpolationInconsistent = 74;
// Two stations at the same coordinate for the spline.
inline constexpr int kStationsCoincide = 82;
// A soil-model method that does not exist.
inline constexpr int kSoilMethodUnknown = 91;
// The codes of [output_list] are not in ascending order.
inline constexpr int kOutputListUnsorted = 97;
// Stopped from the Ctrl-C menu: at once (98), after the step (99).
inline constexpr int kStoppedAtOnce = 98;
inline constexpr int kStoppedAfterStep = 99;
// Any failure that carries no code of its own.
inline constexpr int kUnexpectedFailure = 103;
// Another run holds the working folder: a second run would write over the
// first one's files.
inline constexpr int kFolderInUse = 104;
// An entry of the multilayer land-use table cannot be read (110), or its
// types have different layer counts (111).
inline constexpr int kMultilayerEntryError = 110;
inline constexpr int kMultilayerLayersDiffer = 111;
// A date outside the calendar in a land-use series: a day (150), a month (154).
inline constexpr int kSeriesDayOutside = 150;
inline constexpr int kSeriesMonthOutside = 154;
// A land-use fix point without an elevation inside the basin, or whose
// shift gives a Julian day outside -1 to 366.
inline constexpr int kFixPointOutside = 152;
// A code grid of a submodel (land use, soil types, irrigation, river links,
// zones) holds a code that is no entry of its table, or the soil table has
// no soil type with layers.
inline constexpr int kGridCodeNoEntry = 199;
// A table file: a value refused (201), no data rows (202), a row too long
// for its buffer (203).
inline constexpr int kTableValueRefused = 201;
inline constexpr int kTableWithoutRows = 202;
inline constexpr int kTableRowTooLong = 203;
// A lake set-up method that does not exist (211), lakes without ponds (212),
// a lake whose cells do not share one water level (213), a lake in more
// than one subbasin (224), a waterlevel-volume table not written (225).
inline constexpr int kLakeInitMethod = 211;
inline constexpr int kLakesWithoutPonds = 212;
inline constexpr int kLakeLevelsDiffer = 213;
inline constexpr int kLakeInSeveralSubbasins = 224;
inline constexpr int kLakeTableNotWritten = 225;
// Internal abstractions (AL) and inflows (ZL) not connected one to one: an
// AL with several ZL (300), an AL and a ZL in the same subbasin (301), a ZL
// without an AL (302), an AL without a ZL (303).
inline constexpr int kAbstractionWithSeveralInflows = 300;
inline constexpr int kConnectionInOneSubbasin = 301;
inline constexpr int kInflowWithoutAbstraction = 302;
inline constexpr int kAbstractionWithoutInflow = 303;
// The multilayer land-use grid holds a code that is no entry of its table.
inline constexpr int kMultilayerCodeUnknown = 311;
// The external coupling: a grid or the semaphore cannot be read or removed
// (1001), renamed or created (1002), an internal grid or statistic not
// found (1004).
inline constexpr int kCouplingReadFailed = 1001;
inline constexpr int kCouplingRenameFailed = 1002;
inline constexpr int kCouplingNameUnknown = 1004;
}  // namespace fq
