#pragma once

// What a host switches on in the mapping node beyond the node's own behaviour, registered in the
// host's DIContainer under this type's name. Without it the node keeps its defaults.
struct MappingOptions
{
    // Rows whose X or Y cell is empty or a text that is not a whole number have no place on the
    // map (instead of lying at 0), and the node says how many rows it left out.
    bool leaveOutUnreadable = false;
};
