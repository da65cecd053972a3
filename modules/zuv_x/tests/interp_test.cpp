/*
 * Runs small scripts through the interpreter and compares what they show, or the error they end
 * with, against exact text, so messages, lines and columns are part of the contract checked here.
 * Most tests are tables of rows handed to `run_source`; the rest parse a program, run it in an
 * `Interp` with a `TestHost`, and then enter it through functions, methods, fields or coroutines.
 * A program must be run before its functions and classes can be entered, and an `Interp` keeps its
 * declarations from one program to the next. The host records displayed lines and the calls made
 * to it, which the tests read back. Later groups lower the step or byte limit to place a failure
 * at one chosen statement.
 */
#include <pthread.h>

#include <gtest/gtest.h>

#include "test_host.hpp"

namespace zuv_x {
namespace {

using testing::run_source;
using testing::TestHost;

// One row of a table. Expected text is compared whole, so a script that shows lines and then fails
// lists those lines first and the error last. Error positions are line and column counted from 1
// within `source`, which means that adding a space or a newline to a script moves the numbers its
// row expects.
struct Case {
    const char* name;
    const char* source;
    const char* expected;  // DISPLAY lines joined by "\n", then "error:" and the error text
};

// `EXPECT_EQ` lets the remaining rows run after one fails, and the row's name in the message tells
// which it was. Rows in one table should therefore have distinct names.
void run_table(const std::vector<Case>& cases) {
    // The result is a `std::string`, so comparing it with the row's `const char*` compares
    // characters and not pointers.
    for (const auto& c : cases) EXPECT_EQ(run_source(c.source), c.expected) << c.name;
}

// Binary operator and index errors carry the column of the operator or bracket, not of the
// operand: in `DISPLAY[1 / 0]` the `1` stands at column 9 and the error names column 11, the
// slash. Unary minus and unknown names report where they themselves start.
TEST(InterpExpressions, Table) {
    // The wrap row walks the 64-bit edges. With M at 9223372036854775807, M + 1 wraps to the
    // smallest INTEGER, negating that gives it back, and M * 2 is -2. The smallest INTEGER divided
    // by -1 has no 64-bit result and is undefined for plain C++ signed division, so the
    // interpreter must handle a divisor of -1 itself: the quotient wraps and the remainder is 0. A
    // remainder takes the sign of its left side, as -7 % 2 gives -1.
    run_table({
        {"arithmetic", "DISPLAY[1 + 2 * 3, 7 / 2, -7 % 2, 6 / 2.0, 'a' + 5]", "7 3 -1 3.0 a5"},
        {"wrap",
         "INTEGER M: 9223372036854775807\nDISPLAY[M + 1, -(M + 1), M * 2, (M + 1) / -1, (M + 1) % "
         "-1, 7 % -1]",
         "-9223372036854775808 -9223372036854775808 -2 -9223372036854775808 0 0"},
        {"division by zero", "DISPLAY[1 / 0]", "error:1:11: division by zero"},
        {"remainder by zero", "INTEGER Z: 0\nDISPLAY[1.0 / Z, 5 % 2.0]\nDISPLAY[5 % Z]",
         "inf 1.0\nerror:3:11: division by zero"},
        {"short circuit", "INTEGER A: 0\nDISPLAY[A AND F(), 'x' OR F(), 1 AND 2]",
         "FALSE TRUE TRUE"},
        {"not", "DISPLAY[NOT '', NOT [], NOT 0.0]", "TRUE FALSE TRUE"},
        {"negate", "DISPLAY[-'a']", "error:1:9: cannot negate STRING"},
        {"exist", "DISPLAY[EXIST 0, EXIST '', EXIST NULL]", "TRUE TRUE FALSE"},
        {"exist unknown", "DISPLAY[EXIST Nope]", "error:1:15: unknown name `Nope`"},
        {"object access",
         "OBJECT O: {A: 1, A: 2, '5': 'five'}\nDISPLAY[O.A, O.Missing, O['Missing'], O[5]]",
         "1 NULL NULL five"},
        {"string index", "STRING S: 'aéb'\nDISPLAY[S[1], S[-1], LENGTH(S)]", "é b 3"},
        {"string index past the end", "STRING S: 'aéb'\nDISPLAY[S[0]]\nDISPLAY[S[3]]",
         "a\nerror:3:10: index 3 is out of range (length 3)"},
        // Indexing keeps the text's character offsets; growing the text in
        // place must not leave stale ones.
        {"string index after growing in place",
         "STRING S: 'é' + 'a'\nDISPLAY[S[0]]\nS: S + 'ü' + 'x'\nDISPLAY[S[2], S[-1], S[-4]]",
         "é\nü x é"},
        {"vector members", "VECTOR V: VECTOR(1, 2, 3)\nDISPLAY[V.x, V.X, V[0], V.Length]",
         "1.0 1.0 1.0 3.7416573867739413"},
        {"vector index range", "VECTOR V\nDISPLAY[V[3]]",
         "error:2:10: index 3 is out of range (length 3)"},
        {"list index", "INDEX L: [10, 20, 30]\nDISPLAY[L[-1], L[1.0]]\nDISPLAY[L[1.5]]",
         "30 20\nerror:3:10: index must be an INTEGER, got FLOAT"},
        {"index into int", "DISPLAY[5[0]]", "error:1:10: cannot index into INTEGER"},
        {"this outside", "DISPLAY[THIS]", "error:1:9: THIS is only available inside a class"},
        {"module without take", "DISPLAY[Math.PI]",
         "error:1:9: `Math` is a module; add `TAKE Math` at the top of the file"},
        {"host module without take", "DISPLAY[Transform]",
         "error:1:9: `Transform` is a module; add `TAKE Transform` at the top of the file"},
        {"typeof", "DISPLAY[TYPEOF(1.5), TYPEOF(LENGTH), TYPEOF(NULL)]", "FLOAT FUNCTION NULL"},
        {"not callable", "INTEGER X: 1\nX()", "error:2:2: INTEGER is not callable"},
        {"left to right",
         "INDEX Log: []\nINTEGER CREATE G()[ Log.Add('G') GIVE 1 ]\n"
         "INTEGER CREATE H()[ Log.Add('H') GIVE 2 ]\nANY CREATE F(A, B)[ GIVE A + B ]\n"
         "DISPLAY[F(G(), H()), Log]",
         "3 [\"G\", \"H\"]"},
        {"new unknown class", "INDEX Log: []\nNEW Nope(Log.Add(1))\nDISPLAY[Log]",
         "error:2:1: unknown class `Nope`"},
        {"spawn", "DISPLAY[INSTANTIATE('Sphere'), INVOKE('Cube')]", "made:Sphere invoked:Cube"},
        {"spawn refused", "INSTANTIATE()", "error:1:1: INSTANTIATE: what to spawn?"},
    });
}

TEST(InterpConversions, Table) {
    // RANGE excludes its end and gives an empty list when the end is not above the start. Its size
    // limit is exact: 10000000 items pass and 10000001 do not. The extremes row spans
    // 18446744073709551614 values; a length computed in signed 64 bits would wrap to -2 and look
    // like an empty range, so the size check has to survive that overflow.
    run_table({
        {"range", "DISPLAY[RANGE(3), RANGE(2, 5), RANGE(5, 2), RANGE(-2), RANGE(2.0)]",
         "[0, 1, 2] [2, 3, 4] [] [] [0, 1]"},
        {"range float", "DISPLAY[RANGE(2.5)]", "error:1:14: RANGE expects INTEGERs"},
        {"range count", "DISPLAY[RANGE()]", "error:1:14: RANGE(n) or RANGE(start, end)"},
        {"range large", "DISPLAY[LENGTH(RANGE(0, 10000000))]\nDISPLAY[RANGE(0, 10000001)]",
         "10000000\nerror:2:14: RANGE is too large"},
        {"range extremes", "DISPLAY[RANGE(-9223372036854775807, 9223372036854775807)]",
         "error:1:14: RANGE is too large"},
        {"length args", "DISPLAY[LENGTH()]", "error:1:15: LENGTH(x) takes one argument"},
        {"typeof args", "DISPLAY[TYPEOF(1, 2)]", "error:1:15: TYPEOF(x) takes one argument"},
        {"integer", "DISPLAY[INTEGER(' 42 '), INTEGER(3.9), INTEGER(-3.9), INTEGER(TRUE)]",
         "42 3 -3 1"},
        {"integer bad text", "DISPLAY[INTEGER('4.2')]",
         "error:1:9: cannot convert \"4.2\" to INTEGER"},
        {"float", "DISPLAY[FLOAT('1e3'), FLOAT(2)]", "1000.0 2.0"},
        {"float bool", "DISPLAY[FLOAT(TRUE)]", "error:1:9: cannot convert BOOL to FLOAT"},
        {"bool", "DISPLAY[BOOL(''), BOOL('0'), BOOL(0.0)]", "FALSE TRUE FALSE"},
        {"vector", "DISPLAY[VECTOR(2), VECTOR(1, 2), VECTOR()]",
         "(2.0, 2.0, 2.0) (1.0, 2.0, 0.0) (0.0, 0.0, 0.0)"},
        {"vector text", "DISPLAY[VECTOR(1, 'a')]", "error:1:9: expected a number, got STRING"},
        {"vector four", "DISPLAY[VECTOR(1, 2, 3, 4)]", "error:1:9: VECTOR takes (x, y, z)"},
        {"object arg", "DISPLAY[OBJECT(1)]", "error:1:9: cannot convert to OBJECT"},
        {"void", "DISPLAY[VOID(1)]", "error:1:9: cannot convert to VOID"},
        {"string", "DISPLAY[STRING([1, 'a'])]", "[1, \"a\"]"},
        {"feature", "DISPLAY[GetFeature('Model')]\nGetFeature('Nope')",
         "<Model feature of 12>\nerror:2:11: GetFeature: no feature here"},
    });
}

// Declaring a name twice is an error inside a block but allowed at the top level, where the later
// declaration wins. Functions follow the same top-level rule, and a class may replace a function
// of its name. These rows run at the top level, where names are globals.
TEST(InterpStatements, Table) {
    run_table({
        {"scopes", "INTEGER X: 1\nIF (TRUE)[ INTEGER X: 2 DISPLAY[X] ]\nDISPLAY[X]", "2\n1"},
        {"declared twice", "IF (TRUE)[ INTEGER X: 1\nINTEGER X: 2 ]",
         "error:2:1: `X` is already declared in this block"},
        {"top level twice", "INTEGER X: 1\nINTEGER X: 2\nDISPLAY[X]", "2"},
        {"loop exit skip",
         "INTEGER I: 0\nLOOP (I < 10)[ I: I + 1\nIF (I == 2)[ SKIP ]\nIF (I == 4)[ EXIT "
         "]\nDISPLAY[I] ]\nDISPLAY['after']",
         "1\n3\nafter"},
        {"grab",
         "GRAB I IN 3[ DISPLAY[I] ]\nGRAB I IN -5[ DISPLAY[I] ]\nGRAB C IN 'ab'[ DISPLAY[C] ]",
         "0\n1\n2\na\nb"},
        {"grab snapshot", "INDEX L: [1, 2]\nGRAB I IN L[ L.Add(I) ]\nDISPLAY[L]", "[1, 2, 1, 2]"},
        {"grab object", "OBJECT O: {B: 1, A: 2}\nGRAB K IN O[ DISPLAY[K] ]", "B\nA"},
        {"grab bad", "GRAB I IN 1.5[ ]", "error:1:1: cannot GRAB items from FLOAT"},
        {"fresh local per turn", "GRAB I IN 2[ INTEGER Y: I DISPLAY[Y] ]", "0\n1"},
        {"typed declaration", "INTEGER N: 2.0",
         "error:1:1: N is INTEGER but got FLOAT (use INTEGER(x) to convert)"},
        {"float from int", "FLOAT F: 2\nDISPLAY[F]", "2.0"},
        {"string hint", "STRING S: 1",
         "error:1:1: S is STRING but got INTEGER (use STRING(x) to convert)"},
        {"lists and objects may be NULL",
         "INDEX L: NULL\nOBJECT O: NULL\nANY A: L\nDISPLAY[L, O, A]\nBOOL B: 1",
         "NULL NULL NULL\nerror:5:1: B is BOOL but got INTEGER"},
        {"vector refuses numbers", "VECTOR V: 1", "error:1:1: V is VECTOR but got INTEGER"},
        {"give several", "ANY CREATE F()[ GIVE 1, 2 ]\nDISPLAY[F()]", "[1, 2]"},
        {"wait outside", "INDEX L: []\nWAIT L.Add(1)\n",
         "error:2:1: WAIT only works in a coroutine's own body: start the method with "
         "Time.Start(\"Name\")"},
        {"top exit", "EXIT", "error:1:1: EXIT/SKIP are only allowed inside LOOP or GRAB"},
        {"top give", "GIVE 1", "error:1:1: GIVE is only allowed inside a function"},
        {"exit in top loop", "LOOP (TRUE)[ EXIT ]\nDISPLAY['ok']", "ok"},
        // A loop tests below its body and jumps back up while the test holds.
        {"loop never entered", "INTEGER I: 5\nLOOP (I < 3)[ DISPLAY[I] ]\nDISPLAY['done']", "done"},
        {"loop over floats", "FLOAT X: 0.5\nLOOP (X < 2)[ X: X + 1 ]\nDISPLAY[X]", "2.5"},
        {"loop test of truth", "INTEGER N: 2\nLOOP (N)[ N: N - 1 ]\nDISPLAY[N]", "0"},
        {"loop test joined", "INTEGER I: 0\nLOOP (I < 2 AND TRUE)[ I: I + 1 ]\nDISPLAY[I]", "2"},
        {"loop test fails on a later turn", "ANY X: 0\nLOOP (X < 2)[ X: 'a' ]",
         "error:2:9: cannot apply Lt to STRING and INTEGER"},
        {"skip in a nested loop",
         "INTEGER I: 0\nLOOP (I < 2)[ I: I + 1\nINTEGER J: 0\nLOOP (J < 3)[ J: J + 1\nIF (J == "
         "2)[ SKIP ]\nDISPLAY[I, J] ] ]",
         "1 1\n1 3\n2 1\n2 3"},
        {"forward call", "DISPLAY[F()]\nINTEGER CREATE F()[ GIVE 5 ]", "5"},
        {"function twice",
         "INTEGER CREATE F()[ GIVE 1 ]\nINTEGER CREATE F()[ GIVE 2 ]\nDISPLAY[F()]", "2"},
        {"class over function", "CREATE A()[ ]\nCREATE A[ ]\nDISPLAY[A]", "<class A>"},
        {"class in block", "IF (TRUE)[ CREATE A[ ] ]",
         "error:1:12: classes must be declared at the top level"},
        {"display empty", "DISPLAY[]", ""},
        {"take module", "TAKE Math, Rotation\nDISPLAY[Math, Rotation]",
         "<module Math> <module Rotation>"},
        {"take unknown", "TAKE Nope", "error:1:1: unknown module `Nope`"},
        {"take missing file", "TAKE 'missing.x'",
         "error:1:1: cannot TAKE \"missing.x\": file not found"},
        {"shared lists", "INDEX A: [1]\nINDEX B: A\nB.Add(2)\nDISPLAY[A]", "[1, 2]"},
    });
}

// Inside a function body names are slots of the call, not globals: the
// same rules hold there. Bodies start on line 2.
TEST(InterpStatements, InsideFunctions) {
    // Each row is the body of F, called with P equal to 0. G, G2 and T are globals declared below
    // F but before the call, so the body can use them. A body may declare a local with a global's
    // name: reads before the declaration still see the global, so the row that shows G twice gives
    // 1 and then 2. A local declared twice fails only when the second declaration is reached,
    // after the earlier DISPLAY has run.
    const Case cases[] = {
        {"block scopes", "INTEGER X: 1\nIF (TRUE)[ INTEGER X: 2 DISPLAY[X] ]\nDISPLAY[X]", "2\n1"},
        {"declared twice", "INTEGER X: 1\nDISPLAY[X]\nINTEGER X: 2",
         "1\nerror:4:1: `X` is already declared in this block"},
        {"parameter hidden by the body", "INTEGER P: 5\nDISPLAY[P]", "5"},
        {"outer until declared", "DISPLAY[G]\nINTEGER G: 2\nDISPLAY[G]", "1\n2"},
        {"type kept", "INTEGER X: 1\nX: 'a'", "error:3:1: X is INTEGER but got STRING"},
        {"vector component", "VECTOR V\nV.y: 2\nDISPLAY[V]", "(0.0, 2.0, 0.0)"},
        {"vector in an object", "OBJECT O: {V: VECTOR()}\nO.V.z: 3\nDISPLAY[O.V]",
         "(0.0, 0.0, 3.0)"},
        {"global vector", "G2.x: 4\nDISPLAY[G2]", "(4.0, 0.0, 0.0)"},
        {"vector component errors", "VECTOR V\nV.x: 'a'\nV.w: 2",
         "error:3:1: VECTOR components are numbers"},
        {"vector bad field", "VECTOR V\nV.w: 2", "error:3:1: VECTOR has no field `w`"},
        {"any holding a vector", "ANY A: VECTOR(1, 2, 3)\nA.z: A.x * 10 + A.Y\nDISPLAY[A, A.z]",
         "(1.0, 2.0, 12.0) 12.0"},
        {"component names on an object", "OBJECT O: {x: 1}\nO.x: O.x + 1\nDISPLAY[O, O.x]",
         "{\"x\": 2} 2"},
        {"float updates",
         "FLOAT X: 0.5\nANY Y: 1\nGRAB I IN 3[ X: X * 2 Y: Y + 0.25 ]\nDISPLAY[X, Y, X / 8]",
         "4.0 1.75 0.5"},
        {"local function", "INTEGER CREATE H(N)[ GIVE N * 2 ]\nDISPLAY[H(4)]", "8"},
        {"grab", "GRAB I IN 3[ IF (I == 1)[ SKIP ] DISPLAY[I] ]\nDISPLAY[I]",
         "0\n2\nerror:3:9: unknown name `I`"},
        {"give from a grab", "GRAB I IN 5[ IF (I == 2)[ DISPLAY[I] GIVE ] ]\nDISPLAY['no']", "2"},
        {"loop", "INTEGER I: 0\nLOOP (I < 5)[ I: I + 1 IF (I == 3)[ EXIT ] ]\nDISPLAY[I]", "3"},
        {"appends", "STRING S: 'a'\nGRAB I IN 3[ S: S + I + '-' ]\nDISPLAY[S]", "a0-1-2-"},
        {"appends to a global", "GRAB I IN 3[ T: T + I ]\nDISPLAY[T]", "t012"},
        {"skip outside a loop", "IF (TRUE)[ SKIP ]",
         "error:1:12: EXIT/SKIP used outside of LOOP or GRAB"},
        {"conditions",
         "STRING S: 'b'\nFLOAT X: 1.5\nIF (S == 'b')[ DISPLAY[1] ]\n"
         "LOOP (X < 3)[ X: X + 1 ]\nDISPLAY[X]\nIF (S < 1)[ ]",
         "1\n3.5\nerror:7:7: cannot apply Lt to STRING and INTEGER"},
        {"short circuit", "INTEGER A: 0\nDISPLAY[A AND Nope, 1 OR Nope, A OR 2]",
         "FALSE TRUE TRUE"},
        // The INTEGER forms of the operators hand other values to the general rule.
        {"operators on other kinds",
         "ANY A: 1.5\nANY B: 'b'\nDISPLAY[A + 1, A - 1, A * 2, A % 1, B + 1, A + A, B < B]",
         "2.5 0.5 3.0 0.5 b1 3.0 FALSE"},
        {"loop over locals",
         "INTEGER I: 0\nLOOP (I < P + 3)[ I: I + 1 IF (I == 1)[ SKIP ] ]\nDISPLAY[I]", "3"},
    };
    // Rows are wrapped one at a time, and each result is checked without stopping the others.
    for (const Case& c : cases) {
        std::string source = fmt::format(
            "CREATE F(P)[\n{} ]\nINTEGER G: 1\nVECTOR G2\nSTRING T: 't'\nF(0)", c.source);
        EXPECT_EQ(run_source(source), c.expected) << c.name;
    }
    // A top-level EXIT or GIVE fails at the line of the statement holding it.
    EXPECT_EQ(run_source("DISPLAY[1]\nIF (TRUE)[\nEXIT ]"),
              "1\nerror:2:1: EXIT/SKIP are only allowed inside LOOP or GRAB");
    // The value of a GIVE is worked out before the GIVE itself is refused, so the unknown name at
    // column 6 is what gets reported and not the rule that GIVE belongs in a function.
    EXPECT_EQ(run_source("GRAB I IN 1[\nGIVE Nope ]"), "error:2:6: unknown name `Nope`");
}

// Assignment keeps the type a name was declared with; the one conversion seen here is an INTEGER
// widening to FLOAT. Most refusals carry the column where the statement starts, even when the
// fault lies in an index further along: `L[3]: 0` is reported at column 1 although the bracket
// stands at 2.
TEST(InterpAssignment, Table) {
    // Writing through an index reaches existing items only: L[-1] changes the last item, but L[3]
    // on three items is refused and does not append. Writing a missing member of an OBJECT does
    // add it, and writing it again keeps its place in the order. In the row with Next(), N goes
    // from -1 to 0 and item 0 changes; running the call once for the read and again for the write
    // would leave N at 1.
    run_table({
        {"type kept", "INTEGER X: 1\nX: 'a'", "error:2:1: X is INTEGER but got STRING"},
        {"float widen", "FLOAT X: 1.0\nX: 2\nDISPLAY[X]", "2.0"},
        {"undeclared", "X: 1",
         "error:1:1: `X` is not declared; declare it with a type first, e.g. `FLOAT X: 0.0`"},
        {"assign function", "CREATE F()[ ]\nF: 1", "error:2:1: cannot assign to `F`"},
        {"assign module", "TAKE Math\nMath: 1", "error:2:1: cannot assign to `Math`"},
        {"vector component", "VECTOR V\nV.y: 2\nDISPLAY[V]", "(0.0, 2.0, 0.0)"},
        {"vector bad field", "VECTOR V\nV.w: 2", "error:2:1: VECTOR has no field `w`"},
        {"vector non number", "VECTOR V\nV.x: 'a'", "error:2:1: VECTOR components are numbers"},
        {"vector in list", "INDEX L: [VECTOR(1, 1, 1)]\nL[0].x: 5\nDISPLAY[L]",
         "[(5.0, 1.0, 1.0)]"},
        {"vector from call", "VECTOR CREATE V()[ GIVE VECTOR() ]\nV().x: 1",
         "error:2:1: invalid assignment target"},
        // The object expression of a vector component runs once, not twice.
        {"vector place evaluated once",
         "INDEX L: [VECTOR(), VECTOR()]\nINTEGER N: -1\nINTEGER CREATE Next()[ N: N + 1 GIVE N ]\n"
         "L[Next()].x: 1\nDISPLAY[L, N]",
         "[(1.0, 0.0, 0.0), (0.0, 0.0, 0.0)] 0"},
        {"object member", "OBJECT O: {}\nO.A: 1\nO.B: 2\nO.A: 3\nDISPLAY[O]",
         "{\"A\": 3, \"B\": 2}"},
        {"list index", "INDEX L: [1, 2, 3]\nL[-1]: 9\nDISPLAY[L]\nL[3]: 0",
         "[1, 2, 9]\nerror:4:1: index 3 is out of range (length 3)"},
        {"string index", "STRING S: 'ab'\nS[0]: 'x'", "error:2:1: cannot index-assign into STRING"},
        {"set on int", "INTEGER I\nI.A: 1", "error:2:1: cannot set `A` on INTEGER"},
        {"module setter", "TAKE Transform\nTransform.Position: VECTOR()\nDISPLAY['ok']", "ok"},
    });
}

// `X: X (op) E` updates X in one step; it keeps the plain assignment's checks,
// messages and order: a name past the locals is read before E runs.
TEST(InterpAssignment, Updates) {
    // The order of reading shows in the row where G() sets N to 10 and gives 1: the old N of 1 was
    // already taken, so the sum is 2 and not 11. Likewise `N: N + M` with neither name declared
    // complains about N. In the class row the bare name Count means the field, which goes 0, 1, 2,
    // while the global of the same name stays at 100.
    run_table({
        {"local counter", "CREATE F()[ INTEGER I: 0\nLOOP (I < 3)[ I: I + 1 ]\nDISPLAY[I] ]\nF()",
         "3"},
        {"local type kept", "CREATE F()[ INTEGER I: 1\nI: I + 0.5 ]\nF()",
         "error:2:1: I is INTEGER but got FLOAT (use INTEGER(x) to convert)"},
        {"local widens", "CREATE F()[ FLOAT X: 1.0\nX: X * 2\nX: X - 1\nDISPLAY[X] ]\nF()", "1.0"},
        {"local operator error", "CREATE F()[ INTEGER I: 1\nI: I % 0 ]\nF()",
         "error:2:1: division by zero"},
        {"local any to text", "CREATE F()[ ANY S: 1\nS: S + 'a'\nDISPLAY[S] ]\nF()", "1a"},
        {"local comparison", "CREATE F()[ ANY B: 1\nB: B < 2\nDISPLAY[B] ]\nF()", "TRUE"},
        {"local vector copy stays",
         "CREATE F()[ VECTOR P: VECTOR(1, 1, 1)\nVECTOR Q: P\nP: P + VECTOR(1, 2, 3)\n"
         "P: P * 2\nDISPLAY[P, Q] ]\nF()",
         "(4.0, 6.0, 8.0) (1.0, 1.0, 1.0)"},
        {"global counter", "INTEGER I: 0\nLOOP (I < 3)[ I: I + 1 ]\nDISPLAY[I]", "3"},
        {"global from a function", "INTEGER N: 0\nCREATE F()[ N: N + 2 ]\nF()\nF()\nDISPLAY[N]",
         "4"},
        {"global read before the operand",
         "INTEGER N: 1\nINTEGER CREATE G()[ N: 10 GIVE 1 ]\nN: N + G()\nDISPLAY[N]", "2"},
        {"global undeclared", "N: N + 1", "error:1:1: unknown name `N`"},
        {"global undeclared with an operand", "N: N + M", "error:1:4: unknown name `N`"},
        {"global type kept", "INTEGER N: 1\nN: N + 0.5",
         "error:2:1: N is INTEGER but got FLOAT (use INTEGER(x) to convert)"},
        {"global float", "FLOAT X: 0.5\nX: X + 1\nDISPLAY[X, X * 2, X < 2]", "1.5 3.0 TRUE"},
        {"global function", "CREATE F()[ ]\nF: F + 1",
         "error:2:1: cannot apply Add to FUNCTION and INTEGER"},
        {"global over lines", "INTEGER N: 1\nN: N\n+ 'a'",
         "error:2:1: N is INTEGER but got STRING"},
        {"undeclared in a loop test", "LOOP (Q < 3)[ ]", "error:1:9: unknown name `Q`"},
        {"field before global",
         "INTEGER Count: 100\nCREATE C[ INTEGER Count: 0\nCREATE Bump(N)[ Count: Count + N "
         "Count: Count * 2 ]\nANY CREATE Get()[ GIVE [Count, Count < 5] ] ]\n"
         "NEW O C\nO.Bump(1)\nDISPLAY[O.Get(), Count]",
         "[2, TRUE] 100"},
        {"field type kept", "CREATE C[ INTEGER K: 0\nCREATE F()[ K: K + 'a' ] ]\nNEW O C\nO.F()",
         "error:2:13: K is INTEGER but got STRING"},
        {"float field",
         "CREATE C[ FLOAT K: 0.5\nCREATE F()[ K: K + 1 K: K * 2 DISPLAY[K] ] ]\nNEW O C\nO.F()",
         "3.0"},
        {"global of any type", "ANY N: 1\nN: N + 1\nN: N + 'a'\nDISPLAY[N]", "2a"},
        {"global wraps", "INTEGER N: 9223372036854775807\nN: N + 1\nDISPLAY[N]",
         "-9223372036854775808"},
    });
}

// `S: S + x` may grow S's text in place; no other holder of the text sees it.
// `%` in every form the compiler makes of it. The forms on two values carry
// no constant, and the first cases' functions have none at all: picking a
// handler for them must not look for one.
TEST(InterpRemainder, EveryForm) {
    // A remainder by zero is reported at two different places. As part of an expression it names
    // the operator, column 48 in `GIVE A % B`; as an update such as `N: N % K` it names the start
    // of the statement, column 22. The sign follows the left side (-17 % 5 is -2), a divisor of -1
    // gives 0, and one FLOAT operand makes the result FLOAT: 17 % 2.5 is 2.0, since 6 times 2.5 is
    // 15.
    run_table({
        {"field % field, no constants",
         "CREATE C[ INTEGER A: 17 INTEGER B: 5\nINTEGER CREATE R()[ GIVE A % B ] ]\nNEW O C\n"
         "DISPLAY[O.R()]",
         "2"},
        {"field updated by a parameter, no constants",
         "CREATE C[ FLOAT D: 45.0\nVOID CREATE Update(FLOAT Dt)[ D: D % Dt ] ]\nNEW O C\n"
         "O.Update(7.0)\nDISPLAY[O.D]",
         "3.0"},
        {"global updated by a parameter, no constants",
         "INTEGER N: 17\nCREATE F(INTEGER K)[ N: N % K ]\nF(5)\nDISPLAY[N]\nF(0)",
         "2\nerror:2:22: division by zero"},
        {"local % local, no constants",
         "INTEGER CREATE F(INTEGER A, INTEGER B)[ GIVE A % B ]\n"
         "DISPLAY[F(17, 5), F(-17, 5), F(5, -1)]\nDISPLAY[F(1, 0)]",
         "2 -2 0\nerror:1:48: division by zero"},
        {"local updated by a local, no constants",
         "INTEGER CREATE F(INTEGER A, INTEGER B)[ A: A % B GIVE A ]\nDISPLAY[F(17, 5), F(9, -1)]",
         "2 0"},
        {"vector components, no constants",
         "FLOAT CREATE F(VECTOR V)[ GIVE V.x % V.y ]\nDISPLAY[F(VECTOR(7, 4, 0))]", "3.0"},
        {"vector field component, no constants",
         "CREATE C[ VECTOR P: VECTOR(7, 4, 1)\nVOID CREATE M()[ P.z: P.x % P.y ] ]\nNEW O C\n"
         "O.M()\nDISPLAY[O.P]",
         "(7.0, 4.0, 3.0)"},
        {"a top level with no constants", "a != b >= c <= d > e % f / g",
         "error:1:1: unknown name `a`"},
        {"local % literal",
         "ANY CREATE F(INTEGER A)[ GIVE [A % 5, A % -1, A % 2.5] ]\nDISPLAY[F(17)]", "[2, 0, 2.0]"},
        {"local updated by a literal",
         "INTEGER CREATE F(INTEGER A)[ A: A % 5 GIVE A ]\nDISPLAY[F(17)]", "2"},
        {"literal % field",
         "CREATE C[ INTEGER B: 5\nINTEGER CREATE R()[ GIVE 17 % B ] ]\nNEW O C\nDISPLAY[O.R()]",
         "2"},
        {"literal % local", "INTEGER CREATE F(INTEGER A)[ GIVE 17 % A ]\nDISPLAY[F(5)]", "2"},
        {"field % literal",
         "CREATE C[ INTEGER A: 17\nINTEGER CREATE R()[ GIVE A % 5 ] ]\nNEW O C\nDISPLAY[O.R()]",
         "2"},
        {"global updated by a literal", "INTEGER N: 17\nCREATE F()[ N: N % 5 ]\nF()\nDISPLAY[N]",
         "2"},
        {"two values in a function whose first constant is a text",
         "CREATE F(INTEGER A, INTEGER B)[ DISPLAY['r', A % B] ]\nF(17, 5)", "r 2"},
        {"vector components and a literal",
         "FLOAT CREATE F(VECTOR V)[ GIVE V.x % V.y + 0.5 ]\nDISPLAY[F(VECTOR(7, 4, 0))]", "3.5"},
    });
}

// The danger in growing a text in place is that another holder sees the growth, or that the bytes
// being added move while they are copied. `S: S + S` is the second case:
// `SharedText::append_in_place` may reallocate its block before copying, so it does not accept
// bytes from the same text. Three doublings of 'x' must still give eight characters.
TEST(InterpAssignment, TextAppends) {
    // In the row where F() assigns S, the left side was read as 'a' before the call, so the result
    // is 'ab1' and the 'zz' written meanwhile is lost. The last row starts as plain ASCII and
    // gains a two-byte character: positions must then count characters and not bytes, so the
    // length is 4 although the text holds 5 bytes.
    run_table({
        {"copies stay",
         "STRING A: 'ab'\nSTRING B: A\nINDEX L: [A]\nA: A + 'c'\nB: B + 'd'\n"
         "DISPLAY[A, B, L]",
         "abc abd [\"ab\"]"},
        {"doubling", "STRING S: 'x'\nGRAB I IN 3[ S: S + S ]\nDISPLAY[S, LENGTH(S)]", "xxxxxxxx 8"},
        {"pieces in order", "STRING S: ''\nGRAB I IN 3[ S: S + I + ',' + (I * 2) ]\nDISPLAY[S]",
         "0,01,22,4"},
        {"piece assigns the variable",
         "STRING S: 'a'\nSTRING CREATE F()[ S: 'zz' GIVE 'b' ]\nS: S + F() + 1\nDISPLAY[S]", "ab1"},
        {"local and field",
         "CREATE T[\n STRING Text\n CREATE Add(X)[ Text: Text + X ]\n]\nNEW O T\n"
         "STRING CREATE F()[ STRING L: '<' GRAB I IN 2[ L: L + I ] GIVE L ]\n"
         "O.Add('p')\nO.Add(F())\nDISPLAY[O.Text]",
         "p<01"},
        {"integer stays arithmetic", "INTEGER N: 1\nN: N + 2 + 3\nDISPLAY[N]", "6"},
        {"into a number", "INTEGER N: 1\nN: N + 'a'", "error:2:1: N is INTEGER but got STRING"},
        {"number checks", "INTEGER N: 1\nN: N + 1.5",
         "error:2:1: N is INTEGER but got FLOAT (use INTEGER(x) to convert)"},
        {"float widens", "CREATE G()[ FLOAT F: 1.0 F: F + 1 DISPLAY[F, TYPEOF(F)] ]\nG()",
         "2.0 FLOAT"},
        {"module stays", "TAKE Math\nMath: Math + 'x'", "error:2:1: cannot assign to `Math`"},
        {"characters after appends",
         "STRING S: 'ab'\nS: S + 'é' + 'c'\nDISPLAY[S[2], S[3], LENGTH(S)]", "é c 4"},
    });
}

// A class's own members win over its parent's, also for code written in the parent: Call() in A
// finds B's Who() when the object is a B. Field initialisers can read the inherited fields, so
// Both is B's Hp of 2 plus A's Mp of 5, giving 7. Inside a method a bare name is looked up as a
// local first, then as a member.
TEST(InterpClasses, Table) {
    // The depth rows sit on both sides of the limit of 200 nested calls. F(1) down to F(200) is
    // exactly 200 calls and passes; asking for F(201) fails at the call that would be the 201st.
    // Building an object at depth 200 works while its class has nothing to run, but a `New`
    // method, even an empty one, needs a call of its own and so fails there.
    run_table({
        {"fields and override",
         "CREATE A[ INTEGER Hp: 1 INTEGER Mp: 5 ]\nCREATE B RIDE A[ INTEGER Hp: 2 INTEGER Both: "
         "THIS.Hp + THIS.Mp ]\n"
         "NEW X B\nDISPLAY[X.Hp, X.Both, X]",
         "2 7 <B>"},
        {"parent constructor",
         "CREATE A[ INTEGER V CREATE New(N)[ V: N ] ]\nCREATE B RIDE A[ ]\nNEW X "
         "B(4)\nDISPLAY[X.V]",
         "4"},
        {"no constructor", "CREATE A[ ]\nNEW X A(1)",
         "error:2:1: `A` takes no arguments (add a `New` method)"},
        {"rides itself", "CREATE A RIDE B[ ]\nCREATE B RIDE A[ ]",
         "error:1:1: class `A` RIDEs itself"},
        {"rides unknown", "CREATE A RIDE C[ ]", "error:1:1: `A` RIDEs unknown class `C`"},
        {"declared twice", "CREATE A[ ]\nCREATE A[ ]", "error:2:1: class `A` is declared twice"},
        {"method override and lookup",
         "CREATE A[ STRING CREATE Who()[ GIVE 'A' ] STRING CREATE Call()[ GIVE Who() ] ]\n"
         "CREATE B RIDE A[ STRING CREATE Who()[ GIVE 'B' ] ]\nNEW X B\nDISPLAY[X.Call()]",
         "B"},
        {"local hides field hides method",
         "CREATE A[ INTEGER F: 1 INTEGER CREATE G()[ GIVE 2 ] INTEGER G2: 3\n"
         "ANY CREATE T()[ INTEGER F: 9 GIVE [F, G(), THIS.F] ] ]\nNEW X A\nDISPLAY[X.T()]",
         "[9, 2, 1]"},
        {"bare field assignment",
         "CREATE A[ INTEGER F CREATE Set()[ F: 5 ] ]\nNEW X A\nX.Set()\nDISPLAY[X.F]", "5"},
        {"no field", "CREATE A[ ]\nNEW X A\nDISPLAY[X.Nope]",
         "error:3:10: `A` has no field `Nope`"},
        {"no method", "CREATE A[ ]\nNEW X A\nX.Nope()", "error:3:7: `A` has no method `Nope`"},
        {"field holding function",
         "CREATE F()[ DISPLAY['called'] ]\nCREATE A[ ANY Name: F ]\nNEW X A\nX.Name()", "called"},
        {"object entry function",
         "CREATE F()[ DISPLAY['called'] ]\nOBJECT O: {Name: F, Length: "
         "3}\nO.Name()\nDISPLAY[O.Length()]",
         "called\n2"},
        {"class typed variable", "CREATE A[ ]\nCREATE B RIDE A[ ]\nA V: NEW B\nA W: NULL\nA Z: 1",
         "error:5:1: Z is A but got INTEGER"},
        {"arity", "CREATE F(A, B)[ ]\nF(1)", "error:2:2: `F` expects 2 argument(s), got 1"},
        {"void give", "CREATE F()[ GIVE 5 ]\nF()",
         "error:1:1: VOID function `F` cannot GIVE a value"},
        {"multi results", "INTEGER, FLOAT CREATE F()[ GIVE 1, 2, 3 ]\nF()",
         "error:1:1: `F` must GIVE 2 values"},
        {"multi results convert", "INTEGER, FLOAT CREATE F()[ GIVE 1, 2 ]\nDISPLAY[F()]",
         "[1, 2.0]"},
        {"exit in function", "CREATE F()[ EXIT ]\nF()",
         "error:1:13: EXIT/SKIP used outside of LOOP or GRAB"},
        {"param type", "CREATE F(INTEGER N)[ ]\nF('a')", "error:1:1: N is INTEGER but got STRING"},
        {"recursion", "INTEGER CREATE F(N)[ GIVE F(N + 1) ]\nF(0)",
         "error:1:28: too much recursion"},
        {"self-building field", "CREATE Node[ ANY Next: NEW Node ]\nNEW N Node",
         "error:1:24: too much recursion"},
        {"depth 200 allowed",
         "INTEGER CREATE F(N)[ IF (N == 200)[ GIVE N ] GIVE F(N + 1) ]\nDISPLAY[F(1)]", "200"},
        {"depth 201 refused",
         "INTEGER CREATE F(N)[ IF (N == 201)[ GIVE N ] GIVE F(N + 1) ]\nDISPLAY[F(1)]",
         "error:1:52: too much recursion"},
        // A class without initialisers or New runs no code: it can be built at the limit.
        {"construct at the limit",
         "CREATE A[ INTEGER Hp ]\nANY CREATE F(N)[ IF (N == 200)[ GIVE NEW A ] GIVE F(N + 1) ]\n"
         "DISPLAY[F(1)]",
         "<A>"},
        {"constructor counts as a call",
         "CREATE A[ CREATE New()[ ] ]\nANY CREATE F(N)[ IF (N == 200)[ GIVE NEW A ] GIVE F(N + 1) "
         "]\nDISPLAY[F(1)]",
         "error:2:38: too much recursion"},
        {"method value",
         "CREATE A[ INTEGER CREATE G()[ GIVE 7 ] ]\nNEW X A\nANY M: X.G\nDISPLAY[M(), M]",
         "7 <function G>"},
    });
}

// Vectors and bound methods are boxes that values share. Whatever holds a
// copy keeps what it saw: arithmetic may only write into a box nobody else
// holds, and a bound method keeps its receiver alive after the variable goes.
// Bodies run inside a function, so vectors live in local slots.
TEST(InterpValues, SharedBoxes) {
    // Each row makes a second holder of a box and then changes one of them. In the loop row P
    // grows by (0.5, 1, 1.5) a turn, and Seen must keep the separate steps: its first item is one
    // step and its third is three. If P + V wrote into a box that Seen also holds, the saved items
    // would move along with P. The last two rows drop the variable that held the object, leaving a
    // bound method as its holder.
    const Case cases[] = {
        {"component of a copy", "VECTOR A: VECTOR(1, 2, 3)\nVECTOR B: A\nB.x: 9\nDISPLAY[A, B]",
         "(1.0, 2.0, 3.0) (9.0, 2.0, 3.0)"},
        {"sum beside a copy",
         "VECTOR A: VECTOR(1, 1, 1)\nVECTOR B: A\nA: A + VECTOR(1, 0, 0)\nDISPLAY[A, B]",
         "(2.0, 1.0, 1.0) (1.0, 1.0, 1.0)"},
        {"operands in order",
         "VECTOR V: VECTOR(1, 2, 3)\nDISPLAY[V - V * 3, (V * 3) - V, 2 * (V + V), (V + V) / 4, V]",
         "(-2.0, -4.0, -6.0) (2.0, 4.0, 6.0) (4.0, 8.0, 12.0) (0.5, 1.0, 1.5) (1.0, 2.0, 3.0)"},
        {"negated copy", "VECTOR A: VECTOR(1, 2, 3)\nINDEX L: [A]\nA: -A\nDISPLAY[A, L, -(A * 2)]",
         "(-1.0, -2.0, -3.0) [(1.0, 2.0, 3.0)] (2.0, 4.0, 6.0)"},
        {"item of a joined list",
         "INDEX L: [VECTOR(1, 1, 1)]\nINDEX M: L + []\nM[0].x: 7\nDISPLAY[L, M]",
         "[(1.0, 1.0, 1.0)] [(7.0, 1.0, 1.0)]"},
        {"entry read before a change",
         "OBJECT O: {V: VECTOR()}\nVECTOR K: O.V\nO.V.z: 3\nK: K + K\nDISPLAY[K, O.V]",
         "(0.0, 0.0, 0.0) (0.0, 0.0, 3.0)"},
        {"argument changed by the callee",
         "VECTOR CREATE Bump(VECTOR V)[ V.x: V.x + 1 V: V * 2 GIVE V ]\nVECTOR A: VECTOR(1, 1, "
         "1)\nDISPLAY[Bump(A), A]",
         "(4.0, 2.0, 2.0) (1.0, 1.0, 1.0)"},
        {"accumulated in a loop",
         "VECTOR P\nVECTOR V: VECTOR(1, 2, 3)\nINDEX Seen: []\n"
         "GRAB I IN 4[ P: P + V * 0.5 Seen.Add(P) ]\nDISPLAY[P, V, Seen[0], Seen[2]]",
         "(2.0, 4.0, 6.0) (1.0, 2.0, 3.0) (0.5, 1.0, 1.5) (1.5, 3.0, 4.5)"},
        {"equal but apart", "VECTOR A: VECTOR(1, 2, 3)\nVECTOR B: A * 1\nDISPLAY[A == B, A != B]",
         "TRUE FALSE"},
        {"method outlives its variable",
         "ANY CREATE Make(INTEGER N)[ NEW K Counter\nK.N: N\nGIVE K.Get ]\n"
         "ANY M: Make(5)\nINDEX L: [Make(6), Make(7)]\nANY Last: L[1]\nL: []\n"
         "DISPLAY[M(), Last(), TYPEOF(M), M]",
         "5 7 FUNCTION <function Get>"},
        {"method keeps its receiver's state",
         "NEW K Counter\nANY Bump: K.Bump\nK: NULL\nBump()\nBump()\nDISPLAY[Bump()]", "3"},
    };
    // The Counter class is part of every wrapped script, although only the bound method rows use
    // it.
    for (const Case& c : cases) {
        // The row goes inside F, which the last line calls once. K.Get and K.Bump work on the
        // field N of whichever Counter K was, so two values made from two Counters answer
        // separately, as 5 and 7 do above.
        std::string source = fmt::format(
            "CREATE Counter[ INTEGER N\n INTEGER CREATE Get()[ GIVE N ]\n"
            " INTEGER CREATE Bump()[ N: N + 1 GIVE N ] ]\nCREATE F()[\n{} ]\nF()",
            c.source);
        EXPECT_EQ(run_source(source), c.expected) << c.name;
    }
}

// A chain of bound methods, each receiver holding the next method in a
// field, is released by a loop: freeing it must not recurse per link.
TEST(InterpValues, LongMethodChainIsFreedIteratively) {
    // Host and interpreter are passed in here and outlive the script run, so the chain has to be
    // freed by `Head: NULL` within the script and not by the interpreter's own end.
    TestHost host;
    Interp interp("");
    // Each turn makes a Node whose Next holds the previous bound method, then makes Head the new
    // Node's Get. Three calls on Head walk three links back and still end on a bound method, as
    // the chain is 300000 long. Freed by recursion, a stack of 8 MiB would leave about 28 bytes
    // per link, less than nested destructors use, and the process would crash.
    std::string out = run_source(
        "CREATE Node[ ANY Next\n ANY CREATE Get()[ GIVE Next ] ]\n"
        "ANY CREATE Chain(INTEGER N)[ ANY Head: VECTOR(1, 2, 3)\n"
        "  GRAB I IN N[ NEW K Node\n K.Next: Head\n Head: K.Get ]\n GIVE Head ]\n"
        "ANY Head: Chain(300000)\nDISPLAY[Head()()()]\nHead: NULL\nDISPLAY['freed']",
        host, interp);
    // 'freed' is shown by the statement after the release, so it appears only if the script came
    // through that release and went on.
    EXPECT_EQ(out, "<function Get>\nfreed");
}

// "name TYPE value vis" for each listed field of a live instance.
std::string live_listing(XInstance& instance) {
    // The listing goes into one string so that a single comparison covers the names, types,
    // values, visibility and the order of the fields together.
    std::string out;
    // Order is whatever `field_entries` gives and is not sorted here, because the order is itself
    // part of what is tested.
    for (const ScriptFieldEntry& e : instance.field_entries()) {
        // The separator is added before every entry but the first, so an instance with no listed
        // fields gives an empty string.
        if (!out.empty()) out += ", ";
        // Anything that is not `Visibility::Edit` is printed as PUBLIC. That reads correctly only
        // as long as fields with neither mark are left out of `field_entries`, which the Secret
        // field in the test below checks.
        out += fmt::format("{} {} {} {}", e.name, e.type.to_text(), e.value.to_text(),
                           e.visibility == Visibility::Edit ? "EDIT" : "PUBLIC");
    }
    return out;
}

// Checks the fields an instance reports, for a parent class and for a child that redeclares some
// of them. Base lists Speed, Lives and Tag; Player changes the type of Speed, hides Tag behind an
// unmarked field of the same name and adds At.
TEST(InterpClasses, LiveFieldListing) {
    TestHost host;
    Interp interp("player.x");
    // Player's Hurt lowers Lives and sets one component of At, giving the later listing values
    // that differ from the initial ones.
    auto program = parse_program(
        "CREATE Base[ EDIT FLOAT Speed: 1.0 PUBLIC INTEGER Lives: 3 PUBLIC STRING Tag: 'b' INTEGER "
        "Secret ]\n"
        "CREATE Player RIDE Base[ EDIT INTEGER Speed: 7 STRING Tag: 'p' PUBLIC VECTOR At\n"
        "  CREATE Hurt()[ Lives: Lives - 1 At.y: 2 ] ]");
    // The `ASSERT` forms end the test here, which matters because the next lines dereference the
    // results.
    ASSERT_TRUE(program);
    // Running the program is what declares the classes; `instantiate` looks them up by name
    // afterwards.
    ASSERT_TRUE(interp.run_program(*program, host));
    auto base = interp.instantiate("Base", {}, host);
    auto player = interp.instantiate("Player", {}, host);
    ASSERT_TRUE(base && player);
    // Secret carries neither EDIT nor PUBLIC and is absent, although the instance does have it.
    EXPECT_EQ(live_listing(*base->as_instance()),
              "Speed FLOAT 1.0 EDIT, Lives INTEGER 3 PUBLIC, Tag STRING b PUBLIC");
    // The child's EDIT Speed keeps the parent's place with the child's type; its
    // plain Tag hides the parent's PUBLIC one; Secret was never listed.
    ASSERT_TRUE(interp.call_method(*player, "Hurt", {}, host));
    // The listing is read after Hurt ran, so it must give present values and not the initial ones:
    // Lives went from 3 to 2 and At.y from 0 to 2. Inherited fields come first and At, new in
    // Player, comes last.
    EXPECT_EQ(live_listing(*player->as_instance()),
              "Speed INTEGER 7 EDIT, Lives INTEGER 2 PUBLIC, At VECTOR (0.0, 2.0, 0.0) PUBLIC");
}

// Methods of lists, texts, objects and vectors. Errors from a call carry the column of its opening
// parenthesis, while a member that does not exist on an INTEGER is reported at the same kind of
// position because it is written as a call too.
TEST(InterpBuiltinMethods, Table) {
    // Remove takes negative positions and gives back the item, while Insert refuses them but
    // accepts the position just past the end, which appends. In the big object A stands twice, so
    // 2 entries and 20 keys make 22. Writing O.A changes the first A only. Removing k3 and setting
    // it again moves it to the end, as K[21] shows. Removing A once uncovers the second, worth 2,
    // and only after that is A gone.
    run_table({
        {"remove", "INDEX L: [10, 20, 30]\nDISPLAY[L.Remove(-1), L, L.Remove(1.0), L]",
         "30 [10, 20] 20 [10]"},
        {"remove range", "INDEX L: [10, 20, 30]\nL.Remove(3)",
         "error:2:9: index 3 is out of range (length 3)"},
        {"remove text", "INDEX L: [10]\nL.Remove('a')",
         "error:2:9: index must be an INTEGER, got STRING"},
        {"insert", "INDEX L: [1, 2, 3]\nL.Insert(3, 4)\nDISPLAY[L]\nL.Insert(-1, 0)",
         "[1, 2, 3, 4]\nerror:4:9: index -1 is out of range"},
        {"insert text", "INDEX L: []\nL.Insert('a', 1)", "error:2:9: Insert(index, value)"},
        {"pop find", "INDEX L: []\nDISPLAY[L.Pop(), [1].Find(1.0), [1].Find(2), [1].Contains(1)]",
         "NULL 0 -1 TRUE"},
        {"join", "DISPLAY[[1, 'a', TRUE].Join(), [1, 2].Join(', ')]", "1aTRUE 1, 2"},
        {"copy clear reverse",
         "INDEX A: [1, 2]\nINDEX B: A.Copy()\nA.Reverse()\nB.Clear()\nDISPLAY[A, B]", "[2, 1] []"},
        {"split", "DISPLAY['a,,b'.Split(','), 'ab'.Split('')]",
         "[\"a\", \"\", \"b\"] [\"\", \"a\", \"b\", \"\"]"},
        {"split args", "DISPLAY['a'.Split()]", "error:1:18: Split expects 1 argument(s)"},
        {"text methods", "DISPLAY[' x '.Trim(1, 2), 'straße'.Upper(), 'ÀB'.Lower(), 'é'.Length()]",
         "x STRASSE àb 1"},
        {"replace",
         "DISPLAY['aXbX'.Replace('X', '-'), 'ab'.Replace('', '.'), 'a1'.Contains(1), "
         "'ab'.StartsWith('a')]",
         "a-b- .a.b. TRUE TRUE"},
        {"object methods",
         "OBJECT O: {A: 1, '5': 2}\nDISPLAY[O.Has('A'), O.Has(5), O.Keys(), O.Remove('X'), "
         "O.Remove('A'), O]",
         "TRUE TRUE [\"A\", \"5\"] NULL 1 {\"5\": 2}"},
        // Big enough for the key index: repeats, removal and order as in a small one.
        {"big object",
         "OBJECT O: {A: 1, A: 2}\nGRAB I IN 20[ O['k' + I]: I ]\nO.A: 5\nO.Remove('k3')\n"
         "O['k3']: 33\nINDEX K: O.Keys()\n"
         "DISPLAY[O.A, O.k3, O.k19, O.Has('k20'), LENGTH(O), K[0], K[1], K[2], K[21]]\n"
         "O.Remove('A')\nDISPLAY[O.A, O.Remove('A'), O.A]",
         "5 33 19 FALSE 22 A A k0 k3\n2 2 NULL"},
        {"vector methods",
         "VECTOR V: VECTOR(3, 0, 4)\nDISPLAY[V.Normalize(), VECTOR().Normalize(), V.Dot(VECTOR(1, "
         "1, 1)), "
         "VECTOR(1, 0, 0).Cross(VECTOR(0, 1, 0)), V.Distance(VECTOR())]",
         "(0.6, 0.0, 0.8) (0.0, 0.0, 0.0) 7.0 (0.0, 0.0, 1.0) 5.0"},
        {"vector bad", "DISPLAY[VECTOR().Dot(1)]", "error:1:21: Dot expects a VECTOR"},
        {"int member", "DISPLAY[5 .Foo()]", "error:1:15: INTEGER has no member `Foo`"},
        {"string no method", "DISPLAY['a'.Foo()]", "error:1:16: STRING has no method `Foo`"},
    });
}

// Fixes the results of the Math module at its edges, where several sensible answers exist and
// scripts may depend on the one chosen. Many rows mix INTEGER and FLOAT arguments, since the type
// of a result shows in its text: 3 and 3.0 are different expectations.
TEST(InterpModules, MathTable) {
    // Round takes halves away from zero, so -2.5 gives -3. Min of 3 and 3.0 keeps the first on a
    // tie. Sign has no zero result: 0 gives 1.0 and -0.0 gives -1.0. Remap over an empty source
    // range gives the target's start in place of a division by zero, and beyond the range it
    // continues: 15 on 0 to 10 maps to 1.5. Seeds lose their fraction, so 42.9 repeats 42.
    // RandomRange gives an INTEGER only for two INTEGERs in rising order.
    run_table({
        {"rounding",
         "TAKE Math\nDISPLAY[Math.Floor(-1.5), Math.Ceil(-1.5), Math.Round(-2.5), Math.Round(2.5), "
         "Math.Floor(7)]",
         "-2 -1 -3 3 7"},
        {"min max", "TAKE Math\nDISPLAY[Math.Min(1, 2.5), Math.Max(1, 2.5), Math.Min(3, 3.0)]",
         "1 2.5 3"},
        {"sign abs",
         "TAKE Math\nDISPLAY[Math.Sign(0), Math.Sign(-0.0), Math.Abs(-9223372036854775807 - 1)]",
         "1.0 -1.0 -9223372036854775808"},
        {"remap", "TAKE Math\nDISPLAY[Math.Remap(5, 2, 2, 0, 10), Math.Remap(15, 0, 10, 0, 1)]",
         "0.0 1.5"},
        {"move toward",
         "TAKE Math\nDISPLAY[Math.MoveToward(0, 10, 3), Math.MoveToward(0, 10, -1), "
         "Math.MoveToward(9, 10, 3)]",
         "3.0 0.0 10.0"},
        {"angle",
         "TAKE Math\nDISPLAY[Math.Angle(VECTOR(1, 0, 0), VECTOR(0, 1, 0)), Math.Angle(VECTOR(), "
         "VECTOR(1, 0, 0))]",
         "90.0 0.0"},
        {"lerp",
         "TAKE Math\nDISPLAY[Math.Lerp(0, 10, 0.5), Math.Blend(VECTOR(), VECTOR(2, 2, 2), 0.5)]",
         "5.0 (1.0, 1.0, 1.0)"},
        {"pi", "TAKE Math\nDISPLAY[Math.PI, Math.PI(1, 2)]", "3.141592653589793 3.141592653589793"},
        {"angles", "TAKE Math\nDISPLAY[Math.Atan2(1, 0), Math.Degrees(Math.PI), Math.Radians(180)]",
         "1.5707963267948966 180.0 3.141592653589793"},
        {"clamp",
         "TAKE Math\nDISPLAY[Math.Clamp(5, 0, 3), Math.Clamp(-1, 0, 3), Math.Clamp(2, 0, "
         "3)]\nMath.Clamp(1, 3, 0)",
         "3.0 0.0 2.0\nerror:3:11: Math.Clamp expects the lower bound not to be above the upper "
         "bound"},
        {"smooth",
         "TAKE Math\nDISPLAY[Math.Smooth(0, 10, 0, 1), Math.Smooth(0, 10, -5, 1), Math.Smooth(0, "
         "10, 1000, 1), "
         "Math.Smooth(VECTOR(), VECTOR(2, 2, 2), 1000, 1)]",
         "0.0 0.0 10.0 (2.0, 2.0, 2.0)"},
        {"noise seed",
         "TAKE Math\nFLOAT A: Math.Noise(0.5, 0.5, 0.5)\nMath.NoiseSeed(5)\nFLOAT B: "
         "Math.Noise(0.5, 0.5, 0.5)\n"
         "Math.NoiseSeed(0.9)\nDISPLAY[A == B, A == Math.Noise(0.5, 0.5, 0.5)]",
         "FALSE TRUE"},
        {"bad arg", "TAKE Math\nMath.Sin('a')",
         "error:2:9: Math.Sin expects a number for argument 1"},
        {"bad count", "TAKE Math\nMath.Pow(1)", "error:2:9: Math.Pow expects 2 argument(s)"},
        {"no member", "TAKE Math\nMath.Nope()", "error:2:10: Math has no member `Nope`"},
        {"noise",
         "TAKE Math\nDISPLAY[Math.Noise(0, 0, 0) == Math.Noise(VECTOR()), Math.Noise('a') == "
         "Math.Noise(0, 0, 0)]",
         "TRUE TRUE"},
        {"seed",
         "TAKE Math\nMath.Seed(42)\nFLOAT A: Math.Random()\nMath.Seed(42.9)\nDISPLAY[A == "
         "Math.Random()]",
         "TRUE"},
        {"random range",
         "TAKE Math\nBOOL Ok: TRUE\nGRAB I IN 200[ INTEGER R: Math.RandomRange(1, 6)\nIF (R < 1 OR "
         "R > 6)[ Ok: FALSE ] ]\n"
         "DISPLAY[Ok, TYPEOF(Math.RandomRange(6, 1)), TYPEOF(Math.RandomRange(1, 6.0))]",
         "TRUE FLOAT FLOAT"},
    });
}

// Pins the generator itself and not only its repeatability: a change in the seeding or mixing
// would change what seeded scripts produce, and two equal runs alone would not reveal that.
TEST(InterpModules, MathSeedIsDeterministic) {
    // The first value comes from Random, whose text can be computed here. The other two only take
    // part in the comparison of whole runs.
    const char* src =
        "TAKE Math\nMath.Seed(42)\nDISPLAY[Math.Random(), Math.Random(), Math.RandomRange(1, 100)]";
    // The second run starts from the source again and must give the same line, so no generator
    // state may carry over past the Seed call.
    std::string first = run_source(src);
    EXPECT_EQ(first, run_source(src));
    // The generator's first output after Seed(42), computed by hand from its definition.
    uint64_t s = (42ull * 0x9E3779B97F4A7C15ull) | 1;
    // This is the xorshift64* generator. The shifts must come in this order, on an unsigned type
    // so that bits pushed off the top are simply lost. The `| 1` in the seeding above matters
    // because xorshift turns a state of zero into zero forever; an odd state can never be that.
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    // The product wraps modulo 2 to the 64th. Dropping 11 bits leaves 53, as many as a double
    // holds exactly, and the divisor is 2 to the 53rd, so r is at least 0 and below 1 with no
    // rounding on the way.
    double r = static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
    // DISPLAY puts a space between its values, so the part before the first space is the first
    // Random. Both sides go through the interpreter's own number text, which makes this an exact
    // comparison without a tolerance.
    EXPECT_EQ(first.substr(0, first.find(' ')), XValue::number(r).to_text());
}

// Rotations are vectors of degrees about X, Y and Z, and unrotated means facing along negative Z.
// Most rows round before showing, some after multiplying by 1000 to keep three decimals, because
// the sines and cosines leave tiny errors that would otherwise reach the text.
TEST(InterpModules, RotationTable) {
    // Combine applies its first rotation first. Taking (0, 0, -1), a quarter turn about Y gives
    // (-1, 0, 0), which the turn about X leaves alone; the other order would end at (0, 1, 0).
    // TurnToward never goes past its target, so 40 degrees toward 30 stops at 30, and a negative
    // step stays put. Between opposite vectors many axes are possible, so that row checks only
    // where the vector lands. With Y at 90 the X and Z turns add, 30 + 10; at -90 they subtract,
    // giving 20.
    run_table({
        {"look default",
         "TAKE Rotation\nDISPLAY[Rotation.LookToward(VECTOR(0, 0, -1)) == VECTOR(), "
         "Rotation.LookToward(VECTOR())]",
         "TRUE (0.0, 0.0, 0.0)"},
        {"look up uses fallback",
         "TAKE Rotation\nTAKE Math\nVECTOR R: Rotation.LookToward(VECTOR(0, 1, 0))\n"
         "DISPLAY[Math.Round(R.x), Math.Round(R.y), Math.Round(R.z)]",
         "90 0 0"},
        {"forward", "TAKE Rotation\nDISPLAY[Rotation.Forward(VECTOR())]", "(0.0, 0.0, -1.0)"},
        {"around axis",
         "TAKE Rotation\nTAKE Math\nVECTOR R: Rotation.AroundAxis(VECTOR(0, 1, 0), 90)\n"
         "DISPLAY[Math.Round(R.x), Math.Round(R.y), Math.Round(R.z), Rotation.AroundAxis(VECTOR(), "
         "90)]",
         "0 90 0 (0.0, 0.0, 0.0)"},
        {"around axis missing", "TAKE Rotation\nRotation.AroundAxis(VECTOR(0, 1, 0))",
         "error:2:20: Rotation.AroundAxis: the degrees must be a number"},
        {"combine missing", "TAKE Rotation\nRotation.Combine(VECTOR())",
         "error:2:17: Rotation.Combine: missing the second rotation"},
        {"not a vector", "TAKE Rotation\nRotation.Up(1)",
         "error:2:12: Rotation.Up: the rotation must be a VECTOR"},
        {"angle",
         "TAKE Rotation\nTAKE Math\nDISPLAY[Rotation.Angle(VECTOR(), VECTOR()), "
         "Math.Round(Rotation.Angle(VECTOR(), VECTOR(0, 90, 0)))]",
         "0.0 90"},
        {"turn toward",
         "TAKE Rotation\nTAKE Math\nVECTOR A\nVECTOR B: VECTOR(0, 30, 0)\n"
         "VECTOR T: Rotation.TurnToward(A, B, 10)\nDISPLAY[Math.Round(T.y * 1000), "
         "Math.Round(Rotation.TurnToward(A, B, 40).y * 1000000), Rotation.TurnToward(A, B, -1)]",
         "10000 30000000 (0.0, 0.0, 0.0)"},
        {"reverse",
         "TAKE Rotation\nTAKE Math\nVECTOR R: Rotation.Reverse(VECTOR(0, 90, "
         "0))\nDISPLAY[Math.Round(R.y)]",
         "-90"},
        {"euler round trip",
         "TAKE Rotation\nTAKE Math\nVECTOR R: Rotation.Combine(VECTOR(), VECTOR(10, 20, 30))\n"
         "DISPLAY[Math.Round(R.x * 1000), Math.Round(R.y * 1000), Math.Round(R.z * 1000)]",
         "10000 20000 30000"},
        {"apply and combine order",
         "TAKE Rotation\nTAKE Math\nVECTOR V: Rotation.Apply(Rotation.Combine(VECTOR(0, 90, 0), "
         "VECTOR(90, 0, 0)), "
         "VECTOR(0, 0, -1))\nDISPLAY[Math.Round(V.x), Math.Round(V.y), Math.Round(V.z)]",
         "-1 0 0"},
        {"between opposite",
         "TAKE Rotation\nTAKE Math\nVECTOR R: Rotation.Between(VECTOR(1, 0, 0), VECTOR(-1, 0, 0))\n"
         "VECTOR V: Rotation.Apply(R, VECTOR(1, 0, 0))\nDISPLAY[Math.Round(V.x), "
         "Rotation.Between(VECTOR(), VECTOR(1, 0, 0))]",
         "-1 (0.0, 0.0, 0.0)"},
        {"gimbal", "TAKE Rotation\nDISPLAY[Rotation.Combine(VECTOR(), VECTOR(0, 90, 0)).z]", "0.0"},
        // At Y = +-90 degrees Z comes back as 0 and X takes the whole remaining turn.
        {"gimbal keeps the turn",
         "TAKE Rotation\nTAKE Math\nVECTOR A: Rotation.Combine(VECTOR(), VECTOR(30, 90, 10))\n"
         "VECTOR B: Rotation.Combine(VECTOR(), VECTOR(30, -90, 10))\n"
         "DISPLAY[Math.Round(A.x * 1000), A.y, A.z, Math.Round(B.x * 1000), B.y, B.z]",
         "40000 90.0 0.0 20000 -90.0 0.0"},
        // Euler angles compose as Rx * Ry * Rz: Z turns the vector first, then X.
        {"euler order",
         "TAKE Rotation\nTAKE Math\nVECTOR V: Rotation.Apply(VECTOR(90, 0, 90), VECTOR(1, 0, 0))\n"
         "DISPLAY[Math.Round(V.x), Math.Round(V.y), Math.Round(V.z)]",
         "0 0 1"},
        {"no member", "TAKE Rotation\nRotation.Spin(VECTOR())",
         "error:2:14: Rotation has no member `Spin`"},
    });
}

// Shows how script members become calls on the host. Reading Audio.Answer without parentheses
// reaches the host just as Audio.Answer() does, and assigning Transform.Position arrives as a call
// to SetPosition.
TEST(InterpHost, ModuleAndFeatureCalls) {
    // Both are kept by the test, since the recorded calls are read after the script has ended in
    // its error.
    TestHost host;
    Interp interp("main.x");
    std::string out = run_source(
        "TAKE Audio, Transform\nDISPLAY[Audio.Answer, Audio.Answer()]\nTransform.Position: 1\n"
        "ANY F: GetFeature('Model')\nDISPLAY[F.Speed, F.Go(1, 2)]\nF.Speed: 3\nAudio.Foo()",
        host, interp);
    EXPECT_EQ(out, "42 42\nModel.Speed 7\nerror:7:10: Audio.Foo: no such thing");
    // The number in parentheses is the count of arguments: Go(1, 2) is recorded with 2. The
    // refused Audio.Foo is in the list as well, because the host is asked before it can refuse.
    // Reading F.Speed leaves no entry, while setting it does.
    std::vector<std::string> expected = {"Audio.Answer(0)",          "Audio.Answer(0)",
                                         "Transform.SetPosition(1)", "Model#12.Go(2)",
                                         "set Model.Speed=3",        "Audio.Foo(0)"};
    EXPECT_EQ(host.calls, expected);
}

// A refusal from a feature keeps the host's words and gains the script's position: the dot for a
// read, the parenthesis for a call, and the start of the statement for an assignment.
TEST(InterpHost, FeatureRefusals) {
    run_table({
        {"get", "ANY F: GetFeature('Model')\nDISPLAY[F.Missing]",
         "error:2:10: Model.Missing: no field"},
        {"call", "ANY F: GetFeature('Model')\nF.Fail()", "error:2:7: Model.Fail: refused"},
        {"set", "ANY F: GetFeature('Model')\nF.ReadOnly: 1",
         "error:2:1: Model.ReadOnly: read-only"},
    });
}

// Covers what TAKE does with files: a file runs once per interpreter, and errors inside it name
// that file and its own lines instead of the script that took it.
TEST(InterpHost, TakeFilesOnceWithTheirPath) {
    TestHost host;
    // util.x takes itself, which must end quietly and not load it again without end. Its DISPLAY
    // makes each run of the file visible.
    host.files["util.x"] =
        "TAKE 'util.x'\nINTEGER CREATE Twice(N)[ GIVE N * 2 ]\nDISPLAY['util loaded']";
    // One file fails to parse and the other parses but fails while running, since the two errors
    // arise at different stages and both need the file's name.
    host.files["bad.x"] = "INTEGER X: ]";
    host.files["fails.x"] = "\nDISPLAY[1 / 0]";
    Interp interp("main.x");
    // util.x is named four times in all, counting the one inside it, yet its line shows once, and
    // Twice can be used by the script that took it.
    EXPECT_EQ(run_source("TAKE 'util.x', 'util.x'\nTAKE 'util.x'\nDISPLAY[Twice(4)]", host, interp),
              "util loaded\n8");
    // Repeats are settled without asking the host again, so even the lookup of the file happens
    // once.
    EXPECT_EQ(host.imports_asked, 1);

    // Runs another program in the same interpreter. The parse result is dereferenced at once, so
    // sources given to this helper must themselves parse; the failures wanted here come from the
    // files they take.
    auto load = [&](const char* src) {
        auto program = parse_program(src);
        return interp.run_program(*program, host);
    };
    // The script is a single valid line, so a parse error can come only from bad.x.
    auto bad = load("TAKE 'bad.x'");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().file, "bad.x");
    EXPECT_EQ(bad.error().line, 1u);
    // Only the presence of a column is required, which leaves the parser free in where it points.
    EXPECT_NE(bad.error().column, 0u);
    host.files["clash.x"] = "\n\nCREATE Enemy[ ]";
    auto clash = load("CREATE Enemy[ ]\nTAKE 'clash.x'");
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().text(), "clash.x:3:1: class `Enemy` is declared twice");
    auto fails = load("TAKE 'fails.x'");
    ASSERT_FALSE(fails);
    EXPECT_EQ(fails.error().text(), "fails.x:2:11: division by zero");
}

