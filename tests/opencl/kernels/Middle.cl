#include "../testkernels/Leaf.cl"
middle line
