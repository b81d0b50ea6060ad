// VALUE comes from the build options.
kernel void Value(global int* out)
{
    out[0] = VALUE;
}