// A statement that begins by reading a global (a call's callee, an operand
// merged with a constant, an update of the global) or a member of a local
// counts its one step before that read, at its own line, however the read is
// compiled; so does the first statement of a GRAB body, after its turn's.
TEST(InterpHost, StatementsBeginningWithAMergedReadCountTheirStep) {
    // The interpreter is shared by all cases below. Bumps changes G each time it runs, but no step
    // count depends on the value of G.
    TestHost host;
    Interp interp("steps.x");
    // The line breaks are deliberate: the table below names lines and columns of this text. Most
    // functions begin with a plain declaration, which takes step 1 and leaves step 2 to the
    // statement being studied.
    auto program = parse_program(
        "INTEGER G: 1\n"
        "INTEGER CREATE One()[ GIVE 1 ]\n"
        "INTEGER CREATE Calls()[ INTEGER X: 0\n"
        "  GIVE One() + X ]\n"
        "INTEGER CREATE Adds()[ INTEGER X: 0\n"
        "  GIVE G + 1 ]\n"
        "INTEGER CREATE Bumps()[ INTEGER X: 0\n"
        "  G: G + 1\n"
        "  G: G + One() GIVE G ]\n"
        "FLOAT CREATE Reads()[ VECTOR V: VECTOR(1, 2, 3)\n"
        "  FLOAT A: V.y\n"
        "  V.x: V.y + A GIVE V.x ]\n"
        "INTEGER CREATE Grabs()[ INTEGER X: 0\n"
        "  GRAB I IN 2[\n"
        "    X: X + I ]\n"
        "  GIVE X ]");
    // The program is dereferenced next, so a parse failure has to end the test here.
    ASSERT_TRUE(program);
    ASSERT_TRUE(interp.run_program(*program, host));
    struct Case {
        const char* name;
        uint64_t steps;  // what the whole call counts
        uint64_t limit;  // a limit the statement at `line` goes past
        int line;
        int column;  // of the read or statement that counted the step
    } cases[] = {{"Calls", 3, 1, 4, 8},   {"Adds", 2, 1, 6, 10},   {"Bumps", 5, 1, 8, 3},
                 {"Bumps", 5, 2, 9, 3},   {"Reads", 4, 1, 11, 13}, {"Reads", 4, 2, 12, 9},
                 {"Reads", 4, 3, 12, 22}, {"Grabs", 7, 2, 14, 3},  {"Grabs", 7, 3, 15, 5},
                 {"Grabs", 7, 4, 14, 3},  {"Grabs", 7, 6, 16, 3}};
    for (const Case& c : cases) {
        // First the exact count is allowed, which must be enough, and the counter must then equal
        // it. Together these show that the call takes neither more nor fewer steps.
        interp.set_step_limit(c.steps);
        auto enough = interp.call_function(c.name, {}, host);
        ASSERT_TRUE(enough) << c.name << ": " << enough.error().text();
        EXPECT_EQ(interp.steps(), c.steps) << c.name;
        // With the lower limit the step just after it is the one that fails, so the position in
        // the error tells which statement or turn counted that step.
        interp.set_step_limit(c.limit);
        EXPECT_EQ(
            interp.call_function(c.name, {}, host).error().text(),
            fmt::format("steps.x:{}:{}: script ran too long without returning (infinite LOOP?)",
                        c.line, c.column))
            << c.name;
    }
}

