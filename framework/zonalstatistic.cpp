#include "framework/zonalstatistic.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "framework/console_output.h"
#include "framework/ctrlc_handling.h"
#include "framework/held_files.h"
#include "framework/parallel_errors.h"

zonalstatistic::zonalstatistic(int& status, std::ostream& os, statistics_registry*, int, float** weights,
                               int rows, int cols, zone_record** zone_records, int zone_count, int code,
                               int prec, const std::string& file_path, int list_count, const int* list)
    : out(&os), cell_weights(weights), nrows(rows), ncols(cols), number_of_zones(std::max(zone_count, 0)),
      precision(prec), path(file_path) {
    status = 0;
    if (code <= 1000) {
        constructed = 1;
        return;
    }
    zones = zone_records != nullptr ? *zone_records : nullptr;
    if (zones == nullptr) {
        fq::WriteLocked(*out, std::string("no zone records given for the statistics ").append(path).append("\n"));
        status = 1;
        return;
    }
    if (list == nullptr || list_count < 0) list_count = 0;
    const int m = code / 1000;
    try {
        output_list.assign(static_cast<std::size_t>(list_count) + 1, 0);
        output_list[0] = list_count;
        for (int i = 1; i <= list_count; ++i) output_list[static_cast<std::size_t>(i)] = list[i];
        listed_zones = std::min(list_count, number_of_zones);

        // Zone table and output list are both ascending: a listed code's
        // zone index is at least its position in the list.
        list_map.assign(static_cast<std::size_t>(listed_zones) + 1, 0);
        for (int i = 1; i <= listed_zones; ++i) {
            const int wanted = output_list[static_cast<std::size_t>(i)];
            int z = i;
            while (z <= number_of_zones && zones[z].zonenwert != wanted) ++z;
            if (z > number_of_zones) {
                fq::WriteLocked(*out,
                                std::string("\n\n ------ error ------\n\n there is a code in the output list which no "
                                            "zone exists for (")
                                    .append(std::to_string(wanted))
                                    .append(")\n"));
                status = 1;
                return;
            }
            list_map[static_cast<std::size_t>(i)] = z;
        }

        long columns;
        if (m == 1 || m == 3) columns = 1;
        else if (m == 2 || m == 4) columns = number_of_zones;
        else columns = listed_zones;
        capacity = std::max(1L, kBufferBytes / ((columns + 1) * 4 + 32));
        column_count = columns + 1;
        const auto arrays = static_cast<std::size_t>(column_count) + 1;
        values.assign(arrays, 0.0);
        second_values.assign(arrays, 0.0);
        area_shares.assign(arrays, 0.0);
        zone_codes.assign(arrays, 0);
        line_stride = columns + 2;
        line_dates.assign(static_cast<std::size_t>(capacity) + 1, line_record{});
        line_values.assign(static_cast<std::size_t>((capacity + 1) * line_stride), 0.0f);
        const auto records = static_cast<std::size_t>(number_of_zones) + 1;
        carried_n.assign(records, 0.0);
        carried_sx.assign(records, 0.0);
        carried_rel_cell_sum.assign(records, 0.0);
    } catch (const std::bad_alloc&) {
        fq::WriteLocked(*out, "no free memory in zonalstatistik::zonalstatistik \n");
        status = 1;
        return;
    } catch (const std::length_error&) {
        fq::WriteLocked(*out, "no free memory in zonalstatistik::zonalstatistik \n");
        status = 1;
        return;
    }
    for (int z = 0; z <= number_of_zones; ++z) zones[z].n = zones[z].sx = zones[z].RelCellSum = 0.0;
    mode = m;
    steps_per_line = code % 1000;
    constructed = 1;
}

void zonalstatistic::Open(const char* open_mode) {
    std::string m;
    for (const char* p = open_mode; *p != '\0'; ++p)
        if (*p != 't') m += *p;  // text mode is the only mode here
    file = std::fopen(path.c_str(), m.c_str());
    if (file == nullptr) {
        fq::WriteLocked(*out, std::string("error opening \n").append(path).append("\n"));
        throw 15;
    }
}

void zonalstatistic::Close() {
    if (file == nullptr) return;
    const bool write_failed = std::ferror(file) != 0;
    const int rc = std::fclose(file);
    file = nullptr;
    if (rc != 0 || write_failed) {
        fq::WriteLocked(*out, std::string("Fehler beim Schliessen ").append(path).append("\n"));
        throw 16;
    }
}

void zonalstatistic::WriteLine(long i, long columns) {
    const line_record& d = line_dates[static_cast<std::size_t>(i)];
    std::fprintf(file, "%2ld\t%2ld\t%2ld\t%2ld", d.year, d.month, d.day, d.hour);
    const float* v = Line(i);
    for (long j = 1; j <= columns; ++j) {
        if (precision >= 99) std::fprintf(file, "\t%.6g", static_cast<double>(v[j]));
        else std::fprintf(file, "\t%.*f", precision, static_cast<double>(v[j]));
    }
    std::fputc('\n', file);
}

