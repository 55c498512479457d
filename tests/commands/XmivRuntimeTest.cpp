// The XMIV run-time library (lib/xmiv-runtime.miv): every statement form
// of XMIV translated and run in an application interpreter that first ran
// the library, checked by what it leaves on the stack and on the console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/AppInterpreter.h"
#include "engine/ObjectStack.h"
#include "engine/ObjectText.h"
#include "engine/ResultCodes.h"
#include "engine/Translator.h"
#include "platform/Console.h"
#include "platform/String.h"

namespace {

std::string ReadLibrary() {
    const char* root = std::getenv("XMIV_SOURCE_DIR");
    std::ifstream in(std::string(root != nullptr ? root : ".") + "/lib/xmiv-runtime.miv",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An interpreter and its translator, as the programs connect them, after
// the library has run.
class Runtime {
public:
    Runtime() : scope_(&console) {
        translator.SetInterpreter(&interpreter);
        interpreter.SetCompiler(&translator);
        static const std::string library = ReadLibrary();
        loaded = !library.empty() && translator.Compile(plat::String::FromUtf8(library).c_str()) == 0;
    }

    // Runs XMIV source (the source marker is put in front).
    mivResult Xmiv(const std::string& source) {
        return translator.Compile(
            plat::String::FromUtf8("[*::10XMIV-SOURCE-V1::*]\n" + source).c_str());
    }
    // The display form of the objects on the stack, bottom first, " | "
    // between them (texts between « and »).
    std::string Stack() {
        std::string out;
        mivObjectStack& stack = interpreter.GetObjectStack();
        for (int32_t i = stack.GetCount() - 1; i >= 0; --i) {
            plat::String text;
            interpreter.DisplayCounter() = 0;
            mivDisplayText(interpreter, text, *stack.At(i));
            if (!out.empty()) out += " | ";
            out += text.ToUtf8();
        }
        return out;
    }

    plat::MemoryConsole console;
    mivAppInterpreter interpreter;
    mivTranslator translator;
    bool loaded = false;

private:
    plat::ScopedConsoleService scope_;
};

struct Case {
    const char* source;
    const char* stack;  // what the script leaves, bottom first
};

// Each case runs in a fresh interpreter and must succeed.
void ExpectCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        Runtime rt;
        ASSERT_TRUE(rt.loaded);
        EXPECT_EQ(rt.Xmiv(c.source), 0u) << c.source;
        EXPECT_EQ(rt.Stack(), c.stack) << c.source;
    }
}

struct ErrorCase {
    const char* source;
    mivResult code;
};

void ExpectErrors(std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
        Runtime rt;
        ASSERT_TRUE(rt.loaded);
        EXPECT_EQ(rt.Xmiv(c.source), c.code) << c.source;
    }
}

TEST(XmivRuntime, LibraryLeavesTwoDictionariesAndAnEmptyStack) {
    Runtime rt;
    ASSERT_TRUE(rt.loaded);
    EXPECT_EQ(rt.Stack(), "");
    ASSERT_EQ(rt.interpreter.GetDictStack().GetCount(), 2);
    EXPECT_EQ(rt.interpreter.GetDictStack().At(1)->GetDictionary()->name.View(), u"XMIV-RUNTIME");
    EXPECT_EQ(rt.interpreter.GetDictStack().At(0)->GetDictionary()->name.View(), u"XMIV-GLOBALS");
    // A script's variables go to the globals.
    EXPECT_EQ(rt.Xmiv("x := 1 ;"), 0u);
    EXPECT_NE(rt.interpreter.GetDictStack().At(0)->GetDictionary()->Find(u"x"), nullptr);
}

// A script may bring the library in itself, through an inclusion folder.
TEST(XmivRuntime, LibraryWorksAsAnInclusion) {
    plat::MemoryConsole console;
    plat::ScopedConsoleService scope(&console);
    mivAppInterpreter interpreter;
    mivTranslator translator;
    translator.SetInterpreter(&interpreter);
    interpreter.SetCompiler(&translator);
    const char* root = std::getenv("XMIV_SOURCE_DIR");
    const plat::String folder = plat::String::FromUtf8(std::string(root != nullptr ? root : ".") + "/lib");
    translator.inclusionDirectories.Append(folder.c_str());
    EXPECT_EQ(translator.Compile(u"[*::10XMIV-SOURCE-V1::*]\n::include \"xmiv-runtime.miv\"\n"
                                 u"x := 1 ; x += 2 ; custom 157 (\"\" + x) ;"),
              0u);
    EXPECT_EQ(console.Output(), u"3");
}