// Walks through the ways a host enters a script: calling functions and methods, building
// instances, and reading or writing fields. It checks how each reports failure, and that the
// interpreter stays usable after each.
TEST(InterpHost, EntriesAttachThePathAndResetSteps) {
    TestHost host;
    // The path given here is the prefix of every error text below.
    Interp interp("scripts/enemy.x");
    auto program = parse_program(
        "CREATE Enemy[ INTEGER Hp: 3 INTEGER CREATE Hit(N)[ Hp: Hp - N GIVE Hp ] CREATE Boom()[ "
        "GIVE 1 / 0 ] ]\n"
        "INTEGER CREATE Spin(N)[ INTEGER I: 0 INTEGER J: 0 LOOP (I < N)[ I: I + 1 ] GIVE I ]");
    ASSERT_TRUE(program);
    ASSERT_TRUE(interp.run_program(*program, host));
    auto enemy = interp.instantiate("Enemy", {}, host);
    ASSERT_TRUE(enemy);
    auto hp = interp.call_method(*enemy, "Hit", {XValue::integer(1)}, host);
    // Hp starts at 3, and Hit(1) both stores and gives 2; later checks rely on that stored value.
    ASSERT_TRUE(hp);
    EXPECT_EQ(hp->as_int(), 2);
    // A failure inside running code has path, line and column.
    EXPECT_EQ(interp.call_method(*enemy, "Boom", {}, host).error().text(),
              "scripts/enemy.x:1:95: division by zero");
    // Here no script statement is at fault, so the text has the path but no line or column.
    EXPECT_EQ(interp.call_method(XValue::integer(1), "Hit", {}, host).error().text(),
              "scripts/enemy.x: call_method on a non-instance");
    // Reading `message` and not `text()` leaves out the path and position.
    EXPECT_EQ(interp.call_method(*enemy, "Nope", {}, host).error().message,
              "`Enemy` has no method `Nope`");
    EXPECT_EQ(interp.call_function("Nope", {}, host).error().message, "no function `Nope`");
    EXPECT_EQ(interp.instantiate("Nope", {}, host).error().message, "unknown class `Nope`");
    EXPECT_TRUE(interp.has_function("Spin"));
    // A class is not a function, even though its name is declared at the top level too.
    EXPECT_FALSE(interp.has_function("Enemy"));
    EXPECT_TRUE(enemy->has_function("Hit"));
    EXPECT_FALSE(XValue::integer(1).has_function("Hit"));

    // Each entry gets the whole budget: 3 statements, 2 steps per turn, GIVE.
    auto spin = interp.call_function("Spin", {XValue::integer(2'499'998)}, host);
    ASSERT_TRUE(spin) << spin.error().text();
    // The fixed part is 3 statements and the GIVE, 4 steps, and the turns take 2 times 2,499,998,
    // which is 4,999,996. The sum lands exactly on 5,000,000. One more turn would need 5,000,002,
    // so the next call must fail; it also shows that the steps of this call were not carried over,
    // since otherwise it could not have come so far.
    EXPECT_EQ(interp.steps(), 5'000'000u);
    auto over = interp.call_function("Spin", {XValue::integer(2'499'999)}, host);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(),
              "scripts/enemy.x:2:51: script ran too long without returning (infinite LOOP?)");

    // Writing a field from outside obeys the type the class declared, and a refusal must leave the
    // field as it was; the check of Hp further down still finds 2.
    EXPECT_FALSE(interp.set_instance_field(*enemy, "Hp", XValue::string("x")));
    EXPECT_EQ(interp.set_instance_field(*enemy, "Hp", XValue::string("x")).error(),
              "Hp is INTEGER but got STRING");
    EXPECT_EQ(interp.set_instance_field(*enemy, "Mp", XValue::integer(1)).error(),
              "`Enemy` has no field `Mp`");
    EXPECT_EQ(interp.set_instance_field(XValue(), "Hp", XValue()).error(), "not a script instance");
    // The pointer reaches into the record that `enemy` holds, so it is used only while that value
    // lives.
    XInstance* record = enemy->as_instance();
    // Setting an unknown name directly on the record is refused and must not create a field, which
    // is why the number of fields is checked right after.
    EXPECT_FALSE(record->set_field("Nope", XValue::integer(1)));
    EXPECT_EQ(record->fields.size(), 1u);
    EXPECT_EQ(record->get_field("Hp")->as_int(), 2);
    EXPECT_FALSE(record->field_type("Nope"));
    ASSERT_TRUE(interp.set_instance_field(*enemy, "Hp", XValue::integer(9)));
    // Hit(0) takes nothing off, so it reads Hp back through the script's own method: the value
    // written from outside is the one the script sees.
    EXPECT_EQ(interp.call_method(*enemy, "Hit", {XValue::integer(0)}, host)->as_int(), 9);
}

