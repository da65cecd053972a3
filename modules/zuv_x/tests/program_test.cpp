/*
 * Parses small scripts and checks what a Program reports about its top-level declarations: its
 * classes and functions, the main class for a preferred name, and the fields that class shows with
 * their start values. The helpers reduce an answer to a string, so most cases are rows of source,
 * preferred name and expected text. The scripts are only parsed, so start values come from the
 * declarations and not from running code.
 */
#include "zuv_x/program.hpp"

#include <gtest/gtest.h>

#include "zuv_x/parser.hpp"

namespace zuv_x {
namespace {

// A parse failure is recorded and an empty Program returned, so the calling test goes on and fails
// on its own comparison instead of dereferencing a missing result.
Program parse(const std::string& source) {
    auto program = parse_program(source);
    EXPECT_TRUE(program.has_value()) << source << ": " << program.error().message;
    return program ? std::move(*program) : Program{};
}

// The temporary Program is gone after the first statement; the ClassPtr keeps the class alive
// while its name is copied. A null pointer means no main class.
std::string main_name(const std::string& source, std::string_view preferred) {
    ClassPtr c = parse(source).main_class(preferred);
    return c ? std::string(c->name.text()) : "<none>";
}

// The preferred name matches without regard to letter case, beyond ASCII too: `ärger` finds
// `ÄRGER`, where the fallback to the smallest name by bytes would give `Zed`. Only top-level
// classes count, so `Inner` inside a function is not found.
TEST(Program, MainClassPrefersTheStemThenTheSmallestName) {
    struct Case {
        std::string source;
        std::string preferred;
        std::string expected;
    } cases[] = {
        {"CREATE Enemy[ ] CREATE Player[ ]", "player", "Player"},
        {"CREATE Player[ ] CREATE Enemy[ ]", "PLAYER", "Player"},
        {"CREATE Zeta[ ] CREATE Alpha[ ]", "main", "Alpha"},
        {"CREATE ab[ ] CREATE a[ ] CREATE B[ ]", "none", "B"},  // bytes: "B" < "a" < "ab"
        {"CREATE Straße[ ] CREATE Aa[ ]", "STRASSE", "Aa"},     // lower-casing, not case folding
        {"CREATE ÄRGER[ ] CREATE Zed[ ]", "ärger", "ÄRGER"},
        {"CREATE X[ ] CREATE X[ ]", "x", "X"},
        {"CREATE F()[ CREATE Inner[ ] ] INTEGER x", "inner", "<none>"},
        {"", "main", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(main_name(c.source, c.preferred), c.expected) << c.source;
}

TEST(Program, DuplicateClassNamesKeepSourceOrder) {
    Program program = parse("CREATE B[ ]\nCREATE A[ ]\nCREATE B[ INTEGER second ]\nCREATE F()[ ]");
    std::vector<ClassPtr> classes = program.classes();
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0]->line, 1u);
    EXPECT_EQ(classes[2]->line, 3u);
    // The stable sort keeps the first B ahead of the second.
    EXPECT_EQ(program.main_class("b")->line, 1u);
    ASSERT_EQ(program.functions().size(), 1u);
    EXPECT_EQ(program.functions()[0]->name.text(), "F");
}

// "name TYPE value vis" for each listed field.
std::string listing(const std::string& source, std::string_view preferred = "main") {
    // Entries are joined by a comma and a space. An empty string value leaves two spaces in a row,
    // as in `Name STRING  EDIT`.
    std::string out;
    for (const ScriptFieldEntry& e : parse(source).declared_fields(preferred)) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {} {} {}", e.name, e.type.to_text(), e.value.to_text(),
                           e.visibility == Visibility::Edit ? "EDIT" : "PUBLIC");
    }
    return out;
}

