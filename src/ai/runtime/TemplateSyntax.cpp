/*
 * Turns the source of a chat template into a tree of statements and expressions. The source is
 * first cut into text and tags with the whitespace rules applied; a statement parser then walks
 * these segments, and each tag's content is split into tokens for an expression parser of its own.
 * Blocks nest by recursion: a body is read up to one of the closing words its caller names, and
 * the caller steps over that closing tag. A null expression pointer marks an optional part that
 * was left out. Syntax errors found by the parsers end the work by throwing with the line of a
 * tag.
 */
#include "ai/runtime/TemplateSyntax.h"

#include "ai/runtime/EngineError.h"

#include <algorithm>
#include <cctype>

namespace tanvo::runtime::jinja {

// Throws in every case, so callers need no return after it. A line of 0 or less leaves the
// position out of the message.
[[noreturn]] void templateFail(const std::string& what, int line) {
    throw EngineError(EngineError::Kind::templateError,
                      "Chat template error" + (line > 0 ? " at line " + std::to_string(line) : std::string()) + ": " + what);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Splitting the source into text and tags, with the whitespace rules of the hub's renderer
// (trim_blocks and lstrip_blocks on, "-" markers strip all whitespace on their side).

struct Segment {
    // Comments have no kind: they affect the whitespace around them but leave no segment.
    enum class Kind { text, expression, statement } kind;
    std::string content;
    // For a tag, the line of its opening brace; for text, the line where the text began before any
    // stripping.
    int line;
};

// Each pass takes the text up to the next tag and then the tag itself. Whitespace before a tag is
// settled when that tag is found, whitespace after it by flags that carry over to the next pass.
std::vector<Segment> splitSource(const std::string& source) {
    std::vector<Segment> segments;
    std::size_t position = 0;
    bool stripNextText = false;
    // Whether the text about to be read starts a line: at the start, and after a block or comment
    // tag whose line end trim_blocks took. lstrip_blocks strips the blanks before a tag there too.
    bool lineStarting = true;
    int line = 1;
    // Counts on from `position`, whose line is `line`. The two must therefore change together, and
    // offsets before `position` cannot be asked for.
    auto lineAt = [&](std::size_t offset) {
        return line + int(std::count(source.begin() + std::ptrdiff_t(position), source.begin() + std::ptrdiff_t(offset), '\n'));
    };
    while (position <= source.size()) {
        std::size_t start = source.find('{', position);
        // A brace opens a tag only before '{', '%' or '#'. Others are plain text, such as those of
        // JSON written out in a template, and so is a brace that ends the source.
        while (start != std::string::npos && start + 1 < source.size() && source[start + 1] != '{' &&
               source[start + 1] != '%' && source[start + 1] != '#')
            start = source.find('{', start + 1);
        if (start != std::string::npos && start + 1 >= source.size()) start = std::string::npos;
        std::string text = source.substr(position, start == std::string::npos ? std::string::npos : start - position);
        // Carries out the "-" at the end of the previous tag, line breaks included.
        if (stripNextText) {
            std::size_t first = text.find_first_not_of(" \t\r\n");
            text = first == std::string::npos ? std::string() : text.substr(first);
            stripNextText = false;
        }
        if (start == std::string::npos) {
            if (!text.empty()) segments.push_back({Segment::Kind::text, text, line});
            break;
        }
        const char opener = source[start + 1];
        const int tagLine = lineAt(start);
        std::size_t inner = start + 2;
        // "-" removes all whitespace before the tag and "+" protects the blanks that would be
        // removed by default. Either marker is skipped, so it is not parsed as a sign.
        bool leftStrip = inner < source.size() && source[inner] == '-';
        bool keepLeft = inner < source.size() && source[inner] == '+';
        if (leftStrip || keepLeft) ++inner;
        if (leftStrip) {
            std::size_t last = text.find_last_not_of(" \t\r\n");
            text = last == std::string::npos ? std::string() : text.substr(0, last + 1);
        } else if (opener != '{' && !keepLeft) {
            // Removes the indentation of a block or comment tag that has only blanks before it on
            // its line: "a\n    {% if x %}" keeps "a\n".
            std::size_t lineStart = text.find_last_of('\n');
            std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
            bool blank = text.find_first_not_of(" \t", from) == std::string::npos;
            // Text without a line break counts as a line's beginning only if lineStarting says so.
            // In "{{ x }}  {% if y %}" the two blanks follow output on the same line and are kept.
            if (blank && (lineStart != std::string::npos || lineStarting)) text.erase(from);
        }
        if (!text.empty()) segments.push_back({Segment::Kind::text, text, line});
        const std::string closer = opener == '{' ? "}}" : opener == '%' ? "%}" : "#}";
        std::size_t end = std::string::npos;
        // Keeps a closing mark inside a string from ending the tag, as in {{ "}}" }}. Comments are
        // searched without regard to quotes, since an apostrophe in prose would otherwise open a
        // string.
        char quote = 0;
        for (std::size_t i = inner; i + 1 < source.size(); ++i) {
            char c = source[i];
            if (opener != '#') {
                if (quote) {
                    // Skips the escaped character, so that \" does not end the string.
                    if (c == '\\') ++i;
                    else if (c == quote) quote = 0;
                    continue;
                }
                if (c == '\'' || c == '"') {
                    quote = c;
                    continue;
                }
            }
            if (source.compare(i, 2, closer) == 0) {
                end = i;
                break;
            }
        }
        if (end == std::string::npos) templateFail("a tag is never closed", tagLine);
        // The test end > inner keeps the single dash of "{%-%}", already taken as the left marker,
        // from counting as a right one too.
        bool rightStrip = end > inner && source[end - 1] == '-';
        std::string content = source.substr(inner, (rightStrip ? end - 1 : end) - inner);
        if (opener == '{') segments.push_back({Segment::Kind::expression, content, tagLine});
        else if (opener == '%') segments.push_back({Segment::Kind::statement, content, tagLine});
        std::size_t next = end + 2;
        // Must run before `position` moves, because lineAt counts from the old position.
        line = lineAt(next);
        position = next;
        lineStarting = false;
        if (rightStrip) {
            // The next pass strips the line break along with the other whitespace, so none is
            // taken here.
            stripNextText = true;
        } else if (opener != '{') {
            // Takes one line break directly after a block or comment tag, so that a tag on its own
            // line leaves no empty line. `line` is raised by hand, as lineAt will not see the
            // break again. Output tags keep theirs.
            if (position < source.size() && source[position] == '\n') {
                ++position;
                ++line;
                lineStarting = true;
            } else if (source.compare(position, 2, "\r\n") == 0) {
                position += 2;
                ++line;
                lineStarting = true;
            }
        }
        if (position >= source.size()) break;
    }
    return segments;
}

// ---------------------------------------------------------------------------------------------
// Expressions

struct Token {
    // Keywords such as "if" and "not" are plain names; the parser tells them apart by their text.
    // The `end` kind closes every token list.
    enum class Kind { name, string, integer, floating, op, end } kind;
    std::string text;
    std::int64_t integer = 0;
    double floating = 0;
};

// Splits a tag's content into tokens, with strings already unescaped and numbers converted. The
// list is never empty, since even blank content yields the end token.
std::vector<Token> lex(const std::string& text, int line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
            tokens.push_back({Token::Kind::name, text.substr(i, j - i)});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            // A point belongs to a number only when a digit follows it: "1.5" is one token, while
            // "1.x" gives an integer, the operator '.' and a name.
            if (j + 1 < text.size() && text[j] == '.' && std::isdigit(static_cast<unsigned char>(text[j + 1]))) {
                ++j;
                while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
                Token t{Token::Kind::floating, text.substr(i, j - i)};
                t.floating = std::stod(t.text);
                tokens.push_back(t);
            } else {
                Token t{Token::Kind::integer, text.substr(i, j - i)};
                t.integer = std::stoll(t.text);
                tokens.push_back(t);
            }
            i = j;
            continue;
        }
        if (c == '\'' || c == '"') {
            std::string value;
            std::size_t j = i + 1;
            for (; j < text.size() && text[j] != c; ++j) {
                if (text[j] == '\\' && j + 1 < text.size()) {
                    char e = text[++j];
                    switch (e) {
                    case 'n': value.push_back('\n'); break;
                    case 't': value.push_back('\t'); break;
                    case 'r': value.push_back('\r'); break;
                    case '\\': value.push_back('\\'); break;
                    case '\'': value.push_back('\''); break;
                    case '"': value.push_back('"'); break;
                    // An unknown escape keeps its backslash, so "\d" stays two characters.
                    default: value.push_back('\\'); value.push_back(e);
                    }
                } else {
                    value.push_back(text[j]);
                }
            }
            if (j >= text.size()) templateFail("a string is never closed", line);
            tokens.push_back({Token::Kind::string, value});
            i = j + 1;
            continue;
        }
        // Tried in order, so the two-character operators have to come first; otherwise "<=" would
        // be read as '<' and '='.
        static const char* operators[] = {"==", "!=", "<=", ">=", "//", "**", "(", ")", "[", "]", "{", "}", ".", ",",
                                          ":",  "|",  "~",  "+",  "-",  "*",  "/", "%", "<", ">", "=", "!"};
        bool matched = false;
        for (const char* op : operators) {
            std::size_t length = std::char_traits<char>::length(op);
            if (text.compare(i, length, op) == 0) {
                tokens.push_back({Token::Kind::op, op});
                i += length;
                matched = true;
                break;
            }
        }
        if (!matched) templateFail(std::string("unexpected character '") + c + "'", line);
    }
    // Lets the parser look ahead without testing bounds: peek and next stop at this last token.
    tokens.push_back({Token::Kind::end, ""});
    return tokens;
}


