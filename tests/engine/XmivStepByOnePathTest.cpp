// `x++` and `x--` (the run-time library's "@:Inc" and "@:Dec" run through
// their names with a name on top) done by the execution loop where the
// name's entry holds a number: the same codes, stacks, failed objects,
// dictionaries and debugger records on the fast path (empty debug slot) as
// on the general path (a silent debugger attached), where the routine's
// elements run one by one. Each program steps several times, so that the
// routine's threaded form is made and the fast work is done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/LibraryScenarios.h"
#include "tests/engine/PathCompare.h"

namespace {

using namespace enginetest;

// Builds the case list once, on first call, in a function-local static, so the two tests below run
// exactly the same programs; each case carries a title, its texts run in order, and null where the
// logical-operator cases give an expected result text.
const std::vector<TextCase>& StepCases() {
    // The cases cover integers, decimals, texts, lists, functions, unbound names, a kind changed
    // mid-loop, dictionaries pushed and popped between texts, a mark on the operator stack and
    // early exits; near the INT bounds, 2147483646 stepped up three times reaches 2147483649,
    // above 2147483647, and -2147483647 stepped down three times reaches -2147483650, below
    // -2147483648.
    static const std::vector<TextCase> cases = {
        {"counters up and down", {"X:n := 0 ; m := 10 ; do j from 1 to 5 { n++ ; m-- ; } ; n ; m ;"}, nullptr},
        {"decimals", {"X:d := 1.5 ; e := 0.25 ; do j from 1 to 3 { d++ ; e-- ; } ; d ; e ;"}, nullptr},
        {"past the bounds of an INT",
         {"X:n := 2147483646 ; m := (0 - 2147483647) ; do j from 1 to 3 { n++ ; m-- ; } ; n ; m ;"}, nullptr},
        {"a text", {"X:t := \"a\" ; do j from 1 to 2 { t++ ; } ; t ;"}, nullptr},
        {"a list", {"X:s := [ 1 ] ; do j from 1 to 2 { s++ ; } ; s ;"}, nullptr},
        {"a function: run, then its name given the sum",
         {"X:f := fnt: () { 3 ; } ; do j from 1 to 3 { f++ ; } ; f ;"}, nullptr},
        {"a name bound to nothing", {"X:do j from 1 to 2 { q++ ; } ; q ;"}, nullptr},
        {"the value's kind changed between steps",
         {"X:n := 0 ; do j from 1 to 5 { n++ ; if (j = 2) then { n := 2.5 ; } endif ;"
          " if (j = 3) then { n := \"x\" ; } endif ; } ; n ;"},
         nullptr},
        {"a newer entry of the name pushed and taken off",
         {"X:n := 0 ; do j from 1 to 3 { n++ ; } ;", "new_dict \"d\" 4 ;", "n := 100 ;",
          "X:do j from 1 to 3 { n++ ; } ; n ;", "set_stack 3 ; pop ; set_stack 1 ;",
          "X:do j from 1 to 3 { n++ ; } ; n ;"},
         nullptr},
        {"an entry of the name added above between steps",
         {"X:n := 0 ; do j from 1 to 3 { n++ ; } ;", "new_dict \"d\" 4 ;", "X:do j from 1 to 3 { n++ ; } ;",
          "n := 50 ;", "X:do j from 1 to 3 { n++ ; } ; n ;"},
         nullptr},
        {"locals, parameters and globals of functions",
         {"X:g := 0 ; f := fnt: (a) { k := a ; do j from 1 to 3 { k++ ; a-- ; g++ ; } ; (k * a) ; } ;"
          " do i from 1 to 3 { x := f(i) ; } ; x ; g ;"},
         nullptr},
        {"recursion", {"X:c := 0 ; r := fnt: (d) { c++ ; if (d > 0) then { d-- ; r(d) ; } endif ; } ; r(6) ; c ;"},
         nullptr},
        {"the steps of a while loop and a walk",
         {"X:i := 0 ; n := 0 ; do while (i < 6) { if (i = 2) then { n++ ; } endif ; i++ ; } ; i ; n ;"
          " t := 0 ; do with v of [ 1 , 2 , 3 ] { if (v != 2) then { t++ ; } endif ; } ; t ;"},
         nullptr},
        {"nothing, a number and a text on top",
         {"X:n := 0 ; do j from 1 to 3 { n++ ; } ;", "clear @:Inc ;", "5 @:Inc ;", "\"n\" @:Dec ; n ;"}, nullptr},
        {"a mark on the operator stack",
         {"X:n := 0 ; do j from 1 to 3 { n++ ; } ;", "start_op `n @:Inc ;", "n ;", "end_op &add ;"}, nullptr},
        {"a break, an exit and an error after steps",
         {"X:n := 0 ; do j from 1 to 4 { n++ ; exitdo_if (j = 3) ; } ; n ;"
          " do j from 1 to 4 { n-- ; if (j = 2) then { custom 17 0x80030001 ; } endif ; } ; n ;"},
         nullptr},
    };
    return cases;
}

}  // namespace

TEST(MivXmivStepByOne, StepsAgainstTheGeneralRun) { ExpectSameCases(StepCases()); }

TEST(MivXmivStepByOne, NoContainersLeft) { ExpectNoContainersLeft(StepCases()); }

