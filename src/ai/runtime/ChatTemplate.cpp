/*
 * Renders a parsed chat template to prompt text by walking its statement tree. The constructor
 * parses the source once; render then gathers the global names and hands them to a Renderer made
 * for that one call. There, run goes through a body and execute handles one node, appending to the
 * output and calling evaluate for expressions, which in turn reaches operators, filters, tests and
 * value methods. All of these share a stack of scopes, on which loops, macro calls and filter
 * blocks push a level and pop it when done. A missing name or an index out of range gives an
 * undefined value, while misuse such as an unknown filter ends the render with an error.
 */
#include "ai/runtime/ChatTemplate.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/TemplateFormat.h"
#include "ai/runtime/TemplateSyntax.h"
#include "ai/runtime/TemplateValue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>

namespace tanvo::runtime {

using jinja::Arguments;
using jinja::Dict;
using jinja::List;
using jinja::Value;

using jinja::Body;
using jinja::Expr;
using jinja::ExprPtr;
using jinja::Node;
using jinja::templateFail;

namespace {

// ---------------------------------------------------------------------------------------------
// Rendering

class Renderer {
public:
    // Tells how a statement ended. A value other than normal makes run stop at once and hand it
    // upwards, through enclosing if branches, until the nearest loop consumes it.
    enum class Flow { normal, breakLoop, continueLoop };

    // The globals become the bottom scope, so the stack is not empty while rendering and assign
    // can rely on back().
    explicit Renderer(std::map<std::string, Value> globals) { scopes_.push_back(std::move(globals)); }

    Flow run(const Body& body, std::string& out) {
        for (const auto& node : body) {
            Flow flow = execute(*node, out);
            if (flow != Flow::normal) return flow;
        }
        return Flow::normal;
    }

private:
    // Searches from the innermost scope outwards, so loop variables and macro parameters hide
    // globals of the same name. The result is returned by value and stays usable after its scope
    // has been popped.
    Value lookup(const std::string& name) const {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto found = it->find(name);
            if (found != it->end()) return found->second;
        }
        return Value();
    }
    // Writes to the innermost scope only. A set inside a loop therefore hides an outer variable of
    // that name instead of changing it, and is gone when the loop pops its scope; templates carry
    // values out of a loop through a namespace object.
    void assign(const std::string& name, Value value) { scopes_.back()[name] = std::move(value); }

    // Runs one statement. The node's line goes along to evaluate, so an error in an expression is
    // reported with the line of the statement that holds it.
    Flow execute(const Node& node, std::string& out) {
        switch (node.kind) {
        case Node::Kind::text:
            out += node.text;
            return Flow::normal;
        case Node::Kind::output:
            out += jinja::toText(evaluate(*node.expression, node.line));
            return Flow::normal;
        case Node::Kind::ifChain:
            // Branches are tried in order and the first that holds ends the chain; a null
            // condition is the else branch. The flow of the body is returned as it is, which is
            // how a break inside an if reaches its loop.
            for (const auto& [condition, body] : node.branches)
                if (!condition || evaluate(*condition, node.line).truthy()) return run(body, out);
            return Flow::normal;
        case Node::Kind::forLoop:
            return loop(node, out);
        case Node::Kind::set: {
            // The value is computed before the name is written, so the right-hand side still sees
            // the old value, as in set x = x + 1.
            Value value = evaluate(*node.expression, node.line);
            setTarget(node.targets[0], std::move(value), node.line);
            return Flow::normal;
        }
        case Node::Kind::setBlock: {
            // The body writes to a string of its own, so nothing it prints reaches the surrounding
            // output; the text becomes the value of the variable instead.
            std::string captured;
            run(node.body, captured);
            setTarget(node.targets[0], Value::of(captured), node.line);
            return Flow::normal;
        }
        case Node::Kind::filterBlock: {
            std::string captured;
            run(node.body, captured);
            // The captured text is passed to the filter expression under a reserved name in a
            // temporary scope. The body has already run by then, so it does not see that name, and
            // the scope is popped before anything else executes.
            scopes_.push_back({{jinja::filterBlockText, Value::of(captured)}});
            Value filtered = evaluate(*node.expression, node.line);
            scopes_.pop_back();
            out += jinja::toText(filtered);
            return Flow::normal;
        }
        case Node::Kind::macro:
            defineMacro(node);
            return Flow::normal;
        case Node::Kind::breakLoop:
            return Flow::breakLoop;
        case Node::Kind::continueLoop:
            return Flow::continueLoop;
        }
        return Flow::normal;
    }

    // Handles both "name" and "name.attribute" targets. Only the first dot splits, so for
    // "ns.count" the object is ns and the key is count.
    void setTarget(const std::string& target, Value value, int line) {
        auto dot = target.find('.');
        if (dot == std::string::npos) {
            assign(target, std::move(value));
            return;
        }
        // lookup hands back a Value of its own, so this write is seen by the template only because
        // copies of a Value refer to the same dict. That also lets a loop body update a namespace
        // object that lives in an outer scope.
        Value object = lookup(target.substr(0, dot));
        if (object.type != Value::Type::dict) templateFail("cannot set an attribute of '" + target.substr(0, dot) + "'", line);
        object.set(target.substr(dot + 1), std::move(value));
    }

    // Binds the macro's name to a callable in the current scope; the body runs only when called.
    // The callable keeps raw pointers to this Renderer and to the node, so both must outlive it.
    // render ensures this: the tree belongs to the ChatTemplate, and the Renderer lives until the
    // output is complete.
    void defineMacro(const Node& node) {
        const Node* definition = &node;
        assign(node.text, Value::function([this, definition](Arguments& arguments) {
            std::map<std::string, Value> scope;
            for (std::size_t i = 0; i < definition->parameters.size(); ++i) {
                const auto& [name, fallback] = definition->parameters[i];
                Value value = arguments.at(i, name);
                // Defaults are evaluated before the macro's scope is pushed, so they see the names
                // at the place of the call but not the macro's other parameters. A parameter with
                // neither argument nor default is still bound, as undefined, and so hides an outer
                // variable of that name.
                if (!value.isDefined() && fallback) value = evaluate(*fallback, definition->line);
                scope[name] = value;
            }
            // The scope goes on top of whatever is on the stack at the call, so the body can also
            // read the caller's variables, including those of a loop around the call.
            scopes_.push_back(std::move(scope));
            std::string out;
            run(definition->body, out);
            scopes_.pop_back();
            return Value::of(out);
        }));
    }

