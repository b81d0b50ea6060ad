#pragma once
// The host's GPU-filter records are packed to one byte, so their fields may
// sit at misaligned addresses. Test assertions take their arguments by
// reference; Unpacked reads such a field by value first.

template <typename T>
T Unpacked(T value)
{
    return value;
}