// Neither script can finish on its own, so each must be ended by the step limit. The loop body is
// empty, which shows that turns count even when no statement runs in them.
TEST(InterpLimits, LoopForeverStopsAtTheLimitAndGrabIsLazy) {
    // The GRAB runs over a million million numbers. Building them as a list first would need a
    // terabyte even at one byte each and fail for lack of memory; the expected error is about
    // steps, so the numbers must be produced one at a time.
    run_table({
        {"loop", "\nLOOP (TRUE)[ ]",
         "error:2:1: script ran too long without returning (infinite LOOP?)"},
        {"huge grab", "GRAB I IN 1000000000000[ ]",
         "error:1:1: script ran too long without returning (infinite LOOP?)"},
    });
    Interp interp("");
    // A new interpreter's random state is odd and therefore not zero, the one state a xorshift
    // generator cannot leave.
    EXPECT_EQ(interp.random_state() & 1, 1u);
}

// A run of operators is one level of nesting however long, and evaluates
// in order with the usual rules.
TEST(InterpLimits, LongOperatorRunsEvaluate) {
    // Writes `first` followed by n copies of `each` within one DISPLAY. `each` must begin with its
    // operator, or the copies would not form a single run.
    auto run = [](std::string_view first, std::string_view each, int n) {
        std::string source = "DISPLAY[" + std::string(first);
        for (int i = 0; i < n; ++i) source += each;
        return run_source(source + "]");
    };
    // The expected result of the text row, made the same way: 100 copies of 'ab'.
    std::string abs;
    for (int i = 0; i < 100; ++i) abs += "ab";
    EXPECT_EQ(run("1", " + 1", 300), "301");
    // With 99999 operators, a parser or evaluator that went one call deeper per operator would
    // need a very large stack.
    EXPECT_EQ(run("1", " + 1", 99999), "100000");
    // Multiplication still binds tighter inside the run: each piece takes away 1 * 2, and 5000 of
    // them make -10000. Working strictly from left to right would give another number.
    EXPECT_EQ(run("0", " - 1 * 2", 5000), "-10000");
    EXPECT_EQ(run("''", " + 'ab'", 100), abs);
    EXPECT_EQ(run("FALSE", " OR FALSE", 100), "FALSE");
    // A true left side makes the first Nope get read, at column 15. In the next row a false left
    // side decides the whole run, so none of the 40 unknown names is ever looked up.
    EXPECT_EQ(run("1", " AND Nope", 40), "error:1:15: unknown name `Nope`");
    EXPECT_EQ(run("0", " AND Nope", 40), "FALSE");
    // The product is worked out before the sum, so the complaint is about 'a' * 2 at the star,
    // column 17, and not about adding a text to a number.
    EXPECT_EQ(run("1", " + 'a' * 2", 40), "error:1:17: cannot apply Mul to STRING and INTEGER");
}

