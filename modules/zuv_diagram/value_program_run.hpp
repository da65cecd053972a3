/*
 * Executes a compiled value program as a straight run of ops over a small register array.
 * Constants fill the lowest registers, then each op works on registers or on the instance's
 * entity, leaves its result in a destination register and may copy it into the instance's trace
 * slots. Constants reach their own slots only when the run ends, whether it succeeds or fails.
 * Register and slot numbers are used unchecked here, so the program has to be well formed before
 * it arrives.
 */
#pragma once
// Running a typed program for one instance: the loop every direct step and
// typed pull goes through, kept here so that the walk can have it inline.
// Internal to zuv_diagram.

#include <cmath>
#include <cstring>
#include <expected>
#include <limits>
#include <string>

#include "zuv_diagram/objects.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_diagram/value_program.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_diagram::exec {

// Runs `program` for `inst` in `regs`, where its result is left in
// regs[program.result], of the program's result type.
[[gnu::always_inline]] inline NodeResult<void> run_ops(
    FrameContext& ctx, DiagramInstance& inst, const ValueProgram& program,
    ValueProgram::Register (&regs)[ValueProgram::max_registers]) {
    using Code = ValueProgram::Code;
    using Type = ValueProgram::Type;
    using Register = ValueProgram::Register;
    using Fail = std::unexpected<std::string>;
    // use() comes before slots() because this one pointer serves the whole run; nothing in the
    // loop may make last_values replace its slots.
    inst.last_values.use(inst.form);
    PinValues::Slot* const slots = inst.last_values.slots();
    const std::size_t constants = program.image.size();
    // Registers above the constants are not set here, so an op may read only a constant or what an
    // earlier op wrote.
    for (std::size_t i = 0; i < constants; ++i) regs[i] = program.image[i];
    // Each op's type follows from its code, so its stores copy the member
    // it wrote without asking which; only a plain store asks.
    const auto keep = [slots](const ValueProgram::Op& op, Type type, const auto& value) {
        // stores is a count: 1 fills slot0 only, 2 fills slot0 and slot1 with the same value.
        if (op.stores == 0) return;
        const auto index = static_cast<std::uint8_t>(type);
        PinValues::put(slots[op.slot0], index, value);
        if (op.stores == 2) PinValues::put(slots[op.slot1], index, value);
    };
    const auto keep_constants = [slots, &program](std::size_t ops_done) {
        for (const ValueProgram::Constant& c : program.constants) {
            // Stopping at the first later entry needs the constants sorted by before. With before
            // values 0, 2, 5 and ops_done 2, the first two are kept and the third is not.
            if (c.before > ops_done) break;
            slots[c.slot] = c.kept;
        }
    };
    // A failing op leaves the trace as the general pull would have left it.
    const auto fail = [&](const ValueProgram::Op& op, const char* message) {
        // The index comes from the op's address, so op must be the element inside program.ops, not
        // a copy. If op 3 fails, ops 0 to 2 are done and constants with before up to 3 are kept.
        keep_constants(static_cast<std::size_t>(&op - program.ops.data()));
        return Fail(message);
    };
    for (const ValueProgram::Op& op : program.ops) {
        Register& d = regs[op.dst];
        // dst may name the same register as an operand, because each case works out its whole
        // result before assigning it.
        const Register& a = regs[op.a];
        const Register& b = regs[op.b];
        switch (op.code) {
            case Code::WorldPosition: {
                const Entity self = inst.entity;
                if (ctx.in_step && ctx.known_position && ctx.known_position->object == self) {
                    // Nothing moved it since, and it still lives.
                    d.v = ctx.known_position->position;
                } else {
                    if (!ctx.world.is_alive(self))
                        return fail(op, "its target object no longer exists");
                    d.v = world_position(ctx.world, self);
                    // Holds one entity's position at a time, and only within a step. Code that
                    // moves or removes that entity during the step must reset it, since a hit
                    // skips the alive check too.
                    if (ctx.in_step) ctx.known_position = {self, d.v};
                }
                keep(op, Type::Vector3, d.v);
                break;
            }
            case Code::LocalPosition: {
                const Entity self = inst.entity;
                if (!ctx.world.is_alive(self))
                    return fail(op, "its target object no longer exists");
                // An entity without a Transform yields the zero vector instead of failing.
                if (auto t = ctx.world.get<zuv_scene::Transform>(self))
                    d.v = t->translation;
                else
                    d.v = {};
                keep(op, Type::Vector3, d.v);
                break;
            }
            case Code::IntToFloat:
                // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
                d.f = static_cast<double>(a.i);
                keep(op, Type::Float, d.f);
                break;
            case Code::Part:
                // Here op.b is a component number, not a register: 0 is x, 1 is y, anything else
                // z.
                d.f = static_cast<double>(op.b == 0 ? a.v.x : op.b == 1 ? a.v.y : a.v.z);
                keep(op, Type::Float, d.f);
                break;
            case Code::Make:
                d.v = {static_cast<float>(a.f), static_cast<float>(b.f),
                       static_cast<float>(regs[op.c].f)};
                keep(op, Type::Vector3, d.v);
                break;
            case Code::AddInt:
                // Going through unsigned makes overflow wrap instead of being undefined: the
                // largest value plus 1 gives the smallest. Subtraction and multiplication do the
                // same.
                d.i = static_cast<std::int64_t>(static_cast<std::uint64_t>(a.i) +
                                                static_cast<std::uint64_t>(b.i));
                keep(op, Type::Int, d.i);
                break;
            case Code::SubtractInt:
                d.i = static_cast<std::int64_t>(static_cast<std::uint64_t>(a.i) -
                                                static_cast<std::uint64_t>(b.i));
                keep(op, Type::Int, d.i);
                break;
            case Code::MultiplyInt:
                d.i = static_cast<std::int64_t>(static_cast<std::uint64_t>(a.i) *
                                                static_cast<std::uint64_t>(b.i));
                keep(op, Type::Int, d.i);
                break;
            case Code::DivideInt:
                // Both cases are undefined for signed division; the smallest value over -1 has no
                // 64-bit result.
                if (b.i == 0 || (a.i == std::numeric_limits<std::int64_t>::min() && b.i == -1))
                    return fail(op, "divided by zero");
                // Truncates toward zero, so -7 / 2 gives -3.
                d.i = a.i / b.i;
                keep(op, Type::Int, d.i);
                break;
            case Code::AddFloat:
                d.f = a.f + b.f;
                keep(op, Type::Float, d.f);
                break;
            case Code::SubtractFloat:
                d.f = a.f - b.f;
                keep(op, Type::Float, d.f);
                break;
            case Code::MultiplyFloat:
                d.f = a.f * b.f;
                keep(op, Type::Float, d.f);
                break;
            case Code::DivideFloat:
                // Matches -0.0 as well; a NaN divisor passes and gives NaN.
                if (b.f == 0.0) return fail(op, "divided by zero");
                d.f = a.f / b.f;
                keep(op, Type::Float, d.f);
                break;
            case Code::AddVector:
                d.v = a.v + b.v;
                keep(op, Type::Vector3, d.v);
                break;
            case Code::SubtractVector:
                d.v = a.v - b.v;
                keep(op, Type::Vector3, d.v);
                break;
            case Code::MultiplyVector:
                // Component by component: (1, 2, 3) times (4, 5, 6) is (4, 10, 18).
                d.v = {a.v.x * b.v.x, a.v.y * b.v.y, a.v.z * b.v.z};
                keep(op, Type::Vector3, d.v);
                break;
            case Code::DivideVector:
                // One zero component fails the whole op, before d is touched.
                if (b.v.x == 0.0f || b.v.y == 0.0f || b.v.z == 0.0f)
                    return fail(op, "divided by zero");
                d.v = {a.v.x / b.v.x, a.v.y / b.v.y, a.v.z / b.v.z};
                keep(op, Type::Vector3, d.v);
                break;
            case Code::Equal:
                // The scalar comparisons read f, so an Int operand must first go through
                // IntToFloat.
                d.b = a.f == b.f;
                keep(op, Type::Bool, d.b);
                break;
            case Code::NotEqual:
                // With a NaN operand this is true and Equal is false.
                d.b = !(a.f == b.f);
                keep(op, Type::Bool, d.b);
                break;
            case Code::Less:
                // NaN makes all four ordering tests false, so LessOrEqual is not the negation of
                // Greater.
                d.b = a.f < b.f;
                keep(op, Type::Bool, d.b);
                break;
            case Code::LessOrEqual:
                d.b = a.f <= b.f;
                keep(op, Type::Bool, d.b);
                break;
            case Code::Greater:
                d.b = a.f > b.f;
                keep(op, Type::Bool, d.b);
                break;
            case Code::GreaterOrEqual:
                d.b = a.f >= b.f;
                keep(op, Type::Bool, d.b);
                break;
            case Code::NearlyEqual:
            case Code::NotNearlyEqual: {
                const float eps = 1e-5f;
                // The tolerance is absolute and per axis, not a distance. Near 1000 neighbouring
                // floats lie about 6e-5 apart, so there only identical components match. A NaN
                // difference counts as not equal.
                const bool equal = std::fabs(a.v.x - b.v.x) <= eps &&
                                   std::fabs(a.v.y - b.v.y) <= eps &&
                                   std::fabs(a.v.z - b.v.z) <= eps;
                d.b = op.code == Code::NearlyEqual ? equal : !equal;
                keep(op, Type::Bool, d.b);
                break;
            }
            // Computes nothing: dst names the register to copy from, which must already hold a
            // value of op.type.
            case Code::Store:
                // Each type copied as itself: a register is read back in the
                // widths it was written in, never across them.
                switch (op.type) {
                    case Type::Bool:
                        keep(op, op.type, d.b);
                        break;
                    case Type::Int:
                        keep(op, op.type, d.i);
                        break;
                    case Type::Float:
                        keep(op, op.type, d.f);
                        break;
                    case Type::Vector3:
                        keep(op, op.type, d.v);
                        break;
                }
                break;
        }
    }
    // A program without ops also ends here and keeps its constants whose before is 0.
    keep_constants(program.ops.size());
    return {};
}

}  // namespace zuv_diagram::exec
