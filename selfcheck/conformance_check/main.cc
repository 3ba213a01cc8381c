// conformance_check: runs the case tables through every supported flag set
// of libtarvo, then the tagged-string cases, and reports every disagreement
// on standard error.  No arguments, no input; the exit status is zero
// exactly when every case passes.
#include "selfcheck/conformance_check/checker.h"

int main()
{
    return tarvo::check_all();
}
