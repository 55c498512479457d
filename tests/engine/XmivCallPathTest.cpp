// The XMIV call routine done by the execution loop (engine/XmivCall.h):
// the run-time library's routines are recognised as the library builds
// them, and XMIV (and MIV) programs that call functions leave the same
// codes, stacks, dictionaries, failed objects and output on the fast path
// (empty debug slot) as on the general path (a silent debugger attached),
// where the routine's elements run one by one. The programs call each
// function several times, so that the routine's threaded form is made and
// the fast work is done.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/AppInterpreter.h"
#include "engine/DebugSlot.h"
#include "engine/Dictionary.h"
#include "engine/Interpreter.h"
#include "engine/ObjectStack.h"
#include "engine/Sequence.h"
#include "engine/ThreadedBody.h"
#include "engine/Translator.h"
#include "engine/XmivCall.h"
#include "platform/Console.h"
#include "platform/String.h"
#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

// One scenario for ExpectSame: a label and the script texts that Texts turns into a run, taken in
// order.
struct Case {
    // The label ExpectSameScenarioOnBothPaths receives, so a mismatch names the scenario it came
    // from.
    const char* name;
    // Several texts let a scenario change a library name or a stack between two runs, as the
    // redefinition cases do; most scenarios need only one.
    std::vector<std::string> texts;
};

void ExpectSame(const std::vector<Case>& cases) {
    // Every case gets its own comparison, so one case that differs does not stop the rest of the
    // list from being checked.
    for (const Case& c : cases) ExpectSameScenarioOnBothPaths(c.name, Texts(c.texts));
}

// Looks name up through the whole dictionary stack of in and returns the stored body; nullptr
// comes back both when no entry exists and when the entry holds an object of another type, so a
// caller's ASSERT_NE catches either.
mivSequence* BodyNamed(mivInterpreter& in, std::u16string_view name) {
    mivDictEntry* entry = in.GetDictStack().FindDictEntry(name);
    if (entry == nullptr) return nullptr;
    // PROC and SEQ are the two types read as bodies here; a number, a text or a dictionary under
    // the name gives nullptr.
    const uint8_t type = entry->object.GetType();
    return type == mivType::PROC || type == mivType::SEQ ? entry->object.GetSequence() : nullptr;
}

}  // namespace