void zonalstatistic::Flush() {
    if (!IsOn() || buffered_lines == 0) return;
    fq::IgnoreCtrlC();
    fq::WriteLocked(*out, std::string("write ").append(path));
    Open("a+");
    for (long i = 0; i < buffered_lines; ++i) WriteLine(i, current_columns);
    Close();
    fq::WriteLocked(*out, std::string("(")
                              .append(std::to_string((column_count * 4 + 32) * buffered_lines))
                              .append(" of ")
                              .append(std::to_string(kBufferBytes))
                              .append(" buffer-bytes)\n"));
    ArmCtrlCHandler();
    buffered_lines = 0;
}

void zonalstatistic::AddCell(int row, int col, int z, double v) {
    if (!IsOn()) return;
    zone_record& r = zones[z];
    r.n += 1.0;
    if (cell_weights != nullptr && row >= 1 && row <= nrows && col >= 1 && col <= ncols) {
        const float w = cell_weights[row][col];
        if (w > weight_nodata) {
            r.RelCellSum += w;
            r.sx += w * v;
            return;
        }
    }
    r.RelCellSum += 1.0;
    r.sx += v;
}

void zonalstatistic::AddGrid(float** values, float** reference, const row_extent* extents, float nodata,
                             const int* zone_index) {
    if (!IsOn() || nrows < 1) return;
    // At most 64 blocks of whole rows: enough for the threads of a machine,
    // few enough that adding the blocks stays cheap with many zones.
    const int blocks = std::min(nrows, 64);
    const int rows_per_block = (nrows + blocks - 1) / blocks;
    const std::size_t zones_1 = static_cast<std::size_t>(number_of_zones) + 1;
    block_sums_.assign(static_cast<std::size_t>(blocks) * zones_1, zone_sums{});
    fq::ParallelFor(0, blocks - 1, static_cast<long>(rows_per_block) * ncols, [&](long b) {
        zone_sums* sums = block_sums_.data() + static_cast<std::size_t>(b) * zones_1;
        const int last_row = std::min(nrows, static_cast<int>(b + 1) * rows_per_block);
        for (int i = static_cast<int>(b) * rows_per_block + 1; i <= last_row; ++i) {
            const float* zone = reference[i];
            const float* v = values[i];
            const float* w = cell_weights != nullptr ? cell_weights[i] : nullptr;
            for (int j = extents[i].first; j <= extents[i].last; ++j) {
                if (zone[j] == nodata) continue;
                zone_sums& r = sums[zone_index[static_cast<int>(zone[j])]];
                const double x = v[j];
                r.n += 1.0;
                // As AddCell: a weight counts inside the weight grid only.
                if (w != nullptr && j >= 1 && j <= ncols && w[j] > weight_nodata) {
                    r.rel_cell_sum += w[j];
                    r.sx += w[j] * x;
                } else {
                    r.rel_cell_sum += 1.0;
                    r.sx += x;
                }
            }
        }
    });
    for (int b = 0; b < blocks; ++b) {
        const zone_sums* sums = block_sums_.data() + static_cast<std::size_t>(b) * zones_1;
        for (std::size_t z = 0; z < zones_1; ++z) {
            zones[z].n += sums[z].n;
            zones[z].sx += sums[z].sx;
            zones[z].RelCellSum += sums[z].rel_cell_sum;
        }
    }
}

void zonalstatistic::StartStep() {
    if (!IsOn()) return;
    ++steps_counted;
    for (int z = 0; z <= number_of_zones; ++z) zones[z].n = zones[z].sx = zones[z].RelCellSum = 0.0;
}

long zonalstatistic::ZoneColumns() const {
    if (mode == 2 || mode == 4) return number_of_zones;
    if (mode == 5 || mode == 6) return listed_zones;
    return 0;
}

void zonalstatistic::Append(double v) {
    ++current_columns;
    Line(buffered_lines)[current_columns] = static_cast<float>(v);
    values[static_cast<std::size_t>(current_columns)] = v;
}

