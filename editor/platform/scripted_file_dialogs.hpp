#pragma once
// File dialogs answered by a script, for tests of the code that shows them:
// each dialog is recorded, and the answers are handed out in order.

#include <deque>
#include <filesystem>
#include <vector>

#include "zuv_editor_platform/file_dialogs.hpp"

namespace zuv_editor {

class ScriptedFileDialogs final : public FileDialogs {
  public:
    using Answer = zuv_base::Result<std::vector<std::filesystem::path>>;

    std::deque<Answer> answers;     // the next dialogs' answers; none left: cancelled
    std::vector<FileDialog> shown;  // every dialog shown, in order

    Answer show(const FileDialog& dialog) override {
        shown.push_back(dialog);
        if (answers.empty()) return std::vector<std::filesystem::path>{};
        Answer answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

}  // namespace zuv_editor