// A start value is taken from a literal that fits the type, with at most one minus sign; otherwise
// the type's default is listed. So -2 becomes -2.0 for a FLOAT, while `2 * 3` is not worked out
// and gives 0.0. A VECTOR needs three numbers, and a field with neither EDIT nor PUBLIC is left
// out.
TEST(Program, DeclaredFieldsStartValues) {
    struct Case {
        std::string field;
        std::string expected;
    } cases[] = {
        {"EDIT FLOAT Speed: -2", "Speed FLOAT -2.0 EDIT"},
        {"EDIT FLOAT Speed: 2.5", "Speed FLOAT 2.5 EDIT"},
        {"EDIT FLOAT Speed: 2 * 3", "Speed FLOAT 0.0 EDIT"},
        {"EDIT FLOAT Speed: - -2", "Speed FLOAT 0.0 EDIT"},
        {"EDIT INTEGER Lives: -3", "Lives INTEGER -3 EDIT"},
        {"EDIT INTEGER Lives: 3.5", "Lives INTEGER 0 EDIT"},
        {"EDIT INTEGER Lives: -9223372036854775807", "Lives INTEGER -9223372036854775807 EDIT"},
        {"EDIT STRING Name: 'Bob'", "Name STRING Bob EDIT"},
        {"EDIT STRING Name: 5", "Name STRING  EDIT"},
        {"EDIT BOOL On: TRUE", "On BOOL TRUE EDIT"},
        {"EDIT BOOL On: 1", "On BOOL FALSE EDIT"},
        {"EDIT VECTOR Offset: VECTOR(1, -2, 3.5)", "Offset VECTOR (1.0, -2.0, 3.5) EDIT"},
        {"EDIT VECTOR Offset: VECTOR(1, 2)", "Offset VECTOR (0.0, 0.0, 0.0) EDIT"},
        {"EDIT VECTOR Offset: VECTOR(1, 2, x)", "Offset VECTOR (0.0, 0.0, 0.0) EDIT"},
        {"EDIT VECTOR Offset", "Offset VECTOR (0.0, 0.0, 0.0) EDIT"},
        {"PUBLIC INDEX Items: [1, 2]", "Items INDEX [] PUBLIC"},
        {"PUBLIC OBJECT Bag", "Bag OBJECT {} PUBLIC"},
        {"PUBLIC ANY Thing: 5", "Thing ANY NULL PUBLIC"},
        {"PUBLIC Enemy Target\n", "Target Enemy NULL PUBLIC"},
        {"FLOAT Hidden: 1.0", ""},
    };
    // The wrapper puts ` ]` on the same line as the field, which is why the row typed by a class
    // name brings its own line break.
    for (const Case& c : cases)
        EXPECT_EQ(listing("CREATE Main[ " + c.field + " ]"), c.expected) << c.field;
}

// Fields of the farthest ancestor come first. For `a` in the pair that ride each other, the chain
// goes from A to B and stops on meeting A again, so Y is listed before X.
TEST(Program, DeclaredFieldsFollowTheRideChainInThisFile) {
    struct Case {
        std::string source;
        std::string preferred;
        std::string expected;
    } cases[] = {
        {"CREATE Base[ EDIT FLOAT A: 1.0 PUBLIC INTEGER B ]\nCREATE Player RIDE Base[ EDIT STRING "
         "C: 'c' ]",
         "player", "A FLOAT 1.0 EDIT, B INTEGER 0 PUBLIC, C STRING c EDIT"},
        // Declared again with EDIT: the parent's position, the child's type and start.
        {"CREATE Base[ EDIT FLOAT A: 1.0 PUBLIC INTEGER B ]\nCREATE Player RIDE Base[ EDIT INTEGER "
         "A: 7 ]",
         "player", "A INTEGER 7 EDIT, B INTEGER 0 PUBLIC"},
        // Declared again without a modifier: gone from the listing.
        {"CREATE Base[ EDIT FLOAT A: 1.0 PUBLIC INTEGER B ]\nCREATE Player RIDE Base[ FLOAT A ]",
         "player", "B INTEGER 0 PUBLIC"},
        // A parent from another file is not consulted.
        {"CREATE Player RIDE Elsewhere[ EDIT FLOAT A ]", "player", "A FLOAT 0.0 EDIT"},
        // Two classes that ride each other list each field once.
        {"CREATE A RIDE B[ EDIT FLOAT X ]\nCREATE B RIDE A[ EDIT FLOAT Y ]", "a",
         "Y FLOAT 0.0 EDIT, X FLOAT 0.0 EDIT"},
        {"CREATE A RIDE A[ EDIT FLOAT X ]", "a", "X FLOAT 0.0 EDIT"},
        // The first class of the parent's name in source order is the parent.
        {"CREATE P[ EDIT FLOAT First ]\nCREATE P[ EDIT FLOAT Second ]\nCREATE Q RIDE P[ ]", "q",
         "First FLOAT 0.0 EDIT"},
        {"INTEGER x: 1", "main", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(listing(c.source, c.preferred), c.expected) << c.source;
}

}  // namespace
}  // namespace zuv_x
