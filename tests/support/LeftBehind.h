#pragma once
// What a test leaves behind for the tests after it in the same process: a changed
// environment (PARLIX_HOME, PARLIX_DEV, PATH, ...) or a child process still there (a
// simulated control never ended, a child never reaped). Each is a failure of the program,
// naming the test, so that the binary run whole, in any order, finds what one test run
// alone cannot.
#include <gtest/gtest.h>

void CheckNothingIsLeftBehind();
