#pragma once

#include "base/Excecoes.h"

namespace kalvo {

// Base failure of the fiscal document classes: a message and nothing else.
class EKvException : public Exception {
public:
    using Exception::Exception;
};

} // namespace kalvo
