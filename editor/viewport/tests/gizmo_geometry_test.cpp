#include <gtest/gtest.h>

#include "zuv_editor_viewport/gizmos.hpp"

TEST(Placeholder, Builds) {}
