/*
 * Ties the registration of the compiled-in image resources to this object's lifetime.
 */
#include "resources/SvResources.h"

#include <QtGlobal>

SvResources::SvResources()
{
    Q_INIT_RESOURCE(resources);
}

SvResources::~SvResources()
{
    Q_CLEANUP_RESOURCE(resources);
}
