#pragma once
// Type identity and type-name texts for components and resources.
//
// Every component or resource type declares its text once, beside the type,
// in the type's own namespace:
//
//     namespace zuv_core { struct Time { ... }; ZUV_TYPE_NAME(Time, "zuv_core::Time") }
//
// `type_name<T>()` finds that declaration by argument-dependent lookup, so a
// type without one fails to compile.

#include <string_view>

#define ZUV_TYPE_NAME(Type, text)                                               \
    [[maybe_unused]] constexpr std::string_view zuv_type_name_of(const Type*) { \
        return text;                                                            \
    }

namespace zuv_base {

template <typename T>
concept Named = requires(const T* p) {
    { zuv_type_name_of(p) } -> std::convertible_to<std::string_view>;
};

template <Named T>
constexpr std::string_view type_name() {
    return zuv_type_name_of(static_cast<const T*>(nullptr));
}

// An identity unique to each type within one program: the address of a
// per-type tag object.
using TypeId = const void*;

namespace detail {
template <typename T>
inline constexpr char type_tag = 0;
}

template <typename T>
constexpr TypeId type_id() {
    return &detail::type_tag<T>;
}

}  // namespace zuv_base
