#pragma once
// "PF Transition Suite" 1. The GPU filters acquire it with their other
// suites and call none of its operations, so none is declared.

#ifdef __cplusplus
extern "C" {
#endif

#define kPFTransitionSuite "PF Transition Suite"
#define kPFTransitionSuiteVersion1 1

typedef struct PF_TransitionSuite1 PF_TransitionSuite1;

#ifdef __cplusplus
}
#endif
