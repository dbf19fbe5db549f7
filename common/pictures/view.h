// A plane seen from above in a picture: lengths (y up) to pixels (y down)
// by one scale, the origin at a given pixel, and the view that shows a box of
// the plane as large as fits in an area of the picture, centred in it.
#pragma once

#include <string>  // points of the document

namespace svg {

struct View {
  double scale, ox, oy;  // pixels per unit; the pixel of the origin
  double px(double x) const { return ox + scale * x; }
  double py(double y) const { return oy - scale * y; }
  // The point (x, y) as "PX,PY" for a polygon.
  std::string point(double x, double y) const;
};

// The view of the box [xlo, xhi] x [ylo, yhi] in the area from left to right
// and top to bottom (pixels).
View fitted(double xlo, double xhi, double ylo, double yhi, double left, double right, double top, double bottom);

}  // namespace svg
