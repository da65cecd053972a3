/*
 * Connects a UI context's clipboard callbacks to SDL's clipboard functions.
 */
#include "zuv_editor_app/system_clipboard.hpp"

#include <SDL2/SDL.h>

#include <string>

namespace zuv_editor {

void join_system_clipboard(zuv_ui::Context& context) {
    context.set_clipboard({
        .read =
            [] {
                char* text = SDL_GetClipboardText();
                std::string out = text != nullptr ? text : "";
                // SDL allocated the text, so SDL frees it, after the copy.
                SDL_free(text);
                // Empty when SDL gave null.
                return out;
            },
        .write = [](std::string_view text) { SDL_SetClipboardText(std::string(text).c_str()); },
    });
}

}  // namespace zuv_editor