TEST(XmivRuntime, AssignmentsAndCompoundAssignments) {
    ExpectCases({
        {"x := 5 ; x ;", "5"},
        {"x := 5 ; x :- 6 ; x ;", "6"},
        {"x := 5 ; x += 2 ; x ;", "7"},
        {"x := 5 ; x -= 7 ; x ;", "-2"},
        {"x := 5 ; x *= 3 ; x ;", "15"},
        {"x := 9 ; x /= 2 ; x ;", "4.5"},
        {"x := 6 ; x and= 3 ; x ;", "2"},
        {"x := 6 ; x or= 9 ; x ;", "15"},
        {"x := 1.5 ; x += 1 ; x ;", "2.5"},
        // Texts concatenate, x being the left operand.
        {"x := \"ab\" ; x += \"cd\" ; x += 1 ; x ;", "«abcd1»"},
        // += on a sequence appends a copy of the value.
        {"t := [ 9 ] ; s := [ 1 ] ; s += t ; t%[ 1 ] := 0 ; s ;", "[1, [9]]"},
        // @= assigns an independent copy.
        {"s := [ 1 , [ 2 ] ] ; c @= s ; c%[ 2 , 1 ] := 9 ; s ; c ;", "[1, [2]] | [1, [9]]"},
        {"x := 1 ; x++ ; x++ ; x ;", "3"},
        {"x := 1 ; x-- ; x-- ; x ;", "-1"},
        {"x := 0.5 ; x++ ; x ;", "1.5"},
        {"x := ~ 4 ; x ;", "-4"},
        {"x := 2.5 ; y := ~ x ; y ;", "-2.5"},
    });
}

TEST(XmivRuntime, AppendsAndCombinations) {
    ExpectCases({
        {"s := [ 1 , 2 ] ; s +:= 3 ; s ;", "[1, 2, 3]"},
        {"s := [ ] ; s +:= [ 4 , 5 ] ; s ;", "[[4, 5]]"},
        {"s := [ 1 ] ; s ++:= [ 2 , 3 ] ; s ;", "[1, 2, 3]"},
        // The sequence is changed in place: every holder sees it.
        {"s := [ 1 ] ; t := s ; t +:= 2 ; s ;", "[1, 2]"},
        // Two data values: the fields of the second are added to the first.
        {"p := data: { a := 1 ; } ; q := data: { b := 2 ; } ; p ++:= q ; p.a ; p.b ;", "1 | 2"},
    });
    ExpectErrors({
        {"x := 5 ; x +:= 1 ;", mivRC::BAD_OBJ_TYPE},
        {"x := 5 ; x ++:= [ 1 ] ;", mivRC::BAD_OBJ_TYPE},
    });
}

TEST(XmivRuntime, SizeNegationAndCopy) {
    ExpectCases({
        {"s := [ 1 , 2 , 3 ] ; |s| ;", "3"},
        {"|\"abcd\"| ;", "4"},
        {"|[ ]| ;", "0"},
        {"x := 3 ; ~ x ;", "-3"},
        {"s := [ [ 1 ] ] ; c := @ s ; c%[ 1 , 1 ] := 2 ; s ;", "[[1]]"},
    });
    ExpectErrors({
        {"x := 5 ; |x| ;", mivRC::BAD_OBJ_TYPE},
        {"x := \"a\" ; ~ x ;", mivRC::BAD_OBJ_TYPE},
    });
}

