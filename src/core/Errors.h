#pragma once
// Error types that the program's routines raise and that the window-procedure dispatcher
// reports to the user with their message.

#include <stdexcept>
#include <string>
#include <string_view>

namespace grinpad {

// A text could not be read as an integer. The message is the text in double quotes
// followed by " is an invalid integer".
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}

    static EConvertError InvalidInteger(std::string_view text) {
        std::string message;
        message.reserve(text.size() + 24);
        message += '"';
        message += text;
        message += "\" is an invalid integer";
        return EConvertError(message);
    }
};

}  // namespace grinpad
