#pragma once

#include <QDebug>

// Account-side log lines carry where they come from. Never pass request
// bodies, replies, tokens or the signing key to it.
#define QSK_LOG qDebug().noquote() << __FILE__ << __LINE__ << __FUNCTION__