TEST(XmivRuntime, ElementAccessAndInsertion) {
    ExpectCases({
        {"s := [ 10 , 20 , 30 ] ; i := 2 ; s%i ; s%[ 3 ] ;", "20 | 30"},
        // Out of range: NULL; an empty path: the last element.
        {"s := [ 10 , 20 ] ; i := 3 ; s%i ; i := 0 ; s%i ; s%[ ] ;", "? | ? | 20"},
        // A path of positions leads into nested sequences.
        {"s := [ 10 , [ 20 , 30 ] ] ; s%[ 2 , 1 ] ; p := [ 2 , 2 ] ; s%p ;", "20 | 30"},
        {"s := [ 10 , [ 20 ] ] ; i := 2 ; s%i%[ 1 ] ;", "20"},
        {"s := [ 10 , 20 ] ; s%[ 1 ] := 5 ; s%[ 3 ] := 7 ; s%[ 9 ] := 8 ; s ;", "[5, 20, 7]"},
        {"s := [ 1 , [ 2 ] ] ; s%[ 2 , 1 ] := 9 ; s ;", "[1, [9]]"},
        {"s := [ 1 , 2 ] ; i := 1 ; s%i += 10 ; s ;", "[11, 2]"},
        {"s := [ [ 1 ] ] ; s%[ 1 ] += 2 ; s ;", "[[1, 2]]"},
        {"s := [ 1 , 3 ] ; s <% [ 2 ] := 2 ; s ;", "[1, 2, 3]"},
        {"s := [ 1 , 2 ] ; s <% [ 3 ] := 3 ; s <% [ 9 ] := 9 ; s ;", "[1, 2, 3]"},
        {"s := [ 1 , 4 ] ; s <%% [ 2 ] := [ 2 , 3 ] ; s ;", "[1, 2, 3, 4]"},
        {"s := [ 1 , [ 2 , 4 ] ] ; s <% [ 2 , 2 ] := 3 ; s ;", "[1, [2, 3, 4]]"},
        // Element access of a call's result.
        {"f := fnt: () { [ 7 , 8 ] ; } ; i := 2 ; f()%i ;", "8"},
    });
    ExpectErrors({
        {"x := 5 ; i := 1 ; x%i ;", mivRC::BAD_OBJ_TYPE},
        {"s := [ 1 ] ; i := \"a\" ; s%i ;", mivRC::BAD_OBJ_TYPE},
    });
}

TEST(XmivRuntime, CharacterAccess) {
    ExpectCases({
        // Positions count from 0; -1 and #* are the last character.
        {"t := \"abc\" ; t#0 ; t#* ; t#-2 ; i := 1 ; t#i ;", "«a» | «c» | «b» | «b»"},
        {"t := \"abc\" ; t#1 := \"X\" ; t ; t#* := \"YZ\" ; t ;", "«aXc» | «aXYZ»"},
        {"t := \"\" ; t#* ;", "?"},
        {"f := fnt: () { \"xyz\" ; } ; f()#2 ;", "«z»"},
        {"s := [ \"ab\" , \"cd\" ] ; i := 2 ; s%i#0 ;", "«c»"},
    });
}

TEST(XmivRuntime, IfStatements) {
    ExpectCases({
        {"x := 2 ; if (x = 1) then { \"one\" ; } (x = 2) then { \"two\" ; } else { \"other\" ; } endif ;",
         "«two»"},
        {"x := 9 ; if (x = 1) then { \"one\" ; } (x = 2) then { \"two\" ; } else { \"other\" ; } endif ;",
         "«other»"},
        {"x := 9 ; if (x = 1) then { \"one\" ; } endif ; 5 ;", "5"},
        {"x := 3 ; if not (x = 3) then { \"no\" ; } else { \"yes\" ; } endif ;", "«yes»"},
        {"c := true ; if c then { 1 ; } endif ;", "1"},
        {"if { x := 4 ; (x > 3) ; } then { x ; } endif ;", "4"},
        {"f := fnt: (a) { (a > 0) ; } ; if f(1) then { \"pos\" ; } endif ;", "«pos»"},
        // Nested ifs; assignments inside the bodies.
        {"x := 5 ; if (x > 0) then { if (x > 3) then { y := \"big\" ; } else { y := \"small\" ; } endif ; } endif ; y ;",
         "«big»"},
    });
    ExpectErrors({{"c := \"s\" ; if c then { 1 ; } endif ;", mivRC::BAD_OBJ_TYPE}});
}

TEST(XmivRuntime, WhenStatements) {
    ExpectCases({
        {"x := 2 ; when x is 1 then { \"one\" ; } 2 then { \"two\" ; } else { \"other\" ; } endwhen ;", "«two»"},
        {"x := 7 ; when x is 1 then { \"one\" ; } else { \"other\" ; } endwhen ;", "«other»"},
        {"x := 7 ; when x is 1 then { \"one\" ; } endwhen ; 0 ;", "0"},
        {"x := \"b\" ; when x = \"a\" then { 1 ; } \"b\" then { 2 ; } endwhen ;", "2"},
        // A key that is a name is looked up when it is compared.
        {"k := 4 ; x := 4 ; when x is 3 then { 1 ; } k then { 2 ; } endwhen ;", "2"},
        {"x := 5 ; when x != 5 then { 1 ; } else { 2 ; } endwhen ;", "2"},
        // The subject is the left operand: x < 3, then x < 10.
        {"x := 5 ; when x < 3 then { \"small\" ; } 10 then { \"medium\" ; } endwhen ;", "«medium»"},
        {"x := 5 ; when x <= 5 then { 1 ; } endwhen ;", "1"},
        {"x := 5 ; when x > 4 then { 1 ; } endwhen ;", "1"},
        {"x := 5 ; when x >= 6 then { 1 ; } else { 2 ; } endwhen ;", "2"},
        {"x := 2.5 ; when x is 2.5 then { 1 ; } endwhen ;", "1"},
    });
}

