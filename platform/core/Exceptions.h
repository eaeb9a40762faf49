#pragma once

#include <stdexcept>
#include <string>

// The program reports failures as exceptions carrying an English message.
// "Exception" is the plain kind; the named descendants let callers tell a
// decoder's complaint apart when they need to.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Failures of the generic image classes and their readers ("Wrong image format").
class FPImageException : public Exception {
public:
    using Exception::Exception;
};

// File system failures: a file that cannot be opened, created or written.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A size taken from a file that no bitmap can hold.
class EImageTooLarge : public Exception {
public:
    using Exception::Exception;
};

// Text that does not convert to the number or date asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A number outside the range of its integer type ("Range check error."), or an index outside a list.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};
