#pragma once

// The values a chat template computes with: Python-like none, booleans, numbers, strings, lists
// and dictionaries (insertion-ordered), plus callables. Lists and dictionaries are shared, so a
// `namespace()` object changed inside a loop is seen after it, as in Jinja. A dictionary key keeps
// its type, as in Python: {10: "a"} is keyed by the number 10, not by the text "10", and keys
// that Python holds equal (1, 1.0 and True) name one entry.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tanvo::runtime::jinja {

struct Value;
using List = std::vector<Value>;
using Dict = std::vector<std::pair<Value, Value>>;
struct Arguments;
using Callable = std::function<Value(Arguments&)>;

struct Value {
    enum class Type { undefined, none, boolean, integer, floating, string, list, dict, callable };
    Type type = Type::undefined;
    bool boolean = false;
    std::int64_t integer = 0;
    double floating = 0;
    std::string string;
    std::shared_ptr<List> list;
    std::shared_ptr<Dict> dict;
    std::shared_ptr<Callable> callable;

    static Value none() { Value v; v.type = Type::none; return v; }
    static Value of(bool b) { Value v; v.type = Type::boolean; v.boolean = b; return v; }
    static Value of(std::int64_t i) { Value v; v.type = Type::integer; v.integer = i; return v; }
    static Value of(int i) { return of(std::int64_t(i)); }
    static Value of(double d) { Value v; v.type = Type::floating; v.floating = d; return v; }
    static Value of(std::string s) { Value v; v.type = Type::string; v.string = std::move(s); return v; }
    static Value of(const char* s) { return of(std::string(s)); }
    static Value of(List l) { Value v; v.type = Type::list; v.list = std::make_shared<List>(std::move(l)); return v; }
    static Value of(Dict d) { Value v; v.type = Type::dict; v.dict = std::make_shared<Dict>(std::move(d)); return v; }
    static Value function(Callable c) { Value v; v.type = Type::callable; v.callable = std::make_shared<Callable>(std::move(c)); return v; }

    bool isDefined() const { return type != Type::undefined; }
    bool isNumber() const { return type == Type::integer || type == Type::floating || type == Type::boolean; }
    double number() const { return type == Type::floating ? floating : type == Type::boolean ? double(boolean) : double(integer); }
    bool truthy() const;
    // Dictionary lookup; undefined when absent or not a dictionary.
    Value get(const Value& key) const;
    Value get(const std::string& key) const;
    // Replaces the entry under `key` (one that Python holds equal), else adds one at the end;
    // nothing when this is not a dictionary.
    void set(const Value& key, Value value);
    void set(const std::string& key, Value value) { set(of(key), std::move(value)); }
    // Whether a value can key a dictionary (Python's hashable values): not a list, a
    // dictionary or a function.
    bool isHashable() const { return type != Type::list && type != Type::dict && type != Type::callable; }
};

struct Arguments {
    std::vector<Value> positional;
    std::vector<std::pair<std::string, Value>> named;
    const Value* find(const std::string& name) const {
        for (const auto& [key, value] : named)
            if (key == name) return &value;
        return nullptr;
    }
    // The argument at `index` or named `name`, else undefined.
    Value at(std::size_t index, const std::string& name) const {
        if (index < positional.size()) return positional[index];
        if (const Value* v = find(name)) return *v;
        return Value();
    }
};

bool equal(const Value& a, const Value& b);
// How the value prints in template output ("True", "None", "1.5", Python list syntax).
std::string toText(const Value& value);
// How Python's repr() writes it: strings in quotes, everything else as `toText`.
std::string toRepr(const Value& value);
// JSON as Python's json.dumps(value, ensure_ascii=False) writes it; indent < 0 = one line.
std::string toJson(const Value& value, int indent = -1);

}  // namespace tanvo::runtime::jinja
