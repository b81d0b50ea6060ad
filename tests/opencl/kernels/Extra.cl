kernel void Extra(global int* out)
{
    out[0] = 2;
}
