#pragma once
// Error codes shared by components of several folders.

namespace fq {
// A control file asks for something that is not built yet.
inline constexpr int kNotSupportedYet = 104;
}  // namespace fq
