/*
 * Turns a script file into a ScriptRecord, warns about functions the engine will not call, and
 * runs single functions of a loaded record. load_script goes from text to parsed program, to
 * top-level code, to the main class's instance and its saved values; a failure to read, parse or
 * run returns a record that is still stopped. run_script_function works on a record its caller
 * holds, gives the run its own HostContext and settles the requests gathered there before it looks
 * at the result. deliver_click borrows the record through RecordLoan, whose destructor hands it to
 * put_back.
 */
#include "zuv_script/loading.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_core/console.hpp"
#include "zuv_script/dispatch.hpp"
#include "zuv_script/host_context.hpp"
#include "zuv_x/parser.hpp"
#include "zuv_x/records.hpp"

namespace zuv_script {

using zuv_core::Console;
using zuv_core::ConsoleLevel;
using zuv_x::Kind;

namespace {

void console_line(World& world, ConsoleLevel level, std::string_view text) {
    // The world must already hold a Console, because the result is dereferenced directly.
    world.resource_mut<Console>()->push(level, "x", text, kLogTarget);
}

// The first declaration of a field in the class chain, from the class up.
const zuv_x::FieldDecl* find_field_decl(const zuv_x::XClass* cls, std::string_view name) {
    // Field names are compared as interned symbols. A name that find does not know was never
    // interned, so no parsed field can carry it and the walk is skipped.
    auto sym = zuv_x::Symbol::find(name);
    if (!sym) return nullptr;
    // Going from derived to base lets a field redeclared in a subclass hide the parent's, along
    // with its type and visibility. A null class skips the loop.
    for (; cls; cls = cls->parent)
        for (const auto& f : cls->decl->fields)
            if (f.name == *sym) return &f;
    return nullptr;
}

// The match is exact: "Update" passes and "update" does not. lifecycle_warnings depends on this to
// tell a real hook from a near miss.
bool is_lifecycle(std::string_view name) {
    for (std::string_view f : kLifecycleFunctions)
        if (f == name) return true;
    return false;
}

// Only ASCII letters change, whatever the locale; other bytes, UTF-8 sequences included, pass
// through. "OnClick" becomes "onclick".
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Names other engines give their lifecycle functions, lower-cased.
constexpr std::pair<std::string_view, std::string_view> kOtherNames[] = {
    {"start", "Init"},
    {"awake", "Init"},
    {"ready", "Init"},
    {"tick", "Update"},
    {"process", "Update"},
    {"physicsupdate", "FixedUpdate"},
    {"destroy", "Final"},
    {"ondestroy", "Final"},
    {"oncollisionenter", "OnCollision"},
    {"oncollisionexit", "OnCollisionEnd"},
    {"ontriggerenter", "OnTrigger"},
    {"ontriggerexit", "OnTriggerEnd"},
};

// The lifecycle function a name that is not one most likely means.
std::optional<std::string_view> meant_lifecycle(std::string_view name) {
    // Exact names must leave first: the case-blind comparison below would match "Update" with
    // itself and suggest a name that is already right.
    if (is_lifecycle(name)) return std::nullopt;
    const std::string low = lower(name);
    // Wrong case is tried before the table of other names. "update" equals the lowered "Update"
    // and stops here, while "Awake" matches no hook and goes on to the table, where "awake" gives
    // "Init".
    for (std::string_view f : kLifecycleFunctions)
        if (lower(f) == low) return f;
    for (const auto& [other, meant] : kOtherNames)
        if (other == low) return meant;
    return std::nullopt;
}

// The names a script hands the engine to call later, as the string
// literals of its timer and coroutine calls: `Time.After(1, "Tick")`,
// `Time.Every(1, "Tick")`, `Time.Start("Tick")`. The engine does call those
// functions.
class TimerTargets {
  public:
    // Views into text literals of the syntax tree, so the program must outlive this object. Order
    // and duplicates do not matter, since named() only looks for one match.
    std::vector<std::string_view> names;

    explicit TimerTargets(const zuv_x::Program& program) {
        // The whole file is walked once, here. A target counts wherever its call stands, even in a
        // branch that may not run.
        for (const zuv_x::StmtPtr& s : program.statements) stmt(*s);
    }

