// The water the routing holds: per element in its channels and reservoirs,
// and the balance file that writes it each step.
#include <cerrno>
#include <cstdio>

#include "framework/console_output.h"
#include "framework/error_codes.h"
#include "routing/abfluss.h"
#include "routing/channel_content.h"
#include "routing/routing_element.h"
#include "framework/held_files.h"
#include "framework/output_open_failure.h"

double routingclass::RoutingWater() const {
    // A channel's water in the TG's mm per step, then over the TG's area
    // (tg_area / rel_area_factor km2) in m3.
    double tg_mm = 0.0;
    for (int k = 1; k <= ChannelCount() && static_cast<std::size_t>(k) < channel_to_tg.size(); ++k) {
        const routing_channel& c = channels[static_cast<std::size_t>(k)];
        if (!c.built || c.buffers.empty()) continue;
        tg_mm += channel_to_tg[static_cast<std::size_t>(k)] *
                 fq::ChannelContent(c.table, c.buffers.back(), n_subintervals, c.am, c.af);
    }
    double m3 = rel_area_factor > 0.0f ? tg_mm * tg_area / rel_area_factor * 1000.0 : 0.0;
    for (int m = 1; m <= n_sp && static_cast<std::size_t>(m) < reservoirs.size(); ++m)
        if (!reservoirs[static_cast<std::size_t>(m)].content.empty()) m3 += reservoirs[static_cast<std::size_t>(m)].content[0];
    return m3;
}

void abflussmodellklasse::OpenWaterFile() {
    if (water_code == 0 || water_file.empty()) return;
    // Created anew once the set-up has succeeded.
    fq::CreateWhenSetUp(this, water_file, [this] {
        water_out = std::fopen(water_file.c_str(), "w");
        if (water_out != nullptr) return;
        const int error = errno;
        *out << "[" << object_name << "] of " << control_file_path << ": the balance file \"" << water_file
             << "\" of the routing's water cannot be written\n" << fq::OutputOpenFailure(water_file, error);
        throw fq::kResultFileFailed;
    });
}

void abflussmodellklasse::WriteWaterRow(long hour, long day, long month, long year) {
    if (water_out == nullptr) return;
    std::FILE* f = water_out;
    if (!water_started) {
        // Two header lines, then the state the first step starts from.
        water_started = true;
        std::fputs("YY\tMM\tDD\tHH", f);
        for (const auto& e : elements) std::fprintf(f, "\tTG %d", e->tg_code);
        std::fputs("\ttotal\nwater in the channels and reservoirs of each routed subbasin [m3]\n--\t--\t--\t--", f);
    } else {
        std::fprintf(f, "%ld\t%2ld\t%2ld\t%2ld", year, month, day, hour);
    }
    double total = 0.0;
    for (const auto& e : elements) {
        const double w = e->RoutingWater();
        total += w;
        std::fprintf(f, "\t%.3f", w);
    }
    std::fprintf(f, "\t%.3f\n", total);
}

bool abflussmodellklasse::CloseWaterFile() {
    if (water_out == nullptr) return true;
    const bool written = !std::ferror(water_out);
    const bool closed = std::fclose(water_out) == 0;
    water_out = nullptr;
    if (written && closed) return true;
    *out << "[" << object_name << "] of " << control_file_path << ": the balance file \"" << water_file
         << "\" of the routing's water could not be written completely (check user rights or disk space)\n";
    return false;
}
