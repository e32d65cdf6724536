#pragma once

// Registers the compiled-in images for the life of the object. The program defines one static
// object right after the global engine, so the images are registered after the engine is built
// and unregistered before it is destroyed. Referencing the registration also keeps the images
// linked in from this static library.
class SvResources
{
public:
    SvResources();
    ~SvResources();

    SvResources(const SvResources &) = delete;
    SvResources &operator=(const SvResources &) = delete;
};
