// Writes value + (x, y, tag, 0) to every pixel of a width x height grid whose
// rows are size.z pixels apart; work items outside the grid write nothing.
kernel void Fill(global float4* out, uint4 size, float4 value, int tag)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x < (int)size.x && y < (int)size.y)
        out[y * (int)size.z + x] = value + (float4)((float)x, (float)y, (float)tag, 0.0f);
}
