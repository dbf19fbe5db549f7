// The banner lines that all programs share: who built them and how.
#pragma once

#include <string_view>  // banner lines

namespace banner {

inline constexpr std::string_view kRule71 = "=======================================================================";
inline constexpr std::string_view kAuthor = "Author name: The plystak suite developers";
inline constexpr std::string_view kEmail = "Email: plystak-suite@users.noreply.invalid";
inline constexpr std::string_view kAffiliation = "Affiliation: The plystak suite project";
inline constexpr std::string_view kBuild = "1. build: cmake -S . -B build && cmake --build build (or: make demo)";

}  // namespace banner