TEST(XmivRuntime, DoLoops) {
    ExpectCases({
        {"n := 0 ; do { n += 1 ; } ; n ;", "1"},
        {"n := 0 ; do repeat 4 { n += 1 ; } ; n ;", "4"},
        {"n := 0 ; k := 3 ; do repeat k { n += 1 ; } ; n ;", "3"},
        {"n := 0 ; do repeat 0 { n += 1 ; } ; n ;", "0"},
        {"n := 0 ; do repeat { n += 1 ; exitdo_if (n = 5) ; } ; n ;", "5"},
        // The counting variable ends one step past the range.
        {"n := 0 ; do i from 1 to 5 { n += i ; } ; n ; i ;", "15 | 6"},
        {"n := 0 ; do i from 10 to 1 step -3 { n += i ; } ; n ; i ;", "22 | -2"},
        {"n := 0 ; do i from 5 to 1 { n += 1 ; } ; n ; i ;", "0 | 5"},
        {"n := 0 ; do i to 3 { n += i ; } ; n ;", "6"},
        {"n := 0 ; do i from 4 { n += i ; exitdo_if (i = 6) ; } ; n ;", "15"},
        // The body may change the counting variable.
        {"n := 0 ; do i from 1 to 10 { n += 1 ; i += 4 ; } ; n ;", "2"},
        {"n := 0 ; do with v of [ 1 , 2 , 3 ] { n += v ; } ; n ; v ;", "6 | 3"},
        {"s := [ ] ; do with v of [ \"a\" , \"b\" ] { s +:= v ; } ; s ;", "[«a», «b»]"},
        {"n := 0 ; do while (n < 7) { n += 2 ; } ; n ;", "8"},
        {"n := 0 ; do while not (n >= 3) { n += 1 ; } ; n ;", "3"},
        {"n := 0 ; do while { (n < 2) ; } { n += 1 ; } ; n ;", "2"},
        // Clauses together: all must hold.
        {"n := 0 ; do i from 1 to 100 with v of [ 5 , 6 , 7 ] { n += (i * v) ; } ; n ;", "38"},
        {"n := 0 ; do i from 1 while (n < 10) { n += i ; } ; n ;", "10"},
        // Nested loops: exitdo leaves the inner one only.
        {"n := 0 ; do i from 1 to 3 { do j from 1 to 3 { exitdo_if (j > i) ; n += 1 ; } ; } ; n ;", "6"},
    });
}

TEST(XmivRuntime, LoopExits) {
    ExpectCases({
        {"n := 0 ; do repeat { n += 1 ; if (n = 4) then { exitdo ; } endif ; } ; n ;", "4"},
        {"k := 0 ; do i from 1 to 6 { donext_if (i = 2) ; k += i ; } ; k ;", "19"},
        {"k := 0 ; do i from 1 to 4 { if (i = 2) then { donext ; } endif ; k += i ; } ; k ;", "8"},
        {"k := 0 ; do i from 1 to 4 { donext_if not (i = 2) ; k += i ; } ; k ;", "2"},
        {"n := 0 ; do repeat { n += 1 ; exitdo_if not (n < 3) ; } ; n ;", "3"},
        {"n := 0 ; do with v of [ 1 , 2 , 3 ] { when v is 2 then { exitdo ; } endwhen ; n += v ; } ; n ;", "1"},
        // A function's exit ends the function, not the loop around the call.
        {"f := fnt: () { exitdo ; 1 ; } ; n := 0 ; do repeat 3 { f() ; n += 1 ; } ; n ;", "? | ? | ? | 3"},
    });
}