// Each case runs warm first, so n and m have stepped three times before @:Inc or @:Dec is
// reassigned; again then steps both three more times and shows n and m, so the steps after the
// change meet a routine whose earlier form has already run.
TEST(MivXmivStepByOne, RoutinesRedefinedBetweenSteps) {
    const std::string warm = "X:n := 0 ; m := 9 ; do j from 1 to 3 { n++ ; m-- ; } ;";
    const std::string again = "X:do j from 1 to 3 { n++ ; m-- ; } ; n ; m ;";
    // The four changes are: @:Inc's body adding 2, @:Dec reduced to a lone pop, @:Inc hidden under
    // a dictionary pushed on top and then removed by the set_stack, pop, set_stack text so that
    // again runs both with and without it, and a body shaped like the add-2 one but adding 1 and
    // calling custom 131 where that one calls 130.
    ExpectSameCases({
        {"the step made to add 2", {warm, "@:Inc := { `copy_top , `exec , `start_op , `swap , 2 , `swap , "
                                          "`end_op `&add , `swap , `custom 130 , `asn_dict_item } ;",
                                    again},
         nullptr},
        {"the step made a pop", {warm, "@:Dec := { `pop } ;", again}, nullptr},
        {"the step hidden by a dictionary on top, then taken back",
         {warm, "new_dict \"d\" 4 ;", "@:Inc := { `pop , 7 } ;", again, "set_stack 3 ; pop ; set_stack 1 ;", again},
         nullptr},
        {"a command that is not the name's text",
         {warm, "@:Inc := { `copy_top , `exec , `start_op , `swap , 1 , `swap , `end_op `&add , `swap , "
                "`custom 131 , `asn_dict_item } ;",
          again},
         nullptr},
    });
}

// Command 130 a test hook: the steps run as their elements, each of them
// through the hook.
TEST(MivXmivStepByOne, HookedNameTextRunsItsOwn) {
    const std::vector<std::string> texts = {"X:n := 0 ; m := 5 ; do j from 1 to 4 { n++ ; m-- ; } ; n ; m ;"};
    const PathScenario plain = Texts(texts);
    // For each run the lambda installs hook 130 on that run's interpreter, runs the plain texts,
    // then takes the hook off again.
    ExpectSameScenarioOnBothPaths("hooked 130", [plain](HookedInterpreter& in, std::vector<mivResult>& codes) {
        int32_t runs = 0;
        // The hook counts its calls and marks the object on top of the object stack as a text,
        // answering EMPTY_STACK when the stack has no top.
        in.hooks[130] = [&runs](HookedInterpreter& h) {
            ++runs;
            mivObject* top = h.GetObjectStack().Top();
            if (top == nullptr) return mivRC::EMPTY_STACK;
            top->SetType(mivType::STR);
            return mivRC::SUCCESS;
        };
        plain(in, codes);
        // Erased before the lambda returns, because the hook holds a reference to runs, a local of
        // this lambda that ends with it.
        in.hooks.erase(130);
        // The call count joins the probe text, so the number of times command 130 ran becomes part
        // of what each run leaves behind.
        in.probe += "|hook runs " + std::to_string(runs);
    });
}

TEST(MivXmivStepByOne, DebuggerAttachedMidway) {
    const struct {
        const char* name;
        std::vector<std::string> texts;
    } cases[] = {
        {"between steps",
         {"X:main := fnt: () { n := 0 ; do j from 1 to 4 { n++ ; if (j = 2) then { custom 9105 ; } endif ; } ; n ; } ;"}},
        {"then an error",
         {"X:main := fnt: () { t := \"a\" ; n := 0 ; do j from 1 to 3 { n++ ; if (j = 1) then { custom 9105 ; }"
          " endif ; } ; t++ ; } ;"}},
    };
    // Each case defines main and issues custom 9105 inside its loop after at least one step, at j
    // = 2, or at j = 1 in the case that then steps the text t; DefinedThenCalled wraps the texts
    // for the run on both paths.
    for (const auto& c : cases) ExpectSameScenarioOnBothPaths(c.name, DefinedThenCalled(c.texts));
}

TEST(MivXmivStepByOne, TheNestingBoundAtEveryDepth) {
    const std::vector<std::string> texts = {
        "X:f := fnt: (a) { k := a ; do j from 1 to 3 { k++ ; a-- ; } ; (k + a) ; } ;"
        " do i from 1 to 3 { x := f(i) ; } ; x ;"};
    // Thirty-three runs, one for each bound from 4 to 36, passed to Texts as its second argument,
    // over a function whose loop steps a local and a parameter.
    for (int32_t depth = 4; depth <= 36; ++depth)
        ExpectSameScenarioOnBothPaths("bound " + std::to_string(depth), Texts(texts, depth));
    // Steps at the top, in a loop and in a loop of a loop, at the smallest bounds.
    const std::vector<std::string> flat = {"X:n := 0 ; n++ ; do j from 1 to 3 { n++ ; } ;"
                                           " do i from 1 to 2 { do j from 1 to 2 { n-- ; } ; } ; n ;"};
    // Sixteen bounds, 1 to 16, for the program without functions.
    for (int32_t depth = 1; depth <= 16; ++depth)
        ExpectSameScenarioOnBothPaths("flat, bound " + std::to_string(depth), Texts(flat, depth));
}
