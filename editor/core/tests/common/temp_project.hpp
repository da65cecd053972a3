#pragma once
// A fresh folder under the system's temporary folder for each test, removed
// afterwards, with helpers to make a project in it from a template and to
// read and write its files directly (bypassing the editor, so a test sees
// exactly what reached the disk).

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "zuv_editor_core/templates.hpp"

namespace zuv_editor::testing {

class TempProjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        root_ = std::filesystem::temp_directory_path() /
                ("zuv_editor_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // The project folder the tests make their project in (not yet created).
    std::filesystem::path project_folder() const { return root_ / "game"; }

    // Makes a project of the template in project_folder(); a failure stops
    // the test.
    std::filesystem::path make_project(ProjectTemplate kind = ProjectTemplate::Starter3d,
                                       std::string name = "Test Game") {
        NewProjectChoices choices;
        choices.name = std::move(name);
        choices.template_kind = kind;
        auto made = create_from_template(project_folder(), choices);
        EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().text());
        return project_folder();
    }

    void write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path path = project_folder() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(project_folder() / relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(project_folder() / relative);
    }

    std::filesystem::path root_;
};

}  // namespace zuv_editor::testing