    // Works on a list of items prepared in advance, whatever the iterable was. It returns normal
    // in every case, because break and continue concern this loop alone and must not stop the one
    // around it.
    Flow loop(const Node& node, std::string& out) {
        Value iterable = evaluate(*node.expression, node.line);
        List items;
        if (iterable.type == Value::Type::list) {
            // The list is copied, so a body that appends to or pops from it does not disturb the
            // running loop.
            items = *iterable.list;
        } else if (iterable.type == Value::Type::dict) {
            // A dict is walked by its keys alone; templates that want pairs loop over items().
            for (const auto& [key, value] : *iterable.dict) items.push_back(key);
        } else if (iterable.type == Value::Type::string) {
            for (char c : iterable.string) items.push_back(Value::of(std::string(1, c)));
        } else if (iterable.isDefined() && iterable.type != Value::Type::none) {
            // Undefined and none count as an empty sequence and lead to the else body; other
            // values that cannot be walked, such as numbers, are an error.
            templateFail("cannot loop over " + jinja::toText(iterable), node.line);
        }
        // One scope serves all passes, so a name set in one pass can still be read in the next and
        // disappears when the loop ends.
        scopes_.emplace_back();
        // The filter runs over all items before the first pass, so that loop.length, loop.last and
        // the neighbours count only the items kept. While it runs, the targets are bound but this
        // loop's own "loop" is not.
        if (node.filter) {
            List kept;
            for (const auto& item : items) {
                bindTargets(node, item);
                if (evaluate(*node.filter, node.line).truthy()) kept.push_back(item);
            }
            items.swap(kept);
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            bindTargets(node, items[i]);
            // A new dict for each pass, so one that a template has stored keeps its numbers. For
            // the second of three items index is 2, index0 is 1, revindex is 2, revindex0 is 1,
            // and first and last are both false.
            Value info = Value::of(Dict{});
            const auto count = std::int64_t(items.size());
            info.set("index", Value::of(std::int64_t(i) + 1));
            info.set("index0", Value::of(std::int64_t(i)));
            info.set("revindex", Value::of(count - std::int64_t(i)));
            info.set("revindex0", Value::of(count - std::int64_t(i) - 1));
            info.set("first", Value::of(i == 0));
            info.set("last", Value::of(i + 1 == items.size()));
            info.set("length", Value::of(count));
            // The first item has no predecessor and the last no successor; both read as undefined,
            // which templates can test with "is defined".
            info.set("previtem", i > 0 ? items[i - 1] : Value());
            info.set("nextitem", i + 1 < items.size() ? items[i + 1] : Value());
            assign("loop", info);
            Flow flow = run(node.body, out);
            // A continue needs no case of its own: run has already left the body, and the next
            // pass starts as usual.
            if (flow == Flow::breakLoop) break;
        }
        // The else body also runs when the filter has dropped every item, but not after a break,
        // since items is not empty then.
        if (items.empty()) run(node.otherwise, out);
        scopes_.pop_back();
        return Flow::normal;
    }

    // With several targets the item is unpacked by position: for "k, v" the item ["a", 1] gives k
    // = "a" and v = 1. Targets beyond the end of a short list, or all of them when the item is no
    // list, become undefined, which also clears what the previous pass left there.
    void bindTargets(const Node& node, const Value& item) {
        if (node.targets.size() == 1) {
            assign(node.targets[0], item);
            return;
        }
        for (std::size_t k = 0; k < node.targets.size(); ++k)
            assign(node.targets[k], item.type == Value::Type::list && k < item.list->size() ? (*item.list)[k] : Value());
    }

    // Computes an expression by recursion over its children. Their meaning depends on the kind:
    // for calls, filters and tests child 0 is the function or the value worked on, and the
    // arguments start at child 1.
    Value evaluate(const Expr& e, int line) {
        switch (e.kind) {
        case Expr::Kind::literal:
            return e.value;
        case Expr::Kind::name:
            return lookup(e.name);
        case Expr::Kind::attribute: {
            Value target = evaluate(*e.children[0], line);
            if (target.type == Value::Type::dict) {
                // Fields of a dict come before its methods, so a message with a key named "items"
                // yields that field and not the method. If neither exists, method returns
                // undefined.
                Value field = target.get(e.name);
                if (field.isDefined()) return field;
            }
            return method(target, e.name, line);
        }
        case Expr::Kind::index:
            return subscript(evaluate(*e.children[0], line), evaluate(*e.children[1], line));
        case Expr::Kind::slice:
            return slice(e, line);
        case Expr::Kind::call: {
            Value function = evaluate(*e.children[0], line);
            // A misspelt method name also ends here: method returns undefined for it, and only the
            // attempt to call it is an error.
            if (function.type != Value::Type::callable) templateFail("calling something that is not a function", line);
            Arguments arguments = collect(e, 1, line);
            return (*function.callable)(arguments);
        }
        case Expr::Kind::filter: {
            Value target = evaluate(*e.children[0], line);
            Arguments arguments = collect(e, 1, line);
            return applyFilter(e.name, target, arguments, line);
        }
        case Expr::Kind::test: {
            Value target = evaluate(*e.children[0], line);
            Arguments arguments = collect(e, 1, line);
            bool result = applyTest(e.name, target, arguments, line);
            return Value::of(e.negated ? !result : result);
        }
        case Expr::Kind::unary: {
            Value operand = evaluate(*e.children[0], line);
            // Handled before the number checks because "not" accepts a value of any type.
            if (e.name == "not") return Value::of(!operand.truthy());
            // Integers stay integers, so that -1 can still serve as an index or a slice bound;
            // both accept the integer type only.
            if (operand.type == Value::Type::integer) return Value::of(e.name == "-" ? -operand.integer : operand.integer);
            if (!operand.isNumber()) templateFail("'" + e.name + "' needs a number", line);
            return Value::of(e.name == "-" ? -operand.number() : operand.number());
        }
        case Expr::Kind::binary:
            return binaryOperation(e, line);
        case Expr::Kind::conditional:
            // Only the chosen side is evaluated, so the other may contain something that would
            // fail. Child 2 is null when there is no else, and the result is then undefined.
            if (evaluate(*e.children[0], line).truthy()) return evaluate(*e.children[1], line);
            return e.children[2] ? evaluate(*e.children[2], line) : Value();
        case Expr::Kind::listLiteral: {
            List items;
            // The list is built anew at each evaluation, so appending to it in one pass of a loop
            // leaves the next pass with a clean one.
            for (const auto& child : e.children) items.push_back(evaluate(*child, line));
            return Value::of(std::move(items));
        }
        case Expr::Kind::dictLiteral: {
            Value dict = Value::of(Dict{});
            // Children alternate between key and value: child 0 is the first key, child 1 its
            // value, child 2 the second key.
            for (std::size_t i = 0; i + 1 < e.children.size(); i += 2) {
                Value key = evaluate(*e.children[i], line);
                if (!key.isHashable()) templateFail("a dictionary key cannot be " + jinja::toText(key), line);
                dict.set(key, evaluate(*e.children[i + 1], line));
            }
            return dict;
        }
        }
        return Value();
    }