// Recursive descent with one method per level of binding, from the loosest to the tightest:
// conditional, or, and, not, comparison, '~', addition, multiplication, sign, postfix, primary.
// Each level parses its operands with the next one and builds its node around them. All share the
// cursor index_, and a caller that expects the whole tag to be used must check atEnd afterwards.
class ExpressionParser {
public:
    ExpressionParser(std::vector<Token> tokens, int line) : tokens_(std::move(tokens)), line_(line) {}

    ExprPtr parseExpression() { return parseConditional(); }
    // The filters of a filter block, "name(arguments) | name…", applied to `target`.
    ExprPtr parseFilterChain(ExprPtr target) {
        // The first filter has no '|' in front of it. "upper | trim" wraps the target in upper and
        // that result in trim.
        target = parseFilter(target);
        while (isOp("|")) {
            ++index_;
            target = parseFilter(target);
        }
        return target;
    }
    // A for loop's iterable, which stops before a trailing "if" filter.
    ExprPtr parseExpressionNoConditional() { return parseOr(); }
    const Token& peek(std::size_t ahead = 0) const { return tokens_[std::min(index_ + ahead, tokens_.size() - 1)]; }
    bool atEnd() const { return peek().kind == Token::Kind::end; }
    // Compares kind and text, so the string 'if' is not mistaken for the keyword.
    bool isName(const char* name, std::size_t ahead = 0) const {
        return peek(ahead).kind == Token::Kind::name && peek(ahead).text == name;
    }
    bool isOp(const char* op, std::size_t ahead = 0) const {
        return peek(ahead).kind == Token::Kind::op && peek(ahead).text == op;
    }
    // Moves the cursor even when it stands on the end token. That lets parsePrimary undo its read
    // with one decrement in every case.
    Token next() { return tokens_[std::min(index_++, tokens_.size() - 1)]; }
    void expectOp(const char* op) {
        if (!isOp(op)) fail(std::string("expected '") + op + "'");
        ++index_;
    }
    std::string expectName() {
        if (peek().kind != Token::Kind::name) fail("expected a name");
        return next().text;
    }
    // Names the token under the cursor, so it has to be called while the offending token is still
    // unconsumed.
    [[noreturn]] void fail(const std::string& what) const {
        templateFail(what + (atEnd() ? " at the end of the tag" : " near '" + peek().text + "'"), line_);
    }

private:
    static ExprPtr make(Expr::Kind kind) {
        auto e = std::make_shared<Expr>();
        e->kind = kind;
        return e;
    }
    // The operator's text is kept in `name`, with the left operand as the first child and the
    // right one as the second.
    ExprPtr binary(const std::string& op, ExprPtr left, ExprPtr right) {
        auto e = make(Expr::Kind::binary);
        e->name = op;
        e->children = {std::move(left), std::move(right)};
        return e;
    }

