// Silences a compiler warning at one spot, for a report the compiler is known to give wrongly.
#pragma once

// GCC 12's optimiser reports overlapping or out-of-bounds copies inside the std::string and
// std::vector code it inlines where none can happen; clang has no such warnings to silence.
#if defined(__GNUC__) && !defined(__clang__)
#define VORNK_PRAGMA(text) _Pragma(#text)
#define VORNK_GCC_IGNORE(warning) _Pragma("GCC diagnostic push") VORNK_PRAGMA(GCC diagnostic ignored warning)
#define VORNK_GCC_RESTORE _Pragma("GCC diagnostic pop")
#else
#define VORNK_GCC_IGNORE(warning)
#define VORNK_GCC_RESTORE
#endif
