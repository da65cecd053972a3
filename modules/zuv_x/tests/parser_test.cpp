/*
 * Feeds short scripts to parse_program and check_program and compares the outcome as text. A good
 * parse goes through parse_text to test::print and comes back as a prefix-style tree; a failed one
 * becomes `error line:column: message`. The error tables run each source through both entry points
 * and demand the same answer. Tests that need what the printed form leaves out, such as positions
 * or the lifetime of a declaration, read the nodes directly.
 */
#include "zuv_x/parser.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tree_print.hpp"

namespace zuv_x {
namespace {

struct Case {
    std::string source;
    // Top-level statements are joined by ` | `, so `f | 1` means two statements; those of a block
    // stand in square brackets with spaces between them.
    std::string tree;
};

// A failed parse becomes text rather than a fatal assertion, so a row that expects a tree shows
// the parser's message in its diff, and the error tables can use the same helper.
std::string parse_text(const std::string& source) {
    auto program = parse_program(source);
    if (!program) {
        return fmt::format("error {}:{}: {}", program.error().line, program.error().column,
                           program.error().message);
    }
    return test::print(*program);
}

void expect_trees(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(parse_text(c.source), c.tree) << c.source;
}

// Operators of one level group to the left. In `a != b >= c <= d > e % f / g`, `e % f` is divided
// by `g`, then `>=`, `<=` and `>` nest left to right, and `!=`, the loosest of them, takes the
// result as its right side. A prefix operator binds tighter than `==` but looser than `.` and a
// call, so `NOT a == b` compares `(not a)` with `b`, while `-a.b` negates the member.
TEST(Parser, Expressions) {
    // Some tokens react to a line break before them: `(`, `[` and `-` then start a new statement,
    // while a leading `.` still continues the expression. An operator at the end of a line pulls
    // in the next one.
    expect_trees({
        {"", ""},
        {"# nothing\n", ""},
        {"Score: Score + 1", "(set Score (+ Score 1))"},
        {"a - b - c", "(- (- a b) c)"},
        {"a OR b AND c", "(or a (and b c))"},
        {"a || b && c", "(or a (and b c))"},
        {"1 + 2 * 3", "(+ 1 (* 2 3))"},
        {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
        {"a < b == c", "(== (< a b) c)"},
        {"a < b < c", "(< (< a b) c)"},
        {"a != b >= c <= d > e % f / g", "(!= a (> (<= (>= b c) d) (/ (% e f) g)))"},
        {"(a)", "a"},
        {"-a.b", "(neg (. a b))"},
        {"NOT f(x)", "(not (call f x))"},
        {"NOT a == b", "(== (not a) b)"},
        {"!a", "(not a)"},
        {"- -x", "(neg (neg x))"},
        {"NOT NOT x", "(not (not x))"},
        {"EXIST x.y", "(exist (. x y))"},
        {"a.b.c(1)[2]", "(idx (call (. (. a b) c) 1) 2)"},
        {"x.NEW Entity.FLOAT", "(. x NEW) | (. Entity FLOAT)"},
        {"Player\n.Health", "(. Player Health)"},
        {"f\n(1)", "f | 1"},
        {"f(1)", "(call f 1)"},
        {"Items\n[0]", "Items | [0]"},
        {"x: a\n-1", "(set x a) | (neg 1)"},
        {"x: a - 1", "(set x (- a 1))"},
        {"x: a -\n1", "(set x (- a 1))"},
        {"[1, 2, 3,]", "[1 2 3]"},
        {"[]", "[]"},
        {"[[1], []]", "[[1] []]"},
        {"{Speed: 5, 'two words': 2,}", "{Speed:5 two words:2}"},
        {"{}", "{}"},
        {"{a: 1, a: 2}", "{a:1 a:2}"},
        {"INVOKE('Sphere')", "(invoke 'Sphere')"},
        {"INSTANTIATE('Cube', 2)", "(instantiate 'Cube' 2)"},
        {"STRING(5)", "(STRING 5)"},
        {"VECTOR(1, 2.5, -3)", "(VECTOR 1 2.5 (neg 3))"},
        {"VOID()", "(VOID)"},
        {"NEW Enemy", "(new Enemy)"},
        {"NEW Enemy(1, 2).Go()", "(call (. (new Enemy 1 2) Go))"},
        {"f()()", "(call (call f))"},
        {"TRUE FALSE NULL THIS", "TRUE | FALSE | NULL | THIS"},
        {"'hi' 4.25 7", "'hi' | 4.25 | 7"},
    });
}

// What follows two names decides how they are read. `Enemy Target` declares a variable when a `:`
// or a line break comes next, but before `]` or the end of the file it is two expression
// statements. A built-in type needs no such sign: `INTEGER Score` declares on its own.
TEST(Parser, Statements) {
    // GIVE takes values only from its own line, while `NEW Enemy` still picks up an instance name
    // from the next one. A lone word in a parameter list is a name of type ANY; with two, the
    // first is the type, so `(x y)` is a parameter `y` of type `x`.
    expect_trees({
        {"IF (a)[ ] ELSE IF (b)[ x ] ELSE [ y ]", "(if a [] elif b [x] else [y])"},
        {"IF (a)[ b: 1 ]", "(if a [(set b 1)])"},
        {"LOOP (i < 3)[ i: i + 1 ]", "(loop (< i 3) [(set i (+ i 1))])"},
        {"GRAB x IN Items[ DISPLAY[x] ]", "(grab x Items [(display x)])"},
        {"GRAB x IN (Items[0])[ ]", "(grab x (idx Items 0) [])"},
        {"GRAB x IN a.b[ SKIP EXIT ]", "(grab x (. a b) [skip exit])"},
        {"GIVE\nx", "(give) | x"},
        {"GIVE x, y", "(give x y)"},
        {"IF (a)[ GIVE ]", "(if a [(give)])"},
        {"GIVE", "(give)"},
        {"DISPLAY[]", "(display)"},
        {"DISPLAY('a', b)", "(display 'a' b)"},
        {"WAIT 0.5", "(wait 0.5)"},
        {"TAKE Physics, 'util.x'", "(take Physics \"util.x\")"},
        {"BRING Math", "(take Math)"},
        {"CALL Jump()", "(call Jump)"},
        {"NEW Boss Enemy(1)", "(newinst Boss Enemy 1)"},
        {"NEW Boss Enemy", "(newinst Boss Enemy)"},
        {"NEW Enemy(1)", "(new Enemy 1)"},
        {"NEW Enemy\nBoss", "(newinst Enemy Boss)"},
        {"a.b: 1\nItems[0]: 2", "(set (. a b) 1) | (set (idx Items 0) 2)"},
        {"INTEGER Score", "(var INTEGER Score)"},
        {"INTEGER Score: 3 FLOAT Speed: 1.5", "(var INTEGER Score 3) | (var FLOAT Speed 1.5)"},
        {"Enemy Target\n", "(var Enemy Target)"},
        {"Enemy Target: NULL", "(var Enemy Target NULL)"},
        {"Enemy Target", "Enemy | Target"},
        {"IF (a)[ Enemy Target ]", "(if a [Enemy Target])"},
        {"Enemy\nTarget", "Enemy | Target"},
        {"Enemy.Count", "(. Enemy Count)"},
        {"INTEGER(x)", "(INTEGER x)"},
        {"Target: 5", "(set Target 5)"},
        {"Enemy Spawn()[ ]", "(fn Spawn () -> (Enemy) [])"},
        {"VOID CREATE Update()[ ]", "(fn Update () [])"},
        {"VOID Update()[ ]", "(fn Update () [])"},
        {"CREATE Go(a, INTEGER b, Enemy c)[ GIVE a ]",
         "(fn Go (ANY a INTEGER b Enemy c) [(give a)])"},
        {"CREATE F(x y)[ ]", "(fn F (x y) [])"},
        {"INTEGER, FLOAT CREATE Pair()[ GIVE 1, 2.0 ]",
         "(fn Pair () -> (INTEGER FLOAT) [(give 1 2.0)])"},
        {"INTEGER, FLOAT Pair()[ ]", "(fn Pair () -> (INTEGER FLOAT) [])"},
        {"CREATE Outer()[ CREATE Inner()[ ] CREATE K[ ] ]",
         "(fn Outer () [(fn Inner () []) (class K)])"},
        {"CREATE Enemy RIDE Actor [ FLOAT Speed: 1.0 VOID CREATE Update()[ ] ]",
         "(class Enemy ride Actor (field - FLOAT Speed 1.0) (fn Update () []))"},
        {"CREATE P[ PUBLIC FLOAT Speed: 5.0 EDIT VECTOR At CREATE Go()[ ] Enemy Target\n INTEGER "
         "Get()[ ] ]",
         "(class P (field PUBLIC FLOAT Speed 5.0) (field EDIT VECTOR At) (field - Enemy Target) "
         "(fn Go () []) (fn Get () -> (INTEGER) []))"},
    });
}

TEST(Parser, Positions) {
    auto program =
        parse_program("x: a +\n  f(1)[2].y\nIF (c)[\n]\n  INTEGER n\nCREATE K[ FLOAT s\n]");
    // Fatal, because the lines below dereference the result. gtest evaluates the streamed text
    // only on failure, so error() is not called after a good parse.
    ASSERT_TRUE(program.has_value()) << program.error().message;
    const auto& stmts = program->statements;
    ASSERT_EQ(stmts.size(), 4u);
    const auto& assign = stmts[0]->as<AssignStmt>();
    EXPECT_EQ(assign.line, 1u);
    const auto& add = assign.value->as<BinaryExpr>();
    EXPECT_EQ(add.line, 1u);
    EXPECT_EQ(add.column, 6u);
    const auto& member = add.right->as<MemberExpr>();  // f(1)[2].y
    EXPECT_EQ(member.column, 10u);
    const auto& index = member.object->as<IndexExpr>();
    EXPECT_EQ(index.column, 7u);
    const auto& call = index.object->as<CallExpr>();
    EXPECT_EQ(call.line, 2u);
    EXPECT_EQ(call.column, 4u);
    EXPECT_EQ(call.callee->column, 3u);
    EXPECT_EQ(stmts[1]->line, 3u);
    EXPECT_EQ(stmts[2]->line, 5u);
    const auto& cls = *stmts[3]->as<ClassStmt>().decl;
    EXPECT_EQ(cls.line, 6u);
    EXPECT_EQ(cls.fields.at(0).line, 6u);
}

struct ErrorCase {
    std::string source;
    std::string error;  // "line:col: message"
};

// check_program answers the other way round from parse_program: a value means failure and an empty
// result means the text parsed. The format matches the error branch of parse_text, so one expected
// string serves both.
std::string check_text(const std::string& source) {
    auto error = check_program(source);
    if (!error) return "no error";
    return fmt::format("error {}:{}: {}", error->line, error->column, error->message);
}

// The editor's check must find the error the runtime's parse finds.
void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(parse_text(c.source), "error " + c.error) << c.source;
        EXPECT_EQ(check_text(c.source), "error " + c.error) << c.source;
    }
}

// Errors at the end of the file point one column past the last character: `x: 1 +` has six, so the
// missing operand is at 1:7. Argument lists are stricter than list and object literals, which
// accept a trailing comma: in `f(1,)` the comma demands another expression, and `)` at column 5 is
// refused.
TEST(Parser, ExpressionErrors) {
    expect_errors({
        {"x: 1 +", "1:7: expected an expression, found end of file"},
        {"x: (1 + 2", "1:10: expected `)`, found end of file"},
        {"]", "1:1: expected an expression, found `]`"},
        {"a.5", "1:3: expected a member name after `.`, found number 5"},
        {"a.\n'b'", "2:1: expected a member name after `.`, found string"},
        {"[1 2]", "1:4: expected `]` to close the list, found number 2"},
        {"a[1 2]", "1:5: expected `]` to close the index, found number 2"},
        {"{5: 1}", "1:2: expected an object key, found number 5"},
        {"{a 1}", "1:4: expected `:` after the object key, found number 1"},
        {"{a: 1 b: 2}", "1:7: expected `}` to close the object, found name `b`"},
        {"INSTANTIATE 'Sphere'",
         "1:13: INSTANTIATE needs what to spawn in parentheses, e.g. INSTANTIATE(\"Sphere\")"},
        {"INVOKE", "1:7: INVOKE needs what to spawn in parentheses, e.g. INVOKE(\"Sphere\")"},
        {"x: STRING", "1:4: expected an expression, found `STRING`"},
        {"x: NEW 5", "1:8: expected a class name after NEW, found number 5"},
        {"f(1,)", "1:5: expected an expression, found `)`"},
        {"f(1 2)", "1:5: expected `)` to close the argument list, found number 2"},
        {"x: 1.5 ELSE", "1:8: expected an expression, found `ELSE`"},
        {"x: RIDE", "1:4: expected an expression, found `RIDE`"},
        {"x: 2.0 +", "1:9: expected an expression, found end of file"},
    });
}

// Many rows name the offending token, but some checks report column 1 of the line even when the
// text is indented, as for `PUBLIC` after two spaces. A bad assignment target is reported at its
// node's position, so `a + b: 1` points at `+` in column 3 and `f(): x` at `(` in column 2.
TEST(Parser, StatementErrors) {
    // A few rows pin the order of checks. `IF (a)[ TAKE 5 ]` complains of the number at column 14,
    // so the argument of TAKE is examined before the top-of-file rule. `INTEGER, FLOAT Score` is
    // refused at the token after the name: the end of the file at column 21, or 2:1 when another
    // line follows.
    expect_errors({
        {"IF a [ ]", "1:4: expected `(` after IF, found name `a`"},
        {"IF (a [ ]", "1:9: expected an expression, found `]`"},
        {"IF (a b)[ ]", "1:7: expected `)`, found name `b`"},
        {"IF (a) x", "1:8: expected `[` to open a block, found name `x`"},
        {"IF (a)[ ] ELSE x", "1:16: expected `[` to open a block, found name `x`"},
        {"ELSE [ ]", "1:1: expected an expression, found `ELSE`"},
        {"LOOP x", "1:6: expected `(` after LOOP, found name `x`"},
        {"GRAB 1 IN x[ ]", "1:6: expected a loop variable name after GRAB, found number 1"},
        {"GRAB x OF y[ ]", "1:8: expected IN, as in `GRAB Item IN Items[ ... ]`"},
        {"DISPLAY 'x'", "1:9: expected `[` after DISPLAY, as in DISPLAY[\"Hello\"]"},
        {"DISPLAY['x')", "1:12: expected closing bracket for DISPLAY, found `)`"},
        {"DISPLAY['x',]", "1:13: expected an expression, found `]`"},
        {"TAKE 5", "1:6: TAKE expects a module name or a \"file.x\" path, found number 5"},
        {"BRING Math,", "1:12: TAKE expects a module name or a \"file.x\" path, found end of file"},
        {"CREATE F()[\n  TAKE Physics ]", "2:1: TAKE is only allowed at the top of a file"},
        {"IF (a)[ TAKE 5 ]",
         "1:14: TAKE expects a module name or a \"file.x\" path, found number 5"},
        {"CALL Jump", "1:6: CALL expects a call, e.g. CALL Jump()"},
        {"CALL a.b", "1:7: CALL expects a call, e.g. CALL Jump()"},
        {"  PUBLIC FLOAT x", "1:1: PUBLIC only works on class fields, inside `CREATE Name[ ... ]`"},
        {"x\n  EDIT FLOAT x", "2:1: EDIT only works on class fields, inside `CREATE Name[ ... ]`"},
        {"5: x", "1:1: can only assign to a name, a field or an index"},
        {"f(): x", "1:2: can only assign to a name, a field or an index"},
        {"a + b: 1", "1:3: can only assign to a name, a field or an index"},
        {"  VOID Score", "1:1: a variable cannot be VOID"},
        {"INTEGER, FLOAT Score", "1:21: a variable has exactly one type"},
        {"INTEGER, FLOAT Score\nx", "2:1: a variable has exactly one type"},
        {"INTEGER 5", "1:1: expected an expression, found `INTEGER`"},
        {"INTEGER, FLOAT 5", "1:16: expected a name, found number 5"},
        {"INTEGER, 5 x", "1:10: expected a type, found number 5"},
        {"CREATE 5", "1:8: expected a class or function name after CREATE, found number 5"},
        {"CREATE F(a,)[ ]", "1:12: expected a type, found `)`"},
        {"CREATE F(INTEGER)[ ]", "1:17: expected a parameter name, found `)`"},
        {"CREATE F(a b c)[ ]", "1:14: expected `)` to close the parameter list, found name `c`"},
        {"CREATE F()", "1:11: expected `[` to open a block, found end of file"},
        {"IF (a)[\n  x: 1\n", "3:1: unclosed block: expected `]`"},
        {"CREATE K RIDE [ ]", "1:15: expected a parent class after RIDE, found `[`"},
        {"CREATE K ( ]", "1:12: expected a type, found `]`"},
        {"CREATE K FLOAT", "1:10: expected `[` to open the class body, found `FLOAT`"},
        {"CREATE Enemy[ FLOAT x", "1:22: unclosed class `Enemy`: expected `]`"},
        {"CREATE K[ EDIT INDEX Items ]",
         "1:1: EDIT fields must be STRING, INTEGER, FLOAT, BOOL or VECTOR; `Items` "
         "is INDEX (use PUBLIC to show it read-only)"},
        {"CREATE K[\n EDIT Enemy Boss\n]",
         "2:1: EDIT fields must be STRING, INTEGER, FLOAT, BOOL or VECTOR; `Boss` "
         "is Enemy (use PUBLIC to show it read-only)"},
        {"CREATE K[\n  PUBLIC VOID CREATE Go()[ ] ]",
         "2:1: PUBLIC goes in front of a field, not a method"},
        {"CREATE K[ PUBLIC CREATE Go()[ ] ]",
         "1:25: PUBLIC goes in front of a field (`PUBLIC FLOAT Speed: 5.0`), not a method"},
        {"CREATE K[ EDIT 5 ]", "1:16: expected a field after EDIT, like `EDIT FLOAT Speed: 5.0`"},
        {"CREATE K[ 5 ]",
         "1:11: class bodies hold fields (`FLOAT Speed: 1.0`) and methods (`VOID CREATE Update()[ "
         "]`), found "
         "number 5"},
        {"CREATE K[ Enemy Target ]",
         "1:11: class bodies hold fields (`FLOAT Speed: 1.0`) and methods (`VOID CREATE Update()[ "
         "]`), found "
         "name `Enemy`"},
        {"CREATE K[ CREATE 5 ]", "1:18: expected a method name, found number 5"},
        {"Score = 1", "1:7: x assigns with ':' (e.g. `Score: Score + 1`); use '==' to compare"},
    });
}

// Tokens are read as the parse reaches them, and those of finished
// statements let go: the error is the first in the file, and one far down
// still names its place.
TEST(Parser, TheFirstErrorInTheFileIsReported) {
    std::string long_file;
    for (int i = 0; i < 2000; ++i) long_file += fmt::format("FLOAT Speed{}: {}.5 % Dt\n", i, i);
    expect_errors({
        {"x: 1\n@", "2:1: unexpected character '@'"},
        {"x: 1\ny: 'open", "2:4: unterminated string"},
        {long_file + "CREATE K[ 5 ]",
         "2001:11: class bodies hold fields (`FLOAT Speed: 1.0`) and methods (`VOID CREATE "
         "Update()[ ]`), found number 5"},
        {long_file + "IF (a)[\n  x: 1\n", "2003:1: unclosed block: expected `]`"},
    });
    EXPECT_EQ(check_text(long_file), "no error");
    EXPECT_EQ(check_text(""), "no error");
}

// The parser stops at its first syntax error, yet a lexer error anywhere in
// the text is the one reported: the rest of the text is read for one.
TEST(Parser, ALexerErrorAnywhereComesBeforeASyntaxError) {
    std::string long_file;
    for (int i = 0; i < 2000; ++i) long_file += fmt::format("FLOAT Speed{}: {}.5 % Dt\n", i, i);
    // Ten parentheses past the limit, so the parse by itself ends in the nesting error; a stray
    // `@` on the next line must still win over it.
    const std::string deep = "x: " + std::string(kMaxNesting + 10, '(');
    expect_errors({
        {"x: ]\n@", "2:1: unexpected character '@'"},
        {"x: ]\n@\ny: 'open", "2:1: unexpected character '@'"},
        {"x: ]\ny: 99999999999999999999", "2:4: integer too large"},
        {"CREATE K[ 5 ]\n" + long_file + "z: 'open", "2002:4: unterminated string"},
        {deep + "\n@", "2:1: unexpected character '@'"},
        {"IF (a)[\n  x: 1\n@", "3:1: unexpected character '@'"},
        // Without one, the syntax error stands.
        {"x: ]\ny: 1", "1:4: expected an expression, found `]`"},
        {"CREATE K[ 5 ]\n" + long_file,
         "1:11: class bodies hold fields (`FLOAT Speed: 1.0`) and methods (`VOID CREATE "
         "Update()[ ]`), found number 5"},
    });
}

// Source nested far beyond any real script must be refused with a message,
// not by exhausting the native stack, and the refusal must name where.
TEST(Parser, DeepNestingIsRefused) {
    const std::string message =
        fmt::format("blocks and expressions nest too deeply (more than {} levels)", kMaxNesting);
    auto repeat = [](std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // The rows deepen the tree by different routes: brackets, literals, prefix operators, postfix
    // chains, blocks and functions. Several are never closed, and these must be refused for depth
    // before the parser gets to the end and complains of a missing bracket.
    const std::string deep_sources[] = {
        "x: " + repeat("(", 100000) + "1" + repeat(")", 100000),
        "x: " + repeat("[", 100000),
        "x: " + repeat("{a: ", 100000),
        "x: " + repeat("- ", 100000) + "1",
        "x: " + repeat("NOT ", 100000) + "1",
        "x: a" + repeat(".b", 100000),
        "x: f" + repeat("()", 100000),
        "x: a" + repeat("[0]", 100000),
        repeat("IF (a)[ ", 100000),
        repeat("CREATE F()[ ", 100000),
        "x: " + repeat("f(", 100000),
    };
    for (const std::string& source : deep_sources) {
        auto program = parse_program(source);
        ASSERT_FALSE(program.has_value()) << source.substr(0, 20);
        EXPECT_EQ(program.error().message, message) << source.substr(0, 20);
        EXPECT_EQ(program.error().line, 1u);
        EXPECT_GT(program.error().column, 1u);
    }

    // Nesting that real scripts use stays well inside the limit.
    const std::string fine[] = {
        "x: " + repeat("(", 100) + "1" + repeat(")", 100),
        "x: 1" + repeat(" + 1", 200),
        "x: 1" + repeat(" + 1", 100000),
        repeat("IF (a)[ ", 100) + "x: " + repeat("(", 50) + "1" + repeat(")", 50) +
            repeat(" ]", 100),
    };
    // The sum of 100001 terms has to parse: a run of `+` does not count towards the limit,
    // although an equally long run of `.b` does. The last row checks that 100 blocks and 50
    // parentheses fit together, since both use up the same allowance.
    for (const std::string& source : fine) {
        auto program = parse_program(source);
        EXPECT_TRUE(program.has_value()) << source.substr(0, 20) << ": " << program.error().message;
    }
}

TEST(Parser, NestingLimitNamesTheLineAndColumn) {
    std::string source = "x: 1\ny: ";
    for (std::uint32_t i = 0; i < kMaxNesting; ++i) source += "(";
    auto program = parse_program(source + "1");
    ASSERT_FALSE(program.has_value());
    EXPECT_EQ(program.error().line, 2u);
    // The first parenthesis sits at column 4; the guard trips inside the run.
    EXPECT_GT(program.error().column, 4u);
    EXPECT_LE(program.error().column, 4u + kMaxNesting);
}

// VOID and a missing result type both leave `results` empty, so that list does not tell them
// apart. A parameter written without a type is recorded as the built-in Any.
TEST(Parser, DeclarationRecords) {
    auto program = parse_program(
        "INTEGER, FLOAT CREATE Pair()[ ]\nVOID CREATE V()[ ]\nCREATE C(t)[ ]\n"
        "CREATE A RIDE Base[ ]\nCREATE B RIDE Base[ ]");
    ASSERT_TRUE(program.has_value());
    const auto& pair = *program->statements[0]->as<FunctionStmt>().decl;
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    EXPECT_EQ(pair.results,
              (std::vector<XType>{XType::builtin(XType::Integer), XType::builtin(XType::Float)}));
    EXPECT_EQ(pair.line, 1u);
    EXPECT_TRUE(program->statements[1]->as<FunctionStmt>().decl->results.empty());
    const auto& c = *program->statements[2]->as<FunctionStmt>().decl;
    EXPECT_TRUE(c.results.empty());
    ASSERT_EQ(c.params.size(), 1u);
    EXPECT_EQ(c.params[0].type, XType::builtin(XType::Any));
    // Base is not declared in this source: the parser records the parent's name without needing
    // the class to exist.
    EXPECT_EQ(program->statements[3]->as<ClassStmt>().decl->parent->text(), "Base");
    EXPECT_EQ(program->statements[4]->as<ClassStmt>().decl->parent->text(), "Base");
}

// Copying the pointer before the inner block ends is what keeps the declaration alive. The body
// and its statements must stay with the declaration, not go away with the Program.
TEST(Parser, DeclarationsOutliveTheProgram) {
    FunctionPtr kept;
    {
        auto program = parse_program("CREATE F(a)[ GIVE a + 1 ]");
        ASSERT_TRUE(program.has_value());
        kept = program->statements[0]->as<FunctionStmt>().decl;
    }
    ASSERT_EQ(kept->body->statements.size(), 1u);
    EXPECT_EQ(test::print(*kept->body->statements[0]), "(give (+ a 1))");
}

}  // namespace
}  // namespace zuv_x

namespace zuv_x {
namespace {

TEST(Parser, ErrorsPrintWithFileLineAndColumn) {
    auto program = parse_program("x: 1\n\n  IF (a)[ ]\n    y: ]");
    ASSERT_FALSE(program.has_value());
    EXPECT_EQ(program.error().with_file("scripts/enemy.x").text(),
              "scripts/enemy.x:4:8: expected an expression, found `]`");
}

}  // namespace
}  // namespace zuv_x
