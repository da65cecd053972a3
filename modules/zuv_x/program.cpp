/*
 * Answers questions about a parsed file by walking its top-level statements and syntax trees,
 * without running them. It picks the class that stands for the file, follows that class's parents
 * through the same statements, and merges their fields into one listing. Initialisers are matched
 * against a few literal shapes the parser produces; other shapes fall back to the type's default.
 * Each query starts again from `statements` and caches nothing.
 */
#include "zuv_x/program.hpp"

#include <algorithm>
#include <optional>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace zuv_x {
namespace {

// Most ancestors the declared listing follows above the main class; the
// limit also ends a RIDE cycle.
constexpr std::size_t kMaxAncestors = 33;

// The root locale keeps matching independent of the machine's language: Turkish rules would lower
// `I` to a dotless i. Ill-formed UTF-8 is turned into replacement characters, not reported.
std::string lower_case(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

// A literal number, or unary minus applied to one, as a double.
std::optional<double> literal_number(const Expr& e) {
    bool negate = false;
    const Expr* inner = &e;
    // Looks through one minus only: `-3` yields -3.0, but `-(-3)` holds a second UnaryExpr and
    // yields nothing.
    if (const auto* u = e.as_if<UnaryExpr>(); u && u->op == UnaryOp::Neg) {
        negate = true;
        inner = u->operand.get();
    }
    double value;
    if (const auto* i = inner->as_if<IntLit>()) {
        value = static_cast<double>(i->value);
    } else if (const auto* f = inner->as_if<FloatLit>()) {
        value = f->value;
    } else {
        return std::nullopt;
    }
    return negate ? -value : value;
}

// The start value a field's initialiser gives without running code, if any.
std::optional<XValue> constant_start(const XType& type, const Expr& init) {
    // The literal has to fit the declared type, with one widening: a Float field takes the integer
    // literal `3` as 3.0, while an Integer field given `3.5` yields nothing.
    switch (type.code) {
        case XType::String:
            if (const auto* t = init.as_if<TextLit>()) return XValue::string(t->value);
            return std::nullopt;
        case XType::Integer: {
            bool negate = false;
            const Expr* inner = &init;
            if (const auto* u = init.as_if<UnaryExpr>(); u && u->op == UnaryOp::Neg) {
                negate = true;
                inner = u->operand.get();
            }
            const auto* i = inner->as_if<IntLit>();
            if (!i) return std::nullopt;
            // Negation wraps like the language's own integer arithmetic.
            auto bits = static_cast<std::uint64_t>(i->value);
            // Unsigned subtraction is defined on overflow, where negating a signed value might not
            // be: 5 becomes 2^64 - 5, which converts to -5.
            return XValue::integer(static_cast<std::int64_t>(negate ? 0 - bits : bits));
        }
        case XType::Float:
            if (auto n = literal_number(init)) return XValue::number(*n);
            return std::nullopt;
        case XType::Bool:
            if (const auto* b = init.as_if<BoolLit>()) return XValue::boolean(b->value);
            return std::nullopt;
        case XType::Vector: {
            const auto* call = init.as_if<TypeCall>();
            // The call needs exactly three literal numbers, such as 1, -2 and 0.5. One computed
            // component makes the whole vector non-constant.
            if (!call || call->type.code != XType::Vector || call->args.size() != 3)
                return std::nullopt;
            double c[3];
            for (std::size_t k = 0; k < 3; ++k) {
                auto n = literal_number(*call->args[k]);
                if (!n) return std::nullopt;
                c[k] = *n;
            }
            return XValue::vector(c[0], c[1], c[2]);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::vector<ClassPtr> Program::classes() const {
    std::vector<ClassPtr> out;
    for (const auto& stmt : statements) {
        if (const auto* c = stmt->as_if<ClassStmt>()) out.push_back(c->decl);
    }
    return out;
}

std::vector<FunctionPtr> Program::functions() const {
    std::vector<FunctionPtr> out;
    for (const auto& stmt : statements) {
        if (const auto* f = stmt->as_if<FunctionStmt>()) out.push_back(f->decl);
    }
    return out;
}

ClassPtr Program::main_class(std::string_view preferred_name) const {
    std::vector<ClassPtr> sorted = classes();
    if (sorted.empty()) return nullptr;
    // The stable sort keeps classes of equal name in source order. Byte order also settles names
    // that differ only in case: with `door` and `Door` declared and `DOOR` wanted, `Door` wins,
    // because capitals sort first.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ClassPtr& a, const ClassPtr& b) {
        return a->name.text() < b->name.text();
    });
    std::string wanted = lower_case(preferred_name);
    for (const auto& c : sorted) {
        if (lower_case(c->name.text()) == wanted) return c;
    }
    return sorted.front();
}

std::vector<ScriptFieldEntry> Program::declared_fields(std::string_view preferred_name) const {
    std::vector<ScriptFieldEntry> entries;
    ClassPtr main = main_class(preferred_name);
    if (!main) return entries;

    std::vector<ClassPtr> all = classes();
    std::vector<const ClassDecl*> chain{main.get()};
    // The chain already holds the main class, so `<=` lets it grow to 34 entries, that class and
    // 33 ancestors. The raw pointers stay valid because `main` and `all` hold the declarations
    // until the return.
    while (chain.size() <= kMaxAncestors && chain.back()->parent) {
        Symbol parent = *chain.back()->parent;
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const ClassPtr& c) { return c->name == parent; });
        if (it == all.end()) break;
        chain.push_back(it->get());
    }

    std::vector<Visibility> visibility;
    // Going from the root down lets a lower declaration overwrite an inherited one in place. If a
    // base declares hp and speed and its child hp and jump, the list is hp, speed, jump, with hp
    // as the child declares it.
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        for (const FieldDecl& field : (*c)->fields) {
            std::optional<XValue> start;
            if (field.init) start = constant_start(field.type, *field.init);
            XValue value = start ? std::move(*start) : field.type.default_value();
            auto it = std::find_if(entries.begin(), entries.end(), [&](const ScriptFieldEntry& e) {
                return e.name == field.name.text();
            });
            if (it != entries.end()) {
                it->type = field.type;
                it->value = std::move(value);
                it->visibility = field.visibility;
            } else {
                entries.push_back({std::string(field.name.text()), field.type, std::move(value),
                                   field.visibility, names});
            }
        }
    }
    // Hidden fields are removed only after the walk, because a declaration without visibility must
    // first overwrite the inherited entry. If a class further down shows the field again, it
    // returns at its old place.
    std::erase_if(entries,
                  [](const ScriptFieldEntry& e) { return e.visibility == Visibility::None; });
    return entries;
}

}  // namespace zuv_x
