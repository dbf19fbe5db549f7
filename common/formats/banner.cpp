#include "banner.h"

#include <string_view>  // banner lines

#include "textio.h"  // write_list

namespace banner {
namespace {

constexpr std::string_view kRule = "=======================================================================";

// The lines that differ between the programs: what to prepare (step 2) and
// what the run writes (step 3).
struct Steps {
  std::string_view prepare;
  std::string_view run;
};

// cellfit's step 3 names orthofit.x: both matchers have always printed this
// one line, and it is kept byte for byte so that transcripts of earlier
// runs still compare. The files it lists are the ones cellfit writes too.
constexpr std::string_view kMatcherRun = "3. run orthofit.x and the output files are TRAN_A1,TRAN_B1,TRAN_A2,TRAN_B2,....";

Steps steps(Program program) {
  switch (program) {
    case Program::Cellfit:
      return {"2. prepare input files: 02_Graphene_POSCAR and 02_MoS2_POSCAR", kMatcherRun};
    case Program::Orthofit:
      return {"2. prepare input files: 03_black_P_POSCAR and 03_Graphene_POSCAR_rect", kMatcherRun};
    case Program::Plystak:
      break;
  }
  return {"2. prepare SUPERCELL_A.vasp and SUPERCELL_B.vasp as input files",
          "3. run plystak.x and the output file is POSCAR"};
}

void line(std::string_view text) { textio::write_list(textio::kConsoleOut, {text}); }

}  // namespace

void print(Program program) {
  Steps s = steps(program);
  line(kRule);
  line("Author name: The plystak suite developers");
  line("Email: plystak-suite@users.noreply.invalid");
  line("Affiliation: The plystak suite project");
  line("Usage description:");
  line("1. build: cmake -S . -B build && cmake --build build (or: make demo)");
  line(s.prepare);
  line(s.run);
  line("version: 1.0");
  line("Last Modified Time: 2019.07.30");
  if (program != Program::Plystak) {
    line(kRule);
    return;
  }
  // plystak closes with a rule one character shorter and an empty record
  // before its first prompt.
  line(kRule.substr(1));
  textio::write_list(textio::kConsoleOut, {});
}

}  // namespace banner
