// Making typed programs of value chains, and running them for one instance.

#include "zuv_diagram/value_program.hpp"

#include "zuv_diagram/value_program_run.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "zuv_diagram/kinds.hpp"
#include "zuv_diagram/objects.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_diagram::exec {

namespace {

using Tag = NodeKind::Tag;
using Code = ValueProgram::Code;
using Type = ValueProgram::Type;
using Register = ValueProgram::Register;
using Fail = std::unexpected<std::string>;

// A register and the type it holds.
struct Operand {
    std::uint8_t reg = 0;
    Type type = Type::Bool;
};

// Emits a chain in the general pull's order; every step answers nullopt
// for what it does not cover, and the whole input then stays general.
class Compiler {
  public:
    // The program is filled in place, so a step that gives up leaves it half made.
    // compile_value_chain then drops it whole; nothing is rolled back here.
    explicit Compiler(ValueProgram& out) : out_(out) {}

    // What pull_input yields for `in` at `level` value nodes deep.
    std::optional<Operand> input(const RunForm::Input& in, std::uint32_t level) {
        if (!in.pullable) return std::nullopt;
        if (!in.wire) {
            Register r;
            Type type;
            // The cases are the positions of the alternatives in Value's variant, and match the
            // numbers of the Type enumerators. A reordering of that variant has to be followed in
            // both places.
            switch (in.fixed.data().index()) {
                case 0:
                    type = Type::Bool, r.b = *in.fixed.get_if<bool>();
                    break;
                case 1:
                    type = Type::Int, r.i = *in.fixed.get_if<std::int64_t>();
                    break;
                case 2:
                    type = Type::Float, r.f = *in.fixed.get_if<double>();
                    break;
                case 6:
                    type = Type::Vector3, r.v = *in.fixed.get_if<zuv_base::Vec3>();
                    break;
                default:
                    return std::nullopt;
            }
            const auto value = constant(r, type);
            if (!value) return std::nullopt;
            // No op is emitted for a typed-in value; `before` notes how many ops precede it. If
            // `a` is wired to a division of two typed-in numbers and `b` is typed in, the division
            // is op 0 and the constant of `b` has `before` 1, so a failed division leaves that
            // slot unwritten, as the general pull would.
            out_.constants.push_back({.slot = in.slot,
                                      .before = static_cast<std::uint32_t>(out_.ops.size()),
                                      .kept = in.fixed_kept});
            return value;
        }
        if (!in.source || !in.source_is_value) return std::nullopt;
        // Counts the node about to be entered, so the node wired straight to the compiled input is
        // level 1. `levels` keeps the deepest one reached: three value nodes in a row leave it at
        // 3.
        const std::uint32_t deeper = level + 1;
        if (deeper > max_value_depth) return std::nullopt;
        if (deeper > out_.levels) out_.levels = deeper;
        const auto value = node(*in.source_form, in.source_pin, deeper);
        // The source's output slot is stored first and this input's slot second. Both usually fit
        // in the op that made the value.
        if (!value || !store(in.source_slot, *value) || !store(in.slot, *value))
            return std::nullopt;
        return value;
    }

  private:
    // Compiles one value node, its inputs first and its own op last. Through `pulled` and `input`
    // it recurses along the wires, and a node reached over two wires is compiled twice, each time
    // with its own registers.
    std::optional<Operand> node(const RunForm::NodeForm& form, std::string_view output,
                                std::uint32_t level) {
        if (!form.evaluate) return std::nullopt;
        const NodeKind& kind = form.node->kind;
        switch (kind.tag) {
            case Tag::GetPosition:
                // Covers the position of the object itself; a node aimed at another target stays
                // with the general pull.
                if (!form.targets_self) return std::nullopt;
                return emit(kind.space == Space::World ? Code::WorldPosition : Code::LocalPosition,
                            Type::Vector3);
            case Tag::BreakVector3: {
                const auto v = pulled(form, kind_input::vector, level);
                if (!v) return std::nullopt;
                const auto vec = as_vec3(*v);
                if (!vec) return std::nullopt;
                // Anything but `x` and `y` selects component 2. The number travels in the op's `b`
                // field, which for the other ops names a register.
                const std::uint8_t part = output == "x" ? 0 : output == "y" ? 1 : 2;
                return emit(Code::Part, Type::Float, vec->reg, part);
            }
            case Tag::MakeVector3: {
                std::uint8_t parts[3];
                const InputPin pins[3] = {kind_input::x, kind_input::y, kind_input::z};
                for (int i = 0; i < 3; ++i) {
                    const auto v = pulled(form, pins[i], level);
                    if (!v) return std::nullopt;
                    // Converts right after the pull, so an IntToFloat may stand between the ops of
                    // two inputs. It can't fail and stores nothing, so the order of failures and
                    // trace stores is unchanged.
                    const auto number = as_number(*v);
                    if (!number) return std::nullopt;
                    parts[i] = number->reg;
                }
                return emit(Code::Make, Type::Vector3, parts[0], parts[1], parts[2]);
            }
            case Tag::Math:
                return math(form, level);
            case Tag::Compare:
                return compare(form, level);
            default:
                return std::nullopt;
        }
    }

