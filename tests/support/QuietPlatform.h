#pragma once

// The offscreen platform cannot shape or fade windows and says so at every call; the widgets
// still keep their masks and opacities, which is what the tests read. Drops those warnings and
// passes every other message on. Call it after QtTest has installed its own handler (in
// initTestCase).
void installQuietPlatform();
