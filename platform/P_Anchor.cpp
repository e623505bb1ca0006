// Defines one global integer with external linkage, initialised to zero.
int vornk_platform_anchor = 0;
