/*
 * Builds an SVG document as strings and sends it out line by line. A caller joins the result of
 * open, the pieces and close in that order, then hands the whole to write. Coordinates pass
 * through fixed and text content through escape, while extra attributes, stroke colours and ids go
 * in exactly as given.
 */
#include "svg.h"

#include <algorithm>  // clamp
#include <array>      // the ramp's stops
#include <charconv>   // to_chars
#include <cmath>      // floor
#include <cstddef>    // size_t

#include "textio.h"  // write_formatted

namespace svg {

std::string fixed(double v, int decimals) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
  std::string s(buf, end);
  // Tests the printed digits, not v, because a small negative only becomes zero by rounding:
  // -0.001 prints as "-0.00" and leaves as "0.00".
  if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string escape(const std::string& text) {
  std::string out;
  // One pass over the input, so the & of an entity just written is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ramp(double t) {
  struct Rgb {
    double r, g, b;
  };
  static constexpr std::array<Rgb, 5> stops{{{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}}};
  t = std::clamp(t, 0.0, 1.0) * static_cast<double>(stops.size() - 1);
  // Capped at the last but one stop so that stops[k + 1] exists: t = 1 scales to 4, giving k = 3
  // and f = 1, the last colour exactly. For t = 0.375 the scaled value is 1.5, halfway between
  // stops 1 and 2, which gives #2e728c.
  const std::size_t k = std::min(static_cast<std::size_t>(std::floor(t)), stops.size() - 2);
  const double f = t - static_cast<double>(k);
  const Rgb& p = stops[k];
  const Rgb& q = stops[k + 1];
  static const char hex[] = "0123456789abcdef";
  std::string out = "#";
  for (double c : {p.r + f * (q.r - p.r), p.g + f * (q.g - p.g), p.b + f * (q.b - p.b)}) {
    const int v = std::clamp(static_cast<int>(std::floor(c + 0.5)), 0, 255);
    out += hex[v >> 4];
    out += hex[v & 15];
  }
  return out;
}

std::string open(double w, double h, const std::string& attributes) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + fixed(w, 0) + "\" height=\"" +
         fixed(h, 0) + "\" viewBox=\"0 0 " + fixed(w, 0) + " " + fixed(h, 0) + "\" font-family=\"sans-serif\"" +
         attributes + ">\n<rect x=\"0\" y=\"0\" width=\"" + fixed(w, 0) + "\" height=\"" + fixed(h, 0) +
         "\" fill=\"#ffffff\"/>\n";
}

std::string text(double x, double y, const std::string& s, const std::string& extra) {
  return "<text x=\"" + fixed(x) + "\" y=\"" + fixed(y) + "\"" + extra + ">" + escape(s) + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& stroke) {
  return "<line x1=\"" + fixed(x1) + "\" y1=\"" + fixed(y1) + "\" x2=\"" + fixed(x2) + "\" y2=\"" + fixed(y2) +
         "\" stroke=\"" + stroke + "\" stroke-width=\"1\"/>\n";
}

std::string colour_bar(const std::string& id, double left, double width, double top, double bottom, const Axis& axis,
                       const std::string& caption, int decimals) {
  // The gradient runs from y = 1 to y = 0, bottom to top, matching the ticks below, whose low end
  // is at bottom.
  std::string s = "<defs><linearGradient id=\"" + id + "\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  for (int k = 0; k <= 8; ++k) s += "<stop offset=\"" + fixed(k / 8.0) + "\" stop-color=\"" + ramp(k / 8.0) + "\"/>";
  s += "</linearGradient></defs>\n";
  s += "<g id=\"legend\">\n<rect x=\"" + fixed(left) + "\" y=\"" + fixed(top) + "\" width=\"" + fixed(width) +
       "\" height=\"" + fixed(bottom - top) + "\" fill=\"url(#" + id + ")\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
  for (double t : axis.ticks) {
    const double py = axis.position(t, bottom, top);
    s += line(left + width, py, left + width + 5, py);
    s += text(left + width + 8, py + 4, fixed(t, decimals), " font-size=\"11\"");
  }
  s += text(left + width / 2, top - 10, caption, " font-size=\"12\" text-anchor=\"middle\"");
  return s + "</g>\n";
}

std::string close() { return "</svg>\n"; }

void write(int unit, const std::string& document) {
  static const textio::Format plain("(A)");
  std::size_t start = 0;
  // A newline ends a record and is not part of it, so "a\n\nb\n" gives "a", an empty record and
  // "b", with nothing extra after the final newline.
  while (start < document.size()) {
    std::size_t end = document.find('\n', start);
    if (end == std::string::npos) end = document.size();
    textio::write_formatted(unit, plain, {std::string_view(document).substr(start, end - start)});
    start = end + 1;
  }
}

}  // namespace svg