TEST(MivXmivCall, TheLibraryRoutinesAreRecognised) {
    // A memory console installed for this scope takes what compiling the library prints, so that
    // output stays in memory while the test runs.
    plat::MemoryConsole console;
    plat::ScopedConsoleService scope(&console);
    mivAppInterpreter in;
    mivTranslator translator;
    // The translator and the interpreter point at each other before Compile, and the bodies it
    // makes are then found in the dictionaries of in by BodyNamed.
    translator.SetInterpreter(&in);
    in.SetCompiler(&translator);
    // A result other than 0 stops the test, since every lookup below needs the library's
    // definitions in place.
    ASSERT_EQ(translator.Compile(RuntimeLibrary().c_str()), 0u);
    // Each row pairs a name the run-time library defines with the kind mivRecognizeRoutine must
    // report for its body; the same enum is read again from the threaded form further down.
    const struct {
        std::u16string_view name;
        mivRoutine routine;
    } routines[] = {
        {u"@:Call", mivRoutine::kCall},
        {u"@:~NeedFunction", mivRoutine::kNeedFunction},
        {u"@:~Leave", mivRoutine::kLeave},
        {u"@:~ExitDo", mivRoutine::kExitDo},
        {u"@:~DoNext", mivRoutine::kDoNext},
        {u"@:~Enter", mivRoutine::kEnterData},
        {u"@:~IsData", mivRoutine::kIsData},
        {u"@:DoData", mivRoutine::kDoData},
        {u"@:DoDataN", mivRoutine::kDoDataN},
        {u"@:Inc", mivRoutine::kIncrement},
        {u"@:Dec", mivRoutine::kDecrement},
        {u"@:~NeedContainer", mivRoutine::kNeedContainer},
        {u"@:Append", mivRoutine::kAppend},
        {u"@:~Fields", mivRoutine::kFields},
        {u"@:Size", mivRoutine::kSize},
    };
    // On a mismatch the message carries the name and the text of mivRoutineShape, so the failure
    // shows the shape the recogniser was given.
    for (const auto& r : routines) {
        mivSequence* body = BodyNamed(in, r.name);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(mivRecognizeRoutine(*body), r.routine)
            << plat::String(r.name).ToUtf8() << ": " << plat::String(mivRoutineShape(*body)).ToUtf8();
    }
    // Other routines of the library are none of them.
    for (std::u16string_view other : {u"@:Add", u"@:~Path", u"@:_If", u"@:DataDef",
                                       u"@:Comb"}) {
        mivSequence* body = BodyNamed(in, other);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(mivRecognizeRoutine(*body), mivRoutine::kNone) << plat::String(other).ToUtf8();
    }
    // After calls, the routine's form says what it is.
    ASSERT_EQ(translator.Compile(u"[*::10XMIV-SOURCE-V1::*]\n"
                                 u"f := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 3 { n := f(n) ; } ;"),
              0u);
    // ValidThreadedForm is checked against nullptr before use, so a body with no form yet fails
    // here instead of being dereferenced.
    const mivThreadedBody* form = BodyNamed(in, u"@:Call")->ValidThreadedForm();
    ASSERT_NE(form, nullptr);
    // The form stores the kind it was made for, and it must be kCall, the kind the first loop
    // found for the same body.
    EXPECT_EQ(form->routine, mivRoutine::kCall);
    // translator, declared after in, is destroyed before it; clearing the link leaves in holding
    // no pointer to a translator that is gone.
    in.SetCompiler(nullptr);
}

TEST(MivXmivCall, CallsOfEveryKind) {
    // No expected texts are given here; only the two paths are compared. As a trace of the second
    // scenario, f(r i) is 2 × (r − i), so r goes 0, −2, −8, −22, −52; the fourth leaves fib(9) =
    // 34 after its early returns; in the last, the parameter a hides the global, so x = f(3) = 4
    // while the global a stays 100.
    ExpectSame({
        {"calls in a loop", {"X:inc := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 5 { n := inc(n) ; } ; n ;"}},
        {"two parameters and a local",
         {"X:f := fnt: (a b) { c := (a - b) ; (c * 2) ; } ; r := 0 ; do i from 1 to 4 { r := f(r i) ; } ; r ;"}},
        {"no parameter, no result", {"X:g := fnt: () { } ; do repeat 3 { x := g() ; } ; x ;"}},
        {"recursion returning early",
         {"X:fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ;"
          " r := fib(9) ; r ;"}},
        {"exitdo_if and donext",
         {"X:h := fnt: (a) { exitdo_if (a > 2) ; a ; donext ; 99 ; } ; s := [ ] ; do i from 1 to 5 { s +:= h(i) ; } ; s ;"}},
        {"several values left", {"X:m := fnt: (a) { a ; (a + 1) ; (a + 2) ; } ; do i from 1 to 3 { r := m(i) ; } ; r ;"}},
        {"a function as an argument",
         {"X:apply := fnt: (g x) { g(x) ; } ; sq := fnt: (n) { (n * n) ; } ; do i from 1 to 3 { r := apply(sq i) ; } ; r ;"}},
        {"a function of a data value",
         {"X:p := data: { k := fnt: (a) { (a + 2) ; } ; } ; do i from 1 to 3 { r := p.k(i) ; } ; r ;"}},
        {"output from the body",
         {"X:say := fnt: (t) { custom 157 t ; } ; do i from 1 to 3 { void say((\"n\" + i \";\")) ; } ;"}},
        {"a call inside an operation and a condition",
         {"X:inc := fnt: (a) { (a + 1) ; } ; n := 0 ; do i from 1 to 6 {"
          " k := inc(i) ; if ((k - ((k / 2) * 2)) = 0) then { n += inc(0) ; } endif ; } ; n ;"}},
        {"a global changed by the body",
         {"X:t := 0 ; f := fnt: (a) { t := (t + a) ; } ; do i from 1 to 4 { void f(i) ; } ; t ;"}},
        {"a parameter hides a global",
         {"X:a := 100 ; f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ; x ; a ;"}},
    });
}

