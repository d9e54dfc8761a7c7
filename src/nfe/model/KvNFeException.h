#pragma once

#include "dfe/codes/KvDFeException.h"

namespace kalvo {

// Failure of the NF-e component and of its printers.
class EKvNFeException : public EKvDFeException {
public:
    using EKvDFeException::EKvDFeException;
};

} // namespace kalvo