    // Evaluates the arguments from child `first` on, positional ones before named ones, all in the
    // scope of the caller. It finishes before the function runs, so a macro's own scope is not yet
    // on the stack.
    Arguments collect(const Expr& e, std::size_t first, int line) {
        Arguments arguments;
        for (std::size_t i = first; i < e.children.size(); ++i) arguments.positional.push_back(evaluate(*e.children[i], line));
        for (const auto& [name, expression] : e.named) arguments.named.emplace_back(name, evaluate(*expression, line));
        return arguments;
    }

    // Counts a negative index from the end: -1 with size 3 gives 2. The size is added once only,
    // so -5 gives -2 and callers must still check or clamp the range.
    static std::int64_t normalizeIndex(std::int64_t index, std::int64_t size) { return index < 0 ? index + size : index; }

    // An index out of range, or one that is not an integer, gives undefined and not an error, so
    // templates can probe messages[0] on an empty list. Strings are indexed by byte.
    Value subscript(const Value& target, const Value& key) {
        if (target.type == Value::Type::dict) return target.get(key);
        if (key.type != Value::Type::integer) return Value();
        if (target.type == Value::Type::list) {
            auto size = std::int64_t(target.list->size());
            auto index = normalizeIndex(key.integer, size);
            return index >= 0 && index < size ? (*target.list)[std::size_t(index)] : Value();
        }
        if (target.type == Value::Type::string) {
            auto size = std::int64_t(target.string.size());
            auto index = normalizeIndex(key.integer, size);
            return index >= 0 && index < size ? Value::of(std::string(1, target.string[std::size_t(index)])) : Value();
        }
        return Value();
    }

    // Implements target[start:stop:step] with Python's rules for negative and oversized bounds.
    // Lists give a new list, strings a new string cut by bytes, other values undefined.
    Value slice(const Expr& e, int line) {
        Value target = evaluate(*e.children[0], line);
        auto bound = [&](const ExprPtr& expression) -> std::optional<std::int64_t> {
            // A bound left out and a bound of none mean the same, and the default then depends on
            // the direction of the step.
            if (!expression) return std::nullopt;
            Value v = evaluate(*expression, line);
            if (v.type == Value::Type::none) return std::nullopt;
            if (v.type != Value::Type::integer) templateFail("slice bounds must be integers", line);
            return v.integer;
        };
        auto start = bound(e.children[1]), stop = bound(e.children[2]), step = bound(e.children[3]);
        std::int64_t stride = step.value_or(1);
        if (stride == 0) templateFail("slice step cannot be zero", line);
        // Size 0 for other types makes the range below empty, which matters because its else
        // branch reads the target as a string.
        std::int64_t size = target.type == Value::Type::list ? std::int64_t(target.list->size())
                            : target.type == Value::Type::string ? std::int64_t(target.string.size())
                                                                  : 0;
        // Clamping keeps every visited index valid. Going forward, bounds lie in 0..size; going
        // backward in -1..size-1, where -1 stands for the place before the first element. The
        // defaults below are given past normalizeIndex, since it would turn that -1 into the last
        // index.
        auto clampIndex = [&](std::optional<std::int64_t> value, std::int64_t fallback) {
            if (!value) return fallback;
            std::int64_t v = normalizeIndex(*value, size);
            if (stride > 0) return std::clamp<std::int64_t>(v, 0, size);
            return std::clamp<std::int64_t>(v, -1, size - 1);
        };
        std::int64_t from = clampIndex(start, stride > 0 ? 0 : size - 1);
        std::int64_t to = clampIndex(stop, stride > 0 ? size : -1);
        List items;
        std::string text;
        // The stop bound is excluded in both directions. With size 5, [1:-1] gives from 1 and to 4
        // and visits 1, 2, 3; with size 4, [::-1] gives from 3 and to -1 and visits 3, 2, 1, 0.
        for (std::int64_t i = from; stride > 0 ? i < to : i > to; i += stride) {
            if (target.type == Value::Type::list) items.push_back((*target.list)[std::size_t(i)]);
            else text.push_back(target.string[std::size_t(i)]);
        }
        if (target.type == Value::Type::string) return Value::of(text);
        if (target.type == Value::Type::list) return Value::of(std::move(items));
        return Value();
    }

    // Backs both the "in" operator and the "in" test. Strings look for a substring, with the
    // needle turned into text first; lists compare item by item; dicts look at keys, and a key
    // holding undefined counts as absent.
    static bool contains(const Value& haystack, const Value& needle) {
        if (haystack.type == Value::Type::string) return haystack.string.find(jinja::toText(needle)) != std::string::npos;
        if (haystack.type == Value::Type::list)
            return std::any_of(haystack.list->begin(), haystack.list->end(),
                               [&](const Value& item) { return jinja::equal(item, needle); });
        if (haystack.type == Value::Type::dict) return haystack.get(needle).isDefined();
        return false;
    }

