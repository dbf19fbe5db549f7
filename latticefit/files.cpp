/*
 * Checks the output directory and lists, in sorted order, the matrix files and hidden leftovers in
 * it. Only the check throws; a listing that meets an error stops and returns what it has, so a
 * missing directory gives an empty list.
 */
#include "files.h"

#include <algorithm>   // sort, unique
#include <filesystem>  // directory listing

#include "tranfile.h"  // parse_file_name: the matrix files of a directory

namespace latticefit {
namespace fs = std::filesystem;

std::string in_dir(const std::string& dir, const std::string& name) {
  return dir == "." ? name : (fs::path(dir) / name).string();
}

std::vector<std::string> hidden_matrix_files_in(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  const std::string mark = ".latticefit-";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // In ".TRAN_A3.latticefit-77" the mark is at 8, so the 7 characters after the dot, "TRAN_A3",
    // must parse; "latticefit-old-" names match the same mark.
    const std::size_t at = name.find(mark);
    if (name[0] == '.' && at != std::string::npos && tranfile::parse_file_name(name.substr(1, at - 1))) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

void check_out_dir(const std::string& dir) {
  std::error_code ec;
  const fs::file_status st = fs::status(dir, ec);
  if (fs::is_directory(st)) return;
  if (st.type() == fs::file_type::not_found) throw OutputError{"latticefit: " + dir + ": no such directory"};
  if (fs::exists(st)) throw OutputError{"latticefit: " + dir + ": exists and is not a directory"};
  // Reached when the status could not be read: the type is then none, for which exists is false,
  // and ec holds the reason.
  throw OutputError{"latticefit: " + dir + ": " + ec.message()};
}

std::vector<int> matrix_files_in(const std::string& dir) {
  std::vector<int> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (const auto f = tranfile::parse_file_name(name)) found.push_back(f->n);
  }
  std::sort(found.begin(), found.end());
  // TRAN_A3 and TRAN_B3 both give 3; unique drops only neighbours, so the sort must come first.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace latticefit