    // One filter after its "|": its name and any arguments.
    ExprPtr parseFilter(ExprPtr target) {
        auto e = make(Expr::Kind::filter);
        e->name = expectName();
        // The filtered value is the first child, set before the arguments are parsed, because
        // parseArguments appends the positional ones after it.
        e->children = {std::move(target)};
        if (isOp("(")) parseArguments(*e);
        return e;
    }

    // "a if c else b" is stored as condition, value, alternative; without "else" the alternative
    // is null. The alternative is parsed by this method again, so "a if x else b if y else c"
    // groups as a if x else (b if y else c).
    ExprPtr parseConditional() {
        ExprPtr value = parseOr();
        if (isName("if")) {
            ++index_;
            ExprPtr condition = parseOr();
            ExprPtr otherwise;
            if (isName("else")) {
                ++index_;
                otherwise = parseConditional();
            }
            auto e = make(Expr::Kind::conditional);
            e->children = {condition, value, otherwise};
            return e;
        }
        return value;
    }
    // Looping instead of recursing groups from the left: "a or b or c" becomes (a or b) or c. The
    // other binary levels work in the same way.
    ExprPtr parseOr() {
        ExprPtr left = parseAnd();
        while (isName("or")) {
            ++index_;
            left = binary("or", left, parseAnd());
        }
        return left;
    }
    ExprPtr parseAnd() {
        ExprPtr left = parseNot();
        while (isName("and")) {
            ++index_;
            left = binary("and", left, parseNot());
        }
        return left;
    }
    // Stands above comparison, so "not a == b" negates the result of a == b.
    ExprPtr parseNot() {
        if (isName("not")) {
            ++index_;
            auto e = make(Expr::Kind::unary);
            e->name = "not";
            e->children = {parseNot()};
            return e;
        }
        return parseCompare();
    }
    ExprPtr parseCompare() {
        ExprPtr left = parseConcat();
        for (;;) {
            if (peek().kind == Token::Kind::op &&
                (isOp("==") || isOp("!=") || isOp("<") || isOp(">") || isOp("<=") || isOp(">="))) {
                std::string op = next().text;
                left = binary(op, left, parseConcat());
            } else if (isName("in")) {
                ++index_;
                left = binary("in", left, parseConcat());
            } else if (isName("not") && isName("in", 1)) {
                // Consumes both words of "not in". The test above looks one token further ahead,
                // so a "not" that is followed by something else stays unread.
                index_ += 2;
                left = binary("not in", left, parseConcat());
            } else {
                return left;
            }
        }
    }
    // Binds more loosely than '+': "a ~ b + c" joins a with the sum of b and c.
    ExprPtr parseConcat() {
        ExprPtr left = parseAdd();
        while (isOp("~")) {
            ++index_;
            left = binary("~", left, parseAdd());
        }
        return left;
    }
    ExprPtr parseAdd() {
        ExprPtr left = parseMultiply();
        while (isOp("+") || isOp("-")) {
            // The operator is copied out before the right operand is parsed, since that moves the
            // cursor on.
            std::string op = next().text;
            left = binary(op, left, parseMultiply());
        }
        return left;
    }
    ExprPtr parseMultiply() {
        ExprPtr left = parseUnary();
        while (isOp("*") || isOp("/") || isOp("//") || isOp("%")) {
            std::string op = next().text;
            left = binary(op, left, parseUnary());
        }
        return left;
    }
    // The sign applies to the operand with its attributes and indexes, so "-x.y" is -(x.y).
    // Recursion accepts repeated signs.
    ExprPtr parseUnary() {
        if (isOp("-") || isOp("+")) {
            std::string op = next().text;
            auto e = make(Expr::Kind::unary);
            e->name = op;
            e->children = {parseUnary()};
            return e;
        }
        return parsePostfix(parsePrimary());
    }
    // Appends positional arguments to the node's children, after the target the caller has stored
    // there, and puts keyword arguments in `named`. A trailing comma is accepted, because the loop
    // tests for ')' again after each comma.
    void parseArguments(Expr& call) {
        expectOp("(");
        while (!isOp(")")) {
            // Only a name directly before '=' is a keyword argument. "==" is a token of its own,
            // so f(a == b) passes the comparison by position.
            if (peek().kind == Token::Kind::name && isOp("=", 1)) {
                std::string key = next().text;
                ++index_;
                call.named.emplace_back(key, parseExpression());
            } else {
                call.children.push_back(parseExpression());
            }
            if (!isOp(",")) break;
            ++index_;
        }
        expectOp(")");
    }
    // Wraps the target once for each suffix, with the leftmost innermost: "a.b[0]" is the index 0
    // of the attribute b of a.
    ExprPtr parsePostfix(ExprPtr target) {
        for (;;) {
            if (isOp(".")) {
                ++index_;
                auto e = make(Expr::Kind::attribute);
                e->name = expectName();
                e->children = {target};
                target = e;
            } else if (isOp("[")) {
                ++index_;
                // Parts that are left out stay null. "x[1:]" sets only the first, and "x[::-1]"
                // only the third.
                ExprPtr first, second, third;
                bool isSlice = false;
                if (!isOp(":")) first = parseExpression();
                if (isOp(":")) {
                    isSlice = true;
                    ++index_;
                    if (!isOp(":") && !isOp("]")) second = parseExpression();
                    if (isOp(":")) {
                        ++index_;
                        if (!isOp("]")) third = parseExpression();
                    }
                }
                expectOp("]");
                auto e = make(isSlice ? Expr::Kind::slice : Expr::Kind::index);
                // Index and slice nodes both have four children: the target and three places, of
                // which a plain index fills just the first.
                e->children = {target, first, second, third};
                target = e;
            } else if (isOp("(")) {
                auto e = make(Expr::Kind::call);
                e->children = {target};
                parseArguments(*e);
                target = e;
            } else if (isOp("|")) {
                ++index_;
                target = parseFilter(target);
            } else if (isName("is")) {
                ++index_;
                auto e = make(Expr::Kind::test);
                if (isName("not")) {
                    ++index_;
                    // "is not" sets a flag on the test node and does not wrap it in a "not"
                    // expression.
                    e->negated = true;
                }
                e->name = expectName();
                e->children = {target};
                // A test may take one argument without parentheses. The listed keywords are
                // excluded, because in "x is defined and y" the word "and" would otherwise be read
                // as an argument of "defined".
                if (isOp("(")) {
                    parseArguments(*e);
                } else if (!atEnd() && (peek().kind == Token::Kind::string || peek().kind == Token::Kind::integer ||
                                        (peek().kind == Token::Kind::name && !isName("and") && !isName("or") &&
                                         !isName("else") && !isName("if") && !isName("is") && !isName("in") &&
                                         !isName("not")))) {
                    // Takes a single primary, so in "n is divisibleby 3 and ok" the argument is 3
                    // and the rest goes back to the outer levels.
                    e->children.push_back(parsePrimary());  // "is equalto 3", "is sameas none"
                }
                target = e;
            } else {
                return target;
            }
        }
    }
    ExprPtr parsePrimary() {
        // Read before it is known to start a value; the failure path at the end steps back over
        // it.
        const Token token = next();
        auto literal = [&](Value v) {
            auto e = make(Expr::Kind::literal);
            e->value = std::move(v);
            return e;
        };
        switch (token.kind) {
        case Token::Kind::string: {
            std::string text = token.text;
            while (peek().kind == Token::Kind::string) text += next().text;  // adjacent strings join
            return literal(Value::of(text));
        }
        case Token::Kind::integer:
            return literal(Value::of(token.integer));
        case Token::Kind::floating:
            return literal(Value::of(token.floating));
        case Token::Kind::name: {
            // Both spellings are constants here, so these words never become variable lookups.
            if (token.text == "true" || token.text == "True") return literal(Value::of(true));
            if (token.text == "false" || token.text == "False") return literal(Value::of(false));
            if (token.text == "none" || token.text == "None") return literal(Value::none());
            auto e = make(Expr::Kind::name);
            e->name = token.text;
            return e;
        }
        case Token::Kind::op:
            if (token.text == "(") {
                ExprPtr inner = parseExpression();
                // The comma makes the list, not the parentheses: "(a)" is just a, while "(a,)" is
                // a list of one.
                if (isOp(",")) {  // a tuple: treated as a list
                    auto list = make(Expr::Kind::listLiteral);
                    list->children.push_back(inner);
                    while (isOp(",")) {
                        ++index_;
                        if (isOp(")")) break;
                        list->children.push_back(parseExpression());
                    }
                    inner = list;
                }
                expectOp(")");
                return inner;
            }
            if (token.text == "[") {
                auto e = make(Expr::Kind::listLiteral);
                while (!isOp("]")) {
                    e->children.push_back(parseExpression());
                    if (!isOp(",")) break;
                    ++index_;
                }
                expectOp("]");
                return e;
            }
            if (token.text == "{") {
                // Keys and values alternate among the children: {"a": 1, "b": 2} gives four, "a",
                // 1, "b", 2. A key is an expression as well, so an unquoted name is a variable.
                auto e = make(Expr::Kind::dictLiteral);
                while (!isOp("}")) {
                    e->children.push_back(parseExpression());
                    expectOp(":");
                    e->children.push_back(parseExpression());
                    if (!isOp(",")) break;
                    ++index_;
                }
                expectOp("}");
                return e;
            }
            break;
        default:
            break;
        }
        // Steps back so that the message names the token that could not start a value.
        --index_;
        fail("expected a value");
    }

    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    int line_;
};

