/*
 * Maps plane coordinates to pixel text and fits a box into an area.
 */
#include "view.h"

#include <algorithm>  // min

#include "svg.h"  // fixed

namespace svg {

std::string View::point(double x, double y) const { return fixed(px(x)) + "," + fixed(py(y)); }

View fitted(double xlo, double xhi, double ylo, double yhi, double left, double right, double top, double bottom) {
  // The tighter direction sets the scale; half the other's spare room goes on each side. The box
  // must have width and height.
  const double scale = std::min((right - left) / (xhi - xlo), (bottom - top) / (yhi - ylo));
  return {scale, left - scale * xlo + ((right - left) - scale * (xhi - xlo)) / 2,
          bottom + scale * ylo - ((bottom - top) - scale * (yhi - ylo)) / 2};
}

}  // namespace svg
