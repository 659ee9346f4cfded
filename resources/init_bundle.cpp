/*
 * Registers the bundle tree with Qt's resource system when called.
 */
#include "init_resources.h"

#include <QtGlobal>

void initTonariaBundle()
{
    Q_INIT_RESOURCE(bundle);
}