// Data growing past the interpreter's byte budget fails the statement that
// grows it; the interpreter stays usable and gets the bytes back.
TEST(InterpLimits, ByteBudgetStopsRunawayGrowth) {
    // The number in this text is 8 times 2 to the 20th and must match the limit set inside the
    // loop below; changing one without the other fails every row.
    const std::string over =
        ": out of memory: the script's texts, lists and objects would pass their limit "
        "of 8388608 bytes";
    // `start` and `grow` become the first and second line of a function body, so `column` counts
    // from the beginning of `grow`.
    struct Growth {
        const char* name;
        const char* start;  // line 1, inside a function
        const char* grow;   // line 2
        int column;         // where on line 2 the limit is met
    };
    // Each row grows another kind of data. Doubling would reach 2 to the 40th, but a text passes
    // the limit by turn 23 at the latest: 2 to the 23rd characters alone fill 8388608 bytes, and
    // its header and NUL come on top. In the row of ranges the column is that of the first RANGE,
    // so a million items are already too many and the other four are never made.
    const Growth cases[] = {
        {"list doubling", "INDEX L: [1]", "GRAB I IN 40[ L: L + L ]", 15},
        {"text doubling", "STRING S: 'x'", "GRAB I IN 40[ S: S + S ]", 15},
        {"text copies", "STRING S: 'x'", "GRAB I IN 40[ STRING T: S + S + '' S: T ]", 31},
        {"ranges in one literal", "INTEGER N: 1000000",
         "INDEX L: [RANGE(N), RANGE(N), RANGE(N), RANGE(N), RANGE(N)]", 16},
        {"object entries", "OBJECT O: {}", "GRAB I IN 10000000[ O['key number ' + I]: I ]", 21},
        {"adding", "INDEX L: []", "GRAB I IN 10000000[ L.Add(I) ]", 26},
        // The list's own slots stay below the limit; its vectors' boxes do not.
        {"vectors", "INDEX L: []", "GRAB I IN 200000[ L.Add(VECTOR(I, 0, 0)) ]", 24},
    };
    // Every row has its own host and interpreter, so bytes left over from one kind of growth
    // cannot affect the next.
    for (const Growth& c : cases) {
        TestHost host;
        Interp interp("");
        // Without a call to `set_byte_limit` the limit is 1 GiB, which these scripts would take
        // far longer to reach.
        EXPECT_EQ(interp.byte_limit(), uint64_t{1} << 30);
        interp.set_byte_limit(8u << 20);
        std::string source = fmt::format("CREATE G()[ {}\n{} ]\nG()", c.start, c.grow);
        EXPECT_EQ(run_source(source, host, interp), fmt::format("error:2:{}{}", c.column, over))
            << c.name;
        // After the failure the data must have been given back. The bound is 1 MiB and not zero,
        // which leaves room for what the interpreter still keeps.
        EXPECT_LT(interp.bytes_used(), uint64_t{1} << 20) << c.name;
        // The failure happened one call deep, inside G; a depth left at 1 would shorten the
        // recursion allowed to every later entry.
        EXPECT_EQ(interp.call_depth(), 0u) << c.name;
        // The same interpreter, with the small limit still set, must load and run another program.
        // RANGE(1000) needs little room, but would be refused if the failed script's bytes were
        // still counted.
        auto again = parse_program("CREATE F()[ DISPLAY[LENGTH(RANGE(1000))] ]");
        ASSERT_TRUE(again);
        ASSERT_TRUE(interp.run_program(*again, host)) << c.name;
        EXPECT_TRUE(interp.call_function("F", {}, host)) << c.name;
        EXPECT_EQ(host.lines, std::vector<std::string>{"1000"}) << c.name;
    }
}

