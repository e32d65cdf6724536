#pragma once

// Shutting Windows down.
namespace Win32Shutdown {
// A planned shutdown by force. The shutdown privilege is enabled first, quietly, since
// nobody may be at the PC at this moment. False when Windows refuses.
bool shutDown();
} // namespace Win32Shutdown
