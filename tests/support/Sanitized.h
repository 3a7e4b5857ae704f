// Whether this test binary runs under AddressSanitizer or ThreadSanitizer:
// their shadow memory leaves no room for an address-space limit, and they
// slow timing-sensitive work.
#pragma once

namespace phxtest {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace phxtest
