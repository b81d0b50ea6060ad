top line
#include "../testkernels/Middle.cl"
#include "./testkernels/Leaf.cl"
end line
