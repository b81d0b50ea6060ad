// Records the geometry of the launch it runs in.
kernel void LaunchInfo(global uint* info)
{
    if (get_global_id(0) == 0 && get_global_id(1) == 0) {
        info[0] = get_work_dim();
        info[1] = get_global_size(0);
        info[2] = get_global_size(1);
        info[3] = get_local_size(0);
        info[4] = get_local_size(1);
        info[5] = get_global_offset(0);
        info[6] = get_global_offset(1);
    }
}