TEST(MivXmivCall, NamesRedefinedBetweenCalls) {
    // The third to fifth scenarios call f three times, then replace a library entry by plain
    // assignment, then call again: @:~Leave by a body that works the dictionary stack itself,
    // @:~NeedFunction by one that pushes 5 and pops it, and @:Call by one that pops two objects
    // and pushes 42.
    ExpectSame({
        {"the function",
         {"X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;"
          " f := fnt: (a b) { (a * b) ; } ; y := f(2 3) ; do i from 1 to 3 { x := f(i i) ; } ; x ; y ;"}},
        {"a name the body uses",
         {"X:k := 1 ; f := fnt: (a) { (a + k) ; } ; do i from 1 to 3 { x := f(i) ; } ; k := \"t\" ;"
          " do i from 1 to 3 { x := f(i) ; } ; x ;"}},
        {"the helper that takes the dictionary off",
         {"X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "@:~Leave := { `set_stack 3 , `pop , `set_stack 1 , 7 } ;",
          "X:do i from 1 to 3 { x := f(i) ; } ;"}},
        {"the helper that checks the function",
         {"X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "@:~NeedFunction := { 5 , `pop } ;",
          "X:do i from 1 to 3 { x := f(i) ; } ;"}},
        {"the call routine itself",
         {"X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;",
          "@:Call := { `pop , `pop , 42 } ;",
          "X:do i from 1 to 3 { x := f(i) ; } ; x ;"}},
        {"a name of the body defined in the call's own dictionary",
         {"X:f := fnt: (a) { b := (a * 3) ; (b + 1) ; } ; do i from 1 to 4 { x := f(i) ; } ; x ;"}},
    });
}

TEST(MivXmivCall, FunctionsAndArgumentsOfOtherShapes) {
    // Each after calls that made the routine's form.
    const std::string warm = "X:f := fnt: (a b) { (a + b) ; } ; do i from 1 to 3 { x := f(i 1) ; } ;";
    // Every scenario begins with warm, so f has already been called three times before the odd
    // call. The lists handed to @:Call directly pair a parameter list with a body, each breaking
    // one rule: a parameter that is no text, parameters that are no sequence, a body that is a
    // number or a list. The @:FntDef bodies work the dictionary and object stacks directly.
    ExpectSame({
        {"not a function", {warm, "X:g := 5 ; y := g(1) ;"}},
        {"a sequence of three", {warm, "X:g := [ 1 , 2 , 3 ] ; y := g(1) ;"}},
        {"too few arguments", {warm, "@:Call f 1 ;"}},
        {"no argument at all", {warm, "@:Call f ;"}},
        {"a parameter that is no text", {warm, "@:Call [ [ 5 ] , { } ] 1 ;"}},
        {"parameters that are no sequence", {warm, "@:Call [ 5 , { } ] 1 ;"}},
        {"a body that is no procedure", {warm, "@:Call [ [ \"a\" ] , 5 ] 1 ;"}},
        {"a body that is a sequence", {warm, "@:Call [ [ \"a\" ] , [ 1 , 2 ] ] 1 ;"}},
        {"a body that pushes another dictionary",
         {warm, "g := @:FntDef [ \"a\" ] { `new_dict \"x\" 2 } ;", "X:do i from 1 to 3 { x := g(i) ; } ;"}},
        {"a body that ends on the dictionary stack",
         {warm, "g := @:FntDef [ ] { `set_stack 3 } ;", "X:do i from 1 to 3 { x := g() ; } ;"}},
        {"a body that takes the mark away",
         {warm, "g := @:FntDef [ ] { `pop } ;", "X:do i from 1 to 3 { x := g() ; } ;"}},
        {"a body that takes the mark away inside a gathering",
         {warm, "g := @:FntDef [ ] { `pop } ;", "start_seq 1 2 @:Call g ;", "end_seq ;"}},
        {"a body that takes the dictionaries away",
         {warm, "g := @:FntDef [ ] { `set_stack 3 , `pop , `pop , `pop , `pop , `set_stack 1 } ;",
          "X:x := g() ;", "X:y := 1 ;"}},
    });
}

