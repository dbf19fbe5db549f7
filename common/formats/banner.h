// The banner that cellfit, orthofit and plystak print before anything else.
#pragma once

namespace banner {

enum class Program { Cellfit, Orthofit, Plystak };

// The program's banner on the console, one list-directed record per line.
void print(Program program);

}  // namespace banner
