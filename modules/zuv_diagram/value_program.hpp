#pragma once
// A pure value chain flattened into typed register operations: what one
// wired input of a run form pulls, when every node feeding it is a value
// node whose result type is fixed by its kind (Math, Compare, Break and
// Make Vector3, Get Position of the object itself) and every typed-in value
// on the way is a number, a vector or a truth value.
//
// Running it must be indistinguishable from the general pull: the same
// value comes out, the trace's slots end with the same values, and a
// failure stops at the same point with the same message, the same slots
// written. So the operations stand in the general path's own order (a
// node's inputs in their order, each stored to the trace as the general
// path stores it, then the node's own step), shared nodes are evaluated
// again each time they are reached, and the conversions that path makes
// when a value of another type arrives (as_number, as_vec3) are resolved
// when the program is made. Only the typed-in values' stores move: to
// after the operations, since no operation writes their slots.

#include <cstdint>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_diagram/trace_slot.hpp"

namespace zuv_diagram::exec {

class ValueProgram {
  public:
    // The type a register holds; the number is the Value alternative's index.
    enum class Type : std::uint8_t { Bool = 0, Int = 1, Float = 2, Vector3 = 6 };

    enum class Code : std::uint8_t {
        WorldPosition,  // dst = the object's world position
        LocalPosition,  // dst = the object's own translation, or zero without a Transform
        IntToFloat,     // dst = double(a)
        Part,           // dst = double(component b of vector a)
        Make,           // dst = (float(a), float(b), float(c))
        AddInt,
        SubtractInt,
        MultiplyInt,
        DivideInt,  // fails on 0 and on the one quotient that overflows
        AddFloat,
        SubtractFloat,
        MultiplyFloat,
        DivideFloat,  // fails on 0
        AddVector,
        SubtractVector,
        MultiplyVector,
        DivideVector,  // fails when any component of b is 0
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        NearlyEqual,     // vectors within 1e-5 per component
        NotNearlyEqual,  // its negation
        Store,           // only the stores: of register dst
    };

    // One step, then the trace stores of its result (register dst, of
    // `type`) that follow it in the general pull: up to two slots.
    struct Op {
        Code code = Code::Store;
        Type type = Type::Bool;
        std::uint8_t dst = 0;
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        std::uint8_t c = 0;
        std::uint8_t stores = 0;  // how many of slot0, slot1 are written
        std::uint32_t slot0 = 0;
        std::uint32_t slot1 = 0;
    };

    // One register: which member is live follows from the op that wrote it,
    // or from `image` for the constants.
    union Register {
        bool b;
        std::int64_t i;
        double f;
        zuv_base::Vec3 v;
        Register() {}  // the op that writes it chooses the member
    };

    // Registers a program may use; a chain needing more runs the general way.
    static constexpr std::uint32_t max_registers = 64;
    // Operations a program may hold, which also bounds the time spent making
    // one for a document whose wires fan out.
    static constexpr std::uint32_t max_ops = 192;

    std::vector<Op> ops;
    // The trace stores of typed-in values: the same every run, and never to
    // a slot an op writes, so a run makes them after its ops, or, when an op
    // fails, those that stood before it.
    struct Constant {
        std::uint32_t slot = 0;
        std::uint32_t before = 0;  // the ops that stand before it
        TraceSlot kept;            // the value as its slot keeps it
    };
    std::vector<Constant> constants;
    // The first registers as a run starts: typed-in values and the zeros
    // of conversions. The ops write every later one before reading it.
    std::vector<Register> image;
    std::uint8_t result = 0;  // the register holding the input's value
    Type result_type = Type::Bool;
    // Value nodes nested on the deepest path, as the general pull counts
    // them against max_value_depth.
    std::uint32_t levels = 0;
};

}  // namespace zuv_diagram::exec
