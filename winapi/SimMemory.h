#pragma once

// Test controls of the stand-in's local memory.
namespace sim {

// How many blocks LocalAlloc handed out (to a caller or inside a Windows call) that LocalFree
// has not had back. Not cleared by reset(): the blocks are real memory.
int heldLocalBlocks();

} // namespace sim