TEST(XmivRuntime, FunctionsAndCalls) {
    ExpectCases({
        {"f := fnt: (a b) { (a - b) ; } ; f(5 3) ;", "2"},
        {"f := fnt: () { 42 ; } ; f() ;", "42"},
        // The last object the body leaves is the result; none gives NULL.
        {"f := fnt: () { 1 ; 2 ; } ; f() ;", "2"},
        {"f := fnt: () { x := 1 ; } ; f() ;", "?"},
        {"f := fnt: (a) { a ; } ; void f(1) ; 7 ;", "7"},
        // Early return.
        {"f := fnt: (n) { if (n < 0) then { \"neg\" ; exitdo ; } endif ; \"pos\" ; } ; f(-1) ; f(1) ;",
         "«neg» | «pos»"},
        {"f := fnt: (n) { donext_if (n = 0) ; 5 ; } ; f(0) ; f(1) ;", "? | 5"},
        // Recursion: each call has its own parameters.
        {"fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ; fib(15) ;",
         "610"},
        // Calls as arguments and in expressions.
        {"sq := fnt: (x) { (x * x) ; } ; plus := fnt: (a b) { (a + b) ; } ; plus(sq(3) sq(4)) ;", "25"},
        {"sq := fnt: (x) { (x * x) ; } ; y := (sq(3) + 1) ; y ;", "10"},
        // Parameters shadow globals and do not outlive the call.
        {"a := 100 ; f := fnt: (a) { (a + 1) ; } ; f(1) ; a ;", "2 | 100"},
        // A name that no dictionary holds becomes a variable of the call.
        {"f := fnt: () { tmp := 3 ; tmp ; } ; f() ; g := fnt: () { t2 ; } ;", "3"},
        // Functions defined inside functions; a function as a value.
        {"mk := fnt: () { fnt: (x) { (x + 10) ; } ; } ; g := mk() ; g(1) ;", "11"},
        {"f := fnt: (a) { (a * 2) ; } ; h := f ; h(4) ;", "8"},
        // Loops inside functions with their own exits.
        {"f := fnt: (n) { s := 0 ; do i from 1 to n { donext_if (i = 2) ; s += i ; } ; s ; } ; f(4) ;", "8"},
    });
    ExpectErrors({
        {"x := 5 ; x(1) ;", mivRC::BAD_OBJ_TYPE},
        {"f := fnt: (a) { a ; } ; f() ;", mivRC::EMPTY_STACK},
    });
}

TEST(XmivRuntime, DataAndPaths) {
    ExpectCases({
        {"p := data: { x := 1 ; y := 2 ; } ; p.x ; p.y ;", "1 | 2"},
        // Fields belong to the data even where a global has the same name.
        {"x := 100 ; p := data: { x := 1 ; } ; x ; p.x ;", "100 | 1"},
        {"x := 100 ; p := data: { x := 1 ; } ; p.x := 5 ; x ; p.x ;", "100 | 5"},
        {"p := data: { x := 1 ; } ; p.x += 1 ; p.x ; p.x++ ; p.x ; p.x-- ; p.x-- ; p.x ;", "2 | 3 | 1"},
        // Paths of more than one step.
        {"p := data: { q := data: { z := 3 ; } ; } ; p.q.z ; p.q.z := 4 ; p.q.z ; p.q.z++ ; p.q.z ;",
         "3 | 4 | 5"},
        {"a := data: { b := data: { c := data: { d := 1 ; } ; } ; } ; a.b.c.d ; a.b.c.d := 2 ; a.b.c.d ;",
         "1 | 2"},
        {"p := data: { q := data: { z := 3 ; } ; } ; p.q.z += 10 ; p.q.z ;", "13"},
        // Data values are shared by assignment, copied by @.
        {"p := data: { x := 1 ; } ; q := p ; c := @ p ; q.x := 2 ; p.x ; c.x ;", "2 | 1"},
        // Functions as fields see the other fields.
        {"p := data: { k := 3 ; f := fnt: (a) { (a * k) ; } ; } ; p.f(5) ;", "15"},
        {"p := data: { q := data: { f := fnt: (a b) { (a - b) ; } ; } ; } ; p.q.f(9 2) ;", "7"},
        // A call's result as the start of a path.
        {"mk := fnt: (v) { data: { v := v ; } ; } ; mk(8).v ;", "8"},
        // Data in sequences and as arguments.
        {"p := data: { x := 1 ; } ; s := [ ] ; s +:= p ; i := 1 ; e := s%i ; e.x ;", "1"},
        {"getx := fnt: (d) { d.x ; } ; p := data: { x := 6 ; } ; getx(p) ;", "6"},
        // A data block sees the names around it.
        {"k := 5 ; p := data: { x := (k + 1) ; } ; p.x ;", "6"},
        // Fields that hold sequences and texts, with the other forms.
        {"p := data: { s := [ 1 ] ; } ; p.s +:= 2 ; i := 2 ; p.s%i ; p.s%i := 5 ; p.s ; |p.s| ;",
         "2 | [1, 5] | 2"},
        {"p := data: { q := data: { s := [ 4 , 5 ] ; } ; } ; i := 1 ; p.q.s%i ; p.q.s ++:= [ 6 ] ; p.q.s ;",
         "4 | [4, 5, 6]"},
        {"p := data: { t := \"xyz\" ; n := 3 ; } ; p.t#0 ; ~ p.n ; c := @ p.t ; c ;", "«x» | -3 | «xyz»"},
        {"p := data: { s := [ 1 , 2 ] ; } ; n := 0 ; do with v of p.s { n += v ; } ; n ;", "3"},
        {"mk := fnt: () { data: { f := fnt: (a) { (a + 1) ; } ; } ; } ; mk().f(1) ;", "2"},
    });
    ExpectErrors({
        {"x := 5 ; x.y ;", mivRC::BAD_OBJ_TYPE},
        {"p := data: { q := 1 ; } ; p.q.z ;", mivRC::BAD_OBJ_TYPE},
        {"p := data: { } ; p.zz ;", mivRC::NO_DICT_ITEM},
    });
}