// However deeply a body nests its expressions, recursion runs to the call
// depth limit and stops there with the usual error, also on a thread whose
// native stack is of a common size.
TEST(InterpLimits, DeeplyNestedBodiesRecurseToTheDepthLimit) {
    // Carries the source into the thread and the result out of it, because a pthread body takes
    // and returns only a pointer.
    struct Job {
        std::string source, result;
    };
    // The stack size is set explicitly, because the stack a test happens to start with depends on
    // how the process was launched and would make the result vary between machines.
    auto run_on_8mb_stack = [](std::string source) {
        // The job lives on this function's stack, and the thread works through a pointer to it.
        // That is valid because the thread is joined before the function returns.
        Job job{std::move(source), {}};
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 8u << 20);
        pthread_t thread;
        // The lambda must capture nothing: only then does it convert to the plain function pointer
        // that `pthread_create` takes.
        auto body = [](void* p) -> void* {
            auto* j = static_cast<Job*>(p);
            j->result = run_source(j->source);
            return nullptr;
        };
        EXPECT_EQ(pthread_create(&thread, &attr, body, &job), 0);
        // Joining also orders the memory accesses, so `result` can be read afterwards without a
        // lock.
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        return job.result;
    };
    // F(0) .. F(last) are last + 1 nested calls; 200 are allowed.
    auto recursion = [](std::string_view open, std::string_view close, int levels, int last) {
        // `last` is the argument at which F stops calling itself. The number is written into the
        // source, and both values used below have three digits, so the columns in the expected
        // errors do not depend on which is chosen.
        std::string source = fmt::format("ANY CREATE F(N)[ IF (N == {})[ GIVE 0 ] GIVE ", last);
        // The call F(N + 1) ends up inside `levels` nested expressions, all of them unfinished
        // while the inner call runs. Native stack use per call would grow with `levels` if
        // evaluation recursed.
        for (int i = 0; i < levels; ++i) source += open;
        source += "F(N + 1)";
        for (int i = 0; i < levels; ++i) source += close;
        // TYPEOF keeps the shown text short: the list version builds 240 lists around the result
        // of each of 199 calls, 47760 deep in all.
        return source + " ]\nDISPLAY[TYPEOF(F(0))]";
    };
    // The 250 minus signs with their spaces take 500 columns from column 47, so F stands at 547
    // and its parenthesis at 548, which is where the next line expects the 201st call to be
    // refused.
    EXPECT_EQ(run_on_8mb_stack(recursion("- ", "", 250, 199)), "INTEGER");
    EXPECT_EQ(run_on_8mb_stack(recursion("- ", "", 250, 200)), "error:1:548: too much recursion");
    // The same two cases with list brackets, where 240 of them put the refused call's parenthesis
    // at column 288. The list nested 47760 levels deep must also be freed within the same stack.
    EXPECT_EQ(run_on_8mb_stack(recursion("[", "]", 240, 199)), "INDEX");
    EXPECT_EQ(run_on_8mb_stack(recursion("[", "]", 240, 200)), "error:1:288: too much recursion");
}

