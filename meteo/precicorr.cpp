#include "meteo/precicorr.h"

#include <cstdio>
#include <fstream>

#include "framework/console_output.h"
#include "framework/error_codes.h"

precicorrclass::precicorrclass(int& status, std::ostream& os, meteointerpol**, const std::vector<std::string>& names,
                               const std::string& path, int count, int regions, landuse_class* landuse,
                               multilayer_landuse_class* multilayer)
    : modelobject(fq::PrintBuildLine(os, "precicorr"), path), region_count(regions) {
    object_name = "precicorrclass";
    landuse_table = landuse;
    multilayer_table = multilayer;
    status = 0;
    try {
        Construct(names, count);
    } catch (int code) {
        status = code;
    } catch (...) {
        status = 103;
    }
    if (control_file != nullptr) {
        std::fclose(control_file);
        control_file = nullptr;
    }
}

void precicorrclass::Construct(const std::vector<std::string>& names, int count) {
    control_file = std::fopen(control_file_path.c_str(), "r");
    if (control_file == nullptr) {
        *out << "Fehler beim Oeffnen " << control_file_path << "\n";
        throw 28;
    }
    FindSection("[precipitation_correction]", true);
    ReadValue(control_file, do_it, "do_it fuer ", line_buffer);
    ReadValue(control_file, limit_temperature, "Grenztemperatur fuer ", line_buffer);
    ReadValue(control_file, rain_constant, "Konstante Regen fuer ", line_buffer);
    ReadValue(control_file, rain_slope, "Anstieg Regen fuer ", line_buffer);
    ReadValue(control_file, snow_constant, "Konstante Schnee fuer ", line_buffer);
    ReadValue(control_file, snow_slope, "Anstieg Schnee fuer ", line_buffer);
    const int closed = std::fclose(control_file);
    control_file = nullptr;
    if (closed != 0) {
        *out << "Fehler beim schliessen " << control_file_path << "\n";
        throw 11;
    }
    if (do_it == 0) return;
    bool found = false;
    for (int i = 1; i <= count && i < static_cast<int>(names.size()); ++i)
        if (names[static_cast<std::size_t>(i)] == "precipitation") found = true;
    if (!found) {
        do_it = 0;
        std::ofstream log("modell.log", std::ios::app);
        if (!log) {
            *out << "error opening log-file modell.log\n";
            throw 61;
        }
        log << "Es erfolgt keine Niederschlagskorrektur, da [Niederschlag] in " << control_file_path
            << " nicht gefunden wurde!\n\n";
        return;
    }
    *out << "[precipitation_correction]: the precipitation correction (do_it " << do_it
         << ") is not supported yet\n";
    throw fq::kNotSupportedYet;
}

void precicorrclass::CorrectPrecipitation() {}

void precicorrclass::SetMaxElevation(float elevation) { max_elevation = elevation; }

void precicorrclass::Release() { modelobject::Release(); }