    // Pulls both inputs in full before converting either. The conversion follows the node's number
    // type and not what arrived: an Int addition given the Float 2.5 and the Int 3 computes 0 + 3.
    std::optional<Operand> math(const RunForm::NodeForm& form, std::uint32_t level) {
        const NodeKind& kind = form.node->kind;
        const auto a = pulled(form, kind_input::a, level);
        if (!a) return std::nullopt;
        const auto b = pulled(form, kind_input::b, level);
        if (!b) return std::nullopt;
        const auto op = static_cast<std::uint8_t>(kind.math);
        std::optional<Operand> x, y;
        Code first;
        Type type;
        switch (kind.number) {
            case NumberType::Int:
                x = as_int(*a), y = as_int(*b), first = Code::AddInt, type = Type::Int;
                break;
            case NumberType::Float:
                x = as_number(*a), y = as_number(*b), first = Code::AddFloat, type = Type::Float;
                break;
            case NumberType::Vector3:
                x = as_vec3(*a), y = as_vec3(*b), first = Code::AddVector, type = Type::Vector3;
                break;
            default:
                return std::nullopt;
        }
        // Each number type has four codes, so a larger operator number would run on into the next
        // type's codes.
        if (!x || !y || op > 3) return std::nullopt;
        // Relies on add, subtract, multiply and divide standing in the same order in the node's
        // operator enum and in each group of Code: AddInt plus 3 is DivideInt.
        return emit(static_cast<Code>(static_cast<std::uint8_t>(first) + op), type, x->reg, y->reg);
    }

    // Yields a Bool. Vectors have their own tolerant test; other number types are compared as
    // doubles, Int inputs included.
    std::optional<Operand> compare(const RunForm::NodeForm& form, std::uint32_t level) {
        const NodeKind& kind = form.node->kind;
        const auto a = pulled(form, kind_input::a, level);
        if (!a) return std::nullopt;
        const auto b = pulled(form, kind_input::b, level);
        if (!b) return std::nullopt;
        if (kind.number == NumberType::Vector3) {
            const auto x = as_vec3(*a), y = as_vec3(*b);
            if (!x || !y) return std::nullopt;
            switch (kind.compare) {
                case CompareOp::Equal:
                case CompareOp::LessOrEqual:
                case CompareOp::GreaterOrEqual:
                    // For vectors the "or equal" comparisons come down to near equality, since
                    // there is no order between vectors to add to it.
                    return emit(Code::NearlyEqual, Type::Bool, x->reg, y->reg);
                case CompareOp::NotEqual:
                    return emit(Code::NotNearlyEqual, Type::Bool, x->reg, y->reg);
                // Less and Greater are false for any two vectors, so a constant will do. The ops
                // of both inputs are already emitted by now, so their trace stores and failures
                // still take place.
                default: {
                    Register r;
                    r.b = false;
                    return constant(r, Type::Bool);
                }
            }
        }
        const auto x = as_number(*a), y = as_number(*b);
        const auto op = static_cast<std::uint8_t>(kind.compare);
        if (!x || !y || op > 5) return std::nullopt;
        // Uses the order of the enumerators as `math` does: Equal plus 5 is GreaterOrEqual.
        return emit(static_cast<Code>(static_cast<std::uint8_t>(Code::Equal) + op), Type::Bool,
                    x->reg, y->reg);
    }

