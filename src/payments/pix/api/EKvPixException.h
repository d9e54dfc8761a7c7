#pragma once

#include "dfe/codes/EKvException.h"

namespace kalvo::pix {

// The failure of every PIX unit: a message and nothing else.
class EKvPixException : public EKvException {
public:
    using EKvException::EKvException;
};

} // namespace kalvo::pix
