/*
 * Turns a syntax tree into text by recursion: each node wraps its own head word around the text of
 * its children. Program and block printing go through print(Stmt), which hands conditions and
 * values to print(Expr), while function and class bodies come back through print_block. The
 * helpers differ in who supplies the spaces, and callers rely on that when they join the pieces.
 * Expected strings in tests depend on this exact spacing.
 */
#pragma once
// Compact one-line text of syntax trees, so parser tests can state the
// expected shape of a whole program in a string.
//
//   expressions   1  2.5  'text'  TRUE  NULL  THIS  name  [a b]  {k:v}
//                 (- a b) (neg x) (not x) (call f a) (. a name) (idx a i)
//                 (new C a) (STRING a) (invoke a) (instantiate a) (exist x)
//   statements    (take Mod "file.x") (var TYPE name [init]) (set target value)
//                 (if c [..] elif c [..] else [..]) (loop c [..]) (grab v items [..])
//                 (give a b) exit skip (display a b) (wait x) (newinst Inst Class a)
//                 (fn Name (TYPE param ...) -> (TYPE ...) [..])
//                 (class Name ride P (field vis TYPE name [init]) (fn ...))
//   a program     its statements separated by " | "

#include <string>

#include <fmt/format.h>

#include "zuv_x/ast.hpp"
#include "zuv_x/program.hpp"

namespace zuv_x::test {

// Declared ahead because print_list and print_block call these overloads before their bodies
// appear.
inline std::string print(const Expr& e);
inline std::string print(const Stmt& s);

// Puts a space before each item instead of between items, so the result can be appended straight
// after a head word. Items a and b give " a b", making "(call f a b)"; an empty list adds nothing,
// making "(call f)".
inline std::string print_list(const ExprList& list) {
    std::string out;
    for (const auto& e : list) out += " " + print(*e);
    return out;
}

// Spaces go only between statements, so an empty block is "[]". The pointer is dereferenced
// without a check, so callers must pass a block that exists.
inline std::string print_block(const BlockPtr& block) {
    std::string out = "[";
    for (std::size_t i = 0; i < block->statements.size(); ++i) {
        if (i) out += " ";
        out += print(*block->statements[i]);
    }
    return out + "]";
}

inline std::string print_number(double d) {
    std::string t = fmt::format("{}", d);
    // A whole double such as 2.0 formats as "2", which would look like an integer literal, so ".0"
    // is added. Finding "e" leaves "1e+300" alone, and "n" does the same for "inf" and "nan".
    if (t.find_first_of(".en") == std::string::npos) t += ".0";
    return t;
}

inline std::string print(const Expr& e) {
    // Indexed by the numeric value of BinaryOp, so the order here must match the enum's order; a
    // new operator needs its entry at the same position.
    static constexpr const char* ops[] = {
        "+", "-", "*", "/", "%", "==", "!=", "<", ">", "<=", ">=", "and", "or"};
    switch (e.kind) {
        case ExprKind::IntLit:
            return fmt::format("{}", e.as<IntLit>().value);
        case ExprKind::FloatLit:
            return print_number(e.as<FloatLit>().value);
        case ExprKind::TextLit:
            // The text goes in unescaped, so a quote or line break inside the literal appears as
            // it is in the result.
            return fmt::format("'{}'", e.as<TextLit>().value.view());
        case ExprKind::BoolLit:
            return e.as<BoolLit>().value ? "TRUE" : "FALSE";
        case ExprKind::NullLit:
            return "NULL";
        case ExprKind::This:
            return "THIS";
        case ExprKind::NameRef:
            return std::string(e.as<NameRef>().name.text());
        case ExprKind::ListLit: {
            std::string items = print_list(e.as<ListLit>().items);
            // print_list starts with a space, which substr(1) drops: " a b" becomes "[a b]". The
            // empty case is tested first because substr(1) on an empty string throws.
            return "[" + (items.empty() ? items : items.substr(1)) + "]";
        }
        case ExprKind::ObjectLit: {
            std::string out = "{";
            const auto& entries = e.as<ObjectLit>().entries;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (i) out += " ";
                out += fmt::format("{}:{}", entries[i].key.text(), print(*entries[i].value));
            }
            return out + "}";
        }
        case ExprKind::Unary: {
            const auto& u = e.as<UnaryExpr>();
            // Any operator other than Neg prints as "not", so a third unary operator would need
            // its own case here.
            return fmt::format("({} {})", u.op == UnaryOp::Neg ? "neg" : "not", print(*u.operand));
        }
        case ExprKind::Binary: {
            const auto& b = e.as<BinaryExpr>();
            return fmt::format("({} {} {})", ops[static_cast<int>(b.op)], print(*b.left),
                               print(*b.right));
        }
        case ExprKind::Call: {
            const auto& c = e.as<CallExpr>();
            return fmt::format("(call {}{})", print(*c.callee), print_list(c.args));
        }
        case ExprKind::Member: {
            const auto& m = e.as<MemberExpr>();
            return fmt::format("(. {} {})", print(*m.object), m.name.text());
        }
        case ExprKind::Index: {
            const auto& i = e.as<IndexExpr>();
            return fmt::format("(idx {} {})", print(*i.object), print(*i.index));
        }
        case ExprKind::NewExpr: {
            const auto& n = e.as<NewExpr>();
            return fmt::format("(new {}{})", n.class_name.text(), print_list(n.args));
        }
        case ExprKind::TypeCall: {
            const auto& t = e.as<TypeCall>();
            return fmt::format("({}{})", t.type.to_text(), print_list(t.args));
        }
        case ExprKind::Spawn: {
            const auto& s = e.as<SpawnExpr>();
            return fmt::format("({}{})", s.invoke ? "invoke" : "instantiate", print_list(s.args));
        }
        case ExprKind::Exist:
            return fmt::format("(exist {})", print(*e.as<ExistExpr>().operand));
    }
    // Reached only by a kind that has no case above. Leaving out a default lets compilers that
    // check enum switches warn when a new kind is not handled.
    return "?";
}

