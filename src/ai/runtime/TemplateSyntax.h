#pragma once

// The syntax tree of a chat template and its parser: the source is split into text and tags
// (with the whitespace rules of the hub's renderer), tags are parsed into statements and
// expressions. Rendering lives in ChatTemplate.cpp.

#include "ai/runtime/TemplateValue.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tanvo::runtime::jinja {

[[noreturn]] void templateFail(const std::string& what, int line);

struct Expr;
using ExprPtr = std::shared_ptr<Expr>;

struct Expr {
    enum class Kind {
        literal, name, attribute, index, slice, call, filter, test, unary, binary, conditional, listLiteral, dictLiteral
    } kind;
    Value value;                       // literal
    std::string name;                  // name, attribute, filter, test, operator
    std::vector<ExprPtr> children;     // operands
    std::vector<std::pair<std::string, ExprPtr>> named;  // keyword arguments
    bool negated = false;              // "is not"
};

struct Node;
using NodePtr = std::shared_ptr<Node>;
using Body = std::vector<NodePtr>;

struct Node {
    enum class Kind { text, output, ifChain, forLoop, set, setBlock, filterBlock, macro, breakLoop, continueLoop } kind;
    int line = 0;
    std::string text;                                   // text
    ExprPtr expression;                                 // output, set value, for iterable, filter block's filters
    std::vector<std::pair<ExprPtr, Body>> branches;     // if / elif (condition null = else)
    std::vector<std::string> targets;                   // for variables, set target (name[.attribute])
    ExprPtr filter;                                     // for ... if filter
    Body body, otherwise;                               // for body / else
    std::vector<std::pair<std::string, ExprPtr>> parameters;  // macro parameters with defaults
};

// The name a filter block's filters read its rendered text under (no template can spell it).
inline constexpr const char* filterBlockText = "\x01block";

// Parses a whole template. Throws EngineError (templateError) naming the line of a fault.
Body parseTemplate(const std::string& source);

}  // namespace tanvo::runtime::jinja