    bool named(std::string_view name) const {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

  private:
    // A null block is skipped, so an IF without an else part can be passed on as it is.
    void block(const zuv_x::BlockPtr& b) {
        if (!b) return;
        for (const zuv_x::StmtPtr& s : b->statements) stmt(*s);
    }
    void exprs(const zuv_x::ExprList& list) {
        for (const zuv_x::ExprPtr& e : list) expr(e.get());
    }

    void stmt(const zuv_x::Stmt& s) {
        using K = zuv_x::StmtKind;
        // Each kind that holds expressions or blocks has to be descended into. If one were passed
        // over, a Time call inside it would go unseen and its target could be reported as never
        // called.
        switch (s.kind) {
            case K::Import:
            case K::Exit:
            case K::Skip:
                return;
            // Field initialisers are searched as well as method bodies, and in each class met, not
            // just the main one.
            case K::Class: {
                const zuv_x::ClassDecl& c = *s.as<zuv_x::ClassStmt>().decl;
                for (const zuv_x::FieldDecl& f : c.fields) expr(f.init.get());
                for (const zuv_x::FunctionPtr& m : c.methods) block(m->body);
                return;
            }
            case K::Function:
                return block(s.as<zuv_x::FunctionStmt>().decl->body);
            case K::VarDecl:
                return expr(s.as<zuv_x::VarDecl>().init.get());
            case K::Assign:
                // The target is walked too, since an indexed target can hold calls of its own.
                expr(s.as<zuv_x::AssignStmt>().target.get());
                return expr(s.as<zuv_x::AssignStmt>().value.get());
            case K::If: {
                const auto& i = s.as<zuv_x::IfStmt>();
                for (const zuv_x::IfBranch& b : i.branches) {
                    expr(b.condition.get());
                    block(b.body);
                }
                return block(i.else_body);
            }
            case K::Loop:
                expr(s.as<zuv_x::LoopStmt>().condition.get());
                return block(s.as<zuv_x::LoopStmt>().body);
            case K::Grab:
                expr(s.as<zuv_x::GrabStmt>().items.get());
                return block(s.as<zuv_x::GrabStmt>().body);
            case K::Give:
                return exprs(s.as<zuv_x::GiveStmt>().values);
            case K::Display:
                return exprs(s.as<zuv_x::DisplayStmt>().args);
            case K::Wait:
                return expr(s.as<zuv_x::WaitStmt>().value.get());
            case K::NewInstance:
                return exprs(s.as<zuv_x::NewInstance>().args);
            case K::Expr:
                return expr(s.as<zuv_x::ExprStmt>().value.get());
        }
    }

    void expr(const zuv_x::Expr* e) {
        using K = zuv_x::ExprKind;
        // A run of binary operators is walked down its left spine in a loop:
        // the parser lets it grow without counting it as nesting.
        while (e && e->kind == K::Binary) {
            const auto& b = e->as<zuv_x::BinaryExpr>();
            // Only the right operand costs recursion; the loop then steps left. For a + b + c,
            // held as (a + b) + c, it visits c, then b, and leaves a for the switch below, so a
            // long sum does not deepen the stack.
            expr(b.right.get());
            e = b.left.get();
        }
        if (!e) return;
        switch (e->kind) {
            case K::IntLit:
            case K::FloatLit:
            case K::TextLit:
            case K::BoolLit:
            case K::NullLit:
            case K::This:
            case K::NameRef:
            // The loop above has already consumed binary nodes, so this label only keeps the
            // switch complete.
            case K::Binary:
                return;
            case K::ListLit:
                return exprs(e->as<zuv_x::ListLit>().items);
            case K::ObjectLit:
                for (const zuv_x::ObjectEntry& entry : e->as<zuv_x::ObjectLit>().entries)
                    expr(entry.value.get());
                return;
            case K::Unary:
                return expr(e->as<zuv_x::UnaryExpr>().operand.get());
            case K::Call:
                return call(e->as<zuv_x::CallExpr>());
            case K::Member:
                return expr(e->as<zuv_x::MemberExpr>().object.get());
            case K::Index:
                expr(e->as<zuv_x::IndexExpr>().object.get());
                return expr(e->as<zuv_x::IndexExpr>().index.get());
            case K::NewExpr:
                return exprs(e->as<zuv_x::NewExpr>().args);
            case K::TypeCall:
                return exprs(e->as<zuv_x::TypeCall>().args);
            case K::Spawn:
                return exprs(e->as<zuv_x::SpawnExpr>().args);
            case K::Exist:
                return expr(e->as<zuv_x::ExistExpr>().operand.get());
        }
    }

    void call(const zuv_x::CallExpr& c) {
        // Callee and arguments are searched before this call is judged, so a Time call nested in
        // either is found even when the outer call is something else.
        expr(c.callee.get());
        exprs(c.args);
        // Only the direct form `Time.X(...)` counts: the callee has to be a member access and its
        // object the bare name `Time`.
        const auto* member = c.callee->as_if<zuv_x::MemberExpr>();
        if (!member) return;
        const auto* module = member->object->as_if<zuv_x::NameRef>();
        if (!module || module->name.text() != "Time") return;
        const std::string_view function = member->name.text();
        // The position of the function's name among the arguments.
        const std::size_t at = function == "Start"                          ? 0
                               : function == "After" || function == "Every" ? 1
                                                                            : c.args.size();
        // For any other function `at` equals the argument count and the call is dropped here.
        // `Time.After(1, "Tick")` has at = 1 of 2 arguments and goes on; `Time.After(1)` has at =
        // 1 of 1 and stops.
        if (at >= c.args.size()) return;
        // Only a literal can be read without running the script; a name held in a variable or put
        // together at run time is not collected.
        if (const auto* text = c.args[at]->as_if<zuv_x::TextLit>())
            names.push_back(text->value.view());
    }
};

}  // namespace

// With a main class, its methods and those of its parents in this file are checked for misnamed
// hooks; without one, the top-level functions are.
std::vector<std::string> lifecycle_warnings(const zuv_x::Program& program, std::string_view path,
                                            std::string_view stem) {
    std::vector<std::string> out;
    std::vector<std::string> top_level;
    for (const zuv_x::FunctionPtr& f : program.functions()) top_level.emplace_back(f->name.text());
    const zuv_x::ClassPtr main = program.main_class(stem);
    std::vector<std::string> methods;
    if (main) {
        for (const zuv_x::FunctionPtr& f : main->methods) methods.emplace_back(f->name.text());
        // A RIDE parent declared in this file lends its methods too.
        const auto classes = program.classes();
        // Parents are followed by name among this file's classes. The chain ends at the first
        // parent not declared here, so methods beyond it are not considered.
        for (auto parent = main->parent; parent;) {
            auto found = std::find_if(classes.begin(), classes.end(),
                                      [&](const zuv_x::ClassPtr& c) { return c->name == *parent; });
            if (found == classes.end()) break;
            for (const zuv_x::FunctionPtr& f : (*found)->methods)
                methods.emplace_back(f->name.text());
            parent = (*found)->parent;
        }
        std::vector<std::string> orphaned;
        for (const std::string& name : top_level)
            if (is_lifecycle(name)) orphaned.push_back(name);
        // Inherited hooks count as well: a main class without hooks of its own stays quiet when a
        // parent in this file defines Init.
        const bool main_has_any = std::any_of(methods.begin(), methods.end(), is_lifecycle);
        // A main class with only `Helper` beside a top-level `Update` gets this warning. Once the
        // class has any hook, top-level hooks are taken as deliberate and pass without a word. All
        // orphaned names share one message.
        if (!main_has_any && !orphaned.empty()) {
            out.push_back(fmt::format(
                "{}: the main class `{}` defines none of the lifecycle functions, so the "
                "top-level {} will not run: the engine calls the main class's methods only",
                path, main->name.text(), fmt::join(orphaned, ", ")));
        }
    }
    const TimerTargets timers(program);
    for (const std::string& name : main ? methods : top_level) {
        // This test must precede the name check: "Tick" would otherwise be reported as a likely
        // "Update", although `Time.Every(1, "Tick")` does get it called.
        if (timers.named(name)) continue;
        if (auto meant = meant_lifecycle(name)) {
            out.push_back(fmt::format("{}: the engine never calls `{}`; did you mean `{}`?", path,
                                      name, *meant));
        }
    }
    return out;
}

void report_script_error(World& world, std::string_view path, const zuv_x::XError& error) {
    console_line(world, ConsoleLevel::Error, error.with_file(path).text());
}

std::optional<XValue> convert_saved_value(const zuv_x::XType& type,
                                          const zuv_gamesys::FieldValue& value) {
    using FK = zuv_gamesys::FieldValue::Kind;
    const auto& v = value.value;
    // An empty result tells apply_saved_values to keep the script's own value. Kinds must match,
    // except that the two number kinds convert into each other where the value allows it.
    switch (type.code) {
        case zuv_x::XType::String:
            if (value.kind() == FK::Text)
                return XValue::string(std::string_view(std::get<std::string>(v)));
            return std::nullopt;
        case zuv_x::XType::Integer:
            if (value.kind() == FK::Int) return XValue::integer(std::get<std::int64_t>(v));
            // A float fits an integer field only when it has no fraction: 3.0 becomes 3, while 3.5
            // is refused rather than rounded.
            if (value.kind() == FK::Float && zuv_x::float_is_integral(std::get<double>(v)))
                return XValue::integer(zuv_x::float_to_int(std::get<double>(v)));
            return std::nullopt;
        case zuv_x::XType::Float:
            // Any integer is accepted, but one beyond 2^53 in size may be rounded to the nearest
            // double.
            if (value.kind() == FK::Int)
                return XValue::number(static_cast<double>(std::get<std::int64_t>(v)));
            if (value.kind() == FK::Float) return XValue::number(std::get<double>(v));
            return std::nullopt;
        case zuv_x::XType::Bool:
            if (value.kind() == FK::Bool) return XValue::boolean(std::get<bool>(v));
            return std::nullopt;
        case zuv_x::XType::Vector:
            if (value.kind() == FK::Vector) {
                const auto& a = std::get<zuv_gamesys::FieldValue::Vector>(v);
                return XValue::vector(a[0], a[1], a[2]);
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void apply_saved_values(World& world, ScriptRecord& record, const zuv_gamesys::Script& script) {
    // A classless script or a failed load has no fields to fill, so its saved values are passed
    // over without warnings.
    if (!record.instance || record.instance->kind() != Kind::Instance) return;
    zuv_x::XInstance* inst = record.instance->as_instance();
    for (const auto& [name, saved] : script.values) {
        const zuv_x::FieldDecl* decl = find_field_decl(inst->cls, name);
        // The nearest declaration decides: a subclass that redeclares a parent's EDIT field
        // without EDIT makes the saved value be ignored.
        if (!decl || decl->visibility != zuv_x::Visibility::Edit) {
            console_line(
                world, ConsoleLevel::Warning,
                fmt::format("{}: `{}` has a saved value but isn't an EDIT field (any more); "
                            "ignoring it",
                            record.path, name));
            continue;
        }
        auto converted = convert_saved_value(decl->type, saved);
        if (!converted) {
            console_line(world, ConsoleLevel::Warning,
                         fmt::format("{}: the saved value for `{}` doesn't fit its type any more; "
                                     "using the script's default",
                                     record.path, name));
            // A value that does not fit costs only its own field, which keeps what construction
            // gave it; the loop goes on with the rest.
            continue;
        }
        inst->set_field(name, std::move(*converted));
    }
}

ScriptRecord load_script(World& world, Entity entity, std::string_view path,
                         const OptionalResources& resources) {
    // A new record has `stopped` set, and the early returns below rely on that default to hand
    // back a record that will not run.
    ScriptRecord record;
    record.path = std::string(path);
    record.interp = std::make_unique<zuv_x::Interp>(record.path);
    // The stamp is taken before the text is read and is kept when reading or parsing fails, so a
    // broken script's record still tells which state of the file was tried.
    if (resources) record.modified = resources->modified_time(path);
    if (!resources) {
        console_line(world, ConsoleLevel::Error,
                     fmt::format("{}: no project resources available", path));
        return record;
    }
    auto text = resources->read_text(path);
    if (!text) {
        console_line(world, ConsoleLevel::Error, fmt::format("{}: {}", path, text.error().text()));
        return record;
    }
    auto program = zuv_x::parse_program(*text);
    if (!program) {
        report_script_error(world, path, program.error());
        return record;
    }
    for (const std::string& warning : lifecycle_warnings(*program, path, file_stem(path)))
        console_line(world, ConsoleLevel::Warning, warning);

    // Top-level code and the constructor share this context, so the requests of both collect in
    // one list that is applied once.
    HostContext ctx(world, entity, resources, nullptr);
    std::optional<zuv_x::XError> error;
    std::optional<XValue> instance;
    // The top-level code runs before the class is instantiated by name in the same interpreter,
    // and a failed run skips the instance. A file without a main class is no error; it just gets
    // no instance.
    if (auto ran = record.interp->run_program(*program, ctx); !ran) {
        error = record.interp->attach_script_path(std::move(ran.error()));
    } else if (auto main = program->main_class(file_stem(path))) {
        auto made = record.interp->instantiate(main->name.text(), {}, ctx);
        if (made) {
            instance = std::move(*made);
        } else {
            error = std::move(made.error());
        }
    }
    // Timers and coroutines asked for while loading have no record to go
    // to yet: the load's list goes straight to the world.
    apply_requests(world, ctx.requests);
    // The error is looked at only now, so requests made before the failure have already been
    // applied and stay applied.
    if (error) {
        report_script_error(world, path, *error);
        return record;
    }
    record.instance = std::move(instance);
    if (record.instance) {
        // Saved values go in after the constructor and so win over what it assigned. The component
        // is cloned because the world is also written to, for warnings, while the values are read.
        if (auto script = world.get_cloned<zuv_gamesys::Script>(entity))
            apply_saved_values(world, record, *script);
    }
    // Cleared last, with or without an instance: a classless script counts as loaded and runs its
    // global functions.
    record.stopped = false;
    return record;
}

void run_script_function(World& world, Entity entity, ScriptRecord& record, std::string_view name,
                         std::vector<XValue> args, const OptionalResources& resources,
                         ScriptTable* table) {
    // A name never interned is defined by no script.
    if (const std::optional<zuv_x::Symbol> symbol = zuv_x::Symbol::find(name))
        run_script_function(world, entity, record, *symbol, std::move(args), resources, table);
}

void run_script_function(World& world, Entity entity, ScriptRecord& record, zuv_x::Symbol name,
                         std::vector<XValue> args, const OptionalResources& resources,
                         ScriptTable* table) {
    // A stopped record returns without a word, so a failing hook that is called every frame
    // reports its error once and not on each frame.
    if (record.stopped || !record.interp || !record.defines(name)) return;
    HostContext ctx(world, entity, resources, table);
    // The choice mirrors ScriptRecord::defines: with an instance only methods count, without one
    // only global functions.
    std::expected<XValue, zuv_x::XError> result =
        record.instance ? record.interp->call_method(*record.instance, name, std::move(args), ctx)
                        : record.interp->call_function(name, std::move(args), ctx);
    // Requests are settled before the result is checked, so what a script asked for before it
    // failed still takes effect.
    finish_run(world, record, ctx.requests);
    if (!result) {
        record.stopped = true;
        report_script_error(world, record.path, result.error());
    }
}

void put_back(World& world, ScriptTable& table, ScriptTable::node_type node) {
    // The empty test must come first, because key() may only be called on a node that holds an
    // element. For a dead object the node, and the record in it, is destroyed with the parameter.
    if (node.empty() || !world.is_alive(node.key())) return;
    // A record stored meanwhile keeps its place; the lent one is dropped
    // with the insert's result.
    table.insert(std::move(node));
}

void deliver_click(ScriptTable& table, World& world, const Click& click,
                   const OptionalResources& resources) {
    // Until the loan ends the table has no entry for this object, so a lookup made by the running
    // script does not find its own record. `record` points into the loan and must not outlive it.
    RecordLoan loan(world, table, click.entity);
    if (!loan) return;
    ScriptRecord& record = *loan;
    std::vector<XValue> args;
    auto params = record.method_param_count("OnClick");
    // The count is none without an instance, so a classless script's OnClick gets no argument.
    // `OnClick(hit)` gets the object and `OnClick()` an empty list.
    if (params && *params >= 1) {
        std::vector<std::pair<zuv_x::SharedText, XValue>> entries;
        // The keys are interned and not just looked up, because they are needed even when no
        // script has spelled them yet.
        entries.emplace_back(zuv_x::Symbol::intern("Point").shared(), vector_value(click.point));
        entries.emplace_back(zuv_x::Symbol::intern("Normal").shared(), vector_value(click.normal));
        entries.emplace_back(zuv_x::Symbol::intern("Distance").shared(),
                             number_value(click.distance));
        args.push_back(XValue::from_object(std::move(entries)));
    }
    // A script without OnClick needs no test of its own: the call returns before running anything.
    run_script_function(world, click.entity, record, "OnClick", std::move(args), resources, &table);
}

}  // namespace zuv_script
