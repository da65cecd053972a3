#pragma once
// The game component records whose type names sit directly in zuv_gamesys,
// for code that wants all of them at once.

#include "zuv_gamesys/camera.hpp"    // Camera, Projection
#include "zuv_gamesys/features.hpp"  // DisabledFeatures, Tags
#include "zuv_gamesys/light.hpp"     // Light, LightShadow, SoftShadow
#include "zuv_gamesys/model.hpp"     // Model, BuiltinMesh, Sprite
#include "zuv_gamesys/script.hpp"    // Script, FieldValue, InterfaceAttachment
