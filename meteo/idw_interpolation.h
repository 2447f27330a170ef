#pragma once
// Inverse distance weighting and nearest station for one point. Station
// arrays are indexed 1..n; a value v is valid when v >= -nodata, and a value
// that cannot be formed is returned as the missing marker -nodata - 1.

namespace fq {

inline float MissingMarker(float nodata) { return -nodata - 1.0f; }
inline bool IsValidValue(double v, float nodata) { return v >= -nodata; }

struct idw_settings {
    int weight_code = 2000;       // floor(1000 w)
    float weight = 2.0f;          // w
    float maximum_distance = 0.0f;  // squared radius when weight_code is 2000
    float nodata = 0.0f;
};

// IDW at (x, y) over stations (sx, sy) with values 1..n.
float IdwValue(const double* sx, const double* sy, const double* values, int n, double x, double y,
               const idw_settings& s);

// As IdwValue on rotated station coordinates, the x offsets shrunk by ratio.
float IdwValueAnisotropic(const double* rx, const double* ry, const double* values, int n, double x,
                          double y, float ratio, const idw_settings& s);

// IdwValueAnisotropic (ratio 1: IdwValue) at (x[j], y[j]) into out[j] for
// j = first..last, the same values, computed for many cells at once.
void IdwRow(const double* sx, const double* sy, const double* values, int n, const float* x, const float* y,
            int first, int last, float ratio, const idw_settings& s, float* out);

// Value of the nearest valid station (the later one on equal distances).
float ThiessenValue(const double* sx, const double* sy, const double* values, int n, double x, double y,
                    float nodata);

// First valid value in station order, or the missing marker.
float FirstValidValue(const double* values, int n, float nodata);

}  // namespace fq