    // Operators are tried from the most special operand types to plain numbers, so the order of
    // the blocks matters: strings and lists must be dealt with before the check that demands two
    // numbers.
    Value binaryOperation(const Expr& e, int line) {
        const std::string& op = e.name;
        if (op == "and") {
            // "and" and "or" return one of their operands, not a boolean, and evaluate the right
            // one only if needed. This is what makes name or "default" work, and what protects x.y
            // in "x and x.y".
            Value left = evaluate(*e.children[0], line);
            return left.truthy() ? evaluate(*e.children[1], line) : left;
        }
        if (op == "or") {
            Value left = evaluate(*e.children[0], line);
            return left.truthy() ? left : evaluate(*e.children[1], line);
        }
        // From here on both sides are always evaluated.
        Value a = evaluate(*e.children[0], line), b = evaluate(*e.children[1], line);
        if (op == "==") return Value::of(jinja::equal(a, b));
        if (op == "!=") return Value::of(!jinja::equal(a, b));
        if (op == "in") return Value::of(contains(b, a));
        if (op == "not in") return Value::of(!contains(b, a));
        if (op == "~") return Value::of(jinja::toText(a) + jinja::toText(b));
        if (op == "<" || op == ">" || op == "<=" || op == ">=") {
            int order;
            // Strings are ordered by their bytes, numbers by value whatever mix of integer and
            // floating. Other pairs must fail here, as order has no value for them.
            if (a.type == Value::Type::string && b.type == Value::Type::string) order = a.string.compare(b.string);
            else if (a.isNumber() && b.isNumber()) order = a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
            else templateFail("cannot compare " + jinja::toText(a) + " and " + jinja::toText(b), line);
            if (op == "<") return Value::of(order < 0);
            if (op == ">") return Value::of(order > 0);
            if (op == "<=") return Value::of(order <= 0);
            return Value::of(order >= 0);
        }
        // Two strings or two lists are joined into a new value and the operands stay as they were.
        // A string plus a number passes this block and fails at the number check below; "~" is the
        // operator that converts to text.
        if (op == "+") {
            if (a.type == Value::Type::string && b.type == Value::Type::string) return Value::of(a.string + b.string);
            if (a.type == Value::Type::list && b.type == Value::Type::list) {
                List joined = *a.list;
                joined.insert(joined.end(), b.list->begin(), b.list->end());
                return Value::of(std::move(joined));
            }
        }
        // Repeats the text; a count of zero or less gives an empty string.
        if (op == "*" && a.type == Value::Type::string && b.type == Value::Type::integer) {
            std::string repeated;
            for (std::int64_t i = 0; i < b.integer; ++i) repeated += a.string;
            return Value::of(repeated);
        }
        if (!a.isNumber() || !b.isNumber())
            templateFail("cannot apply '" + op + "' to " + jinja::toText(a) + " and " + jinja::toText(b), line);
        bool integers = a.type != Value::Type::floating && b.type != Value::Type::floating;
        // Division leaves the integers even for two integer operands: 7 / 2 is 3.5, and 4 / 2 is a
        // floating 2.
        if (op == "/") {
            if (b.number() == 0) templateFail("division by zero", line);
            return Value::of(a.number() / b.number());
        }
        if (integers) {
            std::int64_t x = std::int64_t(a.number()), y = std::int64_t(b.number());
            if (op == "+") return Value::of(x + y);
            if (op == "-") return Value::of(x - y);
            if (op == "*") return Value::of(x * y);
            if (y == 0) templateFail("division by zero", line);
            std::int64_t quotient = x / y;
            // C++ division truncates towards zero, so a remainder with operands of different signs
            // needs one step down. For -7 // 2 the quotient -3 becomes -4, and -7 % 2 is then -7 -
            // (-4 * 2) = 1, which has the sign of the divisor.
            if ((x % y != 0) && ((x < 0) != (y < 0))) --quotient;  // floor, as Python
            if (op == "//") return Value::of(quotient);
            if (op == "%") return Value::of(x - quotient * y);
        }
        // Reached when at least one operand is floating, or by integers with an operator that no
        // line above knows, which then runs on to the error at the end. The remainder uses floor
        // as well: -7.5 % 2 is -7.5 + 8 = 0.5.
        double x = a.number(), y = b.number();
        if (op == "+") return Value::of(x + y);
        if (op == "-") return Value::of(x - y);
        if (op == "*") return Value::of(x * y);
        if (y == 0) templateFail("division by zero", line);
        if (op == "//") return Value::of(std::floor(x / y));
        if (op == "%") return Value::of(x - std::floor(x / y) * y);
        templateFail("unknown operator '" + op + "'", line);
    }

