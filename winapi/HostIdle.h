#pragma once

namespace winapi_detail {

// Milliseconds since the last keyboard or mouse input as the X server sees it;
// false when no X display or no screen-saver extension is there.
bool hostIdleMilliseconds(unsigned long &milliseconds);

} // namespace winapi_detail
