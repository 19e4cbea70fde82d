// Colour quantities the simulated instrument shows on its display (the "MES" reply in the
// colour display modes). Accuracy is that of a plausible instrument, not of a reference.
#pragma once

namespace krosim {

struct Chromaticity {
  double x = 0, y = 0;     // CIE 1931
  double ud = 0, vd = 0;   // CIE 1976 u', v'
};

Chromaticity chromaticity(double X, double Y, double Z);

struct ColourTemperature {
  double T = 0;    // correlated colour temperature in kelvin
  double duv = 0;  // signed distance from the Planckian locus in the CIE 1960 uv diagram
};

// Nearest point of the Planckian locus (1000 K to 15000 K) to (u, v) of CIE 1960.
ColourTemperature colour_temperature(double x, double y);

}  // namespace krosim
