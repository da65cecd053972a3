#pragma once
// The cinematics' letterbox bars, caption and fade, shown as interface
// panels appended after the shown document's own elements, so they lie over
// it and also show when the camera has no interface.

#include <string>

#include "zuv_gamesys/requests.hpp"

namespace zuv_xui {

// Whether the overlay asks for panels at all: some letterbox, some fade or a
// caption. Panels may be needed and still none written (a fade too faint to
// give any alpha).
bool cinematic_panels_needed(const zuv_gamesys::CinematicOverlay& overlay);

// The panels as one interface document: the top and bottom bars, the
// caption and the fade, each present only when it shows, in that order.
// Every element carries an id starting with "__cinematic-", so scripts can
// restyle or hide them like their own elements.
std::string cinematic_overlay_markup(const zuv_gamesys::CinematicOverlay& overlay);

}  // namespace zuv_xui