TEST(MivXmivCall, ErrorsAndEndsInsideTheBody) {
    // d(i) reaches i = 0 on the fourth pass from -3 to 3, after three good calls; r(4) divides by
    // zero only at n = 0, four calls below the first.
    ExpectSame({
        {"a division by zero after calls",
         {"X:d := fnt: (a) { (10 / a) ; } ; do i from -3 to 3 { x := d(i) ; } ;"}},
        {"an error deep in a recursion",
         {"X:r := fnt: (n) { if (n = 0) then { (1 / n) ; } endif ; r((n - 1)) ; } ; do i from 1 to 3 { x := r(4) ; } ;"}},
        {"an unknown name in the body",
         {"X:f := fnt: (a) { (a + 1) ; } ; do i from 1 to 3 { x := f(i) ; } ;", "g := @:FntDef [ ] { `nowhere } ;",
          "X:x := g() ;"}},
        {"exit from the body", {"X:f := fnt: (a) { if (a = 3) then { custom 17 0x80030004 ; } endif ; a ; } ;"
                                " do i from 1 to 5 { x := f(i) ; } ;"}},
        {"break from the body", {"g := @:FntDef [ \"a\" ] { `custom 17 0x80030001 , 4 } ;",
                                 "X:do i from 1 to 3 { x := g(i) ; } ; x ;"}},
    });
}

// The same two fields as Case, but these texts go to DefinedThenCalled, since each defines main, a
// function whose loop makes the calls.
TEST(MivXmivCall, DebuggerAttachedMidway) {
    const struct {
        const char* name;
        std::vector<std::string> texts;
    } cases[] = {
        {"inside the body",
         {"X:f := fnt: (a) { if (a = 3) then { custom 9105 ; } endif ; (a + 1) ; } ;"
          " main := fnt: () { do i from 1 to 5 { x := f(i) ; } ; x ; } ;"}},
        {"inside the body, then an error",
         {"X:f := fnt: (a) { if (a = 3) then { custom 9105 ; } endif ; (10 / (a - 4)) ; } ;"
          " main := fnt: () { do i from 1 to 5 { x := f(i) ; } ; } ;"}},
        {"between calls",
         {"X:f := fnt: (a) { (a + 1) ; } ;"
          " main := fnt: () { do i from 1 to 5 { x := f(i) ; if (i = 2) then { custom 9105 ; } endif ; } ; x ; } ;"}},
        {"in a recursion",
         {"X:r := fnt: (n) { if (n = 2) then { custom 9105 ; } endif ; if (n = 0) then { 0 ; exitdo ; } endif ;"
          " (r((n - 1)) + n) ; } ; main := fnt: () { do i from 1 to 3 { x := r(4) ; } ; x ; } ;"}},
    };
    // Each scenario's custom step sits inside f, in the loop between two calls, or at n = 2 of the
    // recursion, so it is met partway through a run of calls.
    for (const auto& c : cases) ExpectSameScenarioOnBothPaths(c.name, DefinedThenCalled(c.texts));
}

TEST(MivXmivCall, TheNestingBoundAtEveryDepth) {
    const std::vector<std::string> texts = {
        "X:fib := fnt: (n) { if (n < 2) then { n ; exitdo ; } endif ; (fib((n - 1)) + fib((n - 2))) ; } ;"
        " do i from 1 to 3 { r := fib(2) ; } ; r := fib(5) ;"};
    // Each depth from 16 to 90 is its own scenario, the depth passed to Texts as its second
    // argument; fib(2) is called three times first, so the calls have run before fib(5) recurses
    // under that bound.
    for (int32_t depth = 16; depth <= 90; ++depth)
        ExpectSameScenarioOnBothPaths("bound " + std::to_string(depth), Texts(texts, depth));
}

