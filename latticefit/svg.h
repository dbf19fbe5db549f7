// The pieces of latticefit's pictures: plain SVG 1.1 text written by the
// program itself, every number with fixed decimals so that a run gives the
// same bytes every time, a fixed colour ramp, and the document written as
// records on a connected channel.
#pragma once

#include <string>  // the document's text

namespace latticefit::svg {

// v with `decimals` digits after the point, correctly rounded; never "-0".
std::string fixed(double v, int decimals = 2);

// Text made safe inside an element or an attribute value.
std::string escape(const std::string& text);

// The colour of t in [0, 1] on the ramp (dark blue, teal, green, yellow),
// as #rrggbb; t outside [0, 1] is clamped.
std::string ramp(double t);

// The opening of a document of width w and height h (pixels, also its
// viewBox), with extra attributes (" data-x=\"...\"") on the root element;
// a white background.
std::string open(double w, double h, const std::string& attributes = {});

// The end of a document.
std::string close();

// The document written on channel `unit`, one record per line.
void write(int unit, const std::string& document);

}  // namespace latticefit::svg
