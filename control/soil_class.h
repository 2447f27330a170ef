#pragma once
// One soil type of the soil table: scalar parameters read by several
// components and, for the layered soil water model, its layers with their
// van Genuchten parameters and per-layer retention and conductivity tables.
// Per-layer arrays hold layers 0..layer_count from the top down (element 0
// repeats layer 1). The look-ups are const and use no scratch, so parallel
// cell loops may call them on the same entry.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "control/van_genuchten.h"

class soil_class {
public:
    soil_class() = default;
    explicit soil_class(int c) : code(c) {}

    // One entry of the old one-line format; with model variant 2 also the
    // layers (method 1 only, at least 2 layers of at least 0.1 m). Error 30.
    void ParseOldLine(std::ostream& out, const std::string& line, int model_variant);
    // One block entry ("MultipleHorizons"); method_name is not used further.
    // Error 29.
    void ParseBlock(std::ostream& out, const std::string& block, const std::string& method_name);
    // horizons < 1: the key's list of layers per horizon; sets horizon_count,
    // layers_per_horizon and layer_count and returns the number of layers.
    // Otherwise one value per horizon spread over that horizon's layers of
    // values (layer_count + 1 elements; element 0 := element 1); values
    // missing at the end of the list leave their layers as they were.
    // Returns the number of layers filled. Throws fq::table_key_missing.
    int ReadHorizonList(const std::string& block, const std::string& key, std::vector<double>& values,
                        int& horizons);
    // The seven fractions; values that cannot be read keep their contents.
    void ReadGrainSizeDist(const std::string& block);
    // The four tables of one layer from its parameters.
    void BuildVanGenuchtenTables(int layer);

    // Layer 0..layer_count of an entry with tables.
    double SuctionFromTheta(int layer, double theta) const {
        return fq::SuctionAtTheta(retention_table[layer], retention_suction[layer], falling_[layer] != 0, theta);
    }
    double ConductivityFromTheta(int layer, double theta) const {
        return fq::ConductivityAtTheta(conductivity_theta[layer], conductivity_table[layer], falling_[layer] != 0,
                                       theta);
    }
    double ThetaFromSuction(int layer, double suction) const {
        return fq::ThetaAtSuction(retention_table[layer], retention_suction[layer], suction);
    }

    std::string name;
    int code = 0;
    // The only method of the one-line format's layers: van Genuchten
    // parameters the same in every layer.
    static constexpr int kOldVanGenuchtenMethod = 1;
    int method = 0;
    float FCap = 0.0f;
    float mSB = 0.0f;
    float mSB_FCap_fraction = 0.0f;
    float ksat_topmodel = 0.0f;
    float suction = 0.0f;
    int conductivity_points = 0;
    int retention_points = 0;
    int layer_count = 0;
    int horizon_count = 0;
    std::vector<int> layers_per_horizon;  // element 0: layer_count
    std::vector<fq::vg_points> conductivity_theta;
    std::vector<fq::vg_points> conductivity_table;
    std::vector<fq::vg_points> retention_table;
    std::vector<fq::vg_points> retention_suction;
    std::vector<double> ksat;
    std::vector<double> thickness;
    std::vector<double> theta_sat;
    std::vector<double> theta_res;
    std::vector<double> Par_n;
    std::vector<double> Par_m;
    std::vector<double> alpha;
    std::vector<double> Par_tau;
    std::vector<double> k_recession;
    double k_reduction = 0.0;
    double maxratio = 0.0;
    double PMacroThresh = 1.0;
    double MacroCapacity = 0.0;
    double MacroDepth = 0.0;
    double CapacityRedu = 1.0;
    double GrainSizeDist[7] = {0.3333, 0.3333, 0.3334, 0.0, 0.0, 0.0, 0.0};

private:
    void AllocateLayers(int layers);
    void AllocateTables();
    void CheckLayerParameters(std::ostream& out, bool m_derived) const;
    // Every number of the entry finite and in the range its meaning allows;
    // refusals throw code.
    void CheckHorizonValues(std::ostream& out, bool m_given, int code_thrown) const;
    void CheckScalarValues(std::ostream& out, bool with_macropores, int code_thrown) const;
    std::string TableEntry() const;  // "[soil_table], soil type <code>" for messages
    void DecreaseConductivityWithDepth();
    // The layers of the one-line format after the scalars: the method and
    // the van Genuchten parameters of every layer, then the layer thickness
    // with maxratio and k_reduction, the tables and the conductivities.
    void ReadOldLineVanGenuchten(std::ostream& out, std::istream& in);
    void ReadOldLineThickness(std::ostream& out, std::istream& in);
    // The block's layers per horizon, checked, and the layer arrays sized.
    void ReadLayerCounts(std::ostream& out, const std::string& text);
    // The fractions of GrainSizeDist positive for sand, not negative, adding
    // up to 1; a refusal prints the block.
    void CheckGrainSizeDist(std::ostream& out, const std::string& block) const;
    // The macropore and old-model scalars of a block, each at its default
    // when absent.
    void ReadBlockScalars(const std::string& text);

    std::vector<unsigned char> falling_;  // per layer: water contents never rise
};
