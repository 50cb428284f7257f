#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvex {

// The failures of a conversion, in the family the front ends report:
//   EStreamError > EFileStreamError > EFOpenError, EFCreateError
//   EStreamError > EFilerError > EReadError, EWriteError
class EStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
class EFileStreamError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EFileStreamError {
  public:
    using EFileStreamError::EFileStreamError;
};
class EFCreateError : public EFileStreamError {
  public:
    using EFileStreamError::EFileStreamError;
};
class EFilerError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};
class EReadError : public EFilerError {
  public:
    using EFilerError::EFilerError;
};
class EWriteError : public EFilerError {
  public:
    using EFilerError::EFilerError;
};

// A text that cannot be expressed in the encoding it must be written in, or a code page
// that does not exist.
class EEncodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file whose export would lose characters or bytes, refused because losses are not
// accepted; the file is left as it was.
class ELossError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};

// A file whose content the texts to find could not be applied to as asked (a pattern's
// limit reached); the file is left as it was.
class EMatchError : public EStreamError {
  public:
    using EStreamError::EStreamError;
};

// The user stopped a run while a file was converted; that file is left as it was.
class EConversionStopped : public std::runtime_error {
  public:
    EConversionStopped() : std::runtime_error("The conversion was stopped") {}
};

// "Cannot open file "<full path>". <system text>"
EFOpenError OpenError(std::string_view path, int error_number);
EFOpenError OpenError(std::string_view path, std::string_view reason);
// "Cannot create file "<full path>". <system text>"
EFCreateError CreateError(std::string_view path, int error_number);
// "Cannot read file "<full path>". <system text>"; error number 0 stands for a file that
// ended before the size it had when it was opened.
EReadError ReadError(std::string_view path, int error_number);
EReadError ReadError(std::string_view path, std::string_view reason);
// "Cannot write file "<full path>". <system text>"
EWriteError WriteError(std::string_view path, int error_number);
EWriteError WriteError(std::string_view path, std::string_view reason);
// "Cannot write file "<full path>". The file was changed while it was converted": someone
// else wrote to, replaced or moved the file while it was converted; it keeps what they made.
EWriteError ChangedError(std::string_view path);

// "Cannot convert file "<full path>". <reason>"
ELossError LossError(std::string_view path, std::string_view reason);
EMatchError MatchError(std::string_view path, std::string_view reason);

// "Cannot restore file "<full path>". <reason>": a file's backup could not be put back.
EFCreateError RestoreError(std::string_view path, std::string_view reason);
EFCreateError RestoreError(std::string_view path, int error_number);

// The text the error box shows for an exception message: a "." is appended when the
// message is not empty and its last byte is above 0x2E, so a message ending in a
// multi-byte character always gets one.
std::string ErrorBoxText(std::string_view message);

}  // namespace quorvex
