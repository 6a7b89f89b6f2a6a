// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one exception that crosses module boundaries: the authoring engine and the multiplexer log
// an "ERR:  " line and throw this; front ends catch it, show the message and end the job.
#include <stdexcept>
#include <string>

namespace tavrel::base {

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tavrel::base
