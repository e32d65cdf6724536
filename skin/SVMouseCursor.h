#pragma once

// Scoped application-wide override cursor (the wait cursor of a blocking operation): pushed at
// construction, popped once at destruction.
class SVMouseCursor
{
public:
    explicit SVMouseCursor(int shape);
    virtual ~SVMouseCursor();

    SVMouseCursor(const SVMouseCursor &) = delete;
    SVMouseCursor &operator=(const SVMouseCursor &) = delete;
};