void zonalstatistic::EndStep(long year, long month, long day, long hour) {
    if (!IsOn()) return;
    const bool mean = IsMeanMode();
    if (steps_per_line > 1) {
        for (int z = 0; z <= number_of_zones; ++z) {
            zones[z].sx += carried_sx[static_cast<std::size_t>(z)];
            if (mean) {
                zones[z].n += carried_n[static_cast<std::size_t>(z)];
                zones[z].RelCellSum += carried_rel_cell_sum[static_cast<std::size_t>(z)];
            }
        }
    }
    const bool complete = steps_counted == steps_per_line;
    if (complete) {
        line_dates[static_cast<std::size_t>(buffered_lines)] = line_record{year, month, day, hour};
        last_year = year;
        last_month = month;
        last_day = day;
        last_hour = hour;
        current_columns = 0;
    }
    const bool every_zone = mode == 2 || mode == 4;
    const bool listed = mode == 5 || mode == 6;
    double total = 0.0;
    int next_listed = 1;
    for (int i = 1; i <= number_of_zones; ++i) {
        const zone_record& r = zones[i];
        // A zone without cells, or whose cells all weigh 0, gives 0.
        const double c = (r.n > 0.0 && r.RelCellSum != 0.0) ? r.sx / r.RelCellSum : 0.0;
        total += c * r.rel;
        if (!complete) continue;
        if (every_zone) {
            Append(c);
        } else if (listed && next_listed <= listed_zones && list_map[static_cast<std::size_t>(next_listed)] == i) {
            Append(c);
            ++next_listed;
        }
    }
    if (steps_per_line > 1) {
        for (int z = 0; z <= number_of_zones; ++z) {
            carried_sx[static_cast<std::size_t>(z)] = zones[z].sx;
            carried_n[static_cast<std::size_t>(z)] = zones[z].n;
            carried_rel_cell_sum[static_cast<std::size_t>(z)] = zones[z].RelCellSum;
        }
    }
    if (!complete) return;
    Append(total);
    std::fill(carried_sx.begin(), carried_sx.end(), 0.0);
    std::fill(carried_n.begin(), carried_n.end(), 0.0);
    std::fill(carried_rel_cell_sum.begin(), carried_rel_cell_sum.end(), 0.0);
    steps_counted = 0;
    ++buffered_lines;
    if (buffered_lines >= capacity) Flush();
}

int zonalstatistic::WriteHeader(const std::string& entity, const std::string& module,
                                statistics_registry* registry, int registry_capacity) {
    if (!IsOn()) return -1;
    const long k = ZoneColumns();
    std::fill(values.begin(), values.end(), 0.0);
    std::fill(second_values.begin(), second_values.end(), 0.0);
    auto zone_of = [&](long j) { return (mode == 2 || mode == 4) ? static_cast<int>(j) : list_map[static_cast<std::size_t>(j)]; };
    for (long j = 1; j <= k; ++j) {
        const zone_record& r = zones[zone_of(j)];
        zone_codes[static_cast<std::size_t>(j)] = std::lround(r.zonenwert);
        area_shares[static_cast<std::size_t>(j)] = r.rel;
    }
    zone_codes[static_cast<std::size_t>(k + 1)] = 0;
    area_shares[static_cast<std::size_t>(k + 1)] = 1.0;
    internal_name = std::string(entity).append("_submodel:").append(module);

    if (registered_in != nullptr) registered_in->Unregister(registered_index);
    registered_in = nullptr;
    registered_index = -1;
    if (registry != nullptr) {
        registered_index = registry->Register(RegistryEntry(), registry_capacity);
        if (registered_index >= 0) registered_in = registry;
    }

    // The file is created anew only once the set-up has succeeded; the
    // header's zone codes and shares do not change before that.
    fq::CreateWhenSetUp(this, path, [this, k, zone_of] {
        fq::IgnoreCtrlC();
        Open("wt");
        std::fputs("YY\tMM\tDD\tHH", file);
        for (long j = 1; j <= k; ++j) std::fprintf(file, "\t\"%.0lf\"", zones[zone_of(j)].zonenwert);
        std::fputs("\ttot_average\n", file);
        std::fprintf(file, "%s\n", internal_name.c_str());
        std::fputs("--\t--\t--\t--", file);
        for (long j = 1; j <= k; ++j) std::fprintf(file, "\t%.7lf", zones[zone_of(j)].rel);
        std::fputs("\t1.0000\n", file);
        Close();
        ResetCtrlCHandler();
    });
    return registered_index;
}

zonalstatistic::~zonalstatistic() {
    fq::WithdrawHeldFiles(this);
    if (registered_in != nullptr) registered_in->Unregister(registered_index);
}

void zonalstatistic::Destroy() {
    fq::WithdrawHeldFiles(this);
    if (constructed) Flush();
    // The registry shares the arrays freed below.
    if (registered_in != nullptr) registered_in->Unregister(registered_index);
    registered_in = nullptr;
    registered_index = -1;
    mode = -1;
    constructed = 0;
    for (auto* v : {&values, &second_values, &area_shares, &carried_n, &carried_sx, &carried_rel_cell_sum})
        std::vector<double>().swap(*v);
    std::vector<long>().swap(zone_codes);
    std::vector<float>().swap(line_values);
    std::vector<line_record>().swap(line_dates);
    buffered_lines = 0;
}

statistics_entry zonalstatistic::RegistryEntry() {
    statistics_entry e;
    e.year = last_year;
    e.month = last_month;
    e.day = last_day;
    e.hour = last_hour;
    e.column_count = column_count;
    e.values = values.data();
    e.second_values = second_values.data();
    e.area_shares = area_shares.data();
    e.name = internal_name;
    e.zone_codes = zone_codes.data();
    return e;
}
