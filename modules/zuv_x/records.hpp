#pragma once
// Shared records behind function, class and instance values. A function
// record wraps one parsed declaration so that values can share it with a
// plain counter; class records hold their linked parent and the records of
// their methods in source order, so method lookup compares symbol ids only.

#include <memory>
#include <string_view>
#include <vector>

#include "zuv_x/ast.hpp"
#include "zuv_x/field_entry.hpp"
#include "zuv_x/value.hpp"

namespace zuv_x {

struct Code;  // code.hpp

struct XFunc : XRecord {
    FunctionPtr decl;            // keeps the declaration (and its body) alive
    std::shared_ptr<Code> code;  // compiled on the first call
    // Unique in the process, unlike the record's address: a call site keeps
    // it with the code it last called (Instr::callee).
    const uint64_t serial;
    explicit XFunc(FunctionPtr d)
        : XRecord(RecordKind::Function), decl(std::move(d)), serial(next_serial()) {}
    static uint64_t next_serial();
    const FunctionDecl& fn() const { return *decl; }
    Symbol name() const { return decl->name; }
};

struct XClass : XRecord {
    ClassPtr decl;
    XClass* parent;               // one owner, or null
    std::vector<XFunc*> methods;  // one owner each, parallel to decl->methods
    // Their names, parallel to `methods`: a lookup reads this one array.
    std::vector<Symbol> method_names;
    XClass(ClassPtr d, XClass* p);
    ~XClass();
    XClass(const XClass&) = delete;
    XClass& operator=(const XClass&) = delete;

    Symbol name() const { return decl->name; }
    // Own methods first, then the parents'; the first of a name in source order.
    XFunc* find_method(Symbol name) const;
    // True when this class or one of its RIDE ancestors is called `name`.
    bool is_or_rides(Symbol name) const;
};

struct XField {
    XType type;
    Symbol name;
    XValue value;
};

struct XInstance : XRecord {
    XClass* cls;  // one owner
    BorrowGuard guard;
    std::vector<XField> fields;  // construction order
    explicit XInstance(XClass* c) : XRecord(RecordKind::Instance), cls(c) { retain(c); }
    ~XInstance();
    XInstance(const XInstance&) = delete;
    XInstance& operator=(const XInstance&) = delete;

    XField* find(Symbol name) {
        for (auto& f : fields)
            if (f.name == name) return &f;
        return nullptr;
    }
    XField* find(std::string_view name);
    // Copy of the declared type / value of a field, or nothing.
    std::optional<XType> field_type(std::string_view name);
    std::optional<XValue> get_field(std::string_view name);
    // Replaces the value of an existing field (no type check); false when the
    // field does not exist (the value is dropped then).
    bool set_field(std::string_view name, XValue value);

    // The PUBLIC and EDIT fields with their current values, in table order
    // (root ancestor's fields first). A field counts by the first declaration
    // of its name found from the instance's own class up the RIDE chain, so a
    // child that declares a field again without PUBLIC or EDIT hides it.
    std::vector<ScriptFieldEntry> field_entries();
};

}  // namespace zuv_x