// ---------------------------------------------------------------------------------------------
// Statements


class StatementParser {
public:
    // Takes over the segments and does not change the list afterwards, so references into it stay
    // valid while nested bodies are parsed.
    explicit StatementParser(std::vector<Segment> segments) : segments_(std::move(segments)) {}

    // Without closing words the body runs to the last segment. A stray "endif" or "else" at this
    // level reaches parseStatement and is refused as an unknown statement.
    Body parseAll() {
        Body body = parseBody({});
        if (index_ < segments_.size()) templateFail("unexpected '" + firstWord(segments_[index_]) + "'", segments_[index_].line);
        return body;
    }

private:
    // Gives an empty string for a blank tag or one that starts with another kind of character.
    static std::string firstWord(const Segment& segment) {
        std::size_t begin = segment.content.find_first_not_of(" \t\r\n");
        if (begin == std::string::npos) return {};
        std::size_t end = begin;
        while (end < segment.content.size() &&
               (std::isalnum(static_cast<unsigned char>(segment.content[end])) || segment.content[end] == '_'))
            ++end;
        return segment.content.substr(begin, end - begin);
    }

    // Parses until a statement whose first word is in `terminators` (left unconsumed).
    Body parseBody(const std::vector<std::string>& terminators) {
        Body body;
        while (index_ < segments_.size()) {
            const Segment& segment = segments_[index_];
            if (segment.kind == Segment::Kind::text) {
                auto node = std::make_shared<Node>();
                node->kind = Node::Kind::text;
                node->text = segment.content;
                body.push_back(node);
                ++index_;
                continue;
            }
            if (segment.kind == Segment::Kind::expression) {
                ExpressionParser parser(lex(segment.content, segment.line), segment.line);
                auto node = std::make_shared<Node>();
                node->kind = Node::Kind::output;
                node->line = segment.line;
                node->expression = parser.parseExpression();
                // The expression parser stops at the first token it cannot use, so leftovers as in
                // "{{ a b }}" have to be caught here.
                if (!parser.atEnd()) parser.fail("unexpected text after the expression");
                body.push_back(node);
                ++index_;
                continue;
            }
            std::string word = firstWord(segment);
            // Checked before the word is treated as a statement. The closing tag stays at index_,
            // where the caller reads which word it was and steps over it. Inner blocks take their
            // own closing tags first, so nested ones do not end this body.
            if (std::find(terminators.begin(), terminators.end(), word) != terminators.end()) return body;
            body.push_back(parseStatement(word, segment));
        }
        // Running out of segments is an error for a nested body, so a caller that gets a body back
        // can rely on index_ being at a closing tag. The callers list the end tag last, which
        // makes the message name "endif" and not "elif".
        if (!terminators.empty())
            templateFail("missing '{% " + terminators.back() + " %}'", segments_.empty() ? 0 : segments_.back().line);
        return body;
    }