    // The input a kind function reaches by place, as NodeCall::input does;
    // a form that could not keep the places stays general.
    std::optional<Operand> pulled(const RunForm::NodeForm& form, InputPin pin,
                                  std::uint32_t level) {
        const RunForm::Input* in = form.input_at(pin.index);
        // The place alone isn't proof enough: the pin found there must also carry the expected id,
        // or the chain isn't compiled.
        if (!in || in->pin != pin.id) return std::nullopt;
        return input(*in, level);
    }

    // The general path's conversions of what arrived: numbers read an Int as
    // a double, an Int reads only an Int, a vector only a vector, anything
    // else reads as zero.
    std::optional<Operand> as_number(Operand v) {
        // A value of the right type passes through in its own register. The other branches take up
        // a new register, so a conversion can also be what makes a chain too big.
        if (v.type == Type::Float) return v;
        if (v.type == Type::Int) return emit(Code::IntToFloat, Type::Float, v.reg);
        Register zero;
        zero.f = 0.0;
        return constant(zero, Type::Float);
    }
    std::optional<Operand> as_int(Operand v) {
        if (v.type == Type::Int) return v;
        Register zero;
        zero.i = 0;
        return constant(zero, Type::Int);
    }
    std::optional<Operand> as_vec3(Operand v) {
        if (v.type == Type::Vector3) return v;
        Register zero;
        zero.v = {};
        return constant(zero, Type::Vector3);
    }

    // A typed-in value or a conversion's zero: a register of the image.
    std::optional<Operand> constant(const Register& r, Type type) {
        // The index is the image's size before the push, so registers are numbered in the order
        // they are made and none is reused. The limit of 64 keeps them within a byte.
        if (out_.image.size() >= ValueProgram::max_registers) return std::nullopt;
        const auto reg = static_cast<std::uint8_t>(out_.image.size());
        out_.image.push_back(r);
        return Operand{reg, type};
    }

    // Gives the op a fresh destination. Its image entry is a placeholder that holds the number
    // until constants_first drops it. As the inputs were compiled earlier, `a`, `b` and `c` name
    // registers already filled when the op runs.
    std::optional<Operand> emit(Code code, Type type, std::uint8_t a = 0, std::uint8_t b = 0,
                                std::uint8_t c = 0) {
        if (out_.ops.size() >= ValueProgram::max_ops) return std::nullopt;
        Register blank;
        blank.v = {};
        const auto value = constant(blank, type);
        if (!value) return std::nullopt;
        out_.ops.push_back({.code = code, .type = type, .dst = value->reg, .a = a, .b = b, .c = c});
        return value;
    }

    // Joins the op that made `v` when it has room, as the general pull
    // stores a value right after making it.
    bool store(std::uint32_t slot, Operand v) {
        // The last op can take the store if it wrote this very register and has a slot free.
        // Otherwise a Store op is added: the constant false of a vector Less has no op behind it,
        // so its first store creates one and its second goes into that op's slot1.
        if (out_.ops.empty() || out_.ops.back().dst != v.reg || out_.ops.back().stores == 2) {
            if (out_.ops.size() >= ValueProgram::max_ops) return false;
            out_.ops.push_back({.code = Code::Store, .type = v.type, .dst = v.reg});
        }
        ValueProgram::Op& op = out_.ops.back();
        (op.stores == 0 ? op.slot0 : op.slot1) = slot;
        ++op.stores;
        return true;
    }

    ValueProgram& out_;
};

// Renumbers the registers so that those the ops never write (typed-in
// values, zeros) come first: a run then copies only them from the image.
void constants_first(ValueProgram& program) {
    // For (2 + 3) * 4 the registers are 0 and 1 for 2 and 3, 2 for the sum, 3 for the 4 and 4 for
    // the product. The constants 0, 1 and 3 become 0, 1 and 2, the sum becomes 3, the product
    // stays 4, and the image shrinks to three entries.
    std::vector<bool> written(program.image.size(), false);
    // A Store op reads its `dst`. Counting it as written would drop a constant from the image
    // while the op still needs its value.
    for (const ValueProgram::Op& op : program.ops)
        if (op.code != Code::Store) written[op.dst] = true;
    std::vector<std::uint8_t> place(program.image.size());
    std::vector<Register> constants;
    for (std::size_t reg = 0; reg < program.image.size(); ++reg) {
        if (written[reg]) continue;
        place[reg] = static_cast<std::uint8_t>(constants.size());
        constants.push_back(program.image[reg]);
    }
    std::uint8_t next = static_cast<std::uint8_t>(constants.size());
    for (std::size_t reg = 0; reg < program.image.size(); ++reg)
        if (written[reg]) place[reg] = next++;
    // Operands an op doesn't use are 0 and get mapped as well. That does no harm: register 0
    // exists whenever there is an op, and the op doesn't read them.
    for (ValueProgram::Op& op : program.ops) {
        op.dst = place[op.dst];
        op.a = place[op.a];
        if (op.code != Code::Part) op.b = place[op.b];  // there b picks the component
        op.c = place[op.c];
    }
    program.result = place[program.result];
    program.image = std::move(constants);
}

// `type` must be the one the register was written as, since the union itself doesn't record which
// member is live.
Value to_value(const Register& r, Type type) {
    switch (type) {
        case Type::Bool:
            return Value::boolean(r.b);
        case Type::Int:
            return Value::integer(r.i);
        case Type::Float:
            return Value::floating(r.f);
        case Type::Vector3:
            return Value::vector3(r.v);
    }
    return Value();
}

}  // namespace