// Calls of declared functions run in the caller's loop: failures deep down
// end every call between, and the interpreter is whole for the next entry.
TEST(InterpCalls, FailuresUnwindEveryCall) {
    // A failure about a function's result, such as a wrong type or a VOID function giving a value,
    // is reported at the function's declaration, while one raised by running code names the place
    // that raised it. Text shown inside a call comes out as a line of its own before the DISPLAY
    // that made the call, since that one prints only once it has all its values.
    run_table({
        {"nested failure",
         "INTEGER CREATE F(N)[ IF (N == 0)[ GIVE 1 / 0 ] GIVE F(N - 1) ]\n"
         "DISPLAY[F(3)]",
         "error:1:42: division by zero"},
        {"result type", "INTEGER CREATE F()[ GIVE 'a' ]\nDISPLAY[F()]",
         "error:1:1: return value is INTEGER but got STRING"},
        {"void gives", "CREATE F()[ GIVE 1 ]\nDISPLAY[F()]",
         "error:1:1: VOID function `F` cannot GIVE a value"},
        {"no result", "INTEGER CREATE F()[ ]\nDISPLAY[F()]",
         "error:1:1: return value is INTEGER but got NULL"},
        {"two results", "INTEGER, STRING CREATE F()[ GIVE 1, 'a' ]\nDISPLAY[F()]", "[1, \"a\"]"},
        {"arity", "CREATE F(A)[ ]\nF()", "error:2:2: `F` expects 1 argument(s), got 0"},
        {"parameter type", "CREATE F(INTEGER N)[ ]\nF('a')",
         "error:1:1: N is INTEGER but got STRING"},
        {"display around a call", "INTEGER CREATE F()[ DISPLAY['in'] GIVE 1 ]\nDISPLAY[1, F(), 2]",
         "in\n1 1 2"},
        {"method failure",
         "CREATE C[ INTEGER K: 1\nINTEGER CREATE F(N)[ GIVE K / N ] ]\nNEW O C\n"
         "DISPLAY[O.F(1)]\nDISPLAY[O.F(0)]",
         "1\nerror:2:29: division by zero"},
    });
    // The table above looks at error texts; from here on the same interpreter is entered again
    // after a failure to see that nothing was left behind.
    TestHost host;
    Interp interp("s.x");
    // Deep fails in the middle of a DISPLAY, when 'x' has been worked out but not yet shown, so
    // there are half-finished values to drop as well as calls to end. Fine has the same shape
    // without the failure.
    auto program = parse_program(
        "INTEGER CREATE Deep(N)[ IF (N == 0)[ DISPLAY['x', 1 / 0] ] GIVE Deep(N - 1) ]\n"
        "INTEGER CREATE Fine(N)[ IF (N == 0)[ DISPLAY['ok'] GIVE 7 ] GIVE Fine(N - 1) ]");
    ASSERT_TRUE(program);
    ASSERT_TRUE(interp.run_program(*program, host));
    // Deep(5) goes down to Deep(0), so six calls are open when the division fails.
    EXPECT_EQ(interp.call_function("Deep", {XValue::integer(5)}, host).error().text(),
              "s.x:1:53: division by zero");
    // Every one of those calls must have been counted off again.
    EXPECT_EQ(interp.call_depth(), 0u);
    auto fine = interp.call_function("Fine", {XValue::integer(5)}, host);
    ASSERT_TRUE(fine) << fine.error().text();
    // The 7 is passed back up through six calls, which would go wrong if values from the failed
    // call still lay in the way.
    EXPECT_EQ(fine->as_int(), 7);
    // The 'x' is missing from the lines: a DISPLAY that fails partway shows nothing at all.
    EXPECT_EQ(host.lines, std::vector<std::string>{"ok"});
}

