#pragma once

#include <QString>

#include <optional>

// What a link step returns: nothing when it worked, otherwise the reason as the user reads it.
using Failure = std::optional<QString>;