// Forms nested in one another: calls, paths, elements and characters as
// operands of the other forms.
TEST(XmivRuntime, NestedForms) {
    ExpectCases({
        {"mk := fnt: (v) { data: { v := v ; g := fnt: (w) { data: { h := (v + w) ; } ; } ; } ; } ; "
         "mk(1).g(2).h ;",
         "3"},
        {"a := data: { b := data: { c := data: { f := fnt: (x) { (x * 3) ; } ; } ; } ; } ; a.b.c.f(5) ;", "15"},
        {"f := fnt: (x) { [ x , (x + 1) ] ; } ; n := 0 ; do with v of f(4) { n += v ; } ; n ;", "9"},
        {"lim := fnt: (k) { (k < 3) ; } ; n := 0 ; do while lim(n) { n++ ; } ; n ;", "3"},
        {"big := fnt: (k) { (k > 2) ; } ; n := 0 ; do repeat { n++ ; exitdo_if big(n) ; } ; n ;", "3"},
        {"p := data: { skip := true ; } ; n := 0 ; do repeat 3 { donext_if p.skip ; n++ ; } ; n ;", "0"},
        {"p := data: { x := true ; } ; if p.x then { 1 ; } endif ;", "1"},
        {"s := [ 0 , -1 ] ; i := 2 ; if s%i then { 1 ; } else { 2 ; } endif ;", "1"},
        {"f := fnt: () { 2 ; } ; when f() is 1 then { \"a\" ; } 2 then { \"b\" ; } endwhen ;", "«b»"},
        {"f := fnt: (k) { (k * 10) ; } ; p := data: { x := 7 ; } ; s := [ 5 ] ; i := 1 ; "
         "x := [ f(1) , p.x , s%i ] ; x ;",
         "[10, 7, 5]"},
        {"f := fnt: (k) { (k * 10) ; } ; y := { z := [ f(2) ] ; z ; } ; y ;", "[20]"},
        {"p := data: { s := [ 1 , 2 ] ; } ; i := 2 ; p.s%i += 5 ; p.s ;", "[1, 7]"},
        {"f := fnt: () { \"abc\" ; } ; |f()| ; ~ |f()| ;", "3 | -3"},
        {"s := [ [ 1 , 2 ] , [ 3 , 4 ] ] ; i := 2 ; j := 1 ; s%i%j ; s%i%j := 9 ; s ;", "3 | [[1, 2], [9, 4]]"},
        {"p := data: { t := \"abc\" ; } ; p.t#* ; p.t#0 := \"X\" ; p.t ;", "«c» | «Xbc»"},
    });
}

TEST(XmivRuntime, ConsoleOutput) {
    Runtime rt;
    ASSERT_TRUE(rt.loaded);
    EXPECT_EQ(rt.Xmiv("say := fnt: (t) { custom 157 t ; } ; do i from 1 to 3 { void say((i + \"\\n\")) ; } ;"), 0u);
    EXPECT_EQ(rt.console.Output(), u"1\n2\n3\n");
}

}  // namespace
