/*
 * Registers the resources and art trees; bundle has its own function.
 */
#include "init_resources.h"

#include <QtGlobal>

void initTonariaResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(art);
}