// Recursions deeper than the levels a name is bound through directly: the
// global names the body uses are found below many call dictionaries, and
// each change that could give another answer is made at some depth.
TEST(MivXmivCall, NamesBoundBelowManyCallDictionaries) {
    // The shared opening of each recursion f(n), with its base case 0 at n = 0; every case appends
    // its own steps, the sum and the closing braces.
    const char* kRec = "f := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; ";
    // In the fourth case g calls f(9) under its own parameter a = 1, so the reads of a inside that
    // f meet g's parameter rather than the global 100 that r1 and r3 read. In the fifth, each
    // level calls h(n), whose parameter a lives only during that call, then reads the global a
    // again.
    ExpectSame({
        {"a global read at every depth, changed at one",
         {std::string("X:g := 1 ; ") + kRec + "if (n = 7) then { g := 5 ; } endif ; (f((n - 1)) + g) ; } ;"
                                             " r := f(12) ; r ; g ;"}},
        {"a global read at every depth, defined again deep down",
         {std::string("X:k := 1 ; ") + kRec + "if (n = 6) then { k :- 50 ; } endif ; (f((n - 1)) + k) ; } ;"
                                             " r := f(12) ; r ; k ;"}},
        {"a new name made in a call's own dictionary deep down",
         {std::string("X:") + kRec + "if (n = 6) then { w := 3 ; } endif ; if (n < 6) then { w := (w + 1) ; } endif ;"
                                    " (f((n - 1)) + n) ; } ; r := f(12) ; r ;"}},
        {"a global hidden by a parameter of an outer call",
         {std::string("X:a := 100 ; ") + kRec + "(f((n - 1)) + a) ; } ; g := fnt: (a) { f(9) ; } ;"
                                               " r1 := f(9) ; r2 := g(1) ; r3 := f(9) ; r1 ; r2 ; r3 ;"}},
        {"a global hidden by a parameter of a call deep down",
         {std::string("X:a := 100 ; h := fnt: (a) { (a + 1) ; } ; ") + kRec +
          "x := h(n) ; (f((n - 1)) + a + x) ; } ; r := f(10) ; r ;"}},
        {"a data value's dictionary entered deep down",
         {std::string("X:p := data: { g := 9 ; } ; g := 1 ; ") + kRec + "(f((n - 1)) + p.g + g) ; } ; r := f(10) ; r ;"}},
        {"the function redefined deep down",
         {std::string("X:") + kRec + "if (n = 5) then { f := fnt: (m) { 1000 ; } ; } endif ; (f((n - 1)) + 1) ; } ;"
                                    " r := f(10) ; r ; s := f(3) ; s ;"}},
        {"mutual recursion",
         {"X:a := fnt: (n) { if (n = 0) then { 0 ; exitdo ; } endif ; (b((n - 1)) + 1) ; } ;"
          " b := fnt: (m) { if (m = 0) then { 0 ; exitdo ; } endif ; (a((m - 1)) + 2) ; } ; r := a(15) ; r ;"}},
    });
}

TEST(MivXmivCall, DebuggerAttachedMidwayInADeepRecursion) {
    // g is read at each of the fourteen levels of r(14); the custom step at n = 9 sits five levels
    // below the top call.
    const std::vector<std::string> texts = {
        "X:g := 3 ; r := fnt: (n) { if (n = 9) then { custom 9105 ; } endif ; if (n = 0) then { 0 ; exitdo ; } endif ;"
        " (r((n - 1)) + g) ; } ; main := fnt: () { do i from 1 to 2 { x := r(14) ; } ; x ; } ;"};
    // One scenario named deep, built by DefinedThenCalled because the text defines main, which
    // calls r(14) twice.
    ExpectSameScenarioOnBothPaths("deep", DefinedThenCalled(texts));
}
