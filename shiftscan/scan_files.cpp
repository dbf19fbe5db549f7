/*
 * Turns the grid of shifts into files by stacking the two layers once per shift and writing each
 * stack, with its table row, before going on to the next. write_scan settles the directory and its
 * Outputs transaction, hands the work to write_all and commits only if that returns. Output goes
 * through fixed channel numbers, and files made inside the scan's directory are registered for
 * removal on an interrupt as soon as they exist. Rows are also kept in memory, because the map
 * needs all of them at once.
 */
#include "scan_files.h"

#include <filesystem>  // the image directories, absolute names
#include <string>

#include "contact.h"
#include "map.h"  // the registry map
#include "program/interrupts.h"       // temporaries removed on an interrupt
#include "heterostructure.h"  // write_header, write_positions, write_heterostructure
#include "outputs.h"
#include "program/outputs.h"  // the output transaction
#include "channels.h"  // the channel table
#include "svg.h"       // the map written as records
#include "textio.h"

namespace shiftscan {

std::string shortest_text(double v) {
  std::string s;
  textio::edit::shortest(s, v);
  return s;
}

// The field is 20 wide and right-justified, so 3.35 comes out as 12 blanks and "3.350000"; the
// blanks are then cut off.
std::string distance_text(double v) {
  static const textio::Format f("(F20.6)");
  std::string s(20, ' ');
  textio::write_formatted(s, f, {v});
  return s.substr(s.find_first_not_of(' '));
}

// Shifts are fractions of the mean in-plane vectors, so dx and dy are their Cartesian sum: with v1
// = (2, 0), v2 = (1, 2) and both fractions 0.5, dx is 1.5 and dy is 1.
ImageRow image_row(const Shift& s, const Layers& l, const Image& im) {
  const auto &v1 = l.mean.v[0], &v2 = l.mean.v[1];
  const poscar::Vec3 v3{0.0, 0.0, im.st.CELL_C};
  return {s, s.s1 * v1[0] + s.s2 * v2[0], s.s1 * v1[1] + s.s2 * v2[1],
          closest_distance(im.A.frac, im.B.frac, v1, v2, v3), registry_label(im.A, im.B, v1, v2, v3, kOverTolerance)};
}

namespace {

// Opens a file in the scan's new directory at its start, removed on an
// interrupt.
void open_at_start(int unit, const std::string& path) {
  interrupts::InterruptsHeld held;  // created and registered as one step
  textio::open_unit(unit, path);
  interrupts::remove_on_interrupt(path);
  textio::rewind_unit(unit);
}

void write_line(int unit, const std::string& line) {
  static const textio::Format text("(A)");
  textio::write_formatted(unit, text, {line});
}

// Its row of the table, with plystak's answer off for B's origin.
std::string table_row(const ImageRow& r, const poscar::Vec3& off) {
  const auto number = shortest_text;
  // The three offsets share one column, separated by blanks, so the row keeps the nine columns of
  // kTableHeader.
  return std::to_string(r.shift.i) + "," + std::to_string(r.shift.j) + "," + number(r.shift.s1) + "," +
         number(r.shift.s2) + "," + number(r.dx) + "," + number(r.dy) + "," + number(off[0]) + " " + number(off[1]) +
         " " + number(off[2]) + "," + distance_text(r.closest) + "," + r.registry;
}

void write_all(const Options& o, const Layers& l, const ShiftCell& sc, const std::vector<Shift>& points,
               program::Outputs& files, const std::string& dir) {
  if (!o.plot.empty()) files.open(channels::shiftscan::kMap, o.plot);
  open_at_start(channels::shiftscan::kTable, dir + "/" + kTableName);
  write_line(channels::shiftscan::kTable, kTableHeader);
  const bool frames = !o.images.empty();
  if (frames) files.open(channels::shiftscan::kFrames, o.images);
  static const textio::Format config("(A,I6)");
  std::int32_t frame = 0;
  std::vector<ImageRow> rows;
  for (const auto& s : points) {
    poscar::Vec3 off = off_centre(s);
    Image im = stack_image(l, o.vacuum, o.distance, off);
    std::string name = dir + "/shift_" + std::to_string(s.i) + "_" + std::to_string(s.j);
    std::error_code ec;
    {
      interrupts::InterruptsHeld held;  // created and registered as one step
      // create_directory returns false without an error code when the directory is already there,
      // so a repeated i, j pair stops here instead of overwriting an image.
      if (!std::filesystem::create_directory(name, ec) || ec)
        throw FileError{"shiftscan: " + files.shown(name) + ": cannot create the directory: " + ec.message()};
      // Registered only after it was created here, so an interrupt does not remove a directory
      // this run did not make.
      interrupts::remove_directory_on_interrupt(name);
    }
    open_at_start(channels::shiftscan::kImage, name + "/POSCAR");
    stacking::write_heterostructure(channels::shiftscan::kImage, im.A, im.B, im.st, l.mean);
    if (frames) {
      // One lattice for all: every image has the same cell.
      if (frame == 0) stacking::write_header(channels::shiftscan::kFrames, im.A, im.B, im.st, l.mean);
      // The increment must come after the test for frame 0 above; the first frame is numbered 1.
      textio::write_formatted(channels::shiftscan::kFrames, config, {"Direct configuration=", ++frame});
      stacking::write_positions(channels::shiftscan::kFrames, im.A, im.B);
    }
    rows.push_back(image_row(s, l, im));
    write_line(channels::shiftscan::kTable, table_row(rows.back(), off));
  }
  if (!o.plot.empty()) svg::write(channels::shiftscan::kMap, map_svg(o, l, sc, rows));
  // Closed before write_scan commits, so no channel still holds a file open when the outputs are
  // put in place.
  textio::close_all_units();
}

}  // namespace

void write_scan(const Options& o, const Layers& l, const ShiftCell& sc, const std::vector<Shift>& points) {
  const ScanDirectory scan = check_directory(o.out, o.force);
  // Declared before files, which is given its address, so it is destroyed after files.
  const program::Replacing earlier = replacing(scan);
  program::Outputs files("shiftscan");
  const std::string dir = files.directory(scan.path, scan.target, scan.replaces ? &earlier : nullptr);
  if (!o.images.empty()) check_file(o.images);
  if (!o.plot.empty()) check_file(o.plot);
  try {
    write_all(o, l, sc, points, files, dir);
    // Inside the try, so a textio failure during the commit is also reported by file; a FileError
    // passes through unchanged.
    files.commit();
  } catch (const textio::Failure& f) {
    throw files.problem(f);
  }
}

}  // namespace shiftscan