    // The order of two values as Python's sorted() sees them: numbers by value, text by its
    // characters (lower-cased first unless `caseSensitive`).
    static int compareForSort(const Value& a, const Value& b, bool caseSensitive, int line) {
        // Numbers of different kinds can be sorted together. Like string compare, the result is
        // negative, zero or positive, and callers should look at its sign only.
        if (a.isNumber() && b.isNumber()) return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
        if (a.type == Value::Type::string && b.type == Value::Type::string) {
            // Without case, "B" and "b" compare as equal, so it is left to the caller's sort to
            // keep such entries in a fixed order.
            if (caseSensitive) return a.string.compare(b.string);
            auto lower = [](std::string text) {
                // The cast to unsigned char is required: tolower is undefined for negative values,
                // which bytes above 127 have where char is signed.
                for (auto& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
                return text;
            };
            return lower(a.string).compare(lower(b.string));
        }
        templateFail("cannot sort " + jinja::toText(a) + " and " + jinja::toText(b) + " together", line);
    }

    // Treats `characters` as a set, not as a prefix or suffix: stripping "ab" from both ends of
    // "abcba" leaves "c". Text made only of such characters gives an empty string, since the
    // second loop stops at begin.
    static std::string strip(const std::string& text, const std::string& characters, bool left, bool right) {
        std::size_t begin = 0, end = text.size();
        auto strippable = [&](char c) { return characters.find(c) != std::string::npos; };
        if (left)
            while (begin < end && strippable(text[begin])) ++begin;
        if (right)
            while (end > begin && strippable(text[end - 1])) --end;
        return text.substr(begin, end - begin);
    }

    // Methods called on values: "text".strip(), list.append(x), dict.items() ...
    Value method(const Value& target, const std::string& name, int line) {
        // Looking up a method returns a callable already tied to its value, and the call happens
        // later in evaluate. String methods capture a copy of the text; those of lists and dicts
        // capture the handle, so that they work on the original container. An unknown name gives
        // undefined.
        auto bound = [](auto body) { return Value::function(std::move(body)); };
        if (target.type == Value::Type::string) {
            const std::string text = target.string;
            const std::string whitespace = " \t\n\r\v\f";
            if (name == "strip" || name == "lstrip" || name == "rstrip")
                return bound([text, name, whitespace](Arguments& a) {
                    Value chars = a.at(0, "chars");
                    std::string set = chars.type == Value::Type::string ? chars.string : whitespace;
                    // Each variant switches off the side it must not touch: lstrip clears the
                    // right flag, rstrip the left one, and strip keeps both.
                    return Value::of(strip(text, set, name != "rstrip", name != "lstrip"));
                });
            if (name == "startswith" || name == "endswith")
                return bound([text, name](Arguments& a) {
                    auto test = [&](const std::string& s) {
                        // rfind with position 0 can match only at the very start, so it does not
                        // search the rest of the text. For endswith the size check comes first,
                        // because the subtraction would wrap around for a suffix longer than the
                        // text.
                        return name == "startswith" ? text.rfind(s, 0) == 0
                                                    : text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
                    };
                    Value prefix = a.at(0, "prefix");
                    // A list of candidates succeeds if one of them fits, and an empty list gives
                    // false.
                    if (prefix.type == Value::Type::list)
                        return Value::of(std::any_of(prefix.list->begin(), prefix.list->end(),
                                                     [&](const Value& v) { return test(jinja::toText(v)); }));
                    return Value::of(test(jinja::toText(prefix)));
                });
            if (name == "split")
                return bound([text, whitespace](Arguments& a) {
                    Value separator = a.at(0, "sep");
                    Value limit = a.at(1, "maxsplit");
                    // Counts the splits still allowed. -1 means no limit and is not counted down,
                    // hence the "> 0" checks below.
                    std::int64_t remaining = limit.type == Value::Type::integer ? limit.integer : -1;
                    List parts;
                    // Without a separator, a run of whitespace counts as a single break and no
                    // empty parts arise: "a  b c" with a maxsplit of 1 gives "a" and "b c".
                    if (separator.type != Value::Type::string) {
                        std::size_t i = 0;
                        while (i < text.size()) {
                            while (i < text.size() && whitespace.find(text[i]) != std::string::npos) ++i;
                            if (i >= text.size()) break;
                            if (remaining == 0) {
                                parts.push_back(Value::of(strip(text.substr(i), whitespace, false, true)));
                                break;
                            }
                            std::size_t j = i;
                            while (j < text.size() && whitespace.find(text[j]) == std::string::npos) ++j;
                            parts.push_back(Value::of(text.substr(i, j - i)));
                            if (remaining > 0) --remaining;
                            i = j;
                        }
                        return Value::of(std::move(parts));
                    }
                    const std::string& sep = separator.string;
                    // An empty separator would be found at `start` again and again without moving
                    // on, so the text is returned as a single part.
                    if (sep.empty()) return Value::of(List{Value::of(text)});
                    std::size_t start = 0;
                    for (;;) {
                        // With a given separator empty parts are kept: "a,,b" gives "a", "" and
                        // "b", and "a," gives "a" and "". Once the limit is used up the search is
                        // skipped, and the rest goes into the last part.
                        std::size_t found = remaining == 0 ? std::string::npos : text.find(sep, start);
                        if (found == std::string::npos) {
                            parts.push_back(Value::of(text.substr(start)));
                            break;
                        }
                        parts.push_back(Value::of(text.substr(start, found - start)));
                        start = found + sep.size();
                        if (remaining > 0) --remaining;
                    }
                    return Value::of(std::move(parts));
                });
            // These share their code with the filters of the same name. The callable holds `this`,
            // so it may be used only while the Renderer exists.
            if (name == "upper" || name == "lower" || name == "title" || name == "capitalize")
                return bound([this, text, name, line](Arguments& a) { return applyFilter(name, Value::of(text), a, line); });
            if (name == "replace")
                return bound([this, text, line](Arguments& a) { return applyFilter("replace", Value::of(text), a, line); });
            if (name == "find")
                return bound([text](Arguments& a) {
                    auto found = text.find(jinja::toText(a.at(0, "sub")));
                    // Gives the byte offset of the first match, or -1 when there is none.
                    return Value::of(found == std::string::npos ? std::int64_t(-1) : std::int64_t(found));
                });
            if (name == "count")
                return bound([text](Arguments& a) {
                    std::string needle = jinja::toText(a.at(0, "sub"));
                    std::int64_t count = 0;
                    // Matches do not overlap: "aaaa" holds "aa" twice. An empty needle would never
                    // move the search on, so it counts as 0.
                    if (!needle.empty())
                        for (std::size_t i = text.find(needle); i != std::string::npos; i = text.find(needle, i + needle.size()))
                            ++count;
                    return Value::of(count);
                });
            if (name == "format")
                return bound([text, line](Arguments& a) { return Value::of(jinja::formatText(text, a, line)); });
            if (name == "join")
                return bound([text](Arguments& a) {
                    // The roles are the reverse of the join filter: here the text is the separator
                    // and the argument holds the items. An argument that is no list gives an empty
                    // string.
                    Value items = a.at(0, "iterable");
                    std::string joined;
                    if (items.type == Value::Type::list)
                        for (std::size_t i = 0; i < items.list->size(); ++i)
                            joined += (i ? text : std::string()) + jinja::toText((*items.list)[i]);
                    return Value::of(joined);
                });
        }
        if (target.type == Value::Type::list) {
            // The handle is taken, not the contents, so append and pop change the list that the
            // template's variable refers to.
            auto list = target.list;
            if (name == "append")
                return bound([list](Arguments& a) {
                    list->push_back(a.at(0, "item"));
                    return Value::none();
                });
            if (name == "pop")
                return bound([list](Arguments& a) {
                    if (list->empty()) return Value();
                    // Without an index the last item is removed. Negative ones count from the end:
                    // pop(-2) on three items removes the one at 1. An empty list or an index out
                    // of range removes nothing and gives undefined.
                    Value index = a.at(0, "index");
                    std::int64_t i = index.type == Value::Type::integer ? normalizeIndex(index.integer, std::int64_t(list->size()))
                                                                       : std::int64_t(list->size()) - 1;
                    if (i < 0 || i >= std::int64_t(list->size())) return Value();
                    Value item = (*list)[std::size_t(i)];
                    // The item has been copied out above, because erase destroys or overwrites its
                    // slot.
                    list->erase(list->begin() + i);
                    return item;
                });
        }
        if (target.type == Value::Type::dict) {
            auto dict = target.dict;
            if (name == "items")
                return bound([dict](Arguments&) {
                    List items;
                    // Each entry is a list of two, the shape that bindTargets unpacks for "for
                    // key, value in d.items()".
                    for (const auto& [key, value] : *dict) items.push_back(Value::of(List{key, value}));
                    return Value::of(std::move(items));
                });
            if (name == "keys" || name == "values")
                return bound([dict, name](Arguments&) {
                    List items;
                    for (const auto& [key, value] : *dict) items.push_back(name == "keys" ? key : value);
                    return Value::of(std::move(items));
                });
            if (name == "get")
                return bound([target](Arguments& a) {
                    Value found = target.get(a.at(0, "key"));
                    // A missing key gives the second positional argument or else none, whereas
                    // d.key and d["key"] give undefined. "is defined" therefore holds for the
                    // result of get(key) even without the key.
                    return found.isDefined() ? found : (a.positional.size() > 1 ? a.positional[1] : Value::none());
                });
        }
        return Value();
    }

    // Applies a filter by name, for "value | name", for filter blocks and for the string methods
    // that share its code. The first name that matches returns, and an unknown one is an error.
    // Filters give back new values or the target itself; none changes the target in place.
    Value applyFilter(const std::string& name, const Value& target, Arguments& a, int line) {
        if (name == "length" || name == "count") {
            if (target.type == Value::Type::list) return Value::of(std::int64_t(target.list->size()));
            if (target.type == Value::Type::dict) return Value::of(std::int64_t(target.dict->size()));
            if (target.type == Value::Type::string) return Value::of(std::int64_t(target.string.size()));
            // Values without a length, undefined among them, count as 0, so a template can test
            // the length of a variable that was not given.
            return Value::of(std::int64_t(0));
        }
        if (name == "first" || name == "last") {
            if (target.type == Value::Type::list && !target.list->empty())
                return name == "first" ? target.list->front() : target.list->back();
            if (target.type == Value::Type::string && !target.string.empty())
                return Value::of(std::string(1, name == "first" ? target.string.front() : target.string.back()));
            // Empty and unsuitable targets give undefined, which keeps front and back from being
            // called on an empty container.
            return Value();
        }
        if (name == "join") {
            std::string separator = a.positional.empty() ? std::string() : jinja::toText(a.positional[0]);
            // With attribute=..., that field of each item is joined in place of the item itself.
            const Value* attribute = a.find("attribute");
            std::string joined;
            if (target.type == Value::Type::list)
                for (std::size_t i = 0; i < target.list->size(); ++i) {
                    const Value& item = (*target.list)[i];
                    joined += (i ? separator : std::string()) +
                              jinja::toText(attribute ? item.get(jinja::toText(*attribute)) : item);
                }
            return Value::of(joined);
        }
        if (name == "upper" || name == "lower") {
            std::string text = jinja::toText(target);
            for (auto& c : text) c = char(name == "upper" ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
            return Value::of(text);
        }
        if (name == "capitalize" || name == "title") {
            std::string text = jinja::toText(target);
            bool start = true;
            for (auto& c : text) {
                auto u = static_cast<unsigned char>(c);
                if (name == "capitalize") {
                    c = char(start ? std::toupper(u) : std::tolower(u));
                    start = false;
                } else {
                    c = char(start ? std::toupper(u) : std::tolower(u));
                    // A letter is raised after every character that is neither letter nor digit:
                    // "two-part name" becomes "Two-Part Name". capitalize, in contrast, raises the
                    // first character only and lowers the rest.
                    start = !std::isalnum(u);
                }
            }
            return Value::of(text);
        }
        if (name == "trim") return Value::of(strip(jinja::toText(target), " \t\n\r\v\f", true, true));
        if (name == "replace") {
            std::string text = jinja::toText(target);
            std::string from = jinja::toText(a.at(0, "old")), to = jinja::toText(a.at(1, "new"));
            // An empty search text would match everywhere without moving `start`, so the text is
            // returned unchanged.
            if (from.empty()) return Value::of(text);
            std::string out;
            std::size_t start = 0;
            for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
                out += text.substr(start, found - start) + to;
                // The search goes on behind the match in the original text, so inserted text is
                // not searched again and replacing "a" by "aa" comes to an end.
                start = found + from.size();
            }
            return Value::of(out + text.substr(start));
        }
        if (name == "tojson") {
            Value indent = a.at(0, "indent");
            return Value::of(jinja::toJson(target, indent.type == Value::Type::integer ? int(indent.integer) : -1));
        }
        if (name == "string") return Value::of(jinja::toText(target));
        if (name == "safe" || name == "escape" || name == "e") return target.type == Value::Type::string ? target : Value::of(jinja::toText(target));
        if (name == "int") {
            if (target.isNumber()) return Value::of(std::int64_t(target.number()));
            try {
                // stoll reads a leading number and ignores what follows, so "12abc" gives 12 and
                // "3.7" gives 3. It throws for text without a number and for values out of range,
                // and both become 0.
                return Value::of(std::int64_t(std::stoll(jinja::toText(target))));
            } catch (...) {
                return Value::of(std::int64_t(0));
            }
        }
        if (name == "float") {
            if (target.isNumber()) return Value::of(target.number());
            try {
                return Value::of(std::stod(jinja::toText(target)));
            } catch (...) {
                return Value::of(0.0);
            }
        }
        if (name == "abs") return target.type == Value::Type::integer ? Value::of(std::int64_t(std::llabs(target.integer))) : Value::of(std::fabs(target.number()));
        if (name == "list") {
            // Builds a separate list, so appending to the result leaves the original alone.
            // Strings split into bytes and dicts give their keys.
            if (target.type == Value::Type::list) return Value::of(List(*target.list));
            List items;
            if (target.type == Value::Type::string)
                for (char c : target.string) items.push_back(Value::of(std::string(1, c)));
            if (target.type == Value::Type::dict)
                for (const auto& [key, value] : *target.dict) items.push_back(key);
            return Value::of(std::move(items));
        }
        if (name == "reverse") {
            if (target.type == Value::Type::string) return Value::of(std::string(target.string.rbegin(), target.string.rend()));
            if (target.type == Value::Type::list) return Value::of(List(target.list->rbegin(), target.list->rend()));
            return target;
        }
        if (name == "default" || name == "d") {
            bool onFalsy = a.at(1, "boolean").truthy();
            // By default only an undefined value is replaced. With the second argument true, a
            // value that counts as false, such as the boolean false, is replaced too.
            if (!target.isDefined() || (onFalsy && !target.truthy())) return a.at(0, "default_value");
            return target;
        }
        if (name == "dictsort") {
            // (key, value) pairs in order of the key or, with by='value', of the value; text
            // compares without regard to case unless case_sensitive is given.
            const bool caseSensitive = a.at(0, "case_sensitive").truthy();
            const Value by = a.at(1, "by");
            const bool byValue = by.type == Value::Type::string && by.string == "value";
            // Leaving out `by` sorts by key. Any other text than the two known ones is refused
            // instead of being ignored.
            if (by.isDefined() && by.type == Value::Type::string && !byValue && by.string != "key")
                templateFail("dictsort can sort by 'key' or 'value' only", line);
            const bool reverse = a.at(2, "reverse").truthy();
            if (target.type != Value::Type::dict) templateFail("dictsort needs a mapping", line);
            List pairs;
            for (const auto& [key, value] : *target.dict) pairs.push_back(Value::of(List{key, value}));
            std::stable_sort(pairs.begin(), pairs.end(), [&](const Value& x, const Value& y) {
                const Value& left = (*x.list)[byValue ? 1 : 0];
                const Value& right = (*y.list)[byValue ? 1 : 0];
                const int order = compareForSort(left, right, caseSensitive, line);
                // Reversing turns the comparison around and not the finished list, so entries that
                // compare as equal keep their original order both ways. Equal entries must give
                // false in either direction, as the sort requires.
                return reverse ? order > 0 : order < 0;
            });
            return Value::of(std::move(pairs));
        }
        // Relies on the method of the same name. A target that has none, such as an undefined
        // variable, gives an empty list, so a loop over it simply does not run.
        if (name == "items") return method(target, "items", line).callable ? (*method(target, "items", line).callable)(a) : Value::of(List{});
        if (name == "unique") {
            List items;
            if (target.type == Value::Type::list)
                for (const auto& item : *target.list)
                    if (std::none_of(items.begin(), items.end(), [&](const Value& v) { return jinja::equal(v, item); }))
                        items.push_back(item);
            return Value::of(std::move(items));
        }
        if (name == "map") {
            List items;
            const Value* attribute = a.find("attribute");
            if (target.type == Value::Type::list)
                for (const auto& item : *target.list) {
                    // Two forms exist: map(attribute="x") takes a field of each item, map("upper")
                    // applies a filter to each. That filter gets an empty argument list and so
                    // works with its defaults.
                    if (attribute) {
                        items.push_back(item.get(jinja::toText(*attribute)));
                    } else if (!a.positional.empty()) {
                        Arguments none;
                        items.push_back(applyFilter(jinja::toText(a.positional[0]), item, none, line));
                    }
                }
            return Value::of(std::move(items));
        }
        if (name == "selectattr" || name == "rejectattr") {
            List items;
            std::string attribute = jinja::toText(a.at(0, "attribute"));
            // Without a test name the field is judged by its truth value.
            std::string test = a.positional.size() > 1 ? jinja::toText(a.positional[1]) : std::string();
            if (target.type == Value::Type::list)
                for (const auto& item : *target.list) {
                    Value field = item.get(attribute);
                    bool pass;
                    if (test.empty()) {
                        pass = field.truthy();
                    } else {
                        Arguments testArguments;
                        // What follows the attribute and the test name belongs to the test: in
                        // selectattr("role", "equalto", "user") the test receives "user" alone.
                        // Skipping two is valid because a test name that is not empty means at
                        // least two positional arguments.
                        testArguments.positional.assign(a.positional.begin() + 2, a.positional.end());
                        pass = applyTest(test, field, testArguments, line);
                    }
                    // One comparison serves both filters: selectattr keeps the items that pass,
                    // rejectattr those that do not.
                    if (pass == (name == "selectattr")) items.push_back(item);
                }
            return Value::of(std::move(items));
        }
        if (name == "indent") {
            std::int64_t width = a.at(0, "width").type == Value::Type::integer ? a.at(0, "width").integer : 4;
            bool first = a.at(1, "first").truthy();
            std::string pad(std::size_t(std::max<std::int64_t>(0, width)), ' ');
            std::string text = jinja::toText(target), out;
            for (std::size_t i = 0; i < text.size(); ++i) {
                out.push_back(text[i]);
                // The padding follows each line break except one that ends the text, so no
                // trailing blanks appear. The first line is padded only on request, since it
                // usually continues a line already begun in the template.
                if (text[i] == '\n' && i + 1 < text.size()) out += pad;
            }
            return Value::of(first ? pad + out : out);
        }
        if (name == "round") {
            std::int64_t digits = a.at(0, "precision").type == Value::Type::integer ? a.at(0, "precision").integer : 0;
            double scale = std::pow(10.0, double(digits));
            // std::round takes halves away from zero: 2.25 with one digit is scaled to 22.5,
            // becomes 23 and gives 2.3. The result is floating even with no digits.
            return Value::of(std::round(target.number() * scale) / scale);
        }
        templateFail("unknown filter '" + name + "'", line);
    }

    // Answers "value is name" and also serves selectattr and rejectattr; evaluate does the
    // negation for "is not". An unknown test is an error, so a misspelt one does not pass for
    // false.
    bool applyTest(const std::string& name, const Value& target, Arguments& a, int line) {
        if (name == "defined") return target.isDefined();
        if (name == "undefined") return !target.isDefined();
        // none and undefined are different: a variable set to none is still defined.
        if (name == "none") return target.type == Value::Type::none;
        if (name == "string") return target.type == Value::Type::string;
        if (name == "number") return target.type == Value::Type::integer || target.type == Value::Type::floating;
        if (name == "integer") return target.type == Value::Type::integer;
        if (name == "float") return target.type == Value::Type::floating;
        if (name == "boolean") return target.type == Value::Type::boolean;
        // This asks for the boolean itself, not for a value that merely counts as true: 1 and "x"
        // fail both this test and the next.
        if (name == "true") return target.type == Value::Type::boolean && target.boolean;
        if (name == "false") return target.type == Value::Type::boolean && !target.boolean;
        if (name == "mapping") return target.type == Value::Type::dict;
        if (name == "iterable") return target.type == Value::Type::list || target.type == Value::Type::dict || target.type == Value::Type::string;
        if (name == "sequence") return target.type == Value::Type::list || target.type == Value::Type::string;
        if (name == "callable") return target.type == Value::Type::callable;
        if (name == "odd" || name == "even") {
            if (target.type != Value::Type::integer) return false;
            // Comparing the remainder with 0, not with 1, makes negative numbers work: -3 % 2 is
            // -1 in C++ and still counts as odd. Values that are not integers are neither odd nor
            // even.
            return (target.integer % 2 != 0) == (name == "odd");
        }
        if (name == "equalto" || name == "eq" || name == "sameas" || name == "==") return jinja::equal(target, a.at(0, "other"));
        if (name == "ne") return !jinja::equal(target, a.at(0, "other"));
        // The value tested is the needle and the argument the container, the opposite of the order
        // contains takes.
        if (name == "in") return contains(a.at(0, "seq"), target);
        templateFail("unknown test '" + name + "'", line);
    }

    // Innermost scope last, globals first. Each push is paired with a pop on the normal path; an
    // exception skips the pops, which does no harm because the Renderer is discarded with its
    // render call.
    std::vector<std::map<std::string, Value>> scopes_;
};

// Converts parsed JSON to template values, recursing into arrays and objects. The ordered variant
// of the library visits members in the order of the source text, where its default type would sort
// them by key. JSON null becomes none, so such a field still counts as defined.
Value fromJson(const nlohmann::ordered_json& json) {
    switch (json.type()) {
    case nlohmann::ordered_json::value_t::null:
        return Value::none();
    case nlohmann::ordered_json::value_t::boolean:
        return Value::of(json.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
        return Value::of(json.get<std::int64_t>());
    case nlohmann::ordered_json::value_t::number_float:
        return Value::of(json.get<double>());
    case nlohmann::ordered_json::value_t::string:
        return Value::of(json.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
        List items;
        for (const auto& item : json) items.push_back(fromJson(item));
        return Value::of(std::move(items));
    }
    case nlohmann::ordered_json::value_t::object: {
        Value dict = Value::of(Dict{});
        for (auto it = json.begin(); it != json.end(); ++it) dict.set(it.key(), fromJson(it.value()));
        return dict;
    }
    default:
        return Value();
    }
}

}  // namespace

// Holds the parsed tree, which render only reads, so that one template can be rendered many times.
// Macros point into this tree while a render runs, so the object must not be destroyed or
// reassigned in the meantime.
struct ChatTemplate::Impl {
    Body body;
};

ChatTemplate::ChatTemplate(const std::string& source) : impl_(std::make_unique<Impl>()) {
    impl_->body = jinja::parseTemplate(source);
}

// The destructor and the moves are defined here, where Impl is complete, because unique_ptr needs
// the full type to delete it. A template that has been moved from holds no Impl and must not be
// rendered until it is assigned again.
ChatTemplate::~ChatTemplate() = default;
ChatTemplate::ChatTemplate(ChatTemplate&&) noexcept = default;
ChatTemplate& ChatTemplate::operator=(ChatTemplate&&) noexcept = default;

// Builds a fresh set of globals for each call, so nothing that a template sets carries over to the
// next render. On an error an exception leaves the function and the text written so far is lost.
std::string ChatTemplate::render(const std::vector<ChatMessage>& messages, const ChatTemplateOptions& options) const {
    std::map<std::string, Value> globals;
    List messageList;
    for (const auto& message : messages) {
        Value entry = Value::of(Dict{});
        entry.set("role", Value::of(message.role));
        entry.set("content", Value::of(message.content));
        messageList.push_back(entry);
    }
    globals["messages"] = Value::of(std::move(messageList));
    globals["add_generation_prompt"] = Value::of(options.addGenerationPrompt);
    globals["bos_token"] = Value::of(options.bosToken);
    globals["eos_token"] = Value::of(options.eosToken);
    // Without tools the name stays undefined, not an empty list, so that templates asking "tools
    // is defined" take the branch without tools.
    if (!options.toolsJson.empty()) {
        List tools;
        for (const auto& text : options.toolsJson) {
            // The false argument turns off the parser's exceptions; bad input comes back as a
            // discarded value, which is then reported as an EngineError.
            auto json = nlohmann::ordered_json::parse(text, nullptr, false);
            if (json.is_discarded()) throw EngineError(EngineError::Kind::invalidArgument, "A tool description is not valid JSON");
            tools.push_back(fromJson(json));
        }
        globals["tools"] = Value::of(std::move(tools));
    }
    // The extra context comes after the standard names and before the functions below. An entry
    // called "messages" or "tools" therefore replaces the standard one, while an entry called
    // "range" is itself replaced.
    for (const auto& [key, argument] : options.extraContext) {
        // The copy key = key is there because C++17 does not let a lambda capture a structured
        // binding by its name.
        std::visit([&, key = key](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) globals[key] = Value::of(v);
            else if constexpr (std::is_same_v<T, std::int64_t>) globals[key] = Value::of(v);
            else if constexpr (std::is_same_v<T, double>) globals[key] = Value::of(v);
            else globals[key] = Value::of(v);
        }, argument);
    }
    // Lets a template reject a conversation it cannot express, such as roles in the wrong order.
    // The exception passes through the whole Renderer and out of render.
    globals["raise_exception"] = Value::function([](Arguments& a) -> Value {
        throw EngineError(EngineError::Kind::templateError, "The chat template refused the conversation: " +
                                                                jinja::toText(a.at(0, "message")));
    });
    // Makes a dict from the named arguments. Since setTarget can write into it from any depth, it
    // is how a loop passes a result outwards: after ns = namespace(found=false), "set ns.found =
    // true" inside the loop lasts beyond it.
    globals["namespace"] = Value::function([](Arguments& a) {
        Value object = Value::of(Dict{});
        for (const auto& [key, value] : a.named) object.set(key, value);
        return object;
    });
    // Takes range(stop), range(start, stop) or range(start, stop, step) and builds the whole list
    // at once, without the stop value: range(5, 0, -2) gives 5, 3, 1.
    globals["range"] = Value::function([](Arguments& a) {
        std::int64_t start = 0, stop = 0, step = 1;
        if (a.positional.size() == 1) stop = std::int64_t(a.positional[0].number());
        if (a.positional.size() >= 2) {
            start = std::int64_t(a.positional[0].number());
            stop = std::int64_t(a.positional[1].number());
        }
        if (a.positional.size() >= 3) step = std::int64_t(a.positional[2].number());
        List items;
        // A step of 0 would never reach the end, so it gives an empty list.
        if (step != 0)
            for (std::int64_t i = start; step > 0 ? i < stop : i > stop; i += step) items.push_back(Value::of(i));
        return Value::of(std::move(items));
    });
    globals["strftime_now"] = Value::function([](Arguments& a) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        // Uses the local time zone of the process and fills a struct of its own, which keeps
        // renders on several threads from sharing the static buffer of localtime.
        localtime_r(&now, &local);
        char buffer[256];
        // strftime returns 0 if the text does not fit into the buffer. The string is built from
        // that length, so an overlong result becomes empty and the unspecified buffer contents are
        // not read.
        std::size_t length = std::strftime(buffer, sizeof buffer, jinja::toText(a.at(0, "format")).c_str(), &local);
        return Value::of(std::string(buffer, length));
    });
    std::string out;
    Renderer renderer(std::move(globals));
    renderer.run(impl_->body, out);
    return out;
}

}  // namespace tanvo::runtime