inline std::string print_function(const FunctionDecl& f) {
    std::string out = fmt::format("(fn {} (", f.name.text());
    for (std::size_t i = 0; i < f.params.size(); ++i) {
        if (i) out += " ";
        out += fmt::format("{} {}", f.params[i].type.to_text(), f.params[i].name.text());
    }
    out += ")";
    // A function without results gets no arrow at all, rather than an empty "-> ()".
    if (!f.results.empty()) {
        out += " -> (";
        for (std::size_t i = 0; i < f.results.size(); ++i) {
            if (i) out += " ";
            out += f.results[i].to_text();
        }
        out += ")";
    }
    return out + " " + print_block(f.body) + ")";
}

inline std::string print(const Stmt& s) {
    switch (s.kind) {
        case StmtKind::Import: {
            std::string out = "(take";
            for (const auto& item : s.as<ImportStmt>().items) {
                // Quotes set a file import apart from a module import that has the same text.
                out += item.kind == ImportItem::File ? fmt::format(" \"{}\"", item.name.text())
                                                     : fmt::format(" {}", item.name.text());
            }
            return out + ")";
        }
        case StmtKind::Class: {
            const ClassDecl& c = *s.as<ClassStmt>().decl;
            std::string out = fmt::format("(class {}", c.name.text());
            if (c.parent) out += fmt::format(" ride {}", c.parent->text());
            for (const auto& f : c.fields) {
                // Indexed by the numeric value of the field's visibility, so value 0 prints "-";
                // the order must follow the enum.
                static constexpr const char* vis[] = {"-", "PUBLIC", "EDIT"};
                // The initializer brings its own leading space and is dereferenced only when
                // present, so a field without one ends right after its name.
                out += fmt::format(" (field {} {} {}{})", vis[static_cast<int>(f.visibility)],
                                   f.type.to_text(), f.name.text(),
                                   f.init ? " " + print(*f.init) : "");
            }
            // Methods come after the fields whatever their order in the source, because the
            // declaration holds the two in separate lists.
            for (const auto& m : c.methods) out += " " + print_function(*m);
            return out + ")";
        }
        case StmtKind::Function:
            return print_function(*s.as<FunctionStmt>().decl);
        case StmtKind::VarDecl: {
            const auto& v = s.as<VarDecl>();
            return fmt::format("(var {} {}{})", v.type.to_text(), v.name.text(),
                               v.init ? " " + print(*v.init) : "");
        }
        case StmtKind::Assign: {
            const auto& a = s.as<AssignStmt>();
            return fmt::format("(set {} {})", print(*a.target), print(*a.value));
        }
        case StmtKind::If: {
            const auto& i = s.as<IfStmt>();
            std::string out = "(if";
            for (std::size_t k = 0; k < i.branches.size(); ++k) {
                // The first branch adds nothing before its space and later ones add " elif", so
                // two branches build "(if" + " c [..]" + " elif d [..]".
                out += fmt::format("{} {} {}", k ? " elif" : "", print(*i.branches[k].condition),
                                   print_block(i.branches[k].body));
            }
            // The null test protects print_block, and it also keeps a missing else apart from an
            // empty one, which prints " else []".
            if (i.else_body) out += " else " + print_block(i.else_body);
            return out + ")";
        }
        case StmtKind::Loop: {
            const auto& l = s.as<LoopStmt>();
            return fmt::format("(loop {} {})", print(*l.condition), print_block(l.body));
        }
        case StmtKind::Grab: {
            const auto& g = s.as<GrabStmt>();
            return fmt::format("(grab {} {} {})", g.variable.text(), print(*g.items),
                               print_block(g.body));
        }
        case StmtKind::Give:
            // With no values, print_list returns an empty string and this gives "(give)".
            return "(give" + print_list(s.as<GiveStmt>().values) + ")";
        case StmtKind::Exit:
            return "exit";
        case StmtKind::Skip:
            return "skip";
        case StmtKind::Display:
            return "(display" + print_list(s.as<DisplayStmt>().args) + ")";
        case StmtKind::Wait:
            return "(wait " + print(*s.as<WaitStmt>().value) + ")";
        case StmtKind::NewInstance: {
            const auto& n = s.as<NewInstance>();
            return fmt::format("(newinst {} {}{})", n.instance_name.text(), n.class_name.text(),
                               print_list(n.args));
        }
        case StmtKind::Expr:
            // An expression statement has no wrapper of its own, so a call used as a statement
            // reads "(call f a)", just like a call inside an expression.
            return print(*s.as<ExprStmt>().value);
    }
    return "?";
}

// Top-level statements are joined with " | ", while print_block uses a single space, so the top
// level stays easy to tell from nested statements. An empty program gives an empty string.
inline std::string print(const Program& p) {
    std::string out;
    for (std::size_t i = 0; i < p.statements.size(); ++i) {
        if (i) out += " | ";
        out += print(*p.statements[i]);
    }
    return out;
}

}  // namespace zuv_x::test
