#pragma once

namespace kalvo {

// Every seam of the program: the executable calls it once before the start-up, and the
// whole-program tests call it so they run what the program runs.
void LigarModulos();

} // namespace kalvo