// A result goes where the callee value stood, which may have been the last
// owner of the receiver or the bound method that ran.
TEST(InterpCalls, ResultsReachTheirCallers) {
    // In `Make().Get()` the new object is held by nothing but the expression itself, and in
    // `M()()` the same is true of the bound method. The receiver must stay alive until the body
    // has read K, even though the result takes the place of the value being called. The declared
    // type of a result applies before the caller sees it: H gives 2, the caller gets 2.0, and
    // adding 1 shows 3.0.
    run_table({
        {"local text", "STRING CREATE F()[ STRING S: 'ab' GIVE S ]\nDISPLAY[F() + F()]", "abab"},
        {"converted", "FLOAT CREATE H()[ GIVE 2 ]\nDISPLAY[H() + 1]", "3.0"},
        {"void", "CREATE V()[ ]\nANY CREATE W()[ GIVE V() ]\nDISPLAY[TYPEOF(W())]", "NULL"},
        {"temporary receiver",
         "CREATE A[ INTEGER K: 3 INTEGER CREATE Get()[ GIVE K ] ]\n"
         "ANY CREATE Make()[ GIVE NEW A ]\nDISPLAY[Make().Get()]",
         "3"},
        {"temporary bound method",
         "CREATE A[ INTEGER K: 4 INTEGER CREATE Get()[ GIVE K ] ]\n"
         "ANY CREATE M()[ NEW X A GIVE X.Get ]\nDISPLAY[M()(), M()() + 1]",
         "4 5"},
    });
}

// A call site keeps the function its name held last; a program loaded later
// may declare the name again, as another function or as a variable.
TEST(InterpCalls, CallSitesFollowTheirNameToWhatItHoldsNow) {
    // One interpreter is used throughout, because the case in question is a later program changing
    // a name that an earlier program's code already uses.
    TestHost host;
    Interp interp("s.x");
    // An `ASSERT` can be used in this lambda because it returns nothing; a failure leaves only the
    // lambda and the test goes on.
    auto run = [&](const char* source) {
        auto program = parse_program(source);
        ASSERT_TRUE(program);
        ASSERT_TRUE(interp.run_program(*program, host));
    };
    // Gives either the result or the error as text, so that both kinds of outcome can be compared
    // the same way.
    auto call_f = [&] {
        auto r = interp.call_function("F", {}, host);
        return r ? r->to_text() : r.error().text();
    };
    // F is loaded only here. Later programs change G alone, so each new answer comes from F's
    // unchanged call of it.
    run("INTEGER CREATE G()[ GIVE 1 ]\nANY CREATE F()[ GIVE G() ]");
    EXPECT_EQ(call_f(), "1");
    // The second call matters: by then the call site has already run once and may use the function
    // it kept. It is repeated after the redeclaration for the same reason.
    EXPECT_EQ(call_f(), "1");
    run("INTEGER CREATE G()[ GIVE 2 ]");
    EXPECT_EQ(call_f(), "2");
    EXPECT_EQ(call_f(), "2");
    run("ANY G: NULL");
    EXPECT_EQ(call_f(), "s.x:2:23: NULL is not callable");
    run("ANY G: 5");
    EXPECT_EQ(call_f(), "s.x:2:23: INTEGER is not callable");
}

// A loop's turn and its body's first statement count two steps at once; the
// step past the limit still names its own line.
TEST(InterpLimits, TheStepPastTheLimitNamesItsLine) {
    run_table({
        {"at the turn", "INTEGER B: 0\nLOOP (TRUE)[\nB: 1\n]",
         "error:2:1: script ran too long without returning (infinite LOOP?)"},
        {"at the statement", "INTEGER A: 0\nINTEGER B: 0\nLOOP (TRUE)[\nB: 1\n]",
         "error:4:1: script ran too long without returning (infinite LOOP?)"},
    });
}

// An IF's test and a GIVE of a local count their statement's step
// themselves; the step past the limit still names that statement's line.
TEST(InterpLimits, StepsCountedByTestsAndGivesNameTheirLines) {
    // `expected` holds either a whole result or just the position of an error; the loop below adds
    // the shared message to the latter.
    struct Row {
        const char* name;
        const char* source;
        uint64_t limit;
        const char* expected;
    };
    const char* kTooLong = "script ran too long without returning (infinite LOOP?)";
    const Row rows[] = {
        {"local test", "INTEGER CREATE F(N)[\nIF (N < 2)[\nGIVE N ]\nGIVE 0 ]\nDISPLAY[F(1)]", 1,
         "error:2:7: "},
        {"given local", "INTEGER CREATE F(N)[\nIF (N < 2)[\nGIVE N ]\nGIVE 0 ]\nDISPLAY[F(1)]", 2,
         "error:3:1: "},
        {"within the limit", "INTEGER CREATE F(N)[\nIF (N < 2)[\nGIVE N ]\nGIVE 0 ]\nDISPLAY[F(1)]",
         3, "1"},
        {"two locals", "INTEGER CREATE F(A, B)[\nIF (A < B)[\nGIVE A ]\nGIVE B ]\nDISPLAY[F(1, 2)]",
         1, "error:2:7: "},
        {"global test", "INTEGER G: 1\nIF (G < 2)[\nDISPLAY['a'] ]", 1, "error:2:7: "},
        {"global test passed", "INTEGER G: 1\nIF (G < 2)[\nDISPLAY['a'] ]", 2, "error:3:1: "},
    };
    for (const Row& r : rows) {
        TestHost host;
        Interp interp("");
        // The limit has to be set before the script runs, and each row has its own interpreter so
        // that no limit carries over.
        interp.set_step_limit(r.limit);
        std::string expected = r.expected;
        // A row that expects a plain result such as 1 must not get the message added, hence the
        // test for the prefix.
        if (expected.starts_with("error:")) expected += kTooLong;
        EXPECT_EQ(testing::run_source(r.source, host, interp), expected) << r.name;
    }
}

// Runs the coroutine until its next WAIT, its end or a failure. The outcome says which, and the
// coroutine object itself keeps the place to go on from.
std::expected<RunOutcome, XError> step(Interp& interp, Coroutine& co, TestHost& host) {
    return interp.run_block_limited(co, host);
}

// Drives coroutines by hand, with no clock: a WAIT only hands its number of seconds back to the
// caller, and the next run goes on at once.
TEST(InterpCoroutines, WaitResumesWhereItStopped) {
    TestHost host;
    Interp interp("co.x");
    // The methods of one class each cover another way of stopping: waiting inside nested loops,
    // waiting forever, never waiting, ending early, waiting with odd values, and waiting in a
    // called method.
    auto program = parse_program(
        "CREATE Walker[ INTEGER Count\n"
        "  CREATE Walk(N)[ INTEGER Local: 5\n"
        "    LOOP (Count < N)[ GRAB I IN 2[ DISPLAY[Count, I, Local] WAIT 0.5 ] Count: Count + 1 "
        "]\n"
        "    DISPLAY['done'] ]\n"
        "  CREATE Forever()[ LOOP (TRUE)[ WAIT 1 ] ]\n"
        "  CREATE Spin()[ LOOP (TRUE)[ ] ]\n"
        "  CREATE Early()[ GRAB I IN 3[ IF (I == 1)[ EXIT ] DISPLAY[I] ] DISPLAY['after'] GIVE F() "
        "]\n"
        "  CREATE Waits()[ WAIT -3 WAIT 'a' ]\n"
        "  CREATE Nested()[ Inner() ]\n"
        "  CREATE Inner()[ WAIT 1 ] ]\n"
        "CREATE F()[ DISPLAY['F ran'] ]");
    ASSERT_TRUE(program);
    ASSERT_TRUE(interp.run_program(*program, host));
    auto walker = interp.instantiate("Walker", {}, host);
    ASSERT_TRUE(walker);

    // The arguments are bound here, and their number is checked here too, as a later case shows.
    auto co = interp.start_coroutine(*walker, "Walk", {XValue::integer(2)}, host);
    ASSERT_TRUE(co);
    std::vector<RunOutcome> outcomes;
    // Walk(2) waits in each of two GRAB turns for each of two LOOP turns, so four runs end in a
    // WAIT and the fifth reaches the end.
    for (int i = 0; i < 5; ++i) outcomes.push_back(*step(interp, *co, host));
    EXPECT_EQ(outcomes[0], RunOutcome::waiting(0.5));
    EXPECT_EQ(outcomes[4], RunOutcome::finished());
    std::vector<std::string> lines = {"0 0 5", "0 1 5", "1 0 5", "1 1 5", "done"};
    EXPECT_EQ(host.lines, lines);
    // Running a finished coroutine again is harmless; it reports that it is finished and shows
    // nothing more.
    EXPECT_EQ(*step(interp, *co, host), RunOutcome::finished());

    // The host collects lines across coroutines, so they are cleared before the Early case
    // compares them.
    host.lines.clear();
    auto forever = interp.start_coroutine(*walker, "Forever", {}, host);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*step(interp, *forever, host), RunOutcome::waiting(1));

    // A body that never waits would hold its caller forever, so the step limit applies to every
    // run of a coroutine as well.
    auto spin = interp.start_coroutine(*walker, "Spin", {}, host);
    EXPECT_EQ(step(interp, *spin, host).error().text(),
              "co.x:6:18: script ran too long without returning (infinite LOOP?)");

    auto early = interp.start_coroutine(*walker, "Early", {}, host);
    EXPECT_EQ(*step(interp, *early, host), RunOutcome::finished());
    // EXIT leaves only the GRAB, so 'after' is still shown. The missing 'F ran' tells that a GIVE
    // in a coroutine's own body ends it without working out the value, as nobody would receive it.
    EXPECT_EQ(host.lines, (std::vector<std::string>{"0", "after"}));

    auto waits = interp.start_coroutine(*walker, "Waits", {}, host);
    // A negative wait counts as zero seconds and still pauses; only the next run reaches the WAIT
    // on a text, which is an error.
    EXPECT_EQ(*step(interp, *waits, host), RunOutcome::waiting(0));
    EXPECT_EQ(step(interp, *waits, host).error().text(),
              "co.x:8:27: WAIT needs a number of seconds");

    // Inner is an ordinary call made from a coroutine. Only the body that was started can pause,
    // so the WAIT inside the call is refused.
    auto nested = interp.start_coroutine(*walker, "Nested", {}, host);
    EXPECT_EQ(
        step(interp, *nested, host).error().message,
        "WAIT only works in a coroutine's own body: start the method with Time.Start(\"Name\")");

    // The wrong number of arguments is refused when the coroutine is started, before any of its
    // body runs.
    EXPECT_EQ(interp.start_coroutine(*walker, "Walk", {}, host).error().message,
              "`Walk` expects 1 argument(s), got 0");
    // The same body called directly, not through the runner, cannot wait.
    EXPECT_EQ(interp.call_method(*walker, "Forever", {}, host).error().text(),
              "co.x:5:34: WAIT only works in a coroutine's own body: start the method with "
              "Time.Start(\"Name\")");

    // An empty value as the receiver means a function declared at the top level instead of a
    // method.
    auto global = interp.start_coroutine(XValue(), "F", {}, host);
    ASSERT_TRUE(global);
    EXPECT_EQ(*step(interp, *global, host), RunOutcome::finished());
    EXPECT_EQ(interp.start_coroutine(XValue(), "Nope", {}, host).error().message,
              "no function `Nope`");
}

// The runner counts a step for every statement it takes, for every LOOP test
// and every GRAB visit, and once more inside the executor for a statement it
// hands over; each run starts with a fresh budget.
TEST(InterpCoroutines, StepBudgetPerRun) {
    // Finds the exact number of steps a run needs by allowing that number once and one fewer the
    // next time.
    TestHost host;
    Interp interp("co.x");
    auto program = parse_program(
        "CREATE Idle()[ LOOP (FALSE)[ ] ]\n"
        "CREATE Plain()[ INTEGER X: 1 ]\n"
        "CREATE Items()[ GRAB I IN 0[ ] ]\n"
        "CREATE Pauses()[ WAIT 0 WAIT 0 LOOP (TRUE)[ ] ]");
    ASSERT_TRUE(program);
    ASSERT_TRUE(interp.run_program(*program, host));
    // Idle takes the LOOP and one test of its condition, Items takes the GRAB and one visit that
    // finds nothing, and Plain takes its statement once in the runner and once in the executor:
    // two steps each, by three different ways.
    struct Case {
        const char* name;
        uint64_t steps;  // exactly what one run needs
    } cases[] = {{"Idle", 2}, {"Plain", 2}, {"Items", 2}};
    for (const Case& c : cases) {
        interp.set_step_limit(c.steps);
        auto enough = interp.start_coroutine(XValue(), c.name, {}, host);
        EXPECT_EQ(*interp.run_block_limited(*enough, host), RunOutcome::finished()) << c.name;
        // With one step fewer the last of the two must fail. The coroutine is started anew,
        // because the first has already finished and would just say so again.
        interp.set_step_limit(c.steps - 1);
        auto short_one = interp.start_coroutine(XValue(), c.name, {}, host);
        EXPECT_EQ(interp.run_block_limited(*short_one, host).error().message,
                  "script ran too long without returning (infinite LOOP?)")
            << c.name;
    }
    // With a limit of 1, each run of Pauses has room for a single statement. Both waits pass only
    // because the count begins again with each run; a count kept across runs would fail at the
    // second. The third run takes the LOOP as its one step and fails at the test, reported at the
    // LOOP in column 32.
    interp.set_step_limit(1);
    auto pauses = interp.start_coroutine(XValue(), "Pauses", {}, host);
    EXPECT_EQ(*interp.run_block_limited(*pauses, host), RunOutcome::waiting(0));
    EXPECT_EQ(*interp.run_block_limited(*pauses, host), RunOutcome::waiting(0));
    EXPECT_EQ(interp.run_block_limited(*pauses, host).error().text(),
              "co.x:4:32: script ran too long without returning (infinite LOOP?)");
}

}  // namespace
}  // namespace zuv_x
