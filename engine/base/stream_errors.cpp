/*
 * Builds the exceptions of a conversion with one message layout, so that they differ in type, verb
 * and reason. Functions given an error number turn it into the system's text first; those given a
 * reason use it as it is. The error functions return the exception, and throwing it is left to the
 * caller.
 */
#include "base/stream_errors.h"

#include "base/system_text.h"

namespace quorvex {
namespace {

std::string FileMessage(std::string_view verb, std::string_view path, std::string_view reason) {
    std::string message = "Cannot ";
    message += verb;
    message += " file \"";
    message += FullPath(path);
    message += "\". ";
    message += reason;
    return message;
}

}  // namespace

EFOpenError OpenError(std::string_view path, int error_number) {
    return EFOpenError(FileMessage("open", path, SystemErrorText(error_number)));
}

EFOpenError OpenError(std::string_view path, std::string_view reason) {
    return EFOpenError(FileMessage("open", path, reason));
}

EFCreateError CreateError(std::string_view path, int error_number) {
    return EFCreateError(FileMessage("create", path, SystemErrorText(error_number)));
}

EReadError ReadError(std::string_view path, int error_number) {
    // Reading past the end is no failure to the system, so it gives no text of its own.
    if (error_number == 0) {
        return ReadError(path, "The file became shorter while it was being read");
    }
    return ReadError(path, SystemErrorText(error_number));
}

EReadError ReadError(std::string_view path, std::string_view reason) {
    return EReadError(FileMessage("read", path, reason));
}

EWriteError WriteError(std::string_view path, int error_number) {
    return EWriteError(FileMessage("write", path, SystemErrorText(error_number)));
}

EWriteError WriteError(std::string_view path, std::string_view reason) {
    return EWriteError(FileMessage("write", path, reason));
}

ELossError LossError(std::string_view path, std::string_view reason) {
    return ELossError(FileMessage("convert", path, reason));
}

EMatchError MatchError(std::string_view path, std::string_view reason) {
    return EMatchError(FileMessage("convert", path, reason));
}

// Passing through WriteError makes this an EWriteError, so a handler for that type also gets it,
// and the reason text alone tells the two apart.
EWriteError ChangedError(std::string_view path) {
    return WriteError(path, "The file was changed while it was converted");
}

// Shares its type with CreateError; the verb in the message is what tells a failed restore from a
// failed creation.
EFCreateError RestoreError(std::string_view path, std::string_view reason) {
    return EFCreateError(FileMessage("restore", path, reason));
}

EFCreateError RestoreError(std::string_view path, int error_number) {
    return RestoreError(path, SystemErrorText(error_number));
}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Without the cast, a byte from 0x80 up would be negative where char is signed and get no
    // period. A final "y" (0x79) gets one; a final "." is 0x2E itself, so it is not doubled.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) {
        text += '.';
    }
    return text;
}

}  // namespace quorvex
