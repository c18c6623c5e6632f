// The services' state as a whole: every block and setting of the services back to program
// start, for tests that run a program or the kit more than once in one process.
#pragma once

void ResetServices();
