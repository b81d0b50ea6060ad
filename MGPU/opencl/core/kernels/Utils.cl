#ifndef UTILS_CL
#define UTILS_CL

// Identifier joining for sources that stamp out one body under several names.
// PASTER(x,y) joins its arguments as written: PASTER(f,NAME) is f_NAME.
// CONCAT(x,y) expands them first: with NAME defined as 4, CONCAT(f,NAME) is f_4.
#define PASTER(x,y) x ## _ ## y
#define CONCAT(x,y) PASTER(x,y)

#endif
