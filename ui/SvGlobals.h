#pragma once

class SvEngine;

// The one engine of the program. It is built by static initialisation before main, right before
// the compiled-in images are registered, and destroyed at exit right after they are unregistered.
extern SvEngine svEngine;
