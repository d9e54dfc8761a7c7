// A plain application object for the programs that need nothing more.

#include "AmbienteQt.h"

namespace {

[[maybe_unused]] const auto* const ambiente =
    ::testing::AddGlobalTestEnvironment(new kalvo::teste::AmbienteQt("tema"));

} // namespace
