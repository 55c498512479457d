// AND and OR in XMIV conditions and operations: XMIV takes every MIV token,
// so they are written by name (`&and`, `&or`) inside an operator group, as
// in MIV, and the compound assignments `and=` and `or=` fold with them.
// (A bare `and` or `or` is a name like any other.) The same results on the
// fast path as on the general path.
#include <gtest/gtest.h>

#include "tests/engine/LibraryScenarios.h"

using namespace enginetest;

TEST(MivXmivLogicalOperators, ByNameInConditionsAndAssignments) {
    ExpectSameCases({
        {"a while loop over two conditions",
         {"X:i := 0 ; j := 0 ; do while ((i < 5) &and (j = 0)) { i++ ; } ;"
          " k := 0 ; do while ((k > 100) &or (k < 3)) { k++ ; } ; i ; k ;"},
         "5 3"},
        {"if conditions",
         {"X:a := 2 ; b := 0 ; c := 0 ; if ((a > 1) &and (a < 3)) then { b := 7 ; } endif ;"
          " if ((a = 0) &or (a = 5)) then { c := 8 ; } else { c := 9 ; } endif ; b ; c ;"},
         "7 9"},
        {"the compound assignments", {"X:f := -1 ; f and= 6 ; g := 1 ; g or= 4 ; f ; g ;"}, "6 5"},
    });
}