    // Builds the node for one statement, together with its bodies if it opens a block. On return
    // index_ is past the whole construct, including its closing tag.
    NodePtr parseStatement(const std::string& word, const Segment& segment) {
        ExpressionParser parser(lex(segment.content, segment.line), segment.line);
        parser.next();  // the keyword
        auto node = std::make_shared<Node>();
        node->line = segment.line;
        // Steps over the opening tag before a body is read; parseBody would otherwise meet the
        // same tag again and recurse without end.
        ++index_;
        if (word == "if") {
            node->kind = Node::Kind::ifChain;
            ExprPtr condition = parser.parseExpression();
            if (!parser.atEnd()) parser.fail("unexpected text after the condition");
            // Each pass reads the body that belongs to `condition`. An "elif" supplies the
            // condition for the next pass, and "endif" or "else" ends the loop.
            for (;;) {
                Body branch = parseBody({"elif", "else", "endif"});
                node->branches.emplace_back(condition, std::move(branch));
                if (index_ >= segments_.size()) templateFail("missing '{% endif %}'", segment.line);
                const Segment& closing = segments_[index_];
                std::string closingWord = firstWord(closing);
                ++index_;
                if (closingWord == "endif") break;
                if (closingWord == "else") {
                    condition = nullptr;
                    Body last = parseBody({"endif"});
                    // A null condition marks the "else" branch. After it only "endif" closes the
                    // chain, so a second "else" is refused as an unknown statement.
                    node->branches.emplace_back(nullptr, std::move(last));
                    ++index_;
                    break;
                }
                // An "elif" tag has its own tokens and its own line, so errors in its condition
                // point to it and not to the opening "if".
                ExpressionParser elifParser(lex(closing.content, closing.line), closing.line);
                elifParser.next();
                condition = elifParser.parseExpression();
            }
            return node;
        }
        if (word == "for") {
            node->kind = Node::Kind::forLoop;
            node->targets.push_back(parser.expectName());
            while (parser.isOp(",")) {
                parser.next();
                node->targets.push_back(parser.expectName());
            }
            if (!parser.isName("in")) parser.fail("expected 'in'");
            parser.next();
            // With the full expression rule, "for m in messages if m.content" would take the "if"
            // as a conditional value. Stopping below that level leaves it for the loop's filter.
            node->expression = parser.parseExpressionNoConditional();
            if (parser.isName("if")) {
                parser.next();
                node->filter = parser.parseExpression();
            }
            if (parser.isName("recursive")) parser.fail("recursive loops are not supported");
            node->body = parseBody({"else", "endfor"});
            // parseBody has stopped at either "else" or "endfor". The "else" body is kept apart in
            // `otherwise`, and "endfor" is stepped over in both cases.
            if (index_ < segments_.size() && firstWord(segments_[index_]) == "else") {
                ++index_;
                node->otherwise = parseBody({"endfor"});
            }
            ++index_;
            return node;
        }
        if (word == "set") {
            std::string target = parser.expectName();
            if (parser.isOp(".")) {
                parser.next();
                // A dotted target is stored as one string, such as "ns.count".
                target += "." + parser.expectName();
            }
            node->targets.push_back(target);
            // With '=' the value is an expression in the tag itself. Without it, the body up to
            // "endset" supplies the value.
            if (parser.isOp("=")) {
                parser.next();
                node->kind = Node::Kind::set;
                node->expression = parser.parseExpression();
                if (!parser.atEnd()) parser.fail("unexpected text after the value");
            } else {
                node->kind = Node::Kind::setBlock;
                node->body = parseBody({"endset"});
                ++index_;
            }
            return node;
        }
        if (word == "macro") {
            node->kind = Node::Kind::macro;
            node->text = parser.expectName();
            parser.expectOp("(");
            while (!parser.isOp(")")) {
                std::string name = parser.expectName();
                // Stays null for a parameter without a default, which tells it apart from one
                // whose default is none.
                ExprPtr fallback;
                if (parser.isOp("=")) {
                    parser.next();
                    fallback = parser.parseExpression();
                }
                node->parameters.emplace_back(name, fallback);
                if (!parser.isOp(",")) break;
                parser.next();
            }
            parser.expectOp(")");
            node->body = parseBody({"endmacro"});
            ++index_;
            return node;
        }
        if (word == "filter") {
            // The block's rendered text is the value the filters apply to.
            node->kind = Node::Kind::filterBlock;
            // Stands in for the rendered body as the innermost operand of the filters. "{% filter
            // upper|trim %}" becomes trim applied to upper applied to this name.
            auto block = std::make_shared<Expr>();
            block->kind = Expr::Kind::name;
            block->name = filterBlockText;
            node->expression = parser.parseFilterChain(block);
            if (!parser.atEnd()) parser.fail("unexpected text after the filters");
            node->body = parseBody({"endfilter"});
            ++index_;
            return node;
        }
        if (word == "break" || word == "continue") {
            node->kind = word == "break" ? Node::Kind::breakLoop : Node::Kind::continueLoop;
            return node;
        }
        // Both tags become empty text nodes. What lies between them is not gathered into a body
        // but stays in the surrounding one.
        if (word == "generation" || word == "endgeneration") {  // training markers: no output of their own
            node->kind = Node::Kind::text;
            return node;
        }
        templateFail("unknown statement '" + word + "'", segment.line);
    }

    std::vector<Segment> segments_;
    std::size_t index_ = 0;
};

}  // namespace

// The whole source is split before any statement is parsed, so a tag that is never closed is
// reported ahead of a syntax error that comes earlier in the template.
Body parseTemplate(const std::string& source) { return StatementParser(splitSource(source)).parseAll(); }

}  // namespace tanvo::runtime::jinja
