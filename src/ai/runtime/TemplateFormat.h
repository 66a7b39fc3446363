#pragma once

// Python's str.format as chat templates call it on text ("{} says {name!r}", "{:>8.2f}"):
// automatic and numbered positional fields, keyword fields, attribute and index access
// ("{0[role]}", "{msg.content}"), the !r and !s conversions and the format specification
// mini-language ([[fill]align][sign][#][0][width][,|_][.precision][type]) for text, integers and
// floating-point numbers.

#include "ai/runtime/TemplateValue.h"

#include <string>

namespace tanvo::runtime::jinja {

// `pattern` with its fields replaced by `arguments`. Throws EngineError (templateError) naming
// `line` where Python would raise: a missing argument, a malformed field or specification, a
// specification the value's type does not take, numbered and automatic fields mixed.
std::string formatText(const std::string& pattern, const Arguments& arguments, int line);

}  // namespace tanvo::runtime::jinja