std::shared_ptr<const ValueProgram> compile_value_chain(const RunForm::Input& in) {
    auto program = std::make_shared<ValueProgram>();
    Compiler compiler(*program);
    // An input whose own source is not covered gains nothing from a program.
    if (!in.source_is_value) return nullptr;
    // Starts at level 0, the input itself. A null result isn't an error: it means this input keeps
    // to the general pull.
    const auto value = compiler.input(in, 0);
    if (!value) return nullptr;
    program->result = value->reg;
    program->result_type = value->type;
    constants_first(*program);
    return program;
}

// Runs the program and boxes its result as a Value, for callers that need one; input_vector and
// input_truth read the register directly.
NodeResult<Value> DiagramRuntime::run_program(FrameContext& ctx, std::size_t instance,
                                              const ValueProgram& program) {
    Register result;
    if (auto ran = run_typed(ctx, instance, program, result); !ran)
        return Fail(std::move(ran.error()));
    return to_value(result, program.result_type);
}

NodeResult<zuv_base::Vec3> NodeCall::input_vector(InputPin pin) {
    const RunForm::Input* in = node_form.input_at(pin.index);
    if (in && rt.runs_typed(*in, depth)) {
        Register result;
        if (auto ran = rt.run_typed(ctx, instance, *in->program, result); !ran)
            return Fail(std::move(ran.error()));
        // The program has run in full by now, so its trace stores are made even when the result is
        // of another type. That case gives a zero vector, as the general path below does.
        return in->program->result_type == Type::Vector3 ? result.v : zuv_base::Vec3{};
    }
    auto value = input(pin);
    if (!value) return Fail(std::move(value.error()));
    const auto* v = value->get_if<zuv_base::Vec3>();
    return v ? *v : zuv_base::Vec3{};
}

// Works as input_vector does, with false for a result that isn't a Bool: an Int of 1 doesn't count
// as true.
NodeResult<bool> NodeCall::input_truth(InputPin pin) {
    const RunForm::Input* in = node_form.input_at(pin.index);
    if (in && rt.runs_typed(*in, depth)) {
        Register result;
        if (auto ran = rt.run_typed(ctx, instance, *in->program, result); !ran)
            return Fail(std::move(ran.error()));
        return in->program->result_type == Type::Bool && result.b;
    }
    auto value = input(pin);
    if (!value) return Fail(std::move(value.error()));
    const auto* b = value->get_if<bool>();
    return b && *b;
}

// On failure `out` is left unset, so callers must test the result before reading it. On success
// only the member named by the program's result_type is written, and that is the one to read.
NodeResult<void> DiagramRuntime::run_typed(FrameContext& ctx, std::size_t instance,
                                           const ValueProgram& program, Register& out) {
    Register regs[ValueProgram::max_registers];
    if (auto ran = run_ops(ctx, at(instance), program, regs); !ran) return ran;
    // Copied as its type was written: a whole-register copy would read a
    // truth value's one byte back as eight, and wait for the store.
    const Register& r = regs[program.result];
    switch (program.result_type) {
        case Type::Bool:
            out.b = r.b;
            break;
        case Type::Int:
            out.i = r.i;
            break;
        case Type::Float:
            out.f = r.f;
            break;
        case Type::Vector3:
            out.v = r.v;
            break;
    }
    return {};
}

}  // namespace zuv_diagram::exec
