#pragma once

#include "dfe/codes/EKvException.h"

namespace kalvo {

// Every failure of the fiscal document core and of the document engines built on it.
class EKvDFeException : public EKvException {
public:
    using EKvException::EKvException;
};

// A certificate whose private key cannot be taken out of its store.
class EKvDFeExceptionNoPrivateKey : public EKvDFeException {
public:
    using EKvDFeException::EKvDFeException;
};

// The transport reported a connection time-out; the web services turn it into contingency.
class EKvDFeExceptionTimeOut : public EKvDFeException {
public:
    using EKvDFeException::EKvDFeException;
};

} // namespace kalvo
