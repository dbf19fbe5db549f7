// The pieces of the suite's pictures: plain SVG 1.1 text written by the
// program itself, every number with fixed decimals so that a run gives the
// same bytes every time, a fixed colour ramp with its bar, and the document
// written as records on a connected channel.
#pragma once

#include <string>  // the document's text

#include "scale.h"  // Axis, the colour bar's numbers

namespace svg {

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

// A text element at (x, y), extra attributes (" font-size=\"12\"") after them.
std::string text(double x, double y, const std::string& s, const std::string& extra = {});

// A line of width 1 from (x1, y1) to (x2, y2).
std::string line(double x1, double y1, double x2, double y2, const std::string& stroke = "#000000");

// A vertical colour bar of the ramp from axis.lo at bottom to axis.hi at
// top, left to left + width, with the axis' ticks numbered on its right and
// caption above it, the numbers with `decimals` digits after the point:
// the gradient `id` and the group "legend".
std::string colour_bar(const std::string& id, double left, double width, double top, double bottom, const Axis& axis,
                       const std::string& caption, int decimals = 2);

// The end of a document.
std::string close();

// The document written on channel `unit`, one record per line.
void write(int unit, const std::string& document);

}  // namespace svg
